// Databases whose entries share their names' bytes.
#include "tools/datagen/shared_names.h"

#include <cstring>

namespace datagen {

namespace {

// Grows a database image by copying one of its tables to the end, adding entries there and
// redirecting the header to the copy; a second builder makes a small object-set image from
// nothing. Fields are read and written in the host's byte order, at any alignment and without
// bounds checks, so the input must be a well-formed image.
uint32_t get32(const Bytes& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

}  // namespace

NameTable bone_data_object_bone_names(const Bytes& bone_data)
{
    // The field at 8 leads to a list of offsets, whose first entry is the skeleton record.
    const size_t skeleton = get32(bone_data, get32(bone_data, 8));
    return NameTable{skeleton + 16, skeleton + 20, 4, 0};
}

Bytes with_names(const Bytes& db, const NameTable& table, const Bytes& texts, const std::vector<uint32_t>& names)
{
    Bytes b = db;
    const uint32_t count = get32(db, table.count_field);
    const size_t old_table = get32(db, table.table_field);
    const uint32_t shared = uint32_t(names.size());
    b.resize((b.size() + 3) & ~size_t(3));
    const size_t moved = b.size();
    b.insert(b.end(), db.begin() + std::ptrdiff_t(old_table),
             db.begin() + std::ptrdiff_t(old_table + size_t(count) * table.entry_size));
    // The texts start after all entries: a 100-byte image with 2 entries of 8 bytes and 3 more
    // puts them at 100 + 5 * 8 = 140.
    const size_t name = moved + (size_t(count) + shared) * table.entry_size;
    b.resize(name);
    for (uint32_t i = 0; i < shared; ++i) {
        const size_t entry = moved + (size_t(count) + i) * table.entry_size;
        if (table.entry_size > 4) put32(b, entry, 0x7F000000u + i);
        put32(b, entry + table.name_at, uint32_t(name + names[i]));
    }
    b.insert(b.end(), texts.begin(), texts.end());
    put32(b, table.count_field, count + shared);
    put32(b, table.table_field, uint32_t(moved));
    return b;
}

Bytes with_shared_names(const Bytes& db, const NameTable& table, uint32_t shared, uint32_t length, bool suffixes)
{
    Bytes text(length, 'N');
    text.push_back(0);
    std::vector<uint32_t> names(shared);
    // With suffixes, length must not be 0. For length 4, entry 5 starts at byte 1 and reads "NNN".
    for (uint32_t i = 0; i < shared; ++i) names[i] = suffixes ? i % length : 0;
    return with_names(db, table, text, names);
}

Bytes objset_db_of_one_text(uint32_t sets)
{
    constexpr size_t kHeader = 20, kEntry = 36;
    const size_t text = kHeader + size_t(sets) * kEntry;
    Bytes b(text, 0);
    put32(b, 0, sets);
    // The last id in use; with no sets, sets - 1 would wrap round.
    put32(b, 4, sets ? sets - 1 : 0);
    put32(b, 8, uint32_t(kHeader));
    for (uint32_t i = 0; i < sets; ++i) {
        const size_t entry = kHeader + size_t(i) * kEntry;
        put32(b, entry + 4, i);
        for (size_t field : {0, 8, 12}) put32(b, entry + field, uint32_t(text));
    }
    for (char c : {'S', 'E', 'T', '\0'}) b.push_back(uint8_t(c));
    return b;
}

}  // namespace datagen
