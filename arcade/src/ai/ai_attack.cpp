// The attack states of a driving brain: "STROKE" plays the chosen command, watches its hit and
// applies its follow-up; "AI COMBO" plays a learned combo; "AI EXTRAMOVE" follows a special
// motion of the character.
#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_choice.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/random_stream.h"

namespace {

bool bit(uint32_t word, int32_t n) { return (word >> n & 1u) != 0; }

// The opponent's attack starts in more than 1 and at most 3 frames, at close range.
bool attack_start_window(const AiBrain* b)
{
    const RobDetail* o = b->op();
    if (!o) return false;
    const uint32_t* af = o->get_action_flags();
    if (!bit(af[0], 14) || bit(af[2], 17)) return false;
    if (b->own->get_ai_distance_value() > 1.6f) return false;
    // With a start frame of 12, motion frame 10 leaves 2 and passes, 9 leaves 3 and still passes,
    // while 11 leaves 1 and is too late.
    const float until = o->get_attack_start_frame() - o->get_motion_frame();
    return until > 1.0f && until <= 3.0f;
}

}  // namespace

// The base d is spread by -2 to +2, so d = 4 gives 2 to 6 frames, while d = 1 can land on -1 or 0
// and then means no delay at all, even during stun or recovery.
void AiBrain::attack_delay()
{
    const int32_t d = params.level.p[7];
    if (d == 0) {
        attack_delay_frames = 0;
        return;
    }
    int32_t c = d + int32_t(random_u32(0) % 5) - 2;
    if (c <= 0) {
        attack_delay_frames = 0;
        return;
    }
    const float stun = own->get_stun_frames();
    if (stun != 0.0f)
        c += ai_to_i16(stun);
    else if (own->get_motion_flags()[0] & 1u)
        c += ai_to_i16(own->get_recover_frame() - own->get_motion_frame());
    attack_delay_frames = int16_t(c > 32767 ? 32767 : c);
}

// Returns -1 when no follow-up is pending and 0 otherwise. Codes 3 to 6 and 11 act once and clear
// themselves; 7 to 10 and 12 stay set for end_follow_up to drop.
int32_t AiBrain::apply_follow_up()
{
    switch (follow_up) {
    case 0: return -1;
    case 3: extra_bits = 0x100; follow_up = 0; break;
    case 4: extra_bits = 0x120; follow_up = 0; break;
    case 5:
    case 6: extra_bits = 0; follow_up = 0; break;
    case 7: extra_bits = 0x2; break;
    case 8: extra_bits = 0x4; break;
    case 9: extra_bits = 0x6; break;
    case 10: extra_bits = 0x5; break;
    case 11: set(15); follow_up = 0; break;
    case 12: break;
    default: follow_up = 0; return -1;
    }
    return 0;
}

int32_t AiBrain::end_follow_up()
{
    const uint8_t code = follow_up;
    follow_up = 0;
    // Only the codes that stay pending have their bits removed here; bits from 3 or 4 remain,
    // because apply_follow_up has already zeroed the code.
    if (code >= 7 && code <= 10) extra_bits = 0;
    return code == 0 ? -1 : 0;
}

// Returns 0 while watching, 1 on the single call that completes a result, and -1 afterwards,
// because step 255 reads as -1 in int8_t. Callers re-arm it by zeroing both hit_check_step and
// hit_result.
int32_t AiBrain::hit_check()
{
    if (int8_t(hit_check_step) < 0) return -1;
    if (own->get_action_state() == 5 && snapshot->action_state != 5) {
        hit_result = 1;
        hit_check_step = 255;
        return 1;
    }
    const uint32_t* mf = own->get_motion_flags();
    const float frame = own->get_motion_frame();
    if (hit_check_step == 0) {
        if (!bit(mf[0], 14) && !(bit(mf[2], 17) && frame == own->get_attack_start_frame())) return 0;
        hit_check_step = 1;
    }
    if (hit_check_step == 1) {
        if (bit(mf[2], 17)) {
            if (frame != own->get_attack_end_frame()) return 0;
        } else if (bit(mf[0], 14)) {
            const uint32_t a = *own->get_hit_attr();
            // Results are OR-ed over the frames of the attack, so a contact seen once is kept.
            // Bits 18, 2, 6 and 1 count only together with bit 0: bits 0 and 2 give 0x1 | 0x38 =
            // 0x39.
            if (bit(a, 0)) {
                hit_result |= 0x1u;
                if (bit(a, 18)) hit_result |= 0x4u;
                if (bit(a, 2)) hit_result |= 0x38u;
                if (bit(a, 6)) hit_result |= 0x40u;
                if (bit(a, 1)) hit_result |= 0x80u;
            }
            if (bit(a, 13)) hit_result |= 0x2u;
            if (bit(a, 10)) hit_result |= 0x100u;
            return 0;
        }
        hit_check_step = 2;
    }
    if (!(hit_result & 0x103u)) hit_result |= 0x200u;
    hit_check_step = 255;
    return 1;
}

// Returns 0 while running, 1 when finished, 2 when a learned combo takes over and -1 when the
// attack is given up. Step 0 plays and watches, 1 waits for progress, 2 runs the guard tap and 3
// waits until the character can act; steps 1 to 3 can follow one another within one call.
int32_t AiBrain::attack_step()
{
    if (ai_combo_try(this)) {
        end_follow_up();
        repeat_count = 0;
        attack_step_no = 255;
        return 2;
    }
    if (const AiInputStep* follow = ai_choose_follow_up(this)) {
        clear_output();
        clear(3);
        sequence = nullptr;
        sequence_frames = 0;
        set(2);
        // The old sequence is already dropped; the step and the hit watch restart only if
        // start_sequence returns 0, and repeat_count carries over.
        if (start_sequence(follow) == 0) {
            hit_check_step = 0;
            attack_step_no = 0;
            hit_result = 0;
            clear(15);
        }
    }
    if (attack_step_no == 0) {
        const int32_t s = sequence_step();
        const int32_t h = hit_check();
        // Each completed watch uses up one repeat: a repeat of 3 re-arms twice and moves on at the
        // third result, while 0 moves on during the first call.
        if (h == 1) --repeat_count;
        if (repeat_count > 0) {
            if (h == 1) {
                hit_check_step = 0;
                hit_result = 0;
            }
            if (s != 0) {
                apply_follow_up();
                if (command && (command->flags & 0x1000u)) {
                    disadvantage = 0;
                    repeat_count = 0;
                    attack_step_no = 3;
                } else if ((bit(own->get_motion_flags()[0], 12) && bit(snapshot->motion_flags[0], 12)) || free_frames > 10) {
                    return -1;
                }
            }
        } else {
            estimate_disadvantage(0);
            attack_step_no = 1;
        }
        return 0;
    }
    if (attack_step_no == 1) {
        const int32_t s = sequence_step();
        // Code 12 may go on before the input sequence has ended; other codes need both the end of
        // the sequence and progress.
        if (follow_up == 12) {
            if (!ai_attack_progress(this, true, s != 0)) return 0;
        } else {
            const bool progress = ai_attack_progress(this, false, s != 0);
            if (s == 0 || !progress) return 0;
        }
        apply_follow_up();
        // Must come after apply_follow_up, since code 11 sets bit 15 there and so skips the guard
        // tap.
        if (ai_sequence_follow(this, own->get_motion_id()) != -1 || has(15) || own->is_script_halted() ||
            (command && (command->flags & 0x7C0u))) {
            attack_step_no = 3;
            return 0;
        }
        set(2);
        start_guard_tap(false, follow_up == 12);
        clear_output();
        attack_step_no = 2;
    }
    if (attack_step_no == 2) {
        if (sequence_step() == 0) return 0;
        attack_step_no = 3;
    }
    if (attack_step_no == 3) {
        if (!can_act()) return 0;
        end_follow_up();
        attack_step_no = 255;
        return 1;
    }
    return -1;
}

int32_t AiBrain::choose_ex_attack()
{
    const AiCommand* chosen = ai_command_for_entry(this, ai_choose_ex_attack(this, extra_move_kind));
    if (chosen) {
        command = chosen;
        set(2);
        enter_state(kAiStroke);
    } else {
        disadvantage = 0;
        enter_state(kAiActSelect);
    }
    return 1;
}

int32_t ai_state_stroke(AiBrain* b)
{
    if (!b->command || !b->command->data) {
        b->switch_state(kAiActSelect);
        return 1;
    }
    if (b->sub_step == 0) {
        // Bit 19 is a one-shot request to start without delay, set below when the reaction to an
        // opponent's attack picks common command 12.
        if (b->has(19)) {
            b->clear(19);
            b->attack_delay_frames = 0;
        } else {
            b->attack_delay();
        }
        if (b->command == ai_common_command(1))
            b->set(12);
        else
            b->clear(12);
        const int32_t last = b->last_meaningful_state();
        if (last != kAiGdSuccess) b->noted_guard_motion = -1;
        if (last != kAiStroke) b->noted_attack_motion = -1;
        if (last != kAiYokeNext) b->noted_sidestep_motion = -1;
        b->sub_step = 1;
        return 0;
    }
    if (b->sub_step == 1) {
        // Decrements before testing, so a delay of 0 or 1 starts at once and 3 holds back for two
        // calls.
        if (--b->attack_delay_frames > 0) return 0;
        const AiCommandData* d = b->command->data;
        b->follow_up = d->follow_up;
        b->repeat_count = d->repeat;
        b->hit_result = 0;
        if (b->start_sequence(d->steps) == 0) {
            b->hit_check_step = 0;
            b->attack_step_no = 0;
            b->hit_result = 0;
            b->clear(15);
        }
        if (ai_is_fixed_common_motion(b)) b->output.word |= 0x7;
        b->sub_step = 2;
        return 0;
    }
    if (b->sub_step == 2) {
        switch (b->attack_step()) {
        case 0:
            if (b->command == ai_common_command(15) && attack_start_window(b)) {
                if (random_u32(0) % 100 < b->params.level.p[8]) {
                    b->choose_common(12);
                    b->set(19);
                } else {
                    b->choose_common(16);
                }
                b->enter_state(kAiStroke);
                return 1;
            }
            return 0;
        case -1: b->switch_state(kAiActSelect); return 1;
        case 2: b->switch_state(kAiCombo); return 1;
        default:
            // The old notes must be consumed before noted_attack_motion is overwritten; the test
            // then asks about the motion just used.
            b->habits.consume(0, b->noted_guard_motion);
            b->habits.consume(2, b->noted_attack_motion);
            b->habits.consume(3, b->noted_sidestep_motion);
            b->noted_attack_motion = b->own->get_motion_id();
            if (b->habits.test(2, b->noted_attack_motion))
                b->set(21);
            else
                b->clear(21);
            b->sub_step = 3;
            if (b->hit_result & 0x2u) b->disadvantage = -2;
            b->enter_state(kAiActSelect);
            return 1;
        }
    }
    if (b->hit_result & 0x2u) b->disadvantage = -2;
    b->enter_state(kAiActSelect);
    return 1;
}

int32_t ai_state_combo(AiBrain* b)
{
    if (b->sub_step == 0) {
        if (!b->combos.playing) {
            b->enter_state(kAiActSelect);
            return 1;
        }
        b->clear_output();
        b->set(2);
        b->set(3);
        b->sub_step = 1;
    }
    // When the inputs run out, the wait for can_act begins on the next call; if bit 3 is found
    // already cleared, it begins in this one.
    if (b->sub_step == 1) {
        if (b->has(3)) {
            if (b->combos.next_input(&b->output)) return 0;
            b->clear(2);
            b->clear(3);
            b->sub_step = 2;
            return 0;
        }
        b->sub_step = 2;
    }
    if (b->can_act()) {
        b->disadvantage = -2;
        b->enter_state(kAiActSelect);
        return 1;
    }
    return 0;
}

// Counting from sub_step 0, the sixth call sees 5 and leaves unless the character is in a fixed
// common motion; if it stays, the call that sees 40 leaves regardless.
int32_t ai_state_extra_move(AiBrain* b)
{
    if (b->sub_step == 40) return b->choose_ex_attack();
    if (b->sub_step == 5) {
        if (ai_is_fixed_common_motion(b))
            b->sub_step = 6;
        else
            return b->choose_ex_attack();
    } else {
        ++b->sub_step;
    }
    if (ai_combo_try(b)) {
        b->end_follow_up();
        b->repeat_count = 0;
        b->attack_step_no = 255;
        b->switch_state(kAiCombo);
        return 1;
    }
    if (ai_is_fixed_common_motion(b)) b->output.word |= 0x7;
    return 0;
}
