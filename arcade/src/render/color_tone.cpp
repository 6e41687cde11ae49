// The colour-tone filter: a CPU recolouring of DXT1, DXT5 and 16-bit 5-6-5 textures in a YCbCr
// space, changing only the endpoint colours of compressed blocks; and its request queue, run at
// the GL layer's end of frame once the textures it reads have been uploaded.
#include <cmath>
#include <list>

#include "arcade/src/render/gpu_event.h"
#include "arcade/src/render/image_filter.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/render_texture.h"
#include "arcade/src/render/texture.h"
#include "fw/prj/prj_round.h"
#include "gs/qel_gs_state.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"

namespace {

// One queued recolouring. The two textures each carry a reference taken when the request was
// queued, and params is a copy, so the caller's own parameter block may change or disappear before
// the request runs.
struct ImgfColorToneRequest {
    uint32_t frame;
    TEXTURE* dst;
    TEXTURE* src;
    ImgfColorToneParams params;
};

std::list<ImgfColorToneRequest>& requests()
{
    static std::list<ImgfColorToneRequest> queue;
    return queue;
}

float clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The value is assembled low byte first, which gives the little-endian order of DXT data on any
// host and needs no alignment of p.
uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void write16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The colour part of a DXT block (8 bytes): both endpoints recoloured; when the block becomes a
// three-colour block, index 3 (transparent) turns into index 2.
void tone_color_block(uint8_t* block, const ImgfColorToneParams* p)
{
    // A DXT1 decoder reads the order of the endpoints as the block's mode, and the tone can
    // reverse it: inverting 0xFFFF and 0x0000 swaps which one is larger. The indices therefore
    // have to be looked at after both new values are known.
    const uint16_t c0 = imgf_color_tone_565(read16(block), p);
    const uint16_t c1 = imgf_color_tone_565(read16(block + 2), p);
    write16(block, c0);
    write16(block + 2, c1);
    // Equal endpoints count as three-colour mode too. The test sees only the new endpoints, so it
    // does not matter which mode the block had before.
    if (c1 >= c0) {
        for (int i = 4; i < 8; i += 2) {
            const uint16_t x = read16(block + i);
            // The shift lays the high bit of each 2-bit index over its low bit, and the low bit is
            // cleared where the high one is set. Thus 3 becomes 2 while 0, 1 and 2 stay: 0xE4
            // (indices 3, 2, 1, 0) becomes 0xA4 (2, 2, 1, 0).
            write16(block + i, uint16_t(x & ~((x >> 1) & 0x5555)));
        }
    }
}

// Gives back the references taken by imgf_request_color_tone. The pointers are left in place, so
// the entry must leave the queue right afterwards.
void release_request(ImgfColorToneRequest& r)
{
    release_texture(r.dst);
    release_texture(r.src);
}

// DXT3 is included and later takes the DXT5 path, since both use 16-byte blocks whose last 8 bytes
// hold the colours.
bool is_compressed(uint32_t format)
{
    return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ||
           format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

}  // namespace

uint16_t imgf_color_tone_565(uint16_t color, const ImgfColorToneParams* p)
{
    int32_t r5 = (color >> 11) & 31, g6 = (color >> 5) & 63, b5 = color & 31;
    // Inversion works on the raw field values, before gain and offset, so those act on the
    // inverted colour.
    if (p->invert) {
        r5 = 31 - r5;
        g6 = 63 - g6;
        b5 = 31 - b5;
    }
    // The factors are 1/31 and 1/63, bringing each field to 0..1 before gain and offset.
    const float r = clamp(float(r5) * 0.032258064f * p->gain[0] + p->offset[0], 0.0f, 1.0f);
    const float g = clamp(float(g6) * 0.015873017f * p->gain[1] + p->offset[1], 0.0f, 1.0f);
    const float b = clamp(float(b5) * 0.032258064f * p->gain[2] + p->offset[2], 0.0f, 1.0f);
    // The weights of each chroma row add up to zero, so a grey input has no chroma and passes
    // through saturation and hue unchanged. A saturation of 0 turns every colour grey.
    const float cr = (0.5f * r - 0.41869f * g - 0.08131f * b) * p->saturation;
    const float cb = (0.5f * b - 0.16874f * r - 0.33126f * g) * p->saturation;
    const float a = p->hue * 0.017453292f;
    const float sa = std::sin(a), ca = std::cos(a);
    // Hue is an angle in degrees that rotates the chroma pair. At 90 degrees cb2 takes the value
    // of cr and cr2 that of -cb; at 0 both stay as they are.
    const float cb2 = clamp(sa * cr + ca * cb, -0.5f, 0.5f);
    const float cr2 = clamp(ca * cr - sa * cb, -0.5f, 0.5f);
    // Contrast pivots on mid-grey: with brightness 0 and contrast 2, a luma of 0.75 becomes 1.0
    // while 0.5 stays 0.5.
    const float y =
        clamp((0.29891f * r + 0.58661f * g + 0.11448f * b + p->brightness - 0.5f) * p->contrast + 0.5f, 0.0f, 1.0f);
    const float out_r = clamp(y + 1.402f * cr2, 0.0f, 1.0f);
    const float out_g = clamp(y - 0.34414f * cb2 - 0.71414f * cr2, 0.0f, 1.0f);
    const float out_b = clamp(y + 1.772f * cb2, 0.0f, 1.0f);
    const auto bits = [](float v) { return uint32_t(prj::truncate_to_int32(v)); };
    // The outputs were clamped to 0..1, so the products stay within 31 and 63 and cannot spill
    // into a neighbouring field.
    return uint16_t(bits(31.0f * out_r) << 11 | bits(63.0f * out_g) << 5 | bits(31.0f * out_b));
}

void imgf_color_tone_cpu_dxt1(size_t size, uint8_t* data, const ImgfColorToneParams* p)
{
    GpuEvent event("imgf_color_tone_cpu_dxt1()");
    // A tail shorter than a whole block is left untouched.
    for (size_t i = 0; i + 8 <= size; i += 8) tone_color_block(data + i, p);
}

void imgf_color_tone_cpu_dxt5(size_t size, uint8_t* data, const ImgfColorToneParams* p)
{
    GpuEvent event("imgf_color_tone_cpu_dxt5()");
    // The first 8 bytes of each block hold alpha and are skipped; the colour part starts at offset
    // 8.
    for (size_t i = 0; i + 16 <= size; i += 16) tone_color_block(data + i + 8, p);
}

void imgf_color_tone_cpu_raw(size_t size, uint8_t* data, const ImgfColorToneParams* p)
{
    GpuEvent event("imgf_color_tone_cpu_raw()");
    for (size_t i = 0; i + 2 <= size; i += 2) {
        // The read-back layout keeps red in bits 0-4 and blue in bits 11-15.
        const uint16_t v = read16(data + i);
        // Red and blue trade places around the green bits, so 0x001F becomes 0xF800. The swap is
        // its own inverse, which is why the same expression restores the layout after toning.
        const uint16_t swapped = uint16_t((v & 31) << 11 | (v & 0x07E0) | (v >> 11));
        const uint16_t t = imgf_color_tone_565(swapped, p);
        write16(data + i, uint16_t((t & 31) << 11 | (t & 0x07E0) | (t >> 11)));
    }
}

// Handles one mip level at a time: read back from src, recolour in a heap buffer, upload to dst.
// It needs a current GL context, and formats outside the two branches leave dst unwritten.
void imgf_color_tone_cpu(TEXTURE* dst, TEXTURE* src, const ImgfColorToneParams* p)
{
    const uint32_t format = src->internal_format;
    for (int32_t level = 0; level <= src->max_level; ++level) {
        const int32_t size = src->get_level_size(level);
        // An empty level or a failed allocation ends the walk; levels already uploaded keep their
        // new colours.
        if (size <= 0) break;
        auto* buffer = static_cast<uint8_t*>(module_heap_alloc(0, size_t(size), "imgf_color_tone_cpu()", 0));
        if (!buffer) break;
        // Mip dimensions halve per level but never drop below 1: a width of 8 at level 4 shifts to
        // 0 and is taken as 1.
        const int32_t w = src->width >> level > 1 ? src->width >> level : 1;
        const int32_t h = src->height >> level > 1 ? src->height >> level : 1;
        glBindTexture(src->target, src->gl_name);
        if (is_compressed(format)) {
            {
                GpuEvent event("glGetCompressedTexImage()");
                glGetCompressedTexImage(src->target, level, buffer);
            }
            if (format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT)
                imgf_color_tone_cpu_dxt1(size_t(size), buffer, p);
            else
                imgf_color_tone_cpu_dxt5(size_t(size), buffer, p);
            // The upload goes to whatever is bound, so dst must replace src here, after the
            // read-back.
            glBindTexture(dst->target, dst->gl_name);
            GpuEvent event("glCompressedTexSubImage2D()");
            glCompressedTexSubImage2D(dst->target, level, 0, 0, w, h, dst->internal_format, size, buffer);
        } else if (format == GL_RGB5) {
            {
                GpuEvent event("glGetTexImage()");
                glGetTexImage(src->target, level, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV, buffer);
            }
            imgf_color_tone_cpu_raw(size_t(size), buffer, p);
            glBindTexture(dst->target, dst->gl_name);
            GpuEvent event("glTexSubImage2D()");
            glTexSubImage2D(dst->target, level, 0, 0, w, h, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV, buffer);
        }
        glBindTexture(src->target, 0);
        module_heap_free(0, buffer);
    }
}

void imgf_color_tone(TEXTURE* dst, TEXTURE* src, const ImgfColorToneParams* p)
{
    if (!dst || !src || !p) return;
    // Encoded blocks are uploaded without re-encoding, using the source's sizes, so both textures
    // must agree in format, dimensions and level count.
    if (is_compressed(src->internal_format) &&
        (dst->internal_format != src->internal_format || dst->width != src->width || dst->height != src->height ||
         dst->max_level != src->max_level))
        return;
    GpuEvent event("imgf_color_tone");
    imgf_color_tone_cpu(dst, src, p);
}

void imgf_color_tone_rt(RenderTexture* target, RenderTexture* source, const ImgfColorToneParams* p, int32_t level)
{
    if (!target || !source) return;
    target->begin_render(level);
    // A null p is caught inside this call, so the begin and end of rendering stay paired in that
    // case too.
    imgf_color_tone(target->color_texture, source->color_texture, p);
    RenderTexture::end_render();
}

void imgf_request_color_tone(TEXTURE* dst, TEXTURE* src, const ImgfColorToneParams* p)
{
    if (!dst || !src || !p) return;
    // The request keeps both textures alive until it runs or is dropped.
    ++dst->ref_count;
    ++src->ref_count;
    // Appending keeps the queue ordered by frame, which imgf_run_requests relies on. The same
    // texture passed as dst and src simply holds two references.
    requests().push_back({qel::gs::get_frame_count(), dst, src, *p});
}

void imgf_run_requests()
{
    const qel::gs::shared_state* state = qel::gs::current_state();
    const uint32_t now = qel::gs::get_frame_count();
    const uint32_t delay = state ? state->frames_in_flight : 0;
    auto& queue = requests();
    // The oldest request is at the front, so the loop can stop at the first one that is too young.
    // With a delay of 2, a request from frame 10 runs at frame 13. The unsigned difference stays
    // right when the frame counter wraps.
    while (!queue.empty() && now - queue.front().frame > delay) {
        // r refers into the list node, so the pop has to come last, after the textures are
        // released.
        ImgfColorToneRequest& r = queue.front();
        imgf_color_tone(r.dst, r.src, &r.params);
        release_request(r);
        queue.pop_front();
    }
}

void imgf_clear_requests()
{
    auto& queue = requests();
    // Dropped requests are not run, but their texture references still have to be returned.
    for (ImgfColorToneRequest& r : queue) release_request(r);
    queue.clear();
}

int32_t imgf_request_count() { return int32_t(requests().size()); }
