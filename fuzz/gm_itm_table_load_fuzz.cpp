// The game item table through its load path: "rom/gm_itm_tbl.farc" holds the sample table's
// members with one of them replaced by the input (or the patch archive's "diff.txt" is the
// input), every member is requested as the boot requests them, the file layer runs the
// requests to their ends and each member is parsed as its request finishes; then every list is
// read for a few characters and the table is reset.
//
// The first byte picks the member (taken modulo 14: the thirteen members in the sample's order,
// then the patch) and, with bit 7, compressed members; the rest is the member.
#include <cstdint>
#include <string>
#include <vector>

#include "arcade/src/item/item_table.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"
#include "port/port_stubs.h"
#include "tools/datagen/item_writers.h"

namespace {

std::vector<std::pair<std::string, std::vector<uint8_t>>>* g_members = nullptr;
std::string g_patch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::load_path_up();
    static auto members = datagen::sample_gm_itm_members();
    g_members = &members;
    g_patch = "ram/databank/gm_itm_patch" + get_item_patch_suffix() + ".farc";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    const size_t pick = mode % 0x80 % kGmItmSlots;
    const bool packed = (mode & 0x80) != 0;
    const std::vector<uint8_t> bytes(in.data, in.data + in.size);
    std::vector<fuzz::Member> members;
    for (size_t i = 0; i < g_members->size(); ++i)
        members.push_back({(*g_members)[i].first, i == pick ? bytes : (*g_members)[i].second, packed});
    fuzz::put_archive("rom/gm_itm_tbl.farc", members);
    if (pick == size_t(kGmItmPatchSlot)) fuzz::put_archive(g_patch, {{"diff.txt", bytes, packed}});
    else fuzz::remove_file(g_patch);

    item_table_reset();
    item_table_request();
    while (item_table_poll()) fuzz::file_pass();
    item_group_index_build();

    volatile int64_t sink = 0;
    for (int32_t chara : {0, 1, gm_itm_chara_count() - 1}) {
        sink = sink + gm_itm_capsule_count(chara) + gm_itm_rankup_count(chara) + gm_itm_cap_count(chara) +
               gm_itm_terminal_count(chara) + gm_itm_chara_voice_count(chara) + gm_itm_auth_3d_count(chara) +
               gm_itm_branch_count(chara) + gm_itm_color_count(chara) + gm_itm_ex_count(chara) +
               gm_itm_group_count(chara) + gm_itm_word_count(chara) + gm_itm_premium_capsule_count(chara);
        if (const char* bits = gm_itm_net_attr_bits(chara)) sink = sink + bits[0];
        for (int32_t item : {0, 1, 100}) sink = sink + item_group_excluded(chara, item);
    }
    item_table_reset();
    fuzz::settle_layer();
    return 0;
}
