// The action step of a fighter: the next action begins through the start handler of its kind,
// then the current action's state handler runs; with the lookups the handlers share and the
// state handlers of the simple kinds.
#include <cmath>
#include <cstring>

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_mot_tbl.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/training/trn_ai.h"
#include "cs/licence_challenge.h"
#include "fw/prj/prj_numeric.h"
#include "port/hook.h"
#include "port/random_stream.h"

namespace {

// Hook numbers passed to hook_call. The floor and position hooks are given the address of a record
// on the caller's stack, so that pointer is good only during the call; the hook before the state
// handler is given the fighter itself.
constexpr int32_t kHookFloorEvent = 0;
constexpr int32_t kHookBeforeState = 32;
constexpr int32_t kHookPosition = 39;

using StateHandler = void (RobImpl::*)();
// Indexed by kind - 1, so the order of the rows is the numbering of the kinds: kind 7 reads row 6.
// Kind 0 means no action and has no row; run_state_step checks the range before it indexes.
constexpr StateHandler kStateTable[19] = {
    &RobImpl::state_kind1,  &RobImpl::state_kind2,  &RobImpl::state_kind3,  &RobImpl::state_kind4,
    &RobImpl::state_kind5,  &RobImpl::state_kind6,  &RobImpl::state_kind7,  &RobImpl::state_kind8,
    &RobImpl::state_kind9,  &RobImpl::state_kind10, &RobImpl::state_kind11, &RobImpl::state_kind12,
    &RobImpl::state_kind13, &RobImpl::state_kind14, &RobImpl::state_kind15, &RobImpl::state_kind16,
    &RobImpl::state_kind17, &RobImpl::state_kind18, &RobImpl::state_kind19,
};

// The side table: {key; swapped; variant; swapped variant}.
constexpr int32_t kSideTable[8][4] = {
    {16, 17, 24, 25}, {17, 16, 25, 24}, {18, 19, 26, 27}, {19, 18, 27, 26},
    {20, 21, 28, 29}, {21, 20, 29, 28}, {22, 23, 30, 31}, {23, 22, 31, 30},
};

// The 16-bit value n of a motion's type-2 header entry; false when the motion has none.
bool type2_value(int32_t motion_id, int32_t n, int16_t* out)
{
    // Motion ids use -1 for no motion. The check must come before the cast, which would turn -1
    // into 4294967295. On a false return *out keeps the caller's value.
    if (motion_id < 0) return false;
    const void* payload = find_mot_head_entry(uint32_t(motion_id), 0, 2);
    if (!payload) return false;
    // n counts 16-bit values, so n = 2 reads bytes 4 and 5 of the entry and n = 4 reads bytes 8
    // and 9. The copy avoids any demand on the payload's alignment.
    std::memcpy(out, static_cast<const uint8_t*>(payload) + 2 * n, sizeof(*out));
    return true;
}

}  // namespace

// state_kind8 adds this factor to the floor height to get the lowest base position a launched
// fighter may start from.
float get_chara_factor(int32_t chara)
{
    (void)chara;  // every row of the factor table is 1.0, and so is every character above it
    return 1.0f;
}

// ---- the action step ----

void RobImpl::run_action_step()
{
    // The start step goes first so that a request waiting in slot 2 is current, at sub-state 0,
    // when the state handler runs in this same step. In the other order a new action would lose
    // one step before its motion is set.
    run_start_step();
    run_state_step();
}

// Decides what becomes of the request in slot 2: it replaces the current action in slot 0, changes
// it while it runs, or is dropped. Slots 1 and 3 are copies of slots 0 and 2 as they stood when
// the step began. The handlers read them later to learn which action ran before and what was
// asked.
void RobImpl::run_start_step()
{
    RobActionSlot* slots = state.action.slots;
    // Both copies must be taken before the switch, which edits slot 2 and overwrites slot 0. They
    // are taken even when no request waits, so slot 1 equals the running action from the step
    // after its start.
    slots[1] = slots[0];
    slots[3] = slots[2];
    const int32_t kind = slots[2].kind;
    if (kind == 0) return;
    const int32_t current = slots[0].kind;
    const uint32_t next_flags = slots[2].request.flags;
    const float frame = state.mot.motion_frame;
    switch (kind) {
    case 1: {
        // A neutral stance (kind 2) just left, in this state or in the previous one, hands its
        // direction to the chosen motion one bit lower: 4 becomes 2 and 8 becomes 4. Bit 4 is
        // tested first, so a stance with both gives just 2. In state_kind1 either bit keeps the
        // recover_side choice from being made.
        const RobActionSlot* prev = slots[1].kind == 2 ? &slots[1]
                                    : prev_state.action.slots[1].kind == 2 ? &prev_state.action.slots[1]
                                                                           : nullptr;
        if (prev) {
            if (prev->request.flags & 4u)
                slots[2].request.flags |= 2u;
            else if (prev->request.flags & 8u)
                slots[2].request.flags |= 4u;
        }
        begin_action();
        break;
    }
    case 2:
        // While a reaction of kind 16, 17 or 18 has neither of the two low motion bits set, the
        // return to neutral is not begun. The request is still used up below, so it has to be
        // posted again to take effect later.
        if ((state.mot.motion_state_bits & 0x03) || (current != 16 && current != 17 && current != 18))
            begin_action();
        else
            apply_idle_extras();
        break;
    case 3:
    case 5:
    case 6:
    case 8:
    case 11:
    case 15:
        begin_action();
        break;
    case 4:
        // A step is refused while stun frames remain, and it is not queued: the kind is cleared at
        // the end of the switch either way.
        if (state.action.stun_frames <= 0.0f) begin_action();
        break;
    case 7:
        // A second request during kind 7 is merged into the running one instead of restarting it,
        // so the rise is not begun again from the ground.
        if (current == 7)
            continue_kind7();
        else
            start_kind7();
        break;
    case 9:
        // Each request with bit 2 counts toward shortening the stun: state_kind9 lets go once the
        // stun frames are no more than twice the counter. The request that starts the kind adds
        // nothing lasting, because sub-state 1 sets the counter back to 0.
        if (next_flags & 2u) state.frame.kind9_counter += 1.0f;
        if (current == 9) {
            if (slots[2].request.value == 0) break;
            // The new request replaces the current one but the sub-state stays, so the handler
            // does not begin again. Only a get-up already playing (4) is sent back to the choosing
            // step (3), and only by value 16 or flag 1.
            const uint8_t sub = state.action.action_substate;
            slots[0] = slots[2];
            if (sub == 4 && (slots[2].request.value == 16 || (next_flags & 1u))) state.action.action_substate = 3;
        } else {
            begin_action();
        }
        break;
    case 10:
        // A fall that follows a launch inherits the launch's bit 4. Without bit 1 a fall already
        // running is left alone, though value 1 still records its bits in motion_state_flags; with
        // bit 1 the fall always starts again and state_kind10 picks a down motion.
        if (slots[1].kind == 8 && (slots[1].request.flags & 4u)) slots[2].request.flags |= 4u;
        if (!(slots[2].request.flags & 1u)) {
            if (slots[2].request.value == 1) {
                state.action.motion_state_flags[0] |= 0x02;
                if (slots[2].request.flags & 2u) state.action.motion_state_flags[0] |= 0x04;
            }
            if (current == 10) break;
        }
        begin_action();
        break;
    case 12:
        // A repeated request must not restart the reaction, and the controller event goes out just
        // once, at the start.
        if (current != 12) {
            begin_action();
            if (ctrl_handle) ctrl_handle->on_rob_event(0);
        }
        break;
    case 13:
        break;
    case 14:
        // The slot is replaced at each request but the sub-state is reset only on entry.
        // state_kind14 works out its motion anew each step, so a changed value switches the motion
        // without going through the hold of sub-state 1 again.
        slots[0] = slots[2];
        if (current != 14) state.action.action_substate = 0;
        break;
    case 16:
    case 17:
        // A running 16 or 17 cannot be restarted until its frame reaches attack_end. With
        // attack_end 12, a request at frame 11 is dropped and one at frame 12 begins.
        if (!((current == 16 || current == 17) && state.mhd.attack_end > frame)) begin_action();
        break;
    case 18:
        // Kind 17 blocks this request up to attack_end, and a running 18 blocks it longer, up to
        // recover_frame. A running 16 does not block it.
        if (!((current == 17 && state.mhd.attack_end > frame) || (current == 18 && state.mhd.recover_frame > frame)))
            begin_action();
        break;
    case 19:
        // While kind 19 runs only the value is taken over. The flags in slot 0 are the handler's
        // own memory and must survive.
        if (current == 19) {
            const int32_t v = slots[2].request.value;
            slots[0].request.value = v;
            uint8_t& sub = state.action.action_substate;
            if (sub == 3) {
                if (v == 0) sub = 7;
            } else if (sub != 8) {
                // With a side bit (0x10 or 0x20) held, only value 0 asks for the way out; without
                // one, any value outside 1 to 3 does. So value 4 leads to sub-state 7 when no side
                // is held and is ignored when one is. Sub-state 8 is already leaving and is not
                // disturbed.
                const bool turn_out = (slots[0].request.flags & 0x30u) ? v == 0 : (v <= 0 || v > 3);
                if (turn_out) sub = 7;
            }
        } else {
            begin_action();
        }
        break;
    default:
        break;  // kinds outside 1 to 19 have no handler
    }
    // The request is used up whether it was taken or dropped. Only the kind is cleared: the value
    // and flags stay in slot 2 and are copied to slot 3 by later steps, where state_kind9 can
    // still read them.
    slots[2].kind = 0;
}

void RobImpl::run_state_step()
{
    // The kind is read before the hook is called, so a hook that changes slot 0 does not change
    // which handler runs in this step. The hook is called for any nonzero kind, the handler only
    // for 1 to 19.
    const int32_t kind = state.action.slots[0].kind;
    if (kind == 0) return;
    hook_call(kHookBeforeState, this);
    if (kind >= 1 && kind <= 19) (this->*kStateTable[kind - 1])();
}

// Copies the whole slot, so flags that run_start_step or the kind 7 starts add to slot 2 must be
// in place before this call. Sub-state 0 is what tells a state handler to do its one-time setup.
void RobImpl::begin_action()
{
    state.action.slots[0] = state.action.slots[2];
    state.action.action_substate = 0;
}

// n is an action number, resolved to this fighter's motion here, and k is the kind that will play
// it: post_action(74, 9) asks for kind 9 with the motion of action 74.
void RobImpl::post_action(int32_t n, int32_t k) { post_request(k, get_motion_for_action(n), nullptr, 0); }

// ---- kind 7 starts ----

void RobImpl::start_kind7()
{
    // Flag 1 sends the rise forward and 2 backward, with 1 winning if both are set; neither gives
    // direction 0. Flag 4 selects parameter 2 and motion 57 in place of parameter 3 and motion 58.
    // Flag 8 postpones the request's own motion until state_kind7 reaches the height stored here.
    RobActionSlot& next = state.action.slots[2];
    const uint32_t f = next.request.flags;
    RobFrameWork& w = state.frame;
    const RobCharaParams* params = chara_data ? chara_data->params : nullptr;
    w.kind7_air_frames = params ? params->p[(f & 4u) ? 2 : 3] : 0.0f;
    w.kind7_direction = (f & 1u) ? 1.0f : (f & 2u) ? -1.0f : 0.0f;
    auto common_jump = [&](int32_t position_kind) {
        store_position(position_kind);
        set_motion(get_motion_for_action((f & 4u) ? 57 : 58), 0, 0.0f, 1);
    };
    int16_t value = 0;
    // The motion comes from one of three places. No motion (-1), or a negative type-2 value, plays
    // the common motion of the fighter; a value of 0 or more plays the requested motion, at once
    // or later under flag 8; a motion with no type-2 entry is not a rise at all.
    if (next.value == -1) {
        common_jump((f & 2u) ? 6 : 5);
    } else if (!type2_value(next.value, 2, &value)) {
        // A motion without a type-2 entry is played as a chosen motion (kind 1).
        const int32_t motion_id = next.value;
        // The id and option are held outside the slot while the request is set up again as kind 1,
        // then written back. begin_action copies the slot, so it must follow these writes;
        // run_state_step then runs state_kind1 in the same step.
        const uint8_t option = next.flag;
        next.kind = 1;
        RobRequest::init(&next.request, 1);
        next.value = motion_id;
        next.flag = option;
        begin_action();
        return;
    } else if (value < 0) {
        common_jump(5);
    } else if (!(f & 8u)) {
        set_motion(next.value, next.flag, 0.0f, 1);
    }
    int16_t height = 0;
    if ((f & 8u) && type2_value(next.value, 4, &height)) w.kind7_height = float(height);
    begin_action();
}

// Merges a new request into a running kind 7. Before take-off (sub-state 0) the motion, air time
// and height can still change; in the air (1) a request matters only if it names a motion; after
// landing it is ignored.
void RobImpl::continue_kind7()
{
    RobActionSlot* slots = state.action.slots;
    RobActionSlot& next = slots[2];
    const uint32_t f = next.request.flags;
    RobFrameWork& w = state.frame;
    const uint8_t sub = state.action.action_substate;
    int16_t value = 0;
    if (sub == 0) {
        // Direction and height bits already chosen are kept and the new ones added: a running 1
        // with a new 4 gives 5, so the air frames are now read from parameter 2. This must come
        // before the parameter is picked.
        next.request.flags |= slots[0].request.flags & 7u;
        const uint32_t merged = next.request.flags;
        const RobCharaParams* params = chara_data ? chara_data->params : nullptr;
        w.kind7_air_frames = params ? params->p[(merged & 4u) ? 2 : 3] : 0.0f;
        int32_t motion_id = -1;
        bool own = false;
        if (next.value == -1) {
            motion_id = get_motion_for_action(58);
        } else if (!type2_value(next.value, 2, &value)) {
            const int32_t kept = next.value;
            const uint8_t option = next.flag;
            next.kind = 1;
            RobRequest::init(&next.request, 1);
            next.value = kept;
            next.flag = option;
            slots[0] = next;
            state.action.action_substate = 0;
            return;
        } else if (value < 0) {
            motion_id = get_motion_for_action(58);
        } else {
            motion_id = next.value;
            own = true;
        }
        // The motion is changed only if it differs from the running one and is not postponed by
        // flag 8. It continues from the current frame, so the preparation is not played twice, and
        // is held back to push_end, the frame at which state_kind7 takes off.
        if (motion_id != state.mot.motion_id && !(own && (f & 8u))) {
            set_motion(motion_id, own ? next.flag : 0, state.mot.motion_frame, 1);
            if (state.mot.motion_frame > state.head.push_end) state.mot.motion_frame = state.head.push_end;
        }
        int16_t height = 0;
        if ((f & 8u) && type2_value(next.value, 4, &height)) w.kind7_height = float(height);
        slots[0] = next;
        // Unlike begin_action, the running sub-state is kept, so the handler carries on where it
        // was.
        state.action.action_substate = sub;
    } else if (sub == 1) {
        if (next.value == -1) return;
        int16_t height = 0;
        if (type2_value(next.value, 4, &height)) w.kind7_height = float(height);
        if (!(f & 8u)) set_motion(next.value, next.flag, 0.0f, 1);
        // In the air all flags of the running request are kept, since state_kind7 stores its own
        // decisions there, such as the side bits 0x40 and 0x80.
        next.request.flags |= slots[0].request.flags;
        slots[0] = next;
        state.action.action_substate = sub;
    }
}

// ---- shared lookups ----

int32_t RobImpl::get_kamae_count() const { return get_cmn_kamae_count(chara_id); }

// Finds the row whose key is n (16 to 23) and picks one of its four action numbers. For n = 18 the
// result is action 18, or 19 on the other side; with request flag 0x100 it is 26, or 27 on the
// other side. Any other n falls back to common motion 16 of the current stance.
int32_t RobImpl::get_side_motion(int32_t n, bool other_side) const
{
    for (const auto& row : kSideTable) {
        if (row[0] != n) continue;
        const bool variant = (state.action.slots[0].request.flags & 0x100u) != 0;
        return get_motion_for_action(variant ? row[other_side ? 3 : 2] : row[other_side ? 1 : 0]);
    }
    return get_cmn_motion(chara_id, state.action.kamae, 16);
}

void RobImpl::get_slot_motion(const int32_t* list, int32_t i, int32_t* motion_out, int32_t* default_out) const
{
    // The list is eight 32-bit entries followed directly by eight flag bytes, so i must be 0 to 7.
    // Flag bit 1 says the entry is an action number still to be resolved; without it the entry
    // already is a motion id and *default_out stays 363.
    const auto* flags = reinterpret_cast<const uint8_t*>(list + 8);
    *default_out = 363;
    *motion_out = -1;
    if (flags[i] & 1u) {
        *motion_out = get_motion_for_action(list[i]);
        *default_out = list[i];
    } else {
        *motion_out = list[i];
    }
}

int32_t RobImpl::get_slot_motion(const int32_t* list, int32_t i) const
{
    // Same list layout as the overload above, for callers that have no use for the action number.
    const auto* flags = reinterpret_cast<const uint8_t*>(list + 8);
    return (flags[i] & 1u) ? get_motion_for_action(list[i]) : list[i];
}

// True tells the caller that the pair owns the motion this step and nothing else may be chosen. If
// a or b is already running, that holds until motion bit 0x01 comes up; a is not started again
// then, even with the request bit still set. Otherwise a is started when its bit is requested and
// it exists. b is recognised here but never started.
bool RobImpl::try_pair_motion(int32_t a, int32_t b, uint32_t request_flags, uint32_t bit)
{
    if (state.mot.motion_id == a || state.mot.motion_id == b) return !(state.mot.motion_state_bits & 0x01);
    if ((request_flags & bit) && a != -1) {
        set_motion(a, 0, 0.0f, 1);
        return true;
    }
    return false;
}

bool RobImpl::try_pair_motion2(int32_t a, int32_t b, uint32_t request_flags, uint32_t bit)
{
    const int32_t running = state.mot.motion_id;
    // Worked out before the call, because try_pair_motion changes motion_id and a fresh start
    // could no longer be told from a running pair.
    const bool starts = running != a && running != b && (request_flags & bit) && a != -1;
    const bool result = try_pair_motion(a, b, request_flags, bit);
    if (starts && (bit == 8u || bit == 16u)) {
        // A sidestep leaves its side behind: 1 for bit 8, 0 for bit 0x10. While this timer is
        // above zero, state_kind1 can turn the side into flag 8 or 0x10 of the motion that
        // follows.
        state.action.recover_timers[2] = 12.0f;
        state.frame.recover_side = bit == 8u ? 1 : 0;
    }
    return result;
}

bool RobImpl::hold_for_recovery()
{
    // A timer of exactly 0 still holds; the motion is released only once the timer has gone below
    // zero by more than the tolerance. While held, the frame is pinned to 0, so the motion shows
    // its first pose.
    if (state.action.recover_timers[0] > -1e-6f) {
        state.mot.motion_frame = 0.0f;
        return true;
    }
    return false;
}

void RobImpl::store_position(int32_t kind)
{
    // The point recorded is on the floor under the fighter: x and z of the base position with the
    // floor height between them. The facing is converted from 16-bit angle units to degrees, so
    // 16384 becomes 90.0.
    const RobPlacement& p = state.place;
    struct {
        int32_t kind;
        uint8_t player;
        float x;
        float floor;
        float z;
        float facing;
    } record{kind, player_index, p.base_position[0], p.floor_height, p.base_position[2],
             float(p.effective_facing) * 180.0f / 32768.0f};
    hook_call(kHookPosition, &record);
    static_assert(sizeof(record) <= sizeof(RSRData::event40), "the position record fits its replay block");
    // The flag marks the block as filled. There is one block, so a later position stored before it
    // is read replaces the earlier one.
    state.results.rsr.flags_c |= 0x04;
    std::memcpy(state.results.rsr.event40, &record, sizeof(record));
}

void RobImpl::send_floor_event()
{
    // Gathers where the body, its base and the floor point below it are at a fall or landing, for
    // the hook and for the replay block. The wall-break field is left at 0 here, and the frame is
    // -1 when there is no fight manager.
    const RobPlacement& p = state.place;
    struct {
        uint8_t player;
        float position[3];
        float base_position[3];
        float floor_point[3];
        uint8_t wall_break_request;
        int32_t frame;
    } record{};
    record.player = player_index;
    std::memcpy(record.position, p.position, sizeof(record.position));
    std::memcpy(record.base_position, p.base_position, sizeof(record.base_position));
    record.floor_point[0] = p.base_position[0];
    record.floor_point[1] = p.floor_height;
    record.floor_point[2] = p.base_position[2];
    const RobManagement* manager = get_rob_management();
    record.frame = manager ? manager->get_vs_time() : -1;
    hook_call(kHookFloorEvent, &record);
    static_assert(sizeof(record) <= sizeof(RSRData::event1), "the floor record fits its replay block");
    state.results.rsr.flags_b |= 0x04;
    std::memcpy(state.results.rsr.event1, &record, sizeof(record));
}


// ---- state handlers: neutral, chosen motion, loop ----

void RobImpl::state_kind1()
{
    RobActionSlot& cur = state.action.slots[0];
    RobFrameWork& w = state.frame;
    // The setup below runs once per action. run_start_step puts the sub-state back to 0 for each
    // new chosen motion.
    if (state.action.action_substate == 0) {
        const float x = (state.mot.motion_state_bits & 0x80) ? state.mot.forced_frame : 0.0f;
        set_motion(cur.value, cur.flag, x, 1);
        uint32_t& f = cur.request.flags;
        // The side has to be read before followup_values is cleared further down.
        const uint8_t side = uint8_t(w.followup_values[3] & 0xFF);
        // An open follow-up window wins over the sidestep side: bit 0x40 is set together with 0x80
        // for side 1 or 0x100 for any other, so side 1 adds 0xC0.
        if (w.followup_timer > 0.0f && aflag(state, 14)) {
            f |= 0x40u | (side == 1 ? 0x80u : 0x100u);
        } else {
            const bool excluded = (f & 6u) || !(aflag(state, 14) || mflag(state, 71) || aflag(state, 86)) ||
                                  ((state.flags2 & 0x18) == 0x18);
            if (!excluded) {
                if (state.action.recover_timers[2] > 0.0f) f |= w.recover_side == 1 ? 0x08u : 0x10u;
            } else if ((f & 0x400u) && state.action.slots[1].kind == 1) {
                // A chained motion (0x400) after another chosen motion takes over its direction
                // and side bits: the mask 0x1DE covers 2, 4, 8, 0x10, 0x40, 0x80 and 0x100. Bits 1
                // and 0x20 are not inherited.
                f |= state.action.slots[1].request.flags & 0x1DEu;
            }
        }
        w.followup_timer = 0.0f;
        for (int32_t& v : w.followup_values) v = 0;
        // Bit 0x08 is copied down into bit 0x04 and itself stays: 0x08 becomes 0x0C, while 0x04
        // alone becomes 0.
        if (f & 0x400u) state.action.hit_bits = uint8_t((state.action.hit_bits & ~0x04) | ((state.action.hit_bits & 0x08) >> 1));
        state.action.action_substate = 1;
    }
    if ((state.head.attack_state & 4u) || mflag(state, 15)) state.flags0 &= uint8_t(~0x10);
}

void RobImpl::state_kind13() {}

void RobImpl::state_kind15()
{
    // Plays action 56 and starts it again each time motion bit 0x01 comes up. Nothing here ends
    // the kind; it lasts until another request replaces it.
    if (state.action.action_substate == 0) {
        set_motion(get_motion_for_action(56), 0, 0.0f, 1);
        state.action.action_substate = 1;
    } else if (state.mot.motion_state_bits & 0x01) {
        set_motion(get_motion_for_action(56), 0, 0.0f, 1);
    }
}

// ---- state handlers: short reactions ----

void RobImpl::state_kind14()
{
    int32_t a = state.action.slots[0].request.value;
    // The value is first moved from 2 or 3 to 4 or 5 by the relative flag, then mirrored, so the
    // order matters. Value 2 with the flag becomes 4, mirrored 5, and plays action 36. The mirror
    // table swaps 2 with 3, 4 with 5 and 7 with 8.
    if ((state.results.rel_flags[0] & 1u) && (a == 2 || a == 3)) a += 2;
    static const int32_t kSwap[10] = {0, 1, 3, 2, 5, 4, 6, 8, 7, 0};
    if ((state.mot.motion_state_bits & 0x04) && a >= 0 && a <= 9) a = kSwap[a];
    const int32_t m = get_motion_for_action(31 + a);
    uint8_t& sub = state.action.action_substate;
    if (sub == 0) {
        set_motion(m, 0, 0.0f, 1);
        sub = 1;
        return;
    }
    if (sub == 1) {
        if (hold_for_recovery()) return;
        sub = 2;
    }
    // The motion is restarted when both low motion bits are set, or changed when a new request or
    // a changed side gives another motion.
    if ((state.mot.motion_state_bits & 0x03) == 0x03 || state.mot.motion_id != m) set_motion(m, 0, 0.0f, 1);
}

namespace {
// Common course of kinds 16 and 17: start the motion, hold its first frame until the recovery
// timer has run out, then let it play. It does not clear the kind; the reaction stays current
// until run_start_step accepts another request.
void short_reaction(RobImpl* rob, int32_t n)
{
    RobState& s = rob->state;
    uint8_t& sub = s.action.action_substate;
    const int32_t value = s.action.slots[0].request.value;
    if (sub == 0) {
        rob->set_motion(rob->get_motion_for_action(n), 0, 0.0f, 1);
        if (value == 2 && !(s.results.rel_sector & 0x08)) s.frame.timer_d = 20.0f;
        rob->store_position(value == 2 ? 2 : 1);
        sub = 1;
    } else if (sub == 1 && !rob->hold_for_recovery()) {
        sub = 2;
    }
}
}  // namespace

void RobImpl::state_kind16()
{
    const int32_t v = state.action.slots[0].request.value;
    const bool side = (state.mot.motion_state_bits & 0x04) != 0;
    // Values 3 and 4 name opposite sides and trade motions when the fighter is mirrored: 3 gives
    // 41, or 42 mirrored, and 4 the reverse. Value 2 gives 43 and the rest 40.
    const int32_t n = v == 2 ? 43 : v == 3 ? (side ? 42 : 41) : v == 4 ? (side ? 41 : 42) : 40;
    short_reaction(this, n);
}

void RobImpl::state_kind17()
{
    const int32_t v = state.action.slots[0].request.value;
    const bool crouching = (state.flags0 & 0x20) != 0;
    // Value 1 gives 50 standing or 52 crouching, one more when the sector bit is set, so crouching
    // with the bit is 53. Value 2 gives 54 or 55, and any other value stays at 50.
    int32_t n = 50;
    if (v == 1)
        n = (crouching ? 52 : 50) + ((state.results.rel_sector & 0x08) ? 1 : 0);
    else if (v == 2)
        n = crouching ? 55 : 54;
    short_reaction(this, n);
}

// ---- state handlers: hit stun, down ----

void RobImpl::state_kind3()
{
    RobState& s = state;
    RobActionSlot& cur = s.action.slots[0];
    uint8_t& sub = s.action.action_substate;
    // Hit stun plays up to this frame (sub-state 1), freezes there while the stun is long (2),
    // then plays out the rest (3). The frame is one before attack_end.
    const float hold_frame = s.mhd.attack_end - 1.0f;
    if (sub == 0) {
        if (ctrl_handle) ctrl_handle->on_rob_event(0);
        if (s.flags0 & kRobAirborne) land(s.place.landing_height, 1);
        stop_voice();
        set_motion(cur.value, cur.flag, 0.0f, 1);
        set_sub_motion(get_motion_for_action(360), 0.0f, 0.0f);
        const float* hv = s.action.hit_velocity;
        // The hit's horizontal velocity is scaled up by a tenth plus a small push, and the slide
        // gets double: 0.1 gives a velocity of 0.115 and a slide of 0.2. The vertical parts are
        // not touched.
        s.place.velocity[0] = hv[0] * 1.1f + 0.005f;
        s.place.velocity[2] = hv[2] * 1.1f + 0.005f;
        s.action.slide_velocity[0] = hv[0] * 2.0f;
        s.action.slide_velocity[2] = hv[2] * 2.0f;
        s.flags0 |= 0x10;
        sub = s.mot.motion_frame >= hold_frame ? 2 : 1;
        return;
    }
    if (sub == 1) {
        if (s.mot.motion_frame >= hold_frame) sub = 2;
        return;
    }
    if (sub == 2) {
        // Compares the stun left with the frames the motion still needs. With attack_end 11 the
        // hold is at frame 10; with recover_frame 30 the pose stays frozen while 20 or more stun
        // frames remain, so the rest of the motion plays during the last of the stun.
        if (s.action.stun_frames >= s.mhd.recover_frame - hold_frame) {
            s.mot.motion_frame = hold_frame;
            return;
        }
        s.flags0 &= uint8_t(~0x10);
        sub = 3;
    }
    const uint32_t f = cur.request.flags;
    bool done = false;
    if (f & 3u) {
        // A stun with flag 1 or 2 can be escaped by mashing. The cancel record must name a motion,
        // enough presses must be counted and its minimum frame reached; its bit 1 also demands
        // that the stun is over.
        const RobCancelRecord& c = s.head.cancel;
        if (c.bits != 0 && c.motion != -1 && (s.action.stun_frames <= 0.0f || !(c.bits & 1u)) &&
            s.action.mash_count >= c.min_count && s.mot.motion_frame >= c.min_frame) {
            set_motion(c.motion, c.start_option, 0.0f, 1);
            // Read after set_motion so that the frame belongs to the escape motion. Both fighters
            // get the same hit time, and the action ends here without arming the recovery window.
            set_hit_time(s.mhd.recover_frame + 1.0f, 1);
            if (opponent) opponent->set_hit_time(s.mhd.recover_frame + 1.0f, 1);
            cur.kind = 0;
            return;
        }
        // With flag 1 or 2 both the stun and the motion's recovery must be over; without them the
        // end of the stun is enough.
        done = s.action.stun_frames <= 0.0f && s.mot.motion_frame >= s.mhd.recover_frame;
    } else {
        done = s.action.stun_frames <= 0.0f;
    }
    if (done) {
        arm_recovery_window();
        set_mflag(s, 0, false);
        cur.kind = 0;
    }
}

void RobImpl::state_kind9()
{
    RobState& s = state;
    RobActionSlot& cur = s.action.slots[0];
    RobFrameWork& w = s.frame;
    uint8_t& sub = s.action.action_substate;
    // Get-up reactions by request value; a value outside the table reads entry 0.
    static const int32_t kTable[20] = {363, 74, 98, 102, 100, 104, 80, 82, 76, 78,
                                       90,  92, 94, 96,  86,  88,  1,  84, 363, 0};
    // For instance value 2 gives 98 and value 6 gives 80, while -1 or 20 gives 363 from entry 0.
    auto entry = [](int32_t v) { return kTable[v >= 0 && v < 20 ? v : 0]; };
    if (sub == 0) {
        set_mflag(s, 10, true);
        set_mflag(s, 11, true);
        set_mflag(s, 12, true);
        s.shape.wall_release = 0;
        if (ctrl_handle) ctrl_handle->on_rob_event(0);
        sub = 1;
    }
    if (sub == 1) {
        w.kind9_counter = 0.0f;
        // A fighter who is knocked out or down for good goes to sub-state 5. No branch below
        // handles 5, so each later step reaches the final part and keeps the lying motion going.
        if ((s.results.state_bits & kRobKnockedOut) || (s.flags0 & kRobDown)) {
            sub = 5;
            s.results.rsr.flags_a |= 0x20;
        } else {
            sub = 2;
        }
    }
    if (sub == 2) {
        // Each counted request is worth two stun frames: with 30 frames left, 15 requests let go.
        // Sub-states 0 to 3 follow one another within a single step when nothing holds them.
        if (s.action.stun_frames > 0.0f && s.action.stun_frames > 2.0f * w.kind9_counter) return;
        w.kind9_counter = 0.0f;
        s.action.stun_frames = 0.0f;
        w.kind9_timer = 40.0f;
        s.flags0 &= uint8_t(~0x10);
        sub = 3;
    }
    // The get-up motion is chosen here. Without a request (value 0) the fighter lies until
    // kind9_timer has run out, then gets up by itself with 74 or 75.
    if (sub == 3) {
        const int32_t v = cur.request.value;
        const bool nf = mflag(s, 22);
        const int32_t side = s.results.rel_flags[0] & 1;
        int32_t m = -1;
        uint8_t option = 0;
        bool wait = false;
        if (v == 0) {
            if (w.kind9_timer > 0.0f)
                wait = true;
            else
                m = get_motion_for_action(nf ? 75 : 74);
        } else if (v == 2 || v == 3) {
            // These two entries have four variants in a row: value 2 starts at 98, side 1 adds 1
            // and flag 22 adds 2, giving 101 with both.
            m = get_motion_for_action(entry(v) + side + (nf ? 2 : 0));
        } else if (v >= 10 && v <= 15) {
            // Values 10 to 15 look up the value held in slot 3, the copy of the request slot taken
            // at the start of this step, not the one in slot 0.
            m = get_motion_for_action(entry(s.action.slots[3].request.value) + side);
        } else if (v == 16 || v == 18) {
            m = cur.value;
            option = cur.flag;
        } else {
            int32_t n = entry(v);
            // A mirrored fighter trades 80 and 82 before the variant is added, so value 6,
            // mirrored and with flag 22, plays 83.
            if (s.mot.motion_state_bits & 0x04) n = n == 80 ? 82 : n == 82 ? 80 : n;
            m = get_motion_for_action(n + (nf ? 1 : 0));
        }
        if (!wait) {
            set_motion(m, option, 0.0f, 1);
            w.kind9_timer = 0.0f;
            s.flags1 &= uint8_t(~0x10);
            float h = s.action.hit_time;
            if (cur.request.flags & 1u) {
                const RobState* o = opponent ? &opponent->prev_state : nullptr;
                // A get-up asked for with flag 1 sets the hit time to 0, unless one of these flags
                // shows in the opponent's previous state; then the current hit time is kept. The
                // other two cases run to one frame past attack_end, or at least one past
                // recover_frame.
                if (!o || !(mflag(*o, 10) || mflag(*o, 11) || mflag(*o, 17) || mflag(*o, 9) || mflag(*o, 23))) h = 0.0f;
            } else if (aflag(s, 14)) {
                h = s.mhd.attack_end + 1.0f;
            } else {
                h = std::fmax(h, s.mhd.recover_frame + 1.0f);
            }
            // Both fighters are given the same time, so neither gains frames on the other through
            // the get-up.
            set_hit_time(h, 1);
            if (opponent) opponent->set_hit_time(h, 1);
            sub = 4;
            return;
        }
    } else if (sub == 4) {
        // Waits for the motion's recovery, and also while the motion still names a next kind.
        if ((mflag(s, 0) && s.mhd.recover_frame > s.mot.motion_frame) || s.mhd.next_kind != -1) return;
        if (mflag(s, 0)) s.flags2 |= 0x20;
        set_mflag(s, 0, false);
        cur.kind = 0;
        // Input bit 1 held through the get-up goes straight into guard, unless a guard is already
        // set or the get-up was asked for with flag 1.
        if (!(cur.request.flags & 1u) && (s.action.input_bits & 1u) && s.head.guard_bits == 0) {
            s.head.guard_bits = 1u;
            s.head.guard_mode = 3;
        }
        return;
    }
    // The final step of every other sub-state: down for good.
    if (s.mot.motion_state_bits & 0x02) {
        // Also reached while sub-state 3 is waiting. The id is compared first so that a lying
        // motion already playing is not restarted from frame 0.
        const int32_t m = get_motion_for_action(mflag(s, 22) ? 73 : 72);
        if (s.mot.motion_id != m) set_motion(m, 0, 0.0f, 1);
    }
}

// ---- state handler: guard break ----

void RobImpl::state_kind18()
{
    RobState& s = state;
    RobActionSlot& cur = s.action.slots[0];
    uint8_t& sub = s.action.action_substate;
    if (sub == 0) {
        const int32_t v = cur.request.value;
        // Only the choice of motion is mirrored. attack_side_open_b below gets the value as
        // requested, because guard_side_open has a mirror bit of its own.
        const int32_t side = (s.mot.motion_state_bits & 0x04) ? (v == 1 ? 2 : 1) : v;
        const bool near = side == 1;
        int32_t n = 0;
        const bool open = attack_side_open_b(v);
        if (open) {
            play_evade_se();
            // These are lower limits, not fixed values: a longer hit time is kept. When both
            // limits apply, this fighter has 32 frames and the opponent 23, a difference of 9.
            if (s.action.hit_time <= 32.0f) s.action.hit_time = 32.0f;
            if (opponent && !mflag(opponent->prev_state, 116) && opponent->state.action.hit_time <= 23.0f)
                opponent->state.action.hit_time = 23.0f;
            n = near ? 44 : 45;
        } else {
            // The attempt failed: 47 or 49 when the sector bit is set, otherwise 46 or 48 along
            // with timer_b and the remembered value.
            int32_t c = 47;
            if (!(s.results.rel_sector & 0x08)) {
                s.frame.timer_b = 25.0f;
                s.frame.reaction_value = v;
                c = 46;
            }
            n = near ? c : c + 2;
            // The timer is started only when it stands at zero, so repeated attempts do not
            // lengthen it. While it is above zero attack_side_open_b refuses the opening, unless
            // attack bits 0x22 are both set.
            if (std::fabs(s.frame.timer_a) <= 1e-6f) s.frame.timer_a = 60.0f;
        }
        // Actions 44, 45, 46 and 48 have a special version, used only by a character who has a
        // motion for it; -1 leaves the common one.
        const int32_t variant = n == 44 ? 205 : n == 45 ? 206 : n == 46 ? 207 : n == 48 ? 208 : -1;
        if (variant != -1 && get_motion_for_action(variant) != -1) n = variant;
        set_motion(get_motion_for_action(n), 0, 0.0f, 1);
        if (open) cur.request.flags |= 1u;
        sub = 1;
    } else if (sub == 1 && !hold_for_recovery()) {
        sub = 2;
    }
}

// ---- helpers of the hit code and the neutral stance ----

namespace {
// The guard-side rules of an attack's guard-side bits.
bool guard_side_open(uint64_t g, int32_t side)
{
    // Bit 35 opens both sides whatever else is set. Bit 36 swaps the sides before the test, bit 1
    // closes side 1 and bit 0 closes side 2. With bits 36 and 1 set, side 2 is turned into 1 and
    // is closed. A side other than 1 or 2 is always open.
    if (g >> 35 & 1u) return true;
    if (g >> 36 & 1u) side = side == 1 ? 2 : side == 2 ? 1 : side;
    if ((g >> 1 & 1u) && side == 1) return false;
    if ((g & 1u) && side == 2) return false;
    return true;
}
}  // namespace

bool RobImpl::attack_side_open(int32_t side) const
{
    // Without an opponent nothing closes the side. The tests are in order of strength: attack bits
    // 0x22 together open it even if a later test would close it.
    if (!opponent) return true;
    const RobState& o = opponent->prev_state;
    const uint32_t h = o.head.attack_state;
    if ((h & 0x22u) == 0x22u) return true;
    if (h & 8u) return false;
    if (mflag(o, 62) || mflag(o, 76)) return false;
    return guard_side_open(o.head.guard_side, side);
}

bool RobImpl::attack_side_open_b(int32_t side) const
{
    // The stricter form: no opponent means closed, and attack bit 2 must be set. Bits 0x22
    // together still come first and pass over the running timer_a and the sector test.
    if (!opponent) return false;
    const RobState& o = opponent->prev_state;
    const uint32_t h = o.head.attack_state;
    if ((h & 0x22u) == 0x22u) return true;
    if ((state.results.rel_sector & 0x08) || state.frame.timer_a > 0.0f || !(h & 2u) || (h & 8u)) return false;
    if ((o.flags1 & 0x04) && !mflag(state, 82)) return false;
    if (mflag(o, 62) || mflag(o, 76)) return false;
    return guard_side_open(o.head.guard_side, side);
}

void RobImpl::apply_idle_extras()
{
    RobState& s = state;
    // run_start_step and state_kind2 call this without checking the kind, so the test keeps the
    // idle options away from other actions.
    if (s.action.slots[0].kind != 2) return;
    const int32_t stance = s.action.kamae;
    if ((chara_id == 6 || chara_id == 12 || chara_id == 20) && stance == 0) {
        // For these characters the option is cleared when the training query answers or the sector
        // bit is missing, so it does not linger from an earlier step. The branch for character 11
        // only adds bits.
        if (trn_ai_query2(player_index) != 0 || !(s.results.rel_sector & 0x04)) {
            s.head.idle_option = 0;
        } else {
            set_mflag(s, 38, true);
            s.head.idle_option |= 0x01000001ull | (0x2ull << 32);
        }
    } else if (chara_id == 11 && stance == 2 && !mflag(s, 0)) {
        set_mflag(s, 38, true);
        s.head.idle_option |= 0x7000023ull;
    }
}

// ---- state handler: neutral stance ----

void RobImpl::sync_to_opponent_attack(RobImpl* opp, bool started)
{
    if (!opp) return;
    RobState& s = state;
    const RobState& o = opp->prev_state;
    const int32_t k = o.mhd.attack_kind;
    const bool late = s.results.opponent_distance > 2.3f;
    const bool fast_kind = k == 1 || k == 7 || k == 8;
    // Speeds up the running motion so that it reaches its last frame as the opponent's attack
    // begins. At frame 2 of a motion with last frame 12, with 5 frames until the attack, it moves
    // to (12 - 2) / 5 + 2 = 4. With less than one frame left it jumps to the end. False means it
    // is already there and nothing was changed.
    auto adjust = [&]() -> bool {
        const float d = s.mot.motion_frame;
        const float last = s.mhd.frame_count - 1.0f;
        if (!(d < last)) return false;
        const float gap = o.mhd.attack_start - opp->state.mot.prev_motion_frame;
        s.mot.motion_frame = gap >= 1.0f ? roundf_half_away((last - d) / gap + d) : last;
        return true;
    };
    // A fighter with this flag answers only attacks that carry flag 81, the others only attacks
    // without it. Against the fast kinds 1, 7 and 8 at 2.3 or closer the blend-in is dropped too,
    // so that the pose is complete in time.
    if (s.flags0 & 0x20) {
        if (!(mflag(o, 81) && (mflag(o, 1) || mflag(o, 14)))) return;
        if (adjust() && (s.mot.motion_state_bits & 0x10) && fast_kind && !late) motion->set_blend_in(0.0f);
        return;
    }
    if (mflag(o, 81) || k == 0 || !aflag(o, 14) || !(mflag(o, 1) || mflag(o, 14))) return;
    if (!adjust()) return;
    // A motion started in this very step keeps its blend until it has been moved to frame 3 or
    // later.
    if ((s.mot.motion_state_bits & 0x10) && fast_kind && !late && (!started || s.mot.motion_frame >= 3.0f))
        motion->set_blend_in(0.0f);
}

void RobImpl::state_kind2()
{
    RobState& s = state;
    const uint32_t f = s.action.slots[0].request.flags;
    const uint8_t msb = s.mot.motion_state_bits;
    const bool sw = (s.head.posture_b & 0x80) != 0;
    const bool a = (s.head.posture_a & 0x80) != 0;
    auto cmn = [this](int32_t n) { return get_motion_for_action(n); };
    // With the posture bit set the two motions of the pair trade places, so the one that would
    // follow is the one started.
    auto attempt = [&](int32_t first, int32_t second, uint32_t bit) {
        return sw ? try_pair_motion(second, first, f, bit) : try_pair_motion(first, second, f, bit);
    };
    const bool crouch = (f & 1u) != 0;
    const bool side = (msb & 0x04) != 0;
    if (crouch) {
        // Mirroring exchanges the pairs of bits 4 and 8. Unmirrored, bit 4 starts 68 of the pair
        // 68 and 66, and bit 8 starts 69 of 69 and 67; mirrored it is the reverse. The standing
        // pairs below work the same way with 64, 70 and 65, 71.
        const int32_t fv = side ? 67 : 66;
        const int32_t m = side ? 68 : 69;
        if (attempt(cmn(62), cmn(61), 2u) || attempt(cmn(fv + 2), cmn(fv), 4u) || attempt(cmn(m), cmn(m - 2), 8u)) return;
    } else {
        const int32_t fv = side ? 65 : 64;
        const int32_t m = side ? 64 : 65;
        if (attempt(cmn(60), cmn(63), 2u) || attempt(cmn(fv), cmn(fv + 6), 4u) || attempt(cmn(m), cmn(m + 6), 8u)) return;
    }
    if (mflag(s, 5)) {
        if (s.mhd.next_motion != -1)
            set_motion(s.mhd.next_motion, uint8_t(s.mhd.next_flags & 1), 0.0f, 1);
        else
            set_motion(cmn(0), 0, 0.0f, 1);
        return;
    }
    const RobActionSlot& prev = s.action.slots[1];
    // The stance motion is chosen again only when flag 0 is absent, the motion signals its end, a
    // stagger or a marked step came before, or the wish to crouch differs from what the motion
    // does. Otherwise the running motion must be left alone, or it would restart each step.
    const bool rechoose = !aflag(s, 0) || (msb & 0x01) ||
                          (!aflag(s, 17) && (prev.kind == 11 || (prev.kind == 4 && (prev.request.flags & 4u)))) ||
                          crouch != mflag(s, 13);
    if (!rechoose) {
        apply_idle_extras();
        return;
    }
    const int32_t running = s.mot.motion_id;
    if (crouch) {
        // Action 2 leads from standing into the crouch and action 1 is the crouch itself. The
        // later branches switch between versions of it when the posture bits ask for another.
        const int32_t e = cmn(2);
        bool started = false;
        if (!mflag(s, 13)) {
            if (a) {
                switch_motion(e, 1);
            } else if (!sw) {
                set_motion(e, 0, 0.0f, 1);
                started = true;
            }
        } else if (msb & 0x02) {
            set_motion(mflag(s, 15) ? cmn(9) : cmn(1), 0, 0.0f, 1);
        } else if (!mflag(s, 12)) {
            if (!a && !aflag(s, 14))
                switch_motion(e, 0);
            else if (!sw)
                switch_motion(e, 1);
            else if (mflag(s, 15))
                running == cmn(8) ? switch_motion(cmn(9), 1) : set_motion(cmn(9), 0, 0.0f, 1);
            else if (mflag(s, 65))
                set_motion(cmn(1), 0, 0.0f, 1);
        }
        // Must come after the motion is chosen, since it moves the frame of whichever motion is
        // now running.
        sync_to_opponent_attack(opponent, started);
        return;
    }
    // Action 3 leads up out of the crouch; action 0 is the plain stance.
    int32_t g = cmn(3);
    if (mflag(s, 13)) {
        if (!aflag(s, 14) && a) {
            switch_motion(g, 1);
        } else {
            if (!aflag(s, 14) && !sw) g = cmn(0);
            set_motion(g, 0, 0.0f, 1);
        }
    } else if (msb & 0x03) {
        if (mflag(s, 15)) {
            set_motion(cmn(6), 0, 0.0f, 1);
        } else {
            if (msb & 0x02) set_motion(cmn(0), 0, 0.0f, 1);
            // At the end of a stance motion a random draw sometimes adds a small extra motion on
            // top, so that standing still does not look the same each time.
            if (random_one_in(3, 1)) set_sub_motion(get_motion_for_action(361), 0.0f, -1.0f);
        }
    } else if (mflag(s, 12)) {
    } else if (a) {
        switch_motion(g, 0);
    } else if (sw) {
        switch_motion(g, 1);
    } else if (mflag(s, 15)) {
        running == cmn(5) ? switch_motion(cmn(6), 1) : set_motion(cmn(6), 0, 0.0f, 1);
    } else {
        set_motion(cmn(0), 0, 0.0f, 1);
    }
    apply_idle_extras();
}

// ---- state handler: guard or hit stagger ----

void RobImpl::state_kind11()
{
    RobState& s = state;
    RobActionSlot& cur = s.action.slots[0];
    uint8_t& sub = s.action.action_substate;
    // Same phases as the hit stun of state_kind3: play to this frame, freeze while the stun is
    // longer than the rest of the motion, then finish.
    const float hold_frame = s.mhd.attack_end - 1.0f;
    if (sub == 0) {
        if (ctrl_handle) ctrl_handle->on_rob_event(0);
        int32_t m = cur.value;
        if (m == -1) m = get_motion_for_action(s.head.guard_mode == 2 ? 7 : 4);
        set_motion(m, cur.flag, 0.0f, 1);
        const float* hv = s.action.hit_velocity;
        s.place.velocity[0] = hv[0] * 2.0f + 0.01f;
        s.place.velocity[2] = hv[2] * 2.0f + 0.01f;
        s.action.slide_velocity[0] = hv[0] * 2.0f;
        s.action.slide_velocity[2] = hv[2] * 2.0f;
        s.flags0 |= 0x10;
        set_mflag(s, 0, true);
        // The stagger skips the start of its motion. The frame is set after set_motion, which was
        // asked to begin at 0.
        s.mot.motion_frame = s.mhd.attack_start;
        sub = s.mot.motion_frame >= hold_frame ? 2 : 1;
        return;
    }
    if (sub == 1) {
        if (s.mot.motion_frame >= hold_frame) sub = 2;
        return;
    }
    if (sub == 2) {
        // The extra test for stun above zero keeps the pose from freezing forever when
        // recover_frame lies at or before the hold frame.
        if (s.action.stun_frames > 0.0f && s.action.stun_frames >= s.mhd.recover_frame - hold_frame) {
            s.mot.motion_frame = hold_frame;
            return;
        }
        sub = 3;
    }
    if (s.mot.motion_state_bits & 0x02) {
        if (s.head.posture_b == 1)
            set_motion(get_motion_for_action(4), 0, 0.0f, 1);
        else if (s.head.posture_b == 129)
            set_motion(get_motion_for_action(7), 0, 0.0f, 1);
    }
    if (s.action.stun_frames <= 0.0f) {
        // The kind is not cleared here, so this part runs again each step until another request
        // comes. Flag 0 makes sure the recovery window is armed only the first time.
        if (mflag(s, 0)) {
            arm_recovery_window();
            s.flags2 |= 0x20;
        }
        set_mflag(s, 0, false);
        s.flags0 &= uint8_t(~0x10);
    }
}

// ---- state handler: launched by a hit ----

void RobImpl::state_kind8()
{
    RobState& s = state;
    RobActionSlot& cur = s.action.slots[0];
    const uint32_t f = cur.request.flags;
    uint8_t& sub = s.action.action_substate;
    float* v = s.place.velocity;
    const float g = prj::tiny_float_constant();
    // A motion may name a frame for its floor event. Once that frame has passed the event is sent
    // and -1 is stored, so it is not sent from here again.
    if (s.head.floor_event_frame >= 0.0f && s.head.floor_event_frame < s.mot.motion_frame) {
        send_floor_event();
        s.head.floor_event_frame = -1.0f;
    }
    if (sub == 0) {
        v[1] = 0.0f;
        if (ctrl_handle) ctrl_handle->on_rob_event(0);
        if (!mflag(s, 10)) s.flags0 &= uint8_t(~0x10);
        const bool none_a = !mflag(s, 114) && !mflag(s, 34) && !mflag(s, 26) && !mflag(s, 27) && !mflag(s, 94);
        const bool none_b = !mflag(s, 6) && !mflag(s, 13) && !mflag(s, 10);
        if (none_a && (none_b || (mflag(s, 13) && (f & 0x20u)))) {
            // The base is lifted to at least one unit above the floor: with the floor at 0.5, a
            // base at 1.2 goes up to 1.5, and a higher one stays.
            const float lowest = s.place.floor_height + get_chara_factor(chara_id);
            if (s.place.base_position[1] < lowest) s.place.base_position[1] = lowest;
        }
        stop_voice();
        set_motion(cur.value, cur.flag, 0.0f, 1);
        set_sub_motion(get_motion_for_action(360), 0.0f, 0.0f);
        s.flags0 |= 0x10;
        if (f & 8u) std::memset(s.action.motion_state_flags, 0, 4);
        // Three cases skip the flight: flag 2 goes straight to the final phase, flag 1 lands at
        // once and waits on the ground in sub-state 2, and a motion with a negative push_end has
        // no launch frame to wait for.
        if ((f & 2u) || mflag(s, 96)) {
            sub = 4;
            return;
        }
        if ((f & 1u) || mflag(s, 95)) {
            if (f & 4u)
                s.flags0 &= uint8_t(~0x80);
            else
                v[0] = v[2] = 0.0f;
            v[1] = 0.0f;
            land(s.place.landing_height, 0);
            sub = 2;
            return;
        }
        if (s.head.push_end < 0.0f) {
            sub = 4;
            return;
        }
        if (f & 4u) {
            set_air_flag();
            v[1] = g;
        }
        sub = 1;
    }
    if (sub == 1) {
        if (f & 4u) {
            if (s.mot.motion_frame < s.head.push_end) {
                // Under flag 4 the fighter is already in the air before the launch. The vertical
                // velocity is written again each step so that no fall speed builds up before
                // push_end.
                v[1] = g;
                return;
            }
            std::memcpy(v, (s.flags0 & 0x08) ? s.action.hit_velocity2 : s.action.hit_velocity, 3 * sizeof(float));
        } else {
            if (s.mot.motion_frame < s.head.push_end) return;
            set_air_flag();
            if (s.flags0 & 0x08) {
                std::memcpy(v, s.results.edge_drift, 3 * sizeof(float));
            } else {
                v[0] = s.action.hit_velocity[0];
                v[2] = s.action.hit_velocity[2];
                // A vertical speed below the hit's is kept, so the hit only slows a faster rise:
                // 0.5 against a hit of 0.3 becomes 0.3, but 0.1 stays 0.1. Bit 0x08 of flags1
                // takes the hit's speed in any case.
                if ((s.flags1 & 0x08) || v[1] >= s.action.hit_velocity[1]) v[1] = s.action.hit_velocity[1];
            }
        }
        sub = 2;
    }
    if (sub == 2) {
        // On the ground the phase ends at a frame of the motion. In the air it ends with the
        // landing, and the motion is then brought to its landing frame.
        if ((f & 1u) || mflag(s, 95)) {
            if (s.mot.motion_frame < s.mhd.move_frames[2]) return;
        } else {
            if (s.flags0 & kRobAirborne) return;
            snap_to_landing_frame();
        }
        // Negative means no frame is waited for, so the landing itself sends the event.
        if (s.head.floor_event_frame < 0.0f) send_floor_event();
        s.shape.wall_release = 0;
        sub = 4;
    }
    if (sub == 4) {
        if (mflag(s, 31) && mflag(s, 54)) set_mflag(s, 31, false);
        if (s.mot.motion_frame < s.mhd.recover_frame) return;
        // A motion with flag 17 sets the fighter free at its end; any other is followed by kind 9,
        // the get-up.
        if (mflag(s, 17)) {
            s.flags0 &= uint8_t(~0x10);
            cur.kind = 0;
        } else {
            post_action(74, 9);
        }
        s.flags1 &= uint8_t(~0x40);
    }
}

// ---- state handler: falling over ----

void RobImpl::state_kind10()
{
    RobState& s = state;
    RobActionSlot& cur = s.action.slots[0];
    const uint32_t f = cur.request.flags;
    uint8_t& sub = s.action.action_substate;
    const bool airborne = (s.flags0 & kRobAirborne) != 0;
    if (sub == 0) {
        const RobResults& r = s.results;
        const bool hold = r.edge_event_a || r.edge_stagger || r.ring_out || r.edge_event_b || r.edge_land || r.edge_event_c;
        // An edge event takes over from the fall: the handler goes to the waiting phase if the
        // fighter is on the ground, or has dropped more than 2 units below zero where the stage
        // lets it fall.
        if ((s.flags0 & kRobDown) || (hold && (!airborne || (s.shape.drop_below && s.place.base_position[1] < -2.0f)))) {
            sub = 1;
            std::memset(s.action.motion_state_flags, 0, 4);
            return;
        }
        if (f & 1u) {
            clear_stun_frames();
            if (airborne) return;
            s.shape.wall_release = 0;
            const bool nf = mflag(s, 22);
            const bool side = (s.mot.motion_state_bits & 0x04) != 0;
            // Row of the down motions. Values 3 and 4 take rows 2 and 4 and trade them when
            // mirrored, so value 3 unmirrored plays 221, or 226 with flag 22. Value 5 with the
            // relative bit set takes row 1, or 3 with flag 22; value 6 uses the opposite bit and
            // rows.
            int32_t b = 0;
            switch (cur.request.value) {
            case 3:
                b = side ? 4 : 2;
                break;
            case 4:
                b = side ? 2 : 4;
                break;
            case 5:
                b = (r.rel_flags[0] & 1) * (nf ? 3 : 1);
                break;
            case 6:
                b = (1 - (r.rel_flags[0] & 1)) * (nf ? 1 : 3);
                break;
            default:
                break;
            }
            static const int32_t kDown[5][2] = {{217, 222}, {218, 223}, {221, 226}, {219, 224}, {220, 225}};
            set_motion(get_motion_for_action(kDown[b][nf ? 1 : 0]), 0, 0.0f, 1);
            s.flags0 &= uint8_t(~0x10);
            s.flags1 &= uint8_t(~0x10);
            const float h = s.mhd.recover_frame + 1.0f;
            // The hit time may only grow here, so that a longer one set by the hit is not cut
            // short.
            if (h > s.action.hit_time) {
                set_hit_time(h, 1);
                if (opponent) opponent->set_hit_time(h, 1);
            }
            sub = 2;
            return;
        }
        if (!mflag(s, 95)) {
            if (!airborne && (s.flags0 & 0x40)) {
                if (mflag(s, 10)) {
                    snap_to_landing_frame();
                    send_floor_event();
                }
                return;
            }
            if (airborne && (s.flags0 & 0x40) && (!mflag(s, 20) || !mflag(s, 10))) return;
        }
        // The frame must match within the tolerance, so the event goes out on that one frame and
        // not on each step after it.
        if (std::fabs(s.mot.motion_frame - s.mhd.move_frames[2]) <= 1e-6f) send_floor_event();
        return;
    }
    if (sub == 1) {
        if (airborne) return;
        if (mflag(s, 10)) send_floor_event();
        sub = 2;
    }
    if (sub == 2) {
        if (!(s.mot.motion_state_bits & 0x01) && mflag(s, 0)) return;
        if ((s.flags0 & kRobDown) && mflag(s, 10))
            post_action(74, 9);
        else
            cur.kind = 0;
    }
}

// ---- state handler: ring-out and edge reactions ----

void RobImpl::state_kind12()
{
    RobState& s = state;
    RobActionSlot& cur = s.action.slots[0];
    uint8_t& sub = s.action.action_substate;
    RobResults& r = s.results;
    if (r.ring_out || r.edge_stagger) {
        if (sub == 0) {
            set_motion(cur.value, cur.flag, 0.0f, 1);
            s.flags0 |= 0x10;
            s.place.velocity[1] = 0.0f;
            if (mflag(s, 7)) {
                sub = 1;
                // A request with flags starts out with a tenth of the base's last movement, so the
                // fighter is carried on in the direction it was going.
                if (cur.request.flags != 0) {
                    for (int i = 0; i < 3; ++i) s.place.velocity[i] = 0.1f * s.place.base_delta[i];
                    set_air_flag();
                }
                return;
            }
            sub = 3;
        } else if (sub == 1) {
            if (s.mot.motion_frame >= s.head.push_end) {
                // At push_end the drift toward the outside replaces that first velocity; sub-state
                // 2 then waits for the landing.
                std::memcpy(s.place.velocity, r.edge_drift, sizeof(r.edge_drift));
                set_air_flag();
                sub = 2;
            }
            return;
        } else if (sub == 2) {
            if (s.flags0 & kRobAirborne) return;
            snap_to_landing_frame();
            if (!s.shape.drop_below && mflag(s, 10)) send_floor_event();
            sub = 3;
            return;
        }
        // Going on to sub-state 4 makes the event bit go up once per action.
        if (sub == 3 && (s.flags0 & kRobDown) && (s.flags2 & 0x01)) {
            s.mot.event_bits |= 0x400000u;
            sub = 4;
        }
        return;
    }
    if (r.edge_event_a) {
        if (sub == 0) {
            s.flags0 |= 0x10;
            sub = 1;
        }
        if (sub == 1 && (s.flags0 & kRobDown)) sub = 2;
    }
}

// ---- state handler: a rise and fall ----

void RobImpl::get_target_vector(float* out) const
{
    const RobState& s = state;
    // Turns the target offset by the opponent's angle, adds the opponent's base position and
    // subtracts the fighter's own. At a quarter turn the offset (0, 1) becomes (1, 0). Without an
    // opponent the two positions cancel and just the turned offset remains. The height is always
    // 0.
    const float a = rad_from_angle(s.results.opponent_angle);
    const float c = std::cos(a);
    const float sn = std::sin(a);
    const float x = s.head.target_offset[0];
    const float z = s.head.target_offset[1];
    const float* opp = opponent ? opponent->prev_state.place.base_position : s.place.base_position;
    out[0] = x * c + z * sn + opp[0] - s.place.base_position[0];
    out[1] = 0.0f;
    out[2] = z * c - x * sn + opp[2] - s.place.base_position[2];
}

void RobImpl::state_kind7()
{
    RobState& s = state;
    RobActionSlot& cur = s.action.slots[0];
    uint32_t& f = cur.request.flags;
    uint8_t& sub = s.action.action_substate;
    RobFrameWork& w = s.frame;
    const float limit = chara_data && chara_data->params ? chara_data->params->p[6] : 0.0f;
    // The target vector scaled to a horizontal speed over `frames`; zero when there is no
    // direction to go in. A slow motion of a kind-16 challenge step travels the scaled length.
    auto toward = [&](float frames, float* vx, float* vz) {
        float t[3];
        get_target_vector(t);
        const float length = std::sqrt(t[0] * t[0] + t[2] * t[2]);
        *vx = *vz = 0.0f;
        if (length <= 0.0f || frames <= 0.0f) return;
        // The limit is applied to the whole distance, not to the speed: a length of 3 with a limit
        // of 2 over 20 frames gives 0.1 a frame. A character without parameters has limit 0 and
        // does not travel.
        const float travel = lc_step_is_type16() && mflag(s, 10) ? length * lc_scale_factor(0) : length;
        const float speed = std::fmin(travel, limit) / frames;
        *vx = t[0] / length * speed;
        *vz = t[2] / length * speed;
    };
    if (sub == 0) {
        // This runs on each step of the preparation, but the timer is cleared right after, so the
        // side is taken over only once.
        if (w.followup_timer > 0.0f && aflag(s, 14)) f |= 0x20u | ((w.followup_values[3] & 0xFF) == 1 ? 0x40u : 0x80u);
        w.followup_timer = 0.0f;
        for (int32_t& v : w.followup_values) v = 0;
        if (s.mot.motion_frame < s.head.push_end) return;
        if (!aflag(s, 14)) set_mflag(s, 1, false);
        if (cur.value != -1 && cur.value != s.mot.motion_id && !(f & 8u)) set_motion(cur.value, cur.flag, 0.0f, 1);
        const float d = s.head.air_frame_count >= 1 ? float(s.head.air_frame_count) : w.kind7_air_frames;
        const float g = prj::tiny_float_constant() * s.head.gravity_scale;
        // The starting speed for a rise of given height over d frames under constant pull: half
        // the pull times d, plus height over d. With a pull of 0.01, 20 frames and a height of 1
        // that is 0.1 + 0.05 = 0.15.
        const float vy = (g - s.action.slide_velocity[1]) * d * 0.5f +
                         (s.mhd.speed_a * s.head.rise_height + s.place.position[1] - s.place.base_position[1]) / d;
        set_air_flag();
        float vx = 0.0f;
        float vz = 0.0f;
        // Without flag 0x10 the jump goes along the facing, and direction 0 goes straight up. With
        // it the jump aims at the opponent, unless the two are so close that the direction means
        // little.
        if (!(f & 0x10u)) {
            const float a = rad_from_angle(s.place.facing);
            vx = std::sin(a) * w.kind7_direction * s.head.horizontal_speed;
            vz = std::cos(a) * w.kind7_direction * s.head.horizontal_speed;
        } else if (s.results.opponent_distance > 0.1f) {
            toward(d, &vx, &vz);
        }
        s.place.velocity[0] = vx;
        s.place.velocity[1] = vy;
        s.place.velocity[2] = vz;
        sub = 1;
        return;
    }
    if (sub == 1) {
        // The motion held back by flag 8 starts when the air frames left have come down to the
        // stored height. Clearing the flag keeps it from starting again.
        if ((f & 8u) && w.kind7_height >= s.action.air_frames_left) {
            set_motion(cur.value, cur.flag, 0.0f, 1);
            f &= ~8u;
        }
        if (s.flags0 & kRobAirborne) {
            const float gap = float(s.head.air_frame_count) - s.head.push_end;
            // During the first 10 frames the aim is corrected to where the opponent is now, spread
            // over the air frames still to come; after that the path is fixed.
            if ((f & 0x10u) && s.mot.motion_frame <= 10.0f && gap > 0.0f)
                toward(gap, &s.place.velocity[0], &s.place.velocity[2]);
            return;
        }
        s.shape.wall_release = 0;
        std::memset(s.place.velocity, 0, sizeof(s.place.velocity));
        std::memset(s.action.slide_velocity, 0, sizeof(s.action.slide_velocity));
        if (ctrl_handle) ctrl_handle->on_rob_event(3);
        sub = 2;
    }
    if (sub == 2 && (s.mot.motion_frame >= s.mhd.recover_frame || !mflag(s, 0))) {
        cur.kind = 0;
        sub = 3;
    }
}

// ---- state handler: steps and moves ----

void RobImpl::state_kind4()
{
    RobState& s = state;
    uint32_t& f = s.action.slots[0].request.flags;
    const uint8_t msb = s.mot.motion_state_bits;
    const bool sw = (s.head.posture_b & 0x80) != 0;
    const bool a = (s.head.posture_a & 0x80) != 0;
    const bool b2 = (msb & 0x04) != 0;
    auto cmn = [this](int32_t n) { return get_motion_for_action(n); };
    auto attempt = [&](int32_t first, int32_t second, uint32_t bit) {
        return sw ? try_pair_motion2(second, first, f, bit) : try_pair_motion2(first, second, f, bit);
    };
    const bool crouch = (f & 1u) != 0;
    // The move of the request: a step or turn that starts at the current frame.
    const uint32_t move_bit = crouch ? 0x20u : 0x40u;
    const bool other = mflag(s, crouch ? 107 : 108);
    if (f & move_bit) {
        int32_t m = -1;
        if (f & 2u) {
            m = crouch ? (other ? cmn(13) : cmn(14)) : (other ? cmn(12) : cmn(15));
        } else if (f & 0x18u) {
            // Actions 16 to 23 are the keys of get_side_motion. Bit 8 standing gives 16 or 22 by
            // the foot flag read above, and crouching 18 or 20; bit 0x10 gives the next higher
            // number.
            const int32_t n = (f & 8u) ? (crouch ? (other ? 18 : 20) : (other ? 16 : 22))
                                       : (crouch ? (other ? 19 : 21) : (other ? 17 : 23));
            m = get_side_motion(n, (msb & 0x08) != 0);
        } else {
            // A move without a direction is dropped here, so the test that follows starts nothing.
            f &= ~move_bit;
        }
        if (f & move_bit) {
            set_mflag(s, 8, false);
            s.mhd.turn_angle = 0;
            // Bit 0x08 is copied into the mirror bit 0x04 before the motion starts: 0x08 becomes
            // 0x0C, and 0x04 alone becomes 0.
            s.mot.motion_state_bits = uint8_t((s.mot.motion_state_bits & ~0x04) | ((s.mot.motion_state_bits & 0x08) >> 1));
            // The new motion takes over at the current frame, so the stride goes on instead of
            // starting over. The request bit is cleared after it, so this happens once.
            set_motion(m, 0, s.mot.motion_frame, 1);
            f &= ~move_bit;
        }
    } else if (f & 0x80u) {
        // Removes bits 2, 8 and 0x10, so no new pair starts below; a pair already running is still
        // recognised by its motion id.
        f &= ~0x1Au;
    }
    if (crouch) {
        // A pair that holds the motion ends the step here. try_pair_motion2 also remembers the
        // side for the motion that may follow.
        if (attempt(cmn(14), cmn(13), 2u) || attempt(get_side_motion(20, b2), get_side_motion(18, b2), 8u) ||
            attempt(get_side_motion(21, b2), get_side_motion(19, b2), 0x10u))
            return;
    } else {
        if (attempt(cmn(12), cmn(15), 2u) || attempt(get_side_motion(16, b2), get_side_motion(22, b2), 8u) ||
            attempt(get_side_motion(17, b2), get_side_motion(23, b2), 0x10u))
            return;
    }
    const int32_t running = s.mot.motion_id;
    if (crouch) {
        const int32_t o = cmn(10);
        bool started = false;
        if (mflag(s, 13)) {
            if (s.mot.motion_state_bits & 0x02)
                set_motion(mflag(s, 15) ? cmn(7) : cmn(8), 0, 0.0f, 1);
            else if (aflag(s, 14))
                set_motion(cmn(8), 0, 0.0f, 1);
            else if (!sw)
                switch_motion(o, 1);
            else if (!a && !mflag(s, 67))
                switch_motion(o, 0);
            else if (mflag(s, 15)) {
                if (aflag(s, 0) && mflag(s, 44)) set_motion(cmn(7), 0, 0.0f, 1);
            } else {
                running == cmn(9) ? switch_motion(cmn(8), 1) : set_motion(cmn(8), 0, 0.0f, 1);
            }
        } else if (a) {
            switch_motion(o, 1);
        } else if (!sw || mflag(s, 67)) {
            set_motion(o, 0, 0.0f, 1);
            started = true;
        }
        sync_to_opponent_attack(opponent, started);
    } else if (mflag(s, 13)) {
        const int32_t o = cmn(11);
        if (aflag(s, 14))
            set_motion(o, 0, 0.0f, 1);
        else if (!a && !aflag(s, 67))
            switch_motion(o, 1);
        else if (sw)
            set_motion(o, 0, 0.0f, 1);
    } else if (s.mot.motion_state_bits & 0x02) {
        set_motion(mflag(s, 15) ? cmn(4) : cmn(5), 0, 0.0f, 1);
    } else if (aflag(s, 14)) {
        set_motion(cmn(5), 0, 0.0f, 1);
    } else if (a) {
        switch_motion(cmn(11), 0);
    } else if (mflag(s, 15)) {
        if (aflag(s, 0) && mflag(s, 44)) set_motion(cmn(4), 0, 0.0f, 1);
    } else {
        running == cmn(6) ? switch_motion(cmn(5), 1) : set_motion(cmn(5), 0, 0.0f, 1);
    }
    // state_kind2 reads flag 4 of the step just left to decide whether to choose its motion again.
    if (s.mot.motion_state_bits & 0x10) f &= ~4u;
}

// ---- state handler: stagger with turn-outs ----

void RobImpl::state_kind19()
{
    RobState& s = state;
    RobActionSlot& cur = s.action.slots[0];
    uint32_t& f = cur.request.flags;
    const int32_t v = cur.request.value;
    uint8_t& sub = s.action.action_substate;
    const bool side = (s.mot.motion_state_bits & 0x04) != 0;
    const int32_t own_side = s.results.rel_flags[0] & 1;
    auto cmn = [this](int32_t n) { return get_motion_for_action(n); };
    auto start = [this](int32_t m) { set_motion(m, 0, 0.0f, 1); };
    auto at_recover = [&] { return s.mot.motion_frame >= s.mhd.recover_frame; };
    // Sub-states: 1 and 2 wait for the opponent to come in reach, 3 is the turn to a side, 4 to 6
    // play a motion to its recovery, and 7 and 8 lead out. The request flags remember what has
    // been done: 2 after the close reaction, 4 after the first answer, 0x10 and 0x20 for the side.
    switch (sub) {
    case 0: {
        int32_t m = cur.value;
        uint8_t option = cur.flag;
        if (m == -1) {
            option = 0;
            // Characters may lack the special motions, so the choice falls back from 191 or 192 to
            // action 56. The option belongs to the requested motion and is dropped with it.
            m = v == 1 ? cmn(191) : v == 6 ? cmn(192) : -1;
            if (m == -1) m = cmn(56);
        }
        set_motion(m, option, 0.0f, 1);
        f |= 1u;
        sub = 1;
        return;
    }
    case 1:
    case 2:
        if (!mflag(s, 0)) {
            const RobState* o = opponent ? &opponent->state : nullptr;
            if (o && (o->results.rel_flags[0] & 0x40) && !(o->results.rel_sector & 0x03) && !own_side) {
                if ((f & 8u) || s.results.opponent_distance < 1.3f) {
                    const bool w = (f & 0x10u) || (v != 3 && !(f & 0x20u));
                    // Gives 201 when the wanted side and the mirror bit differ, otherwise 202;
                    // sub-state 3 makes the same choice in another form.
                    const int32_t m = cmn(201 + (side != !w ? 1 : 0));
                    if (m != -1) {
                        start(m);
                        f = (f & ~0x31u) | (w ? 0x10u : 0x20u);
                        sub = 3;
                        return;
                    }
                }
                if (s.results.opponent_distance < 1.4f) {
                    // Flag 4 says one answer has already been played, so the second time the
                    // way-out motion is started and the action ends.
                    if (f & 4u) {
                        const int32_t m = cmn(194 + own_side);
                        if (m != -1) {
                            start(m);
                            cur.kind = 0;
                            return;
                        }
                    } else {
                        const RobState& op = opponent->prev_state;
                        const bool low = op.place.base_position[1] - op.place.floor_height < 0.6f;
                        int32_t m = -1;
                        // Action 200 is for an opponent who is going down or lying with the base
                        // less than 0.6 above the floor; others get 198 or 199 by side.
                        if (!mflag(op, 17) && ((mflag(op, 11) || mflag(op, 34)) || ((mflag(op, 10) || op.head.posture_b == 3) && low))) {
                            m = cmn(200);
                        } else {
                            bool d = v != 3 || op.action.slots[0].kind == 19;
                            if (side) d = !d;
                            m = cmn(d ? 198 : 199);
                        }
                        if (m != -1) {
                            start(m);
                            f = (f & ~1u) | 4u;
                            sub = 4;
                            return;
                        }
                    }
                }
            }
            if (f & 8u) {
                sub = 7;
                return;
            }
            if (s.results.opponent_distance < 1.5f) {
                // Flag 1 is set at the start and cleared by the first loop or reaction, so the
                // action is 197 at first and 196 later. Without such a motion the fighter turns
                // out.
                const int32_t m = cmn(196 + int32_t(f & 1u));
                if (m == -1) {
                    sub = 7;
                } else {
                    start(m);
                    f = (f & ~5u) | 2u;
                    sub = 5;
                }
                return;
            }
        }
        if (s.mot.motion_state_bits & 0x01) {
            const int32_t m = cmn(193);
            start(m != -1 ? m : cmn(56));
            f &= ~1u;
        }
        return;
    case 3: {
        if (mflag(s, 0)) return;
        // Values 2, 4 and 7 ask for one side, 3, 5 and 8 for the other; any other value keeps the
        // side remembered in the flags.
        const bool w = (v == 2 || v == 4 || v == 7) ? true : (v == 3 || v == 5 || v == 8) ? false : !(f & 0x20u);
        const int32_t d = w != side ? 201 : 202;
        // A new motion starts only when the wanted side is not the one already held. Actions 203
        // and 204 are the turns for 201 and 202; without a turn motion the side motion itself is
        // started and the sub-state stays 3.
        if (cmn(d) != -1 && !(f & (w ? 0x10u : 0x20u))) {
            const int32_t turn = cmn(d + 2);
            start(turn != -1 ? turn : cmn(d));
            f = (f & ~0x30u) | (w ? 0x10u : 0x20u);
            if (turn != -1) sub = 6;
            return;
        }
        if (s.mot.motion_state_bits & 0x01) start(s.mot.motion_id);
        if (s.results.opponent_distance > 2.5f && !(f & 8u)) {
            sub = (f & 2u) ? 2 : 1;
            f &= ~0x30u;
        }
        return;
    }
    case 4:
        if (at_recover()) sub = (f & 2u) ? 2 : 1;
        return;
    case 5:
    case 6:
        if (at_recover()) sub = 2;
        return;
    case 7: {
        if (mflag(s, 0)) return;
        const int32_t m = cmn(194 + own_side);
        if (m != -1) start(m);
        sub = 8;
        return;
    }
    case 8:
        // Until attack_start the way out may still follow a change of side: the other motion is
        // put in at the same frame, so nothing is replayed. From that frame on the action is over.
        if (s.mot.motion_frame < s.mhd.attack_start) {
            const int32_t m = cmn(194 + own_side);
            if (m != -1 && m != s.mot.motion_id) set_motion(m, 0, s.mot.motion_frame, 0);
        } else {
            cur.kind = 0;
        }
        return;
    default:
        return;
    }
}
