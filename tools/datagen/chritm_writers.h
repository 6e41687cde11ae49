// Writers of the character item tables: one table member ("<code>itm_tbl.bin") and the archive
// "chritm_tbl.farc" that holds one member per character. Offsets count from the start of the
// member, as the reader expects them on disk.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kChritmVersion = 0x4E983340;

struct ChritmTransformIn {
    int32_t slot = 0;
    int32_t item = 0;
    std::array<float, 9> values = {0, 0, 0, 0, 0, 0, 1, 1, 1};  // translation, rotation, scale
};

struct ChritmTextureRecordIn {
    uint32_t texture_id = 0;
    uint32_t flags = 0;
    std::array<float, 19> params = {};  // the 76 parameter bytes
};

// What an item puts on the fighter; written only when `present`.
struct ChritmBlockIn {
    bool present = false;
    std::vector<std::array<int32_t, 2>> pairs;  // object id, part value
    std::vector<ChritmTransformIn> transforms;
    std::vector<std::array<uint32_t, 2>> texture_pairs;
    std::vector<ChritmTextureRecordIn> texture_records;
};

struct ChritmEntryIn {
    uint32_t flags = 0;
    int32_t name_id = 0;  // before the character's name base
    int32_t objset_a = -1;
    int32_t objset_b = -1;
    int32_t kind = 3;
    uint32_t display_flags = 0;
    int32_t slot = -1;
    ChritmBlockIn block;
    std::string text;       // empty: offset 0
    std::string icon_name;  // empty: offset 0
    uint32_t exclusion_mask = 0;
    int32_t linked_item = 0;
    uint32_t costume_mask = 0;
    int32_t points = 0;
    int32_t sort_key = 0;
};

struct ChritmTableIn {
    uint32_t version = kChritmVersion;
    std::vector<ChritmEntryIn> entries;
    std::vector<std::array<int32_t, 24>> costume_rows;
    uint32_t extra_count = 0;  // zero-filled records of 100 bytes
    uint32_t required_slots = 0;
};

Bytes chritm_table_image(const ChritmTableIn& table);

// The member name of character `chara` (empty for 19 and outside 0 to 20).
std::string chritm_member_name(int32_t chara);
// The archive ("FArC", stored members).
Bytes chritm_archive_image(const std::vector<std::pair<std::string, Bytes>>& members);

// The sample root's table of a character: item 0 empty, then hair (1, slot 1), trousers
// (2, slot 19), inner (3, slot 9) and outer (4, slot 10), a hat (5, slot 0) and a mask worth 9
// points (6, slot 2), all without objects (kind 3), listed and worth 1 point each but the mask;
// eleven costume rows wearing the first four (costumes 0 to 9 and the last one for costume 12);
// slots 1 and 19 required. A character with a preset look also has the look's items, each in
// the slot the look puts it in (listed, 1 point, without objects; the first six keep their
// slots, which character 11's look does not give its item 3), and every number below them that
// is no item of its (kind -1).
ChritmTableIn sample_chritm_table(int32_t chara = 0);
// Every character's member but 19's, each its sample table.
Bytes sample_chritm_archive();

}  // namespace datagen
