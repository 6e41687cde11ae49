// Databases whose entries share their names' bytes: a table of a database image moved after the
// image and lengthened by entries that all name one long name, or its tails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

// Where a database keeps a table of named entries: the header fields of its count and of its
// offset, the size of an entry and the place of its name's offset. An entry of more than 4
// bytes starts with its id.
struct NameTable {
    size_t count_field;
    size_t table_field;
    size_t entry_size;
    size_t name_at;
};
inline constexpr NameTable kTexDbNames{0, 4, 8, 4};       // tex_db.bin: the entries
inline constexpr NameTable kMotDbBoneNames{20, 16, 4, 0};  // mot_db.bin: the bone names
inline constexpr NameTable kSprDbSpriteNames{8, 12, 12, 4};  // spr_db.bin: the sprites
inline constexpr NameTable kAetDbSceneNames{8, 12, 12, 4};   // aet_db.bin: the scenes
inline constexpr NameTable kObjDbObjectNames{12, 16, 8, 4};  // obj_db.bin: the object names

// bone_data.bin: the object-bone names of its first skeleton (the count and the offset in that
// skeleton's record).
NameTable bone_data_object_bone_names(const Bytes& bone_data);

// The image with the table moved after it, its entries copied, and `shared` more entries (ids
// 0x7F000000 on, other fields 0) that all name one name of `length` bytes, or with `suffixes`
// its tails, entry i naming it from its byte i % length. The old names stay where they were.
Bytes with_shared_names(const Bytes& db, const NameTable& table, uint32_t shared, uint32_t length,
                        bool suffixes = false);
// The same with the texts given: the bytes `texts` after the entries, more entry i naming the
// text at texts[names[i]].
Bytes with_names(const Bytes& db, const NameTable& table, const Bytes& texts, const std::vector<uint32_t>& names);

// An object-set database of `sets` sets (ids 0 on) whose names and file names are all one
// text, "SET", and no object names.
Bytes objset_db_of_one_text(uint32_t sets);

}  // namespace datagen
