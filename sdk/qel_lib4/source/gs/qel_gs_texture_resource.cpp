// Texture device records: the Direct3D 11 texture of every SDK texture with its views, made
// from descriptor words, viewed level by level, mapped and updated; the textures shaders also
// write; the sample word of render targets and depth buffers and two format queries.
#include <algorithm>
#include <cstring>

#include "gs/qel_gs_format.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_texture.h"
#include "gs/vemo.h"
#include "platform/kovra_ui.h"

namespace qel {
namespace {

using res = gs_texture_resource;

// Returned by create, create_view and create_target_view when the device binding holds no device.
// create_rw, create_uav and create_subresource_view report the same case as E_INVALIDARG, so a
// caller can't rely on this code alone to detect it.
constexpr HRESULT kNoDevice = static_cast<HRESULT>(0x800710D8u);
// The flags word holds the usage in bits 0 to 2, CPU write and read in bits 3 and 4, and the D3D11
// bind flags from bit 8 up. That is why each constant here is a D3D11 bind value shifted by 8: the
// shader bind 8 becomes 1 << 11.
constexpr uint32_t kBindShader = 1u << 11, kBindTarget = 1u << 13, kBindUnordered = 1u << 15;
// Bits 16 to 23 of the flags word give the kind of the record: the dimension in bits 18 and 19,
// then array, cube and view record.
constexpr uint32_t kArray = 1u << 20, kCube = 1u << 21, kViewRecord = 1u << 22;
// Indexed by dimension, 1 to 3; create reads the number back as (flags >> 18) & 3 and refuses 0.
constexpr uint32_t kDimBits[4] = {0, 1u << 18, 2u << 18, 3u << 18};
constexpr uint32_t kStackEntries = 256;

// The common way out for bad calls: it stops in the debugger, then hands the code back. It undoes
// nothing, so callers use it before they have made an object or after they have let it go.
HRESULT refuse(HRESULT hr = E_INVALIDARG)
{
    vemo::debug_break();
    return hr;
}

ID3D11Device* device() { return vemo::device_binding().device; }

// Releases an interface until no reference is left.
template <class T>
void release_all(T*& object)
{
    // A null pointer is accepted, so clean-up code can call this for views that were never made.
    if (!object) return;
    while (object->Release() != 0) {
    }
    object = nullptr;
}

// Halves a size once per level and stops at 1: 100 at level 3 gives 12, at level 8 gives 1. The
// level comes from a selector byte and can reach 255, and a shift by 32 or more is undefined in
// C++, hence the test.
uint32_t level_size(uint32_t size, uint32_t level) { return std::max(1u, level < 32 ? size >> level : 0u); }
// A format word packs several fields: the exact DXGI format in bits 0 to 6, the family format in
// bits 7 to 13, the bytes per element in bits 18 to 22 and the block-compressed flag in bit 23.
uint32_t dxgi(uint32_t format) { return format & 0x7F; }
uint32_t family(uint32_t format) { return (format >> 7) & 0x7F; }
// For a block-compressed format this is the size of one 4x4 block, not of one texel;
// fill_subresources and update multiply it by the width in blocks.
uint32_t element_bytes(uint32_t format) { return (format >> 18) & 0x1F; }
bool block(uint32_t format) { return (format >> 23) & 1; }

// Counts the levels down to 1x1x1, following the largest side: 256x64 gives 9, and 100 runs 100,
// 50, 25, 12, 6, 3, 1, which gives 7.
uint32_t full_chain(uint32_t w, uint32_t h, uint32_t d)
{
    uint32_t m = std::max({w, h, d}), n = 1;
    while (m > 1) m >>= 1, ++n;
    return n;
}

// Subresource data entries: on the stack up to 256, else from the device allocator.
struct entries_t {
    // Left uninitialised, so fill_subresources has to write the entries before they are read.
    D3D11_SUBRESOURCE_DATA stack[kStackEntries];
    D3D11_SUBRESOURCE_DATA* heap = nullptr;
    // Meant to be called once per object, since a second large request would overwrite the heap
    // pointer. A cube with 11 levels needs 66 entries and stays on the stack; 32 slices of 9
    // levels need 288 and go to the allocator. Null means that there is no allocator or it gave
    // nothing.
    D3D11_SUBRESOURCE_DATA* get(uint32_t n)
    {
        if (n <= kStackEntries) return stack;
        vemo::allocator_t* a = vemo::device_binding().allocator;
        heap = a ? static_cast<D3D11_SUBRESOURCE_DATA*>(a->allocate(uint64_t(n) * sizeof(D3D11_SUBRESOURCE_DATA), 16, 0))
                 : nullptr;
        return heap;
    }
    entries_t() = default;
    // Copying is ruled out because two copies would free the same heap block.
    entries_t(const entries_t&) = delete;
    entries_t& operator=(const entries_t&) = delete;
    // Frees through whatever allocator the device binding names at this moment, so the binding
    // must not change while an entries_t is alive.
    ~entries_t()
    {
        if (heap) vemo::device_binding().allocator->free(heap, 0, 0);
    }
};

// The one-level descriptor of a view of `texture` (level sizes in the packed words, bit 30).
void copy_descriptor(res* view, const res* texture, uint32_t view_format, uint32_t kind, bool one_level, uint32_t level)
{
    view->size_word = texture->size_word;
    // Bit 30 says that the packed sizes are those of a single level. It is cleared first, so a
    // whole view made from a one-level record doesn't inherit it.
    view->layer_word = texture->layer_word & ~(1u << 30);
    if (one_level) {
        const uint32_t w = level_size((texture->size_word & 0x3FFF) + 1, level);
        const uint32_t h = level_size(((texture->size_word >> 14) & 0x3FFF) + 1, level);
        // Only the two 14-bit sizes change; the top four bits keep the texture's level count.
        // Level 7 of a 256x64 texture is 2x1 and is stored as 1 and 0.
        view->size_word = (texture->size_word & 0xF0000000u) | (w - 1) | (h - 1) << 14;
        if (texture->dimension() == 3) {
            const uint32_t d = level_size((texture->layer_word & 0x7FF) + 1, level);
            view->layer_word = (view->layer_word & ~0x7FFu) | (d - 1);
        }
        view->layer_word |= 1u << 30;
    }
    view->format = view_format;
    // Usage, CPU and bind bits come from the texture, while bits 16 to 23 are replaced with the
    // view's kind. release_views later depends on both parts.
    view->flags = (texture->flags & 0xFFFF) | kind << 16 | (texture->flags & 0xFF000000u);
    // The plain width, height and depth stay those of the whole texture, even for a one-level
    // view; only the packed words shrink.
    view->width = texture->width;
    view->height = texture->height;
    view->depth = texture->depth;
    view->reserved = texture->reserved;
    view->resource = texture->resource;
}

// Splits a selector into level (bits 0 to 7), array slice (bits 8 to 23) and cube face (bits 24 to
// 31). 0x02000301 is level 1, slice 3, face 2. Nothing is range-checked here; callers compare the
// parts with the texture.
struct selector_t {
    uint32_t level, slice, face;
    explicit selector_t(uint32_t s) : level(s & 0xFF), slice((s >> 8) & 0xFFFF), face(s >> 24) {}
};

// Shared body of the create functions for one fixed shape. Bits 16 to 23 of the caller's words are
// dropped and kind_bits put in their place, so a caller can't contradict the shape it asked for.
// `ok` carries the shape's own condition, worked out from bind without extra.
HRESULT create_entry(res* r, const void* data, uint32_t w, uint32_t h, uint32_t d, uint32_t mips, uint32_t array,
                     uint32_t format, uint32_t bind, uint32_t extra, uint32_t kind_bits, bool ok)
{
    if (!ok) return refuse();
    const uint32_t flags = ((bind | extra) & 0xFFFF) | kind_bits | ((bind | extra) & 0xFF000000u);
    return res::create(r, data, w, h, d, mips, array, format, flags);
}

bool shader_bound(uint32_t bind) { return (bind & kBindShader) != 0; }
// Usage 3 is D3D11_USAGE_STAGING.
bool staging(uint32_t bind) { return (bind & 7) == 3; }

}  // namespace

// ---- creation ----

HRESULT gs_texture_resource::create(res* r, const void* data, uint32_t width, uint32_t height, uint32_t depth,
                                    uint32_t mips, uint32_t array_size, uint32_t format, uint32_t flags)
{
    // Nothing in the record is touched until all the checks have passed, so a refused call leaves
    // it as it was.
    if (width == 0 || height == 0 || depth == 0 || array_size == 0 || (format >> 25) & 1) return refuse();
    const uint32_t usage = flags & 7;
    // An immutable texture (usage 1) can't be filled later, so its data must be given now. A
    // dynamic one (usage 2) is limited to one level and one array element.
    if ((usage == 1 && !data) || (usage == 2 && (mips != 1 || array_size != 1))) return refuse();
    if (reinterpret_cast<uintptr_t>(data) & 3) return refuse(E_POINTER);
    // A record that still has a shader view must go through release_views before it is used again,
    // or the old view would be lost.
    if (r->srv) return refuse(CO_E_ALREADYINITIALIZED);
    ID3D11Device* dev = device();
    if (!dev) return refuse(kNoDevice);
    const uint32_t dim = (flags >> 18) & 3;
    const bool cube = (flags & kCube) != 0;
    if (dim == 2 && (width > 16384 || height > 16384)) return refuse();
    if (dim == 1 && width > 16384) return refuse();
    if (dim == 3 && (width > 2048 || height > 2048 || depth > 2048)) return refuse();
    if (dim == 0) return refuse();
    // D3D11 counts each cube face as an array slice and allows 2048 of them: 341 cubes make 2046
    // slices and pass, 342 make 2052 and are refused.
    const uint32_t slices = array_size * (cube ? 6 : 1);
    if (slices > 2048) return refuse();
    const uint32_t chain = full_chain(width, height, dim == 3 ? depth : 1);
    // Zero asks for the full chain, and a larger number is cut to it: 12 levels asked for 256x64
    // become 9. With sides up to 16384 the chain has at most 15 levels, which fits the four bits
    // kept for it in size_word.
    const uint32_t levels = mips ? std::min(mips, chain) : chain;

    // D3D11 allows no bind flags on a staging texture, so they are left out here. That also skips
    // the shader view below, although r->flags keeps the bits as given.
    const uint32_t bind = usage == 3 ? 0 : (flags >> 8) & 0xFF;
    // Collects what the device must support for this shape and use, so that an unsupported mix is
    // refused before any object is made.
    uint32_t needed = dim == 1 ? D3D11_FORMAT_SUPPORT_TEXTURE1D : dim == 2 ? D3D11_FORMAT_SUPPORT_TEXTURE2D
                                                                           : D3D11_FORMAT_SUPPORT_TEXTURE3D;
    if (levels > 1) needed |= D3D11_FORMAT_SUPPORT_MIP;
    if (bind & D3D11_BIND_RENDER_TARGET) needed |= D3D11_FORMAT_SUPPORT_RENDER_TARGET;
    if (bind & D3D11_BIND_UNORDERED_ACCESS) needed |= D3D11_FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW;
    if (cube) needed |= D3D11_FORMAT_SUPPORT_TEXTURECUBE;
    UINT support = 0;
    // Beyond the needed bits, the format must offer at least one of the shader load and sample
    // abilities in 0xF00. This holds for staging textures too.
    if (dev->CheckFormatSupport(DXGI_FORMAT(dxgi(format)), &support) < 0 || (support & needed) != needed ||
        !(support & 0xF00))
        return refuse();

    entries_t entries;
    D3D11_SUBRESOURCE_DATA* initial = nullptr;
    if (data) {
        // One entry per subresource, slices times levels. D3D11 copies the data during the create
        // call, so the entries may go when this function returns.
        initial = entries.get(slices * levels);
        if (!initial) return refuse(E_OUTOFMEMORY);
        fill_subresources(initial, data, width, height, depth, slices, levels, format, dim);
    }
    // The texture normally takes the family format, so that create_view can later read it through
    // another format of that family. With unordered access it takes the exact format instead.
    const DXGI_FORMAT texture_format = DXGI_FORMAT((bind & D3D11_BIND_UNORDERED_ACCESS) ? dxgi(format) : family(format));
    const D3D11_USAGE d3d_usage = D3D11_USAGE(usage);
    const UINT cpu = ((flags >> 3) & 1 ? D3D11_CPU_ACCESS_WRITE : 0) | ((flags >> 4) & 1 ? D3D11_CPU_ACCESS_READ : 0);
    HRESULT hr = E_FAIL;
    ID3D11Resource* resource = nullptr;
    if (dim == 1) {
        // A wrong height or depth only stops in the debugger. The 1D description has no place for
        // them, and the record stores a height of 1.
        if (height != 1 || depth != 1) vemo::debug_break();
        const D3D11_TEXTURE1D_DESC d{width, levels, array_size, texture_format, d3d_usage, bind, cpu, 0};
        ID3D11Texture1D* t = nullptr;
        hr = dev->CreateTexture1D(&d, initial, &t);
        resource = t;
    } else if (dim == 2) {
        if (depth != 1) vemo::debug_break();
        // The sample count is fixed at 1 with quality 0: multisampled textures are not made here.
        const D3D11_TEXTURE2D_DESC d{width, height, levels, slices, texture_format, {1, 0}, d3d_usage, bind, cpu,
                                     cube ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0u};
        ID3D11Texture2D* t = nullptr;
        hr = dev->CreateTexture2D(&d, initial, &t);
        resource = t;
    } else {
        if (array_size != 1) vemo::debug_break();
        const D3D11_TEXTURE3D_DESC d{width, height, depth, levels, texture_format, d3d_usage, bind, cpu, 0};
        ID3D11Texture3D* t = nullptr;
        hr = dev->CreateTexture3D(&d, initial, &t);
        resource = t;
    }
    // Stored before the result is tested, so the failure branch below can release it through the
    // record.
    r->resource = resource;
    if (hr >= 0 && (bind & D3D11_BIND_SHADER_RESOURCE)) {
        D3D11_SHADER_RESOURCE_VIEW_DESC v{};
        v.Format = DXGI_FORMAT(dxgi(format));
        if (dim == 1) {
            v.ViewDimension = array_size > 1 ? D3D11_SRV_DIMENSION_TEXTURE1DARRAY : D3D11_SRV_DIMENSION_TEXTURE1D;
            // The view structs share a union and begin with the same two level fields, so filling
            // the array form also serves the plain dimension, which ignores the slice fields.
            v.Texture1DArray = {0, levels, 0, array_size};
        } else if (dim == 2 && cube) {
            v.ViewDimension = array_size > 1 ? D3D11_SRV_DIMENSION_TEXTURECUBEARRAY : D3D11_SRV_DIMENSION_TEXTURECUBE;
            // This struct counts cubes, not faces, so it takes array_size where the texture itself
            // was given six times as many slices.
            v.TextureCubeArray = {0, levels, 0, array_size};
        } else if (dim == 2) {
            v.ViewDimension = array_size > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DARRAY : D3D11_SRV_DIMENSION_TEXTURE2D;
            v.Texture2DArray = {0, levels, 0, array_size};
        } else {
            v.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
            v.Texture3D = {0, levels};
        }
        hr = dev->CreateShaderResourceView(resource, &v, &r->srv);
    }
    // Covers a failed texture and a failed shader view alike: both pointers end up null and the
    // descriptor fields below stay unwritten.
    if (hr < 0) {
        release_all(r->srv);
        release_all(r->resource);
        return hr;
    }
    const uint32_t h = dim == 1 ? 1 : height;
    // Sizes are stored minus one, so 16384 fits in 14 bits. 256x128 with 9 levels becomes 255 |
    // 127 << 14 | 9 << 28.
    r->size_word = (width - 1) | (h - 1) << 14 | levels << 28;
    // Only bit 31 of the old word survives, so the one-level mark and the sample bits start at
    // zero. Depth minus one goes in bits 0 to 10, or array size minus one in bits 11 to 21: an
    // array of 6 stores 5 << 11.
    r->layer_word = (r->layer_word & ~0x7FC00000u & ~0x3FFFFFu) | (dim == 3 ? depth - 1 : (array_size - 1) << 11);
    r->format = format;
    r->flags = flags;
    r->width = uint16_t(width);
    r->height = uint16_t(h);
    // One field with two meanings: the depth of a 3D texture, the element count of the others
    // (cubes, not faces, for a cube array).
    r->depth = dim == 3 ? depth : array_size;
    r->reserved = 0;
    return hr;
}

// The create functions for shader textures need the shader bind bit in `bind` itself; setting it
// only in `extra` is refused.
HRESULT gs_texture_resource::create_1d(res* r, const void* data, uint32_t width, uint32_t mips, uint32_t format,
                                       uint32_t bind, uint32_t extra)
{
    return create_entry(r, data, width, 1, 1, mips, 1, format, bind, extra, kDimBits[1], shader_bound(bind));
}
// An array needs at least two elements here; a single one is refused rather than turned into a
// plain texture.
HRESULT gs_texture_resource::create_1d_array(res* r, const void* data, uint32_t width, uint32_t array_size,
                                             uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra)
{
    return create_entry(r, data, width, 1, 1, mips, array_size, format, bind, extra, kDimBits[1] | kArray,
                        shader_bound(bind) && array_size >= 2);
}
HRESULT gs_texture_resource::create_2d(res* r, const void* data, uint32_t width, uint32_t height, uint32_t mips,
                                       uint32_t format, uint32_t bind, uint32_t extra)
{
    return create_entry(r, data, width, height, 1, mips, 1, format, bind, extra, kDimBits[2], shader_bound(bind));
}
HRESULT gs_texture_resource::create_2d_array(res* r, const void* data, uint32_t width, uint32_t height,
                                             uint32_t array_size, uint32_t mips, uint32_t format, uint32_t bind,
                                             uint32_t extra)
{
    return create_entry(r, data, width, height, 1, mips, array_size, format, bind, extra, kDimBits[2] | kArray,
                        shader_bound(bind) && array_size >= 2);
}
// A 3D texture can't also be bound as a render target through this entry.
HRESULT gs_texture_resource::create_3d(res* r, const void* data, uint32_t width, uint32_t height, uint32_t depth,
                                       uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra)
{
    return create_entry(r, data, width, height, depth, mips, 1, format, bind, extra, kDimBits[3],
                        shader_bound(bind) && !(bind & kBindTarget));
}
HRESULT gs_texture_resource::create_cube(res* r, const void* data, uint32_t width, uint32_t height, uint32_t mips,
                                         uint32_t format, uint32_t bind, uint32_t extra)
{
    return create_entry(r, data, width, height, 1, mips, 1, format, bind, extra, kDimBits[2] | kCube,
                        shader_bound(bind));
}
HRESULT gs_texture_resource::create_cube_array(res* r, const void* data, uint32_t width, uint32_t height,
                                               uint32_t cubes, uint32_t mips, uint32_t format, uint32_t bind,
                                               uint32_t extra)
{
    return create_entry(r, data, width, height, 1, mips, cubes, format, bind, extra, kDimBits[2] | kCube | kArray,
                        shader_bound(bind) && cubes >= 2);
}

// The staging versions need usage 3 in `bind`. They end with a resource but no shader view, and
// their arrays are not held to the two-element minimum.
HRESULT gs_texture_resource::create_staging_1d(res* r, const void* data, uint32_t width, uint32_t mips,
                                               uint32_t format, uint32_t bind, uint32_t extra)
{
    return create_entry(r, data, width, 1, 1, mips, 1, format, bind, extra, kDimBits[1], staging(bind));
}
HRESULT gs_texture_resource::create_staging_1d_array(res* r, const void* data, uint32_t width, uint32_t array_size,
                                                     uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra)
{
    return create_entry(r, data, width, 1, 1, mips, array_size, format, bind, extra, kDimBits[1] | kArray,
                        staging(bind));
}
HRESULT gs_texture_resource::create_staging_2d(res* r, const void* data, uint32_t width, uint32_t height,
                                               uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra)
{
    return create_entry(r, data, width, height, 1, mips, 1, format, bind, extra, kDimBits[2], staging(bind));
}
HRESULT gs_texture_resource::create_staging_2d_array(res* r, const void* data, uint32_t width, uint32_t height,
                                                     uint32_t array_size, uint32_t mips, uint32_t format,
                                                     uint32_t bind, uint32_t extra)
{
    return create_entry(r, data, width, height, 1, mips, array_size, format, bind, extra, kDimBits[2] | kArray,
                        staging(bind));
}
HRESULT gs_texture_resource::create_staging_3d(res* r, const void* data, uint32_t width, uint32_t height,
                                               uint32_t depth, uint32_t mips, uint32_t format, uint32_t bind,
                                               uint32_t extra)
{
    return create_entry(r, data, width, height, depth, mips, 1, format, bind, extra, kDimBits[3], staging(bind));
}
HRESULT gs_texture_resource::create_staging_cube(res* r, const void* data, uint32_t width, uint32_t height,
                                                 uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra)
{
    return create_entry(r, data, width, height, 1, mips, 1, format, bind, extra, kDimBits[2] | kCube, staging(bind));
}
HRESULT gs_texture_resource::create_staging_cube_array(res* r, const void* data, uint32_t width, uint32_t height,
                                                       uint32_t cubes, uint32_t mips, uint32_t format, uint32_t bind,
                                                       uint32_t extra)
{
    return create_entry(r, data, width, height, 1, mips, cubes, format, bind, extra, kDimBits[2] | kCube | kArray,
                        staging(bind));
}

// Walks tightly packed data slice by slice, each slice with all its levels from largest to
// smallest, and returns the bytes covered. `out` must have room for slices * mips entries. Null
// data still gives the size, with null pointers in the entries.
uint64_t gs_texture_resource::fill_subresources(D3D11_SUBRESOURCE_DATA* out, const void* data, uint32_t width,
                                                uint32_t height, uint32_t depth, uint32_t slices, uint32_t mips,
                                                uint32_t format, uint32_t dimension)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t used = 0;
    const bool bc = block(format);
    for (uint32_t s = 0; s < slices; ++s) {
        for (uint32_t l = 0; l < mips; ++l) {
            const uint32_t w = level_size(width, l), h = level_size(height, l), d = level_size(depth, l);
            // Block formats are measured in 4x4 blocks, rounded up. At 16 bytes a block, an 8x8
            // slice takes 64 bytes for level 0 and 16 for each of the levels 4x4, 2x2 and 1x1, so
            // 112 in all.
            const uint64_t pitch = uint64_t(bc ? (w + 3) / 4 : w) * element_bytes(format);
            const uint64_t rows = bc ? (h + 3) / 4 : h;
            const uint64_t slice = pitch * rows;
            // The index is D3D11's own subresource order, level plus slice times level count, so
            // the array can go straight to the create calls.
            D3D11_SUBRESOURCE_DATA& e = out[s * mips + l];
            e.pSysMem = p ? p + used : nullptr;
            // A pitch is given only where D3D11 reads it: no row pitch for 1D, a slice pitch for
            // 3D alone. update works the 1D row size out again because of this.
            e.SysMemPitch = dimension == 1 ? 0 : UINT(pitch);
            e.SysMemSlicePitch = dimension == 3 ? UINT(slice) : 0;
            used += slice * (bc ? (d + 3) / 4 : d);
        }
    }
    return used;
}

// ---- textures that shaders also write ----

namespace {

// Makes a one-level texture through create, then adds the unordered view over all its slices. The
// record must hold neither view beforehand, and the unordered bind bit is required; the shader bit
// is optional.
HRESULT create_rw(res* r, const void* data, uint32_t w, uint32_t h, uint32_t d, uint32_t array, uint32_t format,
                  uint32_t flags, uint32_t kind)
{
    if (!(flags & kBindUnordered) || r->srv || r->uav || !device()) return refuse();
    // `kind` is the whole byte for bits 16 to 23. 0x1B, for instance, contains 0x08 for dimension
    // 2 and 0x10 for an array.
    flags = (flags & ~0xFF0000u) | kind << 16;
    HRESULT hr = res::create(r, data, w, h, d, 1, array, format, flags);
    if (hr < 0) return hr;
    hr = r->create_uav(r->resource, r, 0, 0, 0);
    if (hr < 0) {
        // Without the unordered view the texture is of no use to the caller, so the shader view
        // and the resource made by create go as well.
        res::release_views(r);
        return hr;
    }
    r->size_word = (r->size_word & 0x0FFFFFFFu) | 1u << 28;
    return hr;
}

}  // namespace

HRESULT gs_texture_resource::create_rw_1d(const void* data, uint32_t width, uint32_t format, uint32_t flags)
{
    return create_rw(this, data, width, 1, 1, 1, format, flags, 0x07);
}
// The size is tested here because create itself accepts an array flag with a single element.
HRESULT gs_texture_resource::create_rw_1d_array(const void* data, uint32_t width, uint32_t array_size,
                                                uint32_t format, uint32_t flags)
{
    if (array_size < 2) return refuse();
    return create_rw(this, data, width, 1, 1, array_size, format, flags, 0x17);
}
HRESULT gs_texture_resource::create_rw_2d(const void* data, uint32_t width, uint32_t height, uint32_t format,
                                          uint32_t flags)
{
    return create_rw(this, data, width, height, 1, 1, format, flags, 0x0B);
}
HRESULT gs_texture_resource::create_rw_2d_array(const void* data, uint32_t width, uint32_t height,
                                                uint32_t array_size, uint32_t format, uint32_t flags)
{
    if (array_size < 2) return refuse();
    return create_rw(this, data, width, height, 1, array_size, format, flags, 0x1B);
}
HRESULT gs_texture_resource::create_rw_3d(const void* data, uint32_t width, uint32_t height, uint32_t depth,
                                          uint32_t format, uint32_t flags)
{
    return create_rw(this, data, width, height, depth, 1, format, flags, 0x0F);
}

// The view goes into this record's uav, while format and shape are read from `texture`. The two
// are the same record in create_rw and different ones in create_subresource_view. Level and slices
// are not checked against the texture here.
HRESULT gs_texture_resource::create_uav(ID3D11Resource* resource, const res* texture, uint32_t mip,
                                        uint32_t first_slice, uint32_t slice_count)
{
    ID3D11Device* dev = device();
    if (!dev || !resource) return refuse();
    D3D11_UNORDERED_ACCESS_VIEW_DESC d{};
    d.Format = DXGI_FORMAT(dxgi(texture->format));
    const bool array = (texture->flags & kArray) != 0;
    const uint32_t slices = texture->array_size() * (texture->is_cube() ? 6 : 1);
    // A count of zero means all slices from first_slice on: a cube with first slice 2 gives 4. The
    // min keeps the unsigned subtraction from wrapping when first_slice is past the end.
    const uint32_t count = slice_count ? slice_count : slices - std::min(first_slice, slices);
    switch (texture->dimension()) {
    case 1:
        d.ViewDimension = array ? D3D11_UAV_DIMENSION_TEXTURE1DARRAY : D3D11_UAV_DIMENSION_TEXTURE1D;
        d.Texture1DArray = {mip, first_slice, count};
        break;
    case 2:
        // D3D11 has no cube form of an unordered view, so a cube is written as a 2D array of its
        // faces.
        d.ViewDimension = array || texture->is_cube() ? D3D11_UAV_DIMENSION_TEXTURE2DARRAY : D3D11_UAV_DIMENSION_TEXTURE2D;
        d.Texture2DArray = {mip, first_slice, count};
        break;
    case 3:
        d.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE3D;
        // 0xFFFFFFFF asks for all depth slices of the level; the slice arguments play no part for
        // 3D.
        d.Texture3D = {mip, 0, 0xFFFFFFFFu};
        break;
    default: return refuse();
    }
    return dev->CreateUnorderedAccessView(resource, &d, &uav);
}

// Turns this record into a view of one level and slice of `source`, with an unordered view too if
// the source is bound for one. 3D textures and records that are themselves views are refused.
HRESULT gs_texture_resource::create_subresource_view(const res* source, uint32_t selector)
{
    const selector_t s(selector);
    if (!source || !source->resource || s.level >= source->mips() || s.slice >= source->array_size() ||
        source->dimension() == 3 || source->is_view() || (source->is_cube() && s.face >= 6) || !device())
        return refuse();
    // Faces count as slices: face 2 of cube 3 is slice 20.
    const uint32_t slice = source->is_cube() ? s.face + 6 * s.slice : s.slice;
    HRESULT hr = 0;
    if (source->flags & kBindUnordered) {
        hr = create_uav(source->resource, source, s.level, slice, 1);
        if (hr < 0) return hr;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC v{};
    v.Format = DXGI_FORMAT(dxgi(source->format));
    const bool array = (source->flags & kArray) != 0;
    // In these kinds 0x40 marks a view record, 0x20 a cube and 0x10 an array; 0x04 and 0x08 are
    // dimensions 1 and 2.
    uint32_t kind;
    if (source->dimension() == 1) {
        v.ViewDimension = array ? D3D11_SRV_DIMENSION_TEXTURE1DARRAY : D3D11_SRV_DIMENSION_TEXTURE1D;
        v.Texture1DArray = {s.level, 1, slice, 1};
        kind = array ? 0x57 : 0x47;
    } else if (source->is_cube()) {
        v.ViewDimension = array ? D3D11_SRV_DIMENSION_TEXTURECUBEARRAY : D3D11_SRV_DIMENSION_TEXTURECUBE;
        // The shader view covers the whole cube, starting at its first face, while the unordered
        // view made above covers just the chosen face.
        v.TextureCubeArray = {s.level, 1, 6 * s.slice, 1};
        kind = array ? 0x7B : 0x6B;
    } else {
        v.ViewDimension = array ? D3D11_SRV_DIMENSION_TEXTURE2DARRAY : D3D11_SRV_DIMENSION_TEXTURE2D;
        v.Texture2DArray = {s.level, 1, slice, 1};
        kind = array ? 0x5B : 0x4B;
    }
    hr = device()->CreateShaderResourceView(source->resource, &v, &srv);
    if (hr < 0) {
        // Takes back the unordered view made above, so a failed call doesn't leave half a view.
        release_all(uav);
        return hr;
    }
    // Unlike copy_descriptor, this path also stores the level's size in the plain width and
    // height.
    const uint32_t w = level_size(source->width, s.level), h = level_size(source->height, s.level);
    size_word = (w - 1) | (h - 1) << 14 | (source->size_word & 0xF0000000u);
    layer_word = (source->layer_word & ~0x7FFu) | 1u << 30;
    format = source->format;
    flags = (source->flags & 0xFFFF) | kind << 16 | (source->flags & 0xFF000000u);
    width = uint16_t(w);
    height = uint16_t(h);
    depth = source->depth;
    reserved = source->reserved;
    // Shared without a new reference; release_views forgets it for a view record instead of
    // releasing it.
    resource = source->resource;
    return hr;
}

// ---- shader-resource views ----

HRESULT gs_texture_resource::create_view(res* view, const res* texture, uint32_t selector, uint32_t view_format,
                                         bool cube_as_array)
{
    if (!texture || !texture->resource || family(view_format) != family(texture->format) ||
        !(texture->flags & kBindShader))
        return refuse();
    if (view->srv) return refuse(CO_E_ALREADYINITIALIZED);
    ID3D11Device* dev = device();
    if (!dev) return refuse(kNoDevice);
    const bool whole = selector == kWhole;
    // Decoded even for kWhole, but each use of the parts below is behind a test of `whole`.
    const selector_t s(selector);
    const uint32_t mips = texture->mips();
    const uint32_t first_mip = whole ? 0 : s.level, mip_count = whole ? mips : 1;
    const bool cube = texture->is_cube(), array = (texture->flags & kArray) != 0;
    const uint32_t slices = texture->array_size() * (cube ? 6 : 1);
    const uint32_t first = whole ? 0 : (cube ? s.slice * 6 + s.face : s.slice);
    D3D11_SHADER_RESOURCE_VIEW_DESC v{};
    v.Format = DXGI_FORMAT(dxgi(view_format));
    uint32_t kind;
    switch (texture->dimension()) {
    case 1:
        v.ViewDimension = array ? D3D11_SRV_DIMENSION_TEXTURE1DARRAY : D3D11_SRV_DIMENSION_TEXTURE1D;
        v.Texture1DArray = {first_mip, mip_count, first, whole ? slices : 1};
        kind = array ? kViewKind1dArray : kViewKind1d;
        break;
    case 2:
        if (cube && !cube_as_array) {
            v.ViewDimension = array ? D3D11_SRV_DIMENSION_TEXTURECUBEARRAY : D3D11_SRV_DIMENSION_TEXTURECUBE;
            // A cube view can't show a single face, so the face in the selector is ignored. With
            // cube_as_array the other branch picks slice * 6 + face and can show just one.
            v.TextureCubeArray = {first_mip, mip_count, whole ? 0 : s.slice * 6, whole ? texture->array_size() : 1};
            kind = array ? kViewKindCubeArray : kViewKindCube;
        } else {
            v.ViewDimension = array || cube ? D3D11_SRV_DIMENSION_TEXTURE2DARRAY : D3D11_SRV_DIMENSION_TEXTURE2D;
            v.Texture2DArray = {first_mip, mip_count, first, whole ? slices : 1};
            kind = array || cube ? kViewKind2dArray : kViewKind2d;
        }
        break;
    case 3:
        v.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
        v.Texture3D = {first_mip, mip_count};
        kind = kViewKind3d;
        break;
    default: return refuse();
    }
    const HRESULT hr = dev->CreateShaderResourceView(texture->resource, &v, &view->srv);
    if (hr < 0) return hr;
    // The one-level descriptor is written only for a selected level; a whole view keeps the
    // texture's full sizes.
    copy_descriptor(view, texture, view_format, kind, !whole, s.level);
    return hr;
}

HRESULT gs_texture_resource::create_level_view(res* view, const res* texture, uint32_t selector,
                                               uint32_t view_format, bool cube_as_array)
{
    const selector_t s(selector);
    if (!texture || s.level >= texture->mips() || s.slice >= texture->array_size()) return refuse();
    if (texture->is_cube() && s.face >= 6) return refuse();
    return create_view(view, texture, selector, view_format, cube_as_array);
}

HRESULT gs_texture_resource::create_full_view(res* view, const res* texture, uint32_t view_format, bool cube_as_array)
{
    return create_view(view, texture, kWhole, view_format, cube_as_array);
}

// Makes a shader view of a render target or depth texture, always of one level. kWhole means all
// slices of level 0 here, not all levels as in create_view.
HRESULT gs_texture_resource::create_target_view(res* view, const res* texture, uint32_t selector,
                                                uint32_t view_format)
{
    if (!texture || !texture->resource || family(view_format) != family(texture->format) ||
        !(texture->flags & kBindShader))
        return refuse();
    // Bits 22 to 24 of layer_word are non-zero for a multisampled texture, which needs the
    // multisample view dimensions.
    const uint32_t samples = (texture->layer_word >> 22) & 7;
    if (samples && texture->is_view()) return refuse();
    if (view->srv) return refuse(CO_E_ALREADYINITIALIZED);
    const bool whole = selector == kWhole;
    const selector_t s(selector);
    if (!whole && (s.level >= texture->mips() || s.slice >= texture->array_size() || (texture->is_cube() && s.face >= 6)))
        return refuse();
    const uint32_t dim = texture->dimension();
    if (dim == 3 || (dim == 1 && samples)) return refuse();
    ID3D11Device* dev = device();
    if (!dev) return refuse(kNoDevice);
    UINT support = 0;
    // The view format is checked on its own, because it may differ from the texture's within the
    // family; at least one shader load or sample ability is needed.
    if (dev->CheckFormatSupport(DXGI_FORMAT(dxgi(view_format)), &support) < 0 || !(support & 0xF00)) return refuse();
    const bool cube = texture->is_cube();
    // A cube is always viewed as a 2D array here, so that a single face can be picked.
    const bool array = (texture->flags & kArray) != 0 || cube;
    const uint32_t slices = texture->array_size() * (cube ? 6 : 1);
    const uint32_t first = whole ? 0 : (cube ? s.slice * 6 + s.face : s.slice), count = whole ? slices : 1;
    const uint32_t level = whole ? 0 : s.level;
    D3D11_SHADER_RESOURCE_VIEW_DESC v{};
    v.Format = DXGI_FORMAT(dxgi(view_format));
    uint32_t kind;
    if (dim == 1) {
        v.ViewDimension = array ? D3D11_SRV_DIMENSION_TEXTURE1DARRAY : D3D11_SRV_DIMENSION_TEXTURE1D;
        v.Texture1DArray = {level, 1, first, count};
        kind = array ? kViewKind1dArray : kViewKind1d;
    } else if (samples) {
        v.ViewDimension = array ? D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D11_SRV_DIMENSION_TEXTURE2DMS;
        // Multisampled views have no level fields; their struct starts with the first slice.
        v.Texture2DMSArray = {first, count};
        kind = array ? kViewKind2dArray : kViewKind2d;
    } else {
        v.ViewDimension = array ? D3D11_SRV_DIMENSION_TEXTURE2DARRAY : D3D11_SRV_DIMENSION_TEXTURE2D;
        v.Texture2DArray = {level, 1, first, count};
        kind = array ? kViewKind2dArray : kViewKind2d;
    }
    const HRESULT hr = dev->CreateShaderResourceView(texture->resource, &v, &view->srv);
    if (hr < 0) return hr;
    copy_descriptor(view, texture, view_format, kind, true, level);
    return hr;
}

HRESULT gs_texture_resource::create_target_level_view(res* view, const res* texture, uint32_t selector,
                                                      uint32_t view_format)
{
    if (!texture || !texture->srv) vemo::debug_break();
    else create_target_view(view, texture, selector, view_format);
    return 0;
}
HRESULT gs_texture_resource::create_target_full_view(res* view, const res* texture, uint32_t view_format)
{
    return create_target_level_view(view, texture, kWhole, view_format);
}
// The depth texture must already have its own shader view; without one the call is refused, and
// otherwise the result of create_target_view is passed on.
HRESULT gs_texture_resource::create_depth_level_view(res* view, const res* texture, uint32_t selector,
                                                     uint32_t view_format)
{
    if (!texture || !texture->srv) return refuse();
    return create_target_view(view, texture, selector, view_format);
}
HRESULT gs_texture_resource::create_depth_full_view(res* view, const res* texture, uint32_t view_format)
{
    return create_depth_level_view(view, texture, kWhole, view_format);
}

// ---- release, map and update ----

void gs_texture_resource::release_views(res* r)
{
    if (r->flags & kBindUnordered) release_all(r->uav);
    if (r->flags & kBindShader) release_all(r->srv);
    // The resource belongs to the texture's own record. A view record only drops its pointer, so
    // releasing a view leaves the texture alive.
    if (!r->is_view()) release_all(r->resource);
    r->resource = nullptr;
}

// Gives D3D11's subresource index. Level 2, cube 1, face 3 in a chain of 9 levels is 2 + (6 + 3) *
// 9 = 83.
uint32_t gs_texture_resource::subresource(uint32_t selector) const
{
    const selector_t s(selector);
    return s.level + (is_cube() ? s.slice * 6 + s.face : s.slice) * mips();
}

// map_word holds the D3D11 map type in bits 0 to 2, the wish to read and to write in bits 3 and 4,
// and leave to map a dynamic or a staging texture in bits 5 and 6. After a non-null result the
// caller has to unmap the same subresource on the same context.
void* gs_texture_resource::map(res* r, ID3D11DeviceContext* context, uint32_t selector, uint32_t map_word,
                               uint32_t* row_pitch, uint32_t* depth_pitch)
{
    // Cleared first, so that a failed call leaves zero pitches instead of old values.
    if (row_pitch) *row_pitch = 0;
    if (depth_pitch) *depth_pitch = 0;
    const selector_t s(selector);
    const uint32_t usage = r->flags & 7;
    const bool cpu_write = (r->flags >> 3) & 1, cpu_read = (r->flags >> 4) & 1;
    // Every fault is reported; none of them reaches the device.
    if (!r->resource || !context || s.level >= r->mips() || s.slice >= r->array_size() || r->is_view() ||
        (r->is_cube() && s.face >= 6) || (map_word & 7) == D3D11_MAP_WRITE_NO_OVERWRITE || (!cpu_write && !cpu_read) ||
        (usage == 2 && !(map_word & 0x20)) || (usage == 3 && !(map_word & 0x40)) || ((map_word & 8) && !cpu_read) ||
        ((map_word & 0x10) && !cpu_write)) {
        vemo::debug_break();
        return nullptr;
    }
    D3D11_MAPPED_SUBRESOURCE m{};
    if (context->Map(r->resource, r->subresource(selector), D3D11_MAP(map_word & 7), 0, &m) < 0) {
        vemo::debug_break();
        return nullptr;
    }
    if (row_pitch) *row_pitch = m.RowPitch;
    if (depth_pitch) *depth_pitch = m.DepthPitch;
    return m.pData;
}

// Uploads tightly packed data to a texture of default usage (usage 0), either to one subresource
// or to a run of slices with all their levels. View records are refused.
HRESULT gs_texture_resource::update(res* r, ID3D11DeviceContext* context, uint32_t selector, const void* data)
{
    // Every fault is reported; none of them reaches the device.
    if (!data || (reinterpret_cast<uintptr_t>(data) & 3) || (r->flags & 7) != 0 || r->is_view() || !r->resource ||
        !context)
        return refuse();
    const selector_t s(selector);
    const uint32_t mips = r->mips(), array = r->array_size(), dim = r->dimension();
    const bool cube = r->is_cube();
    // A part of the selector that is out of range means all of them: on an array of 4, slice 4 or
    // above picks every slice. As soon as one part is a wildcard, the data is read as full level
    // chains, whatever level was named.
    const bool all_levels = s.level >= mips, all_slices = s.slice >= array, all_faces = cube && s.face >= 6;
    // Sizes come from the packed words, which hold them minus one.
    const uint32_t width = (r->size_word & 0x3FFF) + 1, height = ((r->size_word >> 14) & 0x3FFF) + 1;
    const uint32_t depth = dim == 3 ? (r->layer_word & 0x7FF) + 1 : 1;
    if (!all_levels && !all_slices && !all_faces) {
        const uint32_t w = level_size(width, s.level), h = level_size(height, s.level);
        const uint32_t bytes = element_bytes(r->format);
        uint32_t pitch, rows = h;
        if (block(r->format)) {
            pitch = (w + 3) / 4 * bytes;
            rows = (h + 3) / 4;
        } else {
            // A format with no whole byte per element is taken as eight texels to a byte, with at
            // least one byte: 16 texels give 2, 4 give 1.
            pitch = bytes ? w * bytes : std::max(1u, w / 8);
        }
        // The null box replaces the whole subresource. A slice pitch matters only for 3D.
        context->UpdateSubresource(r->resource, r->subresource(selector), nullptr, data, pitch,
                                   dim == 3 ? pitch * rows : 0);
        return 0;
    }
    // Several subresources: packed with all their levels.
    if (!all_levels) vemo::debug_break();
    const uint32_t per_slice = cube ? 6 : 1;
    uint32_t first, slices;
    if (all_slices) {
        first = 0;
        // All slices of a cube texture include all six faces of each cube, so a face in the
        // selector no longer counts.
        slices = array * per_slice;
    } else if (all_faces) {
        first = s.slice * 6;
        slices = 6;
    } else {
        first = cube ? s.slice * 6 + s.face : s.slice;
        slices = 1;
    }
    entries_t entries;
    D3D11_SUBRESOURCE_DATA* e = entries.get(slices * mips);
    if (!e) return refuse(E_OUTOFMEMORY);
    // The data must be laid out as for create, but start with the first slice chosen here rather
    // than with slice 0 of the texture.
    fill_subresources(e, data, width, height, depth, slices, mips, r->format, dim);
    for (uint32_t i = 0; i < slices; ++i)
        for (uint32_t l = 0; l < mips; ++l) {
            const D3D11_SUBRESOURCE_DATA& d = e[i * mips + l];
            // 1D entries carry a row pitch of 0, so the row size is worked out again from the
            // width of the level.
            const uint32_t row = d.SysMemPitch ? d.SysMemPitch : UINT(uint64_t(level_size(width, l)) * element_bytes(r->format));
            // Entries are numbered from the start of the data and subresources from the start of
            // the texture, so `first` is added only to the latter.
            context->UpdateSubresource(r->resource, l + (first + i) * mips, nullptr, d.pSysMem, row, d.SysMemSlicePitch);
        }
    return 0;
}

// ---- memory ----

uint64_t gs_texture_resource::memory_size(const res* r)
{
    if (!r || !r->resource || r->is_view()) return 0;
    D3D11_RESOURCE_DIMENSION dim = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    r->resource->GetType(&dim);
    uint32_t format = 0, width = 0, height = 1, mips = 0, slices = 0;
    if (dim == D3D11_RESOURCE_DIMENSION_TEXTURE1D) {
        D3D11_TEXTURE1D_DESC d{};
        static_cast<ID3D11Texture1D*>(r->resource)->GetDesc(&d);
        format = d.Format, width = d.Width, mips = d.MipLevels, slices = d.ArraySize;
    } else if (dim == D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        D3D11_TEXTURE2D_DESC d{};
        static_cast<ID3D11Texture2D*>(r->resource)->GetDesc(&d);
        // D3D11 already counts cube faces in ArraySize, so no factor of 6 is needed.
        format = d.Format, width = d.Width, height = d.Height, mips = d.MipLevels, slices = d.ArraySize;
    } else if (dim == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
        D3D11_TEXTURE3D_DESC d{};
        static_cast<ID3D11Texture3D*>(r->resource)->GetDesc(&d);
        // The depth takes the place of the slice count and is not halved from level to level, so
        // the result for a 3D texture with several levels is an estimate.
        format = d.Format, width = d.Width, height = d.Height, mips = d.MipLevels, slices = d.Depth;
    } else {
        return 0;
    }
    // No memory estimator is offered to the module: the size is the chain of every slice.
    return uint64_t(slices) * gs::tex_mip_chain_size(gs::tex_format_from_dxgi(format), width, height, mips);
}

uint64_t gs_texture_resource::memory_size_rt(const res* r) { return memory_size(r); }
uint64_t gs_texture_resource::memory_size_depth(const res* r) { return memory_size(r); }

}  // namespace qel

// ---- the device layer's sample word and format queries ----

namespace vemo {

// Packs a sample count in the low 8 bits with a quality in the 24 bits above. The request has the
// same layout, with a coverage number in place of the quality.
uint32_t make_sample_desc(uint32_t request)
{
    const uint32_t count = request & 0xFF;
    // Counts 0 and 1 both mean no multisampling and give count 1 with quality 0.
    if (count < 2) return 1;
    const uint32_t coverage = request >> 8;
    // This value stays when the request has all coverage bits set, when no shared state exists, or
    // when the adapter is of another vendor than the two tested below.
    uint32_t quality = 0xFFFFFF;
    if (coverage != 0xFFFFFF) {
        const qel::gs::shared_state* s = qel::gs::current_state();
        const uint32_t vendor = s ? s->adapter_vendor : 0;
        // The coverage number is an exponent, and the quality is never below the count. Request
        // 0x304 has count 4 and coverage 3, so the quality is 8 and the result 0x804; request
        // 0x104 gives max(4, 2) = 4 and 0x404. The remainder keeps the shift below 32.
        if (vendor == 0x1002 || vendor == 0x10DE) quality = std::max(count, 1u << (coverage % 32));
    }
    return count | quality << 8;
}

// Returns the D3D11 support bits of a format. Zero also stands for a zero format, a missing device
// or a failed query, so callers can simply test for the bits they need.
uint32_t format_support(uint32_t format)
{
    if (!format) {
        debug_break();
        return 0;
    }
    ID3D11Device* dev = device_binding().device;
    UINT support = 0;
    // The mask keeps the exact DXGI format, so a packed format word may be passed as it is.
    if (!dev || dev->CheckFormatSupport(DXGI_FORMAT(format & 0x7F), &support) < 0) return 0;
    return support;
}

// Returns the highest quality level usable with this format and count, or -1 if there is none.
int32_t multisample_quality(uint32_t format, uint32_t count)
{
    if (!format || !count) {
        debug_break();
        return -1;
    }
    ID3D11Device* dev = device_binding().device;
    UINT levels = 0;
    if (!dev || dev->CheckMultisampleQualityLevels(DXGI_FORMAT(format & 0x7F), count, &levels) < 0 || levels == 0)
        return -1;
    // D3D11 reports how many levels exist and numbers them from 0: one level gives 0, four give 3.
    return int32_t(levels) - 1;
}

}  // namespace vemo
