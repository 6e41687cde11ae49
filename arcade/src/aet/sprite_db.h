// The sprite database "./rom/2d/spr_db.bin": every sprite set (database id, name, file name,
// set index) and every sprite and texture of every set (database id, name, key), read once at
// boot and looked up by binary search in sorted indexes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arcade/src/aet/db_names.h"
#include "port/file.h"

class SprDb {
public:
    struct Set {
        int32_t id;
        std::string_view name;  // zero-terminated: views into the database's copy of its names
        std::string_view file_name;
        int32_t index;
    };
    // One sprite or texture entry; key = set index << 16 | index, plus 0x10000000 for a texture.
    struct Table {
        int32_t id;
        std::string_view name;
        int32_t key;
    };

    // Reads and indexes the file synchronously; a missing or malformed file leaves the
    // database empty with a message.
    void load();
    // Parses a file image (changed in place: its offsets become self-relative); false with a
    // message when it does not hold a database, leaving the database as it was; false too
    // (no message) when the module heap cannot give what it sizes, too_large() then the bytes.
    bool parse(void* data, uint64_t size);
    // Empties the set indexes and the id and key indexes; rows and names stay.
    void clear();

    const Set& get_set(int32_t id) const;
    const Set& get_set_by_index(int32_t index) const;
    const Table& get_sprite(int32_t id) const;
    const Table& get_sprite_by_name(const char* name) const;
    const Table& get_sprite_by_key(int32_t set_id, int32_t index) const;
    const Table& get_texture_entry(int32_t set_id, int32_t texture) const;
    size_t set_count() const { return sets_by_index_.size(); }
    uint64_t too_large() const { return too_large_; }

private:
    File file_;
    std::vector<std::pair<int32_t, Set>> sets_by_id_;
    std::vector<std::pair<int32_t, Set>> sets_by_index_;
    std::vector<std::pair<int32_t, uint32_t>> sprites_by_id_;
    std::vector<std::pair<std::string_view, uint32_t>> sprites_by_name_;
    std::vector<std::pair<int32_t, uint32_t>> sprites_by_key_;
    std::vector<Table> rows_;
    DbNames names_;  // what the names of rows_ and of the sets view
    uint64_t too_large_ = 0;  // the bytes the last parse needed that the heap could not give

    // The last answer of get_sprite (a row of rows_ or the null row): the glyphs of a print
    // and the debug text put one sprite many times a frame. It is dropped whenever the id
    // index changes (parse, clear), so it always equals a fresh search of the index.
    mutable int32_t last_sprite_id_ = 0;
    mutable const Table* last_sprite_ = nullptr;

    const Table& row_or_null(const std::vector<std::pair<int32_t, uint32_t>>& index, int32_t key) const;
};

// The database and its null entries; null before spr_db_create and after spr_db_destroy.
SprDb* get_spr_db();
const SprDb::Set& spr_db_null_set();
const SprDb::Table& spr_db_null_table();
