// Writers of the character item tables.
#include "tools/datagen/chritm_writers.h"

#include "tools/datagen/farc_writer.h"
#include "tools/datagen/motion_writers.h"

namespace datagen {

namespace {

constexpr const char* kCodes[21] = {"tor", "nek", "hov", "ogu", "qil", "lik", "pem", "ris", "cim", "bre", "ynn",
                                    "wek", "ilr", "fnc", "zed", "suv", "rok", "bnr", "gul", "",    "vxl"};

// Writes a list after the table and points the field at it (0 when empty).
template <class Each>
void put_list(ByteWriter& w, size_t field, size_t count, Each each)
{
    if (count == 0) return;
    w.align(4);
    w.set_u32(field, uint32_t(w.size()));
    for (size_t i = 0; i < count; ++i) each(i);
}

void put_block(ByteWriter& w, size_t field, const ChritmBlockIn& b)
{
    if (!b.present) return;
    w.align(4);
    const size_t at = w.size();
    w.set_u32(field, uint32_t(at));
    w.u32(uint32_t(b.pairs.size()));
    w.u32(0);
    w.u32(uint32_t(b.transforms.size()));
    w.u32(0);
    w.u32(uint32_t(b.texture_pairs.size()));
    w.u32(0);
    w.u32(uint32_t(b.texture_records.size()));
    w.u32(0);
    put_list(w, at + 4, b.pairs.size(), [&](size_t i) {
        w.s32(b.pairs[i][0]);
        w.s32(b.pairs[i][1]);
    });
    put_list(w, at + 12, b.transforms.size(), [&](size_t i) {
        w.s32(b.transforms[i].slot);
        w.s32(b.transforms[i].item);
        for (float v : b.transforms[i].values) w.f32(v);
    });
    put_list(w, at + 20, b.texture_pairs.size(), [&](size_t i) {
        w.u32(b.texture_pairs[i][0]);
        w.u32(b.texture_pairs[i][1]);
    });
    put_list(w, at + 28, b.texture_records.size(), [&](size_t i) {
        w.u32(b.texture_records[i].texture_id);
        w.u32(b.texture_records[i].flags);
        for (float v : b.texture_records[i].params) w.f32(v);
    });
}

void put_text(ByteWriter& w, size_t field, const std::string& text)
{
    if (text.empty()) return;
    w.set_u32(field, uint32_t(w.size()));
    w.text(text);
}

}  // namespace

Bytes chritm_table_image(const ChritmTableIn& table)
{
    ByteWriter w;
    w.u32(table.version);
    w.u32(uint32_t(table.entries.size()));
    w.u32(0);  // entries
    w.u32(uint32_t(table.costume_rows.size()));
    w.u32(0);  // costume rows
    w.u32(table.extra_count);
    w.u32(0);  // extra records
    w.u32(0);
    w.u32(0);  // extra offset
    w.u32(table.required_slots);
    const size_t entries = w.size();
    if (!table.entries.empty()) w.set_u32(8, uint32_t(entries));
    for (const ChritmEntryIn& e : table.entries) {
        w.u32(e.flags);
        w.s32(e.name_id);
        w.s32(e.objset_a);
        w.s32(e.objset_b);
        w.s32(e.kind);
        w.u32(e.display_flags);
        w.u32(0);
        w.s32(e.slot);
        w.u32(0);  // object block
        w.u32(0);
        w.u32(0);  // text
        w.u32(e.exclusion_mask);
        w.s32(e.linked_item);
        w.u32(e.costume_mask);
        w.s32(e.points);
        w.s32(0);  // icon sprite id, set at load
        w.u32(0);  // icon sprite name
        w.s32(e.sort_key);
        w.s32(0);  // size cache
    }
    put_list(w, 16, table.costume_rows.size(), [&](size_t i) {
        for (int32_t item : table.costume_rows[i]) w.s32(item);
    });
    put_list(w, 24, table.extra_count, [&](size_t) { w.zeros(100); });  // word 0 of each: no offset
    for (size_t i = 0; i < table.entries.size(); ++i) {
        const size_t at = entries + 76 * i;
        put_block(w, at + 32, table.entries[i].block);
        put_text(w, at + 40, table.entries[i].text);
        put_text(w, at + 64, table.entries[i].icon_name);
    }
    w.align(4);
    return w.bytes;
}

std::string chritm_member_name(int32_t chara)
{
    if (chara < 0 || chara > 20 || chara == 19) return "";
    return std::string(kCodes[chara]) + "itm_tbl.bin";
}

Bytes chritm_archive_image(const std::vector<std::pair<std::string, Bytes>>& members)
{
    std::vector<test_support::FarcInput> inputs;
    for (const auto& [name, data] : members) inputs.push_back({name, data, false});
    return test_support::farc_image(inputs, true, 16).bytes;
}

namespace {

// The items of the characters' preset looks, {item, slot}: each character's table holds them
// in those slots, so that a preset look is worn as it stands.
struct PresetItems {
    int32_t chara;
    std::vector<std::array<int32_t, 2>> items;
};
const PresetItems kPresetItems[] = {
    {2, {{33, 10}, {17, 17}, {627, 20}, {681, 19}, {480, 1}, {499, 18}}},
    {7, {{1002, 1}, {703, 2}, {1003, 7}, {1004, 10}, {35, 14}, {1041, 16}, {1035, 17}, {499, 18}, {1001, 19}, {19, 20}}},
    {9, {{1, 1}, {76, 6}, {706, 10}, {28, 19}, {705, 20}, {704, 15}, {406, 18}, {68, 8}, {480, 14}}},
    {10, {{749, 10}, {95, 19}, {665, 20}, {664, 1}, {667, 14}, {499, 18}, {584, 15}}},
    {11, {{3, 10}, {8, 19}, {9, 20}, {676, 1}, {492, 16}, {499, 18}, {448, 0}}},
    {12, {{714, 10}, {1001, 19}, {671, 20}, {749, 1}, {435, 0}, {670, 2}, {499, 18}, {52, 4}}},
    {17, {{601, 10}, {1001, 19}, {599, 20}, {600, 1}, {602, 0}, {55, 18}}},
    {18, {{1004, 10}, {557, 17}, {29, 20}, {394, 1}, {495, 19}, {494, 16}, {406, 18}, {562, 5}}},
};

}  // namespace

ChritmTableIn sample_chritm_table(int32_t chara)
{
    // The slots of the first six items, the same in every table (the built-in opponent rows
    // wear 1 to 4 in them), and the preset look's other items. A look that puts one of the first
    // six in another slot (character 11's inner, item 3, in slot 10) keeps it where every table
    // has it: that look is repaired when worn, as the equip rules say.
    const int32_t slots[7] = {-1, 1, 19, 9, 10, 0, 2};
    std::vector<std::array<int32_t, 2>> look;
    for (const PresetItems& p : kPresetItems)
        if (p.chara == chara)
            for (const auto& [item, slot] : p.items)
                if (item >= 7) look.push_back({item, slot});
    ChritmTableIn t;
    t.entries.resize(7);
    ChritmEntryIn none;
    none.kind = -1;
    auto listed = [&](int32_t item, int32_t slot, int32_t points) {
        if (size_t(item) >= t.entries.size()) t.entries.resize(size_t(item) + 1, none);
        ChritmEntryIn& e = t.entries[size_t(item)];
        e = ChritmEntryIn();
        e.flags = 2;
        e.name_id = item;
        e.slot = slot;
        e.points = points;
        e.sort_key = item;
    };
    for (int32_t i = 1; i < 7; ++i) listed(i, slots[i], i == 6 ? 9 : 1);
    for (const auto& [item, slot] : look) listed(item, slot, 1);
    std::array<int32_t, 24> row = {};
    for (int32_t i = 1; i < 5; ++i) row[size_t(slots[i])] = i;
    // Costumes 0 to 9 and the last row (costume 12): the select screens give costumes 0 and 1,
    // the team-battle opponents' looks 0 to 3, and the customize editor's costume menu and its
    // costume rules ask for every costume 0 to 9.
    t.costume_rows.assign(11, row);
    t.required_slots = 1u << 1 | 1u << 19;
    return t;
}

Bytes sample_chritm_archive()
{
    std::vector<std::pair<std::string, Bytes>> members;
    for (int32_t chara = 0; chara <= 20; ++chara)
        if (chara != 19) members.push_back({chritm_member_name(chara), chritm_table_image(sample_chritm_table(chara))});
    return chritm_archive_image(members);
}

}  // namespace datagen
