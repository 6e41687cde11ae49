// The equip rules.
#include "arcade/src/item/equip_rules.h"

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/rob_item.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "fw/prj/prj_assert.h"
#include "port/cs_stubs.h"

namespace {

// The limit is inclusive: both point checks refuse only a total above it, so 10 passes and 11 does
// not. The slot constants below are indexes into the 24-entry lists and costume rows.
constexpr int32_t kPointLimit = 10;
constexpr int32_t kSlotKami = 1;
constexpr int32_t kSlotInner = 9;
constexpr int32_t kSlotOuter = 10;
constexpr int32_t kSlotPants = 19;
constexpr int32_t kSlotHada = 23;

bool is_female(int32_t chara) { return chara == 1 || chara == 5 || chara == 10 || chara == 12 || chara == 15; }

// Puts the costume row's item into the slot; false with its message when there is no row.
bool repair_slot(int32_t chara, int32_t costume, int32_t slot, int32_t* list)
{
    // The row is looked up before the list is touched, so a failed repair leaves the slot as it
    // was. The row's item goes in without being put through the single checks.
    const int32_t* row = item_table(chara, costume);
    if (!row) {
        prj::print("rob_item : Equip Repair ERROR !! chara[%d] costume[%d] eq_id[%d]\n", chara, costume, slot);
        return false;
    }
    list[slot] = row[slot];
    return true;
}

// Callers read an all-zero array of 32 words as a record without ownership data, not as a player
// who may wear nothing: item_equip_check_slots then skips the owned check and the player_set fixes
// leave the set alone.
bool owns_any(const uint64_t* bits)
{
    for (int32_t i = 0; i < 32; ++i)
        if (bits[i] != 0) return true;
    return false;
}

// The cast lets one comparison cover both ends of the range: -1 becomes 4294967295 and fails like
// any number past the count.
bool item_in_count(const RobItemTableInfo* table, int32_t item) { return table && uint32_t(item) < table->item_count; }

// One fix of a player record's set: `bad` tells which item to replace by the costume row's.
// The record must own something, its character have a row and the set a costume 0 to 9.
template <class Bad>
bool fix_set(int32_t set, const PlayerRecord* record, uint16_t* out, const char* message, Bad bad)
{
    if (!record || !out || set < 0 || set > 1 || !owns_any(record->owned_items)) return false;
    const int32_t chara = record->character;
    const int32_t costume = record->colour_costume[set];
    if (chara >= kChritmCharaCount || costume > 9) return false;
    const int32_t* row = item_table(chara, costume);
    if (!row) return false;  // nothing to take the replacements from
    // The work is done on a copy so that `out` stays untouched unless something was replaced; a
    // caller may read it only after a true result.
    uint16_t copy[kEquipSlotCount];
    bool changed = false;
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot) {
        copy[slot] = record->equipment[set][slot];
        // Zero is an empty slot, so it is kept and `bad` is not asked about it.
        if (copy[slot] == 0 || !bad(chara, int32_t(copy[slot]))) continue;
        prj::print(message, int32_t(copy[slot]));
        // The message above needs the old number, so it is printed before this overwrites it.
        copy[slot] = uint16_t(row[slot]);
        changed = true;
    }
    if (changed)
        for (int32_t slot = 0; slot < kEquipSlotCount; ++slot) out[slot] = copy[slot];
    return changed;
}

}  // namespace

// ---- single checks ----

bool rob_item_in_table(int32_t item, const RobItemTableInfo* table)
{
    if (item_in_count(table, item)) return true;
    prj::print("rob_item : EQUIP ERROR !! [table max over] item_no[%d] \n", item);
    return false;
}

bool rob_item_objset_check(int32_t chara, int32_t item, int32_t slot)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    // The entry is tested first, so an item without one fails even in kSlotHada. With an entry,
    // that slot and the no-display kind pass without an object set; otherwise one of the two sets
    // is enough, -1 meaning none.
    if (e && (slot == kSlotHada || e->kind == kItemKindNoDisplay || e->objset_a != -1 || e->objset_b != -1))
        return true;
    prj::print("rob_item : Equip ERROR !! [can't find objset] chara[%d] item_no[%d]\n", chara, item);
    return false;
}

bool rob_item_owned_check(int32_t chara, int32_t item, const uint64_t* owned_bits)
{
    if (item_bit_test(owned_bits, item)) return true;
    prj::print("rob_item : Equip ERROR !! [don't have item equp] chara[%d] item_no[%d]\n", chara, item);
    return false;
}

bool rob_item_slot_check(int32_t chara, int32_t item, int32_t slot)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    // A missing entry has its own message because there is no slot number to print for it.
    if (!e) {
        prj::print("rob_item : Equip ERROR !! Illegal Equip Sub. item_no[%3d] [%2d]!=[NULL]\n", item, slot);
        return false;
    }
    if (e->slot == slot) return true;
    prj::print("rob_item : Equip ERROR !! Illegal Equip Sub. item_no[%3d] [%2d]!=[%2d]\n", item, slot, e->slot);
    return false;
}

bool rob_item_costume_check(int32_t chara, int32_t costume, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    // A set bit forbids the costume: with mask 8, costume 3 gives 8 >> 3 & 1 = 1 and is refused,
    // while costume 2 gives 0 and passes. The range test comes before the shift to keep it valid.
    // A missing entry passes here, as rob_item_objset_check already refuses it earlier in the
    // chain.
    if (!e || costume < 0 || costume > 9 || !(e->costume_mask >> costume & 1u)) return true;
    prj::print("rob_item : Equip ERROR !! [bad item costume] item_no[%3d] [%2d]\n", item, costume);
    return false;
}

// ---- the rule set ----

bool item_equip_exclusion(int32_t chara, int32_t* list)
{
    // The list changes during the walk, so the lower slot wins. If the items in slots 9 and 10
    // exclude each other, slot 9 is read first and empties slot 10, whose item is then gone before
    // its own mask could count.
    for (int32_t i = 0; i < kEquipSlotCount; ++i) {
        const int32_t item = list[i];
        const RobItemTableEntry* e = rob_item_entry(chara, item);
        if (!e || e->exclusion_mask == 0) continue;
        for (int32_t j = 0; j < kEquipSlotCount; ++j) {
            if (!(e->exclusion_mask >> j & 1u) || list[j] == 0) continue;
            prj::print("rob_item : Equip ERROR !! [exclusion] chara[%d] item_no[%d] exclusion[%d] equiped[%d]\n", chara,
                       item, j, list[j]);
            list[j] = 0;
        }
    }
    return true;
}

bool item_equip_check_slots(int32_t chara, int32_t costume, const RobItemTableInfo* table, int32_t* list,
                            const PlayerRecord* record)
{
    ng_item_bits_refresh();
    // A null `owned` turns the ownership check off for the whole list, both without a record and
    // with one that owns nothing.
    const uint64_t* owned = record && owns_any(record->owned_items) ? record->owned_items : nullptr;
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot) {
        const int32_t item = list[slot];
        bool accepted;
        if (item == 0) {
            // An empty slot is fine unless its bit is set: with required_slots 2, an empty slot 1
            // is filled from the row and an empty slot 0 stays empty.
            accepted = table && !(table->required_slots >> slot & 1u);
        } else {
            // The chain stops at the first failure, so a bad item prints one check's message and
            // is repaired once.
            accepted = rob_item_in_table(item, table) && rob_item_ng_check(chara, item) &&
                       rob_item_objset_check(chara, item, slot) &&
                       (!owned || rob_item_owned_check(chara, item, owned)) && rob_item_slot_check(chara, item, slot) &&
                       rob_item_costume_check(chara, costume, item);
        }
        // Repairs made in lower slots remain in the list when this returns false.
        if (!accepted && !repair_slot(chara, costume, slot, list)) return false;
    }
    return true;
}

bool item_equip_repair_required(int32_t chara, int32_t costume, int32_t* list)
{
    // Five is the most the rules can add: two from the first and one from each of the other three.
    // The outer slot may be entered twice, which only writes the same row item again.
    int32_t slots[5];
    int32_t count = 0;
    // Either of the two is enough; the rule applies only when both are empty.
    if (is_female(chara) && list[kSlotInner] == 0 && list[kSlotOuter] == 0) {
        prj::print("rob_item : Equip ERROR !! [woman don't have inner and outer] chara[%d]\n", chara);
        slots[count++] = kSlotInner;
        slots[count++] = kSlotOuter;
    }
    const RobItemTableEntry* inner = rob_item_entry(chara, list[kSlotInner]);
    if (inner && (inner->flags & kItemFlagDummy) && list[kSlotOuter] == 0) {
        prj::print("rob_item : Equip ERROR !! [chara only dummy inner] chara[%d]\n", chara);
        slots[count++] = kSlotOuter;
    }
    if (list[kSlotKami] == 0) {
        prj::print("rob_item : Equip ERROR !! [chara don't have kami] chara[%d]\n", chara);
        slots[count++] = kSlotKami;
    }
    if (list[kSlotPants] == 0) {
        prj::print("rob_item : Equip ERROR !! [chara don't have pants] chara[%d]\n", chara);
        slots[count++] = kSlotPants;
    }
    // The slots are gathered first and filled here, so every rule judges the list as it came in. A
    // list that breaks no rule needs no costume row and passes without one.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* row = item_table(chara, costume);
        if (!row) return false;
        list[slots[i]] = row[slots[i]];
    }
    return true;
}

bool item_equip_points_ok(int32_t chara, const RobItemTableInfo* table, const int32_t* list)
{
    item_point_overrides_refresh();
    // Wide enough for 24 costs of 32 bits, so a total past the 32-bit range is still over.
    int64_t total = 0;
    bool ok = true;
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot) {
        // An item outside the table ends the sum and fails the list, but the part added so far is
        // still compared with the limit, so the over-limit message can appear in that case too.
        if (!item_in_count(table, list[slot])) {
            ok = false;
            break;
        }
        total += item_point_cost(chara, list[slot]);
    }
    if (total > kPointLimit) {
        prj::print("rob_item : Equip ERROR !! [item point over] chara[%d] total[%lld]\n", chara, static_cast<long long>(total));
        return false;
    }
    return ok;
}

// The order matters. Exclusions run first because the slots they empty may be required ones, which
// the next two steps refill; points come last so that they are counted on the repaired list.
// Points are only checked, not repaired, and a false result can leave the list partly changed.
bool item_equip_validate(int32_t chara, int32_t costume, int32_t* list, const PlayerRecord* record)
{
    const RobItemTableInfo* table = chritm_table_of(chara);
    if (!table || !list) return false;
    if (!is_debug_unlock()) item_equip_exclusion(chara, list);
    if (!item_equip_check_slots(chara, costume, table, list, record)) return false;
    if (!item_equip_repair_required(chara, costume, list)) return false;
    // Auto mode accepts the repaired list without adding up its points.
    return is_auto_mode() || item_equip_points_ok(chara, table, list);
}

// ---- player record sets ----

bool player_set_matches_costume(int32_t set, const PlayerRecord* record)
{
    if (!record || set < 0 || set > 1) return false;
    const int32_t chara = record->character;
    const int32_t costume = record->colour_costume[set];
    // Values outside the costume rows have nothing to be compared with and count as a match,
    // whereas a missing row within the range counts as a mismatch.
    if (chara >= kChritmCharaCount || costume > 9) return true;
    const int32_t* row = item_table(chara, costume);
    if (!row) return false;
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot)
        if (int32_t(record->equipment[set][slot]) != row[slot]) return false;
    return true;
}

bool costume_matches(int32_t chara, int32_t costume, const RobItemWork* work)
{
    // This comes before the null test, so costume 10 gives true even without `work`.
    if (chara > 20 || costume > 9) return true;
    const int32_t* row = item_table(chara, costume);
    if (!row || !work) return false;
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot)
        if (work->item_ids[slot] != row[slot]) return false;
    return true;
}

bool player_set_fix_unknown(int32_t set, const PlayerRecord* record, uint16_t* out)
{
    return fix_set(set, record, out, "rob_item : ERROR : not found item_no[%d] !!\n",
                   [](int32_t chara, int32_t item) { return !rob_item_entry(chara, item); });
}

bool equip_check_owned(int32_t set, const PlayerRecord* record, uint16_t* out)
{
    // The lambda captures the record because fix_set hands over only character and item; fix_set
    // has tested it for null before the first call.
    return fix_set(set, record, out, "rob_item : ERROR : don't have item_no[%d] !!\n",
                   [record](int32_t, int32_t item) { return !item_bit_test(record->owned_items, item); });
}

bool player_set_fix_ng(int32_t set, const PlayerRecord* record, uint16_t* out)
{
    return fix_set(set, record, out, "rob_item : ERROR : ng item_no[%d] !!\n",
                   [](int32_t chara, int32_t item) { return is_ng_item(chara, item) != 0; });
}

// No single item is to blame for a total, so the whole set is replaced by the costume row instead
// of going through fix_set. A set worth 11 points is replaced entirely, one worth 10 is left
// alone.
bool player_set_fix_points(int32_t set, const PlayerRecord* record, uint16_t* out)
{
    if (is_debug_unlock() || !record || !out || set < 0 || set > 1 || !owns_any(record->owned_items)) return false;
    const int32_t chara = record->character;
    const int32_t costume = record->colour_costume[set];
    if (chara >= kChritmCharaCount || costume > 9) return false;
    int64_t total = 0;
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot)
        total += item_point_cost(chara, record->equipment[set][slot]);
    // A set within the limit returns before the row is needed; when it is over and there is no
    // row, `out` is not written either.
    if (total <= kPointLimit) return false;
    const int32_t* row = item_table(chara, costume);
    if (!row) return false;
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot) out[slot] = uint16_t(row[slot]);
    prj::print("rob_item : ERROR : item point over !!\n");
    return true;
}
