// The first two steps of a fighter frame: the control preparation (stop record, motion speed,
// frame step) and the action preparation (air timing, the next action from the controller's
// command or a posted request, the timers, and the copy of the state into the previous frame).
#include <cmath>

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_management.h"
#include "cs/licence_challenge.h"
#include "port/hook.h"

namespace {

// Runs the start of a fighter frame as two tasks that share each fighter's state. The first counts
// the stop records down, chooses a motion speed and steps the motion frame; the second corrects
// that frame for air time, fills action slot 2 from the controller or a posted request, resolves
// throws, runs the timers and saves the state as prev_state. Both split their work into several
// loops over the fighters, because some steps read or write the opponent's state and need it at a
// known stage. The low bits of motion_state_bits2, set by run_stop, decide whether the speed and
// frame steps run at all.
constexpr int32_t kHookInputWords = 41;

// Whether a synchronisation column applies to an opponent's attack kind (rows 0 to 14).
constexpr uint8_t kSyncTable[15][6] = {
    {0, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 0, 0}, {1, 0, 1, 1, 0, 1}, {1, 0, 0, 0, 1, 1}, {1, 0, 1, 1, 0, 1},
    {1, 0, 0, 0, 1, 1}, {1, 0, 0, 1, 1, 1}, {1, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1},
};

// Mode bit 0x200 skips the table. Otherwise the low byte of the mode is the column and the
// opponent's attack kind the row, and bit 0x02 of its attack state must be set too: kind 2 passes
// with column 2 but not with column 1.
bool sync_applies(const RobSpeedSync& sync, const RobState& opp)
{
    if (sync.mode & 0x200) return true;
    const uint32_t column = sync.mode & 0xFF;
    const int32_t kind = opp.mhd.attack_kind;
    if (column > 5 || kind < 0 || kind > 14) return false;
    return kSyncTable[kind][column] && (opp.head.attack_state & 2u);
}

// Gives the opponent's frame that the synchronisation aims at. An unlisted reference gives 0, so
// the offset alone is then the aimed frame.
float sync_reference(const RobState& opp, uint8_t reference)
{
    switch (reference) {
    case 1:
        return opp.mhd.frame_count;
    case 2:
        return opp.mhd.attack_start;
    case 3:
        return opp.mhd.attack_end;
    case 4:
        return opp.mhd.recover_frame;
    default:
        return 0.0f;
    }
}

// A timer that counts down and stops at 0.
void count_down(float& timer)
{
    timer -= 1.0f;
    if (timer <= 0.0f) timer = 0.0f;
}

bool kind_in(int32_t kind, std::initializer_list<int32_t> kinds)
{
    for (int32_t k : kinds)
        if (k == kind) return true;
    return false;
}

}  // namespace

// ---- control preparation ----

void RobImpl::run_stop()
{
    // Bit 0x01 means a stop is running, 0x02 that one ended in this call, and 0x04 that the motion
    // is frozen as well. They are rebuilt on each call; 0x01 and 0x02 can be set together when a
    // queued stop follows directly.
    RobMotionWork& m = state.mot;
    m.motion_state_bits2 &= uint8_t(~0x07);
    if (state.flags0 & kRobAirborne) {
        m.pending_stop = RobStopRecord{};
        m.queued_stop = RobStopRecord{};
        return;
    }
    RobStopRecord& stop = m.pending_stop;
    bool delay_ended = false;
    if (stop.delay > 0.0f) {
        stop.delay -= 1.0f;
        if (stop.delay <= 0.0f) {
            stop.delay = 0.0f;
            delay_ended = true;
        }
    }
    if (stop.stop > 0.0f && stop.delay == 0.0f) {
        // The call that ends the delay does not also use up a frame of the stop. With delay 2 and
        // stop 3, the second call starts the stop at 3, the next two leave 2 and 1, and the fifth
        // reaches 0 and sets 0x02.
        if (!delay_ended) stop.stop -= 1.0f;
        if (stop.stop <= 0.0f) {
            stop.stop = 0.0f;
            m.motion_state_bits2 |= 0x02;
        } else {
            m.motion_state_bits2 |= uint8_t(stop.variant ? 0x05 : 0x01);
        }
    }
    // Bit 0x01 is also clear while a pending stop waits out its delay, so a queued stop replaces
    // that one too. `stop` refers to pending_stop, so the assignment moves the record into place.
    if (!(m.motion_state_bits2 & 0x01) && m.queued_stop.stop > 0.0f) {
        stop = m.queued_stop;
        m.queued_stop = RobStopRecord{};
        if (stop.delay <= 0.0f) m.motion_state_bits2 |= uint8_t(stop.variant ? 0x05 : 0x01);
    }
}

void RobImpl::choose_speed()
{
    RobMotionWork& m = state.mot;
    // A frozen motion keeps its speed and its previous speed, so the values from before the stop
    // are still there when it ends.
    if (m.motion_state_bits2 & 0x04) return;
    m.prev_speed = m.motion_speed;
    m.motion_speed = 1.0f;
    if (m.motion_state_bits & 0x40) {
        const RobSpeedSync& sync = state.head.speed_sync;
        // Mode 0 leaves the speed at 1 and keeps the synchronisation bit set.
        if (sync.mode == 0) return;
        if (opponent && m.motion_frame < sync.target_frame) {
            const RobState& opp = opponent->state;
            float speed = 1.0f;
            if (sync_applies(sync, opp)) {
                // h is how many frames the opponent still needs to reach the aimed frame, counted
                // at speed 1. At frame 10 with target frame 30, offset 0, a reference of 25 and
                // the opponent at frame 15, h is 10 and the speed 20 / 10 = 2, before the limits
                // below.
                const float h = sync.offset + sync_reference(opp, sync.reference) - opp.mot.motion_frame;
                speed = h > 0.0f ? (sync.target_frame - m.motion_frame) / h : 1.0f;
            }
            if (speed < sync.min_speed) speed = sync.min_speed;
            if (speed > sync.max_speed) speed = sync.max_speed;
            m.motion_speed = speed;
        } else {
            // Past the target frame, or without an opponent, the synchronisation ends for good.
            // This frame runs at speed 1; a slow time can take effect from the next call.
            m.motion_state_bits &= uint8_t(~0x40);
        }
    } else if (state.action.slow_time > 0.0f) {
        m.motion_speed = state.action.slow_speed;
    }
}

void RobImpl::step_frame()
{
    RobMotionWork& m = state.mot;
    if (m.motion_state_bits2 & 0x04) return;
    m.prev_motion_frame = m.motion_frame;
    m.motion_frame = (m.motion_state_bits & 0x80) ? m.forced_frame : m.motion_frame + m.motion_speed;
    // The sub motion advances by whole frames, whatever the motion speed is.
    if (m.sub_motion_id != -1 && std::fabs(m.sub_length) > 1e-6f) m.sub_frame += 1.0f;
}

void RobImpl::keep_motion_flag0()
{
    uint8_t f = uint8_t(state.flags2 & ~0x18);
    // Bit 0x08 holds motion flag 0 of this frame and 0x10 that of the frame before. The old bit is
    // read from state.flags2 because it is already cleared in f.
    if (state.flags2 & 0x08) f |= 0x10;
    if (mflag(state, 0)) f |= 0x08;
    state.flags2 = f;
}

bool TaskRobPrepareControl::ctrl()
{
    // Speeds are chosen for all fighters before any frame is stepped: choose_speed reads the
    // opponent's motion frame, and a shared loop would show one fighter a frame that had already
    // advanced.
    for (RobImpl* rob : robs) {
        rob->run_stop();
        rob->choose_speed();
    }
    for (RobImpl* rob : robs) {
        rob->step_frame();
        rob->keep_motion_flag0();
    }
    return false;
}

bool TaskRobPrepareControl::dest()
{
    robs.clear();
    return true;
}

// ---- action preparation ----

void RobImpl::fix_air_timing()
{
    RobMotionWork& m = state.mot;
    const float air_start = state.mhd.move_frames[1];
    const float landing = state.mhd.move_frames[2];
    if (state.flags0 & kRobAirborne) {
        const bool scaled = lc_step_is_type16() && mflag(state, 10);
        const float back = scaled ? m.motion_speed * 0.5f : m.motion_speed;
        if (m.motion_frame > air_start && m.motion_speed > 0.0f) {
            // d is the number of frames to the landing at the current speed. With landing 40,
            // frame 30 and speed 1, d is 10: with 12 air frames left the step is taken back to 29,
            // with 8 left half a step is added, giving 30.5. In the scaled case only half the step
            // is taken back.
            const float d = (landing - std::floor(m.motion_frame)) / m.motion_speed;
            const float e = state.action.air_frames_left;
            if (e - 1e-6f > d)
                m.motion_frame -= back;
            else if (d > e + 1e-6f)
                m.motion_frame += m.motion_speed * 0.5f;
        } else if (scaled && m.motion_frame < air_start) {
            m.motion_frame -= back;
        }
    } else if (state.flags0 & 0x80) {
        const int32_t action_state = state.action.slots[0].kind;
        // Bit 0x80 still tells that the fighter was in the air at the last call, so this branch
        // runs on the first grounded frame. The motion jumps to its landing frame only if that
        // frame is still ahead.
        if ((action_state == state.action.slots[1].kind || action_state == 10) && landing > m.motion_frame) {
            snap_to_landing_frame();
        }
    }
    state.flags0 = uint8_t((state.flags0 & ~0x80) | ((state.flags0 & kRobAirborne) ? 0x80 : 0));
}

// The motion must be set. The blend is dropped along with the jump, so the landing pose does not
// fade in.
void RobImpl::snap_to_landing_frame()
{
    state.mot.motion_frame = state.mhd.move_frames[2];
    motion->set_blend_in(0.0f);
    set_mflag(state, 3, false);
}

void RobImpl::mark_motion_progress()
{
    RobMotionWork& m = state.mot;
    m.motion_state_bits &= uint8_t(~0x33);
    // This is compared after the air correction, so a step that was fully taken back does not
    // count as progress.
    if (m.motion_frame != m.prev_motion_frame) m.motion_state_bits |= 0x20;
    if (m.motion_frame >= state.mhd.frame_count) {
        m.motion_state_bits |= 0x01;
        // Bit 0x02 is added to the end bit 0x01 when no motion follows, which next_kind -1 stands
        // for.
        if (state.mhd.next_kind == -1) m.motion_state_bits |= 0x02;
    }
}

// Without a controller an all-zero command goes through the same conversion into slot 2.
void RobImpl::take_command()
{
    RobCommand command{};
    if (ctrl_handle) {
        // The request's kind and its values a to f become the type and words 1 to 6.
        int32_t request[7];
        ctrl_handle->get_request(request);
        command.type = request[0];
        for (int i = 1; i < 7; ++i) command.word[i] = request[i];
    }
    request_from_command(&state.action.slots[2], &command);
}

void RobImpl::take_request()
{
    request_next_throw_stage();
    RobActionSlot* slots = state.action.slots;
    // A posted request replaces the controller's command. It is cleared once moved, so it acts a
    // single time.
    if (slots[4].kind != 0) {
        slots[2] = slots[4];
        slots[4] = RobActionSlot{};
    }
    // The count goes to the opponent and is reset in tick_timers, which runs in a later loop, so
    // it is complete for both fighters when resolve_throw runs.
    if (slots[2].kind == 5 && opponent) opponent->state.frame.throw_aim_count++;
    if (slots[2].kind == 13) {
        state.action.mash_count++;
        state.frame.mash_now = 1;
        // A mash is only counted: the slot is emptied, so it never becomes the next action.
        slots[2] = RobActionSlot{};
    } else {
        state.frame.mash_now = 0;
    }
}

void RobImpl::tick_timers()
{
    RobActionWork& a = state.action;
    RobFrameWork& f = state.frame;
    const int32_t action_state = a.slots[0].kind;
    f.prev_stun_frames = a.stun_frames;
    // A mash shortens the stun or speeds the motion up, and takes time off both hit times.
    if (f.mash_now && (state.head.mash_option & 2u)) {
        if (state.head.mash_option & 1u)
            a.stun_frames = std::fmax(a.stun_frames - 3.0f, 0.0f);
        else
            state.mot.motion_frame += 3.0f;
        a.hit_time -= 3.0f;
        if (a.hit_time <= 0.0f) {
            a.hit_time = 0.0f;
            if (opponent) opponent->state.action.hit_time = 0.0f;
        }
        // The opponent's hit time is shortened too, unless the opponent is mashing without option
        // bit 0x02. If either hit time reaches 0 here, both do, so the two fighters leave the hit
        // together.
        if (opponent && (!opponent->state.frame.mash_now || (opponent->state.head.mash_option & 2u))) {
            float& other = opponent->state.action.hit_time;
            other -= 3.0f;
            if (other <= 0.0f) {
                other = 0.0f;
                a.hit_time = 0.0f;
            }
        }
    }
    // In kinds 6 and 8 the stun does not run down by itself, though a mash can still shorten it.
    if (action_state != 6 && action_state != 8) a.stun_frames -= 1.0f;
    if (a.stun_frames < 0.0f) a.stun_frames = 0.0f;
    count_down(a.hit_time);
    count_down(f.timer_a);
    count_down(f.timer_b);
    count_down(f.timer_d);
    // The kind-9 wait, with the float that follows it.
    f.kind9_timer -= 1.0f;
    if (f.kind9_timer <= 0.0f) {
        f.kind9_timer = 0.0f;
        f.kind9_after = 0.0f;
    }
    // Frames spent standing still on the ground in a motion that asks for it.
    if (std::fabs(a.air_frames_left) <= 1e-6f && (a.motion_state_flags[0] & 1)) {
        f.landing_counter = std::fmin(f.landing_counter + 1.0f, 999.0f);
        if (state.flags0 & (kRobAirborne | 0x40)) f.landing_counter = 0.0f;
    } else {
        f.landing_counter = 0.0f;
    }
    count_down(f.rise_timer);
    const int32_t next = a.slots[2].kind;
    // A slow motion is cancelled as soon as one of these kinds is running or about to start.
    if (kind_in(next, {3, 5, 6, 8, 12}) || kind_in(action_state, {3, 5, 6, 8, 12}))
        a.slow_time = 0.0f;
    else
        count_down(a.slow_time);
    if ((next == 8 && (a.slots[2].request.flags & 0x10)) || (action_state == 8 && (a.slots[0].request.flags & 0x10)))
        count_down(f.kind8_timer);
    else
        f.kind8_timer = 0.0f;
    // The follow-up window.
    f.followup_timer -= 1.0f;
    if (f.followup_timer <= 0.0f || (state.flags0 & 0x10)) {
        f.followup_timer = 0.0f;
        const uint32_t rf = a.slots[0].request.flags;
        // The follow-up flag may outlast its timer while motion flag 1 is set and the running kind
        // 1 or 7 carries one of its request bits.
        const bool keep = mflag(state, 1) && ((action_state == 1 && (rf & 0x180)) || (action_state == 7 && (rf & 0xC0)));
        if (!keep) f.followup_flag = 0;
    }
    if (state.results.rel_flags[0] & 0x80) {
        f.followup_timer = 0.0f;
        f.followup_flag = 0;
        for (int32_t& v : f.followup_values) v = 0;
    }
    for (float& timer : a.recover_timers) {
        timer -= 1.0f;
        // -1 means not running, and 0 still counts as running: a timer at 1 goes to 0 and then to
        // -1, where it stays.
        if (timer < 0.0f || (state.flags0 & 0x10)) timer = -1.0f;
    }
    // The count stops at 0x7FFF instead of wrapping.
    if (a.frames_since != 0x7FFF) a.frames_since++;
    f.throw_aim_count = 0;
    // The timed switches of the header work.
    for (auto& group : state.mhd.part_windows) {
        for (MhdPartWindow& w : group) {
            if (!w.active) continue;
            w.frames -= 1.0f;
            if (w.frames <= 0.0f) {
                w.active = 0;
                w.frames = 0.0f;
                // A window that has run out goes back to the neutral value 1.
                w.value = 1.0f;
            }
        }
    }
    state.flags2 &= uint8_t(~0x20);
    state.flags3 &= uint8_t(~0x0C);
}

void RobImpl::reset_stance_for_action()
{
    const int32_t next = state.action.slots[2].kind;
    if (!kind_in(next, {3, 6, 8, 11, 12})) return;
    // A missing record counts as kind 0 and is therefore reset; record kinds 1 and 3 keep their
    // stance through the action.
    const int32_t record_kind = state.action.kamae_record ? state.action.kamae_record->kind : 0;
    if (record_kind == 1 || record_kind == 3) return;
    state.action.kamae = 0;
    state.action.kamae_record = chara_data && chara_data->kamae_records ? chara_data->kamae_records[0] : nullptr;
}

void RobImpl::flag_next_action()
{
    const RobActionSlot& next = state.action.slots[2];
    auto clear_contact = [this] {
        state.flags2 &= uint8_t(~0x06);
        state.shape.attached[0] = 0;
    };
    switch (next.kind) {
    case 0:
        return;
    case 6:
        clear_contact();
        [[fallthrough]];
    case 3:
    case 8: {
        const int32_t action_state = state.action.slots[0].kind;
        // The flag is raised only on entry from another kind of action. The rise timer has already
        // been counted down in this frame, so a value of 1 no longer blocks it.
        if (!kind_in(action_state, {3, 6, 8}) && !(state.frame.rise_timer > 0.0f) && state.action.launch_decay == 0)
            state.flags1 |= 0x08;
        return;
    }
    case 10:
        if (next.request.flags & 1u) state.flags1 &= uint8_t(~0x08);
        return;
    default:
        state.flags1 &= uint8_t(~0x48);
        clear_contact();
        return;
    }
}

void RobImpl::take_input_bits()
{
    uint32_t input = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    if (ctrl_handle) {
        input = ctrl_handle->get_input();
        word1 = ctrl_handle->get_input_word1();
        word2 = ctrl_handle->get_input_word2();
    }
    uint32_t bits = 0;
    // Input bits 0, 5 and 3 become bits 0, 1 and 2, and bit 0 of word 1 becomes bit 3: an input of
    // 0x28 with word 1 at 0 gives 6.
    bits |= input & 1u;
    bits |= (input >> 5 & 1u) << 1;
    bits |= (input >> 3 & 1u) << 2;
    bits |= (word1 & 1u) << 3;
    state.action.input_bits = bits;
    struct {
        uint8_t player;
        int32_t word1;
        int32_t word2;
    } record{player_index, int32_t(word1), int32_t(word2)};
    // The hook is called even without a controller, with both words 0. The record lives on the
    // stack, so its address is good only during the call.
    hook_call(kHookInputWords, &record);
}

void RobImpl::copy_to_previous() { prev_state = state; }

bool TaskRobPrepareAction::ctrl()
{
    for (RobImpl* rob : robs) {
        rob->fix_air_timing();
        rob->mark_motion_progress();
    }
    for (RobImpl* rob : robs) {
        rob->take_command();
        rob->take_request();
    }
    // Both fighters' next actions must be in slot 2 before any throw is resolved.
    for (RobImpl* rob : robs) rob->resolve_throw();
    for (RobImpl* rob : robs) {
        rob->tick_timers();
        rob->reset_stance_for_action();
        rob->flag_next_action();
        rob->take_input_bits();
        // The copy comes last, so prev_state holds this frame's timers, flags and input bits, with
        // the chosen action still in slot 2.
        rob->copy_to_previous();
    }
    return false;
}

bool TaskRobPrepareAction::dest()
{
    robs.clear();
    return true;
}
