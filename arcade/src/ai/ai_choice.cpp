// The brain's choices from its learned data: weighted draws over the learned counters, bent by
// the parameter record.
#include "arcade/src/ai/ai_choice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "arcade/src/ai/ai_board.h"
#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_learn.h"
#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/stage/stage_task.h"
#include "port/random_stream.h"

// Draws an index with a chance proportional to its weight. With weights 3, 0, 5 the sum is 8: a
// remainder of 0 to 2 gives index 0 and 3 to 7 gives index 2, so a zero weight is not drawn.
// Weights must not be negative, since they are summed as unsigned numbers.
int32_t ai_pick_weighted(const int32_t* weights, int32_t n)
{
    uint32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += uint32_t(weights[i]);
    // An empty or all-zero list has nothing to draw, and this exit also keeps the remainder below
    // from dividing by zero.
    if (sum == 0) return -1;
    const uint32_t r = random_u32(0) % sum;
    uint32_t running = 0;
    for (int32_t i = 0; i < n; ++i) {
        running += uint32_t(weights[i]);
        if (running > r) return i;
    }
    return -1;
}

int32_t ai_pick_attack(const AI_AIAttackData* elements, int32_t n)
{
    // A negative count would turn into a huge size, so it becomes an empty vector and the draw
    // answers -1.
    std::vector<int32_t> weights(size_t(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; ++i) weights[size_t(i)] = elements[i].weight;
    return ai_pick_weighted(weights.data(), n);
}

bool ai_pick_yes(int32_t yes, int32_t no)
{
    // With both weights 0 the draw gives -1, which counts as no.
    const int32_t weights[2] = {yes, no};
    return ai_pick_weighted(weights, 2) == 0;
}

// A shift of 50 is neutral. Below it a share of yes moves to no, above it a share of no moves to
// yes: 40 yes and 20 no with shift 25 become 20 and 40, and shift 100 turns everything into yes.
void ai_shift_and_floor(int32_t* yes, int32_t* no, int32_t shift, int32_t minimum)
{
    // A pair without any counts is left alone, which also keeps the share below from dividing by
    // zero.
    if (*yes == 0 && *no == 0) return;
    if (shift < 50) {
        const int32_t d = int32_t(float(50 - shift) / 50.0f * float(*yes));
        *yes -= d;
        *no += d;
    } else if (shift > 50) {
        const int32_t d = int32_t(float(shift - 50) / 50.0f * float(*no));
        *no -= d;
        *yes += d;
    }
    // The minimum is a percentage: 20 yes against 60 no is 25%, so a minimum of 30 replaces the
    // pair with 30 and 70.
    if (float(*yes) / float(*yes + *no) < float(minimum) / 100.0f) {
        *yes = minimum;
        *no = 100 - minimum;
    }
}

// Unlike ai_shift_and_floor, this also fills a pair without counts: 0 and 0 with a minimum of 30
// become 30 and 70.
void ai_with_driving_minimum(int32_t* yes, int32_t* no, int32_t m)
{
    if ((*yes != 0 || *no != 0) && float(*yes) / float(*yes + *no) >= float(m) / 100.0f) return;
    *yes = m;
    *no = 100 - m;
}

namespace {

// A guard pair through the guard shift, the guard minimum and a personal parameter.
bool choose_guard(AiBrain* b, const AiYesNo& pair, int32_t personal)
{
    // The learned counts are copied, so bending them for this draw does not change what was
    // learned.
    int32_t yes = pair.yes, no = pair.no;
    ai_shift_and_floor(&yes, &no, b->params.level.p[1], b->params.m[1]);
    ai_with_driving_minimum(&yes, &no, b->params.personal(personal));
    return ai_pick_yes(yes, no);
}

}  // namespace

bool ai_choose_stand_guard(AiBrain* b) { return choose_guard(b, b->learn.guards.stand, 0); }
bool ai_choose_crouch_guard(AiBrain* b) { return choose_guard(b, b->learn.guards.crouch, 1); }

// Slots run from 0 to 6; ai_adapt_step uses 7 for "no throw", which is answered with false here
// before the board is touched.
bool ai_choose_throw_escape(AiBrain* b, int32_t slot)
{
    if (slot < 0 || slot >= 7) return false;
    int32_t yes = b->learn.escapes.yes[slot], no = b->learn.escapes.no[slot];
    const bool instructed = ai_board_peek(&b->board) == 7;
    int32_t minimum = b->params.m[2];
    // An instruction on the board raises the minimum share of yes to 99%. A pair without counts
    // skips that step in ai_shift_and_floor and gets only the personal minimum below.
    if (instructed && minimum < 99) minimum = 99;
    ai_shift_and_floor(&yes, &no, b->params.level.p[2], minimum);
    // Slots 0 to 2 and 3 to 5 each have their own personal minimum; slot 6 has none.
    if (slot <= 2)
        ai_with_driving_minimum(&yes, &no, b->params.personal(2));
    else if (slot <= 5)
        ai_with_driving_minimum(&yes, &no, b->params.personal(3));
    // This cap follows all the minimums, so in habit mode 2 even an instructed escape falls back
    // to an even chance unless the drive is forced.
    if (b->habit_mode == 2 && !b->forced_drive && yes + no > 0 && float(yes) / float(yes + no) > 0.5f) yes = no = 50;
    const bool answer = ai_pick_yes(yes, no);
    b->board.instruct_flag = 0;
    // The instruction is used up only by a yes, so after a no it stays on the board for the next
    // throw.
    if (instructed && answer) {
        ai_board_use(&b->board, 7);
        b->board.instruct_flag = 1;
    }
    return answer;
}

bool ai_choose_rising(AiBrain* b) { return ai_pick_yes(b->learn.rising_pair.pair.yes, b->learn.rising_pair.pair.no); }

bool ai_choose_start_stance(AiBrain* b)
{
    // The second counter stands for true. With nothing learned the draw gives -1 and the answer is
    // false.
    const int32_t weights[2] = {b->learn.start_stance[0], b->learn.start_stance[1]};
    return ai_pick_weighted(weights, 2) == 1;
}

int32_t ai_choose_rising_option(AiBrain* b, int32_t side)
{
    const uint16_t* c = b->learn.rising.counters[side == 0 ? 0 : 1];
    int32_t weights[3] = {c[0], c[1], c[2]};
    // On ring type 0, option 1 is ruled out for side 0 by removing its weight.
    if (side == 0 && get_stage_ring_type() == 0) weights[1] = 0;
    const int32_t t = ai_pick_weighted(weights, 3);
    // When no option has any weight left, option 2 is the default.
    return t < 0 ? 2 : t;
}

// Answers -1 when there is no fighter or its motion has no counter slot, and 0 when the draw picks
// the first option or nothing was learned for that slot.
int32_t ai_choose_counter_move(AiBrain* b)
{
    if (!b->own) return -1;
    const uint16_t slot = ai_counter_slot(b, b->own->get_motion_id());
    if (slot >= 14) return -1;
    const uint16_t* c = b->learn.counter_moves.counts[slot];
    const int32_t weights[3] = {c[0], c[1], c[2]};
    const int32_t t = ai_pick_weighted(weights, 3);
    return t == 1 || t == 2 ? t : 0;
}

namespace {

// The motion a candidate is judged by: its entry's first motion id, or the main one without it.
int32_t examined_motion(const AiBrain* b, uint16_t number)
{
    const AiMotionEntry* e = ai_motion_entry(b, number);
    if (!e) return -1;
    return e->first != -1 ? e->first : e->main;
}

}  // namespace

// Strikes against throws (level 3), high throws against low (level 4) and the selected height.
void ai_board_weighting(AiBrain* b, std::vector<AI_AIAttackData>* candidates)
{
    const float u = ai_board_level(&b->board, 3);
    const float v = ai_board_level(&b->board, 4);
    const int32_t height = b->board.height;
    // With no height selected and both levels near zero the weights stay untouched.
    if (height == 0 && std::fabs(u) < 0.1f && std::fabs(v) < 0.1f) return;
    // A positive level 3 weakens strikes and a negative one weakens throws: 0.4 multiplies strikes
    // by 0.6, and -0.4 does the same to throws. The levels must stay within -1 to 1 for the
    // factors not to turn negative.
    const float f = u > 0.0f ? 1.0f - u : 1.0f;
    const float g = u <= 0.0f ? 1.0f + u : 1.0f;
    // Selecting a height sets the strikes of the other two heights to 0. Throws do not depend on
    // the selected height.
    const float high = height == 0 || height == 1 ? f : 0.0f;
    const float middle = height == 0 || height == 2 ? f : 0.0f;
    const float low = height == 0 || height == 3 ? f : 0.0f;
    // Level 4 splits the throws: 0.25 cuts high throws to three quarters and leaves low throws
    // alone, and -0.25 does the opposite.
    const float high_throw = v > 0.0f ? g * (1.0f - v) : g;
    const float low_throw = v > 0.0f ? g : g * (1.0f + v);
    for (AI_AIAttackData& c : *candidates) {
        const int32_t m = examined_motion(b, c.index);
        float factor = 1.0f;
        if (ai_is_throw_motion(m)) {
            factor = ai_is_low_throw(m) ? low_throw : high_throw;
        } else {
            // A strike whose height is in none of these cases keeps its weight, even when a height
            // is selected.
            switch (ai_motion_height(m)) {
            case 1: case 7: factor = high; break;
            case 2: case 4: case 12: case 14: factor = middle; break;
            case 3: case 5: case 6: case 13: factor = low; break;
            default: break;
            }
        }
        // The fraction is cut off, so a weight of 1 with a factor of 0.6 becomes 0 and can no
        // longer be drawn.
        c.weight = uint16_t(float(c.weight) * factor);
    }
}

// Personal value 7 favours the strikes that start in time at the current advantage.
void ai_reach_reweight(AiBrain* b, std::vector<AI_AIAttackData>* candidates, float advantage)
{
    const float r = float(b->params.personal(6)) / 100.0f;
    if (r == 0.0f) return;
    for (AI_AIAttackData& c : *candidates) {
        const int32_t m = examined_motion(b, c.index);
        if (ai_is_throw_motion(m)) continue;
        // With a personal value of 50, a weight of 40 gives a step of 20, so the strike ends at 60
        // when it is in time and at 20 when it is not.
        const uint16_t d = uint16_t(int32_t(float(c.weight) * r));
        // A lower advantage value leaves more time here: a strike starting at frame 15 needs 15 +
        // 1 - 12 = 4, so it passes at an advantage of -4 or below.
        if (-advantage >= float(ai_motion_start_frame(m) + 1 - 12))
            c.weight = uint16_t(c.weight + d);
        else
            c.weight = uint16_t(c.weight - d);
    }
}

// Highlights the level 3 display only when the choice follows its leaning, a throw for a level
// above 0.1 or a strike for one below -0.1.
void ai_board_feedback(AiBrain* b, uint16_t number)
{
    const float u = ai_board_level(&b->board, 3);
    const bool is_throw = ai_is_throw_motion(examined_motion(b, number));
    if (u > 0.1f && is_throw) ai_board_highlight(&b->board, 3, 1);
    if (u < -0.1f && !is_throw) ai_board_highlight(&b->board, 3, 0);
}

namespace {

// Draws among the candidates; the chosen entry's motion ids are remembered and the board hears
// whether a strike or a throw was taken.
uint16_t draw_attack(AiBrain* b, const std::vector<AI_AIAttackData>& candidates, bool feedback)
{
    const int32_t t = ai_pick_attack(candidates.data(), int32_t(candidates.size()));
    if (t < 0) return kAiNoEntry;
    const uint16_t number = candidates[size_t(t)].index;
    // ai_attack_progress later follows these ids. Without an entry they keep the -1 that the
    // callers set beforehand.
    if (const AiMotionEntry* e = ai_motion_entry(b, number)) {
        b->attack_first = e->first;
        b->attack_main = e->main;
    }
    if (feedback) ai_board_feedback(b, number);
    return number;
}

}  // namespace

uint16_t ai_choose_return_counter(AiBrain* b)
{
    // Clearing the ids first means that an early exit leaves no motion of an earlier attack to
    // follow.
    b->attack_first = b->attack_main = -1;
    if (!b->own) return kAiNoEntry;
    const int32_t stance = b->own->get_mhd_entry_26();
    // The stance indexes the learned lists, so anything outside 0 to 6 must stop here.
    if (stance < 0 || stance > 6) return kAiNoEntry;
    // The learned pair first decides whether a return counter is tried at all; only after a yes
    // are moves gathered.
    int32_t yes = b->learn.attack.returns.yes, no = b->learn.attack.returns.no;
    ai_shift_and_floor(&yes, &no, b->params.level.p[0], b->params.m[0]);
    ai_with_driving_minimum(&yes, &no, b->params.personal(4));
    if (!ai_pick_yes(yes, no)) return kAiNoEntry;
    const float advantage = ai_frame_advantage(b);
    std::vector<AI_AIAttackData> candidates;
    // Only moves that reach in time at the current advantage and are usable now become candidates.
    // If none is left, the draw reports no entry.
    for (const AI_AIAttackData& e : b->learn.lists.near[stance][0]) {
        const AiMotionEntry* entry = e.index == kAiNoEntry ? nullptr : ai_motion_entry(b, e.index);
        if (entry && ai_motion_reaches(b, entry->first, advantage) && ai_motion_usable(b, e.index)) candidates.push_back(e);
    }
    ai_board_weighting(b, &candidates);
    return draw_attack(b, candidates, true);
}

// Picks the learned list by stance, distance and advantage, keeps the usable moves, bends their
// weights and draws one. Distance classes 0 and 1 use the near lists, farther ones the far list.
uint16_t ai_choose_attack(AiBrain* b)
{
    b->attack_first = b->attack_main = -1;
    if (!b->own) return kAiNoEntry;
    const int32_t stance = b->own->get_mhd_entry_26();
    if (stance < 0 || stance > 6) return kAiNoEntry;
    const int32_t c = ai_distance_class(b->own->get_ai_distance_value());
    const float advantage = ai_frame_advantage(b);
    const int32_t bucket = ai_advantage_bucket(advantage);
    const AiAttackList* list = &b->learn.lists.far[stance];
    if (c <= 1) {
        if (bucket == 0) {
            const uint16_t counter = ai_choose_return_counter(b);
            // When the return counter is declined or finds no move, the same near list is drawn
            // from again, this time without the reach test, so late moves only lose weight through
            // ai_reach_reweight.
            if (counter != kAiNoEntry) return counter;
        }
        list = &b->learn.lists.near[stance][bucket];
    }
    std::vector<AI_AIAttackData> candidates;
    for (const AI_AIAttackData& e : *list)
        if (e.index != kAiNoEntry && ai_motion_usable(b, e.index)) candidates.push_back(e);
    ai_board_weighting(b, &candidates);
    ai_reach_reweight(b, &candidates, advantage);
    const uint16_t number = draw_attack(b, candidates, true);
    if (number == kAiNoEntry && b->monitor) {
        // The message appears only when a monitor is attached and the draw found nothing, be it
        // from an empty list or from weights that all fell to 0.
        b->monitor->message = "NO ATTACK!";
        b->monitor->message_countdown = 30;
    }
    return number;
}

namespace {

// One draw over the valid elements of a list, no usability test and no weighting.
uint16_t choose_from_list(AiBrain* b, const AiAttackList& list)
{
    b->attack_first = b->attack_main = -1;
    std::vector<AI_AIAttackData> candidates;
    for (const AI_AIAttackData& e : list)
        if (e.index != kAiNoEntry) candidates.push_back(e);
    // The board gets no feedback from these draws, since its levels played no part in them.
    return draw_attack(b, candidates, false);
}

}  // namespace

uint16_t ai_choose_ex_attack(AiBrain* b, int32_t list)
{
    if (list < 0 || list >= 9) {
        // A wrong list number also clears the remembered motion ids, as a normal draw does at its
        // start.
        b->attack_first = b->attack_main = -1;
        return kAiNoEntry;
    }
    return choose_from_list(b, b->learn.lists.ex[list]);
}

uint16_t ai_choose_rising_attack(AiBrain* b, int32_t side)
{
    return choose_from_list(b, side == 1 ? b->learn.lists.rp_fr : b->learn.lists.rp_bk);
}

namespace {

// An adaptation count of -1 stays -1.
void count(int32_t* n)
{
    if (*n != -1) ++*n;
}

}  // namespace

// Feeds the adaptation counters that adapt_guard later spends: 0 and 1 count the opponent's
// strikes by attack kind, 2 and 3 count throws that were not escaped.
void ai_adapt_step(AiBrain* b)
{
    if (!b->own) return;
    AiAdaptation& a = b->learn.adaptation;
    const int32_t* action = b->own->get_action_state_ptr();
    if (!a.watching) {
        // A throw is watched from the call that sees action state 6 with a valid slot, and the
        // slot is stored because it is needed after that state has ended.
        const int32_t slot = action[0] == 6 ? ai_throw_escape_slot(b) : 7;
        if (slot >= 0 && slot < 7) {
            a.slot = slot;
            a.watching = 1;
        }
    } else if (action[0] != 6) {
        // Leaving state 6 without an escape counts against slots 0 to 2 in counter 2 and slots 3
        // to 5 in counter 3. Slot 6 is not counted.
        if (!ai_throw_escaped(b) && a.slot < 6) count(&a.counters[a.slot < 3 ? 2 : 3]);
        a.watching = 0;
        a.slot = 7;
    }
    const RobDetail* o = b->op();
    // Strike counting does not depend on the throw watch, but it is skipped while bit 0 of the own
    // motion flags is set.
    if (!o || (b->own->get_motion_flags()[0] & 1u)) return;
    const uint32_t h = *o->get_hit_attr();
    if (!(h & 0x1u) && !(h & 0x4u) && !(h & 0x2000u)) return;
    const int32_t k = o->get_attack_kind();
    if (k == 2) count(&a.counters[0]);
    if (k == 3 || k == 5) count(&a.counters[1]);
}

int32_t ai_choose_third(AiBrain* b)
{
    // Without a fighter, or from distance class 2 on, the answer is 0; closer in, each of 0, 1 and
    // 2 is about equally likely.
    if (!b->own || ai_distance_class(b->own->get_ai_distance_value()) >= 2) return 0;
    return int32_t(random_u32(0) % 3);
}

const AiInputStep* ai_choose_follow_up(AiBrain* b)
{
    if (!b->own) return nullptr;
    const int32_t motion = b->own->get_motion_id();
    const AiMovePairSlot* slot = nullptr;
    // A motion of -1 marks an unused slot and must not match a fighter whose own motion id is -1.
    for (const AiMovePairSlot& s : b->learn.move_pairs.slots)
        if (s.motion != -1 && s.motion == motion) {
            slot = &s;
            break;
        }
    if (!slot) return nullptr;
    const uint32_t h = *b->own->get_hit_attr();
    // A follow-up needs at least one of bits 0, 10 and 13 in the own hit attributes.
    if (!(h & 0x1u) && !(h & 0x400u) && !(h & 0x2000u)) return nullptr;
    const int32_t weights[2] = {slot->counts[0], slot->counts[1]};
    // Only the first count leads to the follow-up; the second, or a pair without counts, gives
    // null.
    return ai_pick_weighted(weights, 2) == 0 ? ai_sequence_data(b, motion) : nullptr;
}

// Tells whether the chosen attack has reached its main motion. It is also true when there is
// nothing to follow or the fighter is no longer busy, and false while a first motion is still
// awaited or another motion is running.
bool ai_attack_progress(AiBrain* b, bool track_first, bool skip_check)
{
    if (b->attack_main == -1 || !b->own) return true;
    const int32_t motion = b->own->get_motion_id();
    if (track_first && b->attack_first != -1) {
        if (!skip_check && motion != b->attack_first) return false;
        // Reaching the first motion clears its id, so later calls wait for the main motion. This
        // call still answers false.
        b->attack_first = -1;
        return false;
    }
    // When the first motion is not tracked, the snapshot's motion flag counts as busy too.
    const bool busy = (b->own->get_motion_flags()[0] & 1u) != 0 ||
                      (!track_first && b->snapshot && (b->snapshot->motion_flags[0] & 1u) != 0);
    return busy ? motion == b->attack_main : true;
}

namespace {

const AiCommand* fill_command(AiBrain* b, uint8_t follow_up, int8_t repeat, const AiInputStep* steps)
{
    // The command and its data live in the brain, so the returned pointer is good only until the
    // next command is filled in.
    b->move_data = {};
    b->move_data.follow_up = follow_up;
    b->move_data.repeat = repeat;
    b->move_data.steps = steps;
    b->move_command = {0, 0, 100, &b->move_data};
    return &b->move_command;
}

}  // namespace

const AiCommand* ai_command_for_entry(AiBrain* b, uint16_t entry)
{
    const AiMotionEntry* e = entry == kAiNoEntry ? nullptr : ai_motion_entry(b, entry);
    if (!e || !e->data) return nullptr;
    // Flag 0x80 is tested first, so an entry carrying both flags gets 12.
    const uint8_t follow_up = (e->flags & 0x80u) ? 12 : (e->flags & 0x8u) ? 11 : 0;
    return fill_command(b, follow_up, 0, e->data);
}

const AiCommand* ai_command_random_reaction(AiBrain* b)
{
    // The reaction list ends with a null pointer, which is how its length is found. A missing or
    // empty list gives null before the remainder could divide by zero.
    const AiInputStep* const* list = b->type.reactions;
    uint32_t count = 0;
    while (list && list[count]) ++count;
    if (count == 0) return nullptr;
    return fill_command(b, 0, 1, list[random_u32(0) % count]);
}

namespace {

// Row: candidate response; column: previous response; 0 forbids the candidate right after it.
constexpr uint8_t AiResponseAllow[7][7] = {
    {0, 1, 1, 1, 1, 1, 1}, {1, 0, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 0, 0, 1}, {1, 1, 1, 1, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1},
};

}  // namespace

bool ai_response_allowed(int32_t candidate, int32_t previous)
{
    // Numbers outside the table are allowed, such as -1 after a failed draw or a previous response
    // of 7. Inside it, 4 and 5 block themselves and each other, while 0 and 1 block only
    // themselves.
    if (candidate < 0 || candidate >= 7 || previous < 0 || previous >= 7) return true;
    return AiResponseAllow[candidate][previous] != 0;
}

int32_t ai_response_mark(int32_t response)
{
    // Both guard responses share mark 0. Responses 3, 4 and 5 have no mark, nor has anything above
    // 6, and -1 tells the caller to leave the board alone.
    switch (response) {
    case 0: case 1: return 0;
    case 2: return 2;
    case 6: return 1;
    default: return -1;
    }
}

void ai_defence_level1(int32_t* w, float v, int32_t bucket, bool common)
{
    if (std::fabs(v) < 0.1f) return;
    if (v > 0.0f) {
        if (bucket == 0 || common) return;
        // With 100 in response 6 and a level of 0.5, 50 are taken away and responses 0 and 1 gain
        // 25 each. Both amounts are cut to integers, so the total can shrink slightly.
        const int32_t h = w[6];
        w[6] -= int32_t(float(h) * v);
        const int32_t gain = int32_t(float(h) * v * 0.5f);
        w[0] += gain;
        w[1] += gain;
        return;
    }
    // A negative level works the other way: at -0.5, counts of 40, 20 and 10 in responses 0, 1 and
    // 4 give up 20, 10 and 5, and response 6 gains 35.
    int32_t sum = 0;
    for (int32_t j : {0, 1, 4}) {
        const int32_t d = int32_t(float(w[j]) * -v);
        w[j] -= d;
        sum += d;
    }
    w[6] += sum;
}

// Shifts weight between the two guard responses and keeps their total: 40 and 10 with a level of
// 0.5 become 20 and 30. Levels closer to 0 than 0.1 change nothing.
void ai_defence_level2(int32_t* w, float lw)
{
    if (lw >= 0.1f) {
        const int32_t d = int32_t(float(w[0]) * lw);
        w[0] -= d;
        w[1] += d;
    } else if (lw <= -0.1f) {
        const int32_t d = int32_t(float(w[1]) * -lw);
        w[1] -= d;
        w[0] += d;
    }
}

bool ai_defence_forward_to_guard(const AiBrain* b, int32_t oc, int32_t t, int32_t c)
{
    const RobDetail* o = b->op();
    return o && oc == 2 && t == 3 && c < 2 && (o->get_motion_flags()[0] & (1u << 17)) && ai_test_bit(o->get_action_flags(), 14);
}

// Lets response 4 become 7 by a percentage chance, as long as the opponent's motion has not passed
// its attack start frame. The random number comes last in the test, so it is drawn only when all
// the other conditions hold.
bool ai_defence_evade_to_throw(const AiBrain* b, int32_t t)
{
    const RobDetail* o = b->op();
    if (!o || t != 4) return false;
    const uint32_t* oa = o->get_action_flags();
    return ai_test_bit(oa, 14) && !ai_test_bit(oa, 64 + 17) && !(o->get_motion_frame() > o->get_attack_start_frame()) &&
           int32_t(random_u32(0) % 100) < b->params.level.p[9];
}

int32_t ai_sign_beyond_9(int32_t a, int32_t b)
{
    // The 64-bit difference cannot overflow. A gap of 9 still gives 0, and 10 gives 1 or -1 by its
    // direction.
    const int64_t d = int64_t(a) - int64_t(b);
    return d > 9 ? 1 : d < -9 ? -1 : 0;
}

bool ai_sum_beyond_9(int32_t a, int32_t b)
{
    const int64_t s = int64_t(a) + int64_t(b);
    return s > 9 || s < -9;
}

namespace {

// Moves the integer part of counter x t from every counter but one into that one (capped).
void move_into(int32_t* w, int32_t target, float t)
{
    // Only the seven learned responses take part. A share of 0.5 takes 5 from a counter of 10, and
    // whatever would lift the target above 3000 is lost.
    int32_t sum = 0;
    for (int32_t j = 0; j < 7; ++j) {
        if (j == target) continue;
        const int32_t d = int32_t(float(w[j]) * t);
        w[j] -= d;
        sum += d;
    }
    w[target] = std::min(w[target] + sum, 3000);
}

// A guard answer turned to the other height when the opponent's strikes or the unescaped throws
// of that height pile up; true when a throw count forced it (the board mark is refreshed then).
bool adapt_guard(AiBrain* b, int32_t* t, int32_t strikes, int32_t throws, int32_t other)
{
    int32_t* a = b->learn.adaptation.counters;
    // At 11 strikes the guard turns and the count drops to 6, so five more strikes are needed
    // before it turns again.
    if (a[strikes] > 10) {
        a[strikes] -= 5;
        *t = other;
    }
    // Six unescaped throws force the turn and leave 4. Both tests turn the guard to the same
    // height, so they cannot undo each other.
    if (a[throws] <= 5) return false;
    a[throws] -= 2;
    ai_board_mark(&b->board, 0);
    *t = other;
    return true;
}

}  // namespace

// Takes the learned counts for the situation, bends them by the board levels, removes forbidden
// responses, adds the two extra responses 7 and 8, and draws. The draw may still be changed by the
// adaptation counters and by what the opponent is doing. The answer is 0 to 7, or -1 when there is
// nothing to choose from.
int32_t ai_choose_defence(AiBrain* b)
{
    const RobDetail* own = b->own;
    const RobDetail* o = b->op();
    if (!own || !o) return -1;
    AiLearnedMemory& m = b->learn;
    const float distance = own->get_ai_distance_value();
    const int32_t c = ai_distance_class(distance);
    const float advantage = ai_frame_advantage(b);
    const int32_t stance = own->get_mhd_entry_26();
    const int32_t oc = ai_opponent_motion_class(b);
    if (stance < 0 || stance > 6) return -1;
    // An opponent motion class of 1 or 2 has its own row for each stance. Otherwise stance,
    // distance and advantage select the entry, and far distances all share bucket 3.
    const int32_t bucket = c < 2 ? ai_advantage_bucket(advantage) : 3;
    const AiDefenceEntry& entry = oc == 1 ? m.rows[0][stance] : oc == 2 ? m.rows[1][stance] : m.defence.entries[stance][c][bucket];
    int32_t w[9] = {};
    // The counts are copied because the steps below change them for this draw only.
    for (int32_t j = 0; j < 7; ++j) w[j] = entry.counts[j];

    const float v = ai_board_level(&b->board, 1);
    ai_defence_level1(w, v, bucket, v > 0.0f && ai_own_motion_is_common(b, 205, 206));
    ai_defence_level2(w, ai_board_level(&b->board, 2));
    const float z = ai_board_level(&b->board, 0);
    if (std::fabs(z) >= 0.1f) {
        // Maps the distance to the scale of the board level: up to 1.5 gives -1, 3.25 gives 0, and
        // 5 or more gives 1.
        const float n = distance <= 1.5f ? -1.0f : std::min(1.0f, 2.0f * (distance - 1.5f) / 3.5f - 1.0f);
        const float e = n - z;
        if (std::fabs(e) >= 0.1f) {
            // Halving the gap between two values within -1 to 1 keeps the share at 1 or less, so
            // move_into cannot take more than a counter holds. Farther away than the level asks
            // favours response 3, nearer favours response 2.
            float t = e * 0.5f;
            // Bit 0 of the own hit info reverses the direction.
            if (own->get_hit_info()[0] & 1u) t = -t;
            if (t > 0.0f)
                move_into(w, 3, t);
            else if (t < 0.0f)
                move_into(w, 2, -t);
        }
    }

    const int32_t p = m.stand.last_response;
    int32_t total = 0;
    for (int32_t j = 0; j < 7; ++j) {
        // Response 2 is dropped when the wall is nearer than 2.0, and so is any response that may
        // not follow the previous one.
        if ((j == 2 && own->get_wall_distance() < 2.0f) || !ai_response_allowed(j, p)) w[j] = 0;
        total += w[j];
    }
    const float f7 = float(b->params.level.p[3]) / 50.0f;
    const float f8 = float(b->params.level.p[4]) / 50.0f;
    // The two extra responses are weighted against what is left. A setting of 50 makes the weight
    // equal to the total, 25 gives a quarter and 100 four times as much. Response 7 may not follow
    // itself, and 8 needs distance class 2 or more.
    w[7] = p == 7 ? 0 : int32_t(float(total) * f7 * f7);
    w[8] = p != 0 && p != 8 && c >= 2 ? int32_t(float(total) * f8 * f8) : 0;
    int32_t t = ai_pick_weighted(w, 9);
    // Cleared before the test, so after a failed draw no previous response restricts the next
    // choice.
    m.stand.last_response = -1;
    if (t == -1) return -1;

    bool marked = false;
    if (t == 0)
        marked = adapt_guard(b, &t, 1, 2, 1);
    else if (t == 1)
        marked = adapt_guard(b, &t, 0, 3, 0);
    // The mark is skipped when adapt_guard has already set it, and it shows the answer before the
    // replacements below.
    if (!marked && ai_response_mark(t) >= 0) ai_board_mark(&b->board, ai_response_mark(t));

    if (ai_defence_forward_to_guard(b, oc, t, c))
        t = int32_t(random_u32(0) % 2);
    else if (ai_defence_evade_to_throw(b, t))
        t = 7;
    // Response 8 is reported and remembered as 0, so the next choice can be neither 0 nor 8.
    const int32_t result = t == 8 ? 0 : t;
    m.stand.last_response = result;
    return result;
}
