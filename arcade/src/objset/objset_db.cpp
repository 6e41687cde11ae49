// The object-set database "obj_db.bin", the table of object-set load records and the request
// protocol: a set is loaded on its first request, counted on further ones, polled until its
// load is over, looked up while held, and freed by its last release.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/motion/sorted_name_index.h"
#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/objset_systems.h"
#include "arcade/src/render/texture.h"
#include "cs/system_data.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_fixed_char_ptr.h"
#include "fw/prj/prj_string.h"
#include "port/file.h"
#include "port/gl/ktgl.h"
#include "port/gl/ogl_buffer_object.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

constexpr const char* kObjsetDir = "./rom/objset/";
constexpr size_t kPathSize = 128;
constexpr size_t kTableReserve = 6044;

struct ObjsetDbHeader {
    uint32_t objset_count;
    uint32_t max_objset_id;
    int32_t entries;
    uint32_t object_name_count;
    int32_t object_names;
};
static_assert(sizeof(ObjsetDbHeader) == 20);

struct ObjsetDbEntry {
    int32_t name;
    uint32_t id;
    int32_t object_file;
    int32_t texture_file;
    int32_t archive_file;
    uint8_t unread[16];
};
static_assert(sizeof(ObjsetDbEntry) == 36);

struct ObjectNameEntry {
    uint32_t object_id;
    int32_t object_name;
};
static_assert(sizeof(ObjectNameEntry) == 8);

struct ObjsetManager {
    File file;
    bool loaded = false;
    const ObjsetDbHeader* data = nullptr;
    uint32_t objset_count = 0;
    uint32_t max_objset_id = 0;
    std::vector<std::pair<uint32_t, int32_t>> id_index;
    std::vector<std::pair<prj::FixedCharPtr, uint32_t>> name_index;
    std::vector<std::pair<uint32_t, prj::FixedCharPtr>> id_name_index;
    bool vector_buffers = false;
};

using ObjsetTable = std::vector<std::pair<int32_t, std::unique_ptr<ObjsetInfo>>>;

ObjsetManager* g_manager = nullptr;
ObjsetTable* g_table = nullptr;

// The same objset ids are looked up many times a frame (every display-list entry, skin and
// buffer lookup asks again), so the records found are kept in a small direct-mapped memo in
// front of the two binary searches. A record's address never moves while the table holds it,
// and the answer for an id depends only on the id index, the largest id and the table: the
// memo is emptied whenever one of them changes (database load and reset, table build and
// clear, the singletons made or destroyed), so it answers exactly as the searches would.
struct InfoMemo {
    uint32_t id;
    ObjsetInfo* info;  // null: an empty slot
};
InfoMemo g_info_memo[64];

void forget_info_memo()
{
    for (InfoMemo& m : g_info_memo) m = InfoMemo{0, nullptr};
}

const char* text_of(const int32_t& field) { return qel::sl::relative_ptr_get<const char>(&field); }

const ObjsetDbEntry* db_entry(int32_t index)
{
    if (!g_manager || !g_manager->data || index < 0 || uint32_t(index) >= g_manager->objset_count) return nullptr;
    return qel::sl::relative_ptr_get<const ObjsetDbEntry>(&g_manager->data->entries) + index;
}

const ObjsetDbEntry* db_entry_of(uint32_t id) { return objset_is_unknown(id) ? nullptr : db_entry(objset_get_db_index(id)); }

// Checks the whole database against its size and relocates it; false leaves it as loaded,
// with the bytes the module heap could not give for the walk in `too_large` (0 when it was not
// the heap).
bool objset_db_relocate(void* data, uint64_t size, uint64_t* too_large)
{
    DataReloc r(data, size);
    if (!r.holds(0, sizeof(ObjsetDbHeader), 4, "header")) return false;
    const uint64_t count = r.u32(0);
    const uint64_t names = r.u32(12);
    const int64_t entries = r.note(8, 0, count * sizeof(ObjsetDbEntry), 4, "entries");
    const int64_t list = r.note(16, 0, names * sizeof(ObjectNameEntry), 4, "object names");
    // The header and the two tables are three separate ranges: a table laid over the header
    // or over the other table would have its offsets converted over counts and offsets that
    // are read afterwards (a count rewritten into an offset walks billions of names).
    struct Range {
        int64_t at;
        uint64_t bytes;
    };
    const Range ranges[] = {{0, sizeof(ObjsetDbHeader)},
                            {entries, count * sizeof(ObjsetDbEntry)},
                            {list, names * sizeof(ObjectNameEntry)}};
    for (size_t a = 0; a < 3 && !r.failed(); ++a) {
        for (size_t b = a + 1; b < 3; ++b) {
            const Range& x = ranges[a];
            const Range& y = ranges[b];
            if (x.at < 0 || y.at < 0 || x.bytes == 0 || y.bytes == 0) continue;
            if (uint64_t(x.at) < uint64_t(y.at) + y.bytes && uint64_t(y.at) < uint64_t(x.at) + x.bytes) {
                r.refuse("tables overlap", uint64_t(y.at));
                break;
            }
        }
    }
    for (uint64_t i = 0; !r.failed() && entries >= 0 && i < count; ++i) {
        const uint64_t at = uint64_t(entries) + i * sizeof(ObjsetDbEntry);
        for (uint64_t field : {at + 0, at + 8, at + 12, at + 16}) r.note_text(field, 0, "entry name");
    }
    for (uint64_t i = 0; !r.failed() && list >= 0 && i < names; ++i)
        r.note_text(uint64_t(list) + i * 8 + 4, 0, "object name");
    if (!r.failed() && ((count > 0 && entries < 0) || (names > 0 && list < 0))) r.refuse("tables missing", 8);
    if (r.apply()) return true;
    r.report("rom/objset/obj_db.bin");
    *too_large = r.needed();
    return false;
}

// What the indexes and the table of a database ask of the heap, beside the ranking of its
// object names: for each set an id index pair, a record, and table slots as the table grows
// (twice its count, and the old slots while it moves); two index pairs for each object name.
uint64_t objset_db_index_bytes(uint64_t sets, uint64_t names)
{
    return sets * (sizeof(std::pair<uint32_t, int32_t>) + 3 * sizeof(ObjsetTable::value_type) + sizeof(ObjsetInfo)) +
           names * (sizeof(std::pair<prj::FixedCharPtr, uint32_t>) + sizeof(std::pair<uint32_t, prj::FixedCharPtr>));
}

// The refusal of a database whose indexes the module heap cannot hold, naming what it needs.
void objset_db_too_large(uint64_t bytes) { file_fatal_too_large("rom/objset/obj_db.bin", bytes); }

// Builds the three indexes; false (the indexes empty) when the heap cannot hold them, after
// the refusal.
bool objset_db_build_indexes()
{
    ObjsetManager& m = *g_manager;
    const ObjsetDbHeader* h = m.data;
    const uint64_t bytes = objset_db_index_bytes(h->objset_count, h->object_name_count);
    if (!module_heap_can_give(bytes)) {
        objset_db_too_large(bytes);
        return false;
    }
    const auto* entries = qel::sl::relative_ptr_get<const ObjsetDbEntry>(&h->entries);
    m.id_index.reserve(h->objset_count);
    for (uint32_t i = 0; i < h->objset_count; ++i) m.id_index.emplace_back(entries[i].id, int32_t(i));
    const auto* names = qel::sl::relative_ptr_get<const ObjectNameEntry>(&h->object_names);
    m.name_index.reserve(h->object_name_count);
    m.id_name_index.reserve(h->object_name_count);
    for (uint32_t i = 0; i < h->object_name_count; ++i) {
        const char* name = text_of(names[i].object_name);
        m.name_index.emplace_back(prj::FixedCharPtr(name), names[i].object_id);
        m.id_name_index.emplace_back(names[i].object_id, prj::FixedCharPtr(name));
    }
    std::sort(m.id_index.begin(), m.id_index.end());
    // The names may share their bytes (many at one text, or at its tails): they are ranked
    // once, and sorted by rank, in the order their compare gives.
    uint64_t needed = uint64_t(m.name_index.size()) * sizeof(const char*);
    bool sorted = module_heap_can_give(needed);
    if (sorted) {
        std::vector<const char*> texts;
        texts.reserve(m.name_index.size());
        for (const auto& e : m.name_index) texts.push_back(e.first.c_str());
        NameRanks ranks;
        sorted = ranks.rank(texts.data(), texts.size());
        needed = ranks.needed();
        std::vector<const char*>().swap(texts);
        if (sorted) {
            needed = uint64_t(m.name_index.size()) * sizeof(std::pair<uint32_t, std::pair<prj::FixedCharPtr, uint32_t>>);
            sorted = sort_by_rank(m.name_index, ranks, [](const auto& e) { return e.first.c_str(); },
                                  [](auto begin, auto end, auto less) { std::stable_sort(begin, end, less); });
        }
    }
    if (!sorted) {
        objset_db_too_large(needed);
        m.id_index.clear();
        m.name_index.clear();
        m.id_name_index.clear();
        return false;
    }
    std::stable_sort(m.id_name_index.begin(), m.id_name_index.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

// Without the database every set is unknown and none is ever ready: a database that is missing
// or refused ends the run, named.
void objset_db_failed(const char* reason)
{
    file_fatal_data_error("rom/objset/obj_db.bin", reason);
}

// Asks the file layer for the database; false when it is not there (asking for a missing file
// would stop the layer for every later request).
bool objset_db_start()
{
    char path[kPathSize];
    prj::strlcpy(path, kObjsetDir, sizeof path);
    prj::strlcat(path, "obj_db.bin", sizeof path);
    if (!file_exists(path)) {
        // After a fatal data error (a refused data archive leaves every file of it missing) the
        // database is not named.
        if (platform_data_error_path()) return false;
        prj::print("File::load(): not found(%s).\n", path);
        file_report_missing(path);
        return false;
    }
    return g_manager->file.load_file(path, 0);
}

// The unknown sets check_objset_loaded has reported since the database was last cleared.
uint32_t g_unknown_reported[16];
size_t g_unknown_reported_count = 0;

bool first_report_of_unknown(uint32_t id)
{
    for (size_t i = 0; i < g_unknown_reported_count; ++i)
        if (g_unknown_reported[i] == id) return false;
    if (g_unknown_reported_count < std::size(g_unknown_reported)) g_unknown_reported[g_unknown_reported_count++] = id;
    return true;
}

void objset_db_clear_indexes()
{
    forget_info_memo();
    g_unknown_reported_count = 0;
    ObjsetManager& m = *g_manager;
    m.loaded = false;
    m.data = nullptr;
    m.objset_count = 0;
    m.max_objset_id = 0;
    m.id_index.clear();
    m.name_index.clear();
    m.id_name_index.clear();
    m.vector_buffers = false;
}

void build_path(char* out, const char* name)
{
    prj::strlcpy(out, kObjsetDir, kPathSize);
    prj::strlcat(out, name, kPathSize);
}

// Starts the read of one of the set's files: from the resident cache by its bare name, from
// the set's archive, or loose under the object-set folder.
bool start_file(File& file, const ObjsetDbEntry* entry, const char* name, int32_t heap_kind)
{
    const char* archive = text_of(entry->archive_file);
    if (resident_cache_has(name)) return file.load_file(name, uint32_t(heap_kind));
    char path[kPathSize];
    build_path(path, archive ? archive : name);
    // The database names the file: one that is not there is the fatal data error, and the
    // report says which file named it (a damaged database names files that never existed).
    if (!file_exists(path)) {
        prj::print("File::load(): not found(%s), named by %sobj_db.bin.\n", path, kObjsetDir);
        file_fatal_data_error(path + 2, "missing; named by the object-set database rom/objset/obj_db.bin");
        return false;
    }
    if (archive) return file.load(path, name, uint32_t(heap_kind), false, false);
    return file.load_file(path, uint32_t(heap_kind));
}

// Closes the texture set's request, freeing what its streaming still holds.
void close_texture_file(ObjsetInfo* info)
{
    texset_on_finish(info, nullptr);
    info->texture_file.close(true);
}

// Frees everything a set holds (textures, buffers, boxes, compacted data, both files) and
// leaves it idle.
void objset_release(ObjsetInfo* info)
{
    info->object_index.clear();
    info->texture_index.clear();
    info->gl_textures.clear();
    release_texture_list(info->texture_records);
    info->texture_records = nullptr;
    info->texture_count = 0;
    objset_free_buffers(info);
    info->textures_ready = false;
    info->object_ready = false;
    if (info->compact && info->object_data) module_heap_free(0, info->object_data);
    info->compact = false;
    info->object_data = nullptr;
    info->object_size = 0;
    info->object_failed = false;
    info->load_cancelled = false;
    info->texture_reread = false;
    close_texture_file(info);
    info->object_file.close(true);
}

// Closes the loaded file of a compacted set. The copy's vertex streams still address that file;
// they are cleared first, so that the set keeps no pointer into freed memory: a reader of its
// streams finds none.
void release_compacted_file(ObjsetInfo* info)
{
    const ObjsetFileHeader* data = info->object_data;
    const auto* objects = data ? qel::sl::relative_ptr_get<const int32_t>(&data->objects) : nullptr;
    for (uint32_t i = 0; objects && i < data->object_count; ++i) {
        const auto* object = qel::sl::relative_ptr_get<const ObjectRecord>(&objects[i]);
        auto* meshes = object ? qel::sl::relative_ptr_get<MeshRecord>(&object->meshes) : nullptr;
        for (uint32_t m = 0; meshes && m < object->mesh_count; ++m)
            for (int32_t& stream : meshes[m].streams) stream = 0;
    }
    info->object_file.close(true);
}

bool info_ready(const ObjsetInfo* info) { return info->object_ready && info->textures_ready; }

ObjsetInfo* ready_info(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    return info && info_ready(info) ? info : nullptr;
}

// The object index of an object number found in a set's object index, -1 when it has none.
int32_t object_index_in(const ObjsetInfo& info, int32_t object_number)
{
    const auto& index = info.object_index;
    const auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(object_number, INT32_MIN));
    return it != index.end() && it->first == object_number ? it->second : -1;
}

// The object index of an object id in a ready set of this version, -1 otherwise.
int32_t ready_object_index(int32_t object_id, ObjsetInfo** out)
{
    const uint32_t set = uint32_t(object_id) >> 16;
    const int32_t number = object_id & 0xFFFF;
    ObjsetInfo* info = ready_info(set);
    if (!info || !info->object_data || info->object_data->magic != kObjsetMagic) return -1;
    if (uint32_t(number) > info->object_data->max_object_number) return -1;
    *out = info;
    // The set and the number passed the checks of objset_get_object_index already.
    return object_index_in(*info, number);
}

template <class T>
T* table_target(ObjsetInfo* info, int32_t ObjsetFileHeader::*table, int32_t index)
{
    int32_t* entries = qel::sl::relative_ptr_get<int32_t>(&(info->object_data->*table));
    return entries ? qel::sl::relative_ptr_get<T>(&entries[index]) : nullptr;
}

template <class T>
T* object_table_entry(int32_t object_id, int32_t ObjsetFileHeader::*table)
{
    ObjsetInfo* info = nullptr;
    const int32_t index = ready_object_index(object_id, &info);
    return index < 0 ? nullptr : table_target<T>(info, table, index);
}

// The buffer sets need no ready flag: they exist from the object phase on.
template <class Set>
Set* buffer_set(int32_t object_id, Set* ObjsetInfo::*main, Set* ObjsetInfo::*vector, int32_t which)
{
    const uint32_t id = uint32_t(object_id) >> 16;
    ObjsetInfo* info = find_objset_info(id);
    if (!info) return nullptr;
    Set* sets = which == 1 ? info->*vector : info->*main;
    if (!sets) return nullptr;
    const int32_t index = objset_get_object_index(id, object_id & 0xFFFF);
    return index < 0 ? nullptr : &sets[index];
}

}  // namespace

// ---- singletons ----

// Takes the finished database file in: relocated, indexed, loaded.
void objset_file_refused(const File& file, const char* reason)
{
    std::string asked = file.asked_path();
    if (asked.rfind("./", 0) == 0) asked.erase(0, 2);
    file_fatal_data_error(asked.c_str(), reason);
}

bool objset_db_take(void* data, uint64_t size)
{
    if (!g_manager) return false;
    ObjsetManager& m = *g_manager;
    if (!data) return false;
    const ModuleHeapReading reading("rom/objset/obj_db.bin");
    uint64_t too_large = 0;
    if (!objset_db_relocate(data, size, &too_large)) {
        if (too_large)
            objset_db_too_large(too_large);
        else
            objset_db_failed("refused: broken object-set database");
        return false;
    }
    m.data = static_cast<const ObjsetDbHeader*>(data);
    if (!objset_db_build_indexes()) {
        // Relocated already: the file goes, so that it is not taken again.
        m.data = nullptr;
        m.file.close(true);
        return false;
    }
    m.objset_count = m.data->objset_count;
    m.max_objset_id = m.data->max_objset_id;
    m.loaded = true;
    forget_info_memo();
    return true;
}


void create_objset_manager()
{
    forget_info_memo();
    g_manager = new (std::nothrow) ObjsetManager();
}

void destroy_objset_manager()
{
    forget_info_memo();
    delete g_manager;
    g_manager = nullptr;
}

void create_objset_table()
{
    forget_info_memo();
    g_table = new (std::nothrow) ObjsetTable();
}

void destroy_objset_table()
{
    objset_table_clear();
    forget_info_memo();
    delete g_table;
    g_table = nullptr;
}

// ---- the database ----

void objset_db_reset()
{
    if (g_manager) objset_db_clear_indexes();
}

void load_objset_db()
{
    if (!g_manager || g_manager->loaded) return;
    if (!objset_db_start()) return;
    g_manager->file.wait();
    objset_db_take(g_manager->file.get_data(), g_manager->file.get_size());
}

void objset_db_begin_load()
{
    if (!g_manager) return;
    g_manager->loaded = false;
    objset_db_start();
}

bool objset_db_poll()
{
    if (!g_manager) return false;
    if (!g_manager->loaded && !g_manager->file.is_busy() && g_manager->file.get_data() && !g_manager->data)
        objset_db_take(g_manager->file.get_data(), g_manager->file.get_size());
    return !g_manager->loaded;
}

void objset_db_close()
{
    if (!g_manager) return;
    g_manager->file.close(true);
    objset_db_clear_indexes();
}

void objset_table_build()
{
    if (!g_manager || !g_manager->loaded || !g_table) return;
    forget_info_memo();
    g_table->clear();
    // One record for each set: a database of more sets than the heap can hold records for is
    // refused before any is made.
    const uint64_t bytes = objset_db_index_bytes(g_manager->objset_count, 0);
    if (!module_heap_can_give(bytes)) {
        objset_db_too_large(bytes);
        return;
    }
    if (g_table->capacity() < kTableReserve) g_table->reserve(kTableReserve);
    const auto* entries = qel::sl::relative_ptr_get<const ObjsetDbEntry>(&g_manager->data->entries);
    for (uint32_t i = 0; i < g_manager->objset_count; ++i) {
        auto info = std::make_unique<ObjsetInfo>();
        info->objset_id = entries[i].id;
        g_table->emplace_back(int32_t(entries[i].id), std::move(info));
    }
    std::stable_sort(g_table->begin(), g_table->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void objset_table_clear()
{
    if (!g_table) return;
    // A set still held at the stop gives back what it holds with its record.
    for (auto& [id, info] : *g_table) objset_release(info.get());
    forget_info_memo();
    g_table->clear();
}

bool objset_is_unknown(uint32_t id)
{
    if (!g_manager || int32_t(id) < 0 || id > g_manager->max_objset_id) return true;
    return objset_get_db_index(id) < 0;
}

int32_t objset_get_db_index(uint32_t id)
{
    if (!g_manager) return -1;
    const auto& index = g_manager->id_index;
    const auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(id, INT32_MIN));
    return it != index.end() && it->first == id ? it->second : -1;
}

ObjsetInfo* find_objset_info(uint32_t id)
{
    InfoMemo& memo = g_info_memo[id % std::size(g_info_memo)];
    if (memo.info && memo.id == id) return memo.info;
    if (objset_is_unknown(id) || !g_table) return nullptr;
    const auto it = std::lower_bound(g_table->begin(), g_table->end(), int32_t(id),
                                     [](const auto& e, int32_t key) { return e.first < key; });
    ObjsetInfo* info = it != g_table->end() && it->first == int32_t(id) ? it->second.get() : nullptr;
    if (info) memo = InfoMemo{id, info};
    return info;
}

bool objset_vector_buffers_on() { return g_manager && g_manager->vector_buffers; }
bool objset_get_vector_buffers() { return objset_vector_buffers_on(); }
void objset_set_vector_buffers(bool on)
{
    if (g_manager) g_manager->vector_buffers = on;
}

// ---- requests ----

int32_t request_objset(uint32_t id, int32_t heap_kind)
{
    if (objset_is_unknown(id)) return 1;
    ObjsetInfo* info = find_objset_info(id);
    if (!info || info->patch_pending) return 1;
    if (info->ref_count > 0) {
        ++info->ref_count;
        return 1;
    }
    const ObjsetDbEntry* entry = db_entry_of(id);
    const char* object_file = text_of(entry->object_file);
    const char* texture_file = text_of(entry->texture_file);
    if (!object_file || !texture_file) return 1;

    info->compact = heap_kind != 0;
    info->object_failed = false;
    info->load_cancelled = false;
    info->texture_reread = false;
    start_file(info->object_file, entry, object_file, heap_kind);
    const bool streamed = !resident_cache_has(texture_file) && text_of(entry->archive_file);
    start_file(info->texture_file, entry, texture_file, 1);
    if (streamed) {
        info->texture_file.set_user_size(16);
        info->texture_file.set_callback(kFileCallbackPiece, texset_on_header, info);
        info->texture_file.set_callback(kFileCallbackFinished, texset_on_finish, info);
        info->texture_file.set_callback(kFileCallbackReleased, texset_on_finish, info);
    }
    // Requests are served lowest number first and start at 3: the object file comes first.
    info->texture_file.set_priority(4);
    info->ref_count = 1;
    info->object_ready = false;
    info->textures_ready = false;
    prj::print("--- req  objset [%s]\n", text_of(entry->name) ? text_of(entry->name) : "");
    return 0;
}

bool check_objset_loaded(uint32_t id, bool release_file)
{
    ObjsetInfo* info = find_objset_info(id);
    if (!info) {
        // Polled every frame: an unknown set is reported once.
        if (first_report_of_unknown(id)) prj::print("can't find objset [%d] in objdb !!\n", int32_t(id));
        return false;
    }
    if (info->load_cancelled) return false;
    bool busy = true;
    if (!info->object_ready && (info->object_failed || !info->object_file.is_busy())) {
        void* data = info->object_failed ? nullptr : info->object_file.get_data();
        bool made = data != nullptr;
        // The set's parse asks the module heap for its object file. The compacted set's release
        // closes the file last: nothing is asked after it, so its names are not read closed.
        const ModuleHeapReading reading(info->object_file.get_archive_name(), info->object_file.get_name());
        if (made) {
            info->object_data = static_cast<ObjsetFileHeader*>(data);
            if (!objdata_shrink(info->compact ? &info->object_data : nullptr, data, info->object_file.get_size(),
                                &info->object_size)) {
                prj::print("Illegal object data version !!\n");
                // The data was never relocated: nothing may walk it.
                info->object_data = nullptr;
                made = false;
            }
        }
        if (made) {
            // A set that could not be compacted keeps its loaded file as its data.
            if (info->object_data == data) info->compact = false;
            const ObjsetFileHeader* h = info->object_data;
            const auto* numbers = qel::sl::relative_ptr_get<const uint32_t>(&h->object_numbers);
            info->object_index.clear();
            for (uint32_t i = 0; i < h->object_count; ++i) info->object_index.emplace_back(int32_t(numbers[i]), int32_t(i));
            std::sort(info->object_index.begin(), info->object_index.end());
            made = objset_build_vertex_buffers(info) && objset_build_index_buffers(info);
            if (made) {
                objset_build_boxes(info);
                if (info->compact && release_file) release_compacted_file(info);
                info->texture_file.set_priority(3);
                info->object_ready = true;
            }
        }
        if (!made) {
            // A set whose object file is refused is never ready: the file is named and the run
            // ends, as for one that is missing.
            if (data && !info->object_failed) objset_file_refused(info->object_file, "refused: broken object data");
            info->object_failed = data != nullptr || info->object_failed;
            busy = false;
        }
    }
    if (info->object_ready && !info->textures_ready && !info->texture_file.is_busy()) {
        if (info->texture_reread) {
            // The streamed header came too early: the set is read again, whole.
            const ObjsetDbEntry* entry = db_entry_of(id);
            close_texture_file(info);
            info->texture_reread = false;
            char path[kPathSize];
            build_path(path, text_of(entry->archive_file));
            info->texture_file.load(path, text_of(entry->texture_file), 1, false, false);
            return true;
        }
        if (objset_create_textures(info) != 0) {
            busy = false;
        } else {
            const auto* objects = qel::sl::relative_ptr_get<int32_t>(&info->object_data->objects);
            for (uint32_t i = 0; i < info->object_data->object_count; ++i)
                object_bind_materials(info, qel::sl::relative_ptr_get<ObjectRecord>(&objects[i]));
            close_texture_file(info);
            info->textures_ready = true;
        }
    }
    if (info->object_ready) return info->textures_ready ? false : busy;
    return busy;
}


void objset_cancel_load(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    if (!info || info->ref_count == 0) return;
    const bool object_pending = !info->object_ready;
    const bool textures_pending = !info->textures_ready;
    if (!object_pending && !textures_pending) return;
    if (object_pending) info->object_file.close(true);
    if (textures_pending) close_texture_file(info);
    info->load_cancelled = true;
}

void free_objset(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    if (!info || info->ref_count == 0) return;
    if (--info->ref_count > 0) return;
    objset_release(info);
    const ObjsetDbEntry* entry = db_entry_of(id);
    prj::print("--- free objset [%s]\n", text_of(entry->name) ? text_of(entry->name) : "");
}

int32_t request_objset_patch(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    if (!info) return 1;
    if (info->ref_count > 0 || info->patch_pending) return 0;
    const ObjsetDbEntry* entry = db_entry_of(id);
    const char* object_file = text_of(entry->object_file);
    const char* texture_file = text_of(entry->texture_file);
    const char* archive = text_of(entry->archive_file);
    if (!object_file || !texture_file) return 1;
    if (!archive || !std::strstr(archive, "_patch")) return 0;
    char path[kPathSize];
    build_path(path, archive);
    for (auto [file, name] : {std::make_pair(&info->object_file, object_file), std::make_pair(&info->texture_file, texture_file)}) {
        if (resident_cache_has(name)) continue;
        resident_cache_open_patch(name);
        file->load(path, name, 1, false, true);
    }
    info->patch_pending = true;
    return 0;
}

bool check_objset_patch(uint32_t id, bool* resident)
{
    ObjsetInfo* info = find_objset_info(id);
    if (!info) {
        prj::print("can't find objset [%d] in objdb !!\n", int32_t(id));
        return false;
    }
    if (info->object_file.is_busy() || info->texture_file.is_busy()) return true;
    if (!info->patch_pending || info->ref_count > 0) {
        if (resident) *resident = true;
        return false;
    }
    const ObjsetDbEntry* entry = db_entry_of(id);
    if (resident) *resident = resident_cache_has(text_of(entry->object_file)) && resident_cache_has(text_of(entry->texture_file));
    return false;
}

void release_objset_patch(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    if (!info || !info->patch_pending) return;
    info->texture_file.close(true);
    info->object_file.close(true);
    info->patch_pending = false;
}

void release_objset_file(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    if (info && info->compact && info->object_ready && info->textures_ready) release_compacted_file(info);
}

// ---- lookups ----

int32_t objset_get_object_id(uint32_t set, int32_t number) { return int32_t(set << 16) | (number & 0xFFFF); }

const ObjectRecord* objset_get_object(int32_t object_id)
{
    return object_table_entry<const ObjectRecord>(object_id, &ObjsetFileHeader::objects);
}

const SkinRecord* objset_get_object_skin(int32_t object_id)
{
    return object_table_entry<const SkinRecord>(object_id, &ObjsetFileHeader::skins);
}

const void* objset_get_skin_ex_data(int32_t object_id)
{
    const SkinRecord* skin = objset_get_object_skin(object_id);
    return skin ? qel::sl::relative_ptr_get(&skin->ex_data) : nullptr;
}

const void* objset_get_object_extra(int32_t object_id)
{
    return object_table_entry<const void>(object_id, &ObjsetFileHeader::object_extras);
}

const float* objset_get_object_sphere(int32_t object_id)
{
    const ObjectRecord* object = objset_get_object(object_id);
    return object ? object->bounding_sphere : nullptr;
}

VertexBuffer* objset_get_vertex_buffers(int32_t object_id, int32_t set)
{
    VertexBufferSet* s = buffer_set(object_id, &ObjsetInfo::vertex_buffer_sets, &ObjsetInfo::vector_vertex_buffer_sets, set);
    return s ? s->buffers : nullptr;
}

const uint32_t* objset_get_object_buffer(int32_t object_id, int32_t set)
{
    IndexBufferSet* s = buffer_set(object_id, &ObjsetInfo::index_buffer_sets, &ObjsetInfo::vector_index_buffer_sets, set);
    return s ? s->names : nullptr;
}

const MeshRecord* objset_get_mesh(int32_t object_id, const char* mesh_name)
{
    const ObjectRecord* object = objset_get_object(object_id);
    const int32_t m = object_find_mesh(object, mesh_name);
    return m < 0 ? nullptr : qel::sl::relative_ptr_get<const MeshRecord>(&object->meshes) + m;
}

VertexBuffer* objset_get_mesh_vertex_buffer(int32_t object_id, const char* mesh_name)
{
    const int32_t m = object_find_mesh(objset_get_object(object_id), mesh_name);
    VertexBuffer* buffers = objset_get_vertex_buffers(object_id, 0);
    return m < 0 || !buffers ? nullptr : &buffers[m];
}

const void* objset_get_mesh_value_table(int32_t) { return nullptr; }

int32_t objset_get_object_index(uint32_t id, int32_t object_number)
{
    ObjsetInfo* info = find_objset_info(id);
    if (!info || !info->object_data) return -1;
    if (object_number < 0 || uint32_t(object_number) > info->object_data->max_object_number) return -1;
    return object_index_in(*info, object_number);
}

const uint32_t* objset_get_textures(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    return info ? info->gl_textures.data() : nullptr;
}

int32_t objset_get_gl_texture(uint32_t id, int32_t texture_id)
{
    ObjsetInfo* info = find_objset_info(id);
    if (!info) return -1;
    const auto& index = info->texture_index;
    const auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(texture_id, INT32_MIN));
    if (it == index.end() || it->first != texture_id || size_t(it->second) >= info->gl_textures.size()) return -1;
    return int32_t(info->gl_textures[size_t(it->second)]);
}

int32_t objset_get_texture_count(uint32_t id)
{
    ObjsetInfo* info = ready_info(id);
    return info ? info->texture_count : 0;
}

TEXTURE** objset_get_texture_records(uint32_t id)
{
    ObjsetInfo* info = ready_info(id);
    return info ? info->texture_records : nullptr;
}

const ObjsetFileHeader* objset_get_data(uint32_t id)
{
    ObjsetInfo* info = ready_info(id);
    return info && info->object_data && info->object_data->magic == kObjsetMagic ? info->object_data : nullptr;
}

uint32_t objset_get_object_count(uint32_t id)
{
    const ObjsetFileHeader* data = objset_get_data(id);
    return data ? data->object_count : 0;
}

uint32_t objset_get_max_object_number(uint32_t id)
{
    const ObjsetFileHeader* data = objset_get_data(id);
    return data ? data->max_object_number : 0;
}

const char* objset_get_name(uint32_t id)
{
    const ObjsetDbEntry* entry = db_entry_of(id);
    return entry ? text_of(entry->name) : nullptr;
}

const char* objset_get_file_name(uint32_t id, int32_t kind)
{
    const ObjsetDbEntry* entry = db_entry_of(id);
    if (!entry) return nullptr;
    switch (kind) {
    case 0: return text_of(entry->object_file);
    case 1: return text_of(entry->texture_file);
    case 2: return text_of(entry->archive_file);
    default: return nullptr;
    }
}

uint32_t objset_db_get_count() { return g_manager ? g_manager->objset_count : 0; }
uint32_t objset_db_get_max_id() { return g_manager ? g_manager->max_objset_id : 0; }

int32_t objset_db_get_id(uint32_t n)
{
    const ObjsetDbEntry* entry = db_entry(int32_t(n));
    return entry && n < objset_db_get_count() ? int32_t(entry->id) : -1;
}

namespace {
// Entry i of a u32 table of the loaded file of database entry n; -1 when absent.
int32_t loaded_table_entry(uint32_t n, uint32_t i, int32_t ObjsetFileHeader::*table, uint32_t ObjsetFileHeader::*count)
{
    const ObjsetDbEntry* entry = n < objset_db_get_count() ? db_entry(int32_t(n)) : nullptr;
    ObjsetInfo* info = entry ? find_objset_info(entry->id) : nullptr;
    if (!info || !info->object_data || i >= info->object_data->*count) return -1;
    return int32_t(qel::sl::relative_ptr_get<const uint32_t>(&(info->object_data->*table))[i]);
}
}  // namespace

int32_t objset_db_get_object_number(uint32_t n, uint32_t i)
{
    return loaded_table_entry(n, i, &ObjsetFileHeader::object_numbers, &ObjsetFileHeader::object_count);
}

int32_t objset_db_get_texture_id(uint32_t n, uint32_t i)
{
    return loaded_table_entry(n, i, &ObjsetFileHeader::texture_ids, &ObjsetFileHeader::texture_count);
}

const char* objset_get_object_name(int32_t object_id)
{
    if (!g_manager) return nullptr;
    const auto& index = g_manager->id_name_index;
    const auto it = std::lower_bound(index.begin(), index.end(), uint32_t(object_id),
                                     [](const auto& e, uint32_t key) { return e.first < key; });
    return it != index.end() && it->first == uint32_t(object_id) ? it->second.c_str() : nullptr;
}

int32_t objset_get_object_id_by_name(const char* name)
{
    if (!g_manager || !name) return -1;
    const auto& index = g_manager->name_index;
    const prj::FixedCharPtr key(name);
    const auto it = std::lower_bound(index.begin(), index.end(), key, [](const auto& e, const prj::FixedCharPtr& k) { return e.first < k; });
    return it != index.end() && it->first == key ? int32_t(it->second) : -1;
}

uint32_t objset_get_file_bytes(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    if (!info) {
        prj::print("can't find objset [%d] in objdb !!\n", int32_t(id));
        return 0;
    }
    if (!info_ready(info)) return 0;
    return uint32_t(info->object_file.get_size() + info->texture_file.get_size());
}

uint32_t objset_get_texture_bytes(uint32_t id)
{
    ObjsetInfo* info = ready_info(id);
    if (!info || !info->texture_records) return 0;
    uint32_t bytes = 0;
    for (int32_t i = 0; i < info->texture_count; ++i)
        if (const TEXTURE* t = info->texture_records[i]) bytes += uint32_t(t->size);
    return bytes;
}

uint32_t objset_get_vertex_buffer_bytes(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    uint32_t bytes = 0;
    for (int32_t i = 0; info && info->vertex_buffer_sets && i < info->vertex_buffer_set_count; ++i) {
        const VertexBufferSet& set = info->vertex_buffer_sets[i];
        for (int32_t m = 0; set.buffers && m < set.mesh_count; ++m) bytes += uint32_t(set.buffers[m].get_size());
    }
    return bytes;
}

uint32_t objset_get_index_buffer_bytes(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    uint32_t bytes = 0;
    for (int32_t i = 0; info && info->index_buffer_sets && i < info->index_buffer_set_count; ++i) {
        const IndexBufferSet& set = info->index_buffer_sets[i];
        for (int32_t m = 0; set.names && m < set.mesh_count; ++m) {
            if (!set.names[m]) continue;
            int32_t size = 0;
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set.names[m]);
            glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            bytes += uint32_t(size);
        }
    }
    return bytes;
}

bool objset_is_waiting(uint32_t id)
{
    ObjsetInfo* info = find_objset_info(id);
    return !info || info->object_file.is_waiting() || info->texture_file.is_waiting();
}
