// The motion database and the motion files.
#include "arcade/src/motion/mot_db.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/motion/fcurve.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/motion/sorted_name_index.h"
#include "fw/prj/prj_assert.h"
#include "port/file.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "port/static_objects.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// File indexes and positions share one 32-bit location word.
constexpr uint64_t kMaxFiles = 65536;
constexpr uint64_t kMaxMotionsPerFile = 65536;
constexpr uint32_t kHeaderFormLimit = 256;

struct MotDb {
    const MotDbHeader* header = nullptr;
    const MotDbFileEntry* file_list = nullptr;
    uint32_t file_count = 0;
    std::vector<std::unique_ptr<MotDataFile>> files;
    SortedNameIndex names;
    std::vector<MotIdPair> ids;        // motion id -> location
    std::vector<MotIdPair> locations;  // location -> motion id
    std::vector<MotIdPair> file_ids;   // motion file id -> file index
    std::vector<uint32_t> reported;    // motion ids whose failed set-up was already reported
    std::vector<uint32_t> illegal;     // motion ids it lacks, already reported
    const char* path = "rom/mot_db.bin";  // the file it was read from
    const char* named = "rom/mot_db.bin";  // as its lines name it: the file, or the archive and member
};

MotDb* g_db = nullptr;
// Counts the changes of the loaded database (see get_mot_db_generation).
uint32_t g_generation = 0;
StaticObject<File> g_db_file;

void sort_pairs(std::vector<MotIdPair>& pairs)
{
    std::sort(pairs.begin(), pairs.end(), [](const MotIdPair& a, const MotIdPair& b) { return a.key < b.key; });
}

// The value of the first pair with that key, or kNone.
uint32_t find_pair(const std::vector<MotIdPair>& pairs, uint32_t key)
{
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [](const MotIdPair& pair, uint32_t k) { return pair.key < k; });
    return it != pairs.end() && it->key == key ? it->value : kNone;
}

MotDataFile* file_of_id(uint32_t file_id)
{
    if (!g_db) return nullptr;
    const uint32_t index = find_pair(g_db->file_ids, file_id);
    return index < g_db->files.size() ? g_db->files[index].get() : nullptr;
}

const MotDbFileEntry* entry_of_index(uint32_t index)
{
    return g_db && index < g_db->files.size() ? g_db->files[index]->entry : nullptr;
}

uint32_t id_in_entry(const MotDbFileEntry* entry, uint32_t position)
{
    if (!entry || position >= entry->count) return kNone;
    const auto* ids = rel_target<Unaligned<uint32_t>>(entry->motion_ids);
    return ids ? uint32_t(ids[position]) : kNone;
}

// The motion record of a location, when its file is loaded and its table reaches it.
const MotData* data_of_location(uint32_t location)
{
    if (location == kNone || !g_db || (location >> 16) >= g_db->files.size()) return nullptr;
    const MotDataFile& file = *g_db->files[location >> 16];
    const uint32_t position = location & 0xFFFF;
    if (!file.data || position >= file.motion_count) return nullptr;
    return &file.data[position];
}

// The path a motion file of that name is read from: its archive when there is one.
std::string mot_file_path(const char* name)
{
    const std::string archive = std::string("rom/rob/mot_") + name + ".farc";
    return file_exists(archive.c_str()) ? archive : std::string("rom/mot_") + name + ".bin";
}

// Checks the database and notes every offset field; false when it must be refused.
bool walk_database(DataReloc& r)
{
    // The header starts the file; the tables, the file list and the texts may lie at any byte.
    r.allow_unaligned_fields();
    if (!r.holds(0, sizeof(MotDbHeader), 4, "header")) return false;
    r.keep(0, 4, 4, "header");
    r.keep(12, 4, 4, "header");
    r.keep(20, 4, 4, "header");
    if (r.u32(0) >= kHeaderFormLimit) return r.refuse("not the header form", 0);
    const uint64_t id_count = r.u32(12);
    const int64_t ids = r.note(8, 0, 4 * id_count, 1, "file id table");
    if (ids >= 0) r.keep(ids, 4 * id_count, 1, "file id table");
    const uint64_t bone_count = r.u32(20);
    const int64_t bones = r.note(16, 0, 4 * bone_count, 1, "bone-name table");
    for (uint64_t i = 0; bones >= 0 && i < bone_count; ++i) r.note_text(uint64_t(bones) + 4 * i, 0, "bone name");

    int64_t at = r.note(4, 0, sizeof(MotDbFileEntry), 1, "file list");
    for (uint64_t files = 0; at >= 0 && !r.failed(); ++files, at += sizeof(MotDbFileEntry)) {
        if (!r.holds(at, sizeof(MotDbFileEntry), 1, "file list")) break;
        if (r.s32(uint64_t(at)) == 0) {
            r.keep(at, 4, 1, "file list end");
            break;
        }
        if (files == kMaxFiles) return r.refuse("more than 65536 files", uint64_t(at));
        const uint64_t entry = uint64_t(at);
        r.note_text(entry, 0, "file name");
        r.keep(at + 8, 4, 1, "motion count");
        const uint64_t count = r.u32(entry + 8);
        if (count > kMaxMotionsPerFile) return r.refuse("more than 65536 motions in a file", entry + 8);
        const int64_t names = r.note(entry + 4, 0, 4 * count, 1, "motion-name table");
        for (uint64_t p = 0; names >= 0 && p < count; ++p) r.note_text(uint64_t(names) + 4 * p, 0, "motion name");
        const int64_t motion_ids = r.note(entry + 12, 0, 4 * count, 1, "motion id table");
        if (motion_ids >= 0) r.keep(motion_ids, 4 * count, 1, "motion id table");
    }
    return !r.failed();
}

// What the indexes of the relocated database hold: a motion-file record for each file entry, an
// id pair each way and a name pair for each motion, and a pair for each motion file id. Entries
// that share one table count it once each.
struct IndexCounts {
    uint64_t files = 0;
    uint64_t ids = 0;
    uint64_t names = 0;
    uint64_t file_ids = 0;

    // The bytes they take (each motion-file record a block of its own, with the heap's block
    // header): 120 entries naming one table of 65,536 ids take 120 MiB.
    uint64_t bytes() const
    {
        return files * (sizeof(MotDataFile) + 16 + sizeof(std::unique_ptr<MotDataFile>)) +
               ids * 2 * sizeof(MotIdPair) + names * sizeof(SortedNamePair) + file_ids * sizeof(MotIdPair);
    }
};

IndexCounts index_counts()
{
    const MotDb& db = *g_db;
    IndexCounts n;
    for (const MotDbFileEntry* entry = db.file_list; entry && entry->name != 0; ++entry, ++n.files) {
        if (entry->motion_ids != 0) n.ids += entry->count;
        if (entry->motion_names != 0) n.names += entry->count;
    }
    n.file_ids = db.header->file_ids != 0 ? db.header->file_id_count : 0;
    return n;
}

void index_database(const IndexCounts& counts)
{
    MotDb& db = *g_db;
    // Each index is given its room at once: it grows no further while it is filled.
    db.files.reserve(size_t(std::max<uint64_t>(counts.files, 32)));
    db.ids.reserve(size_t(counts.ids));
    db.locations.reserve(size_t(counts.ids));
    db.names.reserve(size_t(counts.names));
    db.file_ids.reserve(size_t(counts.file_ids));
    for (const MotDbFileEntry* entry = db.file_list; entry && entry->name != 0; ++entry)
        db.files.push_back(std::make_unique<MotDataFile>(entry));
    db.file_count = uint32_t(db.files.size());

    for (uint32_t f = 0; f < db.file_count; ++f) {
        const MotDbFileEntry* entry = db.files[f]->entry;
        const auto* ids = rel_target<Unaligned<uint32_t>>(entry->motion_ids);
        const auto* names = rel_target<Unaligned<int32_t>>(entry->motion_names);
        for (uint32_t p = 0; p < entry->count; ++p) {
            const uint32_t location = (f << 16) | p;
            if (ids) {
                db.ids.push_back(MotIdPair{ids[p], location});
                db.locations.push_back(MotIdPair{location, ids[p]});
            }
            if (names) db.names.add(rel_target<char>(names[p]), location);
        }
    }
    sort_pairs(db.ids);
    sort_pairs(db.locations);
    // The motion names may share their bytes; ranking them once is refused only by the heap.
    if (!db.names.sort()) {
        file_fatal_too_large(db.path, db.names.needed());
        db.names.clear();
    }
    const auto* file_ids = rel_target<Unaligned<uint32_t>>(db.header->file_ids);
    for (uint32_t i = 0; file_ids && i < db.header->file_id_count; ++i) db.file_ids.push_back(MotIdPair{file_ids[i], i});
    sort_pairs(db.file_ids);
}

}  // namespace

// ---- start-up and teardown ----

void create_mot_db_indexes()
{
    if (g_db) return;
    ++g_generation;
    g_db = new (std::nothrow) MotDb;
    if (!g_db) return;
    g_db->names.reserve(4096);
    g_db->ids.reserve(4096);
    g_db->locations.reserve(4096);
    g_db->file_ids.reserve(128);
    g_db->files.reserve(32);
}

void destroy_mot_db_indexes()
{
    if (!g_db) return;
    g_db->names.clear();
    g_db->file_ids.clear();
    g_db->locations.clear();
    g_db->ids.clear();
    g_db->files.clear();
    delete g_db;
    g_db = nullptr;
    ++g_generation;
}

void static_objects_mot_db() { g_db_file.construct(); }

void static_objects_release_mot_db()
{
    ++g_generation;
    g_db_file->close(true);
}

uint32_t get_mot_db_generation() { return g_generation; }

// ---- the database ----

void load_mot_db() { load_mot_db_now(); }

void load_mot_db_now()
{
    if (!g_db) return;
    // A second load starts from empty tables: the old ones point into the data it frees.
    unload_mot_db();
    g_db->ids.clear();
    g_db->locations.clear();
    g_db->file_ids.clear();
    g_db->header = nullptr;
    g_db->file_list = nullptr;
    ++g_generation;
    File& request = g_db_file.get();
    request.close(true);
    bool started = false;
    if (file_exists("rom/rob/mot_db.farc")) {
        g_db->path = "rom/rob/mot_db.farc";
        g_db->named = "rom/rob/mot_db.farc:mot_db.bin";
        started = request.load("rom/rob/mot_db.farc", "mot_db.bin", 0, false, false);
    } else if (file_exists("rom/mot_db.bin")) {
        g_db->path = g_db->named = "rom/mot_db.bin";
        started = request.load_file("rom/mot_db.bin", 0);
    } else if (!platform_data_error_path()) {
        // Asking the file layer for a missing file would stop it for every later request. No
        // fighter can move without the database: its own line, then the fatal data error.
        prj::print("load_mot_db(): mot_db.bin not found.\n");
        file_report_missing("rom/mot_db.bin");
    }
    if (!started) return;  // the database stays empty
    request.wait();
    const ModuleHeapReading reading(g_db->named);
    void* data = request.get_data();
    // Once the fatal data error has stopped the file layer, the request ends without data
    // whatever the file holds: the database stays empty and the file is not named.
    if (!data && platform_data_error_path()) {
        request.close(true);
        return;
    }
    if (!relocate_mot_db(data, request.get_size())) {
        // No fighter can move without it: a database that is there but refused is the fatal
        // data error (only a missing one has its own answer, the empty database).
        request.close(true);
        file_fatal_data_error(g_db->path, "refused: broken motion database");
        return;
    }
    g_db->header = static_cast<const MotDbHeader*>(data);
    ++g_generation;
    g_db->file_list = rel_target<MotDbFileEntry>(g_db->header->file_list);
    const IndexCounts counts = index_counts();
    if (!module_heap_can_give(counts.bytes())) {
        // The indexes are the database as the fighters use it: without them it is refused.
        g_db->header = nullptr;
        g_db->file_list = nullptr;
        request.close(true);
        file_fatal_data_error(g_db->path, ("refused: " + too_large_for_module_heap(counts.bytes())).c_str());
        return;
    }
    index_database(counts);
}

bool relocate_mot_db(void* data, uint64_t size)
{
    DataReloc r(data, size);
    if (!walk_database(r) || !r.apply()) {
        r.report(g_db ? g_db->named : "rom/mot_db.bin");
        return false;
    }
    return true;
}

bool first_report(std::vector<uint32_t>& ids, uint32_t id)
{
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return false;
    ids.push_back(id);
    return true;
}

bool first_mot_failure(uint32_t motion_id) { return g_db && first_report(g_db->reported, motion_id); }

void unload_mot_db()
{
    if (!g_db) return;
    for (uint32_t n = 0; n < g_db->files.size(); ++n) release_mot_file(n);
    g_db->files.clear();
    g_db->names.clear();
    g_db->file_count = 0;
}

// ---- one motion file ----

MotDataFile::~MotDataFile()
{
    data = nullptr;
    file.close(true);
}

void MotDataFile::request()
{
    if (refs++ > 0) return;
    const char* name = rel_target<char>(entry->name);
    const std::string plain = std::string("rom/mot_") + name + ".bin";
    const std::string archive = std::string("rom/rob/mot_") + name + ".farc";
    const std::string member = std::string("mot_") + name + ".bin";
    if (file_exists(archive.c_str())) {
        prj::print("reading mot_file [%s](%s)>\n", archive.c_str(), member.c_str());
        file.load(archive.c_str(), member.c_str(), 0, false, false);
    } else if (!mot_db_named_file_exists(plain.c_str())) {
        return;
    } else {
        prj::print("reading mot_file (%s)>\n", plain.c_str());
        file.load_file(plain.c_str(), 0);
    }
    file.set_callback(kFileCallbackFinished, &MotDataFile::on_loaded, this);
}

void MotDataFile::on_loaded(void* user, void* loaded)
{
    auto* self = static_cast<MotDataFile*>(user);
    uint32_t count = 0;
    const std::string path = mot_file_path(rel_target<char>(self->entry->name));
    if (!relocate_mot_file(loaded, self->file.get_size(), &count, path.c_str())) {
        const std::string reason = std::string("refused: broken motion file (named by ") + get_mot_db_path() + ")";
        file_fatal_data_error(path.c_str(), reason.c_str());
        return;
    }
    self->motion_count = count;
    self->data = static_cast<MotData*>(loaded);
}

bool mot_db_named_file_exists(const char* path)
{
    if (file_exists(path)) return true;
    // The name is the database's: it may be the damaged part, so the error names both files.
    const std::string reason = std::string("missing (its name comes from ") + get_mot_db_path() + ")";
    file_fatal_data_error(path, reason.c_str());
    return false;
}

const char* get_mot_db_path() { return g_db ? g_db->path : "rom/mot_db.bin"; }

bool relocate_mot_file(void* data, uint64_t size, uint32_t* motion_count, const char* name)
{
    DataReloc r(data, size);
    uint64_t count = 0;
    for (uint64_t at = 0; r.holds(int64_t(at), sizeof(MotData), 4, "motion table"); at += sizeof(MotData), ++count) {
        if (r.s32(at) == 0) {
            r.keep(int64_t(at), 4, 4, "motion table end");
            break;
        }
        const int64_t key = r.note(at, 0, 4, 4, "key data");
        if (key >= 0) {
            KeyDataFault fault;
            const uint64_t bytes = FcurveSet::check_data(r.data() + key, r.size() - uint64_t(key), &fault);
            if (bytes == 0) r.refuse(fault.what ? fault.what : "key data", uint64_t(key) + fault.at);
            r.keep(key, bytes, 4, "key data");
        }
        r.note(at + 12, 0, 2, 1, "bone list");
    }
    if (!r.apply()) {
        r.report(name);
        return false;
    }
    *motion_count = uint32_t(count);
    return true;
}

void MotDataFile::release()
{
    if (--refs < 0) {
        refs = 0;
        return;
    }
    if (refs > 0) return;
    if (data) {
        prj::print("free mot_file (%s)>\n", rel_target<char>(entry->name));
        data = nullptr;
    }
    motion_count = 0;
    file.close(true);
}

const uint8_t* get_mot_key_data(const MotData* motion) { return motion ? rel_target<uint8_t>(motion->key_data) : nullptr; }

// ---- motion files by id ----

void request_load_mot_file(uint32_t file_id)
{
    if (MotDataFile* file = file_of_id(file_id)) file->request();
}

void release_mot_file(uint32_t file_id)
{
    if (MotDataFile* file = file_of_id(file_id)) file->release();
}

bool is_mot_file_busy(uint32_t file_id)
{
    const MotDataFile* file = file_of_id(file_id);
    return file && file->is_busy();
}

const char* get_mot_file_name(uint32_t file_id)
{
    const MotDataFile* file = file_of_id(file_id);
    return file ? rel_target<char>(file->entry->name) : nullptr;
}

bool is_mot_file_id_known(uint32_t file_id) { return file_of_id(file_id) != nullptr; }

uint32_t get_mot_file_count() { return g_db ? g_db->file_count : 0; }

uint32_t get_mot_count_in_file(uint32_t file_id)
{
    const MotDataFile* file = file_of_id(file_id);
    return file ? uint32_t(file->entry->count) : 0u;
}

bool is_any_mot_file_busy()
{
    if (!g_db) return false;
    return std::any_of(g_db->files.begin(), g_db->files.end(), [](const auto& file) { return file->is_busy(); });
}

void release_all_mot_files()
{
    if (!g_db) return;
    for (auto& file : g_db->files) file->release();
}

// ---- motions by id ----

uint32_t find_mot_location(uint32_t motion_id) { return g_db ? find_pair(g_db->ids, motion_id) : kNone; }

const MotData* get_mot_data(uint32_t motion_id)
{
    if (int32_t(motion_id) < 0) return nullptr;
    const uint32_t location = find_mot_location(motion_id);
    if (location == kNone) {
        // The game asks for a motion every frame it plays it: the line comes once per id.
        if (!g_db || first_report(g_db->illegal, motion_id)) prj::print("%08x : illegal motfile Num.\n", motion_id);
        return nullptr;
    }
    return data_of_location(location);
}

uint64_t get_mot_bone_list_entries(const MotData* record)
{
    const auto* list = record ? rel_target<uint8_t>(record->bone_list) : nullptr;
    if (!list || !g_db) return 0;
    const auto at = reinterpret_cast<uintptr_t>(record);
    const auto list_at = reinterpret_cast<uintptr_t>(list);
    for (const auto& file : g_db->files) {
        const auto begin = reinterpret_cast<uintptr_t>(file->data);
        if (!begin || at < begin || at >= begin + uint64_t(file->motion_count) * sizeof(MotData)) continue;
        const uint64_t size = file->file.get_size();
        if (list_at < begin || list_at - begin >= size) return 0;
        return (size - (list_at - begin)) / 2;
    }
    return 0;
}

float get_mot_frame_count(uint32_t motion_id)
{
    const uint8_t* key_data = get_mot_key_data(get_mot_data(motion_id));
    if (!key_data) return 0.0f;
    uint16_t frames;
    std::memcpy(&frames, key_data + 2, 2);
    return float(frames);
}

bool is_mot_on_memory(uint32_t motion_id)
{
    if (int32_t(motion_id) < 0) return false;
    const MotData* motion = data_of_location(find_mot_location(motion_id));
    return motion && motion->key_data != 0;
}

const char* get_mot_name(uint32_t motion_id)
{
    if (int32_t(motion_id) < 0) return nullptr;
    const uint32_t location = find_mot_location(motion_id);
    const MotDbFileEntry* entry = location == kNone ? nullptr : entry_of_index(location >> 16);
    if (!entry || (location & 0xFFFF) >= entry->count) return nullptr;
    const auto* names = rel_target<Unaligned<int32_t>>(entry->motion_names);
    return names ? rel_target<char>(names[location & 0xFFFF]) : nullptr;
}

uint32_t get_mot_file_id(uint32_t motion_id)
{
    const uint32_t location = find_mot_location(motion_id);
    return location == kNone ? kNone : get_mot_file_id_of_index(location >> 16);
}

uint32_t find_mot_location_by_name(const char* name)
{
    if (!g_db || !name) return kNone;
    auto it = g_db->names.find(name);
    return it == g_db->names.end() ? kNone : it->value;
}

uint32_t find_mot_id_by_name(const char* name)
{
    const uint32_t location = find_mot_location_by_name(name);
    return location == kNone ? kNone : get_mot_id_in_file(location >> 16, location & 0xFFFF);
}

// ---- other queries ----

const Unaligned<int32_t>* get_mot_bone_name_table()
{
    return g_db && g_db->header ? rel_target<Unaligned<int32_t>>(g_db->header->bone_names) : nullptr;
}

uint32_t get_mot_bone_name_count() { return get_mot_bone_name_table() ? g_db->header->bone_name_count : 0; }

uint32_t get_mot_id_of_location(uint32_t location) { return g_db ? find_pair(g_db->locations, location) : kNone; }

uint32_t find_mot_file_index(uint32_t file_id) { return g_db ? find_pair(g_db->file_ids, file_id) : kNone; }

uint32_t get_mot_file_id_of_index(uint32_t index)
{
    if (!g_db || !g_db->header || index >= g_db->files.size() || index >= g_db->header->file_id_count) return kNone;
    const auto* file_ids = rel_target<Unaligned<uint32_t>>(g_db->header->file_ids);
    return file_ids ? uint32_t(file_ids[index]) : kNone;
}

uint32_t get_mot_id_in_file(uint32_t file_index, uint32_t position) { return id_in_entry(entry_of_index(file_index), position); }

uint32_t get_mot_id_in_file_by_id(uint32_t file_id, uint32_t position)
{
    const MotDataFile* file = file_of_id(file_id);
    return id_in_entry(file ? file->entry : nullptr, position);
}

const std::vector<std::unique_ptr<MotDataFile>>* get_mot_data_files() { return g_db ? &g_db->files : nullptr; }
const std::vector<MotIdPair>* get_mot_id_map() { return g_db ? &g_db->ids : nullptr; }
const std::vector<MotIdPair>* get_mot_location_map() { return g_db ? &g_db->locations : nullptr; }
const std::vector<MotIdPair>* get_mot_file_id_map() { return g_db ? &g_db->file_ids : nullptr; }
