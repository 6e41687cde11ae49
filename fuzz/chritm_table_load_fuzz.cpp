// The character item tables through their load path: each input is a character's member of
// "rom/chritm_tbl.farc" (the archive built around it), requested as the boot requests the
// slots, read by the file layer to its completion, then parsed (relocated, icon names looked up,
// listed items collected) and read through every accessor the game calls, over every character
// and item; the slots are released after.
//
// The first byte picks the character (bits 0-5, taken modulo 21; 19 has no member of its own
// and reads the name of 18), with bit 6 the boot's request of every table (each character's
// member the input, parsed one a step) instead of the one slot, and with bit 7 compressed
// members; the rest is the member.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/rob_item_view.h"
#include "arcade/src/match/player_record.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"
#include "tools/datagen/chritm_writers.h"

namespace {

volatile uint64_t g_sink = 0;

// An item read through every accessor the equipment, the costume lookup and the customize mode
// call, its object block and the four lists behind it walked to their counts.
void read_item(int32_t chara, int32_t item)
{
    g_sink = g_sink + rob_item_exists(chara, item) + rob_item_slot(chara, item) + rob_item_part_group(chara, item) +
             rob_item_kind(chara, item) + rob_item_exclusion_mask(chara, item) + rob_item_linked_item(chara, item) +
             rob_item_costume_allowed(chara, item, item % 12) + item_point_cost(chara, item) +
             rob_item_icon_sprite(chara, item) + rob_item_has_flag4(chara, item) + rob_item_has_flag8(chara, item) +
             rob_item_point_override(chara, item) + rob_item_ng_check(chara, item);
    int32_t sets[2];
    rob_item_objsets(chara, item, sets, 2);
    for (const char* text : {rob_item_text(chara, item), rob_item_ui_name(chara, item), rob_item_name(chara, item),
                             rob_item_name_override(chara, item)})
        if (text) g_sink = g_sink + int64_t(std::strlen(text));
    std::vector<RobItemNodeTransform> transforms;
    rob_item_node_transforms(chara, item, transforms, true);
    g_sink = g_sink + int64_t(transforms.size());
    const rob_item::EntryView v = rob_item::view_of(rob_item::worn_entry(chara, item));
    for (uint32_t n = 0; n < v.pair_count; ++n) g_sink = g_sink + v.pairs[n].object_id + v.pairs[n].part;
    for (uint32_t n = 0; n < v.transform_count; ++n) g_sink = g_sink + v.transforms[n].slot + (v.transforms[n].scale[2] > 1.0f);
    for (uint32_t n = 0; n < v.texture_pair_count; ++n) g_sink = g_sink + v.texture_pairs[n].source + v.texture_pairs[n].replacement;
    for (uint32_t n = 0; n < v.record_count; ++n) g_sink = g_sink + v.records[n].texture_id + v.records[n].params[75];
}

// Every character's table as the game reads it once loaded: its items (and the number past
// the last), its costume rows, its listed items and the slot and group lists built over all.
void read_tables()
{
    static PlayerRecord record{};
    std::memset(record.owned_items, 0x55, sizeof(record.owned_items));
    rob_item_slot_lists_build();
    rob_item_group_lists_build();
    for (int32_t chara = 0; chara < kChritmCharaCount; ++chara) {
        const uint32_t count = chritm_table_item_count(chara);
        for (uint32_t item = 0; item <= count && item < 1024; ++item) read_item(chara, int32_t(item));
        if (const RobItemTableInfo* table = chritm_table_of(chara))
            if (const int32_t* rows = chritm_table_rows(table)) g_sink = g_sink + rows[0];
        g_sink = g_sink + (chritm_table_entries(chara) != nullptr) + (chritm_table_extra_records(chara) != nullptr) +
                 (chritm_slot_entry(chritm_table_slot(chara), 0) != nullptr) +
                 (chritm_slot_table(chritm_table_slot(chara)) != nullptr);
        std::vector<uint32_t> listed;
        chritm_table_apply_info(chara, listed);
        g_sink = g_sink + int64_t(listed.size());
        // The first costume row slot by slot; the costumes the lookup refuses once each.
        int32_t row[kEquipSlotCount] = {};
        for (int32_t slot = 0; slot < kEquipSlotCount; ++slot)
            g_sink = g_sink + rob_item_copy_costume_slot(chara, 0, slot, row) + rob_item_slot_required(chara, slot);
        for (int32_t costume : {-1, 0, 1, 12, 13})
            g_sink = g_sink + costume_available(chara, costume, &record) + rob_item_copy_costume_slot(chara, costume, 0, row);
        for (const std::vector<int32_t>* lists : {rob_item_slot_list(chara), rob_item_group_list(chara)})
            if (lists) g_sink = g_sink + int64_t(lists[0].size());
    }
    // The customize menus' slots by part group, with their names.
    for (int32_t group = 0; group < kPartGroupCount; ++group) {
        std::vector<int32_t> slots;
        rob_item_slots_of_group(group, slots);
        for (int32_t slot : slots) g_sink = g_sink + (rob_item_slot_name(slot) != nullptr);
    }
    // A second build only counts: both releases are needed before the lists empty.
    rob_item_slot_lists_build();
    for (int i = 0; i < 2; ++i) rob_item_slot_lists_release();
    rob_item_group_lists_release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::load_path_up();
    chritm_tables_set_names();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    int32_t chara = (mode & 0x3F) % kChritmCharaCount;
    if (datagen::chritm_member_name(chara).empty()) --chara;
    const std::vector<uint8_t> member(in.data, in.data + in.size);
    std::vector<fuzz::Member> members;
    for (int32_t c = 0; c < kChritmCharaCount; ++c)
        if (c == chara || ((mode & 0x40) && !datagen::chritm_member_name(c).empty()))
            members.push_back({datagen::chritm_member_name(c), member, (mode & 0x80) != 0});
    fuzz::put_archive("rom/chritm_tbl.farc", members);
    if (mode & 0x40) {
        chritm_tables_request();
        while (chritm_tables_parse() && !file_layer()->stopped) fuzz::file_pass();
    } else {
        chritm_table_request_one(chara, chara);
        if (File* file = chritm_slot_file(chritm_table_slot(chara))) fuzz::pump(*file);
        (void)chritm_table_parse_one(chara);
    }

    read_tables();
    chritm_tables_release();
    fuzz::settle_layer();
    return 0;
}
