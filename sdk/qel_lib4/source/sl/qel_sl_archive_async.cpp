// The asynchronous archive load: the opener creates the archive and starts opening its file;
// each completion of the base file's operations runs one load step under the registry lock,
// which starts the next read or ends the load (ready or failed) and tells the caller.
//
// Every size read from the file is checked as the synchronous opener checks it: the header
// must lie inside the file and be read whole before it is normalised.
#include <cstring>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "qel_sl_archive_internal.h"

namespace qel {

namespace {

constexpr const char* kArchiveSource = "sdk/qel_lib4/source/sl/qel_sl_archive";
constexpr int kSeekCurrent = 1;

// The base file's position: what the reads so far delivered.
bool base_position_is(sl::handle_t file, int64_t expected) { return sl::file_seek(file, 0, kSeekCurrent) == expected; }

}  // namespace

// ---- load status ----

void csl_archive::load_done()
{
    step = 0;
    flags = (flags & 0xFFFF0000u) | ARCHIVE_READY;
}

void csl_archive::load_failed(int8_t code)
{
    archive_detail::close_base_file(this);
    if (header) archive_detail::allocator_or_default(allocator)->free(header);
    forget_header();
    step = 0;
    flags = (flags & 0xFFFF0000u) | ARCHIVE_FAILED | uint8_t(code);
}

bool csl_archive::load_register()
{
    if (flags & ARCHIVE_NO_REGISTER) return true;
    csl_archive_name own;
    sl::archive_name_list_t names;
    sl::archive_split_path(&own, &names, path);
    return csl_archive_directory::register_archive(this, names) == 0;
}

bool csl_archive::take_report(archive_callback_fn* out_callback, uint32_t* out_flags, void** out_user_data)
{
    if (step != 0 || !report_pending_) return false;
    report_pending_ = false;
    *out_callback = callback;
    *out_flags = flags;
    *out_user_data = user_data;
    // The archive outlives the report, and a loader giving it back meanwhile waits for the
    // report to be delivered (cancel_report) before it lets its user data go.
    ++reference_count;
    EnterCriticalSection(&report_section_);
    __atomic_store_n(&reporter_, uint64_t{GetCurrentThreadId()}, __ATOMIC_RELEASE);
    return true;
}

void csl_archive::end_report()
{
    __atomic_store_n(&reporter_, uint64_t{0}, __ATOMIC_RELEASE);
    LeaveCriticalSection(&report_section_);
    release();
}

void csl_archive::cancel_report()
{
    recursive_rwspinlock_t& lock = archive_detail::registry_lock();
    lock.lock();
    report_pending_ = false;
    const uint64_t reporter = __atomic_load_n(&reporter_, __ATOMIC_ACQUIRE);
    lock.unlock();
    // A report being delivered on another thread holds the section until it is done; the
    // thread delivering it may give the archive back from inside its own report.
    if (reporter != 0 && reporter != GetCurrentThreadId()) {
        EnterCriticalSection(&report_section_);
        LeaveCriticalSection(&report_section_);
    }
}

// ---- load steps ----

void csl_archive_on_memory::load_step(uint32_t current)
{
    const uint64_t me = handle;
    switch (current) {
    case 1: {
        // The open completed: read the whole file.
        const int64_t size = sl::file_size(base_file);
        if (size < int64_t(sizeof(archive_header_t))) return load_failed(ARCHIVE_ERROR_NOBLK);
        if (size > 0xFFFFFFF0ll) return load_failed(ARCHIVE_ERROR_EICV);
        header = static_cast<uint8_t*>(archive_detail::allocator_or_default(allocator)->allocate(uint32_t(size), 16));
        if (!header) return load_failed(ARCHIVE_ERROR_EICV);
        step = 3;
        // A refused read reports its failure through the callback.
        sl::file_read_async(base_file, header, uint32_t(size), sl::archive_io_callback, me, priority);
        return;
    }
    case 3: {
        const int64_t size = sl::file_size(base_file);
        if (size < 0 || !base_position_is(base_file, size)) return load_failed(ARCHIVE_ERROR_NOBLK);
        // The image is whole: the base file is no longer needed.
        uint8_t* image = header;
        archive_detail::close_base_file(this);
        if (attach_header(image, uint64_t(size), 0) < 0) {
            header = image;
            return load_failed(ARCHIVE_ERROR_NOBLK);
        }
        if (!load_register()) return load_failed(ARCHIVE_ERROR_NOPLAYGOENT);
        return load_done();
    }
    default: sl::check_failed(sl::check_kind::DEBUG_BREAK, kArchiveSource, 0); return;
    }
}

void csl_archive_standard::load_step(uint32_t current)
{
    const uint64_t me = handle;
    switch (current) {
    case 1: {
        // The open completed: read the first sector, which holds the header's counts.
        const int64_t size = sl::file_size(base_file);
        if (size < int64_t(kSectorSize)) return load_failed(ARCHIVE_ERROR_NOBLK);
        header = static_cast<uint8_t*>(archive_detail::allocator_or_default(allocator)->allocate(kSectorSize, 16));
        if (!header) return load_failed(ARCHIVE_ERROR_EICV);
        step = 2;
        sl::file_read_async(base_file, header, kSectorSize, sl::archive_io_callback, me, priority);
        return;
    }
    case 2: {
        const int64_t size = sl::file_size(base_file);
        if (!base_position_is(base_file, kSectorSize)) return load_failed(ARCHIVE_ERROR_NOBLK);
        const int64_t header_size = archive_detail::header_size_in_file(header, size);
        if (header_size < 0) return load_failed(ARCHIVE_ERROR_NOBLK);
        if (header_size != int64_t(kSectorSize)) {
            void* resized =
                archive_detail::allocator_or_default(allocator)->reallocate(header, uint32_t(header_size), 16);
            if (!resized) return load_failed(ARCHIVE_ERROR_EICV);
            header = static_cast<uint8_t*>(resized);
        }
        if (header_size > int64_t(kSectorSize)) {
            step = 3;
            sl::file_read_async(base_file, header + kSectorSize, uint32_t(header_size - kSectorSize),
                                sl::archive_io_callback, me, priority);
            return;
        }
        return complete_header();
    }
    case 3: {
        const int64_t header_size = sl::archive_header_size(header);
        if (!base_position_is(base_file, header_size)) return load_failed(ARCHIVE_ERROR_NOBLK);
        return complete_header();
    }
    default: sl::check_failed(sl::check_kind::DEBUG_BREAK, kArchiveSource, 0); return;
    }
}

void csl_archive_standard::complete_header()
{
    uint8_t* image = header;
    const int64_t size = sl::file_size(base_file);
    if (size < 0 || attach_header(image, uint64_t(size), base_file) < 0) {
        header = image;
        return load_failed(ARCHIVE_ERROR_NOBLK);
    }
    // A packed header (the compact form) gives back the bytes its names no longer take.
    if (!name_table) archive_detail::shrink_header(this);
    if (!load_register()) return load_failed(ARCHIVE_ERROR_NOPLAYGOENT);
    load_done();
}

// ---- opening ----

namespace sl {

void archive_io_callback(handle_t file, uint32_t status, uint64_t value)
{
    recursive_rwspinlock_t& lock = archive_detail::registry_lock();
    lock.lock();
    csl_archive* archive = archive_from_handle(handle_t(value));
    if (!archive) {
        lock.unlock();
        return;
    }
    archive->base_file = file;
    if (status & 0xFF) archive->load_failed(int8_t(status & 0xFF));
    else archive->load_step(archive->step);
    archive_callback_fn callback = nullptr;
    uint32_t flags = 0;
    void* user_data = nullptr;
    const bool report = archive->take_report(&callback, &flags, &user_data);
    lock.unlock();
    // Told outside the lock, so that the callback may use the registry (look paths up,
    // open files in the archive, release it).
    if (!report) return;
    if (callback) callback(handle_t(value), flags, user_data);
    archive->end_report();
}

handle_t* archive_load_async(handle_t* out_handle, const char* path, uint32_t flags, archive_callback_fn callback,
                             void* user_data, uint32_t priority, isl_allocator* allocator, const char* name)
{
    *out_handle = 0;
    if (!path) return out_handle;
    char archive_path[csl_archive::kPathSize];
    archive_detail::archive_path_of(archive_path, path, name);
    csl_archive_name archive_name;
    archive_name_list_t names;
    archive_split_path(&archive_name, &names, archive_path);

    csl_archive* archive = archive_detail::create_archive(flags, archive_name, archive_path);
    if (!archive) return out_handle;
    if (!archive->handle) {
        archive->release();
        return out_handle;
    }
    recursive_rwspinlock_t& lock = archive_detail::registry_lock();
    lock.lock();
    archive->callback = callback;
    archive->user_data = user_data;
    archive->priority = uint8_t((flags & ARCHIVE_VIA_FILE_CACHE) ? 5 : priority);
    archive->allocator = archive_detail::allocator_or_default(allocator);
    archive->step = 1;
    archive->flags = (flags & 0xFFFF0000u) | ARCHIVE_ASYNC | ARCHIVE_OWNS_IMAGE;
    archive->expect_report();
    const handle_t handle = archive->handle;
    const uint32_t open_priority = archive->priority;
    lock.unlock();
    *out_handle = handle;

    // The file layer serves the open through the file cache when one is set up. The open
    // may complete (and the load go on) before it returns.
    const handle_t file = file_open_async(path, archive_io_callback, handle, open_priority);
    lock.lock();
    csl_archive* still = archive_from_handle(handle);
    if (still && still->step != 0) still->base_file = file;
    lock.unlock();
    return out_handle;
}

}  // namespace sl
}  // namespace qel
