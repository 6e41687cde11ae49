// The character item tables through their load path: each input is a character's member of
// "rom/chritm_tbl.farc" (the archive built around it), requested as the boot requests the
// slots, read by the file layer to its completion, then parsed (relocated, icon names looked up,
// listed items collected) and read through the item queries; the slots are released after.
//
// The first byte picks the character (bits 0-5, taken modulo 21; 19 has no member of its own
// and reads the name of 18), with bit 6 the boot's request of every table (each character's
// member the input, parsed one a step) instead of the one slot, and with bit 7 compressed
// members; the rest is the member.
#include <cstdint>
#include <vector>

#include "arcade/src/item/chritm_table.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"
#include "tools/datagen/chritm_writers.h"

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

    volatile int64_t sink = 0;
    const uint32_t count = chritm_table_item_count(chara);
    for (int32_t item = 0; item <= int32_t(count < 64 ? count : 64); ++item) {
        sink = sink + rob_item_slot(chara, item) + rob_item_kind(chara, item) + item_point_cost(chara, item);
        int32_t sets[2];
        rob_item_objsets(chara, item, sets, 2);
        if (const char* text = rob_item_text(chara, item)) sink = sink + text[0];
        std::vector<RobItemNodeTransform> transforms;
        rob_item_node_transforms(chara, item, transforms, true);
        sink = sink + int64_t(transforms.size()) + rob_item_icon_sprite(chara, item);
    }
    int32_t row[kEquipSlotCount];
    for (int32_t costume : {0, 1, 12, 13})
        for (int32_t slot : {0, 1, kEquipSlotCount - 1}) sink = sink + rob_item_copy_costume_slot(chara, costume, slot, row);
    chritm_tables_release();
    fuzz::settle_layer();
    return 0;
}
