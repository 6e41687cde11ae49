// Render targets and depth buffers of the graphics library. A render target is a registered
// texture whose creation flags have bit 1 and whose extension is a render-target record with
// one view per drawable subresource; a depth buffer is a depth record owning a depth texture
// and its view, normally the extension of a texture with creation-flags bit 0, so that it can
// be bound by handle and sampled in a matching colour format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gs/qel_gs_surface.h"
#include "gs/qel_gs_texture.h"

namespace qel {

// The render-target record of a texture.
class alignas(16) cgs_rt {
public:
    uint32_t format;
    uint32_t flags;  // creation flags; bit 23 an overlap record (views another record's view)
    uint32_t width;
    uint32_t height;
    uint32_t texture;  // handle of the owning texture
    uint32_t faces;    // 1, or 6 for cubes
    uint32_t mips;
    uint32_t slices;
    uint32_t view_count;
    uint32_t sample_desc;  // bits 0-7 count, 8-31 quality; 1 single-sampled
    uint32_t clear_color;  // RGBA8, red lowest
    uint32_t overlap_selector;
    gs::surface_t* views;  // view_count records, each a resource with one render-target view

    static constexpr uint32_t kOverlap = 0x800000;

    // Views of every subresource of a registered texture (types 2, 3, 10, 11).
    static HRESULT initialize(cgs_rt* rt, uint32_t texture, uint32_t flags, uint32_t clear_color);
    // Takes a view array made by the caller (one view).
    static HRESULT initialize_from_views(cgs_rt* rt, gs::surface_t* views, uint32_t sample_desc, uint32_t texture,
                                         uint32_t flags, uint32_t clear_color);
    // One view per slice and a last view of the whole array (already in the array).
    static HRESULT initialize_array(cgs_rt* rt, gs::surface_t* views, uint32_t sample_desc, uint32_t texture,
                                    uint32_t flags, uint32_t clear_color);
    // The view of a subresource selector; null (with an assertion) for one outside the record.
    static gs::surface_t* get_view(const cgs_rt* rt, const uint32_t* selector);
    static gs::surface_t* get_last_view(const cgs_rt* rt);
    static uint64_t memory_size(const cgs_rt* rt);
    // Accounts out and releases the views (an overlap record's view is not its own), then
    // frees the record; null is allowed.
    static void destroy(cgs_rt* rt);
};
static_assert(offsetof(cgs_rt, views) == 48);

// A depth buffer.
class alignas(16) cgs_depth {
public:
    int32_t ref_count;  // counts while the record is not a texture's extension
    uint32_t texture;
    uint32_t format;
    // 0x20 caller bit (moved to bit 26 of the device usage), 0x10000 registered, 0x20000
    // standalone, 0x80000 stencil, 0x100000 read-only depth, 0x200000 read-only stencil,
    // 0x800000 overlap, bits 28-31 the category.
    uint32_t flags;
    uint16_t width;
    uint16_t height;
    uint32_t sample_desc;
    uint32_t array_size;
    uint32_t source_slice;
    gs::surface_t depth;  // the depth texture (unless read-only or overlap) and its depth view

    cgs_depth();

    static HRESULT initialize(cgs_depth* d, uint32_t width, uint32_t height, uint32_t format, uint32_t sample_desc,
                              uint32_t flags, const char* name);
    static HRESULT initialize_array(cgs_depth* d, uint32_t width, uint32_t height, uint32_t array_size,
                                    uint32_t format, uint32_t sample_desc, uint32_t flags, const char* name);
    static HRESULT initialize_overlap(cgs_depth* d, const gs::surface_t* source, uint32_t selector, uint32_t flags,
                                      const char* name);
    static HRESULT initialize_read_only(cgs_depth* d, uint32_t texture, uint32_t stencil_too);
    // Makes the texture over a depth record; the handle or 0.
    static uint32_t register_texture(cgs_tex* tex, cgs_depth* d, const csl_hash* name, uint32_t flags);
    static uint32_t register_array_texture(cgs_tex* tex, cgs_depth* d, const csl_hash* name, uint32_t flags);
    static uint32_t register_overlap_texture(cgs_tex* tex, const gs::surface_t* source, uint32_t selector,
                                             const csl_hash* name, uint32_t flags);
    static int32_t add_ref(cgs_depth* d);
    static int32_t release(cgs_depth* d);
    static uint64_t memory_size(const cgs_depth* d);
    // Accounts out and releases what the record owns.
    static void teardown(cgs_depth* d);
    static void destroy(cgs_depth* d);
};
static_assert(offsetof(cgs_depth, width) == 16);
static_assert(offsetof(cgs_depth, source_slice) == 28);
static_assert(offsetof(cgs_depth, depth) == 32);

namespace gs {

// The shader-view format of a depth format (0 for any other format).
uint32_t depth_view_format(uint32_t depth_format);

uint32_t tex_create_rt(uint32_t width, uint32_t height, uint32_t mips, uint32_t format, uint32_t samples,
                       const csl_hash* name, uint32_t flags, const void* data, uint32_t clear_color);
uint32_t tex_create_array_rt(uint32_t width, uint32_t height, uint32_t array_size, uint32_t format,
                             const csl_hash* name, uint32_t flags, uint32_t clear_color);
uint32_t tex_create_cube_rt(uint32_t size, uint32_t mips, uint32_t format, const csl_hash* name, uint32_t flags,
                            const void* data, uint32_t clear_color);
uint32_t tex_create_cube_array_rt(uint32_t size, uint32_t mips, uint32_t array_size, uint32_t format,
                                  const csl_hash* name, uint32_t flags, const void* data, uint32_t clear_color);
uint32_t tex_create_overlap_rt(uint32_t source, const uint32_t* selector, uint32_t view_format, const csl_hash* name);
uint32_t tex_create_overlap_ua(uint32_t source, const uint32_t* selector, const csl_hash* name);

uint32_t tex_create_depth(uint32_t width, uint32_t height, uint32_t format, uint32_t samples, const csl_hash* name,
                          uint32_t flags);
uint32_t tex_create_array_depth(uint32_t width, uint32_t height, uint32_t array_size, uint32_t format,
                                const csl_hash* name, uint32_t flags);
uint32_t tex_create_overlap_depth(uint32_t source, const uint32_t* selector, const csl_hash* name);
cgs_depth* depth_create(uint32_t width, uint32_t height, uint32_t format, uint32_t samples, uint32_t flags,
                        const char* name);
cgs_depth* depth_create_read_only(uint32_t texture, uint32_t stencil_too);
cgs_depth* depth_acquire(uint32_t texture);

// A texture's device record seen as a target of the device-layer utilities (no view).
gs::surface_t texture_target(const gs_texture_resource* resource);

// The render-target and depth records of a texture (null when it has none).
cgs_rt* tex_rt(const cgs_tex* tex);
cgs_depth* tex_depth(const cgs_tex* tex);

}  // namespace gs
}  // namespace qel
