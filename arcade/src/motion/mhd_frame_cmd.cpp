// The frame commands of the motion headers: the runner and the commands that change the
// fighter's flags, counters, stun, damage and requests and fire the camera, effect and hit events.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/motion/frame_command_table.h"
#include "arcade/src/motion/mhd_block.h"
#include "arcade/src/motion/mhd_state.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_mot_tbl.h"
#include "arcade/src/rob/rob_sound.h"
#include "arcade/src/stage/stage_sound.h"
#include "port/hook.h"

using namespace mhd;

namespace {

int16_t s16(const void* p, size_t at) { return read<int16_t>(p, at); }
int32_t s32(const void* p, size_t at) { return read<int32_t>(p, at); }
uint32_t u32(const void* p, size_t at) { return read<uint32_t>(p, at); }

int32_t opponent_chara(const RobImpl* rob) { return rob->opponent ? rob->opponent->chara_id : kRobCharaNone; }

// `need` 0 or sharing a bit with the flags, and `not` 0 or sharing none.
bool need_and_not(uint32_t flags, uint32_t need, uint32_t not_bits)
{
    // Sharing one bit is enough on either side. Flags 0x5 with need 0x6 and no excluded bits pass
    // through bit 2, while an excluded mask of 0x1 rejects them.
    return (need == 0 || (need & flags) != 0) && (not_bits == 0 || (not_bits & flags) == 0);
}

// A whole frame for the command runner: NaN and huge frames end up at the limits. Not the 32-bit
// truncation (INT32_MIN for every frame past the range): a frame past 2^31 is after every
// command's frame, not before them.
int32_t whole_frame(float frame)
{
    // The test is written negated so that NaN, which fails every comparison, lands here too. The
    // bound 2147483520 is the largest float below 2^31, so the cast at the end stays in range.
    if (!(frame > -2147483520.0f)) return INT32_MIN;
    if (frame > 2147483520.0f) return INT32_MAX;
    return int32_t(frame);
}

}  // namespace

// ---- runner ----

void run_mhd_frame_cmds(MhdWork* work, RobImpl* rob, float frame)
{
    // Cleared on each run, even when the list is empty or finished, so that afterwards it tells
    // whether a command of this run set it, as the rearm commands do.
    work->cmd_fired = 0;
    // Without an opponent the fighter's own previous frame stands in for the opponent's.
    RobState* opp_prev = rob->opponent ? &rob->opponent->prev_state : &rob->prev_state;
    // The fighter also fills the block slots of the context, so the blocks that commands apply act
    // on the fighter's own state.
    MhdFrameCmdContext context{rob, &rob->state, opp_prev, rob, &rob->state, work};
    // The cursor lives in the work and survives between calls, so a command that has run is not
    // repeated on the next frame.
    const MhdFrameItem* e = work->cmd_cursor;
    if (!e || e->type < 0) return;
    const int32_t f = whole_frame(frame);
    for (;;) {
        // The cursor is read again on each pass and after each command, because a command can
        // reach the work and change it. While a command runs, the cursor still points at that
        // command's own item.
        e = work->cmd_cursor;
        // The list has to be sorted by frame, since the first later item ends the run and waits
        // for a following call. With items at 3, 7 and 12 and a frame of 7.9, f is 7: the first
        // two fire and the cursor rests on 12.
        if (e->frame > f) break;
        run_mhd_frame_cmd(&context, e->type, e, frame);
        e = work->cmd_cursor;
        if (!e) break;
        ++e;
        work->cmd_cursor = e;
        if (e->type < 0) break;
    }
}

// ---- context helpers ----

namespace {

// The hit flags a command tests: the copy the attack block saved while the attack of the
// motion starts after the command's frame.
uint32_t effective_hit_flags(const MhdFrameCmdContext* c, const MhdFrameItem* item)
{
    const MhdWork& w = *c->work;
    // For an attack that starts at 10, a command at frame 5 tests the saved copy, while one at
    // frame 10 or later tests the current flags.
    if (w.has_attack && w.attack_start > float(item->frame)) return hit_flags_prev(*c->state);
    return hit_flags(*c->state);
}

void opponent_stun(MhdFrameCmdContext* c, int32_t stun)
{
    // Negative stun is raised to 0. The hook fires with the fighter that gives the stun, even when
    // there is no opponent to receive it.
    if (c->rob->opponent) c->rob->opponent->set_stun_frames(float(std::max(stun, 0)));
    hook_call(kHookStunGiven, c->rob);
}

MhdBlockContext block_context(MhdFrameCmdContext* c) { return MhdBlockContext{c->block_rob, c->block_state, c->work}; }

void apply_block(MhdFrameCmdContext* c, int32_t type, const void* payload)
{
    if (!payload) return;
    MhdBlockContext b = block_context(c);
    // The table is indexed without a check, so callers must pass a type from 0 to 83 whose slot is
    // filled. The handler gets a null entry here, so a block used by a command must work from its
    // payload alone.
    mhd_block_table[type](&b, payload, nullptr);
}

// A counter command runs only under script control mode 4, outside the states that exclude it.
bool counter_allowed(MhdFrameCmdContext* c)
{
    const RobState& s = *c->state;
    const RobCtrlHandle* h = c->rob->ctrl_handle;
    // A fighter without a control handle counts as mode 1 and so never passes the test for mode 4.
    const int32_t mode = h ? h->get_control_mode() : 1;
    return mode == 4 && !(s.flags2 & 0x20) && !(s.header.hit_info[8] & 0x04);
}

// The mode of commands 15 and 16: 0 always, 1 and 2 on a received-hit bit, others never.
bool counter_mode_holds(MhdFrameCmdContext* c, int16_t mode)
{
    if (mode == 0) return true;
    if (mode == 1) return (hit_flags(*c->state) & 1u) != 0;
    if (mode == 2) return (c->state->header.hit_flags_ext & 0x04) != 0;
    return false;
}

}  // namespace

// ---- commands ----

void MhdFrameCmdContext::cmd_play_se(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    // An id of 0 means no sound.
    if (const int32_t id = s32(p, 0)) play_rob_se_by_id(id);
}

void MhdFrameCmdContext::cmd_play_voice(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const int32_t column = s32(p, 0);
    rob->play_voice(column);
    // Column 1024 plays its voice but skips the animation name lookup.
    if (column != 1024) rob->find_chara_anim_name(column);
}

void MhdFrameCmdContext::cmd_add_turn_angle(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const uint16_t angle = read<uint16_t>(p, 0);
    work->flags[0] |= 0x100;
    // The angle is 16 bits wide and wraps at a full turn. From 0x1000, adding 0x2000 gives 0x3000,
    // and on a mirrored fighter 0xF000. The flag above is raised even when the angle is 0.
    work->turn_angle = uint16_t(mirrored(*state) ? work->turn_angle - angle : work->turn_angle + angle);
}

void MhdFrameCmdContext::cmd_set_flag_bit(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const int32_t bit = s32(p, 0);
    // Only 0 to 127 address the four 32-bit flag words. Other numbers are dropped, as they would
    // write outside the array.
    if (bit >= 0 && bit < 128) set_bit_of(work->flags, bit, true);
}

void MhdFrameCmdContext::cmd_clear_flag_bit(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const int32_t bit = s32(p, 0);
    if (bit >= 0 && bit < 128) set_bit_of(work->flags, bit, false);
}

void MhdFrameCmdContext::cmd_toggle_side_flag(const void*, const MhdFrameItem*) { side_flags(*state) ^= 0x04; }

void MhdFrameCmdContext::cmd_clear_damage_accum(const void*, const MhdFrameItem*)
{
    damage_accum(*state) = 0.0f;
    // Sets bits 10 and 11. cmd_side_step prepares no step while the opponent's previous state
    // shows either of them.
    work->flags[0] |= 0xC00;
}

void MhdFrameCmdContext::cmd_play_se_camera_shake(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    if (const int32_t id = s32(p, 0)) play_rob_se_by_id(id);
    // The hook receives the address of this local, which is valid only during the call. It fires
    // even when the sound id is 0.
    int16_t value = s16(p, 4);
    hook_call(kHookFightCamera, &value);
}

void MhdFrameCmdContext::cmd_set_request_word(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const int16_t code = s16(p, 0);
    // Code 0 replaces the whole word with bit 0 and code 4 empties it, while code 1 clears bit 0
    // alone. Codes 5 to 15 set bits 3 to 13, so code 5 adds 0x8. Codes 16 and 17 set bits 15 and
    // 16, bit 14 has no code, and any other code leaves the word as it is.
    uint32_t& word = work->request_word;
    if (code == 0)
        word = 1;
    else if (code == 1)
        word &= ~1u;
    else if (code == 2)
        word |= 2u;
    else if (code == 3)
        word |= 4u;
    else if (code == 4)
        word = 0;
    else if (code >= 5 && code <= 15)
        word |= 1u << (code - 2);
    else if (code == 16)
        word |= 1u << 15;
    else if (code == 17)
        word |= 1u << 16;
}

void MhdFrameCmdContext::cmd_set_own_stun(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const uint32_t action = work->head_flags[0];
    // All four conditions must hold to skip the command. With attack kind 12 or 14 the stun is set
    // whatever the other bits say.
    const bool guarded = (action & 0x4000) && (hit_attr(*state) & 1u) && work->attack_kind != 12 &&
                         work->attack_kind != 14;
    if (guarded) return;
    rob->set_stun_frames(s16(p, 0));
    damage_accum(*state) = 0.0f;
    if (!(action & 0x400) && !(action & 0x100000) && work->head_word_b == 3) state->flags2 |= 0x10;
}

void MhdFrameCmdContext::cmd_self_damage(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    RobState& s = *state;
    RobImpl* partner = s.action.throw_partner;
    int16_t damage = s16(p, 0);
    // The partner only decides whether the modifier applies; its value comes from the opponent's
    // previous state.
    if (partner) damage = scale_by_percent_plus(damage, damage_mod(*opp_prev_state));
    if (action_state(s) == 6) damage = scale_by_one_and_quarter(damage, (action_word(s) & 0x100000) ? 1 : 0);
    s.action.hit_count = int16_t(s.action.hit_count + 1);
    s.action.damage = damage;
    // The accumulator and damage_aux take the damage before the combo scaling, while the fighter
    // loses the scaled amount. The hit count is raised first, so the summary below already
    // includes this hit.
    damage_accum(s) += float(damage);
    const bool flag20 = (work->flags[0] & 0x100000) != 0;
    const int16_t scaled = damage_scale(damage, s.action.combo_count, flag20 ? 1 : 0, 0);
    s.action.apply_damage = scaled;
    s.action.damage_aux = damage;
    rob->add_damage(scaled, 2);
    if (flag20) rob->set_sub_motion(rob->get_motion_for_action(360), 0.0f, -1.0f);
    // The player number comes from the throw partner, then from the opponent, and is -1 when there
    // is neither. The partner pointer in the summary stays null if there is no throw.
    const RobImpl* other = partner ? partner : rob->opponent;
    MhdHitSummary summary{partner, rob, scaled, s.action.hit_count, int16_t(s.header.combo_word),
                          int16_t(other ? other->player_index : -1)};
    hook_call(kHookHitSummary, &summary);
    // The header's hit_summary must have room for the 24 bytes of MhdHitSummary. The copy is made
    // after the hook returns.
    std::memcpy(s.header.hit_summary, &summary, sizeof(summary));
    s.header.hit_info[9] |= 0x80;
}

void MhdFrameCmdContext::cmd_set_camera_flags(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const uint32_t flags = u32(p, 0);
    work->camera_flags = flags;
    // The first bit of each pair wins.
    if (flags & 0x08)
        gamecam_set_hold(true);
    else if (flags & 0x10)
        gamecam_set_hold(false);
    // If neither bit of a pair is set, the camera keeps its setting. Flags of 0x60 turn this one
    // on, because 0x20 is tested first.
    if (flags & 0x20)
        gamecam_set_ignore_motion_hold(true);
    else if (flags & 0x40)
        gamecam_set_ignore_motion_hold(false);
    if (flags & 0x80)
        gamecam_set_custom_smoothing(true);
    else if (flags & 0x100)
        gamecam_set_custom_smoothing(false);
    // The smoothing value is passed on in every case, also when the flags leave custom smoothing
    // alone.
    gamecam_set_smoothing(read<float>(p, 4));
}

void MhdFrameCmdContext::cmd_request_throw_camera(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const RobCtrlHandle* own = rob->ctrl_handle;
    const RobCtrlHandle* other = rob->opponent ? rob->opponent->ctrl_handle : nullptr;
    // Either fighter's handle can block the scene with its flag bit 1. A missing handle blocks
    // nothing.
    if ((own && own->get_flag_bit1()) || (other && other->get_flag_bit1())) return;
    const uint32_t flags = u32(p, 4);
    const int32_t opponent_player = rob->opponent ? rob->opponent->player_index : rob->player_index;
    // Starts zeroed, so fields that are not filled below are 0.
    CutRequest request{};
    request.slot_a = rob->player_index;
    // Bit 0 of the flags puts the opponent in the second slot. Without the bit, or without an
    // opponent, both slots name this fighter.
    request.slot_b = (flags & 1) ? opponent_player : rob->player_index;
    request.uid = s32(p, 0);
    request.mirror_bit = mirrored(*state) ? 1 : 0;
    // Bit 1 of the flags inverts the side taken from the state: a state bit of 1 with flags 0x2
    // gives 0, and with flags 0 gives 1.
    request.side_bit = uint8_t((state->results.state_bits & 1) ^ ((flags >> 1) & 1));
    request.blend = uint8_t((flags >> 2) & 1);
    request.blend_frames = float(s32(p, 8));
    request.fov_frames = float(s32(p, 12));
    gamecam_request_scene(&request);
}

void MhdFrameCmdContext::cmd_add_counter(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    // The amount is a signed byte, so a negative payload lowers the counter.
    if (counter_allowed(this)) rob->add_counter(read<int8_t>(p, 0));
}

void MhdFrameCmdContext::cmd_sub_counter(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    // The payload holds the amount to take away, so 5 is passed on as -5.
    if (counter_allowed(this) && counter_mode_holds(this, s16(p, 0)))
        rob->add_counter(int8_t(-read<int8_t>(p, 2)));
}

void MhdFrameCmdContext::cmd_sub_opponent_counter(const void* p, const MhdFrameItem*)
{
    if (!p || !rob->opponent) return;
    // Both tests look at this fighter's own control mode and hit flags; only the result goes to
    // the opponent.
    if (counter_allowed(this) && counter_mode_holds(this, s16(p, 0)))
        rob->opponent->add_counter(int8_t(-read<int8_t>(p, 2)));
}

void MhdFrameCmdContext::cmd_attack_request(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    RobState& s = *state;
    const RobState& o = *opp_prev_state;
    const uint32_t a = u32(p, 0);
    const uint32_t b = u32(p, 4);
    // The command is a chain of refusals, and nothing is changed until all have passed. A distance
    // equal to the payload's limit still passes.
    if (opp_dist(s) > read<float>(p, 16)) return;
    // A running hit time refuses the request, unless bit 43 is set in the opponent's previous
    // flags. The same bit also lifts the head flag check further down.
    if (rob->get_hit_time() > 0.0f && !bit_of(o.mhd.flags, 43)) return;
    if (o.header.hit_info[8] & 0x04) return;
    if (!chara_in_mask(u32(p, 24), opponent_chara(rob))) return;
    if (bit_of(o.mhd.head_flags, 14) && !bit_of(o.mhd.flags, 43) && !bit_of(o.mhd.flags, 76)) {
        const bool in_attack = bit_of(o.mhd.flags, 1);
        // Refuses once the opponent's motion has reached half of its attack start. With a start of
        // 20, frame 9 passes and frame 10 does not; the small tolerance makes the exact half count
        // as reached.
        if (in_attack && o.mot.motion_frame - 0.5f * o.mhd.attack_start > -0.000001f) return;
        if (!in_attack && bit_of(o.mhd.flags, 14)) return;
    }
    const uint64_t hittable = s.header.hittable_bits;
    // The two payload words cover the low and high half of the 64-bit mask. One shared bit in
    // either half is enough.
    if (!(a & uint32_t(hittable)) && !(b & uint32_t(hittable >> 32))) return;
    uint32_t cls = u32(p, 20);
    // A payload that already has bit 0 or one of bits 12 to 15 keeps its class. Otherwise the
    // first matching group decides, so the order of the tests matters: a = 0x400 with b = 0 gives
    // 0x1000, and the request flags become 0x1800.
    if (!(cls & 0xF001u)) {
        if ((a & 0x24C0800Cu) || (b & 0x10u))
            cls |= 0x1;
        else if (a & (0x10C00u | 0x183000u))
            cls |= 0x1000;
        else if (a & 0x880200C0u)
            cls |= 0x2000;
        else if ((a & 0x10040300u) || (b & 0x1u))
            cls |= 0x4000;
    }
    RobRequest request;
    RobRequest::init(&request, 5);
    // Bit 15 of the class only keeps the derivation above from running and is removed here, so a
    // payload class of 0x8000 posts flags of 0x800.
    request.flags = (cls & ~0x8000u) | 0x800u;
    rob->post_request(5, s32(p, 8), &request, read<uint8_t>(p, 12) & 1);
    work->last_request[0] = a;
    work->last_request[1] = b;
    if (rob->ctrl_handle) rob->ctrl_handle->add_vm_counter();
}

void MhdFrameCmdContext::cmd_level_request(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    // Strictly below: with a request level of 3, a payload of 2 posts the request and 3 does not.
    // The second word must be 0 as well.
    if (!(read<uint16_t>(p, 0) < state->header.request_level && s16(p, 2) == 0)) return;
    RobRequest request;
    RobRequest::init(&request, 5);
    request.flags = 0x40;
    rob->post_request(5, s32(p, 4), &request, read<uint8_t>(p, 8) & 1);
}

void MhdFrameCmdContext::cmd_opponent_stun(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    const uint32_t hf = effective_hit_flags(this, item);
    if (need_and_not(hf, u32(p, 4), u32(p, 8)) && chara_in_mask(u32(p, 12), opponent_chara(rob)))
        opponent_stun(this, s16(p, 0));
}

void MhdFrameCmdContext::cmd_opponent_stun_unless_25_20(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    const uint32_t hf = effective_hit_flags(this, item);
    // Needs bits 25 and 20 both clear. The two commands that follow each need one of these bits,
    // so with both set either of them can act.
    if (!(hf & 0x2100000u) && need_and_not(hf, u32(p, 4), 0)) opponent_stun(this, s16(p, 0));
}

void MhdFrameCmdContext::cmd_opponent_stun_on_25(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    const uint32_t hf = effective_hit_flags(this, item);
    if ((hf & 0x2000000u) && need_and_not(hf, u32(p, 4), 0)) opponent_stun(this, s16(p, 0));
}

void MhdFrameCmdContext::cmd_opponent_stun_on_20(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    const uint32_t hf = effective_hit_flags(this, item);
    if ((hf & 0x100000u) && need_and_not(hf, u32(p, 4), 0)) opponent_stun(this, s16(p, 0));
}

void MhdFrameCmdContext::cmd_opponent_stun_to_attack_end(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    const RobState& o = *opp_prev_state;
    // Only extends a stun that is already there: the opponent's previous state must show at least
    // one hit and a stun other than 0.
    if (!state->header.hit_byte || o.action.hit_count < 1 || o.action.stun_frames == 0.0f) return;
    if (!chara_in_mask(u32(p, 4), opponent_chara(rob))) return;
    if (!need_and_not(state->header.hit_extra[0], u32(p, 0), 0)) return;
    // Widened to 64 bits because whole_frame can return the 32-bit limits, where the subtraction
    // could overflow. An attack end of 30.9 and a command at 12 give 18 frames; a result of 0 or
    // less leaves the stun alone and fires no hook.
    const int64_t stun = int64_t(whole_frame(work->attack_end)) - item->frame;
    if (stun > 0) opponent_stun(this, int32_t(std::min<int64_t>(stun, INT32_MAX)));
}

void MhdFrameCmdContext::cmd_set_stance(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const uint8_t stance = read<uint8_t>(p, 0);
    // A stance outside the character's stance table is ignored.
    if (!rob->chara_data || !rob->chara_data->kamae_records || stance >= get_cmn_kamae_count(rob->chara_id)) return;
    // The index and its record are set together, so that both describe the same stance.
    state->action.kamae = stance;
    state->action.kamae_record = rob->chara_data->kamae_records[stance];
}

void MhdFrameCmdContext::cmd_set_display_side(const void* p, const MhdFrameItem*)
{
    if (!p || !rob->disp) return;
    const int16_t side = s16(p, 0);
    // Sides 1 and 2 swap on a mirrored fighter. Any other value sets 0.
    const bool flip = mirrored(*state);
    if (side == 1)
        rob->disp->held_hand = flip ? 2 : 1;
    else if (side == 2)
        rob->disp->held_hand = flip ? 1 : 2;
    else
        rob->disp->held_hand = 0;
}

void MhdFrameCmdContext::cmd_play_wall_sound(const void*, const MhdFrameItem*) { play_stage_wall_sound(); }

void MhdFrameCmdContext::cmd_set_cmd_record(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    // Both masks must match, the first against this fighter's character and the second against the
    // opponent's. If one fails, the earlier record stays.
    if (!chara_in_mask(u32(p, 16), rob->chara_id) || !chara_in_mask(u32(p, 20), opponent_chara(rob))) return;
    MhdCmdRecord& r = work->cmd_record;
    r.frame = float(item->frame);
    r.value = s16(p, 0);
    r.byte = read<uint8_t>(p, 2);
    r.a = s32(p, 4);
    r.b = s32(p, 8);
    // The state words are captured as they are when the command fires; later changes to the header
    // do not reach the record.
    r.state_word_a = state->header.state_word_a;
    r.c = s32(p, 12);
    r.state_word_b = state->header.state_word_b;
}

void MhdFrameCmdContext::cmd_rearm_attack(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    // The reset runs before the new values and the block are written, so it cannot undo them.
    work->reset_attack();
    rob->clear_hit_stop_bit();
    work->rearm_a = s16(p, 0);
    work->rearm_b = s16(p, 2);
    work->cmd_fired = 1;
    // The payload begins with the two rearm words, and the data for block 3 follows at byte 4.
    apply_block(this, 3, static_cast<const uint8_t*>(p) + 4);
    work->flags[3] |= 0x40000000u;
}

void MhdFrameCmdContext::cmd_rearm_or_count_attack(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    // While the low check bit is set, the attack is only counted and its data stay as they are.
    // Otherwise the whole rearm runs and the count is not raised here.
    if (hit_check(*state) & 1)
        work->attack_count += 1;
    else
        cmd_rearm_attack(p, item);
    work->cmd_fired = 1;
}

// This and the following one-line commands hand their payload unchanged to the handler of the
// block type, so a block can also take effect in the middle of a motion. apply_block drops a null
// payload.
void MhdFrameCmdContext::cmd_apply_block_4(const void* p, const MhdFrameItem*) { apply_block(this, 4, p); }
void MhdFrameCmdContext::cmd_apply_block_5(const void* p, const MhdFrameItem*) { apply_block(this, 5, p); }
void MhdFrameCmdContext::cmd_apply_block_6(const void* p, const MhdFrameItem*) { apply_block(this, 6, p); }
void MhdFrameCmdContext::cmd_apply_block_7(const void* p, const MhdFrameItem*) { apply_block(this, 7, p); }
void MhdFrameCmdContext::cmd_apply_block_8(const void* p, const MhdFrameItem*) { apply_block(this, 8, p); }
void MhdFrameCmdContext::cmd_apply_block_9(const void* p, const MhdFrameItem*) { apply_block(this, 9, p); }
void MhdFrameCmdContext::cmd_apply_block_10(const void* p, const MhdFrameItem*) { apply_block(this, 10, p); }
void MhdFrameCmdContext::cmd_apply_block_11(const void* p, const MhdFrameItem*) { apply_block(this, 11, p); }
void MhdFrameCmdContext::cmd_apply_block_12(const void* p, const MhdFrameItem*) { apply_block(this, 12, p); }
void MhdFrameCmdContext::cmd_apply_block_13(const void* p, const MhdFrameItem*) { apply_block(this, 13, p); }
void MhdFrameCmdContext::cmd_apply_block_14(const void* p, const MhdFrameItem*) { apply_block(this, 14, p); }
void MhdFrameCmdContext::cmd_apply_block_52(const void* p, const MhdFrameItem*) { apply_block(this, 52, p); }
void MhdFrameCmdContext::cmd_apply_block_58(const void* p, const MhdFrameItem*) { apply_block(this, 58, p); }
void MhdFrameCmdContext::cmd_apply_block_65(const void* p, const MhdFrameItem*) { apply_block(this, 65, p); }

void MhdFrameCmdContext::cmd_set_sub_motion(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    rob->set_sub_motion(s32(p, 0), float(s32(p, 8)), -1.0f);
}

void MhdFrameCmdContext::cmd_set_hit_time(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    // Bit 0x40 in the opponent's previous state refuses the command before any payload condition
    // is read.
    if (opp_prev_state->flags2 & 0x40) return;
    const uint32_t hf = effective_hit_flags(this, item);
    // Bit 0 of the byte at 12 must be set in addition to the flag masks. A negative time is raised
    // to 0.
    if (need_and_not(hf, u32(p, 4), u32(p, 8)) && (read<uint8_t>(p, 12) & 1))
        rob->set_hit_time(float(std::max<int16_t>(s16(p, 0), 0)), 1);
}

void MhdFrameCmdContext::cmd_set_req_record(const void* p, const MhdFrameItem* item)
{
    if (!p) return;
    const int16_t end = s16(p, 0);
    const float b = read<float>(p, 8);
    // A negative end stands for the motion's frame count: -1 in a motion of 40 frames gives 40.
    // The signed value at 8 changes its sign on a mirrored fighter.
    work->req_record = MhdReqRecord{float(item->frame), end < 0 ? work->frame_count : float(end), s32(p, 4),
                                    mirrored(*state) ? -b : b, s32(p, 12), s32(p, 16)};
}

void MhdFrameCmdContext::cmd_set_hit_request(const void* p, const MhdFrameItem*)
{
    if (!p) return;
    const float b = read<float>(p, 4);
    // The window is the attack's own, so the attack has to be set up before this command fires. A
    // negative attack end extends it to the motion's frame count.
    const float end = work->attack_end < 0.0f ? work->frame_count : work->attack_end;
    work->hit_request = MhdReqRecord{work->attack_start, end, s32(p, 0), mirrored(*state) ? -b : b, s32(p, 8),
                                     s32(p, 12)};
    int32_t player = rob->player_index;
    // Called after the record is complete, so a hook that looks up the player's work finds the new
    // request.
    hook_call(kHookHitRequest, &player);
}
