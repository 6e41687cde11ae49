// SDK file search: the entries of one directory that match a wildcard pattern, taken from the
// registered archives and the operating system's directory, through handles of type 7
// ("FindFile"). A directory that an archive holds is listed from that archive (its
// subdirectories, then its files); any other directory from the operating system. Then come
// the archives registered at the directory, as directories.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl.h"
#include "sl/qel_sl_archive.h"

struct WIN32_FIND_DATAA;

namespace qel {
namespace sl {

// One directory entry.
struct findfile_data_t {
    uint32_t kind;         // 1 file, 2 directory; 0 when the search is finished
    uint32_t attributes;   // 1 for the OS directory; 2 for archives, plus 1 for one held in memory
    uint64_t size;         // 0 for directories; all bits set after the last entry
    uint32_t name_length;  // bytes
    char name[1040];
};
static_assert(offsetof(findfile_data_t, attributes) == 4);
static_assert(offsetof(findfile_data_t, size) == 8);
static_assert(offsetof(findfile_data_t, name_length) == 16);
static_assert(offsetof(findfile_data_t, name) == 20);

// Consecutive failures of the OS directory read (other than its end) after which the search
// gives up and ends with an error.
constexpr uint32_t kFindFileErrorLimit = 8;

// The record behind a search handle (16-byte aligned, from the shared state's allocator).
struct findfile_internal_t {
    findfile_internal_t();
    findfile_internal_t(const findfile_internal_t&) = delete;
    findfile_internal_t& operator=(const findfile_internal_t&) = delete;

    // Moves to the next entry that passes the filter: 0, or a negative result when every
    // source is exhausted (or the OS directory read kept failing); the current entry then
    // reads as finished.
    int32_t process_find();
    // Takes an entry of the OS directory as the current entry.
    void take_os_entry(const WIN32_FIND_DATAA& find_data);
    // False for "." and ".." and for names that do not match the pattern.
    bool current_passes() const;
    // Closes the OS search and the archive listing.
    void close_sources();

    uint32_t tag;                     // "HFNF"
    handle_t listing;                 // "HARD" listing of the archive that holds the directory; 0 for none
    HANDLE os_search;                 // INVALID_HANDLE_VALUE when none is open
    uint32_t archive_index;           // next entry of the archive list
    archive_handle_list_t archives;   // the archives registered at the directory
    findfile_data_t current;          // what the next findfile_next hands out
    char pattern[1040];               // the file-name part of the searched path
};
static_assert(offsetof(findfile_internal_t, listing) == 4);
static_assert(offsetof(findfile_internal_t, os_search) == 8);
static_assert(offsetof(findfile_internal_t, archive_index) == 16);
static_assert(offsetof(findfile_internal_t, archives) == 24);

// Starts a search of a path whose last component is a pattern, positioned on the first
// matching entry; writes the handle, or 0 when nothing matches or the search cannot start.
// Returns out.
handle_t* findfile_open(handle_t* out, const char* path);
// 0 and the current entry, then the search moves on; E_FAIL when it is finished or the
// handle is not a live search.
HRESULT findfile_next(findfile_data_t* entry, handle_t handle);
// Ends the search and frees its record; E_FAIL for a handle that is not a live search.
HRESULT findfile_close(handle_t handle);

}  // namespace sl
}  // namespace qel
