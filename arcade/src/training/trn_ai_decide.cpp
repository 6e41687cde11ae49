// The dummy's decision layer: the situation word rebuilt every update, and the rules by mode and
// settings that start the actions.
#include "arcade/src/motion/mhd_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/training/trn_ai.h"
#include "arcade/src/training/trn_ai_state.h"
#include "port/random_stream.h"

// Chooses which action the dummy runs. update_status turns the motion, state and hit data of both
// fighters into one status word, decide picks rules by mode, and the check and react methods start
// actions by number for TrnAIActCtx::run to play. The rules read status, and decide_free also
// compares it with prev_status, so the word must be rebuilt before decide. Rules go through
// start_if_idle where an earlier choice should stand, and through start_action where they may
// interrupt it.
void TrnAIMain::update_status()
{
    // The idle bit is the one part carried over; the other bits are worked out from zero each
    // time.
    const uint32_t idle_bit = status & kTrnIdle;
    uint32_t w = 0;
    const RobDetail& o = *own;
    const float frame = o.get_motion_frame();
    const float recover = o.get_recover_frame();
    const uint8_t* msf = o.get_motion_state_flags();
    if (trn_mflag(o, 11)) w |= 0x01;
    if (trn_mflag(o, 10) || trn_mflag(o, 11) || trn_mflag(o, 17)) w |= 0x02;
    if (trn_mflag(o, 17)) w |= 0x04;
    if (trn_mflag(o, 17)) {
        const bool flag16 = (o.get_action_flags()[0] & (1u << 16)) != 0;
        // The added 1 sets the bit one frame early: with a recover frame of 30 it is set from
        // frame 29.
        if (flag16 ? frame + 1.0f >= o.get_attack_end_frame()
                   : o.get_action_state() == 9 && frame + 1.0f >= recover)
            w |= 0x08;
    }
    if ((msf[0] & 0x01) && (msf[0] & 0x40)) w |= 0x10;
    if ((msf[0] & 0x08) || (msf[1] & 0x02)) w |= 0x20;
    if (o.get_ctrl_flag_bit0() || (!o.get_mhd_work()->nagenuke.empty() && frame < 4.0f)) w |= 0x40;
    if (trn_mflag(o, 0) || (o.get_state()->flags0 & 0x10)) w |= kTrnBusy;
    const uint32_t hold = trn_hold_word(o);
    // Reads kTrnBusy out of w, so it has to follow the line that sets it. With hold bit 0x2 the
    // stun must also end more than 3 frames before recovery: recover 40 at frame 20 needs stun
    // below 17.
    if (trn_mflag(o, 18) && hold != 0 && (w & kTrnBusy) &&
        (!(hold & 0x2) || o.get_stun_frames() < recover - frame - 3.0f))
        w |= 0x80;
    if (const RobDetail* p = o.get_opponent()) {
        const bool flag14 = (p->get_action_flags()[0] & (1u << 14)) != 0;
        const int32_t phase = p->get_attack_phase();
        if (flag14 && !(trn_mflag(*p, 14) && trn_mflag(*p, 15)) &&
            (phase == 0 || phase == 1 || (p->get_motion_flags()[3] & (1u << 30)) || trn_mflag(*p, 14)))
            w |= 0x200;
        if (p->get_motion_flags()[2] & (1u << 17)) w |= 0x400;
        // Comes after the 0x200 test because 0x800 marks opponent flag 14 without 0x200; the two
        // bits exclude each other.
        if (flag14 && !(w & 0x200)) w |= 0x800;
        if (*p->get_hit_attr() & 0x405) w |= 0x20000;
    }
    if (o.get_hit_info()[1] & 0x08) w |= 0x1000;
    // Set until 5 frames before recovery: a recover frame of 30 keeps it up while the frame is
    // below 25.
    if (trn_mflag(o, 0) && frame < recover - 5.0f) w |= 0x8000;
    status = w | idle_bit;
}

// Replaces whatever is running. Asking for the current action again skips the reset, so its step
// and frames carry on.
void TrnAIMain::start_action(int32_t n)
{
    if (action != n) reset_action();
    action = n;
    status &= ~kTrnIdle;
}

// start_action clears the idle bit, so among several of these calls in one update the first that
// fits wins. The order of the rules is therefore their priority.
void TrnAIMain::start_if_idle(int32_t n)
{
    if (idle()) start_action(n);
}

// Leaves kTrnIdle set, unlike start_action, so actions 0 and 12 give way to the next rule that
// fires.
void TrnAIMain::set_action_idle(int32_t n)
{
    if (!idle()) return;
    if (action != n) reset_action();
    action = n;
}

void TrnAIMain::decide()
{
    switch (mode) {
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
        // For these modes the mode number is also the action number.
        start_if_idle(mode);
        break;
    case 4:
    case 5:
    case 16:
        if ((status & 0x8000) || trn_mflag(*own, 10) || trn_mflag(*own, 11)) break;
        // Runs before the mode's own action so that walking in or fixing the side takes
        // precedence.
        check_approach(mode == 5 ? 1.8f : 2.0f);
        start_if_idle(mode == 16 ? 32 : mode);
        break;
    case 9:
        check_recovery();
        decide_free();
        break;
    case 10:
        check_recovery();
        break;
    case 14:
        if (trn_mflag(*own, 15) && (status & kTrnBusy) && own->get_action_state() == 11) start_if_idle(31);
        if ((status & 0x200) && !(status & 0x400)) start_if_idle(30);
        [[fallthrough]];
    case 13:
        if (!(status & kTrnBusy) && own->get_ai_distance_value() > 2.5f) start_if_idle(13);
        break;
    case 15:
        // Overwrites the setting on each update, so mode 15 uses 4 whatever was stored before.
        crumple = 4;
        if (status & 0x10) start_if_idle(28);
        break;
    default:  // 0, 1, 11, 12, 17, 18 and above
        set_action_idle(0);
        break;
    }
}

void TrnAIMain::check_approach(float limit)
{
    if ((status & 0x1000) && !trn_mflag(*own, 10) && !trn_mflag(*own, 11)) start_action(10);
    // Action 9 walks on to 1.0, well inside this limit, so small distance changes don't restart
    // it. In mode 5 a dummy at 1.9 starts walking and stops at 1.0.
    if (own->get_ai_distance_value() > limit) start_if_idle(9);
    // Last, and through start_action, so a wrong side overrides the two rules above. An
    // expected_stance of -1 turns the check off.
    if (expected_stance != -1 && trn_motion_side(*own) != expected_stance) start_action(11);
}

void TrnAIMain::check_recovery()
{
    if (status & 0x10) start_if_idle(28);
    if (own->get_action_state() == 9 && trn_head_kind(*own) <= 3 && !(status & 0x04)) start_if_idle(27);
    // The one rule besides action 25 that uses start_action: an escape has to break into a running
    // action.
    if (status & 0x40) start_action(26);
    if (status & 0x80) start_if_idle(29);
    // In mode 9 this also needs guard 0 or 1 and a nonzero reaction; other modes skip that
    // condition.
    if (!(status & (0x02 | kTrnBusy)) && (mode != 9 || ((guard == 0 || guard == 1) && reaction != 0)) &&
        (status & 0x1000) && (status & kTrnIdle))
        start_action(25);
    const int32_t s = own->get_action_state();
    if (s == 6 || s == 8 || s == 9 || s == 10 || ((status & kTrnBusy) && (status & 0x1000)))
        set_action_idle(12);
    else
        set_action_idle(0);
}

void TrnAIMain::decide_free()
{
    const int32_t s = own->get_action_state();
    if (guard == 2) {
        if (s == 2 || s == 4) start_if_idle(14);
        return;
    }
    if (guard >= 5 && guard <= 21) {
        // Compares the low byte of the current stance with the stance of the setting, so action 16
        // stops being started once they match. Guard 9, for example, wants stance 3.
        if ((s == 2 || s == 4) && trn_ai_get_stance_id(guard) != (own->get_kamae() & 0xFF)) start_if_idle(16);
        return;
    }
    const RobDetail* p = own->get_opponent();
    const float distance = own->get_ai_distance_value();
    // True only on the update where 0x200 appears. Reactions 9 to 11 draw then and keep pick_c, so
    // the choice can't flip during one attack.
    const bool rising = (status & 0x200) && !(prev_status & 0x200);
    if ((!(status & 0x02) && !(status & 0x04)) || (status & 0x08)) {
        if (!trn_mflag(*own, 6)) {
            switch (reaction) {
            case 0:
                if (guard == 3 && (status & 0x400)) start_if_idle(23);
                break;
            case 1:
                react_special();
                break;
            case 2:
            case 3:
                react_attack();
                break;
            case 4:
            case 5:
                // Opens 7 frames before the attack starts: a start of 16 lets action 19 begin from
                // frame 9.
                if (!(status & (0x400 | 0x8000 | 0x20000)) && p && distance < 2.5f && (status & 0x200) &&
                    p->get_motion_frame() >= p->get_attack_start_frame() - 7.0f)
                    start_if_idle(19);
                break;
            case 6:
            case 7:
                if (!(status & kTrnBusy) && p && distance < 2.5f && (status & 0x200) && p->get_motion_frame() > 2.0f)
                    start_if_idle(20);
                break;
            case 8:
                react_guard();
                break;
            case 9:
                if (rising) pick_c = random_one_in(2, 0) ? 8 : 1;
                if (pick_c == 8)
                    react_guard();
                else
                    react_special();
                break;
            case 10:
                if (rising) pick_c = random_one_in(2, 0) ? 8 : 2;
                if (pick_c == 8)
                    react_guard();
                else
                    react_attack();
                break;
            case 11:
                if (rising) pick_c = random_one_in(2, 0) ? 1 : 2;
                if (pick_c == 1)
                    react_special();
                else
                    react_attack();
                break;
            case 12:
                if (!(status & (0x8000 | 0x20000)) && p && (status & 0x200) && p->get_motion_frame() > 2.0f)
                    start_if_idle(24);
                break;
            default:
                if (reaction >= 13 && reaction <= 21) {
                    if (trn_mflag(*own, 15) && (status & kTrnBusy) && s == 11) start_if_idle(22);
                    react_guard();
                }
                break;
            }
        }
    }
    if (!(status & kTrnBusy)) {
        // Placed before the approach, so with guard 1 the dummy takes action 15 and doesn't walk
        // in.
        if (guard == 1) start_if_idle(15);
        if (reaction != 0 && distance > 2.5f) start_if_idle(13);
    }
}

void TrnAIMain::react_attack()
{
    if ((status & 0x200) && !(status & 0x400))
        start_if_idle(18);
    else if (guard == 3 && (status & 0x400))
        start_if_idle(23);
}

// True means that action 21 was the choice, even if start_if_idle found the dummy occupied. The
// guard 3 branch returns false although it may start action 23.
bool TrnAIMain::react_guard()
{
    if (guard == 3 && (status & 0x200)) {
        start_if_idle(23);
        return false;
    }
    if (((status & 0x200) && !(status & 0x400)) || guard == 1) {
        start_if_idle(21);
        return true;
    }
    return false;
}

void TrnAIMain::react_special()
{
    // Without a fighter the number 21 is used, which matches none of the characters tested below.
    const int32_t chara = fighter ? fighter->chara_id : 21;
    const bool stance0 = (own->get_kamae() & 0xFF) == 0;
    if ((chara == 6 || ((chara == 12 || chara == 20) && stance0)) && guard != 1 && (status & 0x200) &&
        !(status & 0x400)) {
        start_if_idle(17);
        return;
    }
    if (guard == 3 && (status & 0x400)) start_if_idle(23);
}
