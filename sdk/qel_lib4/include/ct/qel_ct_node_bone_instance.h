// SDK collision library: the bone instance node, which places one file node once per bone of a
// skeleton. Each group of the file is a bone: its shapes stand under the group's matrix times
// the caller's skeleton matrix. A query is tested against the node's box and each bone's world
// box, moved into the bone's space and asked of the file node for that bone's group alone.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "ct/qel_ct_node.h"
#include "sl/qel_sl.h"

namespace qel {

class ct_node_gct;

class ct_node_bone_instance : public ct_node {
public:
    static constexpr uint32_t kMaxBones = 64;

    // A node over the file node named by the handle, its bones placed by the caller's
    // matrices (bone i by matrix bone_map[i], or matrix i without a map); null for a handle
    // that names no file node, or without memory.
    static ct_node_bone_instance* create(const sl::handle_t* file, const mm::float4x4* matrices, const uint8_t* bone_map);
    // 0 (a file with groups) or 1 (one bone), or E_FAIL.
    HRESULT initialize(const sl::handle_t* file, const mm::float4x4* matrices, const uint8_t* bone_map);
    // Every bone's matrices and box, and the node's box, from new caller matrices: 0 with
    // groups, 1 without. A bone whose new matrix holds a value that is no number stays where
    // it was (at creation: nowhere, its box of mask 0).
    HRESULT set_matrices(const mm::float4x4* matrices, const uint8_t* bone_map);
    // A hit found in a bone's space carried to the world by the bone of the hit shape's group:
    // contact and position as points, the normal rotated, this node's handle, the node's
    // motion bits in the flags.
    void transform_hit(ct::hit_t* hit) const;

    KOVRA_CT_NODE_OPERATIONS

    ct_node_bone_instance();
    // Releases the file node and frees the bone block.
    ~ct_node_bone_instance() override;

    ct_node_gct* child;        // 80 one reference held
    uint32_t bone_count;       // 88 the file's group count, or 1
    uint64_t disabled_bones;   // 96 bit i removes bone i from every query
    ct_node_gct* bone_source;  // 104 the file node when its file has groups
    mm::float4x4* bone_matrices;  // 112 per bone: world matrix, then its rigid inverse (owned block)
    ct::aabox_t* bone_boxes;      // 120 per bone, in the same block: world box (extent w: the bone's mask bits)

    KOVRA_CT_NODE_QUERY_FORMS

private:
    const mm::float4x4& world(uint32_t bone) const { return bone_matrices[2 * bone]; }
    const mm::float4x4& inverse(uint32_t bone) const { return bone_matrices[2 * bone + 1]; }
    // The bone of a shape word: its group when below the bone count, else bone_count (none).
    uint32_t bone_of(uint32_t shape_word) const;
    // Calls f(bone, exclusion word for the child) for every bone the query reaches, until f
    // answers true; whether it did.
    template <class Q, class F>
    bool for_bones(const Q& q, uint64_t exclude, uint32_t query_mask, F&& f) const;
};

// A bone instance whose bones move from update to update, with one motion record per bone:
// position (w: the node's handle), orientation, velocity (w: the flag word: bit 0 moving, bits
// 1-6 the bone, bit 7 set, bits 8 up the update's tag) and angular velocity.
class ct_node_dynamic_bone_instance : public ct_node_bone_instance {
public:
    static ct_node_dynamic_bone_instance* create(const sl::handle_t* file, const mm::float4x4* matrices,
                                                 const uint8_t* bone_map);
    HRESULT initialize(const sl::handle_t* file, const mm::float4x4* matrices, const uint8_t* bone_map);
    // New matrices: each bone is still (velocities 0) when its pose stayed within 2^-16 of the
    // last pose it moved to, else moving with the velocities of the change times `rate`.
    // Whether no bone moved. A bone whose rows carry no rotation keeps its orientation (its
    // angular velocity 0). On a node without the dynamic kind it is reported and writes nothing.
    bool update(const mm::float4x4* matrices, float rate, const uint8_t* bone_map, uint8_t tag);
    // Every bone still, its index and bit 7 kept: 1.
    int32_t stop_motion();

    // The record of the bone of a file shape (bone 0 without groups); of bone `group`.
    const ct::motion_t* get_shape_motion(uint32_t index) override;
    const ct::motion_t* get_motion(uint32_t group) override;

    ct_node_dynamic_bone_instance();
    ~ct_node_dynamic_bone_instance() override;

    ct::motion_t* motions;  // 128 one per bone (owned)
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
