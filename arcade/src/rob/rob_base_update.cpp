// The base update of a fighter frame: the action step, the motion-level bookkeeping of the
// running motion (event branches, end of motion, attack phases, the second attack window, the
// height ratio), the motion player's update, movement under gravity and damping, placement from
// the evaluated skeleton, and the derived state flags and guard level.
#include <cmath>
#include <cstring>

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/short_replay.h"
#include "cs/licence/lc_fighter.h"
#include "cs/licence_challenge.h"
#include "fw/prj/prj_numeric.h"
#include "port/hook.h"

namespace {

// Runs every fighter through two passes per frame: the first settles motion, attack phase, scale,
// displacement and guard, the second builds the placed skeleton and derives flags from it. The
// steps talk only through RobState, so their order is part of the logic: a motion change by an
// event or an end of motion comes before the phase, scale and pose steps that read it. Some flags
// cross the frame boundary instead, written by update_state_flags and read by the next frame's
// movement and end-of-motion steps. The bit sets behind mflag and aflag are separate from the byte
// words flags0 to flags3.
constexpr int32_t kHookEventBranch = 38;
constexpr int32_t kHookBaseDone = 33;
constexpr int32_t kHookComboEnd = 30;
constexpr int32_t kHookReactionEnd = 31;

// A type-49 entry of a motion header.
struct Entry49 {
    uint32_t mask;
    // Earliest motion frame at which the branch may be taken.
    int16_t frame;
    uint8_t pad[2];
    int32_t motion;
    uint32_t flags;
};

// Clearing the lowest set bit leaves zero only when there was just one. 0x400000 passes, 0x400008
// does not, and zero is refused by the first test.
bool single_bit(uint32_t word) { return word != 0 && (word & (word - 1)) == 0; }

}  // namespace

// ---- the task ----

bool TaskRobBase::ctrl()
{
    // While the short replay has a state, no fighter is stepped or post-updated by this task, so
    // frames, positions and flags keep their values.
    if (short_replay_get_state() != 0) return false;
    for (RobImpl* rob : robs) {
        rob->run_action_step();
        // Comes before the event branch and the end of motion, so the chain rule judges the motion
        // that was running when the frame began its motion-level steps.
        if (lc_step_is_type15() && (rob->state.mot.motion_state_bits & 0x10)) rob->lc_special_check();
        rob->check_event_branch();
        // Tested after the event branch, so it sees whatever frame and header the branch left.
        if (rob->state.mot.motion_frame >= rob->state.mhd.frame_count) rob->on_motion_end();
        rob->update_attack_phase();
        run_mhd_frame_cmds(&rob->state.mhd, rob, rob->state.mot.motion_frame);
        rob->update_second_attack_window();
        rob->update_height_ratio();
        rob->apply_motion();
        rob->integrate_movement();
        rob->update_guard_level();
    }
    // A loop of its own, because update_state_flags reads the opponent's flags, frame and action
    // slot. Merged into the loop above, the first fighter would read an opponent that had not yet
    // been stepped this frame.
    for (RobImpl* rob : robs) rob->post_update();
    return false;
}

bool TaskRobBase::dest()
{
    for (RobImpl* rob : robs) rob->reset_motion();
    // Drops the pointers only; the fighters themselves are not deleted here.
    robs.clear();
    return true;
}

void RobImpl::reset_motion() { motion->reset(); }

// What the chain rule reads of the fighter: the action state, the running motion and its
// header's chain entries, the attack end as the earlier recovery frame and the recover frame as
// the later one, whether the motion carries an attack, action flags 6 and 14 and the attack kind.
void RobImpl::lc_special_check()
{
    const RobState& s = state;
    lc::ChainFighter f;
    f.side = player_index;
    f.action_kind = s.action.slots[0].kind;
    f.motion = s.mot.motion_id;
    // Needs f.motion already filled in, as the header is looked up by it.
    lc::lc_read_chain_header(f.motion, &f);
    f.motion_frame = s.mot.motion_frame;
    f.early_recovery = s.mhd.attack_end;
    f.recover_frame = s.mhd.recover_frame;
    f.attack_phase = s.mhd.has_attack;
    f.state_bit6 = aflag(s, 6);
    f.state_bit14 = aflag(s, 14);
    f.move_class = s.mhd.attack_kind;
    float frame = 0.0f;
    // Set ahead of update_attack_phase, so this frame's recovery test can already use the new
    // value.
    if (lc::lc_special_check(f, &frame)) set_recover_frame(frame);
}

// ---- motion-level steps ----

void RobImpl::check_event_branch()
{
    RobMotionWork& m = state.mot;
    const auto* entry = static_cast<const Entry49*>(find_entry49(m.event_bits));
    if (entry) {
        Entry49 e;
        // The entry is copied out so that its fields are read from an aligned object, whatever
        // address the lookup returned.
        std::memcpy(&e, entry, sizeof(e));
        // With an entry frame of 12, a call at frame 11 returns with the event bits kept; the call
        // at frame 12 goes on.
        if (float(e.frame) > m.motion_frame) return;  // the event waits for the entry's frame
        int32_t motion_id = e.motion;
        // A mask of exactly 0x400000 replaces the entry's motion by that of action 143. If another
        // bit is set beside it, the entry's own motion stands.
        if ((e.mask & 0x400000u) && single_bit(e.mask)) motion_id = get_motion_for_action(143);
        // With -1 no motion starts and neither the controller nor the hook hears of it, but the
        // sub-motion test below still applies.
        if (motion_id != -1) {
            set_motion(motion_id, uint8_t(e.flags & 1u), 0.0f, 1);
            if (ctrl_handle) ctrl_handle->on_rob_event(0);
            hook_call(kHookEventBranch, this);
        }
        if (e.mask & 0x08u) set_sub_motion(get_motion_for_action(360), 0.0f, 0.0f);
    }
    m.event_bits = 0;
}

// Picks the follow-up by next_kind. A path that changes neither motion nor frame leaves the
// fighter past its last frame, so ctrl calls this again on the next frame; those paths must bear
// repetition.
void RobImpl::on_motion_end()
{
    MhdWork& h = state.mhd;
    switch (h.next_kind) {
    case 0:
        if (h.next_motion != -1) {
            set_motion(h.next_motion, uint8_t(h.next_flags & 1), 0.0f, 1);
            if (ctrl_handle) ctrl_handle->add_vm_counter();
            return;
        }
        [[fallthrough]];
    // Also reached from kind 0 when it names no next motion. The motion is kept and only flags 0
    // and 7 are dropped.
    case -1:
        set_mflag(state, 0, false);
        set_mflag(state, 7, false);
        return;
    case 1: {
        const bool chained = h.loop_count > 0 && h.loop_motion != -1;
        // The counter holds the rewinds done so far. With h.loop_count 3 and a counter starting at
        // 0, the ends at 0, 1 and 2 rewind, and the fourth end moves on to loop_motion.
        if (chained && state.mot.loop_count >= h.loop_count) {
            // A target header with either of these bits holds the fighter at the end of the loop:
            // no change of motion and no further rewind.
            if (get_mot_head(uint32_t(h.loop_motion))->flags[0] & 0x180000u) return;
            set_motion(h.loop_motion, uint8_t(h.loop_flags & 1), 0.0f, 1);
            return;
        }
        // Repeated at every rewind of a chained loop. Flag 19 takes precedence over flag 20 and
        // also passes the hold value on to the throw partner, so that both fighters carry the same
        // one.
        if (chained) {
            if (mflag(state, 19)) {
                state.frame.hold_value = state.head.hold_value;
                if (RobImpl* partner = state.action.throw_partner) partner->state.frame.hold_value = state.frame.hold_value;
                state.action.action_substate = 1;
            } else if (mflag(state, 20)) {
                state.action.action_substate = 1;
            }
        }
        // Frame and frame commands go back together, because ctrl runs the commands against frame
        // 0 later in this same step. Without a chain nothing here limits the number of repeats.
        state.mot.motion_frame = 0.0f;
        h.rewind_frame_cmds();
        state.mot.loop_count++;
        return;
    }
    case 2:
        // Bit 0x20 is the crouch result that update_state_flags stored on the previous frame, so a
        // crouching fighter goes on to action 1 and a standing one to action 0.
        set_motion(get_motion_for_action((state.flags0 & 0x20) ? 1 : 0), 0, 0.0f, 1);
        return;
    case 3:
        set_motion(get_motion_for_action((state.flags2 & 0x01) ? 143 : 0), 0, 0.0f, 1);
        return;
    case 5:
        set_motion(get_motion_for_action(mflag(state, 22) ? 73 : 72), 0, 0.0f, 1);
        return;
    default:
        return;
    }
}

// Moves the phase from 0 up to 3. The tests follow one another without else, so one call can cross
// several phases when frames are skipped: with start 10 and end 12, a call at frame 12 in phase 0
// opens and closes the attack and ends in phase 2. In phase 3 nothing more happens.
void RobImpl::update_attack_phase()
{
    RobState& s = state;
    const float frame = s.mot.motion_frame;
    // A reference, so that each assignment is seen by the next test in the same call.
    int32_t& phase = s.mot.attack_phase;
    if (phase == 0) {
        if (frame < s.mhd.attack_start) return;
        if (aflag(s, 14)) {
            set_mflag(s, 14, true);
            if (aflag(s, 17)) set_mflag(s, 17, false);
        }
        set_mflag(s, 1, false);
        phase = 1;
    }
    if (phase == 1) {
        if (frame < s.mhd.attack_end) return;
        // Reached on attack_end itself, so the attack covers the frames from attack_start up to
        // but not including attack_end.
        set_mflag(s, 2, true);
        set_mflag(s, 86, false);
        // Closes what phase 0 opened. Bit 1 of attack_state goes with flag 14, and flag 15 goes
        // too when attack_state has bit 2.
        if (mflag(s, 14)) {
            set_mflag(s, 14, false);
            s.head.attack_state &= ~2u;
            if (s.head.attack_state & 4u) set_mflag(s, 15, false);
        } else if (mflag(s, 25) && mflag(s, 0) && !mflag(s, 60) && !mflag(s, 61)) {
            set_mflag(s, 0, false);
        }
        if (aflag(s, 16) && aflag(s, 17)) set_mflag(s, 17, false);
        phase = 2;
    }
    if (phase == 2) {
        const float recover = s.mhd.recover_frame;
        // A negative recover frame means that the motion has no recovery of its own: the phase
        // stays at 2.
        if (recover < 0.0f || recover > frame) return;
        // With frame_count 40, a recover frame of 38 releases the fighter early. One of 39 falls
        // on the last frame, so the phase advances but the flags stay, unless next_kind is -1 or
        // 2.
        if (recover < s.mhd.frame_count - 1.0f || s.mhd.next_kind == -1 || s.mhd.next_kind == 2) {
            // Flags 0 and 25 have to be read before the loop below clears them. Bit 0x20 of flags2
            // then stands in for flag 0 in the guard and combo timer tests.
            if (mflag(s, 0)) {
                s.flags2 |= 0x20;
                arm_recovery_window();
            }
            if (mflag(s, 25)) s.flags3 |= 0x04;
            for (int32_t n : {0, 7, 25, 17}) set_mflag(s, n, false);
        }
        phase = 3;
    }
}

// Called while the flags of the ending motion are still set. It arms the timers only for a fighter
// with flag 9, 15 or 20 and without 16 and 10, and only when the relation flags give a side.
void RobImpl::arm_recovery_window()
{
    const RobState& s = state;
    const bool attacked = mflag(s, 9) || mflag(s, 15) || mflag(s, 20);
    if (!attacked || mflag(s, 16) || mflag(s, 10)) return;
    const uint8_t side = s.results.rel_flags[1];
    if (!(side & 0x30)) return;
    float* r = state.action.recover_timers;
    r[0] = 4.0f;
    r[1] = 4.0f;
    r[2] = 13.0f;
    // Bit 4 alone decides the side: 0x10 gives 1, 0x20 gives 0, and with both bits set the result
    // is 1.
    state.frame.recover_side = uint8_t(side >> 4 & 1);
    const RobActionSlot& current = s.action.slots[0];
    // The second timer is disabled for action kind 4, and for kind 11 when bit 0 of its request
    // flags is clear.
    if (current.kind == 4 || (current.kind == 11 && !(current.request.flags & 1u))) r[1] = -1.0f;
}

// Reopens motion flag 14 after the first window has closed it, so it must run after
// update_attack_phase. With an attack from 10 to 14 and a second window from 18 to 21, the flag is
// off at 14, on again at 18 and off at 21. Phases 0 and 3 are left alone.
void RobImpl::update_second_attack_window()
{
    RobState& s = state;
    if (s.mot.attack_phase != 1 && s.mot.attack_phase != 2) return;
    const float start = s.head.second_attack[0];
    const float end = s.head.second_attack[1];
    // A negative bound means that there is no second window.
    if (start < 0.0f || end < 0.0f || !aflag(s, 14)) return;
    const float frame = s.mot.motion_frame;
    if (mflag(s, 14)) {
        if (frame >= end) {
            set_mflag(s, 14, false);
            set_mflag(s, 126, false);
            s.head.attack_state &= ~2u;
        }
    } else if (frame >= start && frame < end) {
        set_mflag(s, 14, true);
    }
}

// Chooses the vertical scale and the height of the scale centre. The horizontal base_ratio stays
// at the fighter's own ratio, so a ratio blend stretches height alone.
void RobImpl::update_height_ratio()
{
    RobMotionWork& m = state.mot;
    const RobRatioBlend& r = state.head.ratio;
    const float own = motion->get_param_a();
    if (r.source == 0) {
        m.height_ratio = own;
        m.root_offset[0] = m.root_offset[1] = m.root_offset[2] = 0.0f;
        m.base_ratio = own;
        return;
    }
    float c = own;
    float f = 0.0f;
    // If enable is not 1, the source is ignored and the blend runs towards the fighter's own ratio
    // with no offset.
    if (r.enable == 1) {
        switch (r.source) {
        case 1:
            c = 1.0f;
            break;
        case 3:
            c = motion->get_leg_ratio();
            break;
        case 4:
            c = motion->get_upper_ratio();
            break;
        case 5:
            c = motion->get_arm_ratio();
            break;
        case 6:
        case 7:
        case 8:
        case 9:
            // Sources 6 to 9 map to entries 0 to 3 of the opponent's ratios. With no opponent the
            // fighter's own ratio remains.
            if (opponent) {
                const Motion* o = opponent->motion;
                const float values[4] = {o->get_param_a(), o->get_leg_ratio(), o->get_upper_ratio(), o->get_arm_ratio()};
                c = values[r.source - 6];
            }
            break;
        case 10:
            c = r.explicit_ratio > 0.0f ? r.explicit_ratio : own;
            break;
        default:
            break;
        }
        f = r.root_offset;
    }
    const float t = m.motion_frame;
    if (t < r.start) {
        c = r.start_ratio;
        f = r.start_offset;
    } else if (t < r.end && r.end - r.start > 0.0f) {
        // The weight falls from 1 at r.start to 0 at r.end. From 10 to 20 with start_ratio 1.2 and
        // a target of 1.0, frame 15 gives a weight of 0.5 and a ratio of 1.1.
        const float w = (r.end - t) / (r.end - r.start);
        c = c + (r.start_ratio - c) * w;
        f = f + (r.start_offset - f) * w;
    }
    m.height_ratio = c;
    m.root_offset[0] = 0.0f;
    m.root_offset[1] = f;
    m.root_offset[2] = 0.0f;
    m.base_ratio = own;
}

// Hands the frame's values to the motion player and copies them into the replay record, then
// evaluates the pose. The setters must precede evaluate, and anchor_root must follow it because it
// reads the root of the new pose.
void RobImpl::apply_motion()
{
    RobMotionWork& m = state.mot;
    // Drops a sub-motion once its frame has reached its length: with length 30, frame 29 stays and
    // frame 30 ends it. A length of practically zero is never ended here.
    if (m.sub_motion_id != -1 && std::fabs(m.sub_length) > 1e-6f && !(m.sub_length > m.sub_frame))
        set_sub_motion(-1, 0.0f, 0.0f);
    if ((m.motion_state_bits2 & 0x06) == 0x02 && m.pending_stop.resume_blend > 0.0f)
        restart_blend(m.pending_stop.resume_blend);
    // Bit 0 freezes the displayed frames, and with them the pose, while motion_frame may still
    // advance for the phase and event logic.
    if (!(m.motion_state_bits2 & 0x01)) {
        m.disp_frame = m.motion_frame;
        m.disp_sub_frame = m.sub_frame;
    }
    motion->set_flag2(m.motion_state_bits >> 3 & 1);
    motion->set_flag8(m.motion_state_bits >> 2 & 1);
    motion->set_flag4((state.flags0 & kRobAirborne) ? 1 : 0);
    motion->set_frame(m.disp_frame);
    motion->set_step(1.0f);
    motion->set_blend_out_turn(rad_from_angle(state.mhd.turn_angle));
    motion->set_vertical_scale(m.height_ratio);
    motion->set_horizontal_scale(m.base_ratio);
    motion->set_scale_centre(m.root_offset[0], m.root_offset[1], m.root_offset[2]);
    motion->set_sub_frame(m.disp_sub_frame);
    RSRData& rsr = state.results.rsr;
    // Packs the values given to set_flag2, set_flag8 and set_flag4 into bits 0, 1 and 2. Motion
    // state bits 0x0C in the air give 7; the upper five bits are kept.
    rsr.flags_a = uint8_t((rsr.flags_a & ~0x07) | (m.motion_state_bits >> 3 & 1) | (m.motion_state_bits >> 1 & 2) |
                          ((state.flags0 & kRobAirborne) ? 4 : 0));
    rsr.turn_out = int16_t(state.mhd.turn_angle);
    rsr.root_scale_y = m.height_ratio;
    rsr.root_scale_xz = m.base_ratio;
    std::memcpy(rsr.root_offset, m.root_offset, sizeof(rsr.root_offset));
    const RobManagement* manager = get_rob_management();
    rsr.match_time = manager ? manager->get_vs_time() : 0;
    rsr.sub_motion_start = m.disp_sub_frame;
    motion->evaluate();
    // post_update computes the matrices again, from its root matrix, before anything reads a
    // node's matrix or transform (nothing on the way there does).
    motion->recompute_follows();
    motion->compute_matrices(nullptr);
    anchor_root();
    m.motion_state_bits &= uint8_t(~0x80);
}

// ---- movement and placement ----

void RobImpl::anchor_root()
{
    RobState& s = state;
    const bool first = !mflag(s, 3);
    const bool vertical = mflag(s, 92);
    if (!first && !vertical) return;
    float p[3];
    motion->get_root_position(p);
    // In the motion player's scaled mode the pose is already scaled to the fighter, so the
    // ratios are taken relative to its own height ratio (a zero ratio is left alone).
    float base_ratio = s.mot.base_ratio;
    float height_ratio = s.mot.height_ratio;
    const float own = motion->get_param_a();
    if (motion->is_scaled_mode() && own != 0.0f) {
        base_ratio /= own;
        height_ratio /= own;
    }
    const float kx = base_ratio * s.mot.motion_speed;
    const float ky = height_ratio * s.mot.motion_speed;
    // The scaled root travel is taken off the root position first, so that only the remainder
    // counts as an offset of the pose.
    p[0] -= kx * s.head.root_travel[0];
    p[1] -= ky * s.head.root_travel[1];
    p[2] -= kx * s.head.root_travel[2];
    const float a = rad_from_angle(s.place.facing);
    const float c = std::cos(a);
    const float sn = std::sin(a);
    // The same turn as the root matrix in post_update; the two must agree or the body would jump.
    // At facing 16384 a root offset of (0, 0, 1) becomes (1, 0, 0).
    const float rx = c * p[0] + sn * p[2];
    const float rz = -sn * p[0] + c * p[2];
    RobPlacement& pl = s.place;
    if (first) {
        set_mflag(s, 3, true);
        pl.position[0] = pl.base_position[0] - rx;
        pl.position[2] = pl.base_position[2] - rz;
    }
    if (vertical) {
        set_mflag(s, 92, false);
        pl.position[1] = pl.base_position[1] - p[1];
    }
}

// Collects the frame's displacement in d and applies it once at the end. The air branch uses
// gravity, the ground branch damping and header targets. A fighter on the ground whose rising bit
// is still set from the last update_state_flags takes neither, and d stays zero.
void RobImpl::integrate_movement()
{
    RobState& s = state;
    RobPlacement& pl = s.place;
    float* v = pl.velocity;
    const float* add = pl.add_move;
    float* slide = s.action.slide_velocity;
    float d[3] = {0.0f, 0.0f, 0.0f};
    if (s.flags0 & kRobAirborne) {
        float sy = slide[1];
        if (lc_step_is_type16() && mflag(s, 10)) sy *= lc_scale_factor(0);
        // The vertical slide is added to the stored velocity and so persists, while add_move
        // counts for this frame only.
        const float vy = v[1] + sy;
        d[0] = v[0] + add[0] + slide[0];
        d[1] = vy + add[1];
        d[2] = v[2] + add[2] + slide[2];
        // Gravity comes off after the displacement was taken, so it is first felt on the next
        // frame.
        v[1] = vy - prj::tiny_float_constant() * s.head.gravity_scale;
    } else if (!(s.flags1 & 0x80)) {
        d[0] = v[0] + add[0] + slide[0];
        d[1] = add[1];
        d[2] = v[2] + add[2] + slide[2];
        // Damping also follows the displacement. Without flags 10 and 11, a speed of 1.0 moves the
        // fighter 1.0 now, then 0.4, then 0.16. A header target suspends it.
        float m = std::pow(mflag(s, 10) || mflag(s, 11) ? 0.6f : 0.4f, 1.0f);
        MhdWork& h = s.mhd;
        if (h.target_mode != 0) m = 1.0f;
        v[0] *= m;
        v[2] *= m;
        slide[0] *= m;
        slide[2] *= m;
        const float frame = s.mot.motion_frame;
        if ((s.flags0 & kRobDown) && s.head.push_end > frame) {
            d[0] += s.frame.push[0];
            d[2] += s.frame.push[1];
        }
        // Mode 3 uses target[1] as a step per frame, not as a position, and cancels horizontal
        // movement until target_end has passed.
        if (h.target_mode == 3) {
            d[0] = d[2] = 0.0f;
            if (frame <= h.target_end) {
                d[1] = h.target[1];
            } else {
                d[1] = 0.0f;
                h.target_mode = 0;
            }
        } else if (h.target_mode != 0) {
            d[0] = d[2] = 0.0f;
            if (frame > h.target_end) {
                h.target_mode = 0;
            } else if (h.target_mode == 1 && s.frame.wall_contact != 0) {
                h.target_mode = 0;
            } else {
                // Spreads the remaining distance over the remaining frames, this one included.
                // With target_end 20, frame 17 and 4.0 to go, r is 4 and the step 1.0; at frame 20
                // r is 1 and the whole rest is covered.
                const float r = std::fmax(0.0f, h.target_end - frame) + 1.0f;
                d[0] = (h.target[0] - pl.base_position[0]) / r;
                d[2] = (h.target[2] - pl.base_position[2]) / r;
            }
        }
    }
    if (mflag(s, 58)) {
        const uint8_t now = s.results.rel_flags[0];
        const uint8_t before = s.results.prev_rel_flags[0];
        // Bits 0x80 and 0x40 changing places between two frames stops the horizontal velocity. The
        // displacement already gathered for this frame still applies.
        if (((before & 0x80) && (now & 0x40)) || ((before & 0x40) && (now & 0x80))) v[0] = v[2] = 0.0f;
    }
    // Extra movement lasts one frame and has to be requested anew, even when the branch taken did
    // not use it.
    std::memset(pl.add_move, 0, sizeof(pl.add_move));
    for (int i = 0; i < 3; ++i) pl.position[i] += d[i];
}

// Turns first, since the root matrix is built from the facing, and then reads the base position
// back from the placed skeleton. The flags come last because they use the finished placement, and
// the hook runs after them.
void RobImpl::post_update()
{
    RobState& s = state;
    RobPlacement& pl = s.place;
    turn_to_target();
    const float a = rad_from_angle(pl.facing);
    const float c = std::cos(a);
    const float sn = std::sin(a);
    pl.root_matrix = prj::vecmath::Matrix4f(c, 0, sn, pl.position[0], 0, 1, 0, pl.position[1], -sn, 0, c, pl.position[2],
                                            0, 0, 0, 1);
    motion->compute_matrices(&pl.root_matrix);
    // Saved before the new value overwrites it; base_delta below is the difference.
    std::memcpy(pl.prev_base_position, pl.base_position, sizeof(pl.base_position));
    // Without the base bone (no skeleton) the fighter stands at its origin and keeps its facing.
    if (const MotMat4* base = motion->get_bone_matrix(4)) {
        pl.base_position[0] = base->m[3];
        pl.base_position[1] = base->m[7];
        pl.base_position[2] = base->m[11];
        if (const MotMat4* root = motion->get_bone_matrix(0)) {
            // Recovers the yaw from the root bone: for a pure turn, elements 2 and 10 are its sine
            // and cosine. A quarter turn gives 16384 units.
            const float units = std::atan2(root->m[2], root->m[10]) * 32768.0f / 3.14159265358979323846f;
            pl.body_facing = angle_from_float(units);
        }
    } else {
        std::memcpy(pl.base_position, pl.position, sizeof(pl.position));
    }
    for (int i = 0; i < 3; ++i) pl.base_delta[i] = pl.base_position[i] - pl.prev_base_position[i];
    RSRData& rsr = s.results.rsr;
    std::memcpy(rsr.position, pl.position, sizeof(rsr.position));
    std::memcpy(rsr.base_position, pl.base_position, sizeof(rsr.base_position));
    std::memcpy(rsr.velocity, pl.velocity, sizeof(rsr.velocity));
    rsr.facing = pl.facing;
    rsr.motion_frame = s.mot.motion_frame;
    rsr.frame_step = s.mot.motion_speed;
    rsr.motion_id = s.mot.motion_id;
    update_state_flags();
    hook_call(kHookBaseDone, this);
    // A chain ends once its last move has run out to its normal recovery.
    if (lc_step_is_type15()) lc_chain_end_check(player_index, s.mot.motion_frame);
}

// ---- derived flags ----

namespace {

// The first of the five guard bits that decide (no guard, by input, 3, 1, 2) that is set; -1
// when none is.
int32_t first_guard_bit(uint32_t bits, bool stunned)
{
    static const int32_t kStunned[5] = {1, 7, 8, 9, 10};
    // Each list is in order of priority, and the result is a position in it, not a bit number.
    // Bits 7 and 8 together give 1 for a stunned fighter, as bit 7 comes first, and -1 for a free
    // one, whose list has neither.
    static const int32_t kFree[5] = {6, 2, 3, 4, 5};
    const int32_t* order = stunned ? kStunned : kFree;
    for (int32_t i = 0; i < 5; ++i)
        if (bits >> order[i] & 1u) return i;
    return -1;
}

// A set guard bit decides before the mode does. The order of the levels must match the positions
// returned by first_guard_bit.
int32_t guard_from_bits(uint32_t bits, bool stunned, uint32_t input_bits, int32_t mode)
{
    const int32_t by_input = (input_bits & 2u) ? 2 : 1;
    const int32_t levels[5] = {0, by_input, 3, 1, 2};
    const int32_t first = first_guard_bit(bits, stunned);
    if (first >= 0) return levels[first];
    switch (mode) {
    case 0:
        return 3;
    case 2:
        return 2;
    case 3:
        return by_input;
    default:
        return 1;
    }
}

}  // namespace

// Works the level out anew each frame and sets motion flag 15 to match a nonzero level. The
// exception is a level forced by flags 32 and 33, which returns with flag 15 clear.
void RobImpl::update_guard_level()
{
    RobState& s = state;
    const RobHeadWork& h = s.head;
    // Read before the flag is cleared below, since the last branch continues a guard from it.
    const bool old15 = mflag(s, 15);
    int32_t& level = s.action.guard_level;
    level = 0;
    set_mflag(s, 15, false);
    const bool f32 = mflag(s, 32);
    const bool f33 = mflag(s, 33);
    if (f32 || f33) {
        level = f32 && f33 ? 3 : f33 ? 2 : 1;
        return;
    }
    const float frame = s.mot.motion_frame;
    if (h.guard_bits != 0) {
        // No guard while bit 0 demands input bit 0 and it is absent, or while bit 11 holds the
        // guard back until guard_frame.
        if ((bit_of(h.guard_bits, 0) && !(s.action.input_bits & 1u)) || (bit_of(h.guard_bits, 11) && h.guard_frame > frame))
            level = 0;
        else
            level = guard_from_bits(h.guard_bits, s.action.stun_frames > 0.0f, s.action.input_bits, h.guard_mode);
    } else if (h.attack_state & 4u) {
        if (frame >= s.mhd.attack_start && frame < s.mhd.attack_end) level = mflag(s, 13) ? 2 : 1;
    } else if (old15) {
        if (mflag(s, 0) || (s.flags2 & 0x20))
            level = mflag(s, 13) ? 2 : 1;
        else
            level = (s.action.input_bits & 2u) ? 2 : 1;
    }
    if (level != 0) set_mflag(s, 15, true);
}

// Later steps rely on earlier ones. The combo test must read was_free before step 4 replaces it,
// so a fighter has to be free on two successive calls for that reason to count.
void RobImpl::update_state_flags()
{
    RobState& s = state;
    RobActionWork& a = s.action;
    RobFrameWork& f = s.frame;
    const RobHeadWork& h = s.head;
    const float frame = s.mot.motion_frame;
    // 1. Posture.
    bool crouch = false;
    const bool low7 = (h.posture_kind & 0x80) != 0;
    if (mflag(s, 0)) {
        crouch = mflag(s, 13) || mflag(s, 26);
    } else {
        // The posture changes at the middle of the motion. With frame_count 41 the half is 20:
        // flag 13 alone crouches after frame 20, while posture bit 0x80 without flag 13 crouches
        // up to frame 20.
        const float half = (s.mhd.frame_count - 1.0f) * 0.5f;
        if (mflag(s, 13))
            crouch = aflag(s, 14) || low7 || h.posture_kind == 3 || mflag(s, 67) || frame > half;
        else
            crouch = low7 && !(frame > half);
    }
    if (mflag(s, 107)) crouch = true;
    // Applied last, so flag 108 wins when both are set.
    if (mflag(s, 108)) crouch = false;
    s.flags0 = uint8_t((s.flags0 & ~0x20) | (crouch ? 0x20 : 0));
    // 2. The full-guard condition.
    bool fg = false;
    if (h.guard_bits != 0 && !(bit_of(h.guard_bits, 11) && h.guard_frame > frame)) {
        const int32_t first = first_guard_bit(h.guard_bits, a.stun_frames > 0.0f);
        // Picks the cases in which guard_from_bits gives level 3 or the level by input.
        fg = first >= 0 ? (first == 1 || first == 2) : (h.guard_mode == 0 || h.guard_mode == 3);
    }
    // 3. The end of a combo against the fighter.
    const bool free_now = f.was_free && a.stun_frames == 0.0f && f.prev_stun_frames == 0.0f &&
                          !(mflag(s, 20) && mflag(s, 0) && (s.flags0 & 0x10));
    if (mflag(s, 14) || (aflag(s, 14) && mflag(s, 1)) || mflag(s, 16) ||
        (mflag(s, 17) && (s.mot.motion_state_bits & 0x10)) || fg || free_now) {
        a.combo_count = 0;
        a.damage_sum_hit = 0;
        a.counted_hits = 0;
        a.down_mark = a.combo_alt_flag = 0;
        // Runs on every call in which the condition holds, not just on the change, so its handlers
        // must bear repetition. The same goes for the reaction hook below.
        hook_call(kHookComboEnd, this);
    }
    // 4.
    f.was_free = !mflag(s, 0) && !(s.flags0 & 0x10) ? 1 : 0;
    // 5. The hit reaction is over.
    if (!mflag(s, 10) && !mflag(s, 11)) {
        a.hit_count = a.damage_sum_combo = a.down_hit_count = a.damage_sum_down = 0;
        a.juggle_count = a.ground_hit_count = a.damage_sum_guard = 0;
        a.launch_mark = a.damage_trim_mark = a.juggle_reset = a.juggle_enable = a.wall_mark = a.last_mark = 0;
        a.launch_decay = 0;
        a.launch_list.clear();
        a.hit_motion_list.clear();
        a.combo_prev_best[0] = a.combo_prev_best[1] = 0;
        f.combo_timer = 0.0f;
        f.combo_float = 0.0f;
        hook_call(kHookReactionEnd, this);
    }
    // 6.
    if ((a.motion_state_flags[0] & 0x08) || (a.slots[0].kind == 10 && a.action_substate >= 1)) {
        f.combo_counter = 0;
        f.combo_finished[0] = f.combo_finished[1] = 1;
    }
    // 7. The combo timer.
    if (opponent && a.hit_count >= 1 && f.combo_finished[0] == 0) {
        // The timer restarts when the opponent has flag 0 or this fighter is released, pauses
        // while flags 11 and 12 are both set, and otherwise counts calls up to 999.
        if (mflag(opponent->state, 0) || (s.flags2 & 0x20) || (s.flags0 & 0x10))
            f.combo_timer = 0.0f;
        else if (!(mflag(s, 11) && mflag(s, 12)))
            f.combo_timer = std::fmin(f.combo_timer + 1.0f, 999.0f);
    }
    // 8.
    if (!mflag(s, 6)) f.damage_float = 0.0f;
    // 9. The facing that the next turn starts from.
    s.place.effective_facing = mflag(s, 8) ? int16_t(s.place.facing + int16_t(s.mhd.turn_angle)) : s.place.facing;
    s.place.turn_back = mflag(s, 106) ? 1 : 0;
    // 10.
    const bool rising = (s.flags0 & kRobAirborne) && s.place.velocity[1] > -1e-6f;
    // Read by integrate_movement on the next frame. The small negative limit lets a vertical speed
    // of zero count as rising.
    s.flags1 = uint8_t((s.flags1 & ~0x80) | (rising ? 0x80 : 0));
    // 11. Drink points.
    if (a.drink_delta != 0) {
        // The pending change is used once and the total kept within 0 to 40: 38 plus 5 gives 40, 3
        // minus 5 gives 0.
        const int32_t sum = a.drank_point + a.drink_delta;
        a.drank_point = sum < 0 ? 0 : sum > 40 ? 40 : sum;
        a.drink_delta = 0;
    }
    // 12.
    s.flags1 = uint8_t((s.flags1 & ~0x01) | (mflag(s, 28) || mflag(s, 31) ? 0x01 : 0));
    // 13. The paired flags.
    if (opponent) {
        const RobState& o = opponent->state;
        const bool keep = aflag(s, 14) && mflag(s, 0) && s.mhd.recover_frame > frame && aflag(o, 25);
        // Once bit 0x02 is dropped here, the test below takes its second branch, so the pairing
        // has to qualify afresh from the opponent's state in the same call.
        if (!keep) {
            s.flags1 &= uint8_t(~0x02);
            s.flags2 &= uint8_t(~0x80);
        }
        if (s.flags1 & 0x02) {
            if (o.mot.motion_id == 10064 && !mflag(o, 25)) {
                s.flags1 &= uint8_t(~0x06);
                s.flags2 &= uint8_t(~0x80);
            }
        } else if (!(o.flags3 & 0x01) && mflag(o, 25) && o.mhd.attack_end > o.mot.motion_frame && !mflag(o, 60) &&
                   !mflag(o, 61) && !(h.attack_state & 8u) && !mflag(s, 62)) {
            s.flags1 |= 0x06;
            s.flags2 |= 0x80;
        }
        // 14.
        if (h.hit_stop_option != 0 && o.action.slots[0].kind == 18 && (o.action.slots[0].request.flags & 1u) &&
            (o.mot.motion_state_bits & 0x10))
            a.hit_bits |= 0x04;
    } else {
        s.flags1 &= uint8_t(~0x02);
        s.flags2 &= uint8_t(~0x80);
    }
    // 15. The display part's frame; the short replay keeps its vector.
    if (disp) {
        disp->tint.update();
        std::memcpy(s.results.rsr.disp_vector, disp->disp_vector, sizeof(s.results.rsr.disp_vector));
    }
}
