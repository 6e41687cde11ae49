// The resident archive "rom/resident.farc": loaded whole by the data boot, its members served
// by the file layer from memory; and the copy cache, which has no memory and declines every file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cs/system_data.h"
#include "fw/prj/prj_assert.h"
#include "port/farc.h"
#include "port/file.h"
#include "port/module_heap.h"

namespace {

constexpr const char* kResidentArchive = "rom/resident.farc";

// The copy cache has no memory block, so it holds no file; it only keeps the base names of the
// files opened from patch archives.
struct CopyCache {
    std::vector<std::string> patch_names;
};

struct ResidentCache {
    File resident_file;
    FarcList resident_index;
    CopyCache copy_cache;
};

// Made on the first request and freed by the release, inside the module heap's life.
ResidentCache* g_cache = nullptr;

// The file name of a path: the text after its last ':', '/' or '\'.
const char* base_name(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == ':' || *p == '/' || *p == '\\') base = p + 1;
    return base;
}

int64_t member_of(const char* path)
{
    if (!path || !g_cache || !g_cache->resident_index.is_loaded()) return -1;
    return g_cache->resident_index.find(base_name(path));
}

uint64_t member_size(int64_t entry)
{
    const uint32_t original = g_cache->resident_index.get_original_size(entry);
    return original ? original : g_cache->resident_index.get_size(entry);
}

// Whether every member's stored bytes lie inside the file's size bytes (the index takes the
// members as the header gives them, and the archive is served from this one image), and its
// original size is one those bytes can make, as for the members of any archive: the file layer
// asks for a buffer of that size.
bool members_fit(const FarcList& index, uint64_t size)
{
    for (int64_t i = 0; i < index.get_count(); ++i) {
        if (uint64_t(index.get_offset(i)) + index.get_size(i) > size) return false;
        if (!farc_sizes_fit(index.get_size(i), index.get_original_size(i))) return false;
    }
    return true;
}

// Whether every packed member inflates to exactly its original size: the file layer asks the
// cache for a member of the size the index gives, and a member the cache could not deliver
// would leave its file unread (its owner asked for it by its bare name). So an archive with one
// is refused whole at load, and its files are read from the data archive. The largest member's
// size is asked of the heap once, as a scratch buffer.
bool members_inflate(const FarcList& index)
{
    uint64_t largest = 0;
    for (int64_t i = 0; i < index.get_count(); ++i) largest = std::max<uint64_t>(largest, index.get_original_size(i));
    if (largest == 0) return true;
    void* scratch = module_heap_can_give(largest) ? module_heap_alloc(0, largest, "resident_check", 16) : nullptr;
    if (!scratch) return false;
    bool whole = true;
    for (int64_t i = 0; i < index.get_count() && whole; ++i)
        whole = index.get_original_size(i) == 0 || index.read_entry(scratch, largest, i);
    module_heap_free(0, scratch);
    return whole;
}

}  // namespace

void resident_cache_request()
{
    if (!g_cache) g_cache = new ResidentCache();
    if (g_cache->resident_index.is_loaded() || g_cache->resident_file.is_busy()) return;
    // A missing archive is no data error: the index stays empty and every file is read as usual.
    if (!file_exists(kResidentArchive)) {
        prj::print("File::load(): not found(%s).\n", kResidentArchive);
        return;
    }
    g_cache->resident_file.set_optional(true);
    g_cache->resident_file.load_file(kResidentArchive, 0);
}

bool resident_cache_loading()
{
    if (!g_cache) return false;
    if (g_cache->resident_file.is_busy()) return true;
    if (!g_cache->resident_index.is_loaded() && g_cache->resident_file.get_data()) {
        const ModuleHeapReading reading(kResidentArchive);
        g_cache->resident_index.reset();
        const uint64_t size = g_cache->resident_file.get_size();
        if (!g_cache->resident_index.parse(g_cache->resident_file.get_data(), size) ||
            !members_fit(g_cache->resident_index, size) || !members_inflate(g_cache->resident_index)) {
            prj::print("%s: broken data, not an archive that fits the file\n", kResidentArchive);
            g_cache->resident_index.clear();
            g_cache->resident_file.close(true);
        }
        resident_cache_clear();
    }
    return false;
}

bool resident_cache_has(const char* path) { return member_of(path) >= 0; }

uint64_t resident_cache_open_hook(const char* path)
{
    const int64_t entry = member_of(path);
    return entry < 0 ? 0 : member_size(entry);
}

bool resident_cache_wait_hook(const char* path, void* destination, uint64_t capacity)
{
    const int64_t entry = member_of(path);
    if (entry < 0 || member_size(entry) > capacity) return false;
    return g_cache->resident_index.read_entry(destination, capacity, entry);
}

bool resident_cache_begin(const char*, uint64_t, uint64_t) { return false; }

bool resident_cache_store(const char*, const void*, uint64_t, int64_t) { return false; }

void resident_cache_open_patch(const char* path)
{
    if (!path || !g_cache) return;
    const std::string name = base_name(path);
    for (const std::string& known : g_cache->copy_cache.patch_names)
        if (known == name) return;
    g_cache->copy_cache.patch_names.push_back(name);
}

void resident_cache_clear()
{
    if (g_cache) g_cache->copy_cache.patch_names.clear();
    prj::print("MEM CACHE CLEAR\n");
}

void system_data_release()
{
    if (!g_cache) return;
    g_cache->resident_index.clear();
    g_cache->resident_file.close(true);
    delete g_cache;
    g_cache = nullptr;
}
