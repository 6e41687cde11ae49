// Image filters: GPU passes that process one texture level into another with a quad and a
// fragment program (box, two-source box, difference, copy with a colour factor, ripple and
// caller-given offsets), a CPU copy between textures, and the CPU colour-tone filter with its
// end-of-frame request queue. Textures of the GPU filters are GL names and levels.
#pragma once

#include <cstddef>
#include <cstdint>

struct TEXTURE;
class RenderTexture;

constexpr int32_t kImgfProgramCount = 8;

// Loads the eight filter programs once (counted); release counts down and deletes at the last.
void imgf_create_programs();
void imgf_release_programs();
// The reference count of the programs and the GL id of program i (0 when not created).
int32_t imgf_get_program_refs();
uint32_t imgf_get_program(int32_t i);

// What a GPU filter draws: the quad corners (0, h), (0, 0), (w, 0), (w, h) of the destination
// level with one coordinate set per tap. Null draws it with the sprite layer's multi-texture quad;
// tests put a recorder here.
using ImgfQuadDraw = void (*)(const float corners[4][3], const float coordinates[][4][2], int32_t count);
void imgf_set_quad_draw(ImgfQuadDraw draw);

// The pass around a GPU filter: state pushed, the sources' level ranges narrowed to their level,
// a 2D projection over the destination level; imgf_end restores all of it.
void imgf_begin(uint32_t dst, int32_t dst_level, uint32_t src, int32_t src_level, uint32_t src2, int32_t src2_level);
void imgf_end();

// Box filter of kind 0 to 3 (4 taps, or 8 for kind 3) at sample offsets scaled by scale (texels),
// colour = sum x weight / 4 + add. Another kind draws the centre tap four times.
void imgf_box_filter(uint32_t dst, int32_t dst_level, uint32_t src, int32_t src_level, int32_t kind,
                     const float scale[2], const float weight[4], const float add[4]);
void imgf_box_filter_rt(RenderTexture* target, int32_t level, RenderTexture* source, int32_t source_level,
                        int32_t kind, const float scale[2], const float weight[4], const float add[4]);
// Weight (1, 1, 1, 1) and addend 0.
void imgf_box_filter_rt_plain(RenderTexture* target, int32_t level, RenderTexture* source, int32_t source_level,
                              int32_t kind, const float scale[2]);
// Box filter over two sources; the vertex colour carries the normalised quad position.
void imgf_box_add_filter(uint32_t dst, int32_t dst_level, uint32_t src, int32_t src_level, uint32_t src2,
                         int32_t src2_level, int32_t kind, const float scale[2], const float weight[4]);
void imgf_box_add_filter_rt(RenderTexture* target, int32_t level, RenderTexture* source, int32_t source_level,
                            RenderTexture* source2, int32_t source2_level, int32_t kind, const float scale[2],
                            const float weight[4]);
// The difference of two sources, copied from the bound framebuffer into dst.
void imgf_sub_filter(uint32_t dst, uint32_t src, uint32_t src2);
// A copy with a colour factor.
void imgf_no_filter_sub(uint32_t dst, int32_t dst_level, uint32_t src, int32_t src_level, const float color[4]);
void imgf_no_filter_sub_rt(RenderTexture* target, int32_t level, RenderTexture* source, int32_t source_level,
                           const float color[4]);
// One ripple step with the RIPPLE shader: dst from the current (src) and previous (src2) fields.
void imgf_ripple_filter_sub(uint32_t dst, uint32_t src, uint32_t src2, const float param[4]);
void imgf_ripple_filter_sub_rt(RenderTexture* target, RenderTexture* source, RenderTexture* source2,
                               const float param[4]);
// count (1 to 8) taps at caller-given texel offsets, drawn with the caller's bound program.
void imgf_user_filter_sub(uint32_t dst, uint32_t src, int32_t count, const float offsets[][2]);
void imgf_user_filter_sub_rt(RenderTexture* target, RenderTexture* source, int32_t count, const float offsets[][2]);
// A CPU copy of every level between two textures of one format and size.
void imgf_copy(TEXTURE* dst, TEXTURE* src);

// The colour-tone record (76 bytes).
struct ImgfColorToneParams {
    float gain[3];
    float offset[3];
    float hue;  // degrees
    float saturation;
    float brightness;
    float contrast;
    uint8_t invert;
    uint8_t reserved[35];
};
static_assert(sizeof(ImgfColorToneParams) == 76);
static_assert(offsetof(ImgfColorToneParams, invert) == 40);

// The transform of one 5-6-5 colour (red in bits 11-15).
uint16_t imgf_color_tone_565(uint16_t color, const ImgfColorToneParams* p);
// In place over size bytes of DXT1 blocks (8 bytes), DXT5 blocks (16 bytes) or 16-bit pixels
// (red in bits 0-4). A trailing partial block or pixel is left alone.
void imgf_color_tone_cpu_dxt1(size_t size, uint8_t* data, const ImgfColorToneParams* p);
void imgf_color_tone_cpu_dxt5(size_t size, uint8_t* data, const ImgfColorToneParams* p);
void imgf_color_tone_cpu_raw(size_t size, uint8_t* data, const ImgfColorToneParams* p);
// Recolours every level of src into dst on the CPU (DXT and 16-bit 5-6-5 sources).
void imgf_color_tone(TEXTURE* dst, TEXTURE* src, const ImgfColorToneParams* p);
void imgf_color_tone_cpu(TEXTURE* dst, TEXTURE* src, const ImgfColorToneParams* p);
void imgf_color_tone_rt(RenderTexture* target, RenderTexture* source, const ImgfColorToneParams* p, int32_t level);
// The colour-tone transform drawn on the GPU from an 8-bit source texture into the bound target
// of width x height (the environment cube map's faces and previews).
void imgf_color_tone_draw(uint32_t src, int32_t width, int32_t height, const ImgfColorToneParams* p);
// Queues a recolouring for the end of a later frame; the request holds a reference on both
// textures until it runs or is cleared.
void imgf_request_color_tone(TEXTURE* dst, TEXTURE* src, const ImgfColorToneParams* p);
// At the GL layer's end of frame: runs the requests older than the frame delay, in order.
void imgf_run_requests();
// Drops every request without running it.
void imgf_clear_requests();
// Requests still queued.
int32_t imgf_request_count();
