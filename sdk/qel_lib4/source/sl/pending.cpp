// Placeholders of the system layer for the parts that are not built yet: archives, the
// handle table, the log window, the file cache's lending and opening files for writing.
#include "sl/put_ctty.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_filecache.h"
#include "sl/qel_sl_handle.h"

namespace qel {
namespace sl {

// PENDING(sdk): no archive can be opened yet; the handle stays 0.
handle_t* archive_load_from_file(handle_t* out_handle, const char*, uint32_t, isl_allocator*, void*)
{
    if (out_handle) *out_handle = 0;
    return out_handle;
}

// PENDING(sdk): no archive is registered, so every handle is stale.
HRESULT archive_release(handle_t) { return E_FAIL; }

// PENDING(sdk): no handle table exists yet, so no slot is free.
handle_t* handle_create(handle_t* out, void*, uint32_t)
{
    *out = 0;
    return out;
}

// PENDING(sdk): no handle table exists yet, so no handle names an object.
void* handle_get(handle_t, uint32_t) { return nullptr; }

// PENDING(sdk): no handle table exists yet; handle 0 gives 1, any other is not valid.
HRESULT handle_release(handle_t handle) { return handle == 0 ? 1 : E_FAIL; }

// PENDING(sdk): the file cache does not exist yet, so it lends nothing.
void* filecache_lend_memory(filecache_piece_list_t*, uint64_t) { return nullptr; }

// PENDING(sdk): nothing was lent, so nothing comes back.
void filecache_return_memory(filecache_piece_list_t*, void*, uint64_t) {}

// PENDING(sdk): the platform cannot create files through the stand-in yet; the open fails.
void* file_create_for_write(const char*) { return nullptr; }

}  // namespace sl
}  // namespace qel

namespace put {

// PENDING(sdk): the log window does not exist yet; appended text is dropped.
void ctty::puts(const char*) {}
// PENDING(sdk): the log window does not exist yet; nothing to flush.
void ctty::flush() {}
// PENDING(sdk): the log window does not exist yet; no window opens.
void ctty::open_window() {}
// PENDING(sdk): the log window does not exist yet; no window to close.
void ctty::close_window() {}
// PENDING(sdk): the log window does not exist yet; it is never open.
bool ctty::is_open() { return false; }

}  // namespace put
