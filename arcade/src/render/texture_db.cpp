// The texture database "./rom/objset/tex_db.bin" (texture id <-> name, used in place) and the
// texture sets of object and sprite sets, turned into texture-manager records.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "arcade/src/aet/db_names.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/texture.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_string.h"
#include "port/file.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "port/platform_system.h"

namespace {

constexpr const char* kTexDbPath = "./rom/objset/tex_db.bin";
constexpr uint32_t kCubeSignature = 0x05505854;  // "TXP" and 5
constexpr size_t kSetHeader = 12;                 // signature, count, info word
constexpr size_t kLevelHeader = 24;               // TexDataInfo
constexpr int32_t kMaxTextureSize = 32767;

struct TexDb {
    File file;
    bool loaded = false;
    uint8_t* image = nullptr;
    uint32_t count = 0;
    std::vector<std::pair<uint32_t, uint32_t>> id_index;       // id, entry index
    std::vector<std::pair<const char*, uint32_t>> name_index;  // name, id

    void reset()
    {
        loaded = false;
        image = nullptr;
        count = 0;
        id_index.clear();
        name_index.clear();
    }
};

TexDb* g_texdb = nullptr;

uint32_t read_u32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void write_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

bool name_less(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

// Checks the image of size bytes, relocates it in place and builds the indexes. False (nothing
// changed) when the header or the entry array does not lie inside the image, or when the module
// heap cannot give the indexes (*needed then holds the bytes they need); a name offset outside
// the image, or a name not terminated inside it, becomes no name, and the names so lost are
// counted in *dropped.
bool relocate_and_index(TexDb& db, uint8_t* image, uint64_t size, uint32_t* dropped, uint64_t* needed)
{
    *dropped = 0;
    *needed = 0;
    if (!image || size < 8) return false;
    const uint32_t count = read_u32(image);
    const uint32_t entries = read_u32(image + 4);
    if (entries < 8 || entries > size || uint64_t(count) * 8 > size - entries) return false;
    const uint64_t names_start = uint64_t(entries) + uint64_t(count) * 8;

    // The two indexes, and the ranks and order that sort the names.
    using IdEntry = std::pair<uint32_t, uint32_t>;
    using NameEntry = std::pair<const char*, uint32_t>;
    const uint64_t index_bytes = uint64_t(count) * (sizeof(IdEntry) + 2 * sizeof(NameEntry) + sizeof(IdEntry));
    DbNames names;
    if (!module_heap_can_give(index_bytes)) {
        *needed = index_bytes;
        return false;
    }
    if (!names.reserve(count)) {
        *needed = names.wanted();
        return false;
    }
    // Each index one block, asked for only when the heap has a stretch that large: the free
    // bytes of the total may lie in pieces.
    std::vector<IdEntry> id_index;
    std::vector<NameEntry> name_index;
    if (!module_heap_reserve(id_index, count, needed) || !module_heap_reserve(name_index, count, needed)) return false;
    // A name lies after the entry array, or before it (past the header) and ends before it: the
    // relocation rewrites the header and the entries, never a name's bytes. Entries may share
    // their names' bytes: each range is searched for its end once, not once an entry.
    const prj::TextBlock after(image + names_start, size - names_start);
    const prj::TextBlock before(image + 8, entries - 8);
    const auto name_of = [&](uint32_t i) -> const char* {
        const uint32_t name = read_u32(image + entries + uint64_t(i) * 8 + 4);
        const bool valid = (name >= names_start && name < size && after.holds_text(image + name)) ||
                           (name >= 8 && name < entries && before.holds_text(image + name));
        return valid ? reinterpret_cast<const char*>(image + name) : nullptr;
    };
    for (uint32_t i = 0; i < count; ++i)
        if (const char* name = name_of(i)) names.note(name);
    // Sorted by name as the names' ranks order them: names that share their bytes (one name
    // for many entries, or one name's tail another's) are not read again at each compare.
    if (!names.take(image, size) || !names.rank()) {
        *needed = names.wanted();
        return false;
    }
    // The ranks and the sorted name index, asked of what the names' copy and ranks leave.
    const uint64_t sort_bytes = uint64_t(count) * (sizeof(IdEntry) + sizeof(NameEntry));
    if (!module_heap_can_give(sort_bytes)) {
        *needed = sort_bytes;
        return false;
    }
    std::vector<IdEntry> ranked;  // rank, place in the name index
    std::vector<NameEntry> sorted;
    if (!module_heap_reserve(ranked, count, needed) || !module_heap_reserve(sorted, count, needed)) return false;
    write_u32(image + 4, entries - 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = image + entries + uint64_t(i) * 8;
        const uint32_t id = read_u32(entry);
        const char* name = name_of(i);
        const uint64_t field = uint64_t(entries) + uint64_t(i) * 8 + 4;
        if (!name && read_u32(entry + 4) != 0) ++*dropped;
        write_u32(entry + 4, name ? uint32_t(int64_t(reinterpret_cast<const uint8_t*>(name) - image) - int64_t(field)) : 0);
        id_index.emplace_back(id, i);
        if (!name) continue;
        ranked.emplace_back(names.rank_of(names.name(name)), uint32_t(name_index.size()));
        name_index.emplace_back(name, id);
    }
    std::sort(id_index.begin(), id_index.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& r : ranked) sorted.push_back(name_index[r.second]);
    db.name_index.swap(sorted);
    db.id_index.swap(id_index);
    db.image = image;
    db.count = count;
    db.loaded = true;
    return true;
}

// The message of a database that could not be loaded. Once the fatal data error has stopped
// the file layer, a request ends without data whatever the file holds: the file is not named.
void say_not_loaded()
{
    if (!platform_data_error_path()) prj::print("ERROR : can't load texdb\n");
}

// Takes the finished request's data; the message when there are none or they are refused,
// and a line when names of the entries lie outside the file (a file cut short).
bool take_loaded_image(TexDb& db)
{
    const ModuleHeapReading reading(kTexDbPath + 2);
    uint32_t dropped = 0;
    uint64_t needed = 0;
    if (!relocate_and_index(db, static_cast<uint8_t*>(db.file.get_data()), db.file.get_size(), &dropped, &needed)) {
        // A database whose indexes the module heap cannot hold is not taken, as a broken one.
        if (needed != 0 && !platform_data_error_path())
            prj::print("ERROR : can't load texdb: %s is %s\n", kTexDbPath + 2, DbNames::too_large(needed).c_str());
        else
            say_not_loaded();
        return false;
    }
    if (dropped != 0)
        prj::print("%s: broken data, %u of %u texture names lie outside the file; those textures have no name\n",
                   kTexDbPath + 2, dropped, db.count);
    return true;
}

// Asking the file layer for a missing file would stop it for every later request; one that is
// there but cannot be read is an optional request's failure, told as a database not loaded.
bool start_texdb_request(TexDb& db)
{
    db.file.close(true);
    if (!file_exists(kTexDbPath)) return false;
    db.file.set_optional(true);
    return db.file.load_file(kTexDbPath, 0);
}

const char* entry_name(const TexDb& db, uint32_t index)
{
    const uint8_t* entries = db.image + 4 + read_u32(db.image + 4);
    const uint8_t* field = entries + uint64_t(index) * 8 + 4;
    const uint32_t relative = read_u32(field);
    return relative == 0 ? nullptr : reinterpret_cast<const char*>(field + int32_t(relative));
}

// ---- texture sets ----

uint32_t internal_format_of_code(uint32_t code)
{
    static constexpr uint32_t kFormats[] = {GL_ALPHA8,
                                            GL_RGB8,
                                            GL_RGBA8,
                                            GL_RGB5,
                                            GL_RGB5_A1,
                                            GL_RGBA4,
                                            GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
                                            GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                                            GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                                            GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    return code < std::size(kFormats) ? kFormats[code] : 0;
}

// Bytes of level data that the upload of such a level reads (GL_RGB8: 3 a pixel).
uint64_t level_data_bytes(uint32_t format, int32_t width, int32_t height)
{
    if (format == GL_RGB8) return uint64_t(width) * uint64_t(height) * 3;
    return uint64_t(calc_texture_size(format, width, height));
}

}  // namespace

void create_texture_db_loader()
{
    if (!g_texdb) g_texdb = new (std::nothrow) TexDb;
}

void destroy_texture_db_loader()
{
    delete g_texdb;
    g_texdb = nullptr;
}

void texdb_reset()
{
    if (g_texdb) g_texdb->reset();
}

void texdb_load()
{
    if (!g_texdb || g_texdb->loaded) return;
    if (!start_texdb_request(*g_texdb)) {
        say_not_loaded();
        return;
    }
    g_texdb->file.wait();
    take_loaded_image(*g_texdb);
}

void texdb_request()
{
    if (!g_texdb) return;
    g_texdb->reset();
    start_texdb_request(*g_texdb);
}

bool texdb_poll()
{
    if (!g_texdb) return true;
    if (g_texdb->loaded) return false;
    if (g_texdb->file.is_busy()) return true;
    return !take_loaded_image(*g_texdb);
}

void texdb_unload()
{
    if (!g_texdb) return;
    g_texdb->file.close(true);
    g_texdb->reset();
}

bool texdb_relocate(void* image, uint64_t size)
{
    uint32_t dropped = 0;
    uint64_t needed = 0;
    return g_texdb && relocate_and_index(*g_texdb, static_cast<uint8_t*>(image), size, &dropped, &needed);
}

const void* texdb_get_data() { return g_texdb && g_texdb->loaded ? g_texdb->image : nullptr; }

uint32_t find_texture_by_name(const char* name)
{
    if (!g_texdb || !g_texdb->loaded || !name) return kTextureIdNone;
    const auto& index = g_texdb->name_index;
    auto it = std::lower_bound(index.begin(), index.end(), name,
                               [](const auto& e, const char* key) { return name_less(e.first, key); });
    return it != index.end() && std::strcmp(it->first, name) == 0 ? it->second : kTextureIdNone;
}

namespace {

// The id index entry of id, or null.
const std::pair<uint32_t, uint32_t>* id_entry(uint32_t id)
{
    if (!g_texdb || !g_texdb->loaded) return nullptr;
    const auto& index = g_texdb->id_index;
    auto it = std::lower_bound(index.begin(), index.end(), id,
                               [](const auto& e, uint32_t key) { return e.first < key; });
    return it != index.end() && it->first == id ? &*it : nullptr;
}

}  // namespace

const char* get_texture_name(uint32_t id)
{
    const auto* entry = id_entry(id);
    return entry ? entry_name(*g_texdb, entry->second) : nullptr;
}

bool texdb_holds(uint32_t id) { return id_entry(id) != nullptr; }

TEXTURE* create_texture_from_txhd_entry(const void* entry_data, size_t size, uint32_t id)
{
    const auto* entry = static_cast<const uint8_t*>(entry_data);
    if (!entry || size < kSetHeader) return nullptr;
    const uint32_t n = read_u32(entry + 4);
    if (n == 0 || uint64_t(n) * 4 > size - kSetHeader) return nullptr;
    const bool cube = read_u32(entry) == kCubeSignature;
    if (cube && n % 6 != 0) return nullptr;
    const uint32_t per_face = cube ? n / 6 : n;

    const uint32_t first = read_u32(entry + kSetHeader);
    if (first > size || size - first < kLevelHeader) return nullptr;
    const auto width = int32_t(read_u32(entry + first + 4));
    const auto height = int32_t(read_u32(entry + first + 8));
    const uint32_t code = read_u32(entry + first + 12);
    const uint32_t format = internal_format_of_code(code);
    if (format == 0) {
        prj::print("get_texture_format_from_header(): unsupport texture format. TexDataInfo::format=%d\n",
                   int32_t(code));
        return nullptr;
    }
    if (width < 1 || width > kMaxTextureSize || height < 1 || height > kMaxTextureSize) return nullptr;

    // Every level's data must lie inside the entry.
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t offset = read_u32(entry + kSetHeader + uint64_t(k) * 4);
        const int32_t level = int32_t(std::min<uint32_t>(k % per_face, 31));
        const uint64_t bytes = level_data_bytes(format, std::max(1, width >> level), std::max(1, height >> level));
        if (offset > size || size - offset < kLevelHeader || size - offset - kLevelHeader < bytes) return nullptr;
    }

    auto** pixels = static_cast<const void**>(module_heap_alloc(1, sizeof(void*) * n, "PIXELS", 0));
    if (!pixels) return nullptr;
    for (uint32_t k = 0; k < n; ++k) pixels[k] = entry + read_u32(entry + kSetHeader + uint64_t(k) * 4) + kLevelHeader;
    TEXTURE* texture = create_texture_sub(id, cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, format, width, height,
                                          int32_t(per_face) - 1, pixels);
    module_heap_free(1, pixels);
    return texture;
}

TEXTURE*** create_textures_from_txhd(const void* set_data, size_t size, TEXTURE*** list_out, const uint32_t* ids)
{
    const auto* set = static_cast<const uint8_t*>(set_data);
    if (!set || !list_out || size < kSetHeader) return nullptr;
    const uint32_t count = read_u32(set + 4);
    if (uint64_t(count) * 4 > size - kSetHeader) return nullptr;
    const size_t list_bytes = sizeof(TEXTURE*) * (size_t(count) + 1);
    auto** list = static_cast<TEXTURE**>(module_heap_alloc(0, list_bytes, "TXHD", 0));
    if (!list) return nullptr;
    std::memset(list, 0, list_bytes);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = read_u32(set + kSetHeader + uint64_t(i) * 4);
        if (offset >= size) continue;
        list[i] = create_texture_from_txhd_entry(set + offset, size - offset, ids ? ids[i] : kTextureIdNone);
    }
    *list_out = list;
    return list_out;
}

void texmgr_async_end(const void*, int32_t) {}
void texmgr_async_begin(const void*) {}
