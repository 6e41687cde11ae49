// SDK file search over the registered archives and the operating system's directory.
#include "sl/qel_sl_findfile.h"

#include <cstring>
#include <new>

#include "platform/kovra_fs.h"
#include "qel_sl_archive_internal.h"
#include "qel_sl_path_internal.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_path.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_str.h"
#include "sl/qel_sl_string.h"

namespace qel {
namespace sl {

namespace {

// Units of the UTF-16 form of a path for the wide directory search: 259 and the terminator.
constexpr int32_t kWideSearchUnits = 260;

findfile_internal_t* live_search(handle_t handle)
{
    auto* r = handle ? static_cast<findfile_internal_t*>(handle_get(handle, HANDLE_TYPE_FIND_FILE)) : nullptr;
    return (r && std::memcmp(&r->tag, "HFNF", 4) == 0) ? r : nullptr;
}

// The name of an entry from a source buffer of `source_size` bytes (at most one byte less
// is taken, so that an unterminated source stays inside its buffer).
void set_name(findfile_data_t* entry, const char* name, uint32_t source_size)
{
    const uint32_t size = source_size < sizeof(entry->name) ? source_size : uint32_t(sizeof(entry->name));
    entry->name_length = text_copy_bounded(entry->name, size, name);
}

// Starts the OS search on the whole path. With the wide-path switch the path must have a
// UTF-16 form of at most 259 characters (a longer one is not cut to another name: the
// search does not start). The stand-in's narrow search takes the same UTF-8 text that its
// wide calls would be given, so both forms go through it.
HANDLE start_os_search(const char* path, WIN32_FIND_DATAA* data)
{
    if (path_detail::wide_paths() && utf8_to_utf16(nullptr, 0, path) >= kWideSearchUnits) return INVALID_HANDLE_VALUE;
    return FindFirstFileA(path, data);
}

void free_record(findfile_internal_t* r)
{
    r->close_sources();
    r->~findfile_internal_t();
    current_state()->allocator->free(r);
}

}  // namespace

findfile_internal_t::findfile_internal_t()
    : listing(0), os_search(INVALID_HANDLE_VALUE), archive_index(0), current{}, pattern{}
{
    std::memcpy(&tag, "HFNF", 4);
}

void findfile_internal_t::take_os_entry(const WIN32_FIND_DATAA& data)
{
    const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    current.kind = directory ? 2 : 1;
    current.attributes = 1;
    current.size = directory ? 0 : (uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    set_name(&current, data.cFileName, sizeof(data.cFileName));
}

bool findfile_internal_t::current_passes() const
{
    if (std::strcmp(current.name, ".") == 0 || std::strcmp(current.name, "..") == 0) return false;
    return filename_match(current.name, pattern) == 0;
}

void findfile_internal_t::close_sources()
{
    if (os_search != INVALID_HANDLE_VALUE) FindClose(os_search);
    os_search = INVALID_HANDLE_VALUE;
    if (listing) archive_directory_close(listing);
    listing = 0;
}

int32_t findfile_internal_t::process_find()
{
    // 1. The archive that holds the directory: subdirectories first, then files.
    while (listing) {
        archive_directory_entry_t entry;
        if (archive_directory_read(&entry, listing) != 0) {
            archive_directory_close(listing);
            listing = 0;
            break;
        }
        current.kind = entry.kind;
        current.attributes = entry.attributes;
        current.size = entry.size;
        set_name(&current, entry.name, sizeof(entry.name));
        if (current_passes()) return 0;
    }

    // 2. The operating system's directory. A failure other than its end is logged and the
    // next entry asked for again, a bounded number of times in a row; then the search ends
    // with an error rather than asking for ever.
    uint32_t failures = 0;
    while (os_search != INVALID_HANDLE_VALUE) {
        WIN32_FIND_DATAA data;
        if (FindNextFileA(os_search, &data)) {
            failures = 0;
            take_os_entry(data);
            if (current_passes()) return 0;
            continue;
        }
        const DWORD code = GetLastError();
        if (code == ERROR_NO_MORE_FILES) {
            FindClose(os_search);
            os_search = INVALID_HANDLE_VALUE;
            break;
        }
        print(QEL_SL_TAG "%s() error code = %08x\n", "qel::sl::findfile_internal_t::process_find", unsigned(code));
        if (++failures >= kFindFileErrorLimit) {
            FindClose(os_search);
            os_search = INVALID_HANDLE_VALUE;
            archive_index = archives.count;
            break;
        }
    }

    // 3. The archives registered at the directory, as directories. A handle that is no
    // longer a live archive is passed over.
    while (archive_index < archives.count) {
        const handle_t handle = archives.items[archive_index++];
        recursive_rwspinlock_t& lock = archive_detail::registry_lock();
        lock.lock_read();
        const csl_archive* archive = archive_from_handle(handle);
        if (archive) {
            current.kind = 2;
            current.attributes = 2 + (archive->on_memory() ? 1 : 0);
            current.size = 0;
            set_name(&current, reinterpret_cast<const char*>(archive->name.name), sizeof(archive->name.name));
        }
        lock.unlock_read();
        if (archive && current_passes()) return 0;
    }

    current.kind = 0;
    current.attributes = 0;
    current.size = ~uint64_t{0};
    current.name_length = 0;
    current.name[0] = 0;
    return -1;
}

handle_t* findfile_open(handle_t* out, const char* path)
{
    *out = 0;
    char normal[kPathSize];
    path_normalize(normal, path);
    char directory[kPathSize];
    char file_name[kPathSize];
    path_get_part(directory, sizeof(directory), normal, PATH_PART_DIRECTORY);
    path_get_part(file_name, sizeof(file_name), normal, PATH_PART_FILE_NAME);

    void* block = current_state()->allocator->allocate(sizeof(findfile_internal_t), 16);
    if (!block) return out;
    auto* r = new (block) findfile_internal_t();
    text_copy_bounded(r->pattern, sizeof(r->pattern), file_name);

    handle_t archive = 0;
    csl_archive_directory::list_directory(&archive, &r->archives, directory);
    bool found = false;
    bool listing_failed = false;
    if (archive) {
        archive_directory_open(&r->listing, archive, directory);
        listing_failed = r->listing == 0;
    } else {
        WIN32_FIND_DATAA data;
        r->os_search = start_os_search(normal, &data);
        if (r->os_search != INVALID_HANDLE_VALUE) {
            r->take_os_entry(data);
            found = r->current_passes();
        }
    }
    if (!found && !listing_failed) found = r->process_find() == 0;
    // A search without its handle is given up like one that found nothing.
    if (found && *handle_create(out, r, HANDLE_TYPE_FIND_FILE) != 0) return out;
    *out = 0;
    free_record(r);
    return out;
}

HRESULT findfile_next(findfile_data_t* entry, handle_t handle)
{
    findfile_internal_t* r = live_search(handle);
    if (!r || r->current.kind == 0) return E_FAIL;
    entry->kind = r->current.kind;
    entry->attributes = r->current.attributes;
    entry->size = r->current.size;
    entry->name_length = r->current.name_length;
    std::memcpy(entry->name, r->current.name, r->current.name_length + 1);
    r->process_find();
    return 0;
}

HRESULT findfile_close(handle_t handle)
{
    findfile_internal_t* r = live_search(handle);
    if (!r) return E_FAIL;
    r->close_sources();
    handle_release(handle);
    r->archives.release();
    free_record(r);
    return 0;
}

}  // namespace sl
}  // namespace qel
