// The defending states of a driving brain: choosing a defence, guarding while watching the
// opponent's attack, sidestepping, throw escapes, and coming back from hits, throws and falls.
#include <algorithm>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_choice.h"
#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "fw/prj/prj_round.h"
#include "port/random_stream.h"

namespace {

bool bit(uint32_t word, int32_t n) { return (word >> n & 1u) != 0; }

// Sorts attack kinds by the guard height they need: these lead to flag 4, those of
// crouching_kind() to flag 5. A kind in neither list calls for no height.
bool standing_kind(int32_t k) { return k == 2 || k == 4 || k == 12 || k == 14; }
bool crouching_kind(int32_t k) { return k == 3 || k == 5 || k == 13; }

// The property words of a fighter's running motion that the guard states read.
uint32_t attack_property(const RobDetail* d) { return d ? d->get_state()->head.attack_state : 0; }
// Cast to unsigned so that bit() shifts a plain bit pattern. Without a fighter the word is 0 and
// its tests come out false.
uint32_t evade_property(const RobDetail* d) { return d ? uint32_t(d->get_state()->head.guard_side) : 0; }
uint32_t recovery_property(const RobDetail* d) { return d ? d->get_state()->head.guard_bits : 0; }

// A missing opponent counts as halted. The order protects the second test, which needs a fighter.
bool op_halted(const AiBrain* b) { return !b->op() || b->op()->is_script_halted(); }

uint8_t skill(const AiBrain* b) { return b->params.level.p[11]; }

void clear_height(AiBrain* b)
{
    b->clear(4);
    b->clear(5);
}

// While landing or thrown: a guard height when the landing allows one.
void landing_guard(AiBrain* b)
{
    // guard_output() is called for its effect as well as its result: with a height set it writes
    // the guard input, and -1 shows that one must still be drawn. The input for a newly drawn
    // height therefore appears on the next call.
    if (skill(b) >= 50 && bit(recovery_property(b->own), 0) && b->guard_output() == -1) b->set((random_u32(0) & 1u) ? 4 : 5);
}

}  // namespace

int32_t AiBrain::guard_output()
{
    if (!has(4) && !has(5)) return -1;
    // Must come before the output is written, because dropping a sequence clears the output.
    if (has(3)) drop_sequence();
    // Flag 5 decides when both heights are set.
    output.word = has(5) ? 0x21 : 0x1;
    return 0;
}

void AiBrain::mash_output()
{
    if (has(3)) drop_sequence();
    // The two directions alternate with the parity of the counter, so the input changes only when
    // mash_roll() has advanced it.
    output.word = (mash_counter & 1u) ? 0x201 : 0x101;
}

void AiBrain::mash_roll()
{
    // Skill sets the mashing speed: a skill of 50 advances the counter on about 40 calls in 100,
    // and the other calls repeat the last input.
    if (random_u32(0) % 100 < uint32_t(int32_t(float(skill(this)) * 0.8f))) ++mash_counter;
}

// Turns guard_kind into a height flag and returns the flag set, or 29 when the kind asks for none.
// In that case both flags stay clear: guard_output() writes nothing until ai_state_gd_start() or
// another caller sets a height.
int32_t AiBrain::set_guard_height(bool with_flag)
{
    if (has(4) && has(5)) clear(5);
    clear(4);
    clear(5);
    const int32_t k = guard_kind;
    if (standing_kind(k)) {
        set(4);
        return 4;
    }
    // With with_flag, kinds 1 and 7 are also met with flag 5. Without it, kind 1 gives 29.
    if (crouching_kind(k) || (with_flag && (k == 1 || k == 7))) {
        set(5);
        return 5;
    }
    return 29;
}

void AiBrain::rise_output()
{
    if (rise_kind == 0) return;
    if (has(3)) drop_sequence();
    // Presses on one frame in four, so that each press follows a release.
    const bool tap = frame_counter % 4 == 0;
    // The choice made by third_way() overrides rise_kind. With flag 9 the word is 0x24 on a tap
    // frame and 0x20 between taps; with flag 8 it is 0x4 and then 0.
    if (has(8) || has(9)) {
        output.word = (has(9) ? 0x20 : 0) | (tap ? 0x4 : 0);
        return;
    }
    int32_t lever = 0;
    if (rise_kind == 2)
        lever = 0x10;
    else if (rise_kind == 3)
        lever = 0x20;
    else if (rise_kind == 4)
        lever = (own->get_hit_info()[0] & 1u) ? 0x100 : 0x200;
    // rise_kind 1 leaves the lever at 0, so it gives bare taps of 0x1.
    output.word = lever | (tap ? 0x1 : 0);
}

int32_t ai_state_defense(AiBrain* b)
{
    const int32_t last = b->last_meaningful_state();
    // Character 12 is exempt: it may go on defending with a stance above 0, while others are sent
    // to kAiAttack.
    if (b->own->get_chara_id() != 12 && b->own->get_kamae() > 0) {
        b->enter_state(kAiAttack);
        return 1;
    }
    const float dist = b->own->get_ai_distance_value();
    if (b->own->get_hit_info()[0] & 1u) {
        if (b->act_on_defence()) return 1;
        if (random_u32(0) & 1u) {
            b->enter_state(kAiAttack);
            return 1;
        }
        if (dist >= 1.8f) {
            b->enter_sidestep(1);
            return 1;
        }
    } else {
        // Coming from kAiUkemi, the opponent's attack is considered even when the disadvantage is
        // 8 or more.
        if (b->disadvantage < 8 || last == kAiUkemi) {
            const int32_t k = b->opponent_attack_kind();
            if (k != 255 && random_u32(0) % 5 != 0) {
                b->guard_kind = uint8_t(k);
                // If the kind asks for no height, both flags end up clear and, as enter_guard() is
                // told to keep them, ai_state_gd_start() draws one.
                b->set_guard_height(false);
                b->enter_guard(0, 0, -1);
                return 1;
            }
            if (last == kAiUkemi && dist < 1.8f) {
                // One draw splits three ways by its low two bits: 2 strikes with common command 1,
                // 3 sidesteps, and 0 or 1 guards, so guarding is twice as likely as either of the
                // others.
                const uint32_t c = random_u32(0);
                if (c & 2u) {
                    if ((c & 3u) == 2u) {
                        b->choose_common(1);
                        b->enter_state(kAiStroke);
                    } else {
                        b->enter_sidestep(1);
                    }
                } else {
                    // Flag 25 shortens guard_kind_hold by five in ai_state_gd_wait(), which drops
                    // the flag once it is used or no attack comes.
                    b->set(25);
                    b->enter_guard(1, 0, -1);
                }
                return 1;
            }
        }
        if (b->act_on_defence()) return 1;
    }
    b->enter_guard(1, 0, -1);
    return 1;
}

int32_t ai_state_gd_start(AiBrain* b)
{
    if (b->sub_step != 0) return 0;
    // A negative count is the callers' way to ask for the level's own guard time.
    if (b->guard_frames < 0) b->guard_frames = int16_t(b->params.level.guard_hold);
    // Without a height one is drawn, flag 5 three times in ten. The heights and guard_frames
    // survive enter_state(), so kAiGdWait finds them ready.
    if (!b->has(4) && !b->has(5)) b->set(random_u32(0) % 10 < 3 ? 5 : 4);
    b->enter_state(kAiGdWait);
    return 1;
}

namespace {

// The end of every "GD WAIT" frame that stays: mashing while the fighter is held.
int32_t gd_wait_end(AiBrain* b)
{
    // Runs after guard_output(), so the mashing input replaces the guard input for that frame.
    if (bit(b->own->get_motion_flags()[0], 18)) {
        b->mash_roll();
        b->mash_output();
    }
    return 0;
}

}  // namespace

int32_t ai_state_gd_wait(AiBrain* b)
{
    const RobDetail* o = b->op();
    const float dist = b->own->get_ai_distance_value();
    // Step 0 guards without having seen an attack, step 1 follows one until it is over, and step 2
    // waits until the fighter can act. Without an opponent, step 1 behaves like step 2.
    if (b->sub_step == 0) {
        const int32_t k = b->opponent_attack_kind();
        if (k == 255) {
            // No attack yet. When the time is up the state changes, but the rest of this step
            // still gives the guard input and kAiGdNext begins with the next frame.
            if (--b->guard_frames <= 0) {
                b->clear(25);
                b->enter_state(kAiGdNext);
            }
        } else {
            b->guard_kind = uint8_t(k);
            // A long hold means that the height already taken stays, right or wrong, unless one of
            // the choices below shortens the wait.
            b->guard_kind_hold = 99;
            if (b->has(25)) {
                b->guard_kind_hold -= 5;
                b->clear(25);
            }
            // Frames until the attack starts, less two, kept within 0 to 15. An attack starting at
            // frame 20 and seen at frame 8 gives 10.
            const float e = std::clamp(o->get_attack_start_frame() - o->get_motion_frame() - 2.0f, 0.0f, 15.0f);
            // If the brain decides to read the attack, the hold becomes that delay, and the height
            // is corrected shortly before the attack starts. Kinds in neither list keep the long
            // hold.
            if (standing_kind(k) ? ai_choose_stand_guard(b) : crouching_kind(k) && ai_choose_crouch_guard(b))
                b->guard_kind_hold = int16_t(prj::truncate_to_int32(e));
            b->clear(26);
            // Skill out of 120: at 60, half of the attacks may be answered by the sidestep further
            // down, which needs flag 26.
            if (random_u32(0) % 120 < skill(b)) b->set(26);
            b->sub_step = 1;
        }
        b->guard_output();
        return gd_wait_end(b);
    }
    if (b->sub_step == 1 && o) {
        const uint32_t* af = o->get_action_flags();
        b->clear(19);
        // Strikes first with common command 12 when the attack is close and no more than four
        // frames from starting. The draw comes last, so it is made only in frames where the other
        // conditions hold.
        if (bit(af[0], 14) && dist < 1.8f && !bit(af[2], 17) && o->get_attack_start_frame() <= o->get_motion_frame() + 4.0f &&
            random_u32(0) % 100 < b->params.level.p[8]) {
            b->set(19);
            // The height flags outlive a state change, so each way out of guarding clears them;
            // otherwise the next guard entered with clear_height 0 would take over the old height.
            clear_height(b);
            b->choose_common(12);
            b->enter_state(kAiStroke);
            return 0;
        }
        const int32_t k = b->opponent_attack_kind();
        if (k != 255 && k != b->guard_kind) {
            b->guard_kind = uint8_t(k);
            // The opponent has changed to another kind, so the reaction starts over with a delay
            // of 5 to 14 frames.
            b->guard_kind_hold = int16_t(random_u32(0) % 10 + 5);
        }
        const AiBrainSnapshot* os = b->op_snapshot();
        // Looked at once per motion, in the frame where it differs from the snapshot. If the habit
        // test passes, the entry is consumed and answered with common command 1; if not, the
        // motion is noted.
        if (k == 1 && b->has(5) && os && o->get_motion_id() != os->motion_id) {
            const int32_t m = o->get_motion_id();
            if (b->habits.test(1, m)) {
                b->habits.consume(1, m);
                clear_height(b);
                b->choose_common(1);
                b->enter_state(kAiStroke);
                return 0;
            }
            b->habits.note(1, m);
        }
        // From the moment the hold runs out, the height is set again from guard_kind in each
        // frame, so it follows later changes of kind.
        if (--b->guard_kind_hold <= 0) b->set_guard_height(false);
        const uint32_t* omf = o->get_motion_flags();
        const uint32_t attack = attack_property(o);
        // The test on frame_counter limits this to one frame in twenty, so a strike is not forced
        // at the first opening.
        if (skill(b) >= 50 && bit(af[0], 14) && dist < 1.8f && b->frame_counter % 20 == 0 && bit(omf[1], 4) && bit(attack, 3)) {
            clear_height(b);
            b->choose_common(1);
            b->enter_state(kAiStroke);
            return 0;
        }
        const uint32_t evade = evade_property(o);
        const int32_t ok = o->get_attack_kind();
        if (b->has(26) && bit(af[0], 14) && !bit(attack, 3) &&
            ((!bit(omf[1], 4) && os && bit(os->motion_flags[1], 4)) || (bit(evade, 12) && standing_kind(ok)) ||
             (bit(evade, 13) && crouching_kind(ok)))) {
            // Without either bit sidestep_side keeps its value, and 0 lets ai_state_yoke() draw
            // the side.
            if (bit(evade, 0))
                b->sidestep_side = 1;
            else if (bit(evade, 1))
                b->sidestep_side = 2;
            clear_height(b);
            b->set(18);
        }
        // Flag 18 holds the sidestep back until the last ten frames before the attack starts: for
        // a start at frame 25 it begins after frame 15. The height was cleared when the flag was
        // set, so there is no guard input in between.
        if (b->has(18) && o->get_motion_frame() > o->get_attack_start_frame() - 10.0f) {
            b->clear(18);
            b->enter_sidestep(1);
            return 0;
        }
        if (o->get_motion_frame() > o->get_attack_end_frame() &&
            (!bit(omf[0], 14) || op_halted(b) || o->get_motion_frame() + 4.0f >= o->get_recover_frame())) {
            // Close by, -7 leads to an attack; farther away, 0 leaves attack or defence to a coin
            // toss.
            b->disadvantage = dist < 1.8f ? -7 : 0;
            b->sub_step = 2;
        }
        // The attack flag has gone. Two times in three the guard starts afresh at the same height,
        // unless the opponent is halted; otherwise 0 replaces the value set just above.
        if (!bit(af[0], 14)) {
            if (!op_halted(b) && random_u32(0) % 3 != 0) {
                b->enter_guard(0, 0, -1);
                return 1;
            }
            b->disadvantage = 0;
            b->sub_step = 2;
        }
        b->guard_output();
        return gd_wait_end(b);
    }
    if (b->can_act()) {
        clear_height(b);
        b->enter_state(kAiActSelect);
        return 1;
    }
    return gd_wait_end(b);
}

int32_t ai_state_gd_next(AiBrain* b)
{
    if (b->sub_step == 0) {
        // guard_frames is reused as a short countdown: the guard input is given on this call and
        // the next, and the third call lets go.
        b->guard_frames = 2;
        b->sub_step = 1;
        b->guard_output();
        return 0;
    }
    if (b->sub_step == 1) {
        if (--b->guard_frames > 0) {
            b->guard_output();
        } else {
            // -2 rather than -1, since ai_state_act_select() would treat -1 as even.
            b->disadvantage = -2;
            b->sub_step = 2;
        }
        return 0;
    }
    if (b->can_act()) {
        clear_height(b);
        b->enter_state(kAiActSelect);
        return 1;
    }
    return 0;
}

int32_t ai_state_gd_success(AiBrain* b)
{
    const RobDetail* o = b->op();
    switch (b->sub_step) {
    case 0:
        b->clear(7);
        // Flag 7 records that the opponent is still in the attacking motion, in which case more
        // may follow and the state watches longer.
        if (o && bit(o->get_motion_flags()[0], 14) && !op_halted(b)) {
            b->set(7);
            b->estimate_disadvantage(1);
        }
        // Kept beyond this state: ai_state_yarare() notes it as a habit if the fighter is hit
        // after striking back.
        b->noted_guard_motion = o ? o->get_motion_id() : -1;
        if (b->habits.test(0, b->noted_guard_motion))
            b->set(20);
        else
            b->clear(20);
        // The first argument drops any running sequence before the tap takes its place.
        b->start_guard_tap(true, false);
        b->sub_step = 1;
        return 0;
    case 1:
        if (b->sequence_step() != 0) b->sub_step = 2;
        return 0;
    case 2:
        if (!b->can_act()) return 0;
        // With flag 7 set, steps 3 and 4 let two more frames pass, and the choice below is then
        // made with the opponent's current frame.
        if (b->has(7)) {
            b->sub_step = 3;
            return 0;
        }
        // Estimated again, because frames have passed since step 0.
        b->estimate_disadvantage(1);
        clear_height(b);
        b->enter_state(kAiActSelect);
        return 1;
    case 3: b->sub_step = 4; return 0;
    default: break;
    }
    const uint32_t r = random_u32(0);
    const bool past = !o || o->get_motion_frame() >= o->get_attack_end_frame();
    // Once the attack is over, half of the draws go on to act. While it still runs, acting also
    // needs flag 20 to be clear, so a motion recognised as a habit is guarded again.
    if ((past && (r & 1u)) || (!past && !b->has(20) && !(r & 1u))) {
        clear_height(b);
        b->enter_state(kAiActSelect);
        return 1;
    }
    if (!past) {
        b->clear(20);
        // The better of the level's and the personal percentage applies. On success the height is
        // matched to the attack, with kinds 1 and 7 included; on failure the old height stays.
        const int32_t chance = std::max(b->params.level.p[5], b->params.personal(5));
        if (int32_t(random_u32(0) % 100) < chance) {
            b->guard_kind = uint8_t(b->opponent_attack_kind());
            b->set_guard_height(true);
        }
    }
    b->enter_guard(0, 0, -1);
    return 1;
}

int32_t ai_state_yoke(AiBrain* b)
{
    if (b->sub_step == 0) {
        // Waits until five frames or fewer of stun or recovery remain: with recovery at frame 30
        // the input starts from frame 25. A disadvantage of 8 or more skips the wait.
        if (b->disadvantage < 8 && (b->own->get_motion_flags()[0] & 1u)) {
            const float stun = b->own->get_stun_frames();
            if (stun != 0.0f ? stun > 5.0f : b->own->get_motion_frame() + 5.0f < b->own->get_recover_frame()) return 0;
        }
        int32_t side = b->sidestep_side;
        if (side == 0) side = (random_u32(0) & 1u) ? 1 : 2;
        b->start_sidestep(b->sidestep_kind, side);
        b->sub_step = 1;
        // Reset so that the next sidestep draws its own side unless the guard state picks one.
        b->sidestep_side = 0;
    }
    if (b->sequence_step() != 0) {
        b->enter_state(kAiYokeNext);
        return 1;
    }
    return 0;
}

int32_t ai_state_yoke_next(AiBrain* b)
{
    // Lets three calls pass before the fighter's motion is examined.
    if (b->sub_step < 3) {
        ++b->sub_step;
        return 0;
    }
    if (b->sub_step == 3) {
        // -1 means that no opponent motion was sidestepped. It is replaced only when the fighter's
        // own motion passes the test below and there is an opponent.
        b->noted_sidestep_motion = -1;
        b->clear(22);
        if (ai_own_motion_is_common(b, 205, 206) && b->op()) {
            b->noted_sidestep_motion = b->op()->get_motion_id();
            if (b->habits.test(3, b->noted_sidestep_motion)) b->set(22);
        }
        b->sub_step = 4;
        return 0;
    }
    if (b->can_act()) {
        b->disadvantage = 0;
        b->sidestep_kind = 0;
        b->enter_state(kAiActSelect);
        return 1;
    }
    return 0;
}

int32_t ai_state_nagenuke(AiBrain* b)
{
    if (b->sub_step < 2) {
        ++b->sub_step;
        return 0;
    }
    if (bit(b->own->get_motion_flags()[0], 11)) {
        b->enter_state(kAiRise);
        return 0;
    }
    if (b->can_act()) {
        // Treated as even by ai_state_act_select(), so attack and defence are equally likely.
        b->disadvantage = -1;
        b->enter_state(kAiActSelect);
        return 1;
    }
    return 0;
}

int32_t ai_state_ai_nagenuke(AiBrain* b)
{
    if (b->sub_step == 0) {
        const int32_t slot = ai_throw_escape_slot(b);
        if (slot == 7 || !ai_choose_throw_escape(b, slot)) {
            // No escape is possible or chosen. Returning 1 lets the thrown state act within this
            // frame.
            b->switch_state(kAiNagerare);
            return 1;
        }
        b->throw_escape_choice = slot;
        b->clear_output();
        // Both flags are raised by hand although no sequence is loaded, and step 3 takes them down
        // again. The escape input itself goes out on the next two calls, at steps 1 and 2.
        b->set(2);
        b->set(3);
        b->sub_step = 1;
        if (b->monitor) {
            b->monitor->response_mark = 3;
            b->monitor->mark_timer = 30;
        }
        return 0;
    }
    if (b->sub_step <= 2) {
        b->output.word = ai_throw_escape_input(b->throw_escape_choice) | 0x3;
        ++b->sub_step;
        return 0;
    }
    if (b->sub_step == 3) {
        b->clear_output();
        b->clear(2);
        b->clear(3);
        b->sub_step = 4;
    }
    if (b->can_act()) {
        b->disadvantage = -2;
        b->enter_state(kAiActSelect);
        return 1;
    }
    return 0;
}

int32_t ai_state_yarare(AiBrain* b)
{
    const RobDetail* o = b->op();
    if (b->sub_step == 0) {
        b->estimate_disadvantage(1);
        b->clear(7);
        b->clear(13);
        if (o && bit(o->get_motion_flags()[0], 14) && !op_halted(b)) b->set(7);
        // Being hit after striking shows that the last choices were answered, so the motions
        // guarded, attacked and sidestepped are noted. The test passes when the strike was
        // interrupted directly, as switch_state() has just put it in the history.
        if (b->last_meaningful_state() == kAiStroke) {
            b->habits.note(0, b->noted_guard_motion);
            b->habits.note(2, b->noted_attack_motion);
            b->habits.note(3, b->noted_sidestep_motion);
        }
        b->sub_step = 1;
        return 0;
    }
    if (b->sub_step == 1) {
        b->sub_step = 2;
        return 0;
    }
    const uint32_t mf = b->own->get_motion_flags()[0];
    // Bit 10 is tested first, so a fighter with bits 9 and 10 both set goes to kAiYarareDown.
    if (bit(mf, 10)) {
        b->clear(7);
        b->enter_state(kAiYarareDown);
    } else if (bit(mf, 9)) {
        if (bit(mf, 23)) {
            b->set(7);
            // A fixed positive value, which makes ai_state_yarare_land() prefer acting over
            // guarding.
            b->disadvantage = 2;
            b->set(13);
        }
        b->enter_state(kAiYarareLand);
    } else {
        b->enter_state(kAiActSelect);
    }
    return 1;
}

int32_t ai_state_yarare_land(AiBrain* b)
{
    if (bit(b->own->get_motion_flags()[0], 18)) {
        b->mash_roll();
        b->mash_output();
        return 0;
    }
    landing_guard(b);
    if (!b->can_act()) return 0;
    // Cleared before the guard below is entered with its height kept, so ai_state_gd_start() draws
    // a new one.
    clear_height(b);
    if (b->has(7)) {
        const int32_t d = b->disadvantage;
        const uint32_t r = random_u32(0) & 3u;
        // With a positive disadvantage the fighter guards one time in four, otherwise three times
        // in four.
        if ((d > 0 && r == 0) || (d <= 0 && r != 0)) {
            b->enter_guard(0, 0, -1);
            return 1;
        }
    } else if (b->disadvantage < 8) {
        // Without flag 7 the estimate is brought up to date; values of 8 and more are left as they
        // are.
        b->estimate_disadvantage(1);
    }
    b->enter_state(kAiActSelect);
    return 1;
}

int32_t ai_state_yarare_down(AiBrain* b)
{
    const uint32_t mf = b->own->get_motion_flags()[0];
    const uint8_t ms = b->own->get_motion_state_flags()[0];
    if (bit(mf, 16)) {
        b->enter_state(kAiUkemi);
        return 0;
    }
    if (bit(mf, 11) && !(ms & 1u)) {
        b->enter_state(kAiRise);
        return 0;
    }
    if (!bit(mf, 10) && b->can_act()) {
        b->disadvantage = 2;
        b->enter_state(kAiActSelect);
        return 1;
    }
    if (b->sub_step == 0) {
        // 0 means no attempt to rise early; 1 to 3 pick the lever used below. The choice is made
        // once per fall.
        b->rise_tap_kind = ai_choose_rising(b) ? uint8_t(random_u32(0) % 3 + 1) : 0;
        b->sub_step = 1;
        return 0;
    }
    // Input starts when the second coordinate of the position is below 0.7 and state flag bit 0 is
    // set. The lever is held throughout, while 0x7 is added on one frame in four.
    if (b->sub_step == 1 && (ms & 1u) && b->own->get_position_ptr()[1] < 0.7f && b->rise_tap_kind != 0) {
        const int32_t lever = b->rise_tap_kind == 2 ? 0x10 : b->rise_tap_kind == 3 ? 0x20 : 0;
        b->output.word = lever | (b->frame_counter % 4 == 0 ? 0x7 : 0);
    }
    return 0;
}

int32_t ai_state_nagerare(AiBrain* b)
{
    const uint32_t mf = b->own->get_motion_flags()[0];
    if (bit(mf, 10)) {
        b->enter_state(kAiYarareDown);
        return 0;
    }
    if (bit(mf, 18)) {
        b->mash_roll();
        b->mash_output();
        b->set(13);
    }
    landing_guard(b);
    if (b->can_act()) {
        clear_height(b);
        b->disadvantage = 2;
        b->enter_state(kAiActSelect);
        return 1;
    }
    return 0;
}

int32_t ai_state_ukemi(AiBrain* b)
{
    if (!b->can_act()) return 0;
    // A positive value sends ai_state_act_select() to kAiDefense by default. ai_state_defense()
    // can still find kAiUkemi in the history, because the state in between is skipped there.
    b->disadvantage = 2;
    b->enter_state(kAiActSelect);
    return 1;
}

namespace {

void third_way(AiBrain* b)
{
    // Results other than 1 and 2 leave both flags as they were.
    const int32_t t = ai_choose_third(b);
    if (t == 1)
        b->set(8);
    else if (t == 2)
        b->set(9);
}

}  // namespace

int32_t ai_state_rise(AiBrain* b)
{
    // Two calls pass before a way of rising is drawn.
    if (b->sub_step < 2) {
        ++b->sub_step;
        return 0;
    }
    if (b->sub_step > 5) return 0;
    if (b->sub_step == 2) {
        b->rise_kind = 0;
        b->clear(8);
        b->clear(9);
        switch (random_u32(0) & 3u) {
        case 1: b->rise_kind = 2; break;
        case 2: b->rise_kind = 3; break;
        case 3: b->rise_kind = 4; break;
        default:
            b->rise_kind = 1;
            // Each way has a chance of one in four. For kind 1 the extra choice is made now and
            // shapes the rising input; for the other kinds it follows in step 3.
            third_way(b);
            break;
        }
        b->sub_step = 3;
    }
    if (b->sub_step == 3) {
        b->rise_output();
        const uint32_t mf = b->own->get_motion_flags()[0];
        // While bit 17 is clear and bit 11 set, the rising input is repeated on each call. With
        // both clear the rising is over.
        if (!bit(mf, 17)) {
            if (bit(mf, 11)) return 0;
            b->enter_state(kAiActSelect);
            return 1;
        }
        if (b->rise_kind != 1) third_way(b);
        // Without the extra choice there is no hit to wait for, so the state just waits until the
        // fighter can act.
        if (!b->has(8) && !b->has(9)) {
            b->sub_step = 5;
            return 0;
        }
        // The hit check starts from the beginning for this attack. Control runs on into step 4,
        // where rise_output() is called again and now follows flag 8 or 9.
        b->hit_check_step = 0;
        b->hit_result = 0;
        b->sub_step = 4;
    }
    if (b->sub_step == 4) {
        b->rise_output();
        if (b->hit_check() == 1) {
            // Mode 0 compares the fighter's own remaining recovery with the opponent's stun, which
            // is what counts after its own attack.
            b->estimate_disadvantage(0);
            b->sub_step = 5;
        }
        return 0;
    }
    if (b->can_act()) {
        b->enter_state(kAiActSelect);
        return 1;
    }
    return 0;
}

int32_t ai_state_ropework(AiBrain* b)
{
    if (b->own->get_action_state() != 19) {
        b->disadvantage = 0;
        b->enter_state(kAiActSelect);
        return 1;
    }
    // A reference into the learned data, so the side and frame count written here stay with the
    // brain after this state ends.
    AiRisingRecord& rr = b->learn.rising;
    const uint8_t sub = b->own->get_state()->action.action_substate;
    if (sub == 3 || sub == 4)
        rr.side = 0;
    else if (sub == 5)
        rr.side = 1;
    if (b->sub_step == 0) {
        // The first value of the side comes from the action request and replaces what the substate
        // gave above; later calls follow the substate.
        rr.side = b->own->get_state()->action.slots[0].request.value == 6 ? 0 : 1;
        rr.frames = 0.0f;
        b->sub_step = 1;
    }
    if (b->sub_step == 1) {
        // Nothing is input or measured while motion flag bit 0 is set.
        if (b->own->get_motion_flags()[0] & 1u) return 0;
        b->output.word = 0x100;
        if (sub >= 1 && sub <= 3) {
            const float dist = b->own->get_ai_distance_value();
            if (sub == 3) {
                // In substate 3 time decides: the frames are counted up to the learned average.
                rr.frames += 1.0f;
                if (rr.frames >= rr.average(0)) b->sub_step = 2;
            } else if (rr.side == 1) {
                // On side 1 the choice is due once the distance is below 1.5 or below the learned
                // average, whichever is larger.
                if (dist < 1.5f || dist < rr.average(1)) b->sub_step = 2;
            } else if (dist > 2.0f || dist > rr.average(0)) {
                b->sub_step = 2;
            }
        }
        if (b->sub_step != 2) return 0;
    }
    if (b->sub_step == 2) {
        // 0 looks for an attack, 1 keeps the direction held and goes round again, and other
        // results let go. An attack option without a usable command also ends in letting go.
        const int32_t option = ai_choose_rising_option(b, rr.side);
        if (option == 0) {
            if (const AiCommand* c = ai_command_for_entry(b, ai_choose_rising_attack(b, rr.side))) {
                b->command = c;
                // can_act() has not been asked here, so the permission that start_sequence() needs
                // is given by hand.
                b->set(2);
                b->enter_state(kAiStroke);
                return 1;
            }
        } else if (option == 1) {
            b->sub_step = 3;
            b->output.word = 0x100;
            return 0;
        }
        b->sub_step = 4;
        b->output.word = 0;
        return 0;
    }
    if (b->sub_step == 3) {
        // Step 1 resumes once the substate is 0 or above 2, so no second choice is made while it
        // is still 1 or 2.
        if (sub == 0 || sub > 2) b->sub_step = 1;
        b->output.word = 0x100;
        return 0;
    }
    // Counts from 4 to 24, which gives twenty neutral calls. If action state 19 ends sooner, the
    // test at the top leaves first.
    if (b->sub_step < 24) {
        ++b->sub_step;
        b->output.word = 0;
        return 0;
    }
    b->disadvantage = 0;
    b->enter_state(kAiActSelect);
    return 1;
}
