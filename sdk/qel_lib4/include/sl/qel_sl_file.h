// SDK file API: files opened through SDK file handles (handle type 5), whether they lie in
// a registered archive or on the host's file device. Behind each handle stands one open-file
// record in the shared state; the host's two asynchronous workers and its callback thread
// serve the requests of every module bound to that state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl.h"
#include "sl/qel_sl_lock.h"

namespace qel {

// What actually touches files on behalf of the file system. Every operation takes the
// file handle of the open-file record; an implementation keeps its own per-file word in
// the record's device word and keeps the record's position current.
class isl_file_access {
public:
    virtual ~isl_file_access();
    virtual bool open(const char* path, sl::handle_t handle) = 0;
    virtual bool create(const char* path, sl::handle_t handle) = 0;
    virtual bool remove(const char* path) = 0;
    virtual bool close(sl::handle_t handle) = 0;
    virtual bool exists(const char* path) = 0;
    // Bytes read, -1 on failure, -2 when an archive read saw its request aborted.
    virtual int64_t read(sl::handle_t handle, void* buffer, uint32_t count) = 0;
    virtual int64_t write(sl::handle_t handle, const void* buffer, uint32_t count) = 0;
    virtual int64_t size(sl::handle_t handle) = 0;
    // whence 0 from the start, otherwise from the current position.
    virtual int64_t seek(sl::handle_t handle, int64_t offset, int whence) = 0;
    virtual int64_t read_at(sl::handle_t handle, void* buffer, uint32_t count, uint64_t position) = 0;
    // Six further operations that nothing in this system calls.
    virtual int64_t reserved_1();
    virtual int64_t reserved_2();
    virtual int64_t reserved_3();
    virtual void reserved_4();
    virtual bool reserved_5();
    virtual void reserved_6();

    // Access objects live in the shared state's allocator in use.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);
};

// The OS file access object: the operating system's file calls.
class csl_file_access : public isl_file_access {
public:
    bool open(const char* path, sl::handle_t handle) override;
    bool create(const char* path, sl::handle_t handle) override;
    bool remove(const char* path) override;
    bool close(sl::handle_t handle) override;
    bool exists(const char* path) override;
    int64_t read(sl::handle_t handle, void* buffer, uint32_t count) override;
    int64_t write(sl::handle_t handle, const void* buffer, uint32_t count) override;
    int64_t size(sl::handle_t handle) override;
    int64_t seek(sl::handle_t handle, int64_t offset, int whence) override;
    int64_t read_at(sl::handle_t handle, void* buffer, uint32_t count, uint64_t position) override;
};
static_assert(sizeof(csl_file_access) == 8);

// The archive file access object: reads files of registered archives, and keeps sixteen
// 2048-byte sectors and two 256 KiB transfer buffers for the archive readers.
class csl_file_access_archive : public isl_file_access {
public:
    // One sector of the cache; links are distances in units of 16 bytes (0 for none).
    struct sector_cache_t {
        int16_t prev;
        int16_t next;
        sl::handle_t handle;  // 0 for none
        uint64_t offset;      // multiple of 2048
    };
    static_assert(sizeof(sector_cache_t) == 16);

    static constexpr uint32_t kSectorSize = 2048;
    static constexpr uint32_t kSectorCount = 16;
    static constexpr uint32_t kTransferSize = 262144;
    static constexpr uint32_t kWorkSize = 0x88000;

    csl_file_access_archive();
    ~csl_file_access_archive() override;

    bool open(const char* path, sl::handle_t handle) override;
    bool create(const char* path, sl::handle_t handle) override;
    bool remove(const char* path) override;
    bool close(sl::handle_t handle) override;
    bool exists(const char* path) override;
    int64_t read(sl::handle_t handle, void* buffer, uint32_t count) override;
    int64_t write(sl::handle_t handle, const void* buffer, uint32_t count) override;
    int64_t size(sl::handle_t handle) override;
    int64_t seek(sl::handle_t handle, int64_t offset, int whence) override;
    int64_t read_at(sl::handle_t handle, void* buffer, uint32_t count, uint64_t position) override;

    uint8_t* work;                        // 0x008 sector buffers, then the transfer buffers
    CRITICAL_SECTION sector_lock;         // 0x010
    uint8_t reserved_038[8];
    CRITICAL_SECTION transfer_lock;       // 0x040
    uint8_t reserved_068[8];
    sector_cache_t entries[kSectorCount]; // 0x070
    sector_cache_t* first;                // 0x170
    sector_cache_t* last;                 // 0x178
    uint8_t* transfer_a;                  // 0x180 work + 32768
    uint8_t* transfer_b;                  // 0x188 work + 294912
    uint8_t reserved_190[16];
};
static_assert(sizeof(csl_file_access_archive) == 416);
// The field offsets of this polymorphic class are checked by the file system tests.

// The sector at a multiple of 2048 of a file, from the cache or read into it; null when it
// could not be read. Called inside the object's sector critical section.
uint8_t* sector_cache_read(csl_file_access_archive* access, sl::handle_t handle, uint64_t sector_offset);

namespace sl {

// Completion callback: (file handle, status word, caller's value).
using file_callback_fn = void (*)(handle_t handle, uint32_t status, uint64_t value);

// Status word: bits 16-23 the operation, bits 8-15 the state, bits 0-7 the error.
enum : uint32_t {
    FILE_OP_OPEN = 1,
    FILE_OP_CREATE = 2,
    FILE_OP_CLOSE = 3,
    FILE_OP_READ = 4,
    FILE_OP_WRITE = 5,
    FILE_OP_PRELOAD = 6,

    FILE_STATE_READY = 1,
    FILE_STATE_PENDING = 2,
    FILE_STATE_BUSY = 3,
    FILE_STATE_ABORT = 4,

    FILE_ERR_NOERROR = 0x00,
    FILE_ERR_UNKNOWN = 0x80,
    FILE_ERR_NOEXISTFILE = 0x81,
    FILE_ERR_TOOMANYFILES = 0x82,
    FILE_ERR_ALREADYOPENED = 0x83,
    FILE_ERR_CANNOTOPEN = 0x84,
    FILE_ERR_NOTOPENED = 0x85,
    FILE_ERR_NOTREADY = 0x86,
    FILE_ERR_READERROR = 0x87,
    FILE_ERR_WRITEERROR = 0x88,
    FILE_ERR_ABORT = 0x89,
};

constexpr uint32_t file_status(uint32_t operation, uint32_t state, uint32_t error)
{
    return operation << 16 | state << 8 | error;
}

// Flags of an open-file record.
enum : uint32_t {
    FILE_FLAG_ARCHIVE = 0x1,
    FILE_FLAG_BUSY = 0x4,
    FILE_FLAG_ON_MEMORY = 0x10,
    FILE_FLAG_COMPRESSED = 0x20,
    FILE_FLAG_READ = 0x40,
    FILE_FLAG_WRITE = 0x80,
    FILE_FLAG_BACKGROUND = 0x100,
    FILE_FLAG_UNCHUNKED = 0x200,
    FILE_FLAG_MARKER = 0x400,
    FILE_FLAG_CANCELLED = 0x4000000,
    FILE_FLAG_RELEASE_AFTER_CALLBACK = 0x8000000,
    FILE_FLAG_CALLBACK_PENDING = 0x10000000,
    FILE_FLAG_CANCEL_WAITING = 0x20000000,
    FILE_FLAG_IN_CALLBACK = 0x40000000,
    FILE_FLAG_IN_USE = 0x80000000,
};

constexpr uint32_t kFilePathSize = 1040;

// The open-file record behind a file handle; host and modules share these records.
struct file_handle_internal_t {
    // Delivers a completion of `method` (0 open ... 4 write) with the status word.
    void callback(uint32_t method, uint32_t status);

    uint8_t reserved_000[48];
    uint64_t device_word;        // 0x030 archive handle, or the device's own word
    uint64_t position;           // 0x038
    handle_t handle;             // 0x040 0 while free
    char path[kFilePathSize];    // 0x044
    uint8_t reserved_454[4];
    uint32_t flags;              // 0x458
    uint32_t request_size;       // 0x45C
    uint32_t file_index;         // 0x460
    uint32_t device_error;       // 0x464
    handle_t event;              // 0x468 manual-reset completion event
    handle_t base_file;          // 0x46C
    uint64_t base_offset;        // 0x470
    void* buffer;                // 0x478
    void* cache_entry;           // 0x480
    uint64_t transferred;        // 0x488
    uint64_t size_limit;         // 0x490
    file_callback_fn callback_fn;  // 0x498
    uint64_t callback_value;     // 0x4A0
    uint64_t callback_thread;    // 0x4A8
    uint32_t method;             // 0x4B0
    uint32_t request_index;      // 0x4B4 index + 1 of the worker request, 0 for none
    uint32_t status;             // 0x4B8
    rwspinlock_t lock;           // 0x4BC
    uint8_t reserved_4c0[16];
};
static_assert(sizeof(file_handle_internal_t) == 1232);
static_assert(offsetof(file_handle_internal_t, device_word) == 0x030);
static_assert(offsetof(file_handle_internal_t, position) == 0x038);
static_assert(offsetof(file_handle_internal_t, handle) == 0x040);
static_assert(offsetof(file_handle_internal_t, path) == 0x044);
static_assert(offsetof(file_handle_internal_t, flags) == 0x458);
static_assert(offsetof(file_handle_internal_t, request_size) == 0x45C);
static_assert(offsetof(file_handle_internal_t, file_index) == 0x460);
static_assert(offsetof(file_handle_internal_t, device_error) == 0x464);
static_assert(offsetof(file_handle_internal_t, event) == 0x468);
static_assert(offsetof(file_handle_internal_t, base_file) == 0x46C);
static_assert(offsetof(file_handle_internal_t, base_offset) == 0x470);
static_assert(offsetof(file_handle_internal_t, buffer) == 0x478);
static_assert(offsetof(file_handle_internal_t, cache_entry) == 0x480);
static_assert(offsetof(file_handle_internal_t, transferred) == 0x488);
static_assert(offsetof(file_handle_internal_t, size_limit) == 0x490);
static_assert(offsetof(file_handle_internal_t, callback_fn) == 0x498);
static_assert(offsetof(file_handle_internal_t, callback_value) == 0x4A0);
static_assert(offsetof(file_handle_internal_t, callback_thread) == 0x4A8);
static_assert(offsetof(file_handle_internal_t, method) == 0x4B0);
static_assert(offsetof(file_handle_internal_t, request_index) == 0x4B4);
static_assert(offsetof(file_handle_internal_t, status) == 0x4B8);
static_assert(offsetof(file_handle_internal_t, lock) == 0x4BC);

// ---- file system start and end (run by the process that initialises the library) ----
HRESULT file_system_initialize(uint32_t record_count, uint64_t cache_size);
void file_system_finalize();

// ---- synchronous operations ----
handle_t file_open(const char* path);
handle_t file_creat(const char* path);
int64_t file_read(handle_t handle, void* buffer, uint32_t count);
int64_t file_write(handle_t handle, const void* buffer, uint32_t count);
int64_t file_seek(handle_t handle, int64_t offset, int whence);
int64_t file_size(handle_t handle);
HRESULT file_close(handle_t handle);
bool file_exists(const char* path);
bool file_remove(const char* path);
bool directory_create(const char* path);
bool directory_remove(const char* path);

// ---- asynchronous operations (priority 0 first served ... 5 last) ----
handle_t file_open_async(const char* path, file_callback_fn callback, uint64_t value, uint32_t priority);
HRESULT file_open_async_ex(handle_t* out, const char* path, file_callback_fn callback, uint64_t value,
                           uint32_t priority);
handle_t file_creat_async(const char* path, file_callback_fn callback, uint64_t value, uint32_t priority);
HRESULT file_read_async(handle_t handle, void* buffer, uint32_t count, file_callback_fn callback, uint64_t value,
                        uint32_t priority);
HRESULT file_write_async(handle_t handle, const void* buffer, uint32_t count, file_callback_fn callback,
                         uint64_t value, uint32_t priority);
HRESULT file_close_async(handle_t handle, file_callback_fn callback, uint64_t value, uint32_t priority);
uint32_t file_get_status(handle_t handle);
HRESULT file_wait(handle_t handle);
HRESULT file_cancel(handle_t handle);
bool file_is_cancelling(handle_t handle);
HRESULT file_status_format(char* buffer, uint32_t size, handle_t handle, uint32_t status);
HRESULT file_status_format(char* buffer, handle_t handle, uint32_t status);

// ---- per-handle settings and queries ----
uint32_t file_get_kind(handle_t handle);  // 0 dead, 1 device, 2 archive, 3 archive in memory
const char* file_get_path(handle_t handle);
void file_set_unchunked(handle_t handle);
bool file_is_unchunked(handle_t handle);
void file_set_marker(handle_t handle);
void file_clear_marker(handle_t handle);
bool file_has_marker(handle_t handle);
void file_set_device_error(handle_t handle, uint32_t code);
uint32_t file_get_device_error(handle_t handle);
isl_file_access* file_access_get();
isl_file_access* file_access_set(isl_file_access* access);

// A copy of what a worker is carrying out.
struct file_request_info_t {
    uint64_t size;
    uint64_t transferred;
    uint32_t status;
    uint32_t flags;
    char path[kFilePathSize];
};
HRESULT file_get_current_request(file_request_info_t* out, bool archive_worker);
// The asynchronous work not yet done, as the shared state shows it: records busy or with a
// callback pending or running, requests out of either worker's free list and completions in
// the callback queue (one piece of work may be counted more than once). 0 means no read is on
// its way and every status reads as final; a host that waits for 0 at each frame's end has
// every read finish in the frame that asked for it, whatever the machine's load. Nothing is
// counted in the shared state itself.
uint32_t file_work_in_flight();

void file_log_enable(bool enable);
void file_cache_log_enable(bool enable);
// The observer: a callable object of four 64-bit words whose first word points to its table
// of operations; the first operation is called with (handle, name, count, path) by reference.
struct file_log_observer_t {
    struct ops_t {
        void (*call)(file_log_observer_t* self, const handle_t& handle, const char* const& name,
                     const uint32_t& count, const char* const& path);
    };
    const ops_t* ops;
    uint64_t words[3];
};
static_assert(sizeof(file_log_observer_t) == 32);
void file_log_set_observer(const file_log_observer_t* observer);

// ---- record-level operations of the file subsystem ----
file_handle_internal_t* file_handle_create(const char* path);
void file_handle_release(file_handle_internal_t* record);
file_handle_internal_t* file_handle_lookup(handle_t handle);
void file_handle_bind_archive(file_handle_internal_t* record, handle_t archive, uint32_t file_index);
void file_handle_set_callback(file_handle_internal_t* record, uint32_t method, file_callback_fn callback,
                              uint64_t value);
void file_handle_begin_io(file_handle_internal_t* record);
void file_handle_end_io(file_handle_internal_t* record);
void file_handle_wait_io(file_handle_internal_t* record);
bool file_handle_is_busy(file_handle_internal_t* record);
void file_handle_set_path(file_handle_internal_t* record, const char* path);

// ---- SDK semaphores and events (handle types 2 and 3) ----
handle_t* semaphore_create(handle_t* out, int32_t initial_count);
void semaphore_destroy(handle_t handle);
void semaphore_release(handle_t handle, int32_t count);
// Waits on an SDK semaphore without limit.
void semaphore_wait(handle_t handle);
handle_t* event_create(handle_t* out, bool signalled);
void event_destroy(handle_t handle);

}  // namespace sl
}  // namespace qel
