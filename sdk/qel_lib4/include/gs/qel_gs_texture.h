// Textures of the graphics library: the device record that holds a Direct3D 11 texture and
// its views (`gs_texture_resource`), the device layer's texture helpers, and the texture
// objects (`cgs_tex`) that the library addresses by handle and shares by key.
//
// Level and slice selector (subresource selector): bits 0-7 mip level, bits 8-23 array slice,
// bits 24-31 cube face (0-5); 0xFFFFFFFF selects the whole texture.
//
// Device format word (the SDK's format descriptor): bits 0-6 DXGI format, 7-13 the typeless
// format of its family, 18-22 bytes per element (per 4x4 block when block-compressed), 23
// block-compressed, 25 depth (refused at creation).
//
// Device flags word: bits 0-2 usage (0 default, 1 immutable, 2 dynamic, 3 staging), 3 CPU
// write, 4 CPU read, 8-15 bind flags (11 shader resource, 13 render target, 14 depth stencil,
// 15 unordered access), 16-23 the kind code (bits 18-19 dimension 1-3, 20 array, 21 cube, 22
// view record), 24-31 the owner's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kovra_d3d11.h"
#include "sl/qel_sl_container.h"
#include "sl/qel_sl_lock.h"

namespace qel {

class cgs_device_context;
class isl_allocator;
namespace gs {
struct surface_t;
}

// ---- the device record ----

struct gs_texture_resource {
    uint32_t size_word;   // bits 0-13 width - 1, 14-27 height - 1, 28-31 mip count
    uint32_t layer_word;  // bits 0-10 depth - 1 (3D), 11-21 array size - 1 (whole cubes), 22-24
                          // sample-count code, 30 one level of another texture, 31 the owner's
    uint32_t format;
    uint32_t flags;
    uint16_t width;  // full sizes of level 0
    uint16_t height;
    uint32_t depth;     // depth (3D) or array size
    uint32_t reserved;  // 0 after creation, copied into view records
    ID3D11Resource* resource;
    ID3D11ShaderResourceView* srv;
    ID3D11UnorderedAccessView* uav;

    static constexpr uint32_t kWhole = 0xFFFFFFFFu;

    uint32_t mips() const { return size_word >> 28; }
    uint32_t array_size() const { return ((layer_word >> 11) & 0x7FF) + 1; }
    uint32_t dimension() const { return (flags >> 18) & 3; }
    bool is_cube() const { return (flags >> 21) & 1; }
    bool is_view() const { return (flags >> 22) & 1; }

    // ---- creation (E_INVALIDARG after a debug break when a precondition fails) ----
    // The general creation: Direct3D texture and, with the shader-resource bit, its view.
    static HRESULT create(gs_texture_resource* r, const void* data, uint32_t width, uint32_t height, uint32_t depth,
                          uint32_t mips, uint32_t array_size, uint32_t format, uint32_t flags);
    // The entries merge the bind word and the extra flags (low 16 bits and bits 24-31 of both)
    // with the dimension bits; mips 0 is the full chain.
    static HRESULT create_1d(gs_texture_resource* r, const void* data, uint32_t width, uint32_t mips,
                             uint32_t format, uint32_t bind, uint32_t extra);
    static HRESULT create_1d_array(gs_texture_resource* r, const void* data, uint32_t width, uint32_t array_size,
                                   uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra);
    static HRESULT create_2d(gs_texture_resource* r, const void* data, uint32_t width, uint32_t height,
                             uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra);
    static HRESULT create_2d_array(gs_texture_resource* r, const void* data, uint32_t width, uint32_t height,
                                   uint32_t array_size, uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra);
    static HRESULT create_3d(gs_texture_resource* r, const void* data, uint32_t width, uint32_t height,
                             uint32_t depth, uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra);
    static HRESULT create_cube(gs_texture_resource* r, const void* data, uint32_t width, uint32_t height,
                               uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra);
    static HRESULT create_cube_array(gs_texture_resource* r, const void* data, uint32_t width, uint32_t height,
                                     uint32_t cubes, uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra);
    // Staging forms: usage 3 required.
    static HRESULT create_staging_1d(gs_texture_resource* r, const void* data, uint32_t width, uint32_t mips,
                                     uint32_t format, uint32_t bind, uint32_t extra);
    static HRESULT create_staging_1d_array(gs_texture_resource* r, const void* data, uint32_t width,
                                           uint32_t array_size, uint32_t mips, uint32_t format, uint32_t bind,
                                           uint32_t extra);
    static HRESULT create_staging_2d(gs_texture_resource* r, const void* data, uint32_t width, uint32_t height,
                                     uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra);
    static HRESULT create_staging_2d_array(gs_texture_resource* r, const void* data, uint32_t width, uint32_t height,
                                           uint32_t array_size, uint32_t mips, uint32_t format, uint32_t bind,
                                           uint32_t extra);
    static HRESULT create_staging_3d(gs_texture_resource* r, const void* data, uint32_t width, uint32_t height,
                                     uint32_t depth, uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra);
    static HRESULT create_staging_cube(gs_texture_resource* r, const void* data, uint32_t width, uint32_t height,
                                       uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra);
    static HRESULT create_staging_cube_array(gs_texture_resource* r, const void* data, uint32_t width,
                                             uint32_t height, uint32_t cubes, uint32_t mips, uint32_t format,
                                             uint32_t bind, uint32_t extra);

    // ---- textures that shaders also write (flags bit 15 required; one level) ----
    HRESULT create_rw_1d(const void* data, uint32_t width, uint32_t format, uint32_t flags);
    HRESULT create_rw_1d_array(const void* data, uint32_t width, uint32_t array_size, uint32_t format,
                               uint32_t flags);
    HRESULT create_rw_2d(const void* data, uint32_t width, uint32_t height, uint32_t format, uint32_t flags);
    HRESULT create_rw_2d_array(const void* data, uint32_t width, uint32_t height, uint32_t array_size,
                               uint32_t format, uint32_t flags);
    HRESULT create_rw_3d(const void* data, uint32_t width, uint32_t height, uint32_t depth, uint32_t format,
                         uint32_t flags);
    // The unordered-access view of one mip over slices (count 0: all) of `texture`'s kind.
    HRESULT create_uav(ID3D11Resource* resource, const gs_texture_resource* texture, uint32_t mip,
                       uint32_t first_slice, uint32_t slice_count);
    // This record becomes a view of one mip level and one slice of `source`.
    HRESULT create_subresource_view(const gs_texture_resource* source, uint32_t selector);

    // ---- shader-resource views into a second record (a view record) ----
    static HRESULT create_view(gs_texture_resource* view, const gs_texture_resource* texture, uint32_t selector,
                               uint32_t view_format, bool cube_as_array);
    // The same with the selector checked against the texture.
    static HRESULT create_level_view(gs_texture_resource* view, const gs_texture_resource* texture,
                                     uint32_t selector, uint32_t view_format, bool cube_as_array);
    static HRESULT create_full_view(gs_texture_resource* view, const gs_texture_resource* texture,
                                    uint32_t view_format, bool cube_as_array);
    // One-level views of render and depth targets (also multisampled). The render-target
    // entries answer 0 whatever happens; the depth entries the result.
    static HRESULT create_target_view(gs_texture_resource* view, const gs_texture_resource* texture,
                                      uint32_t selector, uint32_t view_format);
    static HRESULT create_target_level_view(gs_texture_resource* view, const gs_texture_resource* texture,
                                            uint32_t selector, uint32_t view_format);
    static HRESULT create_target_full_view(gs_texture_resource* view, const gs_texture_resource* texture,
                                           uint32_t view_format);
    static HRESULT create_depth_level_view(gs_texture_resource* view, const gs_texture_resource* texture,
                                           uint32_t selector, uint32_t view_format);
    static HRESULT create_depth_full_view(gs_texture_resource* view, const gs_texture_resource* texture,
                                          uint32_t view_format);

    // Releases the views and, unless it is a view record, the texture; clears `resource`.
    static void release_views(gs_texture_resource* r);
    // One subresource for the CPU (map word: bits 0-2 map type, 3 read, 4 write, 5 dynamic
    // allowed, 6 staging allowed). Null with both pitches 0, and no Direct3D call, when the
    // selector or the record does not allow the mapping.
    static void* map(gs_texture_resource* r, ID3D11DeviceContext* context, uint32_t selector, uint32_t map_word,
                     uint32_t* row_pitch, uint32_t* depth_pitch);
    // Replaces the selected subresources (a level, slice or face beyond the range selects all
    // of them) from packed data; E_INVALIDARG without a Direct3D call when it cannot.
    static HRESULT update(gs_texture_resource* r, ID3D11DeviceContext* context, uint32_t selector, const void* data);
    // Lays packed data out as one entry per (slice, level), slices outer; the bytes used.
    // Dimension 1-3.
    static uint64_t fill_subresources(D3D11_SUBRESOURCE_DATA* out, const void* data, uint32_t width, uint32_t height,
                                      uint32_t depth, uint32_t slices, uint32_t mips, uint32_t format,
                                      uint32_t dimension);
    // The Direct3D subresource of a selector (mip + slice x mips, slice x 6 + face for cubes).
    uint32_t subresource(uint32_t selector) const;

    // Device memory bytes (0 without a texture or when usage bit 22 is set).
    static uint64_t memory_size(const gs_texture_resource* r);
    static uint64_t memory_size_rt(const gs_texture_resource* r);
    static uint64_t memory_size_depth(const gs_texture_resource* r);
    // The DXGI format that the conversion code in the usage word's bits 29-31 names, else 0.
    static uint32_t source_format(const gs_texture_resource* r);
};
static_assert(sizeof(gs_texture_resource) == 56);
static_assert(offsetof(gs_texture_resource, width) == 16);
static_assert(offsetof(gs_texture_resource, depth) == 20);
static_assert(offsetof(gs_texture_resource, reserved) == 24);
static_assert(offsetof(gs_texture_resource, resource) == 32);

// View kind codes (bits 16-23 of a view record's flags).
enum : uint32_t {
    kViewKind1d = 0x44,
    kViewKind1dArray = 0x54,
    kViewKind2d = 0x48,
    kViewKind2dArray = 0x58,
    kViewKindCube = 0x68,
    kViewKindCubeArray = 0x78,
    kViewKind3d = 0x4C,
};

// ---- texture objects ----

// Dimension types of texture objects (bit 3 marks the array types).
enum : uint32_t {
    kTex1d = 1,
    kTex2d = 2,
    kTexCube = 3,
    kTexVolume = 4,
    kTex1dArray = 9,
    kTex2dArray = 10,
    kTexCubeArray = 11,
};

// Usage words in use.
enum : uint32_t {
    kTexUsageFile = 0x801,
    kTexUsageStaging = 59,
    kTexUsageSampled = 0x820,
    kTexUsageTarget = 0x2820,
    kTexUsageReadWrite = 0x8820,
};

class alignas(16) cgs_tex {
public:
    int32_t ref_count;
    recursive_rwspinlock_t lock;  // guards the device record
    uint32_t handle;              // slot + 1, 0 until the texture has a slot
    uint32_t usage;
    uint32_t format;
    uint32_t flags;   // creation flags; bits 28-31 the category
    uint32_t size_a;  // width 0-14, depth 15-27, mip count 28-31
    uint32_t size_b;  // height 0-14, array size 15-27, dimension type 28-31
    void* extension;  // render-target, depth or loader record, as the flags say
    gs_texture_resource* resource;
    avl_link link;
    csl_hash key;
    int32_t reserved_minus_one;

    uint32_t width() const { return size_a & 0x7FFF; }
    uint32_t depth() const { return (size_a >> 15) & 0x1FFF; }
    uint32_t mips() const { return size_a >> 28; }
    uint32_t height() const { return size_b & 0x7FFF; }
    uint32_t array_size() const { return (size_b >> 15) & 0x1FFF; }
    uint32_t type() const { return size_b >> 28; }
    uint32_t category() const { return flags >> 28; }
    // The device record. A texture of usage 59 (staging: copied to and read back, never bound)
    // is the invalid state for it: asked anyway, the record is given after the assertion.
    gs_texture_resource* get_resource() const;
    int compare_key(const csl_hash& k) const;

    // Count 1, everything zero, the unnamed key, the last word -1.
    cgs_tex();
    // Gives back the extension, the device record, the slot and the registry entry.
    ~cgs_tex();
    cgs_tex(const cgs_tex&) = delete;
    cgs_tex& operator=(const cgs_tex&) = delete;

    // Makes the device record, takes a slot, fills the record and registers it; the handle or 0.
    static uint32_t initialize(cgs_tex* tex, uint32_t type, uint32_t width, uint32_t height, uint32_t depth,
                               uint32_t mips, uint32_t format, uint32_t usage, const csl_hash* key, uint32_t flags,
                               const void* data);
    static HRESULT create_resource(cgs_tex* tex, uint32_t type, uint32_t width, uint32_t height, uint32_t depth,
                                   uint32_t mips, uint32_t format, uint32_t usage, uint32_t extra, uint32_t flags,
                                   const void* data);
    // A texture record over a device record already filled with views of another resource
    // (render targets and depth buffers): slot, handle, sizes and format from the device
    // record, mip count 1, the usage given, registry, statistics and debug names. The handle,
    // or 0 (the device record freed) without a slot.
    static uint32_t initialize_wrapped(cgs_tex* tex, gs_texture_resource* device, uint32_t type, uint32_t usage,
                                       const csl_hash* key, uint32_t flags);
    // A render target's own texture: a device record over the whole surface (a shader view of
    // all its slices), two-dimensional or a two-dimensional array. The handle or 0.
    static uint32_t initialize_rt(cgs_tex* tex, const gs::surface_t& surface, const csl_hash* key, uint32_t flags);
    static uint32_t initialize_array_rt(cgs_tex* tex, const gs::surface_t& surface, const csl_hash* key,
                                        uint32_t flags);
    // An overlap texture over one subresource of another texture (mip level, slice and face of
    // the selector): a render-target view in the view format (0: the source's), the cube form
    // counting the face into the slice; or an unordered-access view. The handle or 0.
    static uint32_t initialize_overlap_slice(cgs_tex* tex, const cgs_tex* source, uint32_t selector,
                                             uint32_t view_format, const csl_hash* key, uint32_t flags);
    static uint32_t initialize_overlap_slice_alt(cgs_tex* tex, const cgs_tex* source, uint32_t selector,
                                                 uint32_t view_format, const csl_hash* key, uint32_t flags);
    static uint32_t initialize_overlap_ua(cgs_tex* tex, const cgs_tex* source, uint32_t selector, const csl_hash* key,
                                          uint32_t flags);
    static int32_t add_ref(cgs_tex* tex);
    // Destroys and frees the record at 0.
    static int32_t release(cgs_tex* tex);
    static uint64_t memory_size(const cgs_tex* tex);
    // Takes a named texture out of its group's name registry and gives it the unnamed key.
    static void forget_key(cgs_tex* tex);
    // The selector to use for the device resource (the overlap selector of an overlap texture).
    static uint32_t get_subresource(const cgs_tex* tex, uint32_t* out, uint32_t selector);
    static void set_debug_name(cgs_tex* tex);
    // Accounts a device record of the texture out, releases its views and frees it.
    static void discard_resource(cgs_tex* tex, gs_texture_resource* device);
    // Stores the format, the usage and the size words of a device record made for the type.
    static void set_sizes(cgs_tex* tex, uint32_t type, uint32_t width, uint32_t height, uint32_t depth,
                          uint32_t format, uint32_t usage);

    // ---- textures from image files ----
    // Gives an asynchronous placeholder its real device record from DDS data.
    static HRESULT initialize_async(cgs_tex* tex, const void* image, uint32_t size);
    // The placeholder set-up of the asynchronous path; the handle or 0.
    static uint32_t initialize_async_request(cgs_tex* tex, const char* path, const csl_hash* key, uint32_t flags,
                                             uint32_t notify);
    // Replaces the device record from a new image (the old one kept on failure).
    static HRESULT reload_from_file(cgs_tex* tex, const char* path, isl_allocator* allocator);
    static HRESULT reload_from_memory(cgs_tex* tex, const void* image, uint32_t size);
};
static_assert(offsetof(cgs_tex, handle) == 8);
static_assert(offsetof(cgs_tex, size_a) == 24);
static_assert(offsetof(cgs_tex, extension) == 32);
static_assert(offsetof(cgs_tex, resource) == 40);
static_assert(offsetof(cgs_tex, link) == 48);
static_assert(offsetof(cgs_tex, key) == 64);
static_assert(offsetof(cgs_tex, reserved_minus_one) == 96);

// What tex_get_info answers.
struct gs_tex_info_t {
    uint32_t handle;
    uint32_t format;
    uint32_t usage;
    uint32_t flags;
    uint16_t width, height, mips, depth, array_size;
    uint16_t state;  // bit 0 resident, bits 1-4 dimension type
    uint32_t memory;
    csl_hash key;
};
static_assert(offsetof(gs_tex_info_t, memory) == 28);
static_assert(sizeof(gs_tex_info_t) == 64);

// What tex_map_read fills (cleared first).
struct gs_tex_mapped_t {
    void* data;
    uint32_t row_pitch;
    uint32_t depth_pitch;
    uint32_t width;
    uint32_t height;
};

namespace gs {

// The texture code's unnamed key: the name key of "<unique>".
const csl_hash& tex_unnamed_key();
// The record of a handle (low 16 bits), or null.
cgs_tex* tex_get(uint32_t handle);

// Finds a texture of the key and category (flags bits 28-31), adding a reference, or makes one.
uint32_t tex_create(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips, uint32_t format,
                    uint32_t usage, const csl_hash* key, uint32_t flags, const void* data);
// The count left (0 for a handle that names nothing).
int32_t tex_release(uint32_t handle);
int32_t tex_add_ref(uint32_t handle);
int32_t tex_add_ref_nolock(uint32_t handle);
uint32_t tex_find(const csl_hash* key, uint32_t flags);
uint32_t tex_find_nolock(const csl_hash* key, uint32_t flags);
// 0, or E_FAIL (the record untouched) when the handle names nothing.
HRESULT tex_get_info(gs_tex_info_t* info, uint32_t handle);
gs_texture_resource* tex_get_resource(uint32_t handle);
void tex_update_all(cgs_device_context* context, uint32_t handle, const void* data);

// What a texture's render-target or depth extension adds (the render-target and depth code
// provide these): destruction of the extension, its device memory (0 when it reports none),
// and the selector an overlap texture views (0 when none).
void tex_extension_destroy(cgs_tex* tex);
uint64_t tex_extension_memory_size(const cgs_tex* tex);
uint32_t tex_extension_subresource(const cgs_tex* tex);

}  // namespace gs
}  // namespace qel

namespace vemo {

// Multisample request: bits 0-7 sample count, 8-31 coverage code (0xFFFFFF the standard
// pattern). Sample word: bits 0-7 count (1 below 2), 8-31 quality level.
uint32_t make_sample_desc(uint32_t request);
// The D3D11_FORMAT_SUPPORT bits of the word's DXGI format; 0 when the query fails.
uint32_t format_support(uint32_t format);
// The highest quality level for a count (levels - 1), or -1.
int32_t multisample_quality(uint32_t format, uint32_t count);

}  // namespace vemo
