// Pose blending: poses stored in the blocks' 21 slots, the per-frame blend state, and the
// blend of the skeleton's local rotations and root position with the slot pose.
#include <cmath>

#include "arcade/src/motion/motion.h"

namespace {

MotMat4 product(const MotMat4& a, const MotMat4& b)
{
    MotMat4 out;
    out.mul(a, b);
    return out;
}

MotMat4 blended(const MotMat4& a, const MotMat4& b, float t)
{
    MotMat4 out;
    blend_rotation(out, a, b, t);
    return out;
}

MotVec3 column(const MotMat4& m, int c) { return MotVec3(m.m[c], m.m[4 + c], m.m[8 + c]); }

// v to unit length from its squared length, as normalize_vec3 would give it: normalize takes the
// same squared length's root and scales by its reciprocal; a length that motion_is_zero passes
// is not 0, so normalize has nothing to report.
void normalize_from(MotVec3& v, float length_squared) { v.scale(1.0f / std::sqrt(length_squared)); }

}  // namespace

// out may be a or b: both are read whole before out is written.
void blend_rotation(MotMat4& out, const MotMat4& a, const MotMat4& b, float t)
{
    MotVec3 x, y;
    x.interpolate(column(a, 0), column(b, 0), t);
    y.interpolate(column(a, 1), column(b, 1), t);
    const float xl = x.length_squared();
    if (motion_is_zero(xl) || motion_is_zero(y.length_squared())) {
        out = b;
        return;
    }
    MotVec3 z, yy;
    z.cross(x, y);
    yy.cross(z, x);
    const float zl = z.length_squared(), yyl = yy.length_squared();
    if (motion_is_zero(zl) || motion_is_zero(yyl)) {
        out = b;
        return;
    }
    normalize_from(x, xl);
    normalize_from(yy, yyl);
    normalize_from(z, zl);
    out.set(x.x, yy.x, z.x, 0.0f, x.y, yy.y, z.y, 0.0f, x.z, yy.z, z.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void Motion::save_pose_slot(uint32_t n)
{
    if (n >= uint32_t(kBlendSlotCount)) return;
    if (slot0_copy_of >= 0) {
        // Saving slot 0 again writes all the owed copy would; the copy's source is kept first.
        if (n == 0) {
            slot0_copy_of = -1;
        } else if (n == uint32_t(slot0_copy_of)) {
            copy_pose_to_slot0();
        }
    }
    pose_saved_slot = pose_saves_on ? int8_t(n) : int8_t(-1);
    const uint32_t s = position_set & 1;
    for (uint32_t i = 0; i < block_count; ++i) {
        Block& b = block_array[i];
        if (b.type == 2) {
            b.slot_pos[n] = *b.values_ptr;
        } else if (b.type >= 3 && b.leaf[s]) {
            b.slot_pos[n] = *b.leaf[s];
            if (b.type == 3 && (flags & 4)) b.slot_pos[n].add(root_offset);
        }
        for (int k = 0; k < 3; ++k) b.slot_local[k][n] = b.local[k];
    }
}

void Motion::copy_pose_to_slot0()
{
    const uint32_t n = uint32_t(slot0_copy_of);
    slot0_copy_of = -1;
    if (n >= uint32_t(kBlendSlotCount)) return;
    // The blocks and fields save_pose_slot writes, from the slot that holds the same pose.
    for (uint32_t i = 0; i < block_count; ++i) {
        Block& b = block_array[i];
        if (b.type == 2 || (b.type >= 3 && b.leaf[slot0_copy_set])) b.slot_pos[0] = b.slot_pos[n];
        for (int k = 0; k < 3; ++k) b.slot_local[k][0] = b.slot_local[k][n];
    }
}

void Motion::begin_pose_saves()
{
    pose_saves_on = 1;
    pose_saved_slot = -1;
}

void Motion::end_pose_saves()
{
    if (slot0_copy_of >= 0) copy_pose_to_slot0();
    pose_saves_on = 0;
    pose_saved_slot = -1;
}

PoseBlendState Motion::next_blend_state()
{
    PoseBlendState st;
    const float in_left = blend_in_length - blend_in_elapsed;
    const float out_left = blend_out_length - blend_out_elapsed;
    if (blend_in_length > blend_in_elapsed && !motion_is_zero(in_left)) {
        st.weight = 1.0f - (blend_in_elapsed + 1.0f) / (blend_in_length + 1.0f);
        blend_in_elapsed += step;
        st.slot = 0;
        st.root_flag = (blend_in_lock == 0 && (prev_flags & 4) == 0) ? 1 : 0;
        st.horizontal_flag = (flags >> 5) & 1;
        st.active = 1;
    } else if (frame >= blend_out_start && blend_out_length > blend_out_elapsed && !motion_is_zero(out_left)) {
        // A target whose slot (after mirroring) lies past the slots leaves the blend off.
        const uint64_t slot = uint64_t(blend_out_target) + (is_target_mirrored() ? 1 : 0);
        if (slot < uint64_t(kBlendSlotCount)) {
            st.weight = (blend_out_elapsed + 1.0f) / (blend_out_length + 1.0f);
            blend_out_elapsed += step;
            st.slot = int32_t(slot);
            st.root_flag = (blend_out_lock == 0 && (flags & 4) == 0) ? 1 : 0;
            st.horizontal_flag = 0;
            st.active = 1;
        }
    }
    st.turn.set_identity();
    if (st.active) st.turn.rotate_y(st.slot == 0 ? -blend_in_turn : blend_out_turn);
    return st;
}

void Motion::update_blend() { blend = next_blend_state(); }

void Motion::apply_blend() { apply_blend_state(blend); }

void Motion::update_and_apply_blend() { apply_blend_state(next_blend_state()); }

void Motion::apply_blend_state(const PoseBlendState& st)
{
    if (!st.active || st.slot < 0 || st.slot >= kBlendSlotCount || !matrices) return;
    const int n = st.slot;
    if (n == 0 && slot0_copy_of >= 0) copy_pose_to_slot0();
    const float u = st.weight;
    const float w = 1.0f - u;
    const uint32_t s = position_set & 1;
    Block* b = blocks();
    // Blocks 5 and 121 are blended in the frame of the root blocks 0 and 4, when it exists.
    const bool root_frame = block_count > 4;
    MotMat4 a, bb, c;
    if (root_frame) {
        const MotMat4 rs0 = product(st.turn, b[0].slot_local[0][n]);
        a = product(rs0, b[4].slot_local[0][n]);
        bb = product(b[0].local[0], b[4].local[0]);
        c = product(blended(rs0, b[0].local[0], w), blended(b[4].slot_local[0][n], b[4].local[0], w));
        c.invert_rigid();
    }
    // The node rotations the next pose pass writes again may be left out (skeleton.h): node 0's
    // when the node has its matrix, the chain nodes' when the chain has both leaf positions too.
    const bool recomputed = pass_recomputed();
    for (uint32_t i = 0; i < block_count; ++i) {
        Block& k = b[i];
        if (!k.node) continue;
        const bool angles = !recomputed || !k.node->matrix;
        const bool chain_angles = angles || !k.leaf[0] || !k.leaf[1];
        const MotMat4& s1 = k.slot_local[0][n];
        const MotMat4& s2 = k.slot_local[1][n];
        const MotMat4& s3 = k.slot_local[2][n];
        switch (k.type) {
        case 2:
            k.values_ptr->interpolate(*k.values_ptr, k.slot_pos[n], u);
            break;
        case 3:
            blend_rotation(k.local[0], product(st.turn, s1), k.local[0], w);
            if (angles) matrix_to_euler(k.local[0], k.node->transform.rotation);
            if (k.leaf[s]) {
                MotVec3& leaf = *k.leaf[s];
                if (st.horizontal_flag) {
                    leaf.x = w * leaf.x + u * k.slot_pos[n].x;
                    leaf.z = w * leaf.z + u * k.slot_pos[n].z;
                }
                if (st.root_flag) leaf.y = w * leaf.y + u * k.slot_pos[n].y;
            }
            break;
        case 4:
        case 5:
        case 6: {
            if (k.type != 4) {
                blend_rotation(k.local[2], s3, k.local[2], w);
                if (chain_angles) matrix_to_euler(k.local[2], k.node[2].transform.rotation);
            }
            MotMat4 x;
            if (k.type == 4 && i == 5 && root_frame) {
                x = product(c, blended(product(a, product(s1, s2)), product(bb, product(k.local[0], k.local[1])), w));
            } else {
                x = blended(product(s1, s2), product(k.local[0], k.local[1]), w);
            }
            MotMat4 t = k.local[0];
            t.transpose();
            k.local[1].mul(t, x);
            if (chain_angles) matrix_to_euler(k.local[1], k.node[1].transform.rotation);
            break;
        }
        default:
            if (i == 121 && root_frame) {
                k.local[0] = product(c, blended(product(a, s1), product(bb, k.local[0]), w));
            } else {
                blend_rotation(k.local[0], s1, k.local[0], w);
            }
            if (angles) matrix_to_euler(k.local[0], k.node->transform.rotation);
            break;
        }
    }
}
