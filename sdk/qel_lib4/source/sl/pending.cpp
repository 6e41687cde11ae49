// Placeholders of the system layer for the parts that are not built yet: the file cache's
// lending.
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_filecache.h"
#include "sl/qel_sl_filecache_hooks.h"

namespace qel {
namespace sl {

// PENDING(filecache): the file cache does not exist yet, so it lends nothing.
void* filecache_lend_memory(filecache_piece_list_t*, uint64_t) { return nullptr; }

// PENDING(filecache): nothing was lent, so nothing comes back.
void filecache_return_memory(filecache_piece_list_t*, void*, uint64_t) {}

// PENDING(loadbuffer): load buffers do not exist yet, so none is made.
csl_buffer* buffer_create(uint32_t, uint32_t, isl_allocator*) { return nullptr; }

// PENDING(loadbuffer): no load buffer is ever made, so none is released.
int32_t buffer_release(csl_buffer*) { return 0; }

// PENDING(filecache): there is no file cache to start; as for a cache of size 0.
HRESULT filecache_initialize(uint64_t) { return 1; }
// PENDING(filecache): no file cache was started, so there is nothing to end.
void filecache_finalize() {}
// PENDING(filecache): no preload service runs, so there is nothing to end.
void filecache_preload_finalize() {}
// PENDING(filecache): without a cache no name entry is made; the record keeps none.
void cache_open(file_handle_internal_t*) {}
// PENDING(filecache): no record holds a name entry, so there is none to release.
void cache_close(file_handle_internal_t*) {}
// PENDING(filecache): nothing is cached, so nothing is dropped.
void cache_invalidate(file_handle_internal_t*) {}
// PENDING(filecache): never reached without a name entry; reports a failed read.
int64_t cache_read(file_handle_internal_t*, bool) { return -1; }

}  // namespace sl
}  // namespace qel
