// The collision node API: creation by class, handles, shape references and the debug reload.
#include "ct/qel_ct_api.h"

#if KOVRA_OPTIMIZED

#include <cstring>

#include "ct/qel_ct.h"
#include "ct/qel_ct_node_bone_instance.h"
#include "ct/qel_ct_node_dynamic_instance.h"
#include "ct/qel_ct_node_gct.h"
#include "ct/qel_ct_node_instance.h"
#include "ct/qel_ct_node_primitive.h"
#include "ct/qel_ct_node_scaled_instance.h"
#include "ct/qel_ct_node_shape_group.h"
#include "ct/qel_ct_transform.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace ct {

namespace {

constexpr uint32_t kFileLoadFlags = 0x90000040u;  // unpack "SLLZ", no trailing NUL, 64-byte aligned
// Set by shape_collector_t::collision on a hit whose shape has a motion; hit_get_motion returns
// null without it.
constexpr uint32_t kDynamicHit = 0x1000000u;

// The node's handle into the caller's word; a node without a handle is released.
sl::handle_t* hand_out(sl::handle_t* out, ct_node* node)
{
    *out = 0;
    if (!node) return nullptr;
    // Without a handle the caller could never name the node again, so the reference that came with
    // the create is given back here. The caller sees *out still 0 and a null result.
    if (!node->handle) {
        node->release();
        return nullptr;
    }
    *out = node->handle;
    return out;
}

// The owner handle has to be in the shape before the node is handed out: a collector copies the
// owner into its hit and later finds the shape's motion through it. A null node or one without a
// handle skips the step and is dealt with by hand_out.
sl::handle_t* hand_out_primitive(sl::handle_t* out, ct_node_primitive* node)
{
    if (node && node->handle) node->set_shape_owner(node->handle);
    return hand_out(out, node);
}

// Row 3 holds the translation, so points are row vectors multiplied from the left. The w of the
// position is ignored and 1 is written instead.
mm::float4x4 matrix_of(const mm::float4* position, const mm::float4* rotation)
{
    mm::float4x4 m;
    mm::quat_to_matrix(&m, *rotation);
    m.r[3] = {position->x, position->y, position->z, 1.0f};
    return m;
}

// Steps 3 to 5 of a file load over loaded data: a file node of the data's key, found (with
// one more reference) or created. Null when the data are no usable file.
ct_node_gct* node_of_data(void* data, uint64_t size, bool* created)
{
    *created = false;
    // The size is tested before the four tag bytes are compared, so a short or empty block is
    // never read.
    if (!data || size <= 16 || std::memcmp(data, "GCTD", 4) != 0) return nullptr;
    // The key lies at 224: shorter data are no file (and are not read there).
    if (size < sizeof(cct_gct_header)) return nullptr;
    // The key comes from the data, not from a path, so the same file reached by two routes ends in
    // one node.
    const csl_hash key = gct_key(static_cast<const cct_gct_header*>(data));
    shared_state* state = current_state();
    // One hold of the lock covers the search, the added reference and the create. Split up, two
    // threads loading the same key could both find nothing and each create a node.
    if (state) state->lock.lock();
    ct_node_gct* node = ct_node_gct::find(key);
    if (node) {
        node->add_ref_locked();
    } else {
        node = ct_node_gct::create_from_header(static_cast<cct_gct_header*>(data), size);
        *created = node != nullptr;
    }
    if (state) state->lock.unlock();
    // The release comes after the unlock. *created may still be true when null is returned here,
    // so callers must look at the node before they trust that flag.
    if (node && !node->handle) {
        node->release();
        return nullptr;
    }
    return node;
}

// Turns a handle into its node. Both a null pointer and a handle that gives no node end as null,
// which the functions below turn into 0, E_FAIL or null. The node pointer is good only while
// somebody holds a reference.
ct_node* live(const sl::handle_t* handle) { return handle ? static_cast<ct_node*>(sl::handle_get(*handle, sl::HANDLE_TYPE_CTNODE)) : nullptr; }

}  // namespace

// The box is dereferenced at once and must not be null. On success the caller owns one reference
// and gives it back with node_release; the other creators here follow the same rule.
sl::handle_t* node_create_aabox(sl::handle_t* out, const aabox_t* box, uint32_t attribute, uint32_t mask)
{
    return hand_out_primitive(out, ct_node_primitive_aabox::create(*box, attribute, mask));
}

sl::handle_t* node_create_capsule(sl::handle_t* out, const capsule_t* capsule, uint32_t attribute, uint32_t mask)
{
    return hand_out_primitive(out, ct_node_primitive_capsule::create(*capsule, attribute, mask));
}

sl::handle_t* node_create_orbox(sl::handle_t* out, const orbox_t* box, uint32_t attribute, uint32_t mask)
{
    return hand_out_primitive(out, ct_node_primitive_orbox::create(*box, attribute, mask));
}

sl::handle_t* node_create_sphere(sl::handle_t* out, const sphere_t* sphere, uint32_t attribute, uint32_t mask)
{
    return hand_out_primitive(out, ct_node_primitive_sphere::create(*sphere, attribute, mask));
}

sl::handle_t* node_create_quadrangle(sl::handle_t* out, const quadrangle_t* q, uint32_t attribute, uint32_t mask,
                                     uint32_t shape_flags)
{
    return hand_out_primitive(out, ct_node_primitive_quadrangle::create(*q, attribute, mask, shape_flags));
}

sl::handle_t* node_create_triangle(sl::handle_t* out, const triangle_t* t, uint32_t attribute, uint32_t mask,
                                   uint32_t shape_flags)
{
    return hand_out_primitive(out, ct_node_primitive_triangle::create(*t, attribute, mask, shape_flags));
}

// Tries the cheap way first: a node already known under the hash of the path gets one more
// reference and the file isn't read. Otherwise the file is loaded and node_of_data searches again
// by the key in the data, since that key may be known although the path's hash was not.
sl::handle_t* node_create_from_file(sl::handle_t* out, const char* path)
{
    *out = 0;
    csl_hash name;
    name_key32::set(&name, path);
    if (const sl::handle_t found = ct_node_gct::find_handle_add_ref(name)) {
        *out = found;
        return out;
    }
    shared_state* state = current_state();
    // Without a shared state the load gets a null allocator.
    csl_buffer* buffer = sl::buffer_load(path, kFileLoadFlags, state ? state->allocator : nullptr);
    if (!buffer) {
        sl::print("%s() '%s' file not found. \n", "qel::ct::node_create_from_file", path);
        return nullptr;
    }
    bool created = false;
    ct_node_gct* node = node_of_data(buffer->data, buffer->size, &created);
    // The loaded buffer is kept only by a node created from it. When the data were unusable, or an
    // older node with the same key was found, this load's reference has no owner and must go.
    if (!node || !created) sl::buffer_release(buffer);
    if (!node) return nullptr;
    if (created) node->buffer = buffer;  // the load's reference
    *out = node->handle;
    return out;
}

// The caller keeps its own reference to the buffer in every case. A newly created node takes a
// second one; when a node with the same key exists already, the buffer is left untouched.
sl::handle_t* node_create_from_buffer(sl::handle_t* out, csl_buffer* buffer)
{
    *out = 0;
    if (!buffer) return nullptr;
    bool created = false;
    ct_node_gct* node = node_of_data(buffer->data, buffer->size, &created);
    if (!node) return nullptr;
    if (created) {
        buffer->add_ref();
        node->buffer = buffer;
    }
    *out = node->handle;
    return out;
}

// No buffer is recorded in the node, so nothing here keeps the memory alive: the caller must leave
// it in place and unchanged for as long as the node lives. A null pointer passes the alignment
// test and is then refused by node_of_data.
sl::handle_t* node_create_from_memory(sl::handle_t* out, void* data, uint32_t size)
{
    *out = 0;
    // The walk reads the data with 16-byte loads.
    if (reinterpret_cast<uintptr_t>(data) % 16) return nullptr;
    bool created = false;
    ct_node_gct* node = node_of_data(data, size, &created);
    if (!node) return nullptr;
    *out = node->handle;
    return out;
}

sl::handle_t* node_create_instance(sl::handle_t* out, const sl::handle_t* child, const mm::float4x4* m)
{
    return hand_out(out, ct_node_instance::create(child, m));
}

// Same as node_create_instance with the matrix built from a position and a quaternion; both
// pointers are dereferenced and must not be null.
sl::handle_t* node_create_instance_pq(sl::handle_t* out, const sl::handle_t* child, const mm::float4* position,
                                      const mm::float4* rotation)
{
    const mm::float4x4 m = matrix_of(position, rotation);
    return hand_out(out, ct_node_instance::create(child, &m));
}

sl::handle_t* node_create_dynamic_instance(sl::handle_t* out, const sl::handle_t* child, const mm::float4x4* m)
{
    return hand_out(out, ct_node_dynamic_instance::create(child, m));
}

sl::handle_t* node_create_dynamic_instance_pq(sl::handle_t* out, const sl::handle_t* child,
                                              const mm::float4* position, const mm::float4* rotation)
{
    const mm::float4x4 m = matrix_of(position, rotation);
    return hand_out(out, ct_node_dynamic_instance::create(child, &m));
}

sl::handle_t* node_create_scaled_instance(sl::handle_t* out, const sl::handle_t* child, const mm::float4x4* m)
{
    return hand_out(out, ct_node_scaled_instance::create(child, m));
}

sl::handle_t* node_create_bone_instance(sl::handle_t* out, const sl::handle_t* file, const mm::float4x4* matrices,
                                        const uint8_t* bone_map)
{
    return hand_out(out, ct_node_bone_instance::create(file, matrices, bone_map));
}

sl::handle_t* node_create_dynamic_bone_instance(sl::handle_t* out, const sl::handle_t* file,
                                                const mm::float4x4* matrices, const uint8_t* bone_map)
{
    return hand_out(out, ct_node_dynamic_bone_instance::create(file, matrices, bone_map));
}

sl::handle_t* node_create_shape_group(sl::handle_t* out, const ct_shape* shapes, uint32_t count)
{
    ct_node_shape_group* node = ct_node_shape_group::create(shapes, count);
    // The owner is written only once the handle exists, and before hand_out, which may release the
    // node.
    if (node && node->handle) node->set_shape_owner();
    return hand_out(out, node);
}

sl::handle_t* node_create_shape_indirect(sl::handle_t* out, ct_shape* shape)
{
    ct_node_shape_indirect* node = ct_node_shape_indirect::create(shape);
    if (node && node->handle) node->set_shape_owner();
    return hand_out(out, node);
}

void* resolve_handle(sl::handle_t handle, uint32_t type) { return sl::handle_get(handle, type); }

ct_node* node_from_handle(const sl::handle_t* handle) { return live(handle); }

int32_t node_add_ref(const sl::handle_t* handle)
{
    ct_node* node = live(handle);
    return node ? node->add_ref() : 0;
}

// 0 is also the answer for a handle that gives no node, so it does not prove that this call
// dropped the last reference.
int32_t node_release(const sl::handle_t* handle)
{
    ct_node* node = live(handle);
    return node ? node->release() : 0;
}

// Treat the returned shape as living no longer than both the buffer and the node.
ct_shape* node_get_shape(void* buffer, const sl::handle_t* handle, uint32_t index)
{
    ct_node* node = live(handle);
    return node ? node->get_shape(buffer, index) : nullptr;
}

// When the handle gives no node, the result is E_FAIL and neither output word is written.
HRESULT node_get_shape_info(uint32_t* attribute, uint32_t* mask, const sl::handle_t* handle, uint32_t index)
{
    ct_node* node = live(handle);
    return node ? node->get_shape_info(attribute, mask, index) : E_FAIL;
}

const motion_t* node_get_shape_motion(const sl::handle_t* handle, uint32_t index)
{
    ct_node* node = live(handle);
    return node ? node->get_shape_motion(index) : nullptr;
}

// Takes a group number, where node_get_shape_motion takes a shape index; the two are not
// interchangeable.
const motion_t* node_get_motion(const sl::handle_t* handle, uint32_t group)
{
    ct_node* node = live(handle);
    return node ? node->get_motion(group) : nullptr;
}

ct_shape* shape_ref_get_shape(void* buffer, shape_ref_t ref)
{
    // Only the low 18 bits are the shape index, so 0x00040005 names shape 5. The collector masks
    // its indices to the same width.
    return node_get_shape(buffer, &ref.handle, ref.index & 0x3FFFF);
}

HRESULT shape_ref_get_info(uint32_t* attribute, uint32_t* mask, shape_ref_t ref)
{
    return node_get_shape_info(attribute, mask, &ref.handle, ref.index & 0x3FFFF);
}

const motion_t* shape_ref_get_motion(shape_ref_t ref) { return node_get_shape_motion(&ref.handle, ref.index & 0x3FFFF); }

const motion_t* group_ref_get_motion(group_ref_t ref)
{
    // A reference of 0 means no group. Otherwise the high half is the node handle and the low half
    // the group: 0x0000001200000003 is group 3 of handle 0x12.
    if (!ref) return nullptr;
    const sl::handle_t handle = sl::handle_t(ref >> 32);
    return node_get_motion(&handle, uint32_t(ref));
}

const motion_t* hit_get_motion(const hit_t* hit)
{
    if (!(hit->flags & kDynamicHit)) return nullptr;
    sl::handle_t handle;
    uint32_t index;
    // The two w lanes carry integers, the owner handle and the shape index, as raw bits. They must
    // be copied as bytes; a float conversion would change them.
    std::memcpy(&handle, &hit->contact.w, 4);
    std::memcpy(&index, &hit->normal.w, 4);
    return node_get_shape_motion(&handle, index);
}

// Replaces the data of a file node that is already known under the hash of the path; it never
// creates one, so an unknown path gives E_FAIL. The lock is held from the search to the end of the
// reload, so the node found is the node reloaded, and the messages are printed after it is let go.
HRESULT dbg_gct_reload(const char* path, isl_allocator* allocator)
{
    csl_hash name;
    name_key32::set(&name, path);
    shared_state* state = current_state();
    if (state) state->lock.lock();
    HRESULT result = E_FAIL;
    sl::handle_t handle = 0;
    if (ct_node_gct* node = ct_node_gct::find(name)) {
        handle = node->handle;
        result = node->reload(path, allocator);
    }
    if (state) state->lock.unlock();
    // At most 30 characters of the name are copied and the end is set by hand, so the print does
    // not depend on the name being terminated.
    char text[31];
    std::memcpy(text, name.name, 30);
    text[30] = 0;
    if (result >= 0)
        sl::print_direct(QEL_SL_TAG "ct::dbg_gct_reload success. %08x:<%s>\n-->'%s'\n", handle, text, path);
    else
        sl::print_direct(QEL_SL_TAG "ct::dbg_gct_reload failed.<%s>\n-->'%s'\n", text, path);
    return result;
}

}  // namespace ct
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
