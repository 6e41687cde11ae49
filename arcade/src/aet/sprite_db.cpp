// The sprite database.
#include "arcade/src/aet/sprite_db.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "arcade/src/aet/aet_systems.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_string.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

constexpr const char* kSprDbPath = "./rom/2d/spr_db.bin";
constexpr uint64_t kDbHeaderSize = 16;
constexpr uint64_t kDbSetSize = 16;
constexpr uint64_t kDbSpriteSize = 12;
constexpr int32_t kTextureKey = 0x10000000;

SprDb* g_db = nullptr;
SprDb::Set* g_null_set = nullptr;
SprDb::Table* g_null_table = nullptr;

int32_t read_i32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A zero-terminated name at a file offset, ending inside the file; false otherwise.
bool name_inside(const prj::TextBlock& texts, int32_t offset) { return offset > 0 && texts.holds_text_at(uint64_t(offset)); }

// A table of count entries of entry bytes at a file offset, inside the file and aligned for
// its 32-bit fields. The offset of an empty table is still made relative: 0 or inside the file.
bool table_inside(uint64_t size, int32_t count, int32_t offset, uint64_t entry)
{
    if (count < 0) return false;
    if (count == 0) return offset >= 0 && uint64_t(offset) <= size;
    if (offset < int32_t(kDbHeaderSize) || offset % 4 != 0) return false;
    return uint64_t(offset) <= size && uint64_t(count) <= (size - uint64_t(offset)) / entry;
}

// Turns a file offset field into a self-relative one.
void make_relative(uint8_t* base, int32_t* field)
{
    qel::sl::qel_relative_ptr_fixup_inst(field, base);
}

template <class K, class V>
void sort_index(std::vector<std::pair<K, V>>& index)
{
    std::stable_sort(index.begin(), index.end(),
                     [](const std::pair<K, V>& a, const std::pair<K, V>& b) { return a.first < b.first; });
}

template <class K, class V>
const std::pair<K, V>* find_in(const std::vector<std::pair<K, V>>& index, const K& key)
{
    auto it = std::lower_bound(index.begin(), index.end(), key,
                               [](const std::pair<K, V>& a, const K& k) { return a.first < k; });
    if (it == index.end() || it->first != key) return nullptr;
    return &*it;
}

}  // namespace

void SprDb::load()
{
    file_.close(true);
    if (!file_exists(kSprDbPath)) {
        // Asking the file layer for a missing file would stop it for every later request.
        // Without the database no sprite set is known: its line, then the fatal data error.
        // After a fatal data error (a refused data archive leaves every file of it missing)
        // the database is not named.
        if (platform_data_error_path()) return;
        prj::print("SprDb::load(): %s is missing.\n", kSprDbPath);
        file_report_missing(kSprDbPath);
        return;
    }
    if (!file_.load_file(kSprDbPath, 1)) return;
    file_.wait();
    const ModuleHeapReading reading(kSprDbPath + 2);
    if (void* data = file_.get_data(); data && !parse(data, file_.get_size()))
        file_fatal_data_error(kSprDbPath + 2, too_large_ ? DbNames::too_large(too_large_).c_str()
                                                         : "refused: broken sprite database");
    file_.close(true);
}

bool SprDb::parse(void* data, uint64_t size)
{
    uint8_t* base = static_cast<uint8_t*>(data);
    too_large_ = 0;
    bool good = base && size >= kDbHeaderSize;
    int32_t set_count = 0, set_table = 0, sprite_count = 0, sprite_table = 0;
    if (good) {
        set_count = read_i32(base);
        set_table = read_i32(base + 4);
        sprite_count = read_i32(base + 8);
        sprite_table = read_i32(base + 12);
        good = table_inside(size, set_count, set_table, kDbSetSize) &&
               table_inside(size, sprite_count, sprite_table, kDbSpriteSize);
    }
    const prj::TextBlock texts(base, size);
    for (int32_t i = 0; good && i < set_count; ++i) {
        const uint8_t* e = base + set_table + uint64_t(i) * kDbSetSize;
        good = name_inside(texts, read_i32(e + 4)) && name_inside(texts, read_i32(e + 8));
    }
    for (int32_t i = 0; good && i < sprite_count; ++i) {
        const uint8_t* e = base + sprite_table + uint64_t(i) * kDbSpriteSize;
        good = name_inside(texts, read_i32(e + 4));
    }
    if (!good) {
        prj::print("SprDb::load(): %s is broken.\n", kSprDbPath);
        return false;
    }

    // The names are taken while every offset is still the checked file offset: turning the
    // offsets self-relative writes into the image, and tables may overlap names.
    const auto text = [&](const uint8_t* field) { return reinterpret_cast<const char*>(base + read_i32(field)); };
    // What the file sizes is asked of the module heap only when it can give it: the names' copy
    // and ranks, then, of what those leave, the indexes and the set that the sprite manager
    // makes for each.
    const uint64_t sets_count = uint64_t(set_count), rows_count = uint64_t(sprite_count);
    const uint64_t index_bytes =
        sets_count * (sizeof(Set) + 2 * sizeof(std::pair<int32_t, Set>)) + spr_set_slot_bytes(sets_count) +
        rows_count * (sizeof(Table) + 2 * sizeof(std::pair<int32_t, uint32_t>) +
                      sizeof(std::pair<std::string_view, uint32_t>));
    DbNames names;
    if (!names.reserve(2 * sets_count + rows_count)) {
        too_large_ = names.wanted();
        return false;
    }
    for (int32_t i = 0; i < set_count; ++i) {
        const uint8_t* e = base + set_table + uint64_t(i) * kDbSetSize;
        names.note(text(e + 4));
        names.note(text(e + 8));
    }
    for (int32_t i = 0; i < sprite_count; ++i) names.note(text(base + sprite_table + uint64_t(i) * kDbSpriteSize + 4));
    if (!names.take(base, size) || !names.rank()) {
        too_large_ = names.wanted();
        return false;
    }
    if (!module_heap_can_give(index_bytes)) {
        too_large_ = index_bytes;
        return false;
    }
    // Each list is one block, asked for only when the heap has a stretch that large: the free
    // bytes the total was checked against may lie in pieces. All are asked for, in the order
    // the lists are filled, before the image changes.
    sets_by_id_.clear();
    sets_by_index_.clear();
    sprites_by_id_.clear();
    sprites_by_name_.clear();
    sprites_by_key_.clear();
    last_sprite_ = nullptr;
    std::vector<Set> sets;
    std::vector<Table> rows;
    if (!module_heap_reserve(sets, sets_count, &too_large_) || !module_heap_reserve(rows, rows_count, &too_large_) ||
        !module_heap_reserve(sets_by_id_, sets_count, &too_large_) ||
        !module_heap_reserve(sets_by_index_, sets_count, &too_large_) ||
        !module_heap_reserve(sprites_by_id_, rows_count, &too_large_) ||
        !module_heap_reserve(sprites_by_name_, rows_count, &too_large_) ||
        !module_heap_reserve(sprites_by_key_, rows_count, &too_large_))
        return false;
    for (int32_t i = 0; i < set_count; ++i) {
        const uint8_t* e = base + set_table + uint64_t(i) * kDbSetSize;
        sets.push_back(Set{read_i32(e), names.name(text(e + 4)), names.name(text(e + 8)), read_i32(e + 12)});
    }
    for (int32_t i = 0; i < sprite_count; ++i) {
        const uint8_t* e = base + sprite_table + uint64_t(i) * kDbSpriteSize;
        rows.push_back(Table{read_i32(e), names.name(text(e + 4)), read_i32(e + 8)});
    }
    // The offsets become self-relative, as in every relocated file of the game.
    int32_t* header = reinterpret_cast<int32_t*>(base);
    make_relative(base, &header[1]);
    make_relative(base, &header[3]);
    for (int32_t i = 0; i < set_count; ++i) {
        int32_t* e = reinterpret_cast<int32_t*>(base + set_table + uint64_t(i) * kDbSetSize);
        make_relative(base, &e[1]);
        make_relative(base, &e[2]);
    }
    for (int32_t i = 0; i < sprite_count; ++i)
        make_relative(base, reinterpret_cast<int32_t*>(base + sprite_table + uint64_t(i) * kDbSpriteSize) + 1);

    rows_ = std::move(rows);
    names_ = std::move(names);
    for (const Set& set : sets) {
        sets_by_id_.emplace_back(set.id, set);
        sets_by_index_.emplace_back(set.index, set);
    }
    for (uint32_t i = 0; i < rows_.size(); ++i) {
        sprites_by_id_.emplace_back(rows_[i].id, i);
        sprites_by_key_.emplace_back(rows_[i].key, i);
        sprites_by_name_.emplace_back(rows_[i].name, i);
    }
    sort_index(sets_by_id_);
    sort_index(sets_by_index_);
    sort_index(sprites_by_id_);
    // By name, as their ranks order them: names sharing their bytes are not read again.
    std::stable_sort(sprites_by_name_.begin(), sprites_by_name_.end(),
                     [this](const auto& a, const auto& b) { return names_.rank_of(a.first) < names_.rank_of(b.first); });
    sort_index(sprites_by_key_);
    names_.forget_ranks();
    return true;
}

void SprDb::clear()
{
    sets_by_id_.clear();
    sets_by_index_.clear();
    sprites_by_id_.clear();
    sprites_by_key_.clear();
    last_sprite_ = nullptr;
}

const SprDb::Set& SprDb::get_set(int32_t id) const
{
    const auto* hit = find_in(sets_by_id_, id);
    return hit ? hit->second : spr_db_null_set();
}

const SprDb::Set& SprDb::get_set_by_index(int32_t index) const
{
    const auto* hit = find_in(sets_by_index_, index);
    return hit ? hit->second : spr_db_null_set();
}

const SprDb::Table& SprDb::row_or_null(const std::vector<std::pair<int32_t, uint32_t>>& index, int32_t key) const
{
    const auto* hit = find_in(index, key);
    return hit ? rows_[hit->second] : spr_db_null_table();
}

const SprDb::Table& SprDb::get_sprite(int32_t id) const
{
    if (!last_sprite_ || last_sprite_id_ != id) {
        last_sprite_ = &row_or_null(sprites_by_id_, id);
        last_sprite_id_ = id;
    }
    return *last_sprite_;
}

const SprDb::Table& SprDb::get_sprite_by_name(const char* name) const
{
    if (!name) return spr_db_null_table();
    const auto* hit = find_in(sprites_by_name_, std::string_view(name));
    return hit ? rows_[hit->second] : spr_db_null_table();
}

const SprDb::Table& SprDb::get_sprite_by_key(int32_t set_id, int32_t index) const
{
    return row_or_null(sprites_by_key_, (get_set(set_id).index << 16) + index);
}

const SprDb::Table& SprDb::get_texture_entry(int32_t set_id, int32_t texture) const
{
    return row_or_null(sprites_by_key_, (get_set(set_id).index << 16) + texture + kTextureKey);
}

// ---- the instances ----

SprDb* get_spr_db() { return g_db; }

const SprDb::Set& spr_db_null_set()
{
    static const SprDb::Set fallback{-1, "", "", -1};
    return g_null_set ? *g_null_set : fallback;
}

const SprDb::Table& spr_db_null_table()
{
    static const SprDb::Table fallback{-1, "", -1};
    return g_null_table ? *g_null_table : fallback;
}

void spr_db_null_entries_create()
{
    if (!g_null_set) g_null_set = new (std::nothrow) SprDb::Set{-1, "", "", -1};
    if (!g_null_table) g_null_table = new (std::nothrow) SprDb::Table{-1, "", -1};
}

void spr_db_null_entries_destroy()
{
    delete g_null_set;
    delete g_null_table;
    g_null_set = nullptr;
    g_null_table = nullptr;
}

void spr_db_create()
{
    if (!g_db) g_db = new (std::nothrow) SprDb;
}

void spr_db_destroy()
{
    delete g_db;
    g_db = nullptr;
}

void spr_db_load()
{
    if (g_db) g_db->load();
}

void spr_db_clear()
{
    if (g_db) g_db->clear();
}
