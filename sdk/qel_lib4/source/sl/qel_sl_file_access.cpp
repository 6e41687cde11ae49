// The file access objects: the OS file access object over the operating system's file
// calls, and the archive file access object over the registered archives with its cache of
// sixteen 2048-byte sectors and its two transfer buffers.
#include <cstring>
#include <new>

#include "platform/kovra_fs.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_string.h"
#include "qel_sl_file_internal.h"

namespace qel {

// ---- the interface ----

isl_file_access::~isl_file_access() = default;
int64_t isl_file_access::reserved_1() { return -1; }
int64_t isl_file_access::reserved_2() { return -1; }
int64_t isl_file_access::reserved_3() { return -1; }
void isl_file_access::reserved_4() {}
bool isl_file_access::reserved_5() { return true; }
void isl_file_access::reserved_6() {}

void* isl_file_access::operator new(size_t size) noexcept
{
    return sl::current_state()->allocator->allocate(static_cast<uint32_t>(size), 16);
}

void isl_file_access::operator delete(void* block)
{
    if (block) sl::current_state()->allocator->free(block);
}

namespace {

sl::file_handle_internal_t* live_record(sl::handle_t handle)
{
    sl::file_handle_internal_t* record = sl::file_handle_lookup(handle);
    return record && record->handle == handle ? record : nullptr;
}

// The system file handle a record holds, or null for a dead handle or a closed file.
HANDLE system_file(sl::handle_t handle, sl::file_handle_internal_t** out_record = nullptr)
{
    sl::file_handle_internal_t* record = live_record(handle);
    if (out_record) *out_record = record;
    if (!record) return nullptr;
    HANDLE file = reinterpret_cast<HANDLE>(record->device_word);
    return file == INVALID_HANDLE_VALUE || file == nullptr ? nullptr : file;
}

HANDLE create_file(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes)
{
    if (sl::current_state()->wide_path) {
        char16_t wide[260];
        if (!sl::file_wide_path(wide, path)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        return CreateFileW(wide, access, share, nullptr, disposition, attributes, nullptr);
    }
    return CreateFileA(path, access, share, nullptr, disposition, attributes, nullptr);
}

constexpr DWORD kFileAttributeReadonly = 0x1;

}  // namespace

// ---- the OS file access object ----

bool csl_file_access::open(const char* path, sl::handle_t handle)
{
    sl::file_handle_internal_t* record = live_record(handle);
    if (!record) return false;
    HANDLE file = create_file(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, kFileAttributeReadonly);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
        const HFILE old = _lopen(path, OF_READ);
        file = old == HFILE_ERROR ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(static_cast<intptr_t>(old));
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    record->device_word = reinterpret_cast<uint64_t>(file);
    return true;
}

bool csl_file_access::create(const char* path, sl::handle_t handle)
{
    sl::file_handle_internal_t* record = live_record(handle);
    if (!record) return false;
    HANDLE file = create_file(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) return false;
    record->device_word = reinterpret_cast<uint64_t>(file);
    return true;
}

bool csl_file_access::remove(const char* path)
{
    if (sl::current_state()->wide_path) {
        char16_t wide[260];
        return sl::file_wide_path(wide, path) && DeleteFileW(wide) != 0;
    }
    return DeleteFileA(path) != 0;
}

bool csl_file_access::close(sl::handle_t handle)
{
    sl::file_handle_internal_t* record = nullptr;
    HANDLE file = system_file(handle, &record);
    if (!file) return false;
    const BOOL closed = CloseHandle(file);
    record->device_word = static_cast<uint64_t>(-1);
    return closed != 0;
}

bool csl_file_access::exists(const char* path)
{
    if (sl::current_state()->wide_path) {
        char16_t wide[260];
        return sl::file_wide_path(wide, path) && PathFileExistsW(wide) != 0;
    }
    return PathFileExistsA(path) != 0;
}

int64_t csl_file_access::read(sl::handle_t handle, void* buffer, uint32_t count)
{
    sl::file_handle_internal_t* record = nullptr;
    HANDLE file = system_file(handle, &record);
    if (!file) return -1;
    DWORD got = 0;
    if (!ReadFile(file, buffer, count, &got, nullptr)) {
#if !KOVRA_RETAIL
        sl::print("%s() last error %x\n", "qel::csl_file_access::read", GetLastError());
#endif
        return -1;
    }
    record->position += got;
    return got;
}

int64_t csl_file_access::write(sl::handle_t handle, const void* buffer, uint32_t count)
{
    sl::file_handle_internal_t* record = nullptr;
    HANDLE file = system_file(handle, &record);
    if (!file) return -1;
    DWORD put = 0;
    if (!WriteFile(file, buffer, count, &put, nullptr)) return -1;
    record->position += put;
    return put;
}

int64_t csl_file_access::size(sl::handle_t handle)
{
    HANDLE file = system_file(handle);
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file, &size)) return -1;
    return size.QuadPart;
}

int64_t csl_file_access::seek(sl::handle_t handle, int64_t offset, int whence)
{
    sl::file_handle_internal_t* record = nullptr;
    HANDLE file = system_file(handle, &record);
    if (!file) return -1;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(file, distance, &position, whence == 0 ? FILE_BEGIN : FILE_CURRENT)) return -1;
    record->position = static_cast<uint64_t>(position.QuadPart);
    return position.QuadPart;
}

int64_t csl_file_access::read_at(sl::handle_t handle, void* buffer, uint32_t count, uint64_t position)
{
    if (position > static_cast<uint64_t>(INT64_MAX) || seek(handle, static_cast<int64_t>(position), 0) < 0)
        return -1;
    return read(handle, buffer, count);
}

// ---- the archive file access object ----

namespace {

// The sector list: entries linked by signed distances in units of 16 bytes.
using sector_t = csl_file_access_archive::sector_cache_t;

sector_t* step(sector_t* entry, int16_t distance) { return distance ? entry + distance : nullptr; }
int16_t distance(const sector_t* from, const sector_t* to) { return to ? static_cast<int16_t>(to - from) : 0; }

void list_unlink(csl_file_access_archive* self, sector_t* entry)
{
    sector_t* prev = step(entry, entry->prev);
    sector_t* next = step(entry, entry->next);
    if (prev)
        prev->next = distance(prev, next);
    else
        self->first = next;
    if (next)
        next->prev = distance(next, prev);
    else
        self->last = prev;
    entry->prev = entry->next = 0;
}

void list_push_back(csl_file_access_archive* self, sector_t* entry)
{
    entry->next = 0;
    entry->prev = distance(entry, self->last);
    if (self->last)
        self->last->next = distance(self->last, entry);
    else
        self->first = entry;
    self->last = entry;
}

void list_push_front(csl_file_access_archive* self, sector_t* entry)
{
    entry->prev = 0;
    entry->next = distance(entry, self->first);
    if (self->first)
        self->first->prev = distance(self->first, entry);
    else
        self->last = entry;
    self->first = entry;
}

}  // namespace

csl_file_access_archive::csl_file_access_archive()
    : work(nullptr), reserved_038{}, reserved_068{}, entries{}, first(nullptr), last(nullptr), transfer_a(nullptr),
      transfer_b(nullptr), reserved_190{}
{
    sl::critical_section_initialize(&sector_lock);
    sl::critical_section_initialize(&transfer_lock);
    work = static_cast<uint8_t*>(sl::kernel_memory_alloc_core(kWorkSize, 0));
    if (work) {
        transfer_a = work + kSectorSize * kSectorCount;
        transfer_b = transfer_a + kTransferSize;
    }
    for (uint32_t i = 0; i < kSectorCount; ++i) list_push_back(this, &entries[i]);
}

csl_file_access_archive::~csl_file_access_archive()
{
    if (work) sl::kernel_memory_free(work);
    work = nullptr;
    while (first) list_unlink(this, first);
    sl::critical_section_finalize(&transfer_lock);
    sl::critical_section_finalize(&sector_lock);
}

bool csl_file_access_archive::open(const char* path, sl::handle_t handle)
{
    sl::file_handle_internal_t* record = live_record(handle);
    if (!record) return false;
    sl::handle_t archive = 0;
    int32_t file_id = -1;
    if (sl::archive_find_path(&archive, &file_id, path) != 0 || file_id < 0) return false;
    record->device_word = archive;
    record->file_index = static_cast<uint32_t>(file_id);
    sl::file_flags_set(record, sl::FILE_FLAG_ARCHIVE);
    return true;
}

bool csl_file_access_archive::create(const char*, sl::handle_t) { return false; }
bool csl_file_access_archive::remove(const char*) { return false; }
bool csl_file_access_archive::close(sl::handle_t) { return true; }

bool csl_file_access_archive::exists(const char* path)
{
    int32_t file_id = -1;
    return sl::archive_find_path(nullptr, &file_id, path) == 0 && file_id >= 0;
}

int64_t csl_file_access_archive::read(sl::handle_t handle, void*, uint32_t count)
{
    sl::file_handle_internal_t* record = live_record(handle);
    if (!record) return -1;
    csl_archive* archive = sl::archive_acquire(static_cast<sl::handle_t>(record->device_word));
    if (!archive) return -1;
    const uint64_t before = record->position;
    const int64_t got = archive->read_file(handle, count);
    archive->release();
    // The archive's reader may have advanced the position itself; a read moves it once.
    if (got > 0 && record->position == before) record->position += static_cast<uint64_t>(got);
    return got;
}

int64_t csl_file_access_archive::write(sl::handle_t, const void*, uint32_t) { return -1; }

int64_t csl_file_access_archive::size(sl::handle_t handle)
{
    sl::file_handle_internal_t* record = live_record(handle);
    if (!record) return -1;
    csl_archive* archive = sl::archive_from_handle(static_cast<sl::handle_t>(record->device_word));
    return archive ? archive->get_file_size(record->file_index) : -1;
}

int64_t csl_file_access_archive::seek(sl::handle_t handle, int64_t offset, int whence)
{
    sl::file_handle_internal_t* record = live_record(handle);
    if (!record) return -1;
    record->lock.lock();
    const uint32_t flags = sl::file_flags(record);
    if ((flags & sl::FILE_FLAG_ON_MEMORY) && !(flags & sl::FILE_FLAG_COMPRESSED))
        sl::file_move_position(record, offset, whence);
    record->lock.unlock();
    return -1;
}

int64_t csl_file_access_archive::read_at(sl::handle_t handle, void* buffer, uint32_t count, uint64_t position)
{
    seek(handle, position > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(position), 0);
    return read(handle, buffer, count);
}

uint8_t* sector_cache_read(csl_file_access_archive* access, sl::handle_t handle, uint64_t sector_offset)
{
    using entry_t = csl_file_access_archive::sector_cache_t;
    if (!access || !access->work) return nullptr;
    auto buffer_of = [access](entry_t* e) {
        return access->work + csl_file_access_archive::kSectorSize * static_cast<uint32_t>(e - access->entries);
    };
    for (entry_t* e = access->first; e; e = step(e, e->next)) {
        if (e->handle == handle && e->offset == sector_offset) {
            list_unlink(access, e);
            list_push_back(access, e);
            return buffer_of(e);
        }
    }
    entry_t* e = access->last;
    if (!e) return nullptr;
    list_unlink(access, e);
    e->handle = handle;
    e->offset = sector_offset;
    uint8_t* buffer = buffer_of(e);

    sl::file_handle_internal_t* record = live_record(handle);
    bool ok = false;
    if (record) {
        record->position = sector_offset;
        if (sl::file_flags(record) & sl::FILE_FLAG_ON_MEMORY) {
            ok = sl::file_read(handle, buffer, csl_file_access_archive::kSectorSize) >= 0;
        } else if (sl::file_read_async(handle, buffer, csl_file_access_archive::kSectorSize, nullptr, 0, 0) == 0) {
            sl::file_wait(handle);
            ok = (sl::file_get_status(handle) & 0xFF) == 0;
        }
    }
    if (!ok) {
        e->handle = 0;
        e->offset = 0;
        list_push_back(access, e);
        return nullptr;
    }
    list_push_front(access, e);
    return buffer;
}

}  // namespace qel
