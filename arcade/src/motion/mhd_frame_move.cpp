// The frame commands that move or place the fighter and mark its body parts and limbs: the
// movement impulse, placement, bone effects, the vertical rate, limb targets, per-part windows
// and the side step.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/motion/frame_command_table.h"
#include "arcade/src/motion/mhd_block.h"
#include "arcade/src/motion/mhd_state.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/short_replay.h"
#include "cs/licence_challenge.h"
#include "fw/prj/prj_round.h"
#include "port/hook.h"

using namespace mhd;

namespace {

int16_t s16(const void* p, size_t at) { return read<int16_t>(p, at); }
float f32(const void* p, size_t at) { return read<float>(p, at); }

// The challenge scale of a kind while a type-16 challenge step runs on a scaled motion.
float challenge_scale(const MhdWork& w, int32_t kind)
{
    // The neutral 1.0 lets callers multiply without a test. The placement passes kind 1 and the
    // impulse kind 2.
    return lc_step_is_type16() && (w.flags[0] & 0x400) ? lc_scale_factor(kind) : 1.0f;
}

// The point at distance d in direction a from p (height kept).
void point_at(float* out, const float* p, uint16_t a, float d)
{
    const float r = angle_radians(a);
    // Angle 0 points along +z and a quarter turn along +x, which is why sine goes with x here.
    out[0] = p[0] + std::sin(r) * d;
    out[1] = p[1];
    out[2] = p[2] + std::cos(r) * d;
}

// (x, z) turned by a: (cos a x + sin a z, cos a z - sin a x).
void rotate_xz(float& x, float& z, uint16_t a)
{
    const float r = angle_radians(a);
    const float c = std::cos(r), s = std::sin(r);
    // Both results are computed before either input is overwritten, as each needs both old values.
    // A quarter turn takes (1, 0) to (0, -1).
    const float nx = c * x + s * z;
    const float nz = c * z - s * x;
    x = nx;
    z = nz;
}

// The placement reach of a distance value.
float reach_of(float v, float offset, float min, float max)
{
    const float d = v - offset;
    // A negative minimum or maximum switches that limit off. With offset 1, minimum 0.5 and
    // maximum 1.5, a value of 3 gives 1.5 and a value of 1 gives 0.5.
    if (d >= min || min < 0.0f) return d > max && max >= 0.0f ? max : d;
    return min;
}

}  // namespace

void MhdFrameCmdContext::cmd_move_impulse(const void* p, const MhdFrameItem*)
{
    if (!p || short_replay_get_state() != 0) return;
    RobState& s = *state;
    const uint16_t conditions = read<uint16_t>(p, 12);
    // No condition bits means the impulse is unconditional. Otherwise one selected bit with its
    // matching hit flag is enough.
    if (conditions) {
        const uint32_t hf = hit_flags(s);
        const bool holds = ((conditions & 1) && (hf & 1u)) || ((conditions & 2) && (hf & 0x400u)) ||
                           ((conditions & 4) && (hf & 0x2000u));
        if (!holds) return;
    }
    const int16_t angle = s16(p, 0);
    // Only the payload angle is mirrored, not the fighter's own angles. The cast wraps the sum
    // into one turn.
    const uint16_t a = uint16_t((mirrored(s) ? -angle : angle) + work->turn_angle2 + dir_angle(s));
    const float distance = f32(p, 4);
    const float r = angle_radians(a);
    const float scale = challenge_scale(*work, 2);
    float* v = move_velocity(s);
    // The impulse replaces the velocity instead of adding to it. The distance drives the
    // horizontal part alone; the lift has its own payload value.
    v[0] = std::sin(r) * distance * scale;
    v[1] = kLiftScale * f32(p, 8) * scale;
    v[2] = std::cos(r) * distance * scale;
    rob->set_air_flag();
}

void MhdFrameCmdContext::cmd_place_target(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    RobState& s = *state;
    const RobState& o = *opp_prev_state;
    const int16_t end = s16(p, 0);
    const uint8_t flags = read<uint8_t>(p, 2);
    const float min = f32(p, 4), max = f32(p, 8), x = f32(p, 12), z = f32(p, 16), offset = f32(p, 20);
    const float* pos = s.place.position;
    if (flags & 0x02) {
        // With more than 4 in front, the command ends before it writes anything, so an earlier
        // target stays in force. The branch for the back does the same.
        if (front_dist(s) > 4.0f) return;
        point_at(work->target, pos, facing(s), reach_of(front_dist(s), offset, min, max));
        work->target_mode = 1;
    } else if (flags & 0x04) {
        if (back_dist(s) > 4.0f) return;
        point_at(work->target, pos, uint16_t(facing(s) + 0x8000), reach_of(back_dist(s), offset, min, max));
        work->target_mode = 1;
    } else if (flags & 0x01) {
        const float d = opp_dist(s);
        float reach;
        // With offset 0.5, minimum 1 and maximum 3, a distance of 1.2 gives 1, 2 gives 1.5 and 4
        // gives 2.5. Past the maximum, flag 0x20 cancels the placement, or with 0x08 also set uses
        // the minimum less the offset.
        if (d - offset < min) {
            reach = min;
        } else if (d > max) {
            if (flags & 0x20) {
                if (!(flags & 0x08)) return;
                reach = min - offset;
            } else {
                reach = max - offset;
            }
        } else {
            reach = d - offset;
        }
        // The root's travel from now to the end frame, in the fighter's frame.
        MotMat4 at_end, now;
        rob->motion->get_pose_matrix_at(&at_end, float(end));
        rob->motion->get_pose_matrix_at(&now, s.mot.motion_frame);
        float t = at_end.m[3] - now.m[3];
        float u = at_end.m[11] - now.m[11];
        rotate_xz(t, u, facing(s));
        const float h = at_end.m[7];
        float vx = mirrored(s) ? -x : x;
        float vz = z;
        // The payload offset is laid out in the opponent's frame, turned by the opponent's facing
        // or, with flag 0x10, by the second direction angle.
        rotate_xz(vx, vz, (flags & 0x10) ? dir_angle2(o) : facing(o));
        // The travel the motion still makes is taken out before the length is limited and added
        // back for the target. The reach therefore limits only the extra distance: a length of 4
        // with a reach of 1 is scaled by 0.25.
        vx = vx - t + o.place.position[0] - pos[0];
        vz = vz - u + o.place.position[2] - pos[2];
        const float length = std::sqrt(vx * vx + vz * vz);
        // A zero-length offset has no direction to scale.
        if (length > reach && length > 0.0f) {
            vx *= reach / length;
            vz *= reach / length;
        }
        work->target[0] = vx + t + pos[0];
        work->target[1] = h + pos[1];
        work->target[2] = vz + u + pos[2];
        work->target_mode = 2;
    } else {
        return;
    }
    work->target_end = end;
    if (flags & 0x08) {
        // At least one frame, so the division below is never by zero or a negative span. At frame
        // 10, with move_frames[2] at 20 and an end of 30, the distance is spread over 20 frames.
        const float frames = std::max(std::max(work->move_frames[2], float(end)) - s.mot.motion_frame, 1.0f);
        const float scale = challenge_scale(*work, 1);
        float* v = move_velocity(s);
        v[0] = (work->target[0] - pos[0]) / frames * scale;
        v[1] = kLiftScale * f32(p, 24) * scale;
        v[2] = (work->target[2] - pos[2]) / frames * scale;
        speed_value(s) = 0.0f;
        rob->set_air_flag();
    }
}

void MhdFrameCmdContext::cmd_bone_effect(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const int16_t kind = s16(p, 0);
    if (kind > 3) return;
    int32_t bone = read<int32_t>(p, 4);
    int32_t angle = read<int32_t>(p, 12);
    if (mirrored(*state)) {
        static const int32_t kPairs[4][2] = {{72, 101}, {129, 135}, {130, 136}, {132, 138}};
        for (const auto& pair : kPairs) {
            // The else keeps a bone that was just swapped from being swapped back. No bone appears
            // in two pairs, so the later passes leave it alone.
            if (bone == pair[0])
                bone = pair[1];
            else if (bone == pair[1])
                bone = pair[0];
        }
        angle = -angle;
    }
    // A negative bone or a fighter without a motion gives no matrix, and then no event is fired.
    const MotMat4* m = bone >= 0 && rob->motion ? rob->motion->get_bone_matrix(uint64_t(bone)) : nullptr;
    if (!m) return;
    // The event sits at the matrix's translation. Its angle is the facing turned by half a turn,
    // in signed degrees: a facing of 0xC000 gives 90, to which the payload angle is added.
    MhdEffectEvent event{kind, m->m[3], m->m[7], m->m[11], float(read<int32_t>(p, 8)),
                         float(int16_t(facing(*state) - 0x8000)) * 180.0f / 32768.0f + float(angle)};
    hook_call(kHookEffect, &event);
}

void MhdFrameCmdContext::cmd_vertical_rate(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    const int16_t end = s16(p, 0);
    work->target_end = end;
    // The span is counted in 16 bits; an end just before the command's frame counts as one frame.
    int16_t span = int16_t(end - item->frame + 1);
    if (span == 0) span = 1;
    // In mode 3 this field holds a rate per frame, not a height. A command at 10 with end 13 spans
    // 4 frames and gives -0.0875.
    work->target[1] = -0.35f / float(span);
    work->target_mode = 3;
}

void MhdFrameCmdContext::cmd_limb_target(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    const uint32_t mask = read<uint32_t>(p, 52);
    if (mask) {
        const int16_t mask_mode = s16(p, 48);
        const bool own = chara_in_mask(mask, rob->chara_id);
        // Mode 0 runs the command only for characters in the mask and mode 1 only for those
        // outside it. Other modes, and a mask of 0, restrict nothing.
        if ((mask_mode == 0 && !own) || (mask_mode == 1 && own)) return;
    }
    uint16_t slot = read<uint16_t>(p, 2);
    // Checked before the slot indexes the mirror table and the four limb rows.
    if (slot > 3) return;
    int16_t bone = s16(p, 6);
    float vectors[3][3];
    std::memcpy(vectors[0], static_cast<const uint8_t*>(p) + 8, 12);
    std::memcpy(vectors[1], static_cast<const uint8_t*>(p) + 24, 12);
    std::memcpy(vectors[2], static_cast<const uint8_t*>(p) + 36, 12);
    if (mirrored(*state)) {
        static const uint16_t kSlots[4] = {1, 0, 3, 2};
        slot = kSlots[slot];
        // Bones 1 to 8 form left and right pairs of an odd number and the next even one, so 3
        // becomes 4 and 4 becomes 3.
        if (bone >= 1 && bone <= 8) bone = int16_t(bone % 2 ? bone + 1 : bone - 1);
        if (bone >= 0 && bone <= 9) {
            for (auto& v : vectors) v[0] = -v[0];
        }
    }
    ModifierRow& limb = work->limbs[slot];
    limb.mode = s16(p, 4);
    limb.start = float(item->frame);
    limb.end = s16(p, 0);
    // Mode 1 updates only the mode and the frames. The row keeps the reference, axes and vectors
    // it already had.
    if (limb.mode != 1) {
        limb.ref_kind = uint16_t(bone);
        limb.axes = s16(p, 20);
        std::memcpy(limb.offset, vectors[0], sizeof(limb.offset));
        std::memcpy(limb.min, vectors[1], sizeof(limb.min));
        std::memcpy(limb.max, vectors[2], sizeof(limb.max));
    }
}

void MhdFrameCmdContext::cmd_clear_move_velocity(const void*, const MhdFrameItem*)
{
    float* v = move_velocity(*state);
    // The vertical part, v[1], is left as it is, so a rise or fall goes on.
    v[0] = 0.0f;
    v[2] = 0.0f;
}

void MhdFrameCmdContext::cmd_part_windows(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    uint32_t parts = read<uint32_t>(p, 4);
    if (mirrored(*state)) {
        // Exchanges bits 4 to 8 with 9 to 13 and bits 14 to 19 with 20 to 25; the rest stay. Part
        // 4 becomes part 9 and part 14 becomes part 20.
        parts = (parts & 0xFC00000Fu) | ((parts & 0x1F0u) << 5) | ((parts >> 5) & 0x1F0u) |
                ((parts & 0xFC000u) << 6) | ((parts >> 6) & 0xFC000u);
    }
    // The window cannot run past the motion's last frame. At frame 25 of 40, a payload of 30 is
    // cut to 14.
    const float limit = std::min(float(s16(p, 0)), work->frame_count - 1.0f - state->mot.motion_frame);
    const float value = f32(p, 8);
    const uint32_t groups = read<uint32_t>(p, 12);
    for (int32_t g = 0; g < kMhdPartGroups; ++g) {
        if (!(groups >> g & 1u)) continue;
        for (int32_t part = 0; part < 25; ++part) {
            if (!(parts >> part & 1u)) continue;
            work->part_windows[g][part] = MhdPartWindow{1, value, limit};
        }
    }
}

void MhdFrameCmdContext::cmd_side_step(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    RobState& s = *state;
    const RobState& o = *opp_prev_state;
    // The position is stored before the tests, so this happens even when no side step follows.
    rob->store_position(4);
    if (o.mhd.flags[0] & (0x400u | 0x800u | 0x10000u | 0x20000u)) return;
    RobSideStep& step = s.header.side_step;
    // Clears the earlier step first, so the returns below leave an inactive one behind.
    step = RobSideStep{};
    const bool flip = mirrored(s);
    uint16_t a;
    if (bit_of(work->head_flags, 117))
        a = uint16_t(dir_angle2(o) + (flip ? 10922 : -10922));
    else if (bit_of(work->head_flags, 118))
        a = uint16_t(dir_angle2(o) + (flip ? -10922 : 10922));
    else
        return;
    point_at(step.point, o.place.position, a, 1.0f);
    const float turn = std::atan2(o.place.position[0] - step.point[0], o.place.position[2] - step.point[2]);
    // The direction from the point to the opponent, relative to the opponent's facing. Unsigned
    // subtraction lets negative angles wrap: -16384 against a facing of 0 becomes 49152.
    const uint16_t r = uint16_t(uint32_t(prj::truncate_to_int32(turn * 32768.0f / kPi)) - uint32_t(facing(o)));
    // The range is about 150 to 210 degrees, where the point lies nearly straight ahead of the
    // opponent. The step then keeps its point but stays inactive.
    if (r >= 27307 && r <= 38229) return;
    if (int16_t(r) >= 0) step.flags |= 1;
    step.frames = s16(p, 0);
    if (step.frames > 0.0f) step.active = 1;
}
