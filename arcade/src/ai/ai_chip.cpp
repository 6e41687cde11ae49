// Chip evaluation: each brain's chip set fills its slots from the chip table at round start,
// prepares them with the other brain's set at fight start, and gives the percentage by which a
// hit or a damage addition on its fighter changes.
#include "arcade/src/ai/ai_chip.h"

#include "arcade/src/ai/ai_chip_table.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/rob/rob_impl.h"

namespace {

bool bit(uint32_t word, int32_t n) { return (word >> n & 1u) != 0; }

// Ranges 7 and 8 only mark a chip. range_holds answers false for both, so an unresolved copy chip
// or a support chip adds no percentage of its own.
bool is_copy(const AI_Chip& c) { return c.range == 7 && c.effect == 2; }
bool is_support(const AI_Chip& c) { return c.range == 8 && c.effect == 3; }

// The round of the game in progress, null without one.
const RoundState* current_round(const VersusState** versus)
{
    // The versus state is written only when a game exists, so a caller must test the returned
    // round before using it.
    GameSequence* game = get_game_sequence();
    if (!game) return nullptr;
    *versus = game->get_versus_state();
    return (*versus)->get_round_state();
}

// Without a fighter the word is 0, so tests for a set bit fail while range 5, which wants bit 21
// clear, can still hold.
uint32_t action_word(const RobDetail* d) { return d ? uint32_t(d->get_state()->action.slots[0].request.flags) : 0; }

}  // namespace

void AI_Chip::clear()
{
    state = action = range = effect = 0;
    effect_param = 0;
    bonus_state[0] = bonus_state[1] = 0;
    bonus_param[0] = bonus_param[1] = 0;
}

AiChipSet::AiChipSet()
    : table_ref{nullptr, nullptr, nullptr},
      fighter(nullptr),
      opponent(nullptr),
      event_hit_flags(0),
      event_hit_count(0),
      vitality(0),
      active_flag(0),
      cached(0),
      latch(0),
      event_kind(0),
      cached_result(0)
{
}

// The set stores bare pointers and owns neither object, so both must stay alive for as long as the
// set is evaluated.
void AiChipSet::bind(const RobDetail* own_fighter, AiChipSet* opponent_set)
{
    fighter = own_fighter;
    opponent = opponent_set;
}

void AiChipSet::clear()
{
    for (const AI_Chip*& r : table_ref) r = nullptr;
    for (AI_Chip& c : own_slots) c.clear();
    for (AI_Chip& c : active) c.clear();
}

// A slot outside 0 to 2 is ignored, and an unknown id or an absent table empties the slot. The set
// points into the table's map, so the table must keep its entries until ai_chip_fight_start has
// copied them.
void AiChipSet::set_chip(int32_t slot, int32_t chip_id)
{
    if (slot < 0 || slot >= 3) return;
    const AiChipTable* table = get_ai_chip_table();
    table_ref[slot] = table ? table->find(uint16_t(chip_id)) : nullptr;
}

// Opens a new evaluation: the next eval computes afresh instead of returning the cached sum. Both
// sets need this call first, because the lead conditions compare the two vitality snapshots taken
// here.
void AiChipSet::refresh()
{
    active_flag = 1;
    cached = 0;
    cached_result = 0;
    if (!fighter) return;
    // The latch lasts for one combo and is dropped once the fighter's combo count is back at 0.
    if (fighter->get_state()->action.combo_count == 0) latch = 0;
    vitality = fighter->get_vitality();
}

bool AiChipSet::state_holds(int32_t index) const
{
    switch (index) {
    case 0: return true;
    // Equal vitality satisfies neither condition 1 nor condition 2.
    case 1: return opponent && vitality > opponent->vitality;
    case 2: return opponent && vitality < opponent->vitality;
    default: break;
    }
    // Conditions on the round hold only while a game is in progress.
    const VersusState* versus = nullptr;
    const RoundState* round = current_round(&versus);
    if (!round) return false;
    switch (index) {
    case 3: return versus->is_final_round();
    // With a time limit of 1800, condition 4 holds while more than 1200 is left and condition 5
    // once less than 600 is left.
    case 4: return round->get_time_left() > round->get_time_limit() - 600;
    case 5: return round->get_time_left() < 600;
    default: return false;
    }
}

bool AiChipSet::action_holds(int32_t index)
{
    const uint32_t f = event_hit_flags;
    const uint32_t w = action_word(fighter);
    const bool hit = event_kind == 1;
    switch (index) {
    case 0: return true;
    case 1:
        if (!hit) return bit(w, 20);
        // A hit with bit 18 sets the latch, and later hits with bit 0 then qualify too until
        // refresh resets it. This write is why the method is not const.
        if (bit(f, 18)) {
            latch = 1;
            return true;
        }
        return bit(f, 0) && latch == 1;
    case 2: return hit && bit(f, 2);
    case 3: {
        const int32_t kind = opponent && opponent->fighter ? opponent->fighter->get_attack_kind() : 0;
        return hit && kind != 12 && event_hit_count >= 2;
    }
    case 4: return hit ? (bit(f, 20) || bit(f, 25)) : (bit(w, 0) || bit(w, 13) || bit(w, 14));
    default: return false;
    }
}

bool AiChipSet::range_holds(int32_t index) const
{
    const bool hit = event_kind == 1;
    const int32_t k = opponent && opponent->fighter ? opponent->fighter->get_attack_kind() : 0;
    const uint32_t w = action_word(fighter);
    switch (index) {
    // Ranges 0 to 3 need a hit and 4 to 6 a damage addition. Attack kinds 12 and 14 match only
    // range 0.
    case 0: return hit && ((k >= 1 && k <= 7) || (k >= 12 && k <= 14));
    case 1: return hit && (k == 1 || k == 7);
    case 2: return hit && (k == 2 || k == 4);
    case 3: return hit && (k == 3 || k == 5 || k == 6 || k == 13);
    case 4: return !hit;
    case 5: return !hit && !bit(w, 21);
    case 6: return !hit && bit(w, 21);
    default: return false;
    }
}

int32_t AiChipSet::slot_value(const AI_Chip& chip)
{
    if (chip.effect_param == 0) return 0;
    // Works on a copy, so swapping the lead or the sign does not pile up in the stored chip over
    // repeated evaluations.
    AI_Chip c = chip;
    // An attack chip is evaluated in the set of the fighter being hit, so its owner's "ahead" must
    // be read there as "behind", and the reverse.
    auto swap_lead = [](int32_t& s) { s = s == 1 ? 2 : s == 2 ? 1 : s; };
    if (c.effect == 0) {
        swap_lead(c.state);
        swap_lead(c.bonus_state[0]);
        swap_lead(c.bonus_state[1]);
    } else if (c.effect == 1) {
        // A defence chip lowers the percentage: a parameter of 20 with a bonus of 5 gives -25.
        c.effect_param = int16_t(-c.effect_param);
        c.bonus_param[0] = int16_t(-c.bonus_param[0]);
        c.bonus_param[1] = int16_t(-c.bonus_param[1]);
    }
    // The state is tested before the action, so a chip whose state fails cannot set the latch,
    // while one that fails only on range still can.
    if (!state_holds(c.state) || !action_holds(c.action) || !range_holds(c.range)) return 0;
    int32_t value = c.effect_param;
    for (int i = 0; i < 2; ++i)
        if (c.bonus_param[i] != 0 && state_holds(c.bonus_state[i])) value += c.bonus_param[i];
    return value;
}

int32_t AiChipSet::eval(uint32_t hit_flags, int32_t hit_count, int32_t kind)
{
    if (!active_flag || !opponent || !opponent->active_flag) return 0;
    // Until the next refresh the first result stands, whatever arguments later calls pass.
    if (cached) return cached_result;
    event_hit_flags = hit_flags;
    event_hit_count = int16_t(hit_count);
    event_kind = uint8_t(kind);
    int32_t sum = 0;
    for (const AI_Chip& c : active) sum += slot_value(c);
    cached_result = sum;
    cached = 1;
    return sum;
}

// Bypasses the cache and the active flags, and judges the slot by the event that eval stored last.
int32_t AiChipSet::eval_slot(int32_t index)
{
    if (index < 0 || index >= 6) return 0;
    return slot_value(active[index]);
}

void ai_chip_fight_start(AiChipSet* a, AiChipSet* b)
{
    AiChipSet* sets[2] = {a, b};
    for (AiChipSet* s : sets) {
        for (AI_Chip& c : s->own_slots) c.clear();
        for (AI_Chip& c : s->active) c.clear();
        for (int i = 0; i < 3; ++i)
            if (s->table_ref[i]) s->own_slots[i] = *s->table_ref[i];
    }
    // Copying works slot by slot: a copy chip in slot 1 takes the other side's slot 1. Two copy
    // chips facing each other both stay as they are and have no effect.
    for (int n = 0; n < 2; ++n) {
        AiChipSet* first = sets[n];
        const AiChipSet* other = sets[1 - n];
        for (int i = 0; i < 3; ++i)
            if (is_copy(first->own_slots[i]) && !is_copy(other->own_slots[i])) first->own_slots[i] = other->own_slots[i];
    }
    for (AiChipSet* s : sets) {
        // The counter runs over the whole set, so at most two bonuses are handed out. One support
        // with two other chips fills index 0 of the first and index 1 of the second; two supports
        // with one other chip fill both of its indices.
        int32_t k = 0;
        for (const AI_Chip& support : s->own_slots) {
            if (!is_support(support)) continue;
            for (AI_Chip& t : s->own_slots) {
                if (t.effect == 3) continue;
                if (k < 2) {
                    t.bonus_state[k] = support.state;
                    t.bonus_param[k] = support.effect_param;
                    ++k;
                }
            }
        }
    }
    // This comes last because the chips are copied with their bonuses. Own defence and the
    // opponent's attack chips make at most 3 + 3 entries, which fits the six slots.
    for (int n = 0; n < 2; ++n) {
        AiChipSet* first = sets[n];
        const AiChipSet* other = sets[1 - n];
        int32_t at = 0;
        for (const AI_Chip& c : first->own_slots)
            if (c.effect == 1) first->active[at++] = c;
        for (const AI_Chip& c : other->own_slots)
            if (c.effect == 0) first->active[at++] = c;
    }
}
