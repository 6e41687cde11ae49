// The UI string table: the member of "rom/string_array.farc" for the host's language, copied into
// the module heap and converted from big-endian file offsets into distances from each entry to
// its string.
#include "cs/string_array.h"

#include <cstring>

#include "cs/cs_systems.h"
#include "fw/prj/prj_assert.h"
#include "port/file.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "port/static_objects.h"

namespace {

constexpr const char* kArchive = "rom/string_array.farc";
constexpr uint64_t kListBytes = uint64_t(kStringArrayNone) * 4;  // the offsets, without the end word
// Ids 0 to 48 have a second text (ids 49 to 97) used while the host keeps confirm and cancel
// unswapped.
constexpr int32_t kSwapIds = 49;

StaticObject<File> g_file;
int32_t* g_table = nullptr;
int32_t g_converted = 0;   // entries converted; those after an early zero word are not
bool g_requested = false;  // a load was queued and not yet completed

uint32_t read_be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

void static_objects_string_array() { g_file.construct(); }

const char* string_array_member_name(uint32_t language)
{
    return language == 0 ? "string_array_jp.bin" : "string_array_en.bin";
}

void string_array_request()
{
    if (g_table || g_requested || !g_file.built()) return;
    // A missing archive is no data error: the table stays unloaded and every lookup is null.
    if (!file_exists(kArchive)) {
        prj::print("File::load(): not found(%s).\n", kArchive);
        return;
    }
    g_file->set_optional(true);
    g_requested = g_file->load(kArchive, string_array_member_name(get_option_byte6()), 1, false, false);
}

bool string_array_load()
{
    if (g_table || !g_requested) return false;
    if (g_file->is_busy()) return true;
    g_requested = false;
    if (const void* data = g_file->get_data()) {
        const char* member = string_array_member_name(get_option_byte6());
        const ModuleHeapReading reading(kArchive, member);
        string_array_adopt(data, size_t(g_file->get_size()), member);
    }
    g_file->close(true);
    return false;
}

bool string_array_adopt(const void* bytes, size_t size, const char* name)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    const char* why = nullptr;
    if (!p || size < kListBytes + 4) why = "shorter than its offset list";
    else if (read_be32(p + kListBytes) != 0) why = "no end word after the offsets";
    else if (p[size - 1] != 0) why = "the last string is not terminated";
    if (why) {
        prj::print("%s: broken data, %s\n", name, why);
        return false;
    }
    string_array_free();
    int32_t* table = static_cast<int32_t*>(module_heap_alloc(0, size, "str_ary", 16));
    if (!table) return false;
    std::memcpy(table, p, size);
    // Entry i becomes the distance from itself to its string; an offset outside the strings
    // becomes 0 (no string). The list ends at the first zero word as stored.
    int32_t i = 0;
    for (;;) {
        const uint32_t offset = read_be32(p + uint64_t(i) * 4);
        table[i] = (offset >= kListBytes + 4 && offset < size) ? int32_t(offset - uint32_t(i) * 4) : 0;
        ++i;
        if (i >= kStringArrayNone || read_be32(p + uint64_t(i) * 4) == 0) break;
    }
    g_converted = i;
    g_table = table;
    return true;
}

const char* string_array_get(int32_t id)
{
    if (!g_table || id < 0 || id >= kStringArrayNone) return nullptr;
    if (get_confirm_swap() == 0 && id < kSwapIds) id += kSwapIds;
    if (id >= g_converted || g_table[id] == 0) return nullptr;
    return reinterpret_cast<const char*>(&g_table[id]) + g_table[id];
}

void string_array_free()
{
    if (g_table) module_heap_free(0, g_table);
    g_table = nullptr;
    g_converted = 0;
    if (g_requested) g_file->close(true);
    g_requested = false;
}
