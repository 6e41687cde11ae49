// The motion database and the motion files.
//
// The database "mot_db.bin" names every motion and the motion file that holds it; it is read
// once at boot and kept. Motion files are loaded on request and counted by reference per file.
// A motion is addressed by its 32-bit motion id, a file by its 32-bit motion file id; -1 means
// none. Internally a motion's location word holds its file index in the high 16 bits and its
// position in the file's tables in the low 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "arcade/src/motion/data_reloc.h"
#include "port/file.h"

// Header of the database (24 bytes). Offsets are from the start of the file on disk and
// self-relative after loading.
struct MotDbHeader {
    uint32_t format;  // below 256 for this header form
    int32_t file_list;
    int32_t file_ids;
    uint32_t file_id_count;
    int32_t bone_names;
    uint32_t bone_name_count;
};
static_assert(sizeof(MotDbHeader) == 24);
static_assert(offsetof(MotDbHeader, file_id_count) == 12);
static_assert(offsetof(MotDbHeader, bone_name_count) == 20);

// One entry of the database's file list (16 bytes); the list ends at a name offset of 0. The
// list and the tables it reaches may lie at any byte.
struct MotDbFileEntry {
    Unaligned<int32_t> name;
    Unaligned<int32_t> motion_names;  // `count` offsets to motion names
    Unaligned<uint32_t> count;
    Unaligned<int32_t> motion_ids;  // `count` motion ids
};
static_assert(sizeof(MotDbFileEntry) == 16);
static_assert(offsetof(MotDbFileEntry, motion_ids) == 12);

// One record of a motion file's motion table (16 bytes), which starts the file; the table ends
// at a record whose first word is 0. Offsets are from the start of the motion file on disk and
// self-relative after loading. The key data starts at a 4-byte boundary; the bone list (16-bit
// entries) may start at any byte.
struct MotData {
    int32_t key_data;
    uint8_t reserved[8];
    int32_t bone_list;
};
static_assert(sizeof(MotData) == 16);
static_assert(offsetof(MotData, bone_list) == 12);

// The key data of a motion record, or null when it has none.
const uint8_t* get_mot_key_data(const MotData* motion);

// One motion file: its database entry and its request.
class MotDataFile {
public:
    explicit MotDataFile(const MotDbFileEntry* file_entry) : entry(file_entry) {}
    ~MotDataFile();
    MotDataFile(const MotDataFile&) = delete;
    MotDataFile& operator=(const MotDataFile&) = delete;

    void request();
    void release();
    bool is_busy() const { return file.is_busy(); }
    // The completion of the request: checks and relocates the motion table.
    static void on_loaded(void* user, void* data);

    const MotDbFileEntry* entry;
    MotData* data = nullptr;  // the relocated motion table; null until loaded
    File file;
    int32_t refs = 0;
    uint32_t motion_count = 0;  // records of the loaded motion table
};

// A key and its value in one of the sorted id tables.
struct MotIdPair {
    uint32_t key;
    uint32_t value;
};

// Check every offset, count and list of a loaded database or motion file against its size and
// relocate it in place; false (changing nothing, with a message) when the file is refused.
bool relocate_mot_db(void* data, uint64_t size);
bool relocate_mot_file(void* data, uint64_t size, uint32_t* motion_count, const char* name);

// The path the database was read from ("rom/mot_db.bin" or its archive).
const char* get_mot_db_path();
// True when a file whose name the database gives exists; otherwise the fatal data error names
// it and the database it was named by.
bool mot_db_named_file_exists(const char* path);

// Start-up and teardown.
void create_mot_db_indexes();
void destroy_mot_db_indexes();
// Loads and indexes the database (once, at boot).
void load_mot_db();
void load_mot_db_now();
// Releases the loaded files and empties the records and the name index.
void unload_mot_db();

// Motion files by file id; an id not in the database is ignored.
void request_load_mot_file(uint32_t file_id);
void release_mot_file(uint32_t file_id);
bool is_mot_file_busy(uint32_t file_id);
const char* get_mot_file_name(uint32_t file_id);
bool is_mot_file_id_known(uint32_t file_id);
uint32_t get_mot_file_count();
uint32_t get_mot_count_in_file(uint32_t file_id);
bool is_any_mot_file_busy();
void release_all_mot_files();

// Motions by motion id.
float get_mot_frame_count(uint32_t motion_id);
const MotData* get_mot_data(uint32_t motion_id);
// The 16-bit entries from a loaded motion record's bone list to the end of its file (the list
// has no length of its own); 0 for a record of no loaded file.
uint64_t get_mot_bone_list_entries(const MotData* record);
bool is_mot_on_memory(uint32_t motion_id);
const char* get_mot_name(uint32_t motion_id);
uint32_t get_mot_file_id(uint32_t motion_id);
uint32_t find_mot_id_by_name(const char* name);
// True the first time a motion id is reported as not set (missing, or its file refused): the
// failure is named once, not on every frame that asks for it again.
bool first_mot_failure(uint32_t motion_id);
// True the first time `id` is noted in `ids` (it is noted then): a line that a request repeats
// every frame or every load is printed once per id.
bool first_report(std::vector<uint32_t>& ids, uint32_t id);

// Other queries.
const Unaligned<int32_t>* get_mot_bone_name_table();
uint32_t get_mot_bone_name_count();
// Changes whenever the bone name table may change (the database made, loaded, unloaded or
// dropped): a lookup through the table kept since the same value still holds.
uint32_t get_mot_db_generation();
uint32_t find_mot_location(uint32_t motion_id);
uint32_t find_mot_location_by_name(const char* name);
uint32_t get_mot_id_of_location(uint32_t location);
uint32_t find_mot_file_index(uint32_t file_id);
uint32_t get_mot_file_id_of_index(uint32_t index);
uint32_t get_mot_id_in_file(uint32_t file_index, uint32_t position);
uint32_t get_mot_id_in_file_by_id(uint32_t file_id, uint32_t position);

// The record array and the sorted maps themselves (null before start-up).
const std::vector<std::unique_ptr<MotDataFile>>* get_mot_data_files();
const std::vector<MotIdPair>* get_mot_id_map();
const std::vector<MotIdPair>* get_mot_location_map();
const std::vector<MotIdPair>* get_mot_file_id_map();

// The database request, built at load.
void static_objects_mot_db();
void static_objects_release_mot_db();
