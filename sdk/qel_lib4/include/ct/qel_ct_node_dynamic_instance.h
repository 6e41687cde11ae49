// SDK collision library: the dynamic instance node, an instance whose transform its owner moves
// every step. It answers queries as the instance node with the latest transform, and keeps a
// motion record (position, rotation and the velocities of the last update) that hits on it lead
// to through their dynamic and moving flags.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "ct/qel_ct_node_instance.h"

namespace qel {

class ct_node_dynamic_instance : public ct_node_instance {
public:
    // As the instance node's create (same arguments), with the motion record placed.
    static ct_node_dynamic_instance* create(const sl::handle_t* child_handle, const mm::float4x4* world,
                                            const void* unused = nullptr, uint32_t allocation = 0);
    HRESULT initialize(const sl::handle_t* child_handle, const mm::float4x4* world);

    // The updates answer 1 when the transform stayed (within 2^-16; the node is then still) and
    // 0 when it moved, with velocities of the change times `rate`. Input with a non-finite value
    // or without a rotation keeps the transform and the motion (1). Called on a node that is not
    // a dynamic instance they are reported and write nothing (1; 0 for set_velocity and stop).
    int32_t set_world(const mm::float4x4* m, float rate, bool user_flag);
    int32_t set_position_rotation(const mm::float4* position, const mm::float4* rotation, float rate, bool user_flag);
    // The motion without moving the transform: moving unless both vectors are zero.
    int32_t set_velocity(const mm::float4* velocity, const mm::float4* angular_velocity);
    int32_t stop();

    const ct::motion_t* get_shape_motion(uint32_t index) override;
    const ct::motion_t* get_motion(uint32_t group) override;

    ct_node_dynamic_instance();

    ct::motion_t motion;  // 224

private:
    // Whether this node is a dynamic instance (the ASSERT of the update's line when not).
    bool check_kind(int line) const;
    // The velocities of a move to (p, q) and the new motion record.
    void record_move(mm::float4 p, mm::float4 q, float rate, bool user_flag);
    // Still: velocities 0, motion flags the caller's flag alone, the moving bit cleared.
    void hold(bool user_flag);
    // The new transform, its inverse and bounds; moving.
    void place(const mm::float4x4& m);
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
