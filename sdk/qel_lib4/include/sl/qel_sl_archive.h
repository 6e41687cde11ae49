// SDK archives: "PARC" images (a header with name and index tables, then the file data),
// the archive objects that read them, and the registry that mounts them into the file name
// space. The registry hangs in the shared state, so host and module see one set of archives;
// the file layer asks it first for every path and only a path outside every registered
// archive reaches the host's file device.
//
// Images come from files: every count, offset and size of a header is checked against the
// bytes really there before it is used, and a damaged image is refused as a whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl.h"
#include "sl/qel_sl_container.h"

namespace qel {

class isl_allocator;

// One path component as archives and the registry compare it: lower-cased (A-Z only), cut
// to 63 bytes, NUL-padded to 64. Ordered by unsigned byte comparison of all 64 bytes.
struct csl_archive_name {
    uint8_t name[64];

    // Sets the name from `length` bytes of text (stops early at a NUL).
    void set(const char* text, size_t length);
    int compare(const csl_archive_name& other) const;
    bool operator==(const csl_archive_name& other) const { return compare(other) == 0; }
};
static_assert(sizeof(csl_archive_name) == 64);

}  // namespace qel

QEL_TYPE_NAME(qel::csl_archive_name, "struct qel::csl_archive_name");

namespace qel {

// The 32-byte header at the start of an image (fields in the image's byte order until the
// image is normalised).
struct archive_header_t {
    uint8_t magic[4];          // "PARC"
    uint8_t reserved_4;
    uint8_t byte_order;        // 0 little-endian, anything else big-endian
    uint8_t data_size_high;    // in memory: bits 32-39 of the data size
    uint8_t normalised;        // in memory: 0xFF once normalised
    uint32_t reserved_8;
    uint32_t data_size_low;    // in memory: bits 0-31 of the data size
    uint32_t directory_count;
    uint32_t directory_info_offset;
    uint32_t file_count;
    uint32_t file_info_offset;
};
static_assert(sizeof(archive_header_t) == 32);
static_assert(offsetof(archive_header_t, byte_order) == 5);
static_assert(offsetof(archive_header_t, data_size_low) == 12);
static_assert(offsetof(archive_header_t, directory_count) == 16);
static_assert(offsetof(archive_header_t, file_info_offset) == 28);

struct archive_directory_info_t {
    uint32_t subdirectory_count;
    uint32_t first_subdirectory;
    uint32_t file_count;
    uint32_t first_file;
    uint32_t name_head;        // compact form: the first four name bytes
    uint32_t name_length;      // compact form: the name length
    uint64_t name_tail;        // compact form: address of the bytes past the fourth, or 0
};
static_assert(sizeof(archive_directory_info_t) == 32);

struct archive_file_info_t {
    uint32_t flags;            // bit 31: "SLLZ" container; bit 30: compact form
    uint32_t file_size;        // bytes a reader receives
    uint32_t stored_size;      // bytes in the image
    uint32_t offset_low;       // data offset bits 0-31
    uint32_t name_head;        // compact form: the first four name bytes
    uint32_t offset_high;      // bits 0-3: data offset bits 32-35; compact form: name length in bits 24-31
    uint64_t name_tail;        // compact form: address of the bytes past the fourth, or 0

    uint64_t data_offset() const { return uint64_t(offset_low) | (uint64_t(offset_high & 0xF) << 32); }
    bool compressed() const { return (flags & 0x80000000u) != 0; }
};
static_assert(sizeof(archive_file_info_t) == 32);
static_assert(offsetof(archive_file_info_t, offset_high) == 20);

// One step of a directory listing.
struct archive_directory_entry_t {
    uint32_t kind;             // 1 file, 2 directory
    uint32_t attributes;       // 2, plus 1 for an archive held in memory
    uint64_t size;
    uint32_t name_length;
    char name[64];
};

// Open flags and flags word bits of an archive.
enum : uint32_t {
    ARCHIVE_FAILURE_MASK = 0xFF,
    ARCHIVE_READY = 1u << 8,
    ARCHIVE_FAILED = 1u << 9,
    ARCHIVE_REGISTERED = 1u << 21,
    ARCHIVE_ASYNC = 1u << 22,
    ARCHIVE_OWNS_IMAGE = 1u << 23,
    ARCHIVE_NOT_EXCLUSIVE = 1u << 26,
    ARCHIVE_CLOSE_SYNC = 1u << 27,
    ARCHIVE_VIA_FILE_CACHE = 1u << 28,
    ARCHIVE_NO_REGISTER = 1u << 29,
    ARCHIVE_COMPACT = 1u << 30,
    ARCHIVE_ON_MEMORY = 1u << 31,
};

// Failure codes of the flags word (the file layer's signed 8-bit error codes).
enum : int8_t {
    ARCHIVE_ERROR_NOBLK = -118,
    ARCHIVE_ERROR_NOPLAYGOENT = -117,
    ARCHIVE_ERROR_EICV = -116,
    ARCHIVE_ERROR_NOTOPENED = -123,
};

class csl_archive_directory;

// Completion of an asynchronous load: (archive handle, flags word, user data).
using archive_callback_fn = void (*)(sl::handle_t archive, uint32_t flags, void* user_data);

class isl_archive {
public:
    virtual ~isl_archive();
    // Drops one reference; the new count, or 0 once the archive is destroyed.
    virtual int32_t release() = 0;
    virtual uint32_t get_subdirectory_num(uint32_t directory_id) = 0;
    virtual uint32_t get_directory_id(uint32_t directory_id, uint32_t n) = 0;
    // Copies the n-th subdirectory's name (at most size bytes with the NUL); its length.
    virtual uint32_t get_directory_name(uint32_t directory_id, uint32_t n, char* buffer, uint32_t size) = 0;
    virtual uint32_t get_file_num(uint32_t directory_id) = 0;
    virtual uint32_t get_file_id(uint32_t directory_id, uint32_t n) = 0;
    virtual uint32_t get_file_name(uint32_t directory_id, uint32_t n, char* buffer, uint32_t size) = 0;
    // 0 and the file id; 1 when absent; E_FAIL without a header. *out_file_id is -1 unless found.
    virtual HRESULT find_file_by_path(const char* path, int32_t* out_file_id) = 0;
    // Reads a whole entry into buffer; the bytes delivered, or 0.
    virtual uint32_t read_entry(uint32_t file_id, void* buffer, uint32_t size) = 0;
    // The file size of an entry (the uncompressed size of an "SLLZ" entry); 0 for a bad id.
    virtual uint32_t get_file_size(uint32_t file_id) = 0;
};

class csl_archive : public isl_archive {
public:
    static constexpr uint32_t kPathSize = 1040;
    static constexpr uint32_t kSectorSize = 2048;

    // Creates the archive's handle (type 6); the name is the archive name, the path the
    // path it was opened with, without its extension.
    csl_archive(const csl_archive_name& name, const char* path);
    ~csl_archive() override;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    int32_t release() override;
    uint32_t get_subdirectory_num(uint32_t directory_id) override;
    uint32_t get_directory_id(uint32_t directory_id, uint32_t n) override;
    uint32_t get_directory_name(uint32_t directory_id, uint32_t n, char* buffer, uint32_t size) override;
    uint32_t get_file_num(uint32_t directory_id) override;
    uint32_t get_file_id(uint32_t directory_id, uint32_t n) override;
    uint32_t get_file_name(uint32_t directory_id, uint32_t n, char* buffer, uint32_t size) override;
    HRESULT find_file_by_path(const char* path, int32_t* out_file_id) override;
    uint32_t get_file_size(uint32_t file_id) override;

    // Takes a loaded header (or whole image); data_limit is the number of bytes the entry
    // data may occupy (the image size in memory, the base file's size on a file).
    virtual HRESULT attach_header(void* image, uint64_t data_limit, sl::handle_t base_file) = 0;
    // Reads from an open file handle's position into the handle's buffer, at most size
    // bytes; the count, -1 on failure, -2 when the request was aborted.
    virtual int64_t read_file(sl::handle_t file, uint32_t size) = 0;
    // One step of the asynchronous load, run under the registry lock when the base file's
    // open or read completes (see archive_load_async).
    virtual void load_step(uint32_t current) = 0;

    // Normalises an image in place (byte order, lower-cased names, data size) and binds the
    // tables; 0, 1 when it was already normalised, E_FAIL for a damaged image. image_size is
    // what the buffer holds (at least the header), data_limit as in attach_header.
    HRESULT load_header(void* image, uint64_t image_size, uint64_t data_limit);
    HRESULT find_directory(const csl_archive_name* names, uint32_t first, uint32_t end, uint32_t* out_directory_id);
    HRESULT find_file(const csl_archive_name* names, uint32_t count, uint32_t first, int32_t* out_file_id);
    HRESULT read_directory_entry(archive_directory_entry_t* entry, uint32_t directory_id, uint32_t index);
    HRESULT rebase_header(void* new_image);

    // The info entry of a file, or null for an id past the file count.
    const archive_file_info_t* file_info(uint32_t file_id) const;
    uint32_t directory_count() const { return directory_count_; }
    uint32_t file_count() const { return file_count_; }
    bool on_memory() const { return (flags & ARCHIVE_ON_MEMORY) != 0; }
    bool exclusive() const { return (flags & ARCHIVE_NOT_EXCLUSIVE) == 0; }
    int compare_key(const csl_archive_name& key) const { return key.compare(name); }

    // Fields in the order of the system's object.
    uint64_t tree_links[2] = {0, 0};
    int32_t reference_count = 1;
    uint32_t flags = 0;
    sl::handle_t handle = 0;
    sl::handle_t base_file = 0;
    csl_archive_name name;
    csl_archive_directory* node = nullptr;
    uint8_t* header = nullptr;
    uint8_t* name_table = nullptr;
    archive_directory_info_t* directory_info = nullptr;
    archive_file_info_t* file_info_table = nullptr;
    isl_allocator* allocator = nullptr;
    uint32_t data_size = 0;
    uint8_t step = 0;          // asynchronous load step, 0 when none is under way
    uint8_t priority = 0;
    archive_callback_fn callback = nullptr;
    void* user_data = nullptr;
    char path[kPathSize];

    // Ends an asynchronous load: ready, or failed with a failure code (the base file is
    // cancelled and closed, the header image freed). Under the registry lock.
    void load_done();
    void load_failed(int8_t code);
    // Registers the archive at the directory of its path unless ARCHIVE_NO_REGISTER is set.
    bool load_register();
    // The completion to report once a load has ended (each load reports once); false while
    // the load is under way or when it was reported already. Under the registry lock.
    // A report taken holds a reference and the report section until end_report() (called
    // outside the registry lock, after the callback returned).
    bool take_report(archive_callback_fn* out_callback, uint32_t* out_flags, void** out_user_data);
    void end_report();
    // Drops a report not yet taken and waits for one being delivered on another thread, so
    // that no report reaches the loader after it gave the archive back. Called without the
    // registry lock.
    void cancel_report();
    void expect_report() { report_pending_ = true; }

protected:
    // Compares a key with directory or file entry `index` of the tables (names or compact form).
    int compare_directory(const csl_archive_name& key, uint32_t index) const;
    int compare_file(const csl_archive_name& key, uint32_t index) const;
    int32_t search_directory(const csl_archive_name& key, uint32_t directory_id) const;
    int32_t search_file(const csl_archive_name& key, uint32_t directory_id) const;
    uint32_t copy_name(bool file, uint32_t index, char* buffer, uint32_t size) const;
    bool directory_valid(uint32_t directory_id) const { return header && directory_id < directory_count_; }
    void forget_header();

    // Copies of the counts, checked at load; the tables' bounds.
    uint32_t directory_count_ = 0;
    uint32_t file_count_ = 0;
    uint64_t header_size_ = 0;
    bool report_pending_ = false;
    // The thread delivering the report, 0 when none; it holds report_section_ meanwhile.
    uint64_t reporter_ = 0;
    CRITICAL_SECTION report_section_;
};

// The whole image in memory; reads are copies (or "SLLZ" decodes) out of it.
class csl_archive_on_memory : public csl_archive {
public:
    csl_archive_on_memory(const csl_archive_name& name, const char* path);
    uint32_t read_entry(uint32_t file_id, void* buffer, uint32_t size) override;
    HRESULT attach_header(void* image, uint64_t data_limit, sl::handle_t base_file) override;
    int64_t read_file(sl::handle_t file, uint32_t size) override;
    void load_step(uint32_t current) override;
};

// Only the header in memory; entry data comes from the base file through the sector cache
// and the transfer buffers of the archive file access object.
class csl_archive_standard : public csl_archive {
public:
    csl_archive_standard(const csl_archive_name& name, const char* path);
    ~csl_archive_standard() override;
    uint32_t read_entry(uint32_t file_id, void* buffer, uint32_t size) override;
    HRESULT attach_header(void* image, uint64_t data_limit, sl::handle_t base_file) override;
    int64_t read_file(sl::handle_t file, uint32_t size) override;
    void load_step(uint32_t current) override;
    // Finishes an asynchronous load once the whole header is in memory.
    virtual void complete_header();

    CRITICAL_SECTION section;
};

// A standard archive whose name tables are packed after loading.
class csl_archive_compact : public csl_archive_standard {
public:
    csl_archive_compact(const csl_archive_name& name, const char* path);
    HRESULT attach_header(void* image, uint64_t data_limit, sl::handle_t base_file) override;
    // Packs the names (see the source); the packed header's size.
    uint32_t pack_header();
};

namespace sl {

constexpr uint32_t kArchiveMaxNames = 32;

// A list of path components, at most 32.
using archive_name_list_t = t_static_vector<csl_archive_name, kArchiveMaxNames>;

// The header size 32 + 96 x (D + F) of a 32-byte header, or -1 when the magic is not "PARC".
int64_t archive_header_size(const void* image);
// Byte-swaps count 32-bit words in place.
void endian_swap32(uint32_t* words, size_t count);

// Splits a directory string at "/" (empty components and "." skipped) into the list; false
// when a 33rd component was refused.
bool archive_split_names(archive_name_list_t* list, const char* directory);
// The last component into *out_name, the components before it into *out_list.
bool archive_split_path(csl_archive_name* out_name, archive_name_list_t* out_list, const char* path);

// Opens and loads an archive file synchronously (flags as in the enum above; allocator null
// for the shared state's; name null for the file name without its extension). Writes the
// handle (type 6), or 0. Returns out_handle.
handle_t* archive_load_from_file(handle_t* out_handle, const char* path, uint32_t flags,
                                 isl_allocator* allocator, const char* name);
// Builds an archive over an image already in memory (ARCHIVE_ON_MEMORY: the whole image of
// image_size bytes) or over a header image and an open base file of image_size bytes.
handle_t* archive_load_from_memory(handle_t* out_handle, const char* path, void* image, uint64_t image_size,
                                   handle_t base_file, uint32_t flags);
// Creates the archive and starts opening its file asynchronously (at the given priority, or
// at 5 with ARCHIVE_VIA_FILE_CACHE); writes the handle at once. The load goes on as the
// file's operations complete; the callback then receives (handle, flags word, user data)
// with ARCHIVE_READY, or ARCHIVE_FAILED and a failure code in bits 0-7.
handle_t* archive_load_async(handle_t* out_handle, const char* path, uint32_t flags, archive_callback_fn callback,
                             void* user_data, uint32_t priority, isl_allocator* allocator, const char* name);
// Completion of the base file's asynchronous operations during a load; value is the
// archive's handle.
void archive_io_callback(handle_t file, uint32_t status, uint64_t value);
HRESULT archive_register(handle_t handle);
HRESULT archive_unregister(handle_t handle);
// Drops one reference of the archive; 0, or E_FAIL for a bad handle (0 included).
HRESULT archive_release(handle_t handle);
// The archive with one more reference (give it back with release()), or null.
csl_archive* archive_acquire(handle_t handle);
// The archive without a reference, or null.
csl_archive* archive_from_handle(handle_t handle);

struct archive_info_t {
    uint32_t flags;
    uint32_t data_size;
    const char* path;
    void* header;
};
HRESULT archive_get_info(archive_info_t* out, handle_t handle);
// Copies the 32-byte info entry of a file; E_FAIL (zeroed) for a bad handle or id.
HRESULT archive_get_file_info(archive_file_info_t* out, handle_t handle, uint32_t file_id);
HRESULT archive_set_header(handle_t handle, void* image);

// The registry lookup of the file layer: 0 and the archive and file id when a registered
// archive holds the file; 1 (with the archive) when the path lies in an exclusive archive
// that lacks it; -1 when no archive applies. Either out may be null.
int32_t archive_find_path(handle_t* out_archive, int32_t* out_file_id, const char* path);

// A growable list of archive handles (the archives a file search looks into). Grows by half
// its capacity, rounded up to 16 entries; storage through operator new and delete.
struct archive_handle_list_t {
    handle_t* items = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    archive_handle_list_t() = default;
    ~archive_handle_list_t() { release(); }
    archive_handle_list_t(const archive_handle_list_t&) = delete;
    archive_handle_list_t& operator=(const archive_handle_list_t&) = delete;

    // False (nothing stored) when the list could not grow.
    bool push_back(handle_t handle);
    void release();
};

// "HARD" directory listing handles (type 8) of a directory inside an archive.
handle_t* archive_directory_open(handle_t* out_handle, handle_t archive, const char* path);
HRESULT archive_directory_read(archive_directory_entry_t* entry, handle_t listing);
HRESULT archive_directory_close(handle_t listing);

}  // namespace sl
}  // namespace qel
