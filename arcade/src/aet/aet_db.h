// The 2D layout database ("./rom/2d/aet_db.bin"), which names every layout set and scene and
// turns the database ids of game code into set indexes and scene keys, and the loaded set, one
// per database set, which reads its set file on demand and hands out its scenes by key.
//
// A scene key is the set index shifted left by 16, or-ed with the scene's index in its set file;
// -1 means no scene.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arcade/src/aet/aet_data.h"
#include "arcade/src/aet/db_names.h"
#include "port/file.h"

// The database file: a 16-byte header (set count, set table, scene count, scene table), set
// entries of 20 bytes {id, name, file name, set index, sprite set id} and scene entries of 12
// bytes {id, name, scene key}.
struct AetDbHeader {
    uint32_t set_count;
    int32_t sets;
    uint32_t scene_count;
    int32_t scenes;
};
struct AetDbSetEntry {
    uint32_t id;
    int32_t name;
    int32_t file_name;
    uint32_t index;
    uint32_t sprite_set_id;
};
struct AetDbSceneEntry {
    uint32_t id;
    int32_t name;
    uint32_t key;
};
static_assert(sizeof(AetDbHeader) == 16 && sizeof(AetDbSetEntry) == 20 && sizeof(AetDbSceneEntry) == 12);

class AetDb {
public:
    struct Set {
        uint32_t id = 0xFFFFFFFF;
        std::string_view name;  // zero-terminated: views into the database's copy of its names
        std::string_view file_name;  // relative to "./rom/2d/"
        uint32_t index = 0xFFFFFFFF;
        uint32_t sprite_set_id = 0xFFFFFFFF;
    };
    struct Table {
        uint32_t id = 0xFFFFFFFF;
        std::string_view name;
        uint32_t key = 0xFFFFFFFF;
    };

    // Reads the database file and fills the tables; a missing or broken file leaves them empty.
    void load();
    // Reads a database image already in memory (relocated in place); false when it is refused,
    // and when the module heap cannot give what it sizes (too_large() then gives the bytes).
    bool read(void* data, uint64_t size);
    void clear();

    // Lookups; a miss gives the default record.
    const Set& find_set(uint32_t id) const;
    const Set& find_set_by_index(uint32_t index) const;
    const Table& find_scene(uint32_t id) const;
    const Table& find_scene_by_name(const char* name) const;
    const Table& find_scene_in_set(uint32_t set_id, uint32_t scene_index) const;

    uint32_t set_count() const { return uint32_t(sets_by_id.size()); }
    uint64_t too_large() const { return too_large_; }

private:
    std::vector<std::pair<uint32_t, Set>> sets_by_id;
    std::vector<std::pair<uint32_t, Set>> sets_by_index;
    std::vector<std::pair<uint32_t, Table>> scenes_by_id;
    std::vector<std::pair<std::string_view, Table>> scenes_by_name;
    std::vector<std::pair<uint32_t, Table>> scenes_by_key;
    DbNames names;
    File file;
    uint64_t too_large_ = 0;
};

// The database singleton, null outside the module's life.
AetDb* get_aet_db();

// One loaded set file.
class AetSet {
public:
    explicit AetSet(uint32_t index);
    virtual ~AetSet();
    AetSet(const AetSet&) = delete;
    AetSet& operator=(const AetSet&) = delete;

    // One more reference; the first starts the read of the file.
    virtual void load(const char* path);
    // True while the file is in flight, and once more on the poll that makes the set ready.
    virtual bool is_loading();
    // One reference less; the last frees the file.
    virtual void unload();
    // Checks and relocates the loaded file; false when there is none or it is refused.
    virtual bool relocate();
    // Checks and relocates the file as soon as its read has ended, once: a refused file ends the
    // run then, whatever the caller still waits on before it polls the set. The set becomes ready
    // only through is_loading.
    void check_read();

    // The scene of a key of this set, or null.
    const AetScene* get_scene(uint32_t key) const;
    const char* get_scene_name(uint32_t index) const;
    float get_scene_start(uint32_t index) const;
    float get_scene_end(uint32_t index) const;  // exclusive
    uint32_t get_scene_count() const { return scene_count; }

    uint32_t index;
    int32_t* data = nullptr;  // the scene table, null until relocated
    uint32_t scene_count = 0;
    int32_t refs = 0;
    File file;
    bool ready = false;
};
