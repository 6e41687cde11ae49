// The customize equipment task "CUST_EQUIP" (the catalogue the menus choose from, and each
// requested equipment loaded onto the hidden display fighter) and the customize equip rules.
#include <algorithm>
#include <cstring>

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/select/name_plate_text.h"
#include "cs/system_data.h"
#include "fw/prj/prj_assert.h"

namespace {

// Holds the rules that settle clashes when an item is put on, builds the lists the menus choose
// from, and runs the task that dresses the fighter in the owner's back slot. The calls have an
// order: start_equip_task resets the task, setup_equip_task gives it a character and look,
// build_slot_items fills the owned items, and build_catalogue then groups them. Later looks arrive
// through request_equip, which raises `changed`; ctrl picks that up when idle, equips and requests
// a load, waits for it, then swaps the fighters. The equip rules work on plain lists of 24 item
// numbers and never touch the task.
constexpr int32_t kItemLimit = 2000;
constexpr int32_t kCostumeCount = 10;

bool valid_slot(int32_t slot) { return slot >= 0 && slot < 24; }

void print_no_header() { prj::print("ERROR !! Can't get rob item header !!\n"); }

bool has_items(int32_t chara)
{
    const RobItemTableInfo* table = chritm_table_of(chara);
    return table && table->item_count > 0;
}

// Bit i of a net-attribute text: its last character is item 0; only items below 2000 count.
bool net_bit(const char* text, int32_t item)
{
    if (!text || item < 0 || item >= kItemLimit) return false;
    const size_t length = std::strlen(text);
    // In the text "100", item 2 reads the first character and is set, while item 3 lies beyond the
    // text and counts as not set.
    return size_t(item) < length && text[length - 1 - size_t(item)] == '1';
}

// The first costume of 5 to 9 that the item's costume mask allows; -1 when it allows none.
int32_t first_allowed_body_costume(const RobItemTableEntry* entry)
{
    // A set bit in costume_mask forbids that costume. With bits 5 and 6 set, the answer is 7.
    for (int32_t j = 5; j <= 9; ++j)
        if (!(entry->costume_mask >> j & 1u)) return j;
    return -1;
}

}  // namespace

// ---- rules ----

void equip_rule_single(int32_t chara, int32_t costume, int32_t* list, int32_t item)
{
    // The list is changed in place, in three steps: slots the new item excludes are emptied, worn
    // items that clash with it are removed or replaced, and the item is written into its own slot.
    if (!list) return;
    const RobItemTableEntry* x = rob_item_entry(chara, item);
    const uint32_t exclusion = x ? x->exclusion_mask : 0;
    for (int32_t b = 0; b < 24; ++b)
        if (exclusion >> b & 1u) list[b] = 0;
    const int32_t d = x ? x->slot : -1;
    // An unknown item or one without a valid slot stops here, because d is used below as a shift
    // count and an index. The exclusions of a known item have already been applied by then.
    if (!valid_slot(d)) return;
    // A character without a costume row has no defaults: required slots are emptied instead.
    const int32_t* defaults = item_table(chara, costume);
    const bool body_costume = costume >= 5 && costume <= 9;
    for (int32_t i = 0; i < 24; ++i) {
        const int32_t g = list[i];
        if (g == 0) continue;
        // Exclusion is checked from the other side as well: a worn item whose mask names slot d
        // has to go, even if the new item does not exclude it. A required slot falls back to the
        // costume's default item, other slots become empty.
        if (rob_item_exclusion_mask(chara, g) >> d & 1u)
            list[i] = rob_item_slot_required(chara, i) && defaults ? defaults[i] : 0;
        if (!body_costume) continue;
        // For costumes 5 to 9, a new slot 10 item decides which body costume is possible. If it
        // forbids 5 and 6, j is 7 and every worn item that forbids 7 is taken off. list[i] is read
        // again because the clash check above may have replaced it.
        if (d == 10) {
            const int32_t j = first_allowed_body_costume(x);
            const RobItemTableEntry* now = j >= 0 && list[i] ? rob_item_entry(chara, list[i]) : nullptr;
            if (now && (now->costume_mask >> j & 1u)) list[i] = 0;
        } else if (i == 10 && (x->costume_mask >> costume & 1u)) {
            // The new item forbids the current costume, so the worn slot 10 item gives way to the
            // one in costume 5's row, or to nothing when there is no such row.
            const int32_t* body = item_table(chara, 5);
            list[10] = body ? body[10] : 0;
        }
    }
    // This comes last because the loop may have emptied or replaced slot d, for instance when the
    // item worn there excluded its own slot.
    list[d] = item;
}

void equip_rule_apply(int32_t chara, int32_t costume, int32_t* list, int32_t item)
{
    int32_t next = item;
    // Applies the item and at most two linked ones, so a chain that loops back still ends. Later
    // links act on the list the earlier ones left and win any clash with them. Item 0 changes
    // nothing.
    for (int32_t n = 0; n < 3 && next != 0; ++n) {
        equip_rule_single(chara, costume, list, next);
        next = rob_item_linked_item(chara, next);
    }
}

void equip_rule_removed(int32_t chara, int32_t costume, const int32_t* list, int32_t item, std::vector<int32_t>* out)
{
    if (!list || !out) return;
    int32_t copy[24];
    std::memcpy(copy, list, sizeof(copy));
    // The rules run on a copy, so the caller's list shows no sign of the trial.
    equip_rule_apply(chara, costume, copy, item);
    const int32_t own = rob_item_slot(chara, item);
    // Items replaced by a default count as removed too. The item in the requested item's own slot
    // is left out, but those displaced by its linked items are reported. Results are added to
    // whatever `out` already holds.
    for (int32_t i = 0; i < 24; ++i)
        if (list[i] != 0 && list[i] != copy[i] && i != own) out->push_back(list[i]);
}

int64_t equip_rule_points(int32_t chara, int32_t costume, const int32_t* list, int32_t item)
{
    if (!list) return 0;
    int32_t copy[24];
    std::memcpy(copy, list, sizeof(copy));
    // The total covers the whole look after the item is put on, including defaults the rules
    // brought back, not just the price of the new item.
    equip_rule_apply(chara, costume, copy, item);
    // 24 costs of 32 bits each: the total needs more than 32 bits to stay the sum.
    int64_t total = 0;
    for (int32_t v : copy)
        if (v != 0) total += item_point_cost(chara, v);
    return total;
}

// ---- catalogue ----

void customize::ItmEqTask::clear_tables()
{
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t s = 0; s < kSlots; ++s) {
            slot_items[r][s].clear();
            slot_groups[r][s].clear();
        }
    owned_items.clear();
    item_groups.clear();
    group_items.clear();
}

bool start_equip_task(customize::ItmEqTask* task, CustomizeView* owner)
{
    if (!task || !start_task(task, "CUST_EQUIP")) return false;
    // The owner may be null: ctrl then dresses slot 1 and skips the swap. The pointer is only
    // kept, so the owner must outlive its use by the task.
    task->owner = owner;
    task->chara = task->set = 0;
    std::fill(std::begin(task->items), std::end(task->items), 0);
    task->changed = 0;
    for (int32_t part = 0; part < 5; ++part) {
        task->part_slots[part].clear();
        rob_item_slots_of_group(part, task->part_slots[part]);
    }
    return true;
}

void setup_equip_task(customize::ItmEqTask* task, int32_t chara, int32_t set, int32_t costume, const int32_t* items)
{
    if (!task || !items) return;
    // `changed` is not raised, so this look is not loaded; it becomes the one request_equip
    // compares against. Call it after start_equip_task, which resets the character to 0.
    task->chara = chara;
    task->set = set;
    task->costume = costume;
    std::memcpy(task->items, items, sizeof(task->items));
}

void build_slot_items(customize::ItmEqTask* task)
{
    if (!task) return;
    // The lists are emptied before the table check, so a character without items does not keep the
    // previous character's entries.
    for (auto& row : task->slot_items)
        for (auto& list : row) list.clear();
    const int32_t chara = task->chara;
    if (!has_items(chara)) {
        print_no_header();
        return;
    }
    const PlayerRecord* record = customize_player_record();
    const uint64_t* owned = record ? record->owned_items : nullptr;
    task->owned_items.clear();
    const int32_t count = int32_t(chritm_table_item_count(chara));
    for (int32_t i = 0; i < count; ++i) {
        const RobItemTableEntry* e = rob_item_entry(chara, i);
        // The slot has to be checked here because it indexes slot_items below.
        if (!e || !valid_slot(e->slot) || is_ng_item(chara, i) || (e->flags & kItemFlagDummy)) continue;
        if (!item_bit_test(owned, i)) continue;
        // Ownership is recorded once per item, whatever costumes allow it; build_catalogue reads
        // it for the owned flag.
        task->owned_items[i] = 1;
        // An item is listed under each costume it allows: one that forbids 0 to 4 appears in rows
        // 5 to 9.
        for (int32_t j = 0; j < kCostumeCount; ++j)
            if (!(e->costume_mask >> j & 1u))
                task->slot_items[j][e->slot].push_back({0, uint32_t(i), uint32_t(e->sort_key)});
    }
    // The sort key is stored unsigned but compared as signed, so a key of -1 comes before 0 rather
    // than after everything else.
    for (int32_t j = 0; j < kCostumeCount; ++j)
        for (auto& list : task->slot_items[j])
            std::sort(list.begin(), list.end(),
                      [](const auto& a, const auto& b) { return int32_t(a.order) < int32_t(b.order); });
}

void build_catalogue(customize::ItmEqTask* task)
{
    if (!task) return;
    const int32_t chara = task->chara;
    // Collects the items that serve as the base of a colour or ex item; they get flag 4 below.
    task->medal_base_items.clear();
    if (const ColorItem* colors = gm_itm_color_list(chara))
        for (int64_t i = 0; i < gm_itm_color_count(chara); ++i) task->medal_base_items.insert(colors[i].base_id);
    if (const ExItem* ex = gm_itm_ex_list(chara))
        for (int64_t i = 0; i < gm_itm_ex_count(chara); ++i) task->medal_base_items.insert(ex[i].base_id);

    // Collects the items found in a costume row or marked in the net-attribute text; they get flag
    // 8 below.
    task->costume_or_net_items.clear();
    if (has_items(chara)) {
        const RobItemTableInfo* table = chritm_table_of(chara);
        // The rows lie one after another, 24 entries each, so one flat loop covers all costumes.
        if (const int32_t* rows = chritm_table_rows(table))
            for (uint32_t n = 0; n < table->costume_count * 24u; ++n)
                if (rows[n] != 0) task->costume_or_net_items.insert(rows[n]);
        const char* net = gm_itm_net_attr_bits(chara);
        const int32_t count = int32_t(chritm_table_item_count(chara));
        for (int32_t i = 0; i < count && i < kItemLimit; ++i)
            if (net_bit(net, i)) task->costume_or_net_items.insert(i);
    } else {
        print_no_header();
    }

    const gm_itm::ItemGroupData* groups = gm_itm_group_list(chara);
    const int64_t group_count = groups ? gm_itm_group_count(chara) : 0;
    if (group_count <= 0) return;
    task->item_groups.clear();
    for (int64_t i = 0; i < group_count; ++i) task->item_groups.emplace(groups[i].id, groups[i]);

    for (int32_t r = 0; r < customize::ItmEqTask::kRows; ++r)
        for (int32_t s = 0; s < customize::ItmEqTask::kSlots; ++s) {
            auto& out = task->slot_groups[r][s];
            out.clear();
            // Each group is listed once per costume and slot. If items 12 and 15 share a g_id, the
            // entry comes from whichever slot_items lists first, and the other is skipped.
            std::set<int32_t> keys;
            for (const auto& it : task->slot_items[r][s]) {
                const auto found = task->item_groups.find(int32_t(it.item));
                if (found == task->item_groups.end() || !keys.insert(found->second.g_id).second) continue;
                out.push_back(found->second);
            }
            std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.group_id < b.group_id; });
        }

    task->group_items.clear();
    for (int32_t r = 0; r < customize::ItmEqTask::kRows; ++r)
        for (int32_t s = 0; s < customize::ItmEqTask::kSlots; ++s)
            for (const gm_itm::ItemGroupData& g : task->slot_groups[r][s]) {
                // The same group can show up under several costumes and slots, but its member list
                // does not depend on them, so it is built once.
                if (task->group_items.count(g.g_id)) continue;
                std::vector<gm_itm::ItemGroupData> members;
                // Members come from the full group list, not from slot_items, because items the
                // player does not own may be shown as well. That is why the dummy and banned
                // checks are repeated here.
                for (int64_t i = 0; i < group_count; ++i) {
                    const gm_itm::ItemGroupData& m = groups[i];
                    if (m.g_id != g.g_id || m.id < 0 || m.id >= kItemLimit) continue;
                    const RobItemTableEntry* e = rob_item_entry(chara, m.id);
                    if (!e || (e->flags & kItemFlagDummy) || e->slot == -1 || is_ng_item(chara, m.id)) continue;
                    members.push_back(m);
                }
                std::sort(members.begin(), members.end(),
                          [](const auto& a, const auto& b) { return a.group_index < b.group_index; });
                // The entry is created even when no member qualifies, so the group then has an
                // empty list and is not built again.
                std::vector<customize::ItmEqTask::Item>& list = task->group_items[g.g_id];
                for (const gm_itm::ItemGroupData& m : members) {
                    uint32_t flags = task->owned_items.count(m.id) ? 1u : 0u;
                    if (task->medal_base_items.count(m.id)) flags |= 4u;
                    if (task->costume_or_net_items.count(m.id)) flags |= 8u;
                    // Owned items are always listed. An unowned one is left out when it has flag 8
                    // without flag 4, or when item_group_excluded says so: flags 0, 4 and 12 can
                    // appear, 8 alone cannot.
                    if ((flags & 1u) || ((flags & 12u) != 8u && !item_group_excluded(chara, m.id)))
                        list.push_back({flags, uint32_t(m.id), uint32_t(m.group_index)});
                }
            }
}

bool request_equip(customize::ItmEqTask* task, int32_t set, int32_t costume, const int32_t* items)
{
    if (!task || !items) return false;
    // Only the set and the 24 items are compared. An equal look returns false and leaves the task
    // untouched, including its costume.
    if (set == task->set && std::equal(items, items + 24, task->items)) return false;
    task->set = set;
    task->costume = costume;
    std::memcpy(task->items, items, sizeof(task->items));
    // One flag serves all requests, so a newer one replaces an older one not yet taken up. Raised
    // during a load, it stays set until ctrl is idle again.
    task->changed = 1;
    return true;
}

void get_part_slots(const customize::ItmEqTask* task, int32_t part, std::vector<int32_t>* out)
{
    // A part outside 0 to 4 leaves `out` as it was, whereas the getters below empty it first.
    if (task && out && part >= 0 && part < 5) *out = task->part_slots[part];
}

void get_group_items(const customize::ItmEqTask* task, int32_t group_key, std::vector<customize::ItmEqTask::Item>* out)
{
    if (!task || !out) return;
    out->clear();
    const auto it = task->group_items.find(group_key);
    if (it != task->group_items.end()) *out = it->second;
}

void get_slot_groups(const customize::ItmEqTask* task, int32_t costume, int32_t slot,
                     std::vector<gm_itm::ItemGroupData>* out)
{
    if (!task || !out) return;
    out->clear();
    // Costumes 0 to 4 each have their own row, while 5 to 9 all read row 5.
    if (!valid_slot(slot) || costume < 0 || costume >= kCostumeCount) return;
    *out = task->slot_groups[costume < 5 ? costume : 5][slot];
}

void get_slot_groups_costume_body(const customize::ItmEqTask* task, std::vector<gm_itm::ItemGroupData>* out)
{
    if (!task || !out) return;
    out->clear();
    // Groups are unique only within a row, so one allowed in costumes 5 and 6 is returned twice.
    for (int32_t r = 5; r <= 9; ++r) out->insert(out->end(), task->slot_groups[r][10].begin(), task->slot_groups[r][10].end());
}

void get_slot_items(const customize::ItmEqTask* task, int32_t costume, int32_t slot,
                    std::vector<customize::ItmEqTask::Item>* out)
{
    if (!task || !out) return;
    out->clear();
    // Every costume reads its own row here, without the sharing of row 5 that get_slot_groups
    // applies.
    if (valid_slot(slot) && costume >= 0 && costume < kCostumeCount) *out = task->slot_items[costume][slot];
}

// ---- the task ----

bool customize::ItmEqTask::init()
{
    state = 0;
    return true;
}

bool customize::ItmEqTask::ctrl()
{
    RobManagement* robs = get_rob_management();
    switch (state) {
    case 0:
        state = 3;
        break;
    case 3:
        if (!changed) break;
        // Cleared before the work starts, so a request arriving during the load raises it again
        // and is not lost.
        changed = 0;
        state = 1;
        break;
    case 1: {
        // Stays off across all the calls that wait for the load, until state 2 has swapped the
        // fighters.
        set_interrupt_allowed(0);
        const int32_t slot = owner ? owner->back_slot() : 1;
        const PlayerRecord* record = customize_player_record();
        NamePlateText plate;
        plate.set_from_player_info(record);
        if (robs) {
            robs->set_costume(slot, costume);
            // The costume's defaults go on first and the requested items over them.
            if (const int32_t* defaults = item_table(chara, costume)) robs->equip_items_simple(slot, defaults, &plate);
            robs->equip_items(slot, items, record);
            robs->set_rob_item_motion(slot);
            TaskRobLoad::request_player(slot, robs->get_rob(slot));
        }
        state = 2;
        break;
    }
    case 2: {
        // Loading takes several calls; until it is done, each one leaves the state at 2.
        if (TaskRobLoad::is_busy()) break;
        const int32_t slot = owner ? owner->back_slot() : 1;
        if (robs) {
            if (RobItemWork* work = robs->get_rob_item(slot)) {
                work->apply_equip(slot);
                int32_t applied[24];
                std::memcpy(applied, work->item_ids, sizeof(applied));
                store_items(applied);
            }
            robs->request_rob_reset(slot);
            if (RobImpl* rob = robs->get_rob(slot)) rob->disp_ready = 0;  // the character light off
        }
        // The swap waits until the back fighter is loaded, equipped and told to reset, so the
        // half-dressed one is not brought forward.
        if (owner) owner->swap(owner->back);
        set_interrupt_allowed(1);
        state = 3;
        break;
    }
    default:
        break;
    }
    return false;
}

bool customize::ItmEqTask::dest()
{
    clear_tables();
    return true;
}
