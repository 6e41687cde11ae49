// Writers of the fighters' data files.
#include "tools/datagen/rob_writers.h"

#include "tools/datagen/farc_writer.h"
#include "tools/datagen/motion_writers.h"

namespace datagen {

Bytes cmn_mottbl_image(const CmnMotTblIn& table)
{
    ByteWriter w;
    w.u32(uint32_t(table.charas.size()));
    w.u32(table.kinds);
    const size_t chara_field = w.s32(0);
    const size_t chara_table = w.size();
    for (const CmnCharaIn& chara : table.charas) {
        const CmnCharaIn& owner = chara.shared_with >= 0 ? table.charas[size_t(chara.shared_with)] : chara;
        w.s32(0);
        w.u32(uint32_t(owner.stance_rows.size()));
    }
    if (!table.charas.empty()) w.set_s32(chara_field, int32_t(chara_table));
    std::vector<size_t> row_at;
    for (const std::vector<int32_t>& row : table.rows) {
        row_at.push_back(w.size());
        for (uint32_t k = 0; k < table.kinds; ++k) w.s32(k < row.size() ? row[k] : -1);
    }
    std::vector<size_t> list_at(table.charas.size(), 0);
    for (size_t c = 0; c < table.charas.size(); ++c) {
        const CmnCharaIn& chara = table.charas[c];
        if (chara.shared_with >= 0) {
            list_at[c] = list_at[size_t(chara.shared_with)];
        } else if (!chara.stance_rows.empty()) {
            list_at[c] = w.size();
            for (int32_t row : chara.stance_rows) w.s32(row >= 0 ? int32_t(row_at[size_t(row)]) : 0);
        }
        w.set_s32(chara_table + 8 * c, int32_t(list_at[c]));
    }
    return w.bytes;
}

Bytes yarare_image(const YarareIn& table)
{
    ByteWriter w;
    w.u32(uint32_t(table.types.size()));
    const size_t types_field = w.s32(0);
    w.u32(uint32_t(table.variants.size()));
    const size_t variants_field = w.s32(0);
    std::vector<size_t> record_at;
    for (const YarareRecordIn& record : table.records) {
        record_at.push_back(w.size());
        for (int32_t word : record) w.s32(word);
    }
    auto record_offset = [&](int32_t index) { return index >= 0 ? int32_t(record_at[size_t(index)]) : 0; };
    std::vector<size_t> type_at;
    for (const YarareTypeIn& type : table.types) {
        type_at.push_back(w.size());
        w.s32(record_offset(type.record));
        w.s32(type.value);
    }
    if (!table.types.empty()) {
        w.set_s32(types_field, int32_t(w.size()));
        for (size_t t = 0; t < table.types.size(); ++t) w.s32(table.types[t].absent ? 0 : int32_t(type_at[t]));
    }
    std::vector<size_t> list_at;
    for (const std::vector<YararePairIn>& list : table.variants) {
        list_at.push_back(w.size());
        for (const YararePairIn& pair : list) {
            w.s32(pair.threshold);
            w.s32(record_offset(pair.record));
        }
    }
    if (!table.variants.empty()) {
        w.set_s32(variants_field, int32_t(w.size()));
        for (size_t v = 0; v < table.variants.size(); ++v) w.s32(table.variants[v].empty() ? 0 : int32_t(list_at[v]));
    }
    return w.bytes;
}

Bytes rob_mot_tbl_image(const Bytes& cmn_mottbl, const Bytes& yarare)
{
    std::vector<test_support::FarcInput> members;
    if (!cmn_mottbl.empty()) members.push_back({"rob_cmn_mottbl.bin", cmn_mottbl, false});
    if (!yarare.empty()) members.push_back({"yarare.bin", yarare, false});
    return test_support::farc_image(members, true, 16).bytes;
}

CmnMotTblIn sample_cmn_mottbl()
{
    // Every character has two stances over two rows: the common actions 4 and 7 walk (the
    // poses a placement caches), and so does 32, the step forward that a lever held towards
    // the opponent plays; the standing guard has its own motion; every other action of the 400
    // stands (so that whatever action a fight takes has a motion); the second stance walks where
    // the first stands.
    CmnMotTblIn table;
    table.kinds = 400;
    table.rows = {std::vector<int32_t>(400, 0x10), std::vector<int32_t>(400, 0x11)};
    for (int32_t action : {4, 7, 32}) {
        table.rows[0][size_t(action)] = 0x11;
        table.rows[1][size_t(action)] = 0x10;
    }
    // The standing guard, as it starts (5) and as it holds (6), plays the guard. The reaction of
    // the sample reaction table (33) plays the hit reaction, and a fighter that lies on the floor
    // for good (72, and 73 for the other side) plays the down; it gets up (74, 75) standing.
    for (std::vector<int32_t>& row : table.rows) {
        for (int32_t action : {5, 6}) row[size_t(action)] = int32_t(kSampleGuardMotion);
        row[33] = int32_t(kSampleReactionMotion);
        for (int32_t action : {72, 73}) row[size_t(action)] = int32_t(kSampleDownMotion);
    }
    table.charas.resize(21);
    table.charas[0].stance_rows = {0, 1};
    for (size_t c = 1; c < table.charas.size(); ++c) table.charas[c].shared_with = 0;
    return table;
}

YarareIn sample_yarare()
{
    // Types of even number take the first record, whose variant number is 0 in every
    // situation; odd ones the second, whose numbers (100 on) have no variant list. The one
    // list gives the third record from the value 0 on: the reaction of common action 33 (a flag
    // byte of 1 on each of its eight position entries), which stands.
    YarareIn table;
    YarareRecordIn light{};
    YarareRecordIn heavy{};
    YarareRecordIn reaction{};
    for (int32_t i = 0; i < 20; ++i) heavy[size_t(i)] = 100 + i;
    for (int32_t i = 0; i < 8; ++i) reaction[size_t(i)] = 33;
    reaction[8] = reaction[9] = 0x01010101;
    table.records = {light, heavy, reaction};
    table.types.resize(108);
    for (size_t t = 0; t < table.types.size(); ++t) table.types[t] = {int32_t(t % 2), int32_t(t), false};
    table.variants = {{{0, 2}, {-1, -1}}};
    return table;
}

Bytes sample_rob_mot_tbl() { return rob_mot_tbl_image(cmn_mottbl_image(sample_cmn_mottbl()), yarare_image(sample_yarare())); }

}  // namespace datagen
