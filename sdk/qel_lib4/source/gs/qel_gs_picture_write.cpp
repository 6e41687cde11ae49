// The developer's image writers: a texture's subresource as BMP or TGA, its level 0 as DDS or
// PFM, and float pixels in memory as PFM.
#include "gs/qel_gs_picture.h"

#if KOVRA_OPTIMIZED

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gs/qel_gs_context.h"
#include "gs/qel_gs_debug.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_texture.h"
#include "sl/qel_sl_file_util.h"

namespace qel {
namespace gs {
namespace {

// Bits 18 to 22 of each colour code here hold the bytes per pixel, which pic_write_dds reads back:
// 4 for kBgra8, 8 for kRgba16f, 16 for kRgba32f.
constexpr uint32_t kBgra8 = 0x8110ED57, kRgba8 = 0x8110CD9C, kRgba16f = 0x8120848A, kRgba32f = 0x81408082;
constexpr uint32_t kR32f = 0x811093A9, kDepth32f = 0x00218995;
constexpr uint32_t kMapRead = 0x49;  // read, staging copies allowed

// Stores the low 16 bits in little-endian order one byte at a time, so p needs no alignment.
// Higher bits are dropped, and put32 relies on that when it passes its whole value for the low
// half.
void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

// The texture of a handle when its format is one of those accepted; null otherwise.
cgs_tex* accepted(uint32_t handle, std::initializer_list<uint32_t> formats)
{
    cgs_tex* t = tex_get(handle);
    if (!t) return nullptr;
    for (uint32_t f : formats)
        if (t->format == f) return t;
    return nullptr;
}

// A staging texture holding a copy of one subresource of a texture the CPU cannot read (a
// default-usage texture, a render target): 0 when it cannot be made.
uint32_t staging_copy(cgs_device_context* context, const cgs_tex* t, uint32_t selector)
{
    // The selector packs the mip level in bits 0 to 7, the array slice in bits 8 to 23 and the
    // cube face in bits 24 to 31, so 0x02000000 is level 0 of face 2. Each part is checked against
    // the resource before the copy; views and resources of dimension 3 are refused.
    const gs_texture_resource* r = t->resource;
    const uint32_t level = selector & 0xFF;
    if (!r || !r->resource || !context->d3d_context || r->is_view() || r->dimension() == 3 || level >= r->mips() ||
        ((selector >> 8) & 0xFFFF) >= r->array_size() || (r->is_cube() && (selector >> 24) >= 6))
        return 0;
    // A level never shrinks below one texel: a 256x4 texture at level 3 gives 32x1, since 4 >> 3
    // is 0.
    const uint32_t w = std::max<uint32_t>(r->width >> level, 1), h = std::max<uint32_t>(r->height >> level, 1);
    const uint32_t copy = tex_create(kTex2d, w, h, 1, 1, t->format, kTexUsageStaging, &tex_unnamed_key(), 0, nullptr);
    if (!copy) return 0;
    // The copy has a single level and slice, so the destination is subresource 0 at the origin.
    // The null box takes the whole source subresource.
    context->d3d_context->CopySubresourceRegion(tex_get(copy)->resource->resource, 0, 0, 0, 0, r->resource,
                                                r->subresource(selector), nullptr);
    return copy;
}

// One mapped subresource for the length of a scope; a texture the CPU cannot read is mapped
// through a staging copy of that subresource.
struct mapping_t {
    // The constructor leaves handle and selector naming what was really mapped, either the
    // caller's texture or the staging copy, so that the destructor unmaps the same thing. Users
    // must test ok before reading mapped or calling row.
    cgs_device_context* context;
    uint32_t handle;
    uint32_t selector;
    uint32_t copy = 0;
    gs_tex_mapped_t mapped{};
    bool ok = false;
    mapping_t(uint32_t handle_, uint32_t selector_)
        : context(current_state() ? static_cast<cgs_device_context*>(current_state()->immediate_context) : nullptr),
          handle(handle_),
          selector(selector_)
    {
        if (!context) return;
        const cgs_tex* t = tex_get(handle);
        const bool readable = t && t->resource && ((t->resource->flags >> 4) & 1);
        // A texture without the readable flag is replaced by its copy. The selector then becomes
        // 0, because the copy holds the wanted subresource as its own first one.
        if (t && !readable) {
            copy = staging_copy(context, t, selector);
            if (!copy) return;
            handle = copy;
            selector = 0;
        }
        ok = cgs_device_context::tex_map_read(context, &mapped, handle, kMapRead, &selector) != nullptr;
    }
    ~mapping_t()
    {
        // The unmap comes first because it goes by handle, and that handle is the copy's own when
        // a copy was made.
        if (ok) cgs_device_context::tex_unmap(context, handle, &selector);
        if (copy) tex_release(copy);
    }
    // A second owner would unmap and release the same texture again.
    mapping_t(const mapping_t&) = delete;
    mapping_t& operator=(const mapping_t&) = delete;
    // Rows are row_pitch bytes apart, which can be more than width times pixel size, so callers
    // step through rows with this and not with one running pointer. The product is taken in 64
    // bits.
    const uint8_t* row(uint32_t y) const { return static_cast<const uint8_t*>(mapped.data) + uint64_t(y) * mapped.row_pitch; }
};

// A staging block of the SDK allocator, freed at the end of the scope.
struct block_t {
    uint8_t* data;
    // Sizes above 32 bits give null instead of a truncated allocation, and a size of 0 asks for
    // one byte, so null means failure even for an empty image. Callers test data before use.
    explicit block_t(uint64_t size) : data(size <= 0xFFFFFFFFu ? static_cast<uint8_t*>(alloc(size ? size : 1)) : nullptr) {}
    ~block_t() { free(data); }
    block_t(const block_t&) = delete;
    block_t& operator=(const block_t&) = delete;
};

// Creates the file and writes the pieces; a file made before a failed write is closed with
// what was written.
HRESULT write_file(const char* path, std::initializer_list<std::pair<const void*, uint64_t>> pieces)
{
    void* file = sl::file_create_for_write(path);
    if (!file) return E_FAIL;
    HRESULT hr = S_OK;
    // Pieces go out in list order and empty ones are skipped. A piece too large for the 32-bit
    // size argument, or a short write, ends the loop with E_FAIL.
    for (const auto& [data, size] : pieces)
        if (size && (size > 0xFFFFFFFFu || sl::file_handle_write(file, data, uint32_t(size)) != int64_t(size))) {
            hr = E_FAIL;
            break;
        }
    sl::file_handle_close(file);
    return hr;
}

// The PFM text header: "PF" (three channels) or "Pf" (one), the size, the little-endian scale.
int pfm_header(char* out, size_t size, uint32_t channels, uint32_t width, uint32_t height)
{
    // The result is the text length without the terminator, and callers write exactly that many
    // bytes. The longest text is 37 characters, so their 64-byte buffers hold it.
    return std::snprintf(out, size, "%s\n%d %d\n-1.000000\n", channels == 3 ? "PF" : "Pf", int(width), int(height));
}

}  // namespace

// Builds the whole 24-bit file in one block and writes it in one piece, so nothing is created on
// disk until the texture has been mapped and converted. Alpha is dropped; a null subresource means
// selector 0.
HRESULT pic_write_bmp(const char* path, uint32_t handle, const uint32_t* subresource)
{
    assert_render_thread();
    const cgs_tex* t = accepted(handle, {kBgra8, kRgba8});
    if (!t) return E_FAIL;
    const bool bgra = t->format == kBgra8;
    const mapping_t m(handle, subresource ? *subresource : 0);
    if (!m.ok) return E_FAIL;
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const uint32_t w = m.mapped.width, h = m.mapped.height, row_size = (w * 3 + 3) & ~3u;
    block_t block(54 + uint64_t(row_size) * h);
    if (!block.data) return E_FAIL;
    uint8_t* b = block.data;
    // Clearing the block sets the row padding and the header fields not written below to zero.
    std::memset(b, 0, 54 + size_t(row_size) * h);
    b[0] = 'B';
    b[1] = 'M';
    // This 32-bit sum cannot wrap, because block_t has already refused any size over 32 bits.
    put32(b + 2, row_size * h + 54);
    // Pixels start after the 14-byte file header and the 40-byte info header.
    put32(b + 10, 54);
    put32(b + 14, 40);
    put32(b + 18, w);
    put32(b + 22, h);
    put16(b + 26, 1);
    put16(b + 28, 24);
    for (uint32_t r = 0; r < h; ++r) {
        // A positive height in the header means bottom row first, so output row 0 comes from
        // source row h - 1.
        const uint8_t* src = m.row(h - 1 - r);
        uint8_t* out = b + 54 + uint64_t(r) * row_size;
        for (uint32_t x = 0; x < w; ++x, src += 4, out += 3) {
            // The file wants blue, green, red. Blue is byte 0 of a BGRA source and byte 2 of an
            // RGBA one; green is byte 1 in both.
            out[0] = src[bgra ? 0 : 2];
            out[1] = src[1];
            out[2] = src[bgra ? 2 : 0];
        }
    }
    return write_file(path, {{b, 54 + uint64_t(row_size) * h}});
}

// Writes 32-bit uncompressed TGA by the same map, convert and write path as the BMP writer, but
// keeps alpha unless opaque forces it to 255.
HRESULT pic_write_tga(const char* path, uint32_t handle, const uint32_t* subresource, bool opaque)
{
    assert_render_thread();
    const cgs_tex* t = accepted(handle, {kBgra8, kRgba8});
    if (!t) return E_FAIL;
    const bool bgra = t->format == kBgra8;
    const mapping_t m(handle, subresource ? *subresource : 0);
    if (!m.ok) return E_FAIL;
    const uint32_t w = m.mapped.width, h = m.mapped.height;
    const uint64_t bytes = 18 + uint64_t(w) * h * 4;
    block_t block(bytes);
    if (!block.data) return E_FAIL;
    uint8_t* b = block.data;
    // Clearing the 18 header bytes is enough, since the loop below writes all four bytes of every
    // pixel.
    std::memset(b, 0, 18);
    b[2] = 2;
    put16(b + 12, w);
    put16(b + 14, h);
    b[16] = 32;
    // This bit puts the origin at the top left, so rows are stored in the order they are mapped,
    // without the flip the BMP writer needs.
    b[17] = 0x20;
    uint8_t* out = b + 18;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* src = m.row(y);
        for (uint32_t x = 0; x < w; ++x, src += 4, out += 4) {
            out[0] = src[bgra ? 0 : 2];
            out[1] = src[1];
            out[2] = src[bgra ? 2 : 0];
            out[3] = opaque ? 255 : src[3];
        }
    }
    return write_file(path, {{b, bytes}});
}

HRESULT pic_write_dds(const char* path, uint32_t handle)
{
    assert_render_thread();
    const cgs_tex* t = accepted(handle, {kBgra8, kRgba16f, kRgba32f});
    if (!t) return E_FAIL;
    // The pitch is that of tightly packed rows, not the mapped row pitch, and it is what the
    // header declares.
    const uint32_t w = t->width(), h = t->height(), bpp = (t->format >> 18) & 31, pitch = w * bpp;
    const bool cube = t->type() == 3;
    uint8_t header[128] = {};
    std::memcpy(header, "DDS ", 4);
    // The header size of 124 leaves out the four magic bytes, which makes 128 in all.
    put32(header + 4, 124);
    put32(header + 8, 0x100F);
    put32(header + 12, h);
    put32(header + 16, w);
    put32(header + 20, pitch);
    put32(header + 28, 1);
    put32(header + 76, 32);
    // BGRA8 is described by its bit count and channel masks. The float formats have no masks and
    // are named by a numeric code in the FourCC field.
    if (t->format == kBgra8) {
        put32(header + 80, 0x41);
        put32(header + 88, 32);
        put32(header + 92, 0xFF0000);
        put32(header + 96, 0xFF00);
        put32(header + 100, 0xFF);
        put32(header + 104, 0xFF000000u);
    } else {
        put32(header + 80, 4);
        put32(header + 84, t->format == kRgba16f ? 113 : 116);
    }
    put32(header + 108, cube ? 0x1008 : 0x1000);
    // Marks a cube map with all six faces present.
    if (cube) put32(header + 112, 0xFE00);
    // One block the size of a face is reused for each face. It is allocated before the file is
    // created, so a failed allocation leaves no file behind.
    block_t block(uint64_t(pitch) * h);
    if (!block.data) return E_FAIL;
    void* file = sl::file_create_for_write(path);
    if (!file) return E_FAIL;
    HRESULT hr = sl::file_handle_write(file, header, 128) == 128 ? S_OK : E_FAIL;
    for (uint32_t f = 0; f < (cube ? 6u : 1u) && hr == S_OK; ++f) {
        const mapping_t m(handle, f << 24);
        if (!m.ok) continue;  // a face that cannot be mapped is left out
        // Copying row by row drops the padding of the mapped rows, so the data matches the
        // declared pitch.
        for (uint32_t y = 0; y < h; ++y) std::memcpy(block.data + uint64_t(y) * pitch, m.row(y), pitch);
        if (sl::file_handle_write(file, block.data, pitch * h) != int64_t(pitch) * h) hr = E_FAIL;
    }
    sl::file_handle_close(file);
    return hr;
}

HRESULT pic_write_pfm(const char* path, uint32_t handle)
{
    assert_render_thread();
    const cgs_tex* t = accepted(handle, {kRgba32f, kR32f, kDepth32f});
    if (!t) return E_FAIL;
    // RGBA pixels are written as three floats without alpha; the other two formats give one
    // channel.
    const uint32_t channels = t->format == kRgba32f ? 3 : 1;
    const mapping_t m(handle, 0);
    if (!m.ok) return E_FAIL;
    const uint32_t w = m.mapped.width, h = m.mapped.height;
    const uint64_t row_bytes = uint64_t(w) * channels * 4;
    block_t block(row_bytes * h);
    if (!block.data) return E_FAIL;
    // Rows bottom first; "Pf" takes the first float of pixels (row pitch / width) bytes apart.
    const uint32_t step = channels == 3 ? 16 : (w ? m.mapped.row_pitch / w : 0);
    for (uint32_t r = 0; r < h; ++r) {
        const uint8_t* src = m.row(h - 1 - r);
        uint8_t* out = block.data + r * row_bytes;
        for (uint32_t x = 0; x < w; ++x) std::memcpy(out + uint64_t(x) * channels * 4, src + uint64_t(x) * step, channels * 4);
    }
    char text[64];
    const int n = pfm_header(text, sizeof text, channels, w, h);
    return write_file(path, {{text, uint64_t(n)}, {block.data, row_bytes * h}});
}

// Needs no texture and no render thread. Pixels must be packed without row padding, with height
// rows of width * channels floats.
HRESULT pic_write_pfm_memory(const char* path, const float* pixels, uint32_t width, uint32_t height, uint32_t channels,
                             bool bottom_row_first)
{
    if (channels != 1 && channels != 3) return E_FAIL;
    const uint64_t row_bytes = uint64_t(width) * channels * 4;
    char text[64];
    const int n = pfm_header(text, sizeof text, channels, width, height);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    // Memory already in PFM order goes out in one piece; otherwise the rows are written one at a
    // time from the last to the first, without a second buffer.
    if (bottom_row_first) return write_file(path, {{text, uint64_t(n)}, {bytes, row_bytes * height}});
    void* file = sl::file_create_for_write(path);
    if (!file) return E_FAIL;
    HRESULT hr = sl::file_handle_write(file, text, uint32_t(n)) == n ? S_OK : E_FAIL;
    // The test decrements the unsigned counter, so a height of 3 visits rows 2, 1, 0 and a height
    // of 0 visits none.
    for (uint32_t r = height; r-- > 0 && hr == S_OK;)
        if (row_bytes && sl::file_handle_write(file, bytes + r * row_bytes, uint32_t(row_bytes)) != int64_t(row_bytes))
            hr = E_FAIL;
    sl::file_handle_close(file);
    return hr;
}

}  // namespace gs
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
