// "PARC" archive objects: header normalisation and checking, table lookups, the compact
// form, and the reads of archives held in memory.
#include <cstring>
#include <new>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_lz.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"
#include "qel_sl_archive_internal.h"

namespace qel {

namespace {

// Every archive object comes from an allocation aligned to this many bytes, through the class
// operator new below.
constexpr uint32_t kArchiveAligned = 16;

inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : c; }

// Folds ASCII capitals in place and stops at the first zero byte or after 64 bytes, so a name that
// fills its whole slot without a terminator is still handled.
void lower_name(uint8_t* name)
{
    for (uint32_t i = 0; i < 64 && name[i]; ++i) name[i] = lower(name[i]);
}

uint32_t name_length(const uint8_t* name) { return uint32_t(strnlen(reinterpret_cast<const char*>(name), 64)); }

}  // namespace

// ---- names ----

void csl_archive_name::set(const char* text, size_t length)
{
    // The whole field is cleared first because names are compared over all their bytes, so
    // leftovers behind the terminator would make equal names differ.
    std::memset(name, 0, sizeof(name));
    // At most 63 characters are kept, which leaves a zero as the last byte. Longer text is cut
    // without an error.
    if (length > 63) length = 63;
    for (size_t i = 0; i < length && text[i]; ++i) name[i] = lower(uint8_t(text[i]));
}

int csl_archive_name::compare(const csl_archive_name& other) const
{
    // Comparing the zero-padded field as a whole puts a shorter name before a longer one that
    // starts with it, the order the table searches also use.
    return std::memcmp(name, other.name, sizeof(name));
}

namespace sl {

// Swaps the words in place, four per pass, and the second loop takes the 0 to 3 that remain. With
// count 10, the first loop handles 8 and the second 2.
void endian_swap32(uint32_t* words, size_t count)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        words[i] = swap32(words[i]);
        words[i + 1] = swap32(words[i + 1]);
        words[i + 2] = swap32(words[i + 2]);
        words[i + 3] = swap32(words[i + 3]);
    }
    for (; i < count; ++i) words[i] = swap32(words[i]);
}

// Works out the length of the header and its tables from the first bytes alone, or gives -1 when
// the magic differs. It swaps a local copy, so the image stays as it was. Each entry costs 96
// bytes, 64 for its name and 32 for its record: 2 directories and 3 files give 32 + 96 * 5 = 512.
// The caller must supply at least a full archive_header_t.
int64_t archive_header_size(const void* image)
{
    archive_header_t h;
    std::memcpy(&h, image, sizeof(h));
    if (std::memcmp(h.magic, "PARC", 4) != 0) return -1;
    if (h.byte_order) endian_swap32(&h.reserved_8, 6);
    return 32 + 96 * (int64_t(h.directory_count) + int64_t(h.file_count));
}

}  // namespace sl

// ---- archive object ----

isl_archive::~isl_archive() = default;

// Being noexcept, a null result from the allocator makes the new expression yield null without
// running the constructor, so callers have to test the pointer.
void* csl_archive::operator new(size_t size) noexcept { return sl::mem_alloc(size, kArchiveAligned); }
void csl_archive::operator delete(void* block) { sl::mem_free(block); }

csl_archive::csl_archive(const csl_archive_name& archive_name, const char* archive_path) : name(archive_name)
{
    // Clearing the buffer first keeps the path terminated even when the copy below stops at
    // kPathSize - 1 characters.
    std::memset(path, 0, sizeof(path));
    if (archive_path) std::strncpy(path, archive_path, kPathSize - 1);
    sl::critical_section_initialize(&report_section_);
    sl::handle_create(&handle, this, sl::HANDLE_TYPE_ARCHIVE);
}

// Binds this object to an image and brings it to host order with lower-case names, in place. The
// image is not copied, so it must stay writable here and outlive the object's use of it.
// image_size bounds the header and tables, while data_limit bounds the entry data. The result is 0
// when the image was normalised now, 1 when it already was, and E_FAIL otherwise, so callers
// should test for a negative value rather than for nonzero.
HRESULT csl_archive::load_header(void* image_in, uint64_t image_size, uint64_t data_limit)
{
    static const char* const kFunction = "qel::csl_archive::load_header";
    if (!image_in) {
        sl::print(QEL_SL_TAG "%s() nullptr pointer\n", kFunction);
        return E_FAIL;
    }
    uint8_t* image = static_cast<uint8_t*>(image_in);
    header = image;
    if (image_size < sizeof(archive_header_t) || std::memcmp(image, "PARC", 4) != 0) {
        sl::print(QEL_SL_TAG "%s() tag unmatch. not archive image\n", kFunction);
        header = nullptr;
        return E_FAIL;
    }
    archive_header_t* h = reinterpret_cast<archive_header_t*>(image);
    // The marker keeps a second load of the same image from swapping its words back.
    const bool normalised = h->normalised == 0xFF;

    // Counts and table offsets are checked on a copy in host order before the image changes.
    archive_header_t probe = *h;
    if (!normalised && probe.byte_order) sl::endian_swap32(&probe.reserved_8, 6);
    if (!archive_detail::header_layout_valid(probe, image_size)) {
        sl::print(QEL_SL_TAG "%s() broken archive header\n", kFunction);
        header = nullptr;
        return E_FAIL;
    }

    // From here on the members are derived from the checked copy, because the words in the image
    // itself may still be in the other byte order.
    directory_count_ = probe.directory_count;
    file_count_ = probe.file_count;
    header_size_ = 32 + 96 * (uint64_t(directory_count_) + file_count_);
    name_table = image + 32;
    directory_info = reinterpret_cast<archive_directory_info_t*>(image + probe.directory_info_offset);
    file_info_table = reinterpret_cast<archive_file_info_t*>(image + probe.file_info_offset);

    // An image that is already normalised still has its tables checked, since the limit passed in
    // this time may differ from the earlier one.
    if (normalised) {
        if (!archive_detail::tables_valid(this, data_limit)) {
            sl::print(QEL_SL_TAG "%s() broken archive header\n", kFunction);
            forget_header();
            return E_FAIL;
        }
        return 1;
    }

    // byte_order stays set through this step because the table swap further down tests it again.
    if (h->byte_order) {
        sl::endian_swap32(&h->reserved_8, 1);
        sl::endian_swap32(&h->directory_count, 4);
    }
    // Search keys are lower-cased by csl_archive_name::set and matched bytewise, so the stored
    // names need the same folding. Directory and file names form one run, so a single loop covers
    // both.
    for (uint32_t i = 0; i < directory_count_ + file_count_; ++i) lower_name(name_table + 64 * uint64_t(i));
    if (h->byte_order) {
        // A record is 32 bytes, hence 8 words for each directory or file.
        sl::endian_swap32(reinterpret_cast<uint32_t*>(directory_info), 8 * uint64_t(directory_count_));
        sl::endian_swap32(reinterpret_cast<uint32_t*>(file_info_table), 8 * uint64_t(file_count_));
    }
    // This has to follow the swaps, because it reads the records as host-order numbers.
    if (!archive_detail::tables_valid(this, data_limit)) {
        sl::print(QEL_SL_TAG "%s() broken archive header\n", kFunction);
        forget_header();
        return E_FAIL;
    }
    // Finds the furthest end of any entry's stored bytes and rounds it up to a whole sector. An
    // end exactly on a boundary stays, one byte more moves to the next boundary, and an archive
    // with no files gives 0.
    uint64_t end = 0;
    for (uint32_t i = 0; i < file_count_; ++i) {
        const uint64_t e = file_info_table[i].data_offset() + file_info_table[i].stored_size;
        if (e > end) end = e;
    }
    end = (end + kSectorSize - 1) / kSectorSize * kSectorSize;
    // The size is split into its low 32 bits and the 8 bits above them.
    h->data_size_low = uint32_t(end);
    h->data_size_high = uint8_t(end >> 32);
    // The two markers change only after all tables are converted and checked, so they describe the
    // state the image is really in.
    h->byte_order = 0;
    h->normalised = 0xFF;
    return 0;
}

// Puts the object back to having no header, after which file_info gives null and the find calls
// fail. The image itself is not freed.
void csl_archive::forget_header()
{
    header = nullptr;
    name_table = nullptr;
    directory_info = nullptr;
    file_info_table = nullptr;
    directory_count_ = 0;
    file_count_ = 0;
    header_size_ = 0;
}

const archive_file_info_t* csl_archive::file_info(uint32_t file_id) const
{
    // The null result covers both a missing header and an id outside the table; -1 cast to
    // unsigned falls in the second case.
    return (header && file_id < file_count_) ? &file_info_table[file_id] : nullptr;
}

// ---- names in the tables ----

namespace {

// Compares a key with a compact entry: the first four bytes as a big-endian number, then the
// packed rest, then the length.
int compare_packed(const csl_archive_name& key, uint32_t head, uint32_t length, uint64_t tail)
{
    // The head holds the name's first four bytes in memory order, so comparing bytes gives the
    // same result as comparing the full names, whatever the host's byte order.
    const int c = std::memcmp(key.name, &head, 4);
    if (c != 0) return c;
    const uint32_t key_length = name_length(key.name);
    if (length > 4 && key_length > 4) {
        // Only the part both names have beyond the head is compared, and the test above keeps the
        // subtraction from going below zero.
        const uint32_t n = (length < key_length ? length : key_length) - 4;
        const int r = std::memcmp(key.name + 4, reinterpret_cast<const uint8_t*>(tail), n);
        if (r != 0) return r;
    }
    // With the common part equal, the shorter name sorts first, as it would in the zero-padded
    // table. For key "music" and entry "musical", the heads match, then one byte "c" matches, and
    // 5 < 7 gives -1.
    return key_length < length ? -1 : (key_length > length ? 1 : 0);
}

}  // namespace

int csl_archive::compare_directory(const csl_archive_name& key, uint32_t index) const
{
    // A null name_table marks the compact form, where the name is taken from the record instead.
    if (name_table) return std::memcmp(key.name, name_table + 64 * uint64_t(index), 64);
    const archive_directory_info_t& d = directory_info[index];
    return compare_packed(key, d.name_head, d.name_length, d.name_tail);
}

int csl_archive::compare_file(const csl_archive_name& key, uint32_t index) const
{
    // File names follow all the directory names in the table, so the file index is shifted by
    // directory_count_.
    if (name_table) return std::memcmp(key.name, name_table + 64 * (uint64_t(directory_count_) + index), 64);
    const archive_file_info_t& f = file_info_table[index];
    // In the compact form the top byte of offset_high carries the name length, while the lower 24
    // bits still belong to the offset.
    return compare_packed(key, f.name_head, f.offset_high >> 24, f.name_tail);
}

namespace {

// Binary search over [first, first + count): the index, or -1.
template <class Compare>
int32_t binary_search(uint32_t first, uint32_t count, Compare compare)
{
    // Signed 64-bit bounds let hi fall to -1 when first is 0, and keep first + count from
    // wrapping. The range must be sorted by the same comparison. With first 4 and count 3, the
    // bounds are 4 and 6 and the first probe is 5.
    int64_t lo = first, hi = int64_t(first) + count - 1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        const int c = compare(uint32_t(mid));
        if (c == 0) return int32_t(mid);
        if (c > 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

}  // namespace

// Looks only among the direct children, which occupy one consecutive run of the directory table.
// The result is an index into the whole table, usable as the next directory_id, and not a position
// among the children. directory_id is not checked here, so it must already be valid.
int32_t csl_archive::search_directory(const csl_archive_name& key, uint32_t directory_id) const
{
    const archive_directory_info_t& d = directory_info[directory_id];
    if (d.subdirectory_count == 0) return -1;
    return binary_search(d.first_subdirectory, d.subdirectory_count,
                         [&](uint32_t i) { return compare_directory(key, i); });
}

int32_t csl_archive::search_file(const csl_archive_name& key, uint32_t directory_id) const
{
    const archive_directory_info_t& d = directory_info[directory_id];
    if (d.file_count == 0) return -1;
    return binary_search(d.first_file, d.file_count, [&](uint32_t i) { return compare_file(key, i); });
}

// Copies a name from either form of the table and returns the characters written, without the
// terminator. A short buffer truncates: "readme.txt" with size 8 gives "readme." and returns 7.
uint32_t csl_archive::copy_name(bool file, uint32_t index, char* buffer, uint32_t size) const
{
    char text[64];
    uint32_t length;
    if (name_table) {
        const uint8_t* n = name_table + 64 * (uint64_t(file ? directory_count_ : 0) + index);
        length = name_length(n);
        if (length > 63) length = 63;
        std::memcpy(text, n, length);
    } else {
        uint32_t head;
        uint64_t tail;
        if (file) {
            head = file_info_table[index].name_head;
            length = file_info_table[index].offset_high >> 24;
            tail = file_info_table[index].name_tail;
        } else {
            head = directory_info[index].name_head;
            length = directory_info[index].name_length;
            tail = directory_info[index].name_tail;
        }
        if (length > 63) length = 63;
        // All four head bytes are copied even for a shorter name, and the terminator written at
        // text[length] then cuts off the surplus.
        std::memcpy(text, &head, 4);
        if (length > 4) std::memcpy(text + 4, reinterpret_cast<const void*>(tail), length - 4);
    }
    text[length] = 0;
    // A null or zero-sized buffer cannot even take the terminator, so nothing is written.
    if (!buffer || size == 0) return 0;
    const uint32_t n = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return n;
}

// ---- table queries ----

namespace {

// A query outside the tables: its message and the debugger break. The value stays neutral
// even when execution goes on, so that no table is read past its end.
void report_query(const char* format, const char* function, int line)
{
    sl::print(format, function);
    sl::check_failed(sl::check_kind::DEBUG_BREAK, "sdk/qel_lib4/source/sl/qel_sl_archive", line);
}

}  // namespace

uint32_t csl_archive::get_subdirectory_num(uint32_t directory_id)
{
    if (!directory_valid(directory_id)) {
        report_query(QEL_SL_TAG "%s() invalid directory_id \n", "qel::csl_archive::get_subdirectory_num", 220);
        return 0;
    }
    return directory_info[directory_id].subdirectory_count;
}

uint32_t csl_archive::get_directory_id(uint32_t directory_id, uint32_t n)
{
    // A bad directory_id yields a count of 0, so this test then holds for every n: both messages
    // are reported and the result is -1 as unsigned.
    if (n >= get_subdirectory_num(directory_id)) {
        report_query(QEL_SL_TAG "%s() invalid entry_no\n", "qel::csl_archive::get_directory_id", 236);
        return uint32_t(-1);
    }
    return directory_info[directory_id].first_subdirectory + n;
}

uint32_t csl_archive::get_directory_name(uint32_t directory_id, uint32_t n, char* buffer, uint32_t size)
{
    const uint32_t id = get_directory_id(directory_id, n);
    // This also catches the -1 from a failed lookup, which is larger than any valid id.
    if (id >= directory_count_) return 0;
    return copy_name(false, id, buffer, size);
}

uint32_t csl_archive::get_file_num(uint32_t directory_id)
{
    if (!directory_valid(directory_id)) {
        report_query(QEL_SL_TAG "%s() invalid directory_id\n", "qel::csl_archive::get_file_num", 262);
        return 0;
    }
    return directory_info[directory_id].file_count;
}

uint32_t csl_archive::get_file_id(uint32_t directory_id, uint32_t n)
{
    // An invalid directory has 0 files, so it ends in this branch too, after its own report.
    if (n >= get_file_num(directory_id)) {
        report_query(QEL_SL_TAG "%s() invalid entry_no\n", "qel::csl_archive::get_file_id", 278);
        return uint32_t(-1);
    }
    return directory_info[directory_id].first_file + n;
}

uint32_t csl_archive::get_file_name(uint32_t directory_id, uint32_t n, char* buffer, uint32_t size)
{
    const uint32_t id = get_file_id(directory_id, n);
    if (id >= file_count_) return 0;
    return copy_name(true, id, buffer, size);
}

// Unlike the directory queries, an unknown id is not reported. It gives 0, which an empty file
// gives as well.
uint32_t csl_archive::get_file_size(uint32_t file_id)
{
    const archive_file_info_t* f = file_info(file_id);
    return f ? f->file_size : 0;
}

// Walks down from directory 0, the root, matching one name per level over [first, end). An empty
// range therefore gives the root. The output is written only on success.
HRESULT csl_archive::find_directory(const csl_archive_name* names, uint32_t first, uint32_t end,
                                    uint32_t* out_directory_id)
{
    if (!header) return E_FAIL;
    uint32_t id = 0;
    for (uint32_t i = first; i < end; ++i) {
        const int32_t next = search_directory(names[i], id);
        if (next < 0) return E_FAIL;
        id = uint32_t(next);
    }
    if (out_directory_id) *out_directory_id = id;
    return 0;
}

// Distinguishes E_FAIL for an object without a header from 1 for a name that was not found. The
// output is preset to -1, so it is defined on every return.
HRESULT csl_archive::find_file(const csl_archive_name* names, uint32_t count, uint32_t first, int32_t* out_file_id)
{
    if (out_file_id) *out_file_id = -1;
    if (!header) return E_FAIL;
    if (first >= count) return 1;
    uint32_t directory = 0;
    // The last name is the file and those before it are directories. For "ui", "icons", "a.png"
    // with first 0, names 0 and 1 are walked as directories and name 2 is searched as a file;
    // first 1 would skip "ui". Since first < count, count - 1 cannot wrap.
    if (find_directory(names, first, count - 1, &directory) != 0) return 1;
    const int32_t id = search_file(names[count - 1], directory);
    if (id < 0) return 1;
    if (out_file_id) *out_file_id = id;
    return 0;
}

HRESULT csl_archive::find_file_by_path(const char* text, int32_t* out_file_id)
{
    if (out_file_id) *out_file_id = -1;
    if (!header) return E_FAIL;
    sl::archive_name_list_t list;
    // Text that cannot be split into names counts as not found, not as a failed archive.
    if (!text || !sl::archive_split_names(&list, text)) return 1;
    return find_file(list.data, list.count, 0, out_file_id);
}

// Numbers a directory's contents with the subdirectories first and the files after them, so a
// caller can count index upwards until E_FAIL. With 2 subdirectories and 3 files, index 1 is the
// second subdirectory, index 2 the first file, and index 5 fails.
HRESULT csl_archive::read_directory_entry(archive_directory_entry_t* entry, uint32_t directory_id, uint32_t index)
{
    if (!header || directory_id >= directory_count_ || !entry) return E_FAIL;
    const archive_directory_info_t& d = directory_info[directory_id];
    const uint32_t attributes = 2 + (on_memory() ? 1 : 0);
    if (index < d.subdirectory_count) {
        entry->kind = 2;
        entry->attributes = attributes;
        entry->size = 0;
        entry->name_length = copy_name(false, d.first_subdirectory + index, entry->name, sizeof(entry->name));
        return 0;
    }
    const uint64_t n = uint64_t(index) - d.subdirectory_count;
    if (n >= d.file_count) return E_FAIL;
    const uint32_t id = d.first_file + uint32_t(n);
    entry->kind = 1;
    entry->attributes = attributes;
    entry->size = file_info_table[id].file_size;
    entry->name_length = copy_name(true, id, entry->name, sizeof(entry->name));
    return 0;
}

// Moves the object's pointers to another address holding the same header bytes. The caller must
// have copied them there already. The old address is used only as a number, so the old block is
// not read.
HRESULT csl_archive::rebase_header(void* new_image)
{
    if (!new_image || std::memcmp(new_image, "PARC", 4) != 0) return E_FAIL;
    uint8_t* image = static_cast<uint8_t*>(new_image);
    if (image == header) return 0;
    // One distance fits every pointer, because the tables keep their places relative to the start
    // of the image.
    const ptrdiff_t delta = image - header;
    header = image;
    if (name_table) name_table += delta;
    directory_info = reinterpret_cast<archive_directory_info_t*>(reinterpret_cast<uint8_t*>(directory_info) + delta);
    file_info_table = reinterpret_cast<archive_file_info_t*>(reinterpret_cast<uint8_t*>(file_info_table) + delta);
    // Compact records hold absolute addresses of their packed names, so these need the same shift.
    // A zero tail means the name fits in the head and has to stay zero. The loops write to the new
    // copy, as the table pointers have already moved.
    if (!name_table) {
        for (uint32_t i = 0; i < directory_count_; ++i)
            if (directory_info[i].name_tail) directory_info[i].name_tail += uint64_t(delta);
        for (uint32_t i = 0; i < file_count_; ++i)
            if (file_info_table[i].name_tail) file_info_table[i].name_tail += uint64_t(delta);
    }
    return 0;
}

// ---- archives held in memory ----

csl_archive_on_memory::csl_archive_on_memory(const csl_archive_name& archive_name, const char* archive_path)
    : csl_archive(archive_name, archive_path)
{
    flags |= ARCHIVE_ON_MEMORY;
}

HRESULT csl_archive_on_memory::attach_header(void* image, uint64_t data_limit, sl::handle_t)
{
    // Header and entry data lie in one block, so the same limit serves for both. A result of 1,
    // already normalised, counts as success here.
    const HRESULT r = load_header(image, data_limit, data_limit);
    if (r < 0) return r;
    data_size = reinterpret_cast<archive_header_t*>(header)->data_size_low;
    return 0;
}

// Returns the number of bytes delivered, where 0 stands for a failure as well as for an empty
// request or file. For a 100-byte file and a 40-byte buffer, a plain entry delivers 40 bytes and a
// compressed one 0.
uint32_t csl_archive_on_memory::read_entry(uint32_t file_id, void* buffer, uint32_t size)
{
    const archive_file_info_t* f = file_info(file_id);
    if (!f || !buffer) return 0;
    const uint32_t count = size < f->file_size ? size : f->file_size;
    if (count == 0) return 0;
    const uint8_t* data = header + f->data_offset();
    if (!f->compressed()) {
        std::memcpy(buffer, data, count);
        return count;
    }
    // Decoding writes the whole entry at once, so a compressed entry needs room for its full size.
    if (count < f->file_size) return 0;
    return archive_detail::decode_entry(*f, buffer, data) ? count : 0;
}

namespace archive_detail {

bool header_layout_valid(const archive_header_t& h, uint64_t image_size)
{
    // Accepts one layout only: the 32-byte header, the names, the directory records, then the file
    // records, without gaps. For 2 directories and 3 files, the names end at 352, the file records
    // start at 416 and the tables end at 512. The counts are widened to 64 bits so that huge
    // values cannot wrap past the size test.
    const uint64_t d = h.directory_count, f = h.file_count;
    // Lookups start at directory 0, so at least one directory must exist.
    if (d == 0) return false;
    const uint64_t names_end = 32 + 64 * (d + f);
    const uint64_t size = names_end + 32 * (d + f);
    return size <= image_size && h.directory_info_offset == names_end &&
           uint64_t(h.file_info_offset) == names_end + 32 * d;
}

// Checks each range and offset once, so that the searches and reads can follow them without bounds
// tests of their own. The records must be in host order already.
bool tables_valid(const csl_archive* a, uint64_t data_limit)
{
    const uint32_t d = a->directory_count(), f = a->file_count();
    for (uint32_t i = 0; i < d; ++i) {
        const archive_directory_info_t& e = a->directory_info[i];
        // The sums are taken in 64 bits, so a start near the 32-bit maximum cannot wrap to a small
        // number.
        if (uint64_t(e.first_subdirectory) + e.subdirectory_count > d) return false;
        if (uint64_t(e.first_file) + e.file_count > f) return false;
    }
    // Entry data lies past the header: the header is normalised in place in memory, while a
    // file reader reads the bytes as the file holds them, so data over it would read
    // differently by reader.
    const uint64_t header_end = 32 + 96 * (uint64_t(d) + f);
    for (uint32_t i = 0; i < f; ++i) {
        const archive_file_info_t& e = a->file_info_table[i];
        const uint64_t begin = e.data_offset();
        if (begin + e.stored_size > data_limit) return false;
        // Entries without stored bytes are exempt, as no data is read at their offset.
        if (e.stored_size != 0 && begin < header_end) return false;
        // A plain entry is its bytes as they are: the two sizes must agree. A stored size
        // beyond the file size would be a handle's limit that reads never reach.
        if (!e.compressed() && e.file_size != e.stored_size) return false;
        // This must come before the next test, which subtracts kLzHeaderSize from the stored size
        // as unsigned.
        if (e.compressed() && e.stored_size < sl::kLzHeaderSize) return false;
        // A packed entry's file size is one its stored bytes can make: a handle and a buffer of
        // that size are given to whoever opens it.
        if (e.compressed() && uint64_t(e.file_size) > sl::kLzLargestFactor * (uint64_t(e.stored_size) - sl::kLzHeaderSize))
            return false;
        // A small entry comes from one cached sector: it must not cross a sector boundary.
        if (e.stored_size != 0 && e.stored_size <= csl_archive::kSectorSize &&
            begin / csl_archive::kSectorSize != (begin + e.stored_size - 1) / csl_archive::kSectorSize)
            return false;
    }
    return true;
}

bool decode_entry(const archive_file_info_t& f, void* buffer, const void* stored)
{
    // The container must declare exactly the entry's size, so that the whole buffer is written.
    const sl::lz_header_t* lz = sl::lz_get_header(stored, f.stored_size);
    // Both sizes are known to agree before decoding starts, so a mismatch leaves the buffer
    // untouched.
    if (!lz || lz->uncompressed_size() != f.file_size) return false;
    return sl::lz_uncompress_to(buffer, f.file_size, stored, f.stored_size) >= 0;
}

}  // namespace archive_detail

// ---- the compact form ----

uint32_t csl_archive_compact::pack_header()
{
    // Squeezes the names in place and pulls the tables down behind them. It needs a loaded header
    // whose name_table is still set, so it can run once per load. Writing over the table being
    // read works because a name contributes at most 59 bytes while its slot has 64, so the cursor
    // cannot reach a slot not yet processed.
    uint8_t* cursor = header + 32;
    for (uint32_t i = 0; i < directory_count_; ++i) {
        uint8_t* n = name_table + 64 * uint64_t(i);
        archive_directory_info_t& d = directory_info[i];
        const uint32_t length = name_length(n) > 63 ? 63 : name_length(n);
        d.name_length = length;
        // The head is saved before the tail moves, since for the first entry the cursor points at
        // this very name and the move overwrites it.
        std::memcpy(&d.name_head, n, 4);
        if (length > 4) {
            // Source and target can overlap by all but a few bytes, hence memmove. No terminator
            // is stored, so name_length is what delimits the packed name.
            std::memmove(cursor, n + 4, length - 4);
            d.name_tail = reinterpret_cast<uint64_t>(cursor);
            cursor += length - 4;
        } else {
            d.name_tail = 0;
        }
    }
    for (uint32_t i = 0; i < file_count_; ++i) {
        uint8_t* n = name_table + 64 * (uint64_t(directory_count_) + i);
        archive_file_info_t& f = file_info_table[i];
        const uint32_t length = name_length(n) > 63 ? 63 : name_length(n);
        // The length goes into the top byte and the 24 offset bits below are kept. A length of 10
        // adds 0x0A000000.
        f.offset_high = (f.offset_high & 0x00FFFFFFu) | (length << 24);
        f.flags |= 0x40000000u;
        std::memcpy(&f.name_head, n, 4);
        if (length > 4) {
            std::memmove(cursor, n + 4, length - 4);
            f.name_tail = reinterpret_cast<uint64_t>(cursor);
            cursor += length - 4;
        } else {
            f.name_tail = 0;
        }
    }
    const uint64_t packed = uint64_t(cursor - (header + 32));
    // The tables start at the next multiple of 32 after the packed names: 70 packed bytes round to
    // 96, which puts them at offset 128.
    uint8_t* tables = header + 32 + (packed + 31) / 32 * 32;
    const uint64_t bytes = 32 * (uint64_t(directory_count_) + file_count_);
    // Directory and file records are adjacent, so one move carries both. Old and new places may
    // overlap.
    std::memmove(tables, directory_info, bytes);
    directory_info = reinterpret_cast<archive_directory_info_t*>(tables);
    file_info_table = reinterpret_cast<archive_file_info_t*>(tables + 32 * uint64_t(directory_count_));
    archive_header_t* h = reinterpret_cast<archive_header_t*>(header);
    h->directory_info_offset = uint32_t(tables - header);
    h->file_info_offset = uint32_t(tables - header) + 32 * directory_count_;
    // Clearing this switches the comparisons and copy_name to the compact records.
    name_table = nullptr;
    // The size now ends with the moved tables: 2 directories and 3 files starting at 128 end at
    // 288 instead of 512. Whoever moves these bytes to a smaller block must call rebase_header,
    // because the name tails are absolute addresses.
    data_size = uint32_t(tables + bytes - header);
    header_size_ = data_size;
    return data_size;
}

}  // namespace qel
