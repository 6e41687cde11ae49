// The learned memory of a brain: the counting rules, the defence table and attack lists, and the
// stand and attack samples that fill them while the brain watches a human player.
#include "arcade/src/ai/ai_learn.h"

#include <algorithm>
#include <cmath>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_combo.h"
#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "fw/prj/prj_assert.h"

// ---- counting rules ----

void ai_count_pair(uint16_t* side, uint16_t* other)
{
    // At the ceiling the other side shrinks instead, so the balance between the two keeps moving
    // while neither overflows. With a full side and 5 on the other, the next count leaves the full
    // side alone and makes the other 4.
    if (*side < kAiLearnCeiling)
        ++*side;
    else if (*other != 0)
        --*other;
}

void ai_count_group(uint16_t* group, int32_t n, int32_t k)
{
    if (group[k] < kAiLearnCeiling) {
        ++group[k];
        return;
    }
    // A full member pushes every other member down by one, stopping at 0, so older habits fade as
    // the new one repeats.
    for (int32_t i = 0; i < n; ++i)
        if (i != k && group[i] != 0) --group[i];
}

void ai_count_list(AiAttackList* list, uint16_t index)
{
    auto it = std::find_if(list->begin(), list->end(), [index](const AI_AIAttackData& e) { return e.index == index; });
    if (it == list->end()) {
        list->push_back({index, 1});
        return;
    }
    // Copy the entry before erasing it. It goes back in at the end of the list, so the list runs
    // from the least to the most recently counted.
    AI_AIAttackData counted = *it;
    list->erase(it);
    // Counted in 32 bits: a weight of 65535 read from a file is halved, not wrapped to 0.
    const uint32_t raised = uint32_t(counted.weight) + 1u;
    if (raised >= kAiLearnCeiling) {
        // Halving plus one keeps the proportions roughly and never drops a used entry to 0: 9
        // becomes 5, 2 stays 2 and 1 stays 1. Weights already at 0 are left alone.
        for (AI_AIAttackData& e : *list)
            if (e.weight != 0) e.weight = uint16_t(e.weight / 2 + 1);
        counted.weight = uint16_t(raised / 2 + 1);
    } else {
        counted.weight = uint16_t(raised);
    }
    list->push_back(counted);
}

// ---- records ----

float AiRisingRecord::average(int32_t s) const
{
    // Member 1 is left out because the rising step adds a distance only along with members 0 and
    // 2. With neither counted, 1.0 avoids a division by zero.
    const int32_t n = counters[s][0] + counters[s][2];
    return n == 0 ? 1.0f : distance_sum[s] / float(n);
}

void ai_attack_table_clear(AiLearnedMemory* m)
{
    m->attack.state = 0;
    m->attack.returns = {};
    for (auto& row : m->lists.near)
        for (AiAttackList& l : row) l.clear();
    for (AiAttackList& l : m->lists.far) l.clear();
    m->lists.rp_fr.clear();
    m->lists.rp_bk.clear();
    for (AiAttackList& l : m->lists.ex) l.clear();
}

void ai_defence_clear(AiLearnedMemory* m)
{
    m->stand = {};
    // -1 means no motion, response or class, since 0 is a real value for the response and the
    // class.
    m->stand.motion = -1;
    m->stand.last_response = -1;
    m->stand.opponent_class = -1;
    m->defence = {};
    for (auto& row : m->rows)
        for (AiDefenceEntry& e : row) e = {};
    m->start_stance[0] = m->start_stance[1] = 0;
}

void ai_learned_clear(AiLearnedMemory* m)
{
    ai_defence_clear(m);
    m->attack = {};
    m->attack.extra = -1;
    m->first_motion = m->last_motion = -1;
    m->seen_motions.clear();
    ai_attack_table_clear(m);
    m->guards = {};
    m->escapes = {};
    // Valid slots run from 0 to 6, so 7 means none.
    m->escapes.slot = 7;
    m->rising_pair = {};
    m->three_way = {};
    m->three_way.watched_class = -1;
    m->move_pairs.watching = 0;
    m->move_pairs.slot = -1;
    // The move pair step takes a slot with motion -1 as free.
    for (AiMovePairSlot& s : m->move_pairs.slots) s = {-1, {0, 0}};
    m->rising = {};
    m->counter_moves = {};
    m->counter_moves.motion = -1;
    for (AiReservedPair& r : m->reserved) r = {-1, 0};
    m->adaptation = {};
    m->adaptation.slot = 7;
}

void AiBrain::reset_learned()
{
    combos.reset();
    ai_learned_clear(&learn);
    habits.clear();
    board.clear();
    specials.state = 0;
    specials.value = 0;
    specials.motion = -1;
    for (AiSpecialMotion& s : specials.slots) s = {-1, 0};
    ai_param_override_clear(&mode_override);
    for (uint8_t& n : bouts) n = 0;
    learn_from_player = 1;
    // The type row depends on the character id, so it is set only when a fighter is attached.
    if (own) ai_type_row_set(this, own->get_chara_id());
    if (monitor) {
        for (int32_t& n : monitor->response_counts) n = 0;
        monitor->committed_attacks = 0;
    }
}

bool AiAttackSample::begin(float advantage_value, uint8_t stance_value, int32_t distance, int32_t kind, int32_t extra_value)
{
    // One attack sample runs at a time, and a second request is refused without disturbing the
    // first. Callers must check the result before tying other data to the sample, as the stand
    // step does with its waiting entry.
    if (state != 0) {
        prj::print("ROB_AI: LEARN SET FAILED!\n");
        return false;
    }
    advantage = advantage_value;
    stance = stance_value;
    distance_class = distance;
    list_kind = kind;
    extra = extra_value;
    state = 1;
    return true;
}

// ---- measures of the moment ----

bool ai_test_bit(const uint32_t* words, int32_t n) { return (words[n / 32] >> (n % 32) & 1u) != 0; }

int32_t ai_advantage_bucket(float advantage)
{
    // Upper limits are inclusive: -12 gives 0, -3 gives 2, 0 gives 3, 3 gives 4 and 12 gives 6.
    // The loop stops at 6, so the last limit is never compared.
    static const float kLimits[] = {-11.5f, -5.5f, -1.5f, 1.5f, 5.5f, 11.5f, 999.0f};
    int32_t i = 0;
    while (i < 6 && !(advantage <= kLimits[i])) ++i;
    return i;
}

int32_t ai_distance_class(float distance)
{
    // Limits belong to the nearer class: 1.5 gives 0, 3.0 gives 2 and 3.1 gives 3.
    if (distance <= 1.5f) return 0;
    if (distance <= 2.25f) return 1;
    if (distance <= 3.0f) return 2;
    return 3;
}

namespace {

bool plays_common(const RobDetail* d, int32_t slot_a, int32_t slot_b)
{
    const int32_t m = d->get_motion_id();
    return m == d->get_motion_for_action(slot_a) || m == d->get_motion_for_action(slot_b);
}

}  // namespace

float ai_frame_advantage(const AiBrain* b)
{
    const RobDetail* own = b->own;
    const RobDetail* o = b->op();
    if (!own || !o) return 0.0f;
    // The fixed values -3 and 3 fall in buckets 2 and 4, on either side of even. The fighter's own
    // motion is tested first and wins when both play one of these.
    if (plays_common(own, 205, 206)) return -3.0f;
    if (plays_common(o, 205, 206)) return 3.0f;
    if (!(own->get_motion_flags()[0] & 1u)) {
        if (!(o->get_motion_flags()[0] & 1u)) return 0.0f;
        if (ai_test_bit(o->get_action_flags(), 14))
            return o->get_motion_frame() > o->get_attack_end_frame() ? -3.0f : 3.0f;
    }
    return own->get_frame_gap();
}

int32_t ai_opponent_motion_class(const AiBrain* b)
{
    const RobDetail* o = b->op();
    if (!o) return 0;
    const uint32_t m = o->get_motion_flags()[0];
    // Class 2 is tested first, so it wins when both groups of bits are set.
    if (m & 0x20800u) return 2;
    if (m & 0x400u) return 1;
    return 0;
}

AiDefenceEntry* ai_defence_entry(AiLearnedMemory* m, const AiStandSample& s)
{
    // An idle sample has distance class -1 and is turned away here, even if an opponent class
    // would choose a row.
    if (s.stance >= 7 || s.distance_class < 0 || s.distance_class > 3) return nullptr;
    if (s.opponent_class == 1) return &m->rows[0][s.stance];
    if (s.opponent_class == 2) return &m->rows[1][s.stance];
    // Advantage matters only at distance classes 0 and 1. Farther away everything goes to column
    // 3: class 2 with an advantage of 8 still uses 3, not 5. ai_stand_filled relies on this.
    const int32_t bucket = s.distance_class <= 1 ? ai_advantage_bucket(s.advantage) : 3;
    return &m->defence.entries[s.stance][s.distance_class][bucket];
}

// ---- enough data ----

namespace {

bool present(const AiDefenceEntry& e)
{
    for (uint16_t c : e.counts)
        if (c != 0) return true;
    return false;
}

}  // namespace

bool ai_stand_filled(const AiBrain* b, int32_t stance)
{
    if (stance < 0 || stance >= 7) return false;
    const AiLearnedMemory& m = b->learn;
    for (int32_t d = 0; d < 4; ++d)
        for (int32_t k = 0; k < 7; ++k) {
            // ai_defence_entry never picks these cells, so requiring them would keep the table
            // unfilled forever. That leaves 7 + 7 + 1 + 1 = 16 cells for a stance, plus its two
            // rows.
            if (d >= 2 && k != 3) continue;
            if (!present(m.defence.entries[stance][d][k])) return false;
        }
    return present(m.rows[0][stance]) && present(m.rows[1][stance]);
}

bool ai_attack_filled(const AiBrain* b, int32_t stance)
{
    if (stance < 0 || stance >= 7) return false;
    for (const AiAttackList& l : b->learn.lists.near[stance])
        if (l.empty()) return false;
    return !b->learn.lists.far[stance].empty();
}

bool ai_learned_enough(const AiBrain* b)
{
    // Only stance 0 has to be filled; the other stances don't hold learning back.
    if (!ai_stand_filled(b, 0) || !ai_attack_filled(b, 0)) return false;
    for (int32_t c = 0; c < 21; ++c)
        if (ai_has_chara_row(c) && b->bouts[c] < 100) return false;
    return true;
}

// ---- stand sample ----

namespace {

bool arming_test(const AiBrain* b)
{
    const RobDetail* own = b->own;
    const uint32_t m = own->get_motion_flags()[0];
    // A fighter that is not busy can act at once, so the sample may arm.
    if (!(m & 1u)) return true;
    if (ai_is_special_motion(b)) return false;
    const float f = own->get_motion_frame();
    const float r = own->get_recover_frame();
    const float s = own->get_stun_frames();
    // A busy fighter arms two frames before its recovery. With a recover frame of 30, frame 28
    // passes and 27 does not; the half-frame tolerance absorbs fractions.
    const bool at_recover = std::abs(f + 2.0f - r) < 0.5f;
    // Bit 23 makes the recover frame decide even when stun frames remain. Otherwise positive stun
    // is the clock, and it arms with about 2 left.
    if (m & (1u << 23)) return at_recover;
    if (s <= 0.0f) return at_recover;
    return std::abs(2.0f - s) < 0.5f;
}

void take_stand_snapshot(AiBrain* b)
{
    AiStandSample& s = b->learn.stand;
    s.advantage = ai_frame_advantage(b);
    s.motion = b->own->get_motion_id();
    s.action_state = b->own->get_action_state();
    s.stance = uint8_t(b->own->get_kamae());
    s.distance_class = ai_distance_class(b->own->get_ai_distance_value());
    // Forget the half-seen reaction of an earlier sample, or classify_reaction could report it as
    // 4 or 5 for this one.
    s.pending_class = -1;
    s.opponent_class = ai_opponent_motion_class(b);
}

// The defence response of the fighter after a stand sample: 0 to 6, -1 none, -2 not yet known.
int32_t classify_reaction(AiBrain* b)
{
    const RobDetail* own = b->own;
    AiStandSample& s = b->learn.stand;
    const uint32_t* a = own->get_action_flags();
    const uint32_t m = own->get_motion_flags()[0];
    const int32_t action = own->get_action_state();
    // Tested before everything else: while a combo is being learned, these attack bits give no
    // response, so its hits are not counted as stand answers.
    if (ai_test_bit(a, 14) || ai_test_bit(a, 64 + 17)) return b->combos.is_learning() ? -1 : 6;
    if (ai_test_bit(a, 19)) return 6;
    if (action == 4) {
        // State 4 is an answer only if the fighter was not already in 4 or 11 when the snapshot
        // was taken.
        if (s.action_state != 4 && s.action_state != 11) return ai_test_bit(a, 13) ? 1 : 0;
        return -1;
    }
    if (s.pending_class > 1 || (m & 1u)) {
        if (action == 18 || ai_own_motion_is_common(b, 211, 212)) {
            // Remember which one began and wait. The answer 4 or 5 is given further down, once the
            // fighter is no longer busy.
            s.pending_class = action == 18 ? 0 : 1;
            return -2;
        }
        const float frame = own->get_motion_frame();
        if (ai_test_bit(a, 66) || ai_test_bit(a, 67)) {
            // Before frame 7 bits 69 and 70 are not read yet, so the sample waits for a later
            // frame.
            if (frame < 7.0f) return -2;
            if (ai_test_bit(a, 69)) return 3;
            if (ai_test_bit(a, 70)) return 2;
        }
        if (action == 14 && frame < 5.0f) return -2;
        if (ai_is_special_motion(b) || (m & 1u)) return 6;
        return -1;
    }
    if (s.pending_class == 0) return 4;
    if (s.pending_class == 1) return 5;
    return -1;
}

// One defence response counted in its entry and on the monitor.
void count_response(AiBrain* b, AiDefenceEntry* e, int32_t response)
{
    // The response is used as an index into seven counts, so callers pass 0 to 6 and never -1 or
    // -2.
    ai_count_group(e->counts, 7, response);
    if (b->monitor) ++b->monitor->response_counts[response];
}

void idle_stand(AiStandSample& s)
{
    // The waiting entry is left as it is, because a running attack sample may still have to count
    // it.
    s.stance = 0;
    s.motion = -1;
    s.advantage = 0.0f;
    s.distance_class = -1;
    s.opponent_class = -1;
}

}  // namespace

void ai_stand_sample_step(AiBrain* b)
{
    AiLearnedMemory& mem = b->learn;
    AiStandSample& s = mem.stand;
    const RobDetail* own = b->own;
    switch (s.state) {
    case 0:
        idle_stand(s);
        if (arming_test(b)) {
            take_stand_snapshot(b);
            s.state = 1;
        }
        break;
    case 1: {
        const bool busy = (own->get_motion_flags()[0] & 1u) != 0;
        // Near the end of a busy motion the snapshot is taken again, so it describes the moment
        // closest to the reaction.
        if (busy && arming_test(b)) take_stand_snapshot(b);
        if (b->snapshot && (b->snapshot->motion_flags[0] & 1u)) break;
        // Motion 1033 starts the sample over. Any other change of motion, or becoming busy, is the
        // start of a reaction.
        if (own->get_motion_id() == 1033)
            s.state = 0;
        else if (busy || own->get_motion_id() != s.motion)
            s.state = 2;
        break;
    }
    case 2:
        // Let one more frame pass before the reaction is classified.
        s.state = 3;
        break;
    default: {
        const int32_t r = classify_reaction(b);
        // Not known yet: stay in state 3 and classify again next frame.
        if (r == -2) break;
        if (r == 6) {
            // An attack is not counted here. Its entry waits until commit_attack has found the
            // motion, and only if the attack sample accepted the request.
            if (mem.attack.begin(s.advantage, s.stance, s.distance_class, kAiListNormal, -1))
                mem.stand.waiting = ai_defence_entry(&mem, s);
        } else if (r >= 0) {
            // Find the entry before idle_stand wipes the stance, distance and class that select
            // it.
            if (AiDefenceEntry* e = ai_defence_entry(&mem, s)) count_response(b, e, r);
            idle_stand(s);
        }
        s.state = 0;
        break;
    }
    }
}

// ---- attack sample ----

namespace {

AiAttackList* list_of(AiLearnedMemory* m, const AiAttackSample& a)
{
    switch (a.list_kind) {
    case kAiListNormal:
        // The stance is used unchecked as an index; commit_attack has already turned away 7 and
        // above.
        if (a.distance_class == 0 || a.distance_class == 1) return &m->lists.near[a.stance][ai_advantage_bucket(a.advantage)];
        return &m->lists.far[a.stance];
    case kAiListRpFr: return &m->lists.rp_fr;
    case kAiListRpBk: return &m->lists.rp_bk;
    case kAiListEx: return a.extra >= 0 && a.extra < 9 ? &m->lists.ex[a.extra] : nullptr;
    default: return nullptr;
    }
}

void commit_attack(AiBrain* b, bool fallback)
{
    AiLearnedMemory& m = b->learn;
    AiAttackSample& a = m.attack;
    if (a.stance >= 7) return;
    uint16_t index = ai_find_motion_entry(b, m.last_motion, m.seen_motions, a.extra);
    // The last motion is preferred. The first one is tried only for samples with a nonzero attack
    // class, and last_motion then follows the motion that was found.
    if (index == kAiNoEntry && fallback) {
        index = ai_find_motion_entry(b, m.first_motion, m.seen_motions, a.extra);
        if (index != kAiNoEntry) m.last_motion = m.first_motion;
    }
    if (index == kAiNoEntry) {
        // Indexed by list kind, so the messages must stay in the order of the kinds.
        static const char* const kMessages[] = {"NO MOT DATA!", "NO RP_FR MOT DATA!", "NO RP_BK MOT DATA!", "NO EX MOT DATA!"};
        if (b->monitor && a.list_kind >= 0 && a.list_kind < 4) {
            b->monitor->message = kMessages[a.list_kind];
            b->monitor->message_countdown = 30;
        }
        return;
    }
    AiAttackList* list = list_of(&m, a);
    if (!list) return;
    ai_count_list(list, index);
    if (m.stand.waiting) {
        count_response(b, m.stand.waiting, 6);
        // Cleared so that one attack adds response 6 to its entry only once.
        m.stand.waiting = nullptr;
    }
    if (b->monitor) ++b->monitor->committed_attacks;
}

}  // namespace

void ai_attack_sample_step(AiBrain* b)
{
    AiLearnedMemory& m = b->learn;
    AiAttackSample& a = m.attack;
    const RobDetail* own = b->own;
    switch (a.state) {
    case 1: {
        m.first_motion = m.last_motion = own->get_motion_id();
        const uint32_t* f = own->get_action_flags();
        // The highest class wins when several bits are set. Class 0 gets the longer list of
        // closing conditions in state 2.
        a.attack_class = ai_test_bit(f, 64 + 12) ? 3 : ai_test_bit(f, 64 + 17) ? 2 : ai_test_bit(f, 19) ? 1 : 0;
        // Only samples begun at a disadvantage of 11.5 frames or more feed the returns pair.
        if (ai_advantage_bucket(a.advantage) == 0) {
            if (ai_motion_reaches(b, m.first_motion, a.advantage))
                ai_count_pair(&a.returns.yes, &a.returns.no);
            else
                ai_count_pair(&a.returns.no, &a.returns.yes);
        }
        if (a.attack_class == 2) {
            const int32_t value = own->get_action_state_ptr()[2];
            // Class 2 names its motion in the action state. It must replace both ends before the
            // seen list starts, so that the list begins with it.
            if (value != -1) m.first_motion = m.last_motion = value;
        }
        m.seen_motions.clear();
        m.seen_motions.push_back(m.first_motion);
        a.state = 2;
        break;
    }
    case 2: {
        const int32_t motion = own->get_motion_id();
        // Only changes are recorded, so motions 5, 5, 6, 5 become 5, 6, 5.
        if (m.seen_motions.empty() || m.seen_motions.back() != motion) m.seen_motions.push_back(motion);
        const bool busy = (own->get_motion_flags()[0] & 1u) != 0;
        const bool special = ai_is_special_motion(b);
        bool close;
        if (a.attack_class != 0) {
            close = !busy || special;
        } else {
            const uint32_t* f = own->get_action_flags();
            const int32_t previous = b->snapshot ? b->snapshot->motion_id : -1;
            close = !busy || ai_test_bit(f, 9) || ai_test_bit(f, 23) || (ai_test_bit(f, 10) && !ai_test_bit(f, 14)) ||
                    ai_sequence_test(b, previous, motion) != 0 || special;
        }
        // The motion that closes the sample is usually what came after the attack, so it is not
        // stored. If 50 leads to 51 and then to idle, 51 stays the last motion. A special motion
        // closes the sample and is itself the attack.
        if (!close || special) m.last_motion = motion;
        if (close) a.state = 3;
        break;
    }
    case 3:
        commit_attack(b, a.attack_class != 0);
        a.state = 0;
        break;
    default:
        break;
    }
}

// ---- the learning frame ----

void ai_learn_step(AiBrain* b)
{
    // The stand step comes before the attack step, so an attack it opens takes its first step in
    // the same frame. Samples opened by the rising and special motion steps begin on the next
    // frame.
    ai_stand_sample_step(b);
    ai_attack_sample_step(b);
    ai_combo_learn_step(b);
    ai_guard_pair_step(b);
    ai_throw_escape_step(b);
    ai_rising_pair_step(b);
    ai_three_way_step(b);
    ai_move_pair_step(b);
    ai_rising_record_step(b);
    ai_special_motion_step(b);
    ai_counter_move_step(b);
    b->learned = 1;
}

void ai_learn_update()
{
    for (int32_t p = 0; p < 2; ++p) {
        AiBrain* b = ai_brain(p);
        // The steps use the fighter without testing it, so both it and an opponent must exist
        // before they run.
        if (!b || !b->own || !b->op() || !b->has(27) || !b->has(28)) continue;
        if (!b->monitor || !b->monitor->learning_switch) continue;
        ai_learn_step(b);
    }
    // A separate pass over both brains, so monitors are updated after all learning of the frame
    // and also for brains that skipped it.
    for (int32_t p = 0; p < 2; ++p)
        if (AiBrain* b = ai_brain(p)) ai_monitor_update(b);
}
