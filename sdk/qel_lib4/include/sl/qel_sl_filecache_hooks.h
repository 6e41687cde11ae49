// The file cache as the file system sees it: its start and end, and the hooks that the
// open-file records run when files are opened, created, closed and read.
#pragma once

#include <cstdint>

#include "sl/qel_sl.h"

namespace qel {
namespace sl {

struct file_handle_internal_t;

// 1 for size 0 (no cache), 0 when active, E_FAIL when the memory could not be had.
HRESULT filecache_initialize(uint64_t size);
void filecache_finalize();
// Ends the preload service; before the cache's end.
void filecache_preload_finalize();

// Name-entry reference of a record opened on the file device.
void cache_open(file_handle_internal_t* record);
// Releases the record's name-entry reference.
void cache_close(file_handle_internal_t* record);
// Drops every cached block of the record's path (after a create).
void cache_invalidate(file_handle_internal_t* record);
// One piece of the record's read (copying into its buffer when `copy`); bytes, or -1.
int64_t cache_read(file_handle_internal_t* record, bool copy);

}  // namespace sl
}  // namespace qel
