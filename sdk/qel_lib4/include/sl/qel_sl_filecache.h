// SDK file cache: file contents kept in 256 KiB blocks keyed by file name and block index,
// living in the shared state of whoever initialised the library. The kernel memory allocator
// borrows whole blocks from it; the process that initialised the library manages it and
// preloads files and archives into it. Its start, end and file hooks are in
// qel_sl_filecache_hooks.h.
#pragma once

#include <cstdint>

#include "sl/qel_sl.h"
#include "sl/qel_sl_file.h"

namespace qel {
namespace sl {

// The list record of the pieces that make up a lent range: first and last piece.
struct filecache_piece_list_t {
    void* first;
    void* last;
};

// Lends `size` bytes (rounded up to 256 KiB), recording the pieces in the list; null when
// the cache cannot.
void* filecache_lend_memory(filecache_piece_list_t* list, uint64_t size);
// Gives a lent range back with its pieces.
void filecache_return_memory(filecache_piece_list_t* list, void* address, uint64_t size);

// ---- management ----

// Exclusion flags: without any, "*.ext" is a suffix, "dir/" a prefix, anything else exact.
enum : uint64_t {
    FILECACHE_EXCLUDE_PREFIX = 1,
    FILECACHE_EXCLUDE_CONTAINS = 2,
    FILECACHE_EXCLUDE_SUFFIX = 8,
};
// Names matching the pattern are never cached; on the initialising thread only.
void filecache_exclude_add(const char* pattern, uint64_t flags);
void filecache_exclude_clear();
// Drops every cached block of the name (taken as given).
void filecache_invalidate(const char* path);
// Aborts preloading, waits for the primary file worker to go idle and drops every block.
void filecache_flush();

struct filecache_info_t {
    uint64_t committed_base;
    uint64_t reserved;
    uint64_t committed_size;
    uint64_t available_bytes;  // blocks in the pool or cached, times 256 KiB
};
void filecache_get_info(filecache_info_t* out);

// ---- preload service (thread "qel::filecache_preload") ----

enum : uint64_t { FILECACHE_PRELOAD_LOCATE_ON_THREAD = 1 };
// Queues the filling of a file, or of an archive entry's bytes in its base file; 0 or E_FAIL.
HRESULT filecache_preload(const char* path, uint64_t flags);
// Queues loading and registering a whole archive, held until preloading is aborted; name null
// registers it under its path without the extension.
HRESULT filecache_preload_archive(const char* path, const char* name, uint64_t flags);
// Cancels every preload and unloads the preloaded archives.
void filecache_preload_abort();

struct filecache_preload_status_t {
    uint32_t count;            // commands waiting
    char path[kFilePathSize];  // path of the command in progress, empty when none
};
void filecache_get_preload_status(filecache_preload_status_t* out);

// ---- file primitives of the cache ----

// A background open (record flag 0x100) with its completion callback: device files go to the
// primary worker, archive files complete at once. *out gets the handle, 0 on failure.
HRESULT file_open_callback(handle_t* out, const char* path, file_callback_fn callback, uint64_t value,
                           uint32_t priority);
// Fills the cache with `count` bytes of an open file from its position, without copying;
// refusals are told to the callback (0x60185 not open, 0x60186 busy) and give E_FAIL.
HRESULT file_cache_fill(handle_t handle, uint32_t count, file_callback_fn callback, uint64_t value,
                        uint32_t priority);

}  // namespace sl
}  // namespace qel
