// Inside the render-target and depth code: the view arrays, the statistics of their device
// memory, the device records that wrap a target for the texture code, and the name checks
// and lock that every creator shares.
#pragma once

#include <cstdint>

#include "gs/qel_gs_render_target.h"
#include "gs/qel_gs_state.h"

namespace qel {
namespace gs {

constexpr const char* kRtPath = "sdk/qel_lib4/source/gs/qel_gs_rt";
constexpr const char* kDepthPath = "sdk/qel_lib4/source/gs/qel_gs_depth";

// A view array: one block whose 16-byte header holds the count, then the zeroed records.
surface_t* views_create(uint32_t count);
// Releases every record and frees the block (null allowed).
void views_destroy(surface_t* views);
// Adds to the texture statistics of a category.
void target_stats_add(uint32_t category, int32_t sign, int32_t record_bytes, int64_t device_bytes);
// A device record over one level and slice (slice all ones: every slice) of a surface's
// resource, borrowed, with a shader-resource and/or unordered-access view; null on failure.
gs_texture_resource* device_record_over(const surface_t& s, uint32_t mip, uint32_t slice, uint32_t view_format,
                                        bool srv, bool uav);
// True (after the creator's message) when a named key is registered in the category of flags;
// the lookup's reference is dropped.
bool name_taken(const csl_hash* name, uint32_t flags, const char* function, const char* form, bool nolock);
// A texture record from the graphics allocator, or null.
cgs_tex* tex_record_create();

// Holds the texture table lock exclusively for a scope.
struct texture_lock_guard {
    shared_state* state;
    texture_lock_guard();
    ~texture_lock_guard();
    texture_lock_guard(const texture_lock_guard&) = delete;
    texture_lock_guard& operator=(const texture_lock_guard&) = delete;
};

}  // namespace gs
}  // namespace qel
