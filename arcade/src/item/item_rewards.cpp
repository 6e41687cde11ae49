// Item ownership, costume and rank-up unlocks, the capsule draws and the match reward.
#include "arcade/src/item/item_rewards.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "arcade/src/card/card_time.h"
#include "arcade/src/card/system_layer.h"
#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/select/play_mode.h"
#include "cs/cs_state.h"
#include "port/arcade_stubs.h"
#include "port/random_stream.h"

namespace {

// Item numbers run from 1 to 1999. Zero is left free to mean "no item", which the draw and grant
// functions use as their failure result.
constexpr int32_t kItemFirst = 1;
constexpr int32_t kItemLast = 1999;
constexpr int32_t kHistoryLength = 10;
// The costume row slot whose item stands for the whole costume in the history.
constexpr int32_t kHistoryCostumeSlot = 19;
// Counts at which rank-up steps 0, 1 and 2 open. walk_rankup limits its step to these three
// entries.
constexpr int32_t kRankupThresholds[] = {10, 12, 14};
constexpr int32_t kCostumeCount = 10;    // costumes 0 to 9 can be complete
constexpr int32_t kCostumeRestricted = 10;  // a list this long (all extra costumes complete) restricts nothing
constexpr int32_t kPremiumCostume = 5;
constexpr int32_t kRarityMotion = 1;
constexpr int32_t kRarityCapAll = 4;
constexpr int32_t kRandomDraw = 2;
constexpr int32_t kRandomLevel = 0;
constexpr int32_t kPlayModeNone = 10;
constexpr int32_t kKindNone = -1;
// Kinds 6 to 9 are counter rewards and map to counters 0 to 3. Kinds 1 to 4 are item rewards,
// where the kind equals the rarity of the item.
constexpr int32_t kKindCounterFirst = 6;
constexpr int32_t kKindFallback = 9;
constexpr int32_t kCounterCount = 4;
constexpr int32_t kCauseDevCapsule = 14;
constexpr int32_t kCauseDevPremium = 17;
// Fields of the network configuration record: its kind.
constexpr int32_t kConfigKind = 9;

// Presentation level by reward kind 0 to 9.
constexpr int32_t kLevelByKind[10] = {-1, 1, 1, 2, 3, -1, 0, 1, 2, 3};

// The one reward state shared by the setup calls, the draw, the grants and the queries. A reset
// also clears the mode and the preset rows, so it has to come before item_owner_start,
// item_owner_set_row or item_owner_set_mode, not after them.
ItemOwnerState g_owner;

bool is_side(int32_t side) { return side == 0 || side == 1; }

bool owned(const PlayerRecord* record, int32_t item) { return item_bit_test(record->owned_items, item); }

void set_owned(PlayerRecord* record, int32_t item)
{
    // One bit per item, 64 to a word: item 130 is bit 2 of word 2. There is no range check here,
    // so callers must pass only 1 to 1999.
    record->owned_items[item / 64] |= uint64_t{1} << (item % 64);
}

// The network time as a calendar time; false while the network time is unavailable.
bool network_time(int64_t* time)
{
    char text[32] = {};
    // A nonzero result means there is no network time. The grant and unlock functions then refuse,
    // so no item is recorded without a date.
    if (get_network_time_text(text, int32_t(sizeof text)) != 0) return false;
    *time = get_default_time();
    parse_time_text(time, text);
    return true;
}

template <class T>
struct ListView {
    // May be null for a character without a list; the loops test it before they use `count`.
    const T* items;
    int64_t count;
};

ListView<CapsuleItem> capsule_list(int32_t chara) { return {gm_itm_capsule_list(chara), gm_itm_capsule_count(chara)}; }
ListView<CapsuleItem> premium_list(int32_t chara)
{
    return {gm_itm_premium_capsule_list(chara), gm_itm_premium_capsule_count(chara)};
}

int32_t rarity_in(ListView<CapsuleItem> list, int32_t item)
{
    // Rejects numbers outside the item range before the scan, so 0 for "no item" gives -1 rather
    // than matching a list entry.
    if (item < kItemFirst || item > kItemLast) return -1;
    for (int64_t i = 0; list.items && i < list.count; ++i)
        if (list.items[i].id == item) return list.items[i].rarity;
    return -1;
}

// Whether the item is one of the 24 slot items of any costume 0 to 9 of the character.
bool in_costume_rows(int32_t chara, int32_t item)
{
    for (int32_t costume = 0; costume < kCostumeCount; ++costume) {
        const int32_t* row = item_table(chara, costume);
        for (int32_t slot = 0; row && slot < kEquipSlotCount; ++slot)
            if (row[slot] == item) return true;
    }
    return false;
}

bool plain_candidate(const PlayerRecord* record, int32_t chara, const CapsuleItem& entry, int32_t rarity_cap,
                     int32_t wanted_rarity)
{
    // The tests shared by both capsule lists. A wanted rarity of -1 accepts any rarity up to the
    // cap, while another value must match exactly and still lie within the cap.
    return (wanted_rarity == -1 || wanted_rarity == entry.rarity) && !owned(record, entry.id) &&
           entry.rarity <= rarity_cap && !is_ng_item(chara, entry.id) && !item_group_excluded(chara, entry.id);
}

// The candidates of a capsule list for the record; the premium list admits its further rule.
int32_t collect_candidates(const PlayerRecord* record, int32_t chara, int32_t rarity_cap, int32_t wanted_rarity,
                           bool premium, int32_t* out, int32_t capacity)
{
    if (!record) return 0;
    // Done once per pass, ahead of the loop, because each candidate test asks is_ng_item.
    ng_item_bits_refresh();
    int32_t costumes[kCostumeCount];
    const int32_t costume_count = capsule_costume_list(record, chara, costumes);
    const ListView<CapsuleItem> list = premium ? premium_list(chara) : capsule_list(chara);
    int32_t found = 0;
    for (int64_t i = 0; list.items && i < list.count; ++i) {
        const CapsuleItem& entry = list.items[i];
        const bool ok = capsule_candidate(record, chara, entry, rarity_cap, wanted_rarity, costumes, costume_count) ||
                        (premium && premium_costume_candidate(record, chara, entry, rarity_cap, wanted_rarity,
                                                              costume_count));
        if (!ok) continue;
        // The count goes on past `capacity`, and `out` may be null. The exhausted checks use this
        // to count candidates without storing them.
        if (out && found < capacity) out[found] = entry.id;
        ++found;
    }
    return found;
}

int32_t draw_from(const PlayerRecord* record, int32_t chara, int32_t rarity_cap, int32_t wanted_rarity, bool premium)
{
    if (!record) return 0;
    const int64_t listed = premium ? gm_itm_premium_capsule_count(chara) : gm_itm_capsule_count(chara);
    if (listed <= 0) return 0;
    // Sized for the whole list, so the number found cannot exceed the buffer and the drawn index
    // stays inside it.
    std::vector<int32_t> candidates(size_t(listed), 0);
    const int32_t found =
        collect_candidates(record, chara, rarity_cap, wanted_rarity, premium, candidates.data(), int32_t(listed));
    if (found <= 0) return 0;
    // The upper bound is the last valid index, so `found` must be at least 1; with 0 the
    // subtraction would wrap.
    return candidates[random_range(0, uint32_t(found - 1), kRandomDraw)];
}

// The rarity cap of a developer draw's result type, and the rarity it wants.
int32_t cap_of_type(int32_t type)
{
    // Types 0 to 2 and 3 to 5 give the same three caps: 2, 3 and 4. Other types give -1, which
    // callers treat as a refusal.
    switch (type) {
    case 0:
    case 3: return 2;
    case 1:
    case 4: return 3;
    case 2:
    case 5: return 4;
    default: return -1;
    }
}

int32_t grant_drawn(PlayerRecord* record, int32_t type, bool premium, int32_t cause)
{
    const int32_t cap = cap_of_type(type);
    if (!record || cap < 0) return 0;
    // The lowest cap accepts any rarity up to 2, while the higher caps ask for exactly their own
    // rarity. Type 4 gives cap 3 and wanted 3, so only items of rarity 3 can come out.
    const int32_t wanted = cap == 2 ? -1 : cap;
    const int32_t chara = record->character;
    const int32_t item = premium ? premium_capsule_draw(record, chara, cap, wanted) : capsule_draw(record, chara, cap, wanted);
    return item ? item_grant(record, item, cause) : 0;
}

// Walks the rank-up steps a count reaches: each step i looks at entries 0 to i. `visit`
// answers whether the walk stops there.
template <class Visit>
void walk_rankup(const PlayerRecord* record, int32_t count, Visit visit)
{
    const int32_t chara = record->character;
    const RankupItem* list = gm_itm_rankup_list(chara);
    const int64_t length = gm_itm_rankup_count(chara);
    // Each step starts again from entry 0, so entries are visited more than once. A count of 12
    // visits entry 0, then 0 and 1; a count of 14 then adds 0, 1 and 2. Visitors must tolerate the
    // repeats.
    for (int32_t step = 0; list && step < 3 && count >= kRankupThresholds[step]; ++step) {
        for (int32_t j = 0; j <= step && j < length; ++j)
            if (visit(list[j])) return;
    }
}

bool rankup_owned(const PlayerRecord* record, const RankupItem& entry)
{
    // With the costume flag set, the entry's id is a costume number and ownership means the full
    // costume. Otherwise the id is an item number.
    if (entry.flag & kRankupFlagCostume) return item_costume_complete(record, record->character, entry.id);
    return owned(record, entry.id);
}

int32_t level_of(int32_t kind)
{
    // No reward has level -1, and a kind above 9 has level 0, which also keeps the table index in
    // range.
    if (kind < 0) return -1;
    return kind <= 9 ? kLevelByKind[kind] : 0;
}

// A level drawn from 0 to `top` on the level stream (a negative top draws nothing).
int32_t draw_level(int32_t top) { return int32_t(random_range(0, uint32_t(std::max(top, 0)), kRandomLevel)); }

// The mode's row table and its row count.
const uint16_t* row_weights(const ItemOwnerState& s, int32_t mode)
{
    // Mode 1 and mode 4 have their own weights; the other modes share `weights_p`. Each table
    // holds five entries, though a mode may use only its first few.
    if (mode == 1) return s.weights_r;
    if (mode == 4) return s.weights_q;
    return s.weights_p;
}

uint64_t percent_threshold(int32_t percent)
{
    const int32_t p = std::min(std::max(percent, 0), 100);
    // Scales a percentage to a fraction of 2^32: 50 becomes 2^31. A value of 100 gives 2^32
    // itself, which does not fit in 32 bits, so the type must stay 64 bits wide.
    return (uint64_t(p) << 32) / 100;
}

}  // namespace

// ---- Ownership and unlocks ----

bool item_owned(const PlayerRecord* record, int32_t item) { return record && owned(record, item); }

bool item_costume_complete(const PlayerRecord* record, int32_t chara, int32_t costume)
{
    if (!record || costume < 0 || costume >= kCostumeCount) return false;
    const int32_t* row = item_table(chara, costume);
    if (!row) return false;
    // A zero slot needs no item and is skipped, so a costume is complete once its nonzero slots
    // are owned.
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot)
        if (row[slot] != 0 && !owned(record, row[slot])) return false;
    return true;
}

void item_history_push(PlayerRecord* record, int32_t item, int64_t time, int32_t cause)
{
    if (!record) return;
    // Moves nine entries down by one, so the newest is at index 0 and the tenth drops out. The
    // ranges overlap, which is why this is memmove and not memcpy.
    std::memmove(&record->dated_slots[1], &record->dated_slots[0], sizeof(DatedSlot) * (kHistoryLength - 1));
    DatedSlot& slot = record->dated_slots[0];
    slot.item = int16_t(item);
    slot.time = time;
    slot.flag = uint8_t(cause);
}

int32_t item_grant(PlayerRecord* record, int32_t item, int32_t cause)
{
    if (!record || item < kItemFirst || item > kItemLast) return 0;
    int64_t time = 0;
    // Both checks come before any change, so a refused grant leaves the ownership bits and the
    // history as they were. An item already owned gives 0, the same result as a failure.
    if (!network_time(&time) || owned(record, item)) return 0;
    set_owned(record, item);
    item_history_push(record, item, time, cause);
    return item;
}

int32_t item_unlock_costume(PlayerRecord* record, int32_t costume, int32_t cause)
{
    if (!record || !card_system_ready()) return 0;
    int64_t time = 0;
    if (!network_time(&time) || item_costume_complete(record, record->character, costume)) return 0;
    const int32_t* row = item_table(record->character, costume);
    if (!row) return 0;
    // Sets the bits directly instead of calling item_grant for each slot, which would push one
    // history entry per item. The short history gets a single entry for the costume.
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot)
        if (row[slot] > 0 && row[slot] <= kItemLast) set_owned(record, row[slot]);
    item_history_push(record, int32_t(int16_t(row[kHistoryCostumeSlot] & 0xFFFF)), time, cause);
    return 1;
}

int32_t rankup_next_value(const PlayerRecord* record, int32_t count)
{
    if (!record) return -1;
    int32_t value = -1;
    // Returning true stops the walk at the first entry not yet owned. The result is -1 when no
    // step is reached or every visited entry is owned.
    walk_rankup(record, count, [&](const RankupItem& entry) {
        if (rankup_owned(record, entry)) return false;
        value = entry.value;
        return true;
    });
    return value;
}

int32_t item_unlock_by_count(PlayerRecord* record, int32_t count)
{
    if (!record || !card_system_ready()) return -1;
    int32_t value = -1;
    // Returning false keeps the walk going, so one call can unlock several entries. An entry
    // unlocked in an earlier step is found owned on the repeat visit and skipped, while one whose
    // unlock failed is tried again. Only the first success sets the returned value.
    walk_rankup(record, count, [&](const RankupItem& entry) {
        if (rankup_owned(record, entry)) return false;
        const bool unlocked = (entry.flag & kRankupFlagCostume) ? item_unlock_costume(record, entry.id, kItemCauseRankup) != 0
                                                                : item_grant(record, entry.id, kItemCauseRankup) != 0;
        if (unlocked && value == -1) value = entry.value;
        return false;
    });
    return value;
}

// ---- Capsules ----

int32_t capsule_owned_count(const PlayerRecord* record)
{
    if (!record) return 0;
    const ListView<CapsuleItem> list = capsule_list(record->character);
    int32_t count = 0;
    for (int64_t i = 0; list.items && i < list.count; ++i)
        if (owned(record, list.items[i].id)) ++count;
    return count;
}

int32_t capsule_rarity_of(int32_t chara, int32_t item) { return rarity_in(capsule_list(chara), item); }
int32_t premium_capsule_rarity_of(int32_t chara, int32_t item) { return rarity_in(premium_list(chara), item); }

// Fills `costumes`, which must have room for ten entries, with 0, 1 and each complete costume from
// 2 to 9. With 2 and 5 complete it holds 0, 1, 2, 5 and the result is 4. With all eight complete
// the result is 0, which capsule_candidate reads as "no restriction" and not as "no costumes".
int32_t capsule_costume_list(const PlayerRecord* record, int32_t chara, int32_t* costumes)
{
    int32_t count = 0;
    costumes[count++] = 0;
    costumes[count++] = 1;
    for (int32_t costume = 2; costume < kCostumeCount; ++costume)
        if (item_costume_complete(record, chara, costume)) costumes[count++] = costume;
    return count < kCostumeRestricted ? count : 0;
}

bool capsule_candidate(const PlayerRecord* record, int32_t chara, const CapsuleItem& entry, int32_t rarity_cap,
                       int32_t wanted_rarity, const int32_t* costumes, int32_t costume_count)
{
    if (!record || !plain_candidate(record, chara, entry, rarity_cap, wanted_rarity)) return false;
    // Items of rarity 1 skip the costume test. Others must be allowed on at least one costume in
    // the list.
    if (costume_count == 0 || entry.rarity == kRarityMotion) return true;
    for (int32_t i = 0; i < costume_count; ++i)
        if (rob_item_costume_allowed(chara, entry.id, costumes[i])) return true;
    return false;
}

bool premium_costume_candidate(const PlayerRecord* record, int32_t chara, const CapsuleItem& entry,
                               int32_t rarity_cap, int32_t wanted_rarity, int32_t costume_count)
{
    // Adds an item from the costume rows once costume 5 is complete, even when capsule_candidate
    // turned it down for its costumes. A count of 0 needs no exception, since the costume test is
    // then skipped anyway.
    return record && plain_candidate(record, chara, entry, rarity_cap, wanted_rarity) && costume_count != 0 &&
           item_costume_complete(record, chara, kPremiumCostume) && in_costume_rows(chara, entry.id);
}

int32_t capsule_draw(const PlayerRecord* record, int32_t chara, int32_t rarity_cap, int32_t wanted_rarity)
{
    return draw_from(record, chara, rarity_cap, wanted_rarity, false);
}

int32_t premium_capsule_draw(const PlayerRecord* record, int32_t chara, int32_t rarity_cap, int32_t wanted_rarity)
{
    return draw_from(record, chara, rarity_cap, wanted_rarity, true);
}

bool item_capsule_exhausted(const PlayerRecord* record, int32_t rarity_cap, int32_t wanted_rarity)
{
    // Counts with a null buffer and draws nothing, so asking does not advance the random stream. A
    // null record counts as exhausted.
    return !record || collect_candidates(record, record->character, rarity_cap, wanted_rarity, false, nullptr, 0) == 0;
}

bool premium_capsule_exhausted(const PlayerRecord* record, int32_t rarity_cap, int32_t wanted_rarity)
{
    return !record || collect_candidates(record, record->character, rarity_cap, wanted_rarity, true, nullptr, 0) == 0;
}

int32_t capsule_grant_by_type(PlayerRecord* record, int32_t type)
{
    return grant_drawn(record, type, false, kCauseDevCapsule);
}

int32_t premium_capsule_grant_by_type(PlayerRecord* record, int32_t type)
{
    return grant_drawn(record, type, true, kCauseDevPremium);
}

int32_t net_capsule_grant(PlayerRecord* record, int32_t cause)
{
    const NetworkConfig* config = get_network_config();
    if (!record || !config) return 0;
    const int32_t kind = config->field[kConfigKind];
    if (kind < 0 || kind > 2) return 0;
    // The configuration's kind 0, 1 or 2 sets the cap to 2, 3 or 4, with any rarity up to it
    // accepted.
    const int32_t item = capsule_draw(record, record->character, 2 + kind, -1);
    return item ? item_grant(record, item, cause) : 0;
}

// ---- Counters ----

int32_t item_kind_counter(int32_t kind)
{
    // Kind 8 gives counter 2. A kind outside 6 to 9 gives 4, one past the last counter, so check
    // the kind before using the result as an index.
    return kind >= kKindCounterFirst && kind < kKindCounterFirst + kCounterCount ? kind - kKindCounterFirst : 4;
}

int32_t item_counter_kind(int32_t counter)
{
    return counter >= 0 && counter < kCounterCount ? counter + kKindCounterFirst : 10;
}

int32_t item_counter_add(PlayerRecord* record, int32_t counter, int32_t amount)
{
    if (!record || amount <= 0) return 0;
    // Limiting the amount to 65535 before the cast matters: 65536 would otherwise wrap to 0.
    return item_counters_add(&record->item_counters, counter, uint16_t(std::min(amount, 0xFFFF)));
}

int32_t item_counter_add_by_kind(PlayerRecord* record, int32_t kind, int32_t amount)
{
    return item_counter_add(record, item_kind_counter(kind), amount);
}

int32_t item_counter_add_by_type(PlayerRecord* record, int32_t type, int32_t amount)
{
    const int32_t cap = cap_of_type(type);
    // Caps 2, 3 and 4 select counters 1, 2 and 3, so this path does not reach counter 0.
    return cap < 0 ? 0 : item_counter_add(record, cap - 1, amount);
}

// ---- Match reward ----

void ItemOwnerState::reset()
{
    active = 0;
    consolation = 0;
    preset = 0;
    has_card[0] = has_card[1] = 0;
    won[0] = won[1] = 0;
    params_loaded = 0;
    owned_count[0] = owned_count[1] = 0;
    exhausted[0] = exhausted[1] = 0;
    row[0] = row[1] = -1;
    value[0] = value[1] = 0;
    kind[0] = kind[1] = kKindNone;
    // A percentage, as is `consolation_chance` below; percent_threshold converts both when they
    // are drawn.
    chance = 10;
    // Weights for rows 0 to 4. Rows 0 to 3 are counter rewards and row 4 is an item. These add up
    // to 1000, so with all five rows in play an item has 2 chances in 1000.
    const uint16_t p[5] = {148, 600, 200, 50, 2};
    const uint16_t q[5] = {148, 600, 100, 0, 0};
    const uint16_t r[5] = {148, 600, 200, 25, 0};
    std::memcpy(weights_p, p, sizeof p);
    std::memcpy(weights_q, q, sizeof q);
    std::memcpy(weights_r, r, sizeof r);
    for (uint16_t& d : divisors) d = 5;
    for (uint16_t& v : points) v = 25;
    reserved_a = 1;
    const uint16_t premium[4] = {25, 50, 75, 100};
    std::memcpy(premium_points, premium, sizeof premium);
    for (uint16_t& v : points_b) v = 25;
    consolation_chance = 20;
    preset_row[0] = preset_row[1] = -1;
    four_rows = 0;
    mode5_row = -1;
    mode5_value = 0;
    mode = 0;
    preset_level = 255;
    reserved_b = 255;
    level = 0;
    pending_row = -1;
    reserved_c[0] = reserved_c[1] = -1;
    for (int32_t i = 2; i < 10; ++i) reserved_c[i] = 0;
    granted_kind[0] = granted_kind[1] = kKindNone;
    granted_value[0] = granted_value[1] = 0;
    draw_row[0] = draw_row[1] = -1;
}

bool ItemOwnerState::item_reward_draw_item(int32_t side, const PlayerRecord* record, int32_t cap, int32_t wanted)
{
    if (!is_side(side) || !record) return false;
    // `value` and `kind` change only after a successful draw, so pick_item can try again or fall
    // back without undoing anything.
    const int32_t item = capsule_draw(record, record->character, cap, wanted);
    if (!item) return false;
    value[side] = item;
    kind[side] = capsule_rarity_of(record->character, item);
    return true;
}

void ItemOwnerState::pick_item(int32_t side, const PlayerRecord* record)
{
    if (!is_side(side) || !record) return;
    int32_t cap = kRarityCapAll;
    bool drawn = false;
    if (mode == 1) {
        // Mode 1 limits the item to rarity 2, or to 3 with four rows. A preset row of 2 asks for
        // rarity 2 first; a preset row of 3 asks for rarity 3 only with four rows, because it
        // would otherwise exceed the cap.
        cap = four_rows ? 3 : 2;
        const int32_t preset_wanted = preset_row[side] == 1 || preset_row[side] == 2 ? preset_row[side]
                                      : preset_row[side] == 3 && four_rows   ? 3
                                                                             : -1;
        if (preset_wanted != -1) drawn = item_reward_draw_item(side, record, cap, preset_wanted);
    }
    // If the preset rarity has no candidate left, a second draw accepts any rarity within the cap.
    if (!drawn) drawn = item_reward_draw_item(side, record, cap, -1);
    if (!drawn) {
        // With nothing left to draw, the side receives counter points in place of an item, so it
        // still ends with a valid kind.
        kind[side] = kKindFallback;
        value[side] = points[3];
    }
}

ItemOwnerState* get_item_owner_state() { return &g_owner; }

void static_objects_item_owner() { g_owner.reset(); }

void reset_item_owner_state() { g_owner.reset(); }

bool item_reward_draw(PlayerRecord* record0, PlayerRecord* record1, bool no_reward, bool card_check)
{
    ItemOwnerState& s = g_owner;
    PlayerRecord* records[2] = {record0, record1};
    if (is_cs_term_state() || get_play_mode() != kPlayModeNone) return false;
    const int32_t mode = s.mode;
    const bool special_mode = mode == 1 || (mode >= 3 && mode <= 5);
    if (card_check) {
        if (!card_system_ready()) return false;
        if (!special_mode && net_record_sync_enabled() && sys_is_domestic_region()) return false;
    }
    // The rank parameter table and the network reward configuration would replace the
    // chance, the row weights and the points here; neither is in force in this system.

    bool any_card = false;
    for (int32_t side = 0; side < 2; ++side) {
        const PlayerRecord* record = records[side];
        s.has_card[side] = record && record->has_card ? 1 : 0;
        any_card = any_card || s.has_card[side];
    }
    if (!any_card) return false;
    for (int32_t side = 0; side < 2; ++side) {
        s.owned_count[side] = capsule_owned_count(records[side]);
        s.exhausted[side] = item_capsule_exhausted(records[side], kRarityCapAll, -1) ? 1 : 0;
    }

    // The chance: one draw shared by both sides.
    if (mode == 4) {
        // Mode 4 lets both sides win without using the random stream.
        s.won[0] = s.won[1] = 1;
    } else {
        // The draw is made in modes 1 and 5 too, although their result does not depend on it, so
        // the stream advances there as well.
        const bool draw = random_chance(percent_threshold(s.chance), kRandomDraw);
        for (int32_t side = 0; side < 2; ++side) {
            // The first byte of a record marks a side that has not joined the game.
            const bool absent = records[side] && records[side]->profile_opponent;
            bool won = false;
            if (mode == 5) won = true;
            else if (mode == 1) won = s.preset_row[side] != -1;
            else won = draw && (s.has_card[side] || (special_mode && absent));
            s.won[side] = won ? 1 : 0;
        }
    }
    // item_owner_start has already supplied the kinds, values and level, so the draw stops here
    // and leaves them alone.
    if (s.preset) return true;
    if (!s.won[0] && !s.won[1]) return false;
    s.active = 1;

    bool result = true;
    const bool mode1_preset = mode == 1 && (s.preset_row[0] != -1 || s.preset_row[1] != -1);
    auto empty_handed = [&](int32_t side) { return !s.won[side] && !s.has_card[side]; };
    if (mode != 4 && mode != 5) {
        // Both branches below set the consolation flag and make the result false, but the function
        // carries on: rows, values and the level are still worked out. In mode 1 one empty-handed
        // side is accepted; in the other modes handled here one is enough for a consolation.
        if (no_reward || (mode != 1 && (empty_handed(0) || empty_handed(1))) || (empty_handed(0) && empty_handed(1))) {
            s.consolation = 1;
            result = false;
        } else if (!mode1_preset && random_chance(percent_threshold(s.consolation_chance), kRandomDraw)) {
            s.consolation = 1;
            result = false;
        }
    }

    // The row, shared by both sides.
    int32_t rows = 5;
    if (mode == 1) rows = s.four_rows ? 4 : 2;
    else if (mode == 4) rows = 3;
    else if (mode == 3 || mode == 5) rows = 4;
    const uint16_t* weights = row_weights(s, mode);
    // Only the rows in play are summed, so cutting rows raises the share of those left. With the
    // default weights mode 4 uses 148 + 600 + 100 = 848.
    uint32_t total = 0;
    for (int32_t i = 0; i < rows; ++i) total += weights[i];
    int32_t drawn = 0;
    // If the weights in play are all zero there is nothing to draw from, and row 0 is taken.
    if (total != 0) {
        const uint32_t r = random_range(0, total - 1, kRandomDraw);
        drawn = -1;
        uint32_t sum = 0;
        for (int32_t i = 0; i < rows; ++i) {
            sum += weights[i];
            // Picks the first row whose running sum passes the drawn number. With the default five
            // weights, 700 is not below 148 but is below 748, so it selects row 1.
            if (sum > r) {
                drawn = i;
                break;
            }
        }
    }

    for (int32_t side = 0; side < 2; ++side) {
        if (s.consolation && empty_handed(side)) continue;
        // A side that did not win but is not skipped gets row 0, not the shared row.
        int32_t side_row = s.won[side] ? drawn : 0;
        const int32_t side_rows = s.won[side] ? rows : 5;
        // Stored before the mode 1 and mode 5 overrides, so it can differ from `row`.
        s.draw_row[side] = side_row;
        if (mode == 1) {
            // Preset rows 2 to 4 force an item, and 6 to 9 force a counter row. Presets 8 and 9
            // apply only if that row is in play: with two rows, preset 8 leaves the drawn row in
            // place.
            switch (s.preset_row[side]) {
            case 2:
            case 3:
            case 4: side_row = 4; break;
            case 6: side_row = s.weights_p[0] == 0 ? 1 : 0; break;
            case 7: side_row = 1; break;
            case 8:
                if (side_rows > 2) side_row = 2;
                break;
            case 9:
                if (side_rows > 3) side_row = 3;
                break;
            default: break;
            }
        }
        if (mode == 5) side_row = s.mode5_row;
        s.row[side] = side_row;
        if (side_row >= 0 && side_row <= 3) {
            s.kind[side] = kKindCounterFirst + side_row;
            if (mode == 5) s.value[side] = s.mode5_value;
            else if (mode == 3 || mode == 4) s.value[side] = s.points_b[side_row];
            else s.value[side] = s.points[side_row];
        } else if (side_row == 4) {
            s.pick_item(side, records[side]);
        } else {
            // A row outside 0 to 4, such as a mode 5 row left at -1, switches the reward off and
            // item_reward_grant will then refuse.
            s.active = 0;
            result = false;
        }
    }

    // The presentation level.
    s.level = 0;
    if (mode == 5) {
        // Takes the lower of the two levels and shifts it by 4: kinds 7 and 9 have levels 1 and 3,
        // giving 5.
        s.level = uint8_t(std::min(level_of(s.kind[0]), level_of(s.kind[1])) + 4);
    } else if (!mode1_preset) {
        if (s.consolation) {
            // Starts above the highest level, 3, so a value still at 4 means neither side has a
            // kind and the draw uses 0. With kind 9 on one side and none on the other, the level
            // is drawn from 0 to 3.
            int32_t lowest = 4;
            for (int32_t side = 0; side < 2; ++side)
                if (s.kind[side] != kKindNone) lowest = std::min(lowest, level_of(s.kind[side]));
            s.level = uint8_t(draw_level(lowest < 4 ? lowest : 0));
        } else if (s.kind[0] != s.kind[1]) {
            // Different kinds use the lower level directly, without a random draw. Equal kinds
            // draw from 0 up to their shared level.
            s.level = uint8_t(std::min(level_of(s.kind[0]), level_of(s.kind[1])));
        } else if (s.kind[0] <= 9) {
            s.level = uint8_t(draw_level(level_of(s.kind[0])));
        }
    }
    return result;
}

// Installs a finished result. Setting `active` lets the grants run without a draw, and `preset`
// stops item_reward_draw from replacing the kinds and values.
void item_owner_start(int32_t kind0, int32_t kind1, int32_t value0, int32_t value1, uint8_t consolation,
                      uint8_t level)
{
    g_owner.kind[0] = kind0;
    g_owner.kind[1] = kind1;
    g_owner.value[0] = value0;
    g_owner.value[1] = value1;
    g_owner.consolation = consolation;
    g_owner.preset_level = level;
    g_owner.level = level;
    g_owner.active = 1;
    g_owner.preset = 1;
}

void item_owner_set_row(int32_t, int32_t row, uint8_t four_rows)
{
    // Both sides get the same preset row. A row of -1 means no preset, and in mode 1 such a side
    // does not win.
    g_owner.preset_row[0] = g_owner.preset_row[1] = row;
    g_owner.four_rows = four_rows;
    g_owner.mode = 1;
}

void item_owner_set_mode(int32_t mode, int32_t mode5_row, int32_t mode5_value)
{
    // Mode 1 is set through item_owner_set_row. A mode outside 3 to 5 is ignored and the current
    // settings stay.
    if (mode < 3 || mode > 5) return;
    g_owner.mode = mode;
    g_owner.mode5_row = mode5_row;
    g_owner.mode5_value = mode5_value;
}

bool item_reward_grant(PlayerRecord* record, int32_t side)
{
    ItemOwnerState& s = g_owner;
    if (!record || !s.active || !is_side(side)) return false;
    int32_t kind = s.kind[side];
    int32_t value = s.value[side];
    if (kind >= 1 && kind <= 4) {
        // An item the player cannot be given turns into counter points.
        if (!item_grant(record, value, kItemCauseMatchReward) && !s.preset) {
            if (kind <= 2) {
                kind = 7;
                value = s.points[1];
            } else if (kind == 3) {
                kind = 8;
                value = s.points[2];
            } else {
                kind = 9;
                value = s.points[3];
            }
            item_counter_add_by_kind(record, kind, value);
        }
    } else if (kind >= kKindCounterFirst && kind <= kKindFallback) {
        item_counter_add_by_kind(record, kind, value);
    } else if (kind == kKindNone) {
        return false;
    }
    // Records what was settled after any conversion, so this can differ from the drawn `kind` and
    // `value`.
    s.granted_kind[side] = kind;
    s.granted_value[side] = value;
    return true;
}

bool item_reward_grant_share(PlayerRecord* record, int32_t row)
{
    ItemOwnerState& s = g_owner;
    // `row` is used as a side number here: it names the receiving side, and the share is taken
    // from the opposite one.
    if (!record || !s.active || record->profile_opponent || !is_side(row)) return false;
    if (s.mode == 5) return true;
    const int32_t other = row == 0 ? 1 : 0;
    const int32_t kind = s.kind[other];
    // Only counter rewards are shared. If the other side drew an item, the call succeeds without
    // adding points. The check also keeps the divisor index between 0 and 3.
    if (kind < kKindCounterFirst || kind > kKindFallback) return true;
    const uint16_t divisor = s.divisors[item_kind_counter(kind)];
    // Integer division rounds down: 25 points with a divisor of 5 give 5, and 24 would give 4. A
    // zero divisor gives no share.
    const int32_t share = divisor ? s.value[other] / divisor : 0;
    item_counter_add_by_kind(record, kind, share);
    s.granted_kind[row] = kind;
    s.granted_value[row] = share;
    return true;
}

int32_t item_stub_a() { return 0; }
int32_t item_stub_b() { return 0; }
void item_stub_c() {}
void item_stub_d(int32_t) {}
void item_stub_e() {}
void item_stub_f() {}
int32_t item_query_stub() { return 0; }
int32_t item_query_stub2() { return 0; }

bool item_owner_enabled() { return g_owner.active != 0; }
// Tied to `active`, so a flag left from a reward that was switched off is not reported.
uint8_t item_reward_consolation() { return g_owner.active ? g_owner.consolation : 0; }
// For a side other than 0 or 1, this and the other per-side queries answer with the value a reset
// would leave: 0, false or -1.
int32_t item_reward_value(int32_t side) { return is_side(side) ? g_owner.value[side] : 0; }
int32_t item_reward_kind(int32_t side) { return is_side(side) ? g_owner.kind[side] : kKindNone; }
bool item_reward_pending() { return g_owner.pending_row >= 0; }
uint8_t item_reward_level() { return g_owner.level; }
int32_t item_reward_row(int32_t side) { return is_side(side) ? g_owner.row[side] : -1; }
int32_t item_reward_preset_row(int32_t side) { return is_side(side) ? g_owner.preset_row[side] : -1; }
bool item_reward_won(int32_t side) { return is_side(side) && g_owner.won[side]; }
int32_t item_reward_chance() { return g_owner.chance; }
int32_t item_reward_granted_kind(int32_t side) { return is_side(side) ? g_owner.granted_kind[side] : kKindNone; }
int32_t item_reward_granted_value(int32_t side) { return is_side(side) ? g_owner.granted_value[side] : 0; }
int32_t item_reward_draw_row(int32_t side) { return is_side(side) ? g_owner.draw_row[side] : -1; }
int32_t item_reward_mode() { return g_owner.mode; }

int32_t item_reward_weight(int32_t mode, int32_t row)
{
    return row >= 0 && row < 5 ? row_weights(g_owner, mode)[row] : 0;
}

int32_t item_reward_row_count()
{
    // Must stay in step with the row counts in item_reward_draw, or the queried number of rows
    // would differ from the number drawn from.
    switch (g_owner.mode) {
    case 1: return g_owner.four_rows ? 4 : 2;
    case 3:
    case 5: return 4;
    case 4: return 3;
    default: return 5;
    }
}
