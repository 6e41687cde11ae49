// Textures: 1200 entries in the context, their binding to targets and to 16 texture units,
// image definition with the conversion of GL internal formats to SDK formats, sub-image
// upload, read-back, texture parameters as SDK sampler words, and the transfer of the units
// to the SDK device context before each draw. The images themselves are SDK textures reached
// by handle; the layer only holds short-lived conversion buffers.
#include <cmath>
#include <cstring>

#include "gs/qel_gs_context.h"
#include "gs/qel_gs_render_target.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_texture.h"
#include "mm/qel_mm.h"
#include "port/gl/gl_internal.h"
#include "port/gl/ktgl.h"
#include "sl/qel_sl_log.h"

namespace {

// By the layout sampler_word uses, bits 7 to 15 hold three wrap codes of 3 bits each and bits 4 to
// 6 the filter. 0x6D80 >> 7 is 0xDB, so all three wraps are 3 here, and the filter field is 0.
constexpr uint32_t kDefaultSamplerWord = 0x10016D80;  // clamp on all axes, point filter
// The low four bits are zero because ktgl_texture_flush ORs the unit number into them.
constexpr uint32_t kEmptyUnitWord = 0x10086D80;
constexpr uint32_t kBuiltinTexture = 5;  // the library's texture for units without one
constexpr uint32_t kStagePs = 0;         // sampler tables: pixel stage first
// The texture binding tables are indexed the other way round from the sampler tables: the pixel
// stage is 1 here but 0 in kStagePs. The two constants must not be exchanged.
constexpr uint32_t kBindingVs = 0, kBindingPs = 1;
constexpr uint32_t kRgba8 = 0x8110CD9C;
constexpr uint32_t kD32f = 0x021093A8;

// How convert() expands source pixels to four bytes each. NONE means the source already has the
// layout of the SDK format and is uploaded as it is.
enum Conversion { NONE, LUMINANCE, RGB5, RGB8, RGBA4 };

// One accepted internal format. For rows with a conversion, source_bytes describes the caller's
// data and not the storage: GL_RGB8 is read at 3 bytes per pixel but stored at 4.
struct ImageFormat {
    uint32_t internal;
    uint32_t format;
    Conversion conversion;
    uint32_t source_bytes;  // per pixel, or per 4x4 block for the compressed formats
    bool compressed;
};

// An internal format without a row here is refused: both image definition calls return before they
// change the entry.
constexpr ImageFormat kFormats[] = {
    {GL_ALPHA8, 0x0104E0C1, NONE, 1, false},
    {GL_LUMINANCE8, kRgba8, LUMINANCE, 1, false},
    {GL_RGB5, kRgba8, RGB5, 2, false},
    {GL_RGB8, kRgba8, RGB8, 3, false},
    {GL_RGBA4, kRgba8, RGBA4, 2, false},
    {GL_RGB5_A1, 0x0008EB56, NONE, 2, false},
    {GL_RGBA8, kRgba8, NONE, 4, false},
    {GL_DEPTH_COMPONENT16, 0x0208DAB7, NONE, 2, false},
    {GL_DEPTH_COMPONENT24, kD32f, NONE, 4, false},
    {GL_RGBA32F, 0x81408082, NONE, 16, false},
    {GL_RGBA16F, 0x8120848A, NONE, 8, false},
    {GL_LUMINANCE32F_ARB, 0x811093A9, NONE, 4, false},
    {GL_LUMINANCE_ALPHA16F_ARB, 0x811090A2, NONE, 4, false},
    {1286, 0x8108D831, NONE, 2, false},  // two 8-bit channels
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0x00A0E347, NONE, 8, true},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0x00A0E347, NONE, 8, true},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0x00C0E4CA, NONE, 16, true},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0x00C0E64D, NONE, 16, true},
};

const ImageFormat* find_format(uint32_t internal)
{
    for (const ImageFormat& f : kFormats)
        if (f.internal == internal) return &f;
    return nullptr;
}

// The current-target slot of a target, or -1.
int32_t target_slot(uint32_t target)
{
    // 1D and 2D share one slot, so binding a 1D texture replaces the current 2D one. The six face
    // targets lead to the cube slot, so an upload to a face reaches the entry that was bound with
    // GL_TEXTURE_CUBE_MAP.
    switch (target) {
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D: return KTGL_SLOT_2D;
    case GL_TEXTURE_3D: return KTGL_SLOT_3D;
    case GL_TEXTURE_CUBE_MAP: return KTGL_SLOT_CUBE;
    case GL_TEXTURE_RECTANGLE_ARB: return KTGL_SLOT_RECT;
    default:
        if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z) return KTGL_SLOT_CUBE;
        return -1;
    }
}

// The current table has one place per kind of target and is shared by all units. The result is
// null without a context, for an unknown target or with nothing bound, and the callers then do
// nothing.
KtglTexture* current_entry(uint32_t target)
{
    KtglContext* gl = ktgl_current();
    const int32_t s = target_slot(target);
    return gl && s >= 0 ? gl->textures.current[s] : nullptr;
}

uint32_t face_of(uint32_t target)
{
    // The subtraction is unsigned, so a target below the first face wraps to a huge number and
    // fails the test. Targets that are not faces therefore give face 0.
    const uint32_t f = target - GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    return f < 6 ? f : 0;
}

uint32_t border_selector(const KtglTexture* e)
{
    // Wrap code 4 is clamp to border. The four border bytes are compared with zero as one word, so
    // the selector is 2 only if some axis uses the border and at least one channel of its colour
    // is not zero.
    const bool border = e->wrap[0] == 4 || e->wrap[1] == 4 || e->wrap[2] == 4;
    uint32_t packed;
    std::memcpy(&packed, e->border, 4);
    return border && packed ? 2 : 0;
}

// The entry's fields of the sampler word: border selector, wraps and filter.
uint32_t sampler_word(uint32_t word, const KtglTexture* e)
{
    // The old fields are cleared first because the new ones are ORed in; all other bits of the
    // word survive. Repeat on all axes (1, 1, 1) with filter 7 adds 0x2480 | 0x70 = 0x24F0.
    word &= ~(0x7u << 20 | 0x1FFu << 7 | 0x7u << 4);
    return word | border_selector(e) << 20 | e->wrap[0] << 7 | e->wrap[1] << 10 | e->wrap[2] << 13 | e->filter << 4;
}

// The code must fit the three filter bits of the sampler word. Bit 0 stands for blending between
// levels and bits 1 and 2 for linear filtering within a level, so GL_LINEAR_MIPMAP_NEAREST is 6.
// Unknown values give -1, which makes the parameter call a no-op.
int32_t filter_code(uint32_t value)
{
    switch (value) {
    case GL_NEAREST:
    case GL_NEAREST_MIPMAP_NEAREST: return 0;
    case GL_NEAREST_MIPMAP_LINEAR: return 1;
    case GL_LINEAR_MIPMAP_NEAREST: return 6;
    case GL_LINEAR:
    case GL_LINEAR_MIPMAP_LINEAR: return 7;
    default: return -1;
    }
}

// Codes must fit in three bits, as sampler_word packs them side by side without masking. Several
// GL modes share a code, which is why the entry also keeps the value as given for the queries.
int32_t wrap_code(uint32_t value)
{
    switch (value) {
    case GL_REPEAT: return 1;
    case GL_MIRRORED_REPEAT:
    case 2081: return 2;
    case GL_CLAMP:
    case GL_CLAMP_TO_EDGE: return 3;
    case GL_CLAMP_TO_BORDER: return 4;
    case 2080:
    case 2578: return 5;  // the mirror-once modes
    default: return -1;
    }
}

// Resetting the vector after the free keeps repeated calls from freeing the same items again;
// glDeleteTextures calls this twice for an entry that has storage.
void vector_free(KtglU32Vector& v)
{
    ktgl_free(v.items);
    v = KtglU32Vector{};
}

// Bytes of a level of width x height in a format (blocks of 4 x 4 when compressed).
uint64_t image_bytes(uint32_t width, uint32_t height, uint32_t unit_bytes, bool compressed)
{
    // Partial blocks count as whole ones: a 5 x 5 level has 2 x 2 blocks, which is 32 bytes at 8
    // bytes per block. The cast comes before the products so that large sizes do not overflow 32
    // bits.
    if (compressed) return uint64_t((width + 3) / 4) * ((height + 3) / 4) * unit_bytes;
    return uint64_t(width) * height * unit_bytes;
}

// Bytes per element (per block when compressed) of an SDK format word.
uint32_t format_unit_bytes(uint32_t format) { return (format >> 18) & 0x1F; }
// Bit 23 marks the block formats. The DXT1 word 0x00A0E347 has it set and its size field, bits 18
// to 22, gives 8 bytes per block; kRgba8 has it clear and gives 4 bytes per pixel.
bool format_compressed(uint32_t format) { return (format >> 23) & 1; }

// Whether the storage's level has this size and format: an upload reads a whole level of the
// storage's layout from the data.
bool level_fits(uint32_t handle, int32_t level, uint32_t width, uint32_t height, uint32_t format)
{
    qel::gs_tex_info_t info{};
    if (qel::gs::tex_get_info(&info, handle) < 0) return false;
    // The sign is tested before the cast, since a negative level would turn into a large unsigned
    // one. A format of 0 means that the caller accepts whatever format the storage has, as
    // sub_image does.
    if (level < 0 || uint32_t(level) >= info.mips || (format && info.format != format)) return false;
    return width == ktgl_level_size(info.width, level) && height == ktgl_level_size(info.height, level);
}

// The source bytes converted into a w x h x 4 buffer of the graphics allocator, or null.
void* convert(const ImageFormat& f, const uint8_t* src, uint32_t w, uint32_t h)
{
    const uint64_t n = uint64_t(w) * h;
    // At least 4 bytes are requested, so an empty image does not ask for a block of size zero. The
    // caller owns the buffer and gives it back with qel::gs::free.
    auto* out = static_cast<uint8_t*>(qel::gs::alloc(n ? n * 4 : 4));
    if (!out) return nullptr;
    for (uint64_t i = 0; i < n; ++i) {
        uint8_t* p = out + 4 * i;
        switch (f.conversion) {
        // The single value goes to alpha as well as to the three colour channels.
        case LUMINANCE: p[0] = p[1] = p[2] = p[3] = src[i]; break;
        case RGB8:
            p[0] = src[3 * i];
            p[1] = src[3 * i + 1];
            p[2] = src[3 * i + 2];
            p[3] = 255;
            break;
        case RGB5: {
            // The pixel is put together from bytes, low byte first: red in the lowest 5 bits, then
            // 6 bits of green and 5 of blue. The bits freed by the shift are filled from the
            // field's own low bits, so full scale stays full: 31 becomes 248 | 7 = 255.
            const uint32_t v = uint32_t(src[2 * i]) | uint32_t(src[2 * i + 1]) << 8;
            const uint32_t r = v & 31, g = (v >> 5) & 63, b = (v >> 11) & 31;
            p[0] = uint8_t(r << 3 | (r & 7));
            p[1] = uint8_t(g << 2 | (g & 3));
            p[2] = uint8_t(b << 3 | (b & 7));
            p[3] = 255;
            break;
        }
        case RGBA4: {
            const uint32_t v = uint32_t(src[2 * i]) | uint32_t(src[2 * i + 1]) << 8;
            // Multiplying by 17 repeats the 4-bit value in both halves of the byte: 15 becomes 255
            // and 8 becomes 136. The lowest four bits of the pixel go to the first byte.
            for (int k = 0; k < 4; ++k) p[k] = uint8_t(((v >> (4 * k)) & 15) * 17);
            break;
        }
        // Nothing is written for NONE; glTexImage2D calls convert only when a conversion is
        // needed.
        case NONE: break;
        }
    }
    return out;
}

// ---- device texture slots and samplers ----

// std::lround of a finite float of magnitude below 2^23 (the LOD fields' products, at most
// 2048), without the library call: the truncation and the fraction it leaves are exact there,
// and a fraction of one half or more rounds away from zero as lround does.
inline int32_t round_half_away(float x)
{
    // Example: -2.5 truncates to -2 and leaves -0.5, so the result is -3.
    const int32_t t = int32_t(x);
    const float fraction = x - float(t);
    return fraction >= 0.5f ? t + 1 : (fraction <= -0.5f ? t - 1 : t);
}

// The LOD word of a device sampler slot: bias x 128 in bits 0-11, minimum and maximum LOD
// x 64 in bits 12-21 and 22-31. Values out of range are reported and then clamped, so that
// they never wrap into the neighbouring field or flip sign.
uint32_t lod_word(float bias, float min_lod, float max_lod)
{
    // The condition is written as a negation so that NaN, for which both comparisons are false,
    // lands here too; it then becomes 0. The upper limit of 15 gives 15 x 64 = 960, which fits the
    // 10-bit field.
    if (!(min_lod >= 0.0f && min_lod <= 15.0f)) {
        qel::sl::check_failed(qel::sl::check_kind::ASSERT, kGsPrivatePath, 812);
        min_lod = min_lod > 15.0f ? 15.0f : 0.0f;
    }
    if (!(max_lod >= 0.0f && max_lod <= 15.0f)) {
        qel::sl::check_failed(qel::sl::check_kind::ASSERT, kGsPrivatePath, 823);
        max_lod = max_lod > 15.0f ? 15.0f : 0.0f;
    }
    bias = std::isnan(bias) ? 0.0f : (bias < -16.0f ? -16.0f : (bias > 16.0f ? 16.0f : bias));
    int32_t b = round_half_away(128.0f * bias);
    // A bias of 16 gives 2048, one more than a signed 12-bit field can hold, so it is cut to 2047.
    // The lower end, -16 x 128 = -2048, fits exactly.
    b = b > 2047 ? 2047 : b;
    const uint32_t lo = uint32_t(round_half_away(64.0f * min_lod)), hi = uint32_t(round_half_away(64.0f * max_lod));
    // The mask keeps the low 12 bits of the two's complement value, so a bias of -1 is stored as
    // -128 & 0xFFF = 0xF80 and its sign bits do not spill into the minimum LOD.
    return (uint32_t(b) & 0xFFF) | (lo & 0x3FF) << 12 | (hi & 0x3FF) << 22;
}

void write_lod(qel::cgs_device_context* c, uint32_t slot, uint32_t lod)
{
    qel::cgs_device_context::sampler_entry_t& e = c->samplers[kStagePs][slot];
    // The LOD word is the upper half of the 64-bit entry. The lower half holds the filter bits
    // that ktgl_texture_flush sets and must be kept.
    e.word = (e.word & 0xFFFFFFFFull) | uint64_t(lod) << 32;
    c->dirty[0] |= uint64_t(1) << (16 + slot);
}

// Unbinds an entry from every unit and target slot it is bound to.
void unbind_everywhere(KtglContext* gl, KtglTexture* e)
{
    // Units and target slots are searched separately, because a target slot can still point to an
    // entry after its unit has been given another one. Without the second pass, parameter and
    // image calls would go on changing a deleted entry.
    KtglTextureState& st = gl->textures;
    for (uint32_t u = 0; u < KTGL_TEXTURE_UNITS; ++u) {
        if (st.unit_entry[u] != e) continue;
        st.unit_entry[u] = nullptr;
        // The unit is marked so that the next flush which samples it binds the built-in texture in
        // place of the one removed.
        st.dirty_units |= 1u << u;
        st.unit_samplers[u].entry = nullptr;
        if (gl->device_context) ktgl_bind_device_texture(gl->device_context, 0, u, false);
    }
    for (KtglTexture*& slot : st.current)
        if (slot == e) slot = nullptr;
}

void release_entry_handles(KtglTexture* e)
{
    if (e->handle) qel::gs::tex_release(e->handle);
    if (e->readback_handle) qel::gs::tex_release(e->readback_handle);
    // Zeroing both handles makes a second call harmless, for instance at release after the texture
    // was deleted.
    e->handle = e->readback_handle = 0;
}

// The core of the four parameter calls; v points at the value's words.
void tex_parameter(uint32_t target, uint32_t pname, const void* v)
{
    KtglContext* gl = ktgl_current();
    KtglTexture* e = current_entry(target);
    if (!gl || !e || !v) return;
    KtglTextureState& st = gl->textures;
    const uint32_t u = st.active_unit;
    KtglSampler& unit = st.unit_samplers[u];
    uint32_t word;
    float f;
    // The integer and float calls share this function, so the first word is read both ways without
    // conversion. Which reading counts depends on pname.
    std::memcpy(&word, v, 4);
    std::memcpy(&f, v, 4);
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER:
    case GL_TEXTURE_MAG_FILTER: {
        const int32_t code = filter_code(word);
        if (code < 0) return;
        // There is one filter field for both parameters, so the later of the two calls decides it.
        // The enums as given are kept apart for the queries. Both the entry and the active unit
        // are written: the entry for later binds, the unit for the next draw.
        e->filter = uint32_t(code);
        (pname == GL_TEXTURE_MIN_FILTER ? e->min_filter : e->mag_filter) = word;
        unit.word = (unit.word & ~(0x7u << 4)) | uint32_t(code) << 4;
        break;
    }
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
    case GL_TEXTURE_WRAP_R: {
        const int32_t code = wrap_code(word);
        if (code < 0) return;
        const uint32_t axis = pname == GL_TEXTURE_WRAP_S ? 0 : (pname == GL_TEXTURE_WRAP_T ? 1 : 2);
        e->wrap[axis] = uint32_t(code);
        e->wrap_given[axis] = word;
        // Each axis has its own 3-bit field, at bit 7 for S, 10 for T and 13 for R.
        // GL_MIRRORED_REPEAT on T clears bits 10 to 12 and sets 2 << 10 = 0x800.
        unit.word = (unit.word & ~(0x7u << (7 + 3 * axis))) | uint32_t(code) << (7 + 3 * axis);
        break;
    }
    case GL_TEXTURE_BORDER_COLOR: {
        // This is the one parameter that reads four words from v; the others read only the first.
        const auto* c = static_cast<const float*>(v);
        for (int i = 0; i < 4; ++i) {
            e->border_given[i] = c[i];
            float b = std::nearbyint(c[i] * 255.0f);
            // NaN and values out of range are dealt with before the cast, because converting a
            // float that does not fit to uint8_t is undefined. An input of 2.0 gives 510 and is
            // stored as 255.
            b = std::isnan(b) ? 0.0f : (b < 0.0f ? 0.0f : (b > 255.0f ? 255.0f : b));
            e->border[i] = uint8_t(b);
        }
        // The border selector of the unit follows at the next bind.
        return;
    }
    // The base level becomes the unit's minimum LOD: base level 2 is written to the device as 2 x
    // 64 = 128.
    case GL_TEXTURE_BASE_LEVEL:
        e->base_level = int32_t(word);
        e->base_level_given = int32_t(word);
        unit.min_lod = float(int32_t(word));
        break;
    case GL_TEXTURE_MAX_LEVEL:
        // create_storage makes max_level + 1 mips and runs only while the entry has no handle.
        // This parameter must therefore be set before the first image is defined; afterwards it
        // only limits the LOD that is sampled.
        e->max_level = int32_t(word);
        e->max_level_given = int32_t(word);
        unit.max_lod = float(int32_t(word));
        break;
    case GL_TEXTURE_LOD_BIAS:
        e->lod_bias = f;
        e->lod_bias_given = f;
        unit.lod_bias = f;
        break;
    case GL_TEXTURE_MAX_ANISOTROPY_EXT: {
        e->anisotropy_given = f;
        // The limits are tested before the cast, so NaN and huge values never reach it. Fractions
        // are dropped: 4.7 gives level 4 and the unit stores 3. A stored 0 means no anisotropy.
        int32_t level = f <= 1.0f || std::isnan(f) ? 1 : (f >= 16.0f ? 16 : int32_t(f));
        e->max_anisotropy = level;
        unit.anisotropy_minus_one = level - 1;
        break;
    }
    default: return;
    }
    // Only accepted values get here. Unknown parameters, unknown enum values and the border colour
    // have returned before and cause no transfer.
    st.dirty_units |= 1u << u;
}

// The core of the parameter queries; every answer is 32-bit words.
void tex_parameter_query(uint32_t target, int32_t level, uint32_t pname, void* out)
{
    const KtglTexture* e = current_entry(target);
    if (!e || !out) return;
    // The border colour writes four words to out and the other parameters one, so the caller's
    // buffer must have room for that. An unknown pname leaves it untouched.
    auto put = [out](const void* words, size_t n) { std::memcpy(out, words, 4 * n); };
    uint32_t w;
    switch (pname) {
    case GL_TEXTURE_WIDTH: w = ktgl_level_size(e->width, level); put(&w, 1); break;
    case GL_TEXTURE_HEIGHT: w = ktgl_level_size(e->height, level); put(&w, 1); break;
    case GL_TEXTURE_BORDER_COLOR: put(e->border_given, 4); break;
    case GL_TEXTURE_MIN_FILTER: put(&e->min_filter, 1); break;
    case GL_TEXTURE_MAG_FILTER: put(&e->mag_filter, 1); break;
    case GL_TEXTURE_WRAP_S: put(&e->wrap_given[0], 1); break;
    case GL_TEXTURE_WRAP_T: put(&e->wrap_given[1], 1); break;
    case GL_TEXTURE_WRAP_R: put(&e->wrap_given[2], 1); break;
    case GL_TEXTURE_BASE_LEVEL: put(&e->base_level_given, 1); break;
    case GL_TEXTURE_MAX_LEVEL: put(&e->max_level_given, 1); break;
    case GL_TEXTURE_LOD_BIAS: put(&e->lod_bias_given, 1); break;
    case GL_TEXTURE_COMPARE_MODE: w = GL_COMPARE_R_TO_TEXTURE; put(&w, 1); break;
    case GL_TEXTURE_COMPARE_FUNC: put(&e->compare_func, 1); break;
    case GL_TEXTURE_MAX_ANISOTROPY_EXT: put(&e->anisotropy_given, 1); break;
    default: break;
    }
}

void tex_env(uint32_t target, uint32_t pname, const void* v)
{
    KtglContext* gl = ktgl_current();
    if (!gl || !v) return;
    const uint32_t u = gl->textures.active_unit;
    if (target == GL_TEXTURE_FILTER_CONTROL && pname == GL_TEXTURE_LOD_BIAS) {
        qel::cgs_device_context* c = gl->device_context;
        if (!c) return;
        // Straight onto the device slot; the unit record keeps its own bias for the next
        // transfer of a dirty unit.
        float bias;
        std::memcpy(&bias, v, 4);
        // The current limits are unpacked from the upper half of the device entry and packed again
        // with the new bias, so that only the bias changes. A stored maximum of 960 reads back as
        // 15.0 and is written as 960 again.
        const uint32_t old = uint32_t(c->samplers[kStagePs][u].word >> 32);
        const float min_lod = float((old >> 12) & 0x3FF) / 64.0f, max_lod = float(old >> 22) / 64.0f;
        write_lod(c, u, lod_word(bias, min_lod, max_lod));
    } else if (target == GL_POINT_SPRITE && pname == GL_COORD_REPLACE) {
        gl->server.block.coord_replace[u] = *static_cast<const uint8_t*>(v);
    }
}

// The storage of an entry for an image definition; false when none is made.
bool create_storage(KtglContext* gl, KtglTexture* e, uint32_t target, uint32_t width, uint32_t height,
                    bool pixel_buffer, bool has_pixels)
{
    // A maximum level of 0, the default set at the first bind, gives storage with a single level.
    const uint32_t mips = uint32_t(e->max_level + 1);
    const qel::csl_hash& key = qel::gs::tex_unnamed_key();
    if (pixel_buffer) {
        e->handle = qel::gs::tex_create(qel::kTex2d, width, height, 1, mips, e->format, qel::kTexUsageSampled, &key,
                                        kGlObjectFlags, nullptr);
        return true;
    }
    // No storage is made for 3D targets; glTexImage2D then returns without marking the entry as
    // defined.
    if (target == GL_TEXTURE_3D) return false;
    if (target == GL_TEXTURE_1D) {
        e->handle = qel::gs::tex_create(qel::kTex1d, width, 1, 1, mips, e->format, qel::kTexUsageSampled, &key,
                                        kGlObjectFlags, nullptr);
    } else if (target == GL_TEXTURE_2D && !has_pixels) {
        // Every empty 2D texture is renderable: a render target, or a depth texture.
        if (e->format == kD32f)
            e->handle = qel::gs::tex_create_depth(width, height, e->format, gl->textures.depth_create_arg, &key,
                                                  kGlObjectFlags);
        else
            e->handle = qel::gs::tex_create_rt(width, height, mips, e->format, 1, &key, kGlObjectFlags, nullptr, 0);
    } else if (target == GL_TEXTURE_2D || target == GL_TEXTURE_RECTANGLE_ARB) {
        e->handle = qel::gs::tex_create(qel::kTex2d, width, height, 1, mips, e->format, qel::kTexUsageSampled, &key,
                                        kGlObjectFlags, nullptr);
    } else {
        // The first face defined creates the storage for the whole cube, with the width used for
        // both sides. The later faces find the handle and only upload.
        e->handle = qel::gs::tex_create(qel::kTexCube, width, width, 1, mips, e->format, qel::kTexUsageSampled, &key,
                                        kGlObjectFlags, nullptr);
    }
    // The size queries answer from these fields.
    e->width = width;
    e->height = height;
    return true;
}

// Uploads a whole level of rows from the read-back mapping: rows of blocks for the
// compressed formats (whole blocks, also for levels under 4 x 4), pixel rows otherwise.
void copy_rows(uint8_t* dst, const qel::gs_tex_mapped_t& m, uint32_t format)
{
    // Rows are written without gaps, while the mapping may have a wider row pitch, so they are
    // copied one by one. A 6 x 6 DXT1 level is 2 rows of 16 bytes; dst must have room for all
    // rows.
    const uint32_t unit = format_unit_bytes(format);
    const bool compressed = format_compressed(format);
    const uint32_t rows = compressed ? (m.height + 3) / 4 : m.height;
    const uint32_t row_bytes = compressed ? (m.width + 3) / 4 * unit : m.width * unit;
    const auto* src = static_cast<const uint8_t*>(m.data);
    for (uint32_t r = 0; r < rows; ++r) std::memcpy(dst + uint64_t(r) * row_bytes, src + uint64_t(r) * m.row_pitch, row_bytes);
}

void read_back(uint32_t target, int32_t level, void* pixels)
{
    KtglContext* gl = ktgl_current();
    const KtglTexture* e = current_entry(target);
    // Reading uses the staging copy and not the sampled texture. ktgl_texture_duplicate makes such
    // a copy; for an entry without one the caller's memory is left unchanged. Levels above 255
    // would run out of the selector's low byte.
    if (!gl || !pixels || !e || !e->readback_handle || !gl->device_context || level < 0 || level > 255) return;
    // Level in the low byte, face from bit 24 on: level 3 of the second face is 0x01000003.
    const uint32_t selector = uint32_t(level) | face_of(target) << 24;
    qel::gs_tex_mapped_t mapped{};
    if (!qel::cgs_device_context::tex_map_read(gl->device_context, &mapped, e->readback_handle, 0x49, &selector))
        return;
    qel::gs_tex_info_t info{};
    qel::gs::tex_get_info(&info, e->readback_handle);
    copy_rows(static_cast<uint8_t*>(pixels), mapped, info.format);
    // A successful map must be closed with the same handle and selector. After a failed map the
    // function has already returned.
    qel::cgs_device_context::tex_unmap(gl->device_context, e->readback_handle, &selector);
}

// The whole-level upload of the sub-image calls: only a region that is the whole level.
void sub_image(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height, int64_t data_bytes,
               const void* pixels)
{
    KtglContext* gl = ktgl_current();
    const KtglTexture* e = current_entry(target);
    if (!gl || !pixels || !e || !e->handle || !gl->device_context || x != 0 || y != 0 || width <= 0 || height <= 0)
        return;
    // The region must match the level's full size. The data is passed on without conversion, so it
    // has to be in the layout of the storage: four bytes per pixel for a texture defined as
    // GL_RGB8.
    if (!level_fits(e->handle, level, uint32_t(width), uint32_t(height), 0)) return;
    qel::gs_tex_info_t info{};
    qel::gs::tex_get_info(&info, e->handle);
    // A negative size means that the caller gave none, as glTexSubImage2D does, and skips the
    // check. The compressed call turns a negative size into 0 so that it cannot skip it.
    if (data_bytes >= 0 &&
        uint64_t(data_bytes) < image_bytes(uint32_t(width), uint32_t(height), format_unit_bytes(info.format),
                                           format_compressed(info.format)))
        return;
    const uint32_t selector = uint32_t(level & 0xFF) | face_of(target) << 24;
    qel::cgs_device_context::tex_update_subresource(gl->device_context, e->handle, pixels, &selector);
}

}  // namespace

// ---- device slots ----

void ktgl_bind_device_texture(qel::cgs_device_context* c, uint32_t handle, uint32_t slot, bool vertex)
{
    // The context keeps texture slots 0-15 of each stage.
    if (!c || slot >= 16) return;
    const uint32_t b = vertex ? kBindingVs : kBindingPs;
    // A slot that already has this handle is left alone: no dirty bit, no count and no device
    // call.
    if (c->texture_handle[b][slot] == handle) return;
    c->texture_handle[b][slot] = handle;
    qel::cgs_tex* t = qel::gs::tex_get(handle);
    qel::gs_texture_resource* r = t ? t->resource : nullptr;
    c->texture_record[b][slot] = r;
    ID3D11ShaderResourceView* view = nullptr;
    if (r) {
        ++c->stats.texture_binds[b];
        // The pixel slots use bits 16 to 31 of the dirty word and the vertex slots bits 32 to 47.
        // When no resource is found the view stays null and the slot is emptied.
        c->dirty[0] |= uint64_t(1) << ((vertex ? 32 : 16) + slot);
        view = r->srv;
    }
    qel::cgs_device_context::bind_texture_view(c, b, slot, view);
}

void ktgl_textures_reset_samplers()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    // Only the sampler words are reset. Bound entries, LOD limits, bias and anisotropy of the
    // units stay as they are.
    for (KtglSampler& s : gl->textures.unit_samplers) s.word = kDefaultSamplerWord;
    for (KtglSampler& s : gl->textures.vertex_samplers) s.word = kDefaultSamplerWord;
}

// ---- names ----

void KTGLtexture::gen_textures(int32_t n, uint32_t* names)
{
    KtglContext* gl = ktgl_current();
    if (!gl || n <= 0 || !names) return;
    KtglTexture* entries = gl->textures.entries;
    int32_t out = 0;
    // The search takes the lowest free entries. A name is the index plus one, which leaves 0 free
    // to mean no texture.
    for (uint32_t i = 0; i < KTGL_TEXTURE_MAX && out < n; ++i) {
        KtglTexture& e = entries[i];
        if (e.state & KTGL_TEXTURE_ALLOCATED) continue;
        // An entry bound and filled without gen gives its storage back here.
        unbind_everywhere(gl, &e);
        release_entry_handles(&e);
        vector_free(e.level_targets);
        // Clearing comes after the releases, which need the old handles and pointers. It also
        // drops the initialised flag, so the first bind of the new name sets the default
        // parameters.
        std::memset(static_cast<void*>(&e), 0, sizeof e);
        e.state = KTGL_TEXTURE_ALLOCATED;
        names[out++] = i + 1;
    }
    if (out < n) {
        qel::sl::print("KTGLtexture::gen_textures() can't gen texture. KTGL_TEXTURE_MAX=%d, n=%d\n",
                       int(KTGL_TEXTURE_MAX), int(n));
        // The call gives all n names or none. With two entries free and n = 3, the two just taken
        // are cleared again and all three names are set to 0.
        for (int32_t k = 0; k < out; ++k) std::memset(static_cast<void*>(&entries[names[k] - 1]), 0, sizeof(KtglTexture));
        for (int32_t k = 0; k < n; ++k) names[k] = 0;
    }
}

void glDeleteTextures(int32_t n, const uint32_t* names)
{
    KtglContext* gl = ktgl_current();
    if (!gl || !names) return;
    for (int32_t k = n - 1; k >= 0; --k) {
        const uint32_t name = names[k];
        if (name < 1 || name > KTGL_TEXTURE_MAX) continue;
        // A name listed twice does no harm: the first visit clears the entry, and the second finds
        // no flag and no handles and skips it.
        KtglTexture& e = gl->textures.entries[name - 1];
        // Entries bound and filled without gen are freed as well.
        if (!(e.state & KTGL_TEXTURE_ALLOCATED) && !e.handle && !e.readback_handle) continue;
        if (e.handle || e.readback_handle) {
            vector_free(e.level_targets);
            // The entry is unbound while its handles are still valid, and the textures are
            // released only after the device slots have let go of them.
            unbind_everywhere(gl, &e);
            release_entry_handles(&e);
        }
        vector_free(e.level_targets);
        std::memset(static_cast<void*>(&e), 0, sizeof e);
    }
}

uint8_t glIsTexture(uint32_t name)
{
    KtglContext* gl = ktgl_current();
    // Only names from gen_textures count. An entry that was bound and filled without it answers 0.
    return gl && name >= 1 && name <= KTGL_TEXTURE_MAX && (gl->textures.entries[name - 1].state & KTGL_TEXTURE_ALLOCATED)
               ? 1
               : 0;
}

// ---- units and binding ----

void glActiveTexture(uint32_t unit)
{
    KtglContext* gl = ktgl_current();
    if (!gl || unit < GL_TEXTURE0 || unit >= GL_TEXTURE0 + KTGL_TEXTURE_UNITS) return;
    gl->textures.active_unit = unit - GL_TEXTURE0;
    // The texture matrix mode is selected again after active_unit has changed, so that
    // glMatrixMode runs with the new unit.
    if (gl->matrices.mode == GL_TEXTURE) glMatrixMode(GL_TEXTURE);
}

void glBindTexture(uint32_t target, uint32_t name)
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    const int32_t slot = target_slot(target);
    if (slot < 0) {
        ktgl_break_hook();
        return;
    }
    if (name > KTGL_TEXTURE_MAX) return;
    KtglTextureState& st = gl->textures;
    const uint32_t u = st.active_unit;
    KtglSampler& unit = st.unit_samplers[u];
    // Name 0 clears the target's slot and the whole active unit, whichever target its texture was
    // bound through. The device slot is emptied at once instead of at the next flush.
    if (name == 0) {
        st.current[slot] = nullptr;
        st.unit_entry[u] = nullptr;
        st.dirty_units |= 1u << u;
        unit.entry = nullptr;
        if (gl->device_context) ktgl_bind_device_texture(gl->device_context, 0, u, false);
        return;
    }
    KtglTexture* e = &st.entries[name - 1];
    st.current[slot] = e;
    // Defaults are set once, at the first bind after the entry was cleared. Later binds keep the
    // parameters given since then. Wrap code 1 is repeat and filter 0 is nearest.
    if (!(e->state & KTGL_TEXTURE_INITIALISED)) {
        e->base_level = 0;
        e->max_level = 0;
        e->wrap[0] = e->wrap[1] = e->wrap[2] = 1;
        e->filter = 0;
        e->max_anisotropy = 1;
        std::memset(e->border, 0, 4);
        e->lod_bias = 0.0f;
        e->state |= KTGL_TEXTURE_INITIALISED;
        e->name = name;
    }
    st.unit_entry[u] = e;
    unit.entry = e;
    // The unit takes over the entry's parameters here, including a border colour set since the
    // last bind. Bits outside the entry's fields stay as they were in the unit's word.
    unit.word = sampler_word(unit.word, e);
    unit.lod_bias = e->lod_bias;
    unit.min_lod = float(e->base_level);
    unit.max_lod = float(e->max_level);
    unit.anisotropy_minus_one = e->max_anisotropy - 1;
    st.dirty_units |= 1u << u;
}

// ---- images ----

void glTexImage2D(uint32_t target, int32_t level, int32_t internal_format, int32_t width, int32_t height, int32_t,
                  uint32_t, uint32_t, const void* pixels)
{
    KtglContext* gl = ktgl_current();
    const ImageFormat* f = find_format(uint32_t(internal_format));
    if (!gl || !f || width <= 0 || height <= 0 || level < 0 || level > 255) return;
    KtglTexture* e = current_entry(target);
    if (!e) return;
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    const bool rectangle = target == GL_TEXTURE_RECTANGLE_ARB;
    // Luminance on a rectangle stays one byte per pixel.
    const bool luminance_rect = rectangle && f->internal == GL_LUMINANCE8;
    const uint32_t format = luminance_rect ? 0x8104DE3D : f->format;
    const Conversion conversion = luminance_rect ? NONE : f->conversion;

    // With a pixel buffer the pixels argument is an offset into its memory, and the image
    // must lie inside the buffer.
    const KtglBuffer* pbo = gl->buffers.last_bound;
    const bool pixel_buffer = pbo && pbo->memory;
    const uint8_t* source = static_cast<const uint8_t*>(pixels);
    if (pixel_buffer) {
        const uint64_t offset = reinterpret_cast<uintptr_t>(pixels);
        const uint64_t needed = image_bytes(w, h, f->source_bytes, f->compressed);
        // Written as a subtraction so that a huge offset cannot overflow a sum; the first test
        // keeps the difference from going below zero. With 1000 bytes and offset 900, an image of
        // 200 bytes is refused because only 100 are left.
        if (offset > pbo->size || needed > pbo->size - offset) return;
        source = static_cast<const uint8_t*>(pbo->memory) + offset;
    }
    e->format = format;
    // A rectangle texture has one level, so an earlier maximum level must not add mips to the
    // storage.
    if (rectangle) e->max_level = 0;
    // Storage is made only once per entry. With a pixel buffer a null pointer is offset 0 and
    // still means that there is data, so the pointer alone cannot tell.
    if (!e->handle && !create_storage(gl, e, target, w, h, pixel_buffer, pixels != nullptr || pixel_buffer)) return;
    if (e->handle && (pixels || pixel_buffer) && gl->device_context) {
        // Storage of another size or format would read a whole level of its own layout from
        // fewer bytes: nothing is uploaded then.
        if (level_fits(e->handle, level, ktgl_level_size(w, 0), ktgl_level_size(h, 0), format)) {
            const uint32_t selector = uint32_t(level) | (target_slot(target) == KTGL_SLOT_CUBE ? face_of(target) << 24 : 0);
            void* converted = conversion != NONE ? convert(*f, source, w, h) : nullptr;
            // If the conversion buffer could not be allocated, nothing is uploaded: the
            // unconverted source has fewer bytes per pixel than the storage expects.
            if (conversion == NONE || converted)
                qel::cgs_device_context::tex_update_subresource(gl->device_context, e->handle,
                                                                converted ? converted : source, &selector);
            qel::gs::free(converted);
        }
    }
    e->state |= KTGL_TEXTURE_DEFINED;
}

void glTexImage1D(uint32_t target, int32_t level, int32_t internal_format, int32_t width, int32_t border,
                  uint32_t format, uint32_t type, const void* pixels)
{
    glTexImage2D(target, level, internal_format, width, 1, border, format, type, pixels);
}

void glTexSubImage2D(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t,
                     uint32_t, const void* pixels)
{
    sub_image(target, level, x, y, width, height, -1, pixels);
}

void glCompressedTexImage2D(uint32_t target, int32_t level, uint32_t internal_format, int32_t width, int32_t height,
                            int32_t border, int32_t size, const void* data)
{
    const ImageFormat* f = find_format(internal_format);
    if (!f || !f->compressed || width <= 0 || height <= 0 || size < 0) return;
    // The blocks given must cover the whole level.
    if (data && uint64_t(size) < image_bytes(uint32_t(width), uint32_t(height), f->source_bytes, true)) return;
    glTexImage2D(target, level, int32_t(internal_format), width, height, border, 0, 0, data);
}

void glCompressedTexSubImage2D(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t, int32_t image_size, const void* pixels)
{
    sub_image(target, level, x, y, width, height, image_size < 0 ? 0 : image_size, pixels);
}

// The format and type arguments are ignored: the pixels arrive in the format in which the texture
// is stored.
void glGetTexImage(uint32_t target, int32_t level, uint32_t, uint32_t, void* pixels) { read_back(target, level, pixels); }
void glGetCompressedTexImage(uint32_t target, int32_t level, void* pixels) { read_back(target, level, pixels); }

// ---- parameters and environment ----

void glTexParameterf(uint32_t target, uint32_t pname, float value) { tex_parameter(target, pname, KtglParamBlock(value).words); }
void glTexParameterfv(uint32_t target, uint32_t pname, const float* values) { tex_parameter(target, pname, values); }
void glTexParameteri(uint32_t target, uint32_t pname, int32_t value) { tex_parameter(target, pname, KtglParamBlock(value).words); }
void glTexParameteriv(uint32_t target, uint32_t pname, const int32_t* values) { tex_parameter(target, pname, values); }

void glGetTexParameteriv(uint32_t target, uint32_t pname, int32_t* out) { tex_parameter_query(target, 0, pname, out); }
void glGetTexParameterfv(uint32_t target, uint32_t pname, float* out) { tex_parameter_query(target, 0, pname, out); }
void glGetTexLevelParameteriv(uint32_t target, int32_t level, uint32_t pname, int32_t* out)
{
    tex_parameter_query(target, level, pname, out);
}
void glGetTexLevelParameterfv(uint32_t target, int32_t level, uint32_t pname, float* out)
{
    tex_parameter_query(target, level, pname, out);
}

void glTexEnvf(uint32_t target, uint32_t pname, float value) { tex_env(target, pname, KtglParamBlock(value).words); }
void glTexEnvfv(uint32_t target, uint32_t pname, const float* values) { tex_env(target, pname, values); }
void glTexEnvi(uint32_t target, uint32_t pname, int32_t value) { tex_env(target, pname, KtglParamBlock(value).words); }
void glTexEnviv(uint32_t target, uint32_t pname, const int32_t* values) { tex_env(target, pname, values); }

// ---- layer-own calls ----

void ktgl_texture_set_flag(uint32_t name, int32_t bit, bool on)
{
    KtglContext* gl = ktgl_current();
    if (!gl || name < 1 || name > KTGL_TEXTURE_MAX) return;
    KtglTexture& e = gl->textures.entries[name - 1];
    if (!(e.state & KTGL_TEXTURE_ALLOCATED)) return;
    // The bit number is taken modulo 32, so the shift is always defined: bit 33 changes bit 1, and
    // the test call reads it the same way.
    const uint32_t mask = 1u << (uint32_t(bit) & 31);
    e.user_flags = on ? (e.user_flags | mask) : (e.user_flags & ~mask);
}

bool ktgl_texture_test_flag(uint32_t name, int32_t bit)
{
    KtglContext* gl = ktgl_current();
    if (!gl || name < 1 || name > KTGL_TEXTURE_MAX) return false;
    const KtglTexture& e = gl->textures.entries[name - 1];
    // Every one of the 32 bits that the setter writes answers.
    return (e.state & KTGL_TEXTURE_ALLOCATED) && (e.user_flags >> (uint32_t(bit) & 31) & 1);
}

void ktgl_texture_set_option(uint8_t option)
{
    if (KtglContext* gl = ktgl_current()) gl->textures.option = option;
}

void ktgl_texture_duplicate(uint32_t destination, uint32_t source)
{
    KtglContext* gl = ktgl_current();
    if (!gl || !destination || !source || destination > KTGL_TEXTURE_MAX || source > KTGL_TEXTURE_MAX) return;
    qel::cgs_device_context* c = gl->device_context;
    KtglTexture& src = gl->textures.entries[source - 1];
    KtglTexture& dst = gl->textures.entries[destination - 1];
    qel::gs_tex_info_t info{};
    // Everything that can stop the call comes before the destination is touched. Without a
    // context, source information or a sampled copy it stays as it was.
    if (!c || qel::gs::tex_get_info(&info, src.handle) < 0) return;
    const qel::csl_hash& key = qel::gs::tex_unnamed_key();
    const uint32_t copy = qel::gs::tex_create(qel::kTex2d, info.width, info.height, 1, info.mips, info.format,
                                              qel::kTexUsageSampled, &key, kGlObjectFlags, nullptr);
    if (!copy) return;
    const uint32_t readable = qel::gs::tex_create(qel::kTex2d, info.width, info.height, 1, info.mips, info.format,
                                                  qel::kTexUsageStaging, &key, kGlObjectFlags, nullptr);
    // Each level is copied twice, into the sampled texture and into the staging one that read_back
    // maps. The staging copy may be missing; the duplicate can then be sampled but not read back.
    for (uint32_t level = 0; level < info.mips; ++level) {
        qel::cgs_device_context::resolve(c, copy, src.handle, level, level, 0);
        if (readable) qel::cgs_device_context::resolve(c, readable, src.handle, level, level, 0);
    }
    // Whatever the destination held before goes back first.
    if (&dst != &src) {
        release_entry_handles(&dst);
        vector_free(dst.level_targets);
    }
    dst.handle = copy;
    dst.readback_handle = readable;
    dst.format = src.format;
    // The entry is copied as raw bytes from border to its end, so the order of the fields in
    // KtglTexture matters. A field that owns a handle or memory must stay ahead of border, or both
    // entries would release it.
    const size_t settings = offsetof(KtglTexture, border);
    std::memcpy(reinterpret_cast<uint8_t*>(&dst) + settings, reinterpret_cast<const uint8_t*>(&src) + settings,
                sizeof(KtglTexture) - settings);
}

void ktgl_bind_vertex_texture(uint32_t slot, uint32_t unit)
{
    KtglContext* gl = ktgl_current();
    // Slots and units come in as numbers counted from 2048: four vertex slots, 2048 to 2051, and
    // sixteen texture units, 2048 to 2063.
    if (!gl || slot < 2048 || slot > 2051 || unit < 2048 || unit > 2063) return;
    const KtglTexture* e = gl->textures.unit_entry[unit - 2048];
    if (!e || !(e->state & KTGL_TEXTURE_INITIALISED)) return;
    const uint32_t s = slot - 2048;
    if (gl->device_context) ktgl_bind_device_texture(gl->device_context, e->handle, s, true);
    KtglSampler& vs = gl->textures.vertex_samplers[s];
    // The vertex sampler takes wraps and border from the entry but keeps its own filter bits, so
    // they are saved before sampler_word overwrites them.
    const uint32_t filter = vs.word & (0x7u << 4);
    vs.word = (sampler_word(vs.word, e) & ~(0x7u << 4)) | filter;
}

void ktgl_unbind_vertex_texture(uint32_t slot)
{
    KtglContext* gl = ktgl_current();
    if (!gl || slot < 2048 || slot > 2051) return;
    if (gl->device_context) ktgl_bind_device_texture(gl->device_context, 0, slot - 2048, true);
}

// ---- the transfer before a draw ----

void ktgl_texture_flush()
{
    KtglContext* gl = ktgl_current();
    qel::cgs_device_context* c = gl ? gl->device_context : nullptr;
    if (!c) return;
    KtglTextureState& st = gl->textures;
    // The low 16 bits of the fragment flags say which units the program samples. A dirty unit that
    // it does not sample stays dirty until a program uses it.
    const uint32_t used = uint32_t(gl->programs.fragment_flags) & 0xFFFF;
    const uint32_t changed = st.dirty_units & used;
    if (!changed) return;
    st.dirty_units &= ~changed;
    struct {
        uint16_t count;
        uint16_t mask;
        uint32_t words[16];
    } set{};
    // All sampled units go into the set, not just the changed ones, because the set replaces the
    // whole declaration of the stage.
    for (uint32_t u = 0; u < KTGL_TEXTURE_UNITS; ++u) {
        if (!(used & (1u << u))) continue;
        KtglSampler& unit = st.unit_samplers[u];
        uint32_t word = (unit.word & ~0xFu) | u;
        if (changed & (1u << u)) {
            c->dirty[0] |= uint64_t(1) << (16 + u);
            write_lod(c, u, lod_word(unit.lod_bias, unit.min_lod, unit.max_lod));
            qel::cgs_device_context::sampler_entry_t& e = c->samplers[kStagePs][u];
            // Read after write_lod, which has only changed the upper half. The filter bits are
            // rebuilt in a local copy and put back below without touching the LOD.
            uint32_t filter = uint32_t(e.word);
            if (unit.anisotropy_minus_one >= 1) {
                // Bits 21 to 24 take the level minus two: level 2 is stored as 0 and level 16 as
                // 14, which fits the four bits. Bit 4 is set only on this path and cleared on the
                // other.
                filter = (filter & ~(0xFu << 21) & ~0x7u) | uint32_t(unit.anisotropy_minus_one - 1) << 21 | 0x10;
            } else {
                const uint32_t third = e.filter;
                filter &= ~(0xFu << 21 | 0x10u | 0x7u);
                // The three low filter bits go over in reverse order, bit 2 to bit 0 and bit 0 to
                // bit 2. A value of 6 (binary 110) becomes 3 (binary 011).
                filter |= ((third >> 2) & 1) | ((third >> 1) & 1) << 1 | (third & 1) << 2;
            }
            e.word = (e.word & ~uint64_t(0xFFFFFFFF)) | filter;
            if (unit.entry) {
                ktgl_bind_device_texture(c, unit.entry->handle, u, false);
            } else {
                // A sampled unit without a texture reads the library's built-in one.
                ktgl_bind_device_texture(c, kBuiltinTexture, u, false);
                // The unit stays dirty, so the following flushes handle it again as long as it is
                // sampled without a texture.
                st.dirty_units |= 1u << u;
                word = kEmptyUnitWord | u;
            }
        }
        set.mask = uint16_t(set.mask | 1u << (word & 15));
        set.words[set.count++] = word;
    }
    uint8_t bytes[4 + 64];
    std::memcpy(bytes, &set.count, 2);
    std::memcpy(bytes + 2, &set.mask, 2);
    // Only the words in use are hashed, after 2 bytes of count and 2 of mask. Two units give 4 + 8
    // = 12 bytes, and sixteen fill the buffer's 68.
    std::memcpy(bytes + 4, set.words, 4u * set.count);
    const uint32_t key = ~qel::mm::crc32c(0xFFFFFFFFu, bytes, 4u + 4u * set.count);
    qel::cgs_device_context::sampler_set_t& out = c->sampler_sets[kStagePs];
    out.stamp = key;
    out.count = set.count;
    out.slot_mask = set.mask;
    // The whole array is copied. The words past the count are zero from the initialiser, so
    // nothing of a longer earlier set remains.
    std::memcpy(out.declaration, set.words, sizeof set.words);
    c->dirty[0] |= 0x200;
}

// ---- life cycle ----

void ktgl_textures_release()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    // Handles and vectors are freed, but the entries are not cleared: names, flags and parameters
    // remain.
    for (KtglTexture& e : gl->textures.entries) {
        vector_free(e.level_targets);
        release_entry_handles(&e);
    }
    KtglRtCache& cache = gl->textures.rt_cache;
    // The cached textures are released before the array that holds their handles is freed.
    for (uint32_t i = 0; i < cache.count; ++i)
        if (cache.items[i].handle) qel::gs::tex_release(cache.items[i].handle);
    ktgl_free(cache.items);
    cache = KtglRtCache{};
}

void ktgl_textures_destroy()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    // Only the layer's own memory is freed here, not the SDK textures. ktgl_textures_release has
    // to run before this if they are to be released, because the cache's handles are lost with its
    // array. After it, the cache and the vectors are already reset.
    ktgl_free(gl->textures.rt_cache.items);
    gl->textures.rt_cache = KtglRtCache{};
    for (KtglTexture& e : gl->textures.entries) vector_free(e.level_targets);
}
