// The decision step of a driving brain: the interrupt checks, the state handler loop, state
// changes with their history, the input sequence player, the can-act test, the frame
// disadvantage, the defence dispatcher and the neutral and movement states.
#include <algorithm>
#include <cmath>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_choice.h"
#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/random_stream.h"

namespace {

// Each step pairs an input word with the number of frames it is held, and a count of -1 ends the
// list. Here sequence_step() gives one neutral frame, one frame of 0x1, then reports the end on
// the third call.
constexpr AiInputStep kGuardTap[] = {{0, 1}, {0x1, 1}, {0, -1}};
constexpr AiInputStep kGuardPress[] = {{0x1, 1}, {0, -1}};
constexpr AiInputStep kSideUp[] = {{0, 1}, {0x10, 1}, {0, -1}};
constexpr AiInputStep kSideDown[] = {{0, 1}, {0x20, 1}, {0, -1}};
constexpr AiInputStep kSideUpAll[] = {{0, 1}, {0x10, 1}, {0, 1}, {0x7, 1}, {0, -1}};
constexpr AiInputStep kSideDownAll[] = {{0, 1}, {0x20, 1}, {0, 1}, {0x7, 1}, {0, -1}};
constexpr AiInputStep kMove1[] = {{0, 1}, {0x100, 1}, {0, 1}, {0x100, 1}, {0, -1}};
constexpr AiInputStep kMove2[] = {{0, 1}, {0x120, 1}, {0, 1}, {0x120, 1}, {0, -1}};
constexpr AiInputStep kMove3[] = {{0, 1}, {0x200, 1}, {0, 1}, {0x200, 1}, {0, -1}};
constexpr AiInputStep kMove4[] = {{0, 1}, {0x220, 1}, {0, 1}, {0x220, 1}, {0, -1}};
// Indexed by move code minus 1, so start_move() must reject codes outside 1 to 4 before it reads
// this table.
constexpr const AiInputStep* kMoves[4] = {kMove1, kMove2, kMove3, kMove4};

// One entry per value of frame_counter & 7: two pressed frames, then six released ones, so the
// press is seen as a fresh one in each round of eight.
constexpr uint8_t kDrinkPresses[8] = {0x7, 0x7, 0, 0, 0, 0, 0, 0};

// The handler loop ends long before this in every state; the bound only keeps a faulty state
// change from hanging the frame.
constexpr int32_t kMaxHandlerRuns = 64;

// decision_step() indexes this table directly with the state number, so the order here must match
// the state constants, and a new state needs its handler at the same position.
constexpr AiStateHandler kHandlers[kAiStateCount] = {
    ai_state_no_act,      ai_state_act_select,  ai_state_move_f,    ai_state_move_b,      ai_state_attack,
    ai_state_stroke,      ai_state_ukemi_atk,   ai_state_rise_atk,  ai_state_defense,     ai_state_gd_start,
    ai_state_gd_wait,     ai_state_gd_next,     ai_state_gd_success, ai_state_yoke,       ai_state_yoke_next,
    ai_state_nagenuke,    ai_state_atemi,       ai_state_yarare,    ai_state_yarare_land, ai_state_yarare_down,
    ai_state_nagerare,    ai_state_ukemi,       ai_state_rise,      ai_state_drink,       ai_state_combo,
    ai_state_ai_nagenuke, ai_state_ropework,    ai_state_extra_move, ai_state_start_kamae,
};

bool bit(uint32_t word, int32_t n) { return (word >> n & 1u) != 0; }

}  // namespace

int16_t ai_to_i16(float value)
{
    // NaN is the one value that differs from itself. It has to leave here, because clamp would
    // pass it through and converting it to an integer is undefined.
    if (!(value == value)) return 0;
    const float t = std::trunc(value);
    // Clamping comes before the cast so that large values saturate instead of overflowing: 40000.0
    // gives 32767, and -3.9 has already been cut to -3.
    return int16_t(std::clamp(t, -32768.0f, 32767.0f));
}

// ---- state changes ----

int32_t AiBrain::enter_state(int32_t new_state)
{
    // The state being left goes to entry 0 with the frames spent in it, so this must run before
    // both fields are overwritten below. The loop copies from the oldest end, so no entry is lost
    // before it has moved, and the eighth one drops out.
    if (history) {
        for (int i = 7; i > 0; --i) history->entries[i] = history->entries[i - 1];
        history->entries[0] = {frames_in_state, state};
    }
    state = new_state;
    sub_step = 0;
    frames_in_state = 0;
    extra_bits = 0;
    // The command survives only a change to kAiStroke; other states erase it along with flags 16
    // and 17. Callers therefore pick the command first and change state second, which also lets
    // the comparison with common command 1 see the new choice.
    if (new_state == kAiStroke) {
        if (command && command == ai_common_command(1)) extra_bits = 0x20;
    } else {
        command = nullptr;
        clear(16);
        clear(17);
    }
    return 0;
}

void AiBrain::clear_output() { output = {}; }

// Flag 2 is cleared here too, and start_sequence() refuses to run without it. Whoever drops a
// sequence in order to start another must set flag 2 again in between.
void AiBrain::drop_sequence()
{
    clear_output();
    clear(2);
    clear(3);
    sequence = nullptr;
    sequence_frames = 0;
    extra_bits = 0;
}

// The change used for interruptions: unlike enter_state(), it also cancels the input sequence that
// is playing and the pending hit result and sidestep kind. The guard height in flags 4 and 5 is
// kept for kAiGdSuccess, since that state may go straight back to guarding.
int32_t AiBrain::switch_state(int32_t new_state)
{
    drop_sequence();
    hit_result = 0;
    clear(13);
    if (new_state != kAiGdSuccess) {
        clear(4);
        clear(5);
    }
    sidestep_kind = 0;
    return enter_state(new_state);
}

// With clear_height 1 the old height is dropped and height_bit, if it is 4 or 5, becomes the new
// one; with 0 the present height stays and height_bit is ignored. Having no height is allowed, as
// ai_state_gd_start() then draws one. A negative frame count makes that state take the level's
// guard_hold.
void AiBrain::enter_guard(int32_t clear_height, int32_t height_bit, int32_t frames)
{
    enter_state(kAiGdStart);
    if (clear_height == 1) {
        clear(4);
        clear(5);
        if (height_bit == 4 || height_bit == 5) set(height_bit);
    }
    guard_frames = int16_t(frames);
}

void AiBrain::enter_sidestep(int32_t kind)
{
    enter_state(kAiYoke);
    sidestep_kind = uint8_t(kind);
}

// Searches from the newest entry back and skips the states that merely pass control on. With a
// history of kAiActSelect, kAiAttack, kAiStroke the answer is kAiStroke. The current state is not
// in the history yet, so it is not considered.
int32_t AiBrain::last_meaningful_state() const
{
    if (!history) return 0;
    for (const AiStateHistoryEntry& e : history->entries)
        if (e.state != kAiNoAct && e.state != kAiActSelect && e.state != kAiAttack && e.state != kAiDefense) return e.state;
    return 0;
}

// ---- the decision step ----

bool ai_entered_state_6(const AiBrain* b) { return b->own->get_action_state() == 6 && b->snapshot->action_state != 6; }

// True while the fighter is in the action state but the snapshot still holds another one, so the
// interruption fires on entry and not throughout the state.
bool ai_entered_state_19(const AiBrain* b) { return b->own->get_action_state() == 19 && b->snapshot->action_state != 19; }

// Interruptions are tested in a fixed order and the first match wins; the handlers then run on
// whatever state results. Reordering the tests changes which reaction is taken when several
// conditions hold in the same frame.
void AiBrain::decision_step()
{
    const RobDetail* o = op();
    const uint32_t* mf = own->get_motion_flags();
    const AiBrainSnapshot& snap = *snapshot;
    const uint32_t op_hit = o ? *o->get_hit_attr() : 0;
    if (ai_entered_state_6(this)) {
        switch_state(kAiAiNagenuke);
    } else if (ai_entered_state_19(this) && state != kAiCombo) {
        // A learned combo is left alone by this test and the next one, because its own moves
        // change the action state and motion.
        switch_state(kAiRopework);
    } else if (own->get_motion_id() != snap.motion_id && state != kAiCombo && ai_special_motion_take(this)) {
        switch_state(kAiExtraMove);
    } else if (o && (op_hit & 0x2001u) && !bit(o->get_motion_flags()[2], 17)) {
        switch_state(kAiYarare);
    } else if (bit(mf[2], 15) && !bit(snap.motion_flags[2], 15)) {
        // Compared with the snapshot so that it reacts to the bit appearing. The tests on the
        // opponent's hit word look at the current value alone.
        switch_state(kAiNagenuke);
    } else if (bit(op_hit, 10)) {
        switch_state(kAiGdSuccess);
    }
    // A handler returns 1 when the state it has changed to should act in this same frame, and
    // anything else ends the step. The state is read again on each pass, so a chain such as
    // kAiNoAct, kAiActSelect, kAiAttack can finish within one frame.
    for (int32_t n = 0; n < kMaxHandlerRuns && state >= 0 && state < kAiStateCount; ++n)
        if (kHandlers[state](this) != 1) break;
}

// ---- input sequences ----

int32_t AiBrain::sequence_step()
{
    // Nothing is playing. The movement, sidestep and guard states treat any nonzero result as
    // finished, so a sequence that failed to start does not leave them stuck.
    if (!has(3) || !sequence) return -1;
    // The current step has used up its frames, so move to the next one, passing over steps of zero
    // length.
    if (sequence_frames == 0) {
        ++sequence;
        while (sequence->frames == 0) ++sequence;
        sequence_frames = sequence->frames;
    }
    clear_output();
    if (sequence->frames == -1) {
        clear(2);
        clear(3);
        sequence = nullptr;
        sequence_frames = 0;
        return 1;
    }
    // A step of -2 asks for a counter move instead of giving a fixed input. Its count stays at -2,
    // so the step is repeated on each call until sequence_frames is set to 0, which lets the next
    // call advance.
    if (sequence->frames == -2) {
        const int32_t motion = own->get_motion_id();
        // After a choice of 0, a following -2 step holds still until the fighter's motion changes,
        // so the same motion is not judged twice.
        if (sequence_wait == 1 && motion == waited_motion) return 0;
        sequence_wait = 0;
        const int32_t choice = ai_choose_counter_move(this);
        if (choice == -1) {
            // With no choice made, the step is left once motion flag bit 0 is clear; until then
            // the question is put again on the next call.
            if (!(own->get_motion_flags()[0] & 1u)) sequence_frames = 0;
        } else if (choice == 0) {
            sequence_wait = 1;
            waited_motion = motion;
            sequence_frames = 0;
        } else {
            sequence_wait = 2;
            sequence_frames = 0;
            output.word = choice == 1 ? 0x27 : 0x17;
        }
        return 0;
    }
    // A counter input was sent. The following steps stay neutral and do not count down until the
    // fighter's motion belongs to a counter class, so the rest of the sequence is timed from the
    // counter and not from the press.
    if (sequence_wait == 2) {
        if (ai_counter_class(this, own->get_motion_id()) != 0) sequence_wait = 0;
        return 0;
    }
    output.word = sequence->input;
    --sequence_frames;
    return 0;
}

int32_t AiBrain::start_sequence(const AiInputStep* first)
{
    // Flag 2 is the permission to start, given by can_act() or set by the caller. A first step of
    // length 0 or -1 is refused, as it would hold no input.
    if (!has(2) || !first || first->frames == -1 || first->frames == 0) return -1;
    sequence = first;
    sequence_frames = first->frames;
    clear_output();
    set(3);
    sequence_wait = 0;
    return 0;
}

void AiBrain::start_guard_tap(bool clear_first, bool press)
{
    if (clear_first) drop_sequence();
    set(2);
    set(3);
    sequence = press ? kGuardPress : kGuardTap;
    // The start is done by hand, without start_sequence(), so this count must equal the length of
    // the first step in both guard tables.
    sequence_frames = 1;
    sequence_wait = 0;
}

int32_t AiBrain::start_move(int32_t code)
{
    if (code < 1 || code > 4) return -1;
    // The order matters: dropping the old sequence clears flag 2, which start_sequence() needs, so
    // it is set again right after.
    drop_sequence();
    set(2);
    return start_sequence(kMoves[code - 1]);
}

int32_t AiBrain::start_sidestep(int32_t kind, int32_t side)
{
    if (side != 1 && side != 2) return -1;
    drop_sequence();
    set(2);
    bool down = side == 2;
    // The opponent's state flag mirrors the direction: side 1 normally plays 0x10, but with the
    // flag set it plays 0x20.
    if (const RobDetail* o = op(); o && o->get_state_flag_bit0()) down = !down;
    if (kind == 2) return start_sequence(down ? kSideDownAll : kSideUpAll);
    return start_sequence(down ? kSideDown : kSideUp);
}

// ---- shared tests ----

bool AiBrain::can_act()
{
    // Beyond its result this sets or clears flag 2, so a call also decides whether
    // start_sequence() will accept a new sequence. A sequence already playing goes on, since
    // sequence_step() checks flag 3. The tests allow four frames of lead: with recovery at frame
    // 34 the answer turns true at frame 30, or earlier if motion bits 0 and 7 are both clear.
    const uint32_t mf = own->get_motion_flags()[0];
    const bool free = !(mf & 0x81u);
    const float frame = own->get_motion_frame();
    bool result;
    if (bit(mf, 23))
        result = false;
    else if (own->get_stun_frames() > 0.0f)
        result = own->get_stun_frames() <= 4.0f || free;
    else if (bit(mf, 25))
        result = own->get_attack_end_frame() <= frame + 4.0f || free;
    else
        result = own->get_recover_frame() <= frame + 4.0f || free;
    if (result)
        set(2);
    else
        clear(2);
    return result;
}

// Positive means the opponent is free first, negative that this fighter is. ai_state_act_select()
// reads the sign to pick kAiDefense or kAiAttack. The result is 0 when the value was worked out
// from frames and 1 when a fixed value stands in for it.
int32_t AiBrain::estimate_disadvantage(int32_t mode)
{
    const RobDetail* o = op();
    if (!o || !(o->get_motion_flags()[0] & 1u)) {
        // 9 also fails the tests for less than 8 in the defence, sidestep and landing states.
        disadvantage = 9;
        return 1;
    }
    if (mode == 1) {
        // Own stun less the opponent's remaining recovery: 12 frames of stun against a motion at
        // frame 34 that recovers at 40 gives 12 - 6 = 6.
        disadvantage = ai_to_i16(own->get_stun_frames() - (o->get_recover_frame() - o->get_motion_frame()));
        return 0;
    }
    if (!(own->get_motion_flags()[0] & 1u)) {
        disadvantage = -1;
        return 1;
    }
    if (own->get_action_state() == 5) {
        disadvantage = -2;
        return 1;
    }
    if (o->get_stun_frames() <= 0.0f) {
        disadvantage = 4;
        return 1;
    }
    // Own remaining recovery less the opponent's stun: 10 frames left against 15 of stun gives -5,
    // which leads to an attack.
    disadvantage = ai_to_i16((own->get_recover_frame() - own->get_motion_frame()) - o->get_stun_frames());
    return 0;
}

int32_t AiBrain::opponent_attack_kind() const
{
    const RobDetail* o = op();
    // 255 stands for no attack to answer. An attack whose end frame has been reached counts as
    // none, and so does kind 0, so callers need a single comparison.
    if (!o || !bit(o->get_action_flags()[0], 14) || !(o->get_motion_frame() < o->get_attack_end_frame())) return 255;
    const int32_t kind = o->get_attack_kind();
    return kind == 0 ? 255 : kind;
}

void AiBrain::choose_common(int32_t number)
{
    command = ai_common_command(number);
    // Falls back to common command 1 so that the kAiStroke entered afterwards does not depend on
    // the requested number being available.
    if (!command) command = ai_common_command(1);
    attack_first = attack_main = -1;
}

bool AiBrain::may_attack_in_stance() const
{
    const int32_t stance = own->get_kamae();
    if (stance == 0) return true;
    const int32_t chara = own->get_chara_id();
    if (chara == 2 || chara == 11 || chara == 13) return false;
    if (chara == 3) return stance == 2 || stance == 4;
    return true;
}

// True means a new state has been entered and the caller must return at once. False leaves the
// state as it was, so the caller can go on with its own fallback, though the board's instruct_flag
// has been cleared by then.
bool AiBrain::act_on_defence()
{
    const int32_t response = ai_choose_defence(this);
    board.instruct_flag = 0;
    if (response == -1) return false;
    if (monitor) {
        monitor->response_mark = 3;
        monitor->mark_timer = 30;
    }
    switch (response) {
    case 0: enter_guard(1, 4, -1); break;
    case 1: enter_guard(1, 5, -1); break;
    case 2: enter_state(kAiMoveB); break;
    case 3: enter_state(kAiMoveF); break;
    case 4: enter_sidestep(1); break;
    case 5: enter_sidestep(2); break;
    case 6:
        // Flags 20 and 21 are spent here whichever way this goes, so a remembered habit prompts at
        // most one random reaction.
        if (habit_mode != 2 && (has(20) || has(21))) {
            clear(20);
            clear(21);
            const AiCommand* reaction = ai_command_random_reaction(this);
            command = reaction ? reaction : ai_common_command(1);
            attack_first = attack_main = -1;
            enter_state(kAiStroke);
            break;
        }
        clear(20);
        clear(21);
        // ai_state_yoke_next() raises flag 22 when the habit test passes for the motion just
        // sidestepped; the brain then guards instead of attacking.
        if (has(22)) {
            enter_guard(1, 0, -1);
            break;
        }
        if (const AiCommand* chosen = ai_command_for_entry(this, ai_choose_attack(this))) {
            command = chosen;
            enter_state(kAiStroke);
            break;
        }
        return false;
    case 7:
        choose_common(15);
        enter_state(kAiStroke);
        break;
    default: return false;
    }
    return true;
}

// ---- neutral and movement states ----

int32_t ai_state_no_act(AiBrain* b)
{
    // A command that is already waiting is carried out directly. This works because entering
    // kAiStroke keeps it.
    b->enter_state(b->command ? kAiStroke : kAiActSelect);
    return 1;
}

int32_t ai_state_act_select(AiBrain* b)
{
    if (!b->can_act()) return 0;
    const RobDetail* o = b->op();
    const uint32_t op_mf = o ? o->get_motion_flags()[0] : 0;
    const uint8_t op_ms = o ? o->get_motion_state_flags()[0] : 0;
    // The situations are ordered: the fighter's own rising comes before the opponent's condition,
    // and the balance of frames decides when none of them applies.
    if (bit(b->own->get_motion_flags()[0], 11)) {
        b->enter_state(kAiRise);
    } else if (bit(op_mf, 10)) {
        b->enter_state((op_ms & 1u) ? kAiUkemiAtk : kAiRiseAtk);
    } else if (op_ms & 0x10u) {
        b->enter_state(kAiUkemiAtk);
    } else if (bit(op_mf, 17)) {
        b->enter_state(kAiRiseAtk);
    } else {
        // -1 counts as even, so it leads to a coin toss. States that want a certain attack use -2
        // or lower, and a positive value leads to kAiDefense.
        if (b->disadvantage == -1) b->disadvantage = 0;
        if (b->disadvantage == 0)
            b->enter_state((random_u32(0) & 1u) ? kAiAttack : kAiDefense);
        else
            b->enter_state(b->disadvantage < 0 ? kAiAttack : kAiDefense);
    }
    return 1;
}

namespace {

// "MOVE F" (forward) and "MOVE B".
int32_t move_state(AiBrain* b, bool forward)
{
    // The steps are: 0 picks and starts the move, 1 plays it, 2 lets a random number of frames
    // pass, 3 waits until the fighter can act. Step 0 runs straight on into step 1.
    const int32_t plain = forward ? 1 : 3;
    const int32_t crouching = forward ? 2 : 4;
    if (b->sub_step == 0) {
        // Drawn before it is known whether it will be used; moving it into the branch below would
        // shift the numbers that later draws from this stream receive.
        const uint32_t first_draw = random_u32(0);
        const float x = ai_board_level(&b->board, 2);
        int32_t code;
        if (std::fabs(x) >= 0.1f) {
            // Turns the board level into a chance out of 200: a level of 0.5 gives 150, so the
            // crouching code comes up three times in four. The level must not be below -1, as a
            // negative product would become a huge unsigned number.
            if (random_u32(0) % 200 < uint32_t(int32_t((x + 1.0f) * 100.0f))) {
                code = crouching;
                // The board is highlighted only when the outcome agrees with the sign of its
                // level.
                if (x > 0.0f) ai_board_highlight(&b->board, 2, 1);
            } else {
                code = plain;
                if (x < 0.0f) ai_board_highlight(&b->board, 2, 0);
            }
        } else {
            code = first_draw % 100 < b->params.level.p[10] ? plain : crouching;
        }
        b->start_move(code);
        b->move_code = uint8_t(code);
        // Gives 10 to 19 frames.
        b->move_frames = uint8_t(random_u32(0) % 10 + 10);
        b->sub_step = 1;
    }
    if (b->sub_step == 1) {
        if (b->sequence_step() != 0) b->sub_step = 2;
        return 0;
    }
    if (b->sub_step == 2) {
        if (b->move_frames != 0) {
            --b->move_frames;
            // Flag 24 marks an approach begun from beyond distance 3. It is cleared before the
            // draw, so one attack is considered per approach, and four times in five it is
            // answered by guarding.
            if (forward && b->has(24) && b->opponent_attack_kind() != 255) {
                b->clear(24);
                if (random_u32(0) % 5 != 0) {
                    b->enter_guard(0, 0, -1);
                    return 1;
                }
            }
            return 0;
        }
        b->sub_step = 3;
    }
    if (b->sub_step == 3 && b->can_act()) {
        if (forward) b->clear(24);
        b->disadvantage = -2;
        b->enter_state(kAiActSelect);
        return 1;
    }
    return 0;
}

}  // namespace

int32_t ai_state_move_f(AiBrain* b) { return move_state(b, true); }
int32_t ai_state_move_b(AiBrain* b) { return move_state(b, false); }

int32_t ai_state_attack(AiBrain* b)
{
    if (b->act_on_defence()) return 1;
    if (b->may_attack_in_stance()) {
        // Too far to fight, so close in. The flag tells the forward movement to watch for an
        // attack on the way.
        if (b->own->get_ai_distance_value() > 3.0f) {
            b->enter_state(kAiMoveF);
            b->set(24);
            return 1;
        }
        if (b->disadvantage < 0 && random_u32(0) % 5 == 0) {
            b->enter_state(kAiMoveF);
            return 1;
        }
    }
    b->enter_guard(1, 0, -1);
    return 1;
}

int32_t ai_state_ukemi_atk(AiBrain* b)
{
    b->disadvantage = -1;
    if (b->act_on_defence()) return 1;
    b->enter_state(kAiAttack);
    return 0;
}

int32_t ai_state_rise_atk(AiBrain* b)
{
    if (b->own->get_ai_distance_value() > 3.0f) {
        b->enter_state(kAiMoveF);
        return 1;
    }
    b->disadvantage = 2;
    if (b->act_on_defence()) return 1;
    // Guards three times in four. Both ways return 0, so the new state first acts in the next
    // frame.
    if (random_u32(0) & 3u)
        b->enter_guard(1, 0, -1);
    else
        b->enter_state(kAiActSelect);
    return 0;
}

int32_t ai_state_atemi(AiBrain* b)
{
    b->enter_state(kAiActSelect);
    return 0;
}

int32_t ai_state_drink(AiBrain* b)
{
    // The handler changes no state itself and repeats its input for as long as the state lasts.
    if (b->own->get_kamae() == 0 && (b->own->get_hit_info()[0] & 1u))
        b->output.word = 0x1;
    else
        b->output.word = kDrinkPresses[b->frame_counter & 7];
    return 0;
}

int32_t ai_state_start_kamae(AiBrain* b)
{
    ++b->sub_step;
    // Equality makes the stance choice happen once, on the thirtieth call, and that frame returns
    // before flag 28 is looked at.
    if (b->sub_step == 30) {
        if (ai_choose_start_stance(b)) b->output.word = 0x7;
        return 0;
    }
    if (b->has(28)) {
        b->enter_state(kAiActSelect);
        return 1;
    }
    return 0;
}
