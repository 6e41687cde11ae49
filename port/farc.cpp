// The index of a "FArC" archive image and the built-in table of archive header lengths.
#include "port/farc.h"

#include "port/module_heap.h"
#include "sl/qel_sl_str.h"

#include <cstring>

namespace {

// FNV-1a over the name's bytes: the slot of the lookup table.
uint64_t name_hash(const char* name)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const auto* p = reinterpret_cast<const uint8_t*>(name); *p; ++p) hash = (hash ^ *p) * 0x100000001B3ull;
    return hash;
}

uint32_t read_be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Bytes after an entry's name: offset and size, and the original size with "FArC".
uint64_t entry_tail(uint32_t magic) { return magic == kFarcMagic ? 12 : 8; }

// One step of the header walk: the entry at pos inside [pos, end). Gives the name's length
// and the position of the next entry; false when the entry runs past end.
bool step_entry(const uint8_t* image, uint64_t pos, uint64_t end, uint32_t magic,
                uint64_t* name_length, uint64_t* next)
{
    const void* zero = std::memchr(image + pos, 0, size_t(end - pos));
    if (!zero) return false;
    const uint64_t length = uint64_t(static_cast<const uint8_t*>(zero) - (image + pos));
    const uint64_t after = pos + length + 1;
    if (end - after < entry_tail(magic)) return false;
    *name_length = length;
    *next = after + entry_tail(magic);
    return true;
}

struct HeaderLength {
    const char* key;
    uint32_t length;
};

// Header lengths of the shipped archives, sorted byte-wise by key (path below "rom/" without
// ".farc", lower case). An archive not listed costs the file layer one probe read.
const HeaderLength kHeaderLengths[] = {
    {"2d/spr_c_cmn", 30},
    {"auth_3d/cmn", 4},
    {"gm_chip_tbl", 28},
    {"resident", 5747},
    {"rob/mot_db", 27},
    {"string_array", 60},
};

}  // namespace

FarcList::FarcList() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void FarcList::clear()
{
    if (block) module_heap_free(1, block);
    image = nullptr;
    image_size = 0;
    magic = header_length = header_word = 0;
    count = capacity = 0;
    entries = nullptr;
    block = nullptr;
    slots = nullptr;
    slot_mask = 0;
}

void FarcList::reset() { clear(); }

bool FarcList::parse(const void* image_bytes, uint64_t size)
{
    if (!image_bytes) return false;
    clear();
    const auto* bytes = static_cast<const uint8_t*>(image_bytes);
    if (size < kFarcFixedHeader) return false;
    const uint32_t found_magic = read_be32(bytes);
    if (found_magic != kFarcMagic && found_magic != kFarcMagicStored) return false;
    const uint32_t length = read_be32(bytes + 4);
    // The header word lies inside the header, and the whole header inside the image.
    if (length < 4 || uint64_t(length) + 8 > size) return false;
    const uint64_t end = uint64_t(length) + 8;

    // Counting walk; a header whose last entry runs past its end is refused.
    int64_t entry_count = 0;
    for (uint64_t pos = kFarcFixedHeader; pos < end; ++entry_count) {
        uint64_t name_length = 0;
        if (!step_entry(bytes, pos, end, found_magic, &name_length, &pos)) return false;
    }

    FarcEntry* array = nullptr;
    int32_t* table = nullptr;
    uint64_t table_size = 0;
    if (entry_count > 0) {
        // The lookup table at least twice the entries, so that probes stay short.
        table_size = 16;
        while (table_size < uint64_t(entry_count) * 2) table_size *= 2;
        const size_t entry_bytes = sizeof(FarcEntry) * size_t(entry_count);
        array = static_cast<FarcEntry*>(
            module_heap_alloc(1, entry_bytes + sizeof(int32_t) * size_t(table_size), "FARC_LIST", 0));
        if (!array) return false;
        table = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(array) + entry_bytes);
        std::memset(table, 0xFF, sizeof(int32_t) * size_t(table_size));
    }

    // Filling walk over the same, already checked, entries.
    uint64_t pos = kFarcFixedHeader;
    for (int64_t i = 0; i < entry_count; ++i) {
        uint64_t name_length = 0;
        const uint64_t start = pos;
        step_entry(bytes, start, end, found_magic, &name_length, &pos);
        FarcEntry& entry = array[i];
        const uint64_t copied = name_length < sizeof(entry.name) ? name_length : sizeof(entry.name) - 1;
        std::memcpy(entry.name, bytes + start, size_t(copied));
        entry.name[copied] = 0;
        const uint8_t* tail = bytes + start + name_length + 1;
        entry.offset = read_be32(tail);
        entry.size = read_be32(tail + 4);
        entry.original_size = found_magic == kFarcMagic ? read_be32(tail + 8) : 0;
        entry.data = nullptr;
        // A later entry of the same name stays out of the table: find answers the first.
        for (uint64_t slot = name_hash(entry.name) & (table_size - 1);; slot = (slot + 1) & (table_size - 1)) {
            if (table[slot] < 0) {
                table[slot] = int32_t(i);
                break;
            }
            if (std::strcmp(array[table[slot]].name, entry.name) == 0) break;
        }
    }

    image = bytes;
    image_size = size;
    magic = found_magic;
    header_length = length;
    header_word = read_be32(bytes + 8);
    count = capacity = entry_count;
    entries = array;
    block = array;
    slots = table;
    slot_mask = uint32_t(table_size ? table_size - 1 : 0);
    return true;
}

bool FarcList::is_loaded() const { return image != nullptr; }

int64_t FarcList::get_count() const { return count; }

int64_t FarcList::find(const char* name) const
{
    if (!name || count <= 0) return -1;
    if (!slots) {
        for (int64_t i = 0; i < count; ++i)
            if (std::strcmp(entries[i].name, name) == 0) return i;
        return -1;
    }
    for (uint64_t slot = name_hash(name) & slot_mask;; slot = (slot + 1) & slot_mask) {
        const int32_t index = slots[slot];
        if (index < 0) return -1;
        if (index < count && std::strcmp(entries[index].name, name) == 0) return index;
    }
}

const FarcEntry* FarcList::get_entry(int64_t index) const
{
    return index >= 0 && index < count ? &entries[index] : nullptr;
}

uint32_t FarcList::get_offset(int64_t index) const
{
    const FarcEntry* entry = get_entry(index);
    return entry ? entry->offset : 0;
}

uint32_t FarcList::get_size(int64_t index) const
{
    const FarcEntry* entry = get_entry(index);
    return entry ? entry->size : 0;
}

uint32_t FarcList::get_original_size(int64_t index) const
{
    const FarcEntry* entry = get_entry(index);
    return entry ? entry->original_size : 0;
}

const void* FarcList::get_data(int64_t index) const
{
    const FarcEntry* entry = get_entry(index);
    if (!entry) return nullptr;
    if (entry->data) return entry->data;
    // Bytes taken from the image must lie inside it (a header-only image has none).
    if (uint64_t(entry->offset) + entry->size > image_size) return nullptr;
    return image + entry->offset;
}

bool FarcList::read_entry(void* destination, uint64_t room, int64_t index) const
{
    const FarcEntry* entry = get_entry(index);
    if (!destination || !entry) return false;
    const void* source = get_data(index);
    if (!source || entry->size == 0) return false;
    if (entry->original_size == 0) {
        if (room < entry->size) return false;
        std::memcpy(destination, source, entry->size);
        return true;
    }
    if (room < entry->original_size) return false;
    uint64_t produced = entry->original_size;
    if (prj::gunzip(destination, &produced, source, entry->size) < 0) return false;
    // The member must inflate to exactly the size the index announces.
    return produced == entry->original_size;
}

uint32_t farc_header_length_lookup(const char* path)
{
    if (!path) return 0;
    char copy[256];
    std::strncpy(copy, path, 255);
    copy[255] = 0;
    qel::sl::str_tolower(copy);
    const char* rom = std::strstr(copy, "rom/");
    const char* suffix = std::strstr(copy, ".farc");
    if (!rom || !suffix || suffix < rom + 4) return 0;
    const size_t key_length = size_t(suffix - (rom + 4));
    if (key_length >= 128) return 0;
    char key[128];
    std::memcpy(key, rom + 4, key_length);
    key[key_length] = 0;

    size_t low = 0;
    size_t high = sizeof(kHeaderLengths) / sizeof(kHeaderLengths[0]);
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const int order = std::strcmp(kHeaderLengths[mid].key, key);
        if (order == 0) return kHeaderLengths[mid].length;
        if (order < 0) low = mid + 1;
        else high = mid;
    }
    return 0;
}

bool farc_sizes_fit(uint64_t stored_size, uint64_t original_size)
{
    constexpr uint64_t kMaxInflateRatio = 1032;
    // Both sizes are 32-bit words of the index: the bound cannot overflow.
    return original_size == 0 || original_size <= stored_size * kMaxInflateRatio + 64;
}

bool farc_header_probe(const void* probe, uint64_t probe_size, uint64_t file_size,
                       uint64_t* header_size)
{
    if (!probe || probe_size < 8) return false;
    const auto* bytes = static_cast<const uint8_t*>(probe);
    const uint32_t found_magic = read_be32(bytes);
    if (found_magic != kFarcMagic && found_magic != kFarcMagicStored) return false;
    const uint64_t size = uint64_t(read_be32(bytes + 4)) + 8;
    // A header that claims more than the file holds would never be read whole.
    if (size > file_size) return false;
    if (header_size) *header_size = size;
    return true;
}
