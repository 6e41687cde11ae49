// Writers of the fighters' data files: the common motion table "rob_cmn_mottbl.bin", the
// hit-reaction table "yarare.bin" and the archive "rob_mot_tbl.bin" that holds both. Offsets
// count from the start of each member, as the reader expects them on disk.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

// ---- "rob_cmn_mottbl.bin" ----

// A character's stances: each stance names a row by its index in `rows` (-1: offset 0).
struct CmnCharaIn {
    std::vector<int32_t> stance_rows;
    int32_t shared_with = -1;  // >= 0: that earlier character's stance list and count
};

struct CmnMotTblIn {
    uint32_t kinds = 0;                      // motion ids per row
    std::vector<std::vector<int32_t>> rows;  // each `kinds` long (shorter rows are padded with -1)
    std::vector<CmnCharaIn> charas;
};

Bytes cmn_mottbl_image(const CmnMotTblIn& table);

// ---- "yarare.bin" ----

using YarareRecordIn = std::array<int32_t, 20>;

struct YarareTypeIn {
    int32_t record = -1;  // index in `records`; -1: offset 0
    int32_t value = 0;
    bool absent = false;  // the type-table offset is 0
};

struct YararePairIn {
    int32_t threshold;
    int32_t record;  // index in `records`; -1: offset 0
};

struct YarareIn {
    std::vector<YarareRecordIn> records;
    std::vector<YarareTypeIn> types;
    std::vector<std::vector<YararePairIn>> variants;  // written as given: add the end pair yourself
};

Bytes yarare_image(const YarareIn& table);

// The archive "rob_mot_tbl.bin" ("FArC", stored members); an empty member is left out.
Bytes rob_mot_tbl_image(const Bytes& cmn_mottbl, const Bytes& yarare);

// The sample root's table: 21 characters sharing one stance list over two rows, and 108
// reaction types over two records with one variant list.
CmnMotTblIn sample_cmn_mottbl();
YarareIn sample_yarare();
Bytes sample_rob_mot_tbl();

}  // namespace datagen
