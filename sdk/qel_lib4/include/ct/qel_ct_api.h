// SDK collision library: the node API. Callers create nodes and get back an SDK handle of type
// 11 (written into their word, whose address is returned; 0 and null on failure), reach shapes
// and motion records through handles, shape references and hit records, and release nodes by
// handle. A stale handle names no node: every operation then gives its neutral answer.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "ct/qel_ct_records.h"
#include "platform/kovra_platform.h"
#include "sl/qel_sl.h"

namespace qel {

class csl_buffer;
class ct_node;
class ct_shape;
class isl_allocator;

namespace ct {

// A node's handle and a shape's index within it (low 18 bits).
struct shape_ref_t {
    sl::handle_t handle;
    uint32_t index;
};
static_assert(sizeof(shape_ref_t) == 8);
// A group index in the low 32 bits, the node's handle in the high 32; 0 names none.
using group_ref_t = uint64_t;

sl::handle_t* node_create_aabox(sl::handle_t* out, const aabox_t* box, uint32_t attribute, uint32_t mask);
sl::handle_t* node_create_capsule(sl::handle_t* out, const capsule_t* capsule, uint32_t attribute, uint32_t mask);
sl::handle_t* node_create_orbox(sl::handle_t* out, const orbox_t* box, uint32_t attribute, uint32_t mask);
sl::handle_t* node_create_sphere(sl::handle_t* out, const sphere_t* sphere, uint32_t attribute, uint32_t mask);
sl::handle_t* node_create_quadrangle(sl::handle_t* out, const quadrangle_t* q, uint32_t attribute, uint32_t mask,
                                     uint32_t shape_flags);
sl::handle_t* node_create_triangle(sl::handle_t* out, const triangle_t* t, uint32_t attribute, uint32_t mask,
                                   uint32_t shape_flags);
// A file node, shared per file: by the path's name hash without a read when one is loaded,
// else by the key the file carries. "SLLZ" containers are unpacked.
sl::handle_t* node_create_from_file(sl::handle_t* out, const char* path);
// The same over a caller's loaded buffer (a new node keeps a reference to it).
sl::handle_t* node_create_from_buffer(sl::handle_t* out, csl_buffer* buffer);
// The same over caller memory (16-byte aligned), which must outlive the node.
sl::handle_t* node_create_from_memory(sl::handle_t* out, void* data, uint32_t size);
sl::handle_t* node_create_instance(sl::handle_t* out, const sl::handle_t* child, const mm::float4x4* m);
sl::handle_t* node_create_instance_pq(sl::handle_t* out, const sl::handle_t* child, const mm::float4* position,
                                      const mm::float4* rotation);
sl::handle_t* node_create_dynamic_instance(sl::handle_t* out, const sl::handle_t* child, const mm::float4x4* m);
sl::handle_t* node_create_dynamic_instance_pq(sl::handle_t* out, const sl::handle_t* child,
                                              const mm::float4* position, const mm::float4* rotation);
sl::handle_t* node_create_scaled_instance(sl::handle_t* out, const sl::handle_t* child, const mm::float4x4* m);
sl::handle_t* node_create_bone_instance(sl::handle_t* out, const sl::handle_t* file, const mm::float4x4* matrices,
                                        const uint8_t* bone_map);
sl::handle_t* node_create_dynamic_bone_instance(sl::handle_t* out, const sl::handle_t* file,
                                                const mm::float4x4* matrices, const uint8_t* bone_map);
sl::handle_t* node_create_shape_group(sl::handle_t* out, const ct_shape* shapes, uint32_t count);
sl::handle_t* node_create_shape_indirect(sl::handle_t* out, ct_shape* shape);

void* resolve_handle(sl::handle_t handle, uint32_t type);
ct_node* node_from_handle(const sl::handle_t* handle);
// The new count (0 for a stale handle).
int32_t node_add_ref(const sl::handle_t* handle);
int32_t node_release(const sl::handle_t* handle);
ct_shape* node_get_shape(void* buffer, const sl::handle_t* handle, uint32_t index);
HRESULT node_get_shape_info(uint32_t* attribute, uint32_t* mask, const sl::handle_t* handle, uint32_t index);
const motion_t* node_get_shape_motion(const sl::handle_t* handle, uint32_t index);
const motion_t* node_get_motion(const sl::handle_t* handle, uint32_t group);
ct_shape* shape_ref_get_shape(void* buffer, shape_ref_t ref);
HRESULT shape_ref_get_info(uint32_t* attribute, uint32_t* mask, shape_ref_t ref);
const motion_t* shape_ref_get_motion(shape_ref_t ref);
const motion_t* group_ref_get_motion(group_ref_t ref);
// With bit 24 of the flags: the motion of the hit's shape in the node named by the contact's w.
const motion_t* hit_get_motion(const hit_t* hit);
// Reloads the registered file node of the path's name hash: 0, or E_FAIL; a line either way.
HRESULT dbg_gct_reload(const char* path, isl_allocator* allocator);

}  // namespace ct
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
