// "ROB_MOTION_MODIFIER": after the hits, the head of each fighter turns toward the opponent and
// up to four limb chains reach for the targets the running motion asked for.
#include "arcade/src/rob/rob_modifier.h"

#include <cmath>
#include <cstring>

#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_management.h"

namespace {

// Adjusts the pose of each fighter once per ctrl call. update_look_at picks a point on the
// opponent and hands it to the motion; then apply_modifier_row runs for the four limb rows, turns
// a row's reference kind into a world target, lets modifier_row_point blend toward it and
// retargets the limb. The rows read node places after the look-at calls, so the order of the two
// steps matters. The outcome is left in the results: the look-at point, and bit 0x02 of flags_c,
// which is decided anew only when neither row 2 nor row 3 was applied.
constexpr int32_t row_node[kMhdLimbCount] = {97, 70, 128, 124};
// Each list starts at the row's own node and ends at -1. The nodes of a chain_a row all occur in
// the same row of chain_b, so the two tables have to be changed together.
constexpr int32_t chain_a[kMhdLimbCount][9] = {
    {97, 114, 115, 116, 117, 118, 119, 120, -1},
    {70, 87, 88, 89, 90, 91, 92, 93, -1},
    {128, 131, 135, 136, 137, -1},
    {124, 127, 132, 133, 134, -1},
};
constexpr int32_t chain_b[kMhdLimbCount][25] = {
    {97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
     120, -1},
    {70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, -1},
    {128, 129, 130, 131, 135, 136, 137, -1},
    {124, 125, 126, 127, 132, 133, 134, -1},
};
// The opponent's bones of reference kinds 1 to 9 and 17 to 25.
constexpr int32_t ref_bone[9] = {102, 73, 137, 131, 136, 130, 101, 72, 10};
constexpr float kNoLookTarget = 9999.0f;

// Which axes a row changes, by its `axes` value (x, y, z).
bool modifier_axis_used(int16_t axes, int axis)
{
    // Bit 0 is x, bit 1 is y and bit 2 is z: axes 4 gives mask 3, so x and y move and z does not.
    // A value outside 0 to 6 uses all three axes.
    static const uint8_t kMask[7] = {7, 1, 2, 4, 3, 5, 6};
    const uint8_t mask = axes >= 0 && axes < 7 ? kMask[axes] : 7;
    return (mask >> axis & 1) != 0;
}

// The world place of a node of the fighter's skeleton; false when the skeleton has no such node.
bool modifier_node_place(Motion* motion, int32_t node, float* out)
{
    MotMat4 m;
    m.m[15] = 0.0f;  // a world matrix always ends in 1: this one stays 0 when there is no node
    motion->get_node_matrix(node, &m);
    if (m.m[15] == 0.0f) return false;
    out[0] = m.m[3];
    out[1] = m.m[7];
    out[2] = m.m[11];
    return true;
}

}  // namespace

// Mode 0 approaches the target and stays there after the end; mode 1 starts near the target and
// falls back to the node's place. With start 10 and end 13 the span is 4 and w is 0.75 at frame
// 10: mode 0 is a quarter of the way to g, mode 1 three quarters. At frame 13 mode 0 has reached
// g, while mode 1 returns false.
bool modifier_row_point(const ModifierRow& row, float frame, const float* c, const float* g, float* out)
{
    const float start = row.start;
    const float end = row.end;
    if (row.mode == 0) {
        if (frame < start) return false;
    } else if (row.mode == 1) {
        if (frame < start || frame >= end) return false;
    } else {
        return false;
    }
    const float span = end - start + 1.0f;
    const float t = frame < start ? start : frame > end ? end : frame;
    float w = (end - t) / span;
    if (w < 0.0f) w = 0.0f;
    // An end one below the start makes the span 0 and the division infinite or NaN. This test
    // comes last so that w still becomes 1, which leaves a mode 0 row at c.
    if (std::fabs(span) <= 1e-6f || w > 1.0f) w = 1.0f;
    const float* min = row.min;
    const float* max = row.max;
    for (int i = 0; i < 3; ++i) {
        float n = row.mode == 0 ? g[i] * (1.0f - w) + c[i] * w : c[i] * (1.0f - w) + g[i] * w;
        if (!modifier_axis_used(row.axes, i)) n = c[i];
        // The limits are distances from c, and a limit of 0 means none on that side. With c 1.0,
        // max 0.2 and a blended n of 1.5 the result is 1.2.
        if (min[i] != 0.0f && n - c[i] < min[i]) {
            n = c[i] + min[i];
        } else if (max[i] != 0.0f && n - c[i] > max[i]) {
            n = c[i] + max[i];
        }
        out[i] = n;
    }
    return true;
}

// Two decisions are kept apart: `enable` is whether the look-at is on, `target` whether there is a
// point for it. With `enable` but no target the motion gets a null point, and the results hold
// kNoLookTarget in all three coordinates.
void RobImpl::update_look_at()
{
    RobState& s = state;
    RSRData& rsr = s.results.rsr;
    bool target = false;
    bool enable = true;
    float p[3] = {};
    if (control_kind == 2 || mflag(s, 9) || mflag(s, 11) || (mflag(s, 10) && (mflag(s, 6) || mflag(s, 28)))) {
        enable = false;
    } else if (opponent && opponent->motion) {
        const RobState& o = opponent->state;
        const RobResults& r = o.results;
        const MotMat4* bone = opponent->motion->get_bone_matrix(6);
        const bool edge = r.edge_event_a || r.edge_stagger || r.ring_out || r.edge_event_b || r.edge_land ||
                          r.edge_event_c;
        if (!bone || mflag(o, 99) || (o.shape.drop_below && ((o.flags0 & 0x04) || edge))) {
            target = false;
        } else {
            p[0] = bone->m[3];
            p[1] = bone->m[7] - 0.1f;
            p[2] = bone->m[11];
            // Flag 97 outranks the whole busy list below: with it set, the opponent is looked at
            // whatever the fighter is doing.
            if (mflag(s, 97)) {
                target = true;
            } else {
                const bool busy = mflag(s, 0) || mflag(s, 10) || mflag(s, 67) || mflag(s, 27) || mflag(s, 94) ||
                                  mflag(s, 34) || (aflag(s, 0) && s.mhd.recover_frame >= s.mot.motion_frame) ||
                                  mflag(s, 98) || (s.flags0 & kRobAirborne);
                target = !busy;
            }
        }
    }
    if (motion) {
        const MotVec3 point(p[0], p[1], p[2]);
        motion->look_at_point(target ? &point : nullptr, enable ? 1 : 0);
        motion->apply_chara_adjust();
    }
    rsr.look_at_on = enable ? 1 : 0;
    for (int i = 0; i < 3; ++i) rsr.look_at_point[i] = target ? p[i] : kNoLookTarget;
}

bool RobImpl::apply_modifier_row(int32_t r)
{
    if (r < 0 || r >= kMhdLimbCount || !motion) return false;
    const ModifierRow& row = state.mhd.limbs[r];
    const uint16_t kind = row.ref_kind;
    if (kind > 25) return false;
    Motion* other = opponent ? opponent->motion : nullptr;
    // Only kinds 0 and 16 work without an opponent's motion; kinds 13 to 15 are refused without
    // one as well.
    if (kind != 0 && kind != 16 && !other) return false;
    const float frame = state.mot.motion_frame;
    float c[3];
    if (!modifier_node_place(motion, row_node[r], c)) return false;
    const float* off = row.offset;
    float g[3];
    if (kind == 0) {
        std::memcpy(g, off, sizeof(g));
    } else if (kind <= 9 || (kind >= 17 && kind <= 25)) {
        // Kinds 1 to 9 and 17 to 25 share the nine bones: kinds 4 and 20 both give index 3, which
        // is bone 131.
        const MotMat4* bone = other->get_bone_matrix(uint64_t(ref_bone[kind <= 9 ? kind - 1 : kind - 17]));
        if (!bone) return false;
        const float* m = bone->m;
        if (kind <= 9) {
            g[0] = m[3] + off[0];
            g[1] = m[7] + off[1];
            g[2] = m[11] + off[2];
        } else {
            // Here the offset is turned by the bone's own axes before the bone's place is added;
            // kinds 1 to 9 add it along the world axes.
            for (int i = 0; i < 3; ++i) g[i] = m[i * 4] * off[0] + m[i * 4 + 1] * off[1] + m[i * 4 + 2] * off[2] + m[i * 4 + 3];
        }
    } else if (kind <= 12) {
        // The opponent's ratios c, b, a for kinds 10, 11, 12.
        const float ratio = kind == 10 ? other->get_upper_ratio() : kind == 11 ? other->get_leg_ratio() : other->get_param_a();
        for (int i = 0; i < 3; ++i) g[i] = c[i] * ratio;
    } else if (kind <= 15) {
        const float ratio =
            kind == 13 ? motion->get_upper_ratio() : kind == 14 ? motion->get_leg_ratio() : motion->get_param_a();
        for (int i = 0; i < 3; ++i) g[i] = ratio != 0.0f ? c[i] / ratio : c[i];
    } else {
        // Only kind 16 arrives here, because kinds above 25 were refused at the top.
        for (int i = 0; i < 3; ++i) g[i] = c[i] + off[i];
    }
    float n[3];
    if (!modifier_row_point(row, frame, c, g, n)) return false;
    const MotVec3 target(n[0], n[1], n[2]);
    motion->retarget_limb(row_node[r], &target, chain_b[r], chain_a[r]);
    return true;
}

bool TaskRobMotionModifier::init() { return true; }

bool TaskRobMotionModifier::ctrl()
{
    for (RobImpl* rob : robs) {
        rob->update_look_at();
        bool limbs = false;
        for (int32_t r = 0; r < kMhdLimbCount; ++r) {
            const bool applied = rob->apply_modifier_row(r);
            if (r >= 2) limbs = limbs || applied;
        }
        // An applied row 2 or 3 skips the adjustment and leaves bit 0x02 of flags_c as it was;
        // rows 0 and 1 have no say in this.
        if (limbs) continue;
        RobState& s = rob->state;
        RSRData& rsr = s.results.rsr;
        const bool lying = s.action.slots[0].kind == 8 && s.mot.motion_frame >= s.head.push_end && (s.flags0 & 0x82);
        if ((lying || mflag(s, 123)) && rob->motion) {
            motion_post_adjust(rob->motion, 0);
            rsr.flags_c |= 0x02;
        } else {
            rsr.flags_c &= uint8_t(~0x02);
        }
    }
    return false;
}

bool TaskRobMotionModifier::dest()
{
    robs.clear();
    return true;
}
