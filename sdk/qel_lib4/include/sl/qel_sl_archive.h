// SDK archive registry: "PARC" archives searched before the host's file device.
#pragma once

#include <cstdint>

#include "sl/qel_sl.h"

namespace qel {

class isl_allocator;

namespace sl {

// Reads the archive header, checks "PARC" and registers the archive; writes its handle
// (type 6) to *out_handle, or 0 when the file is missing or not an archive. Returns out_handle.
handle_t* archive_load_from_file(handle_t* out_handle, const char* path, uint32_t access_flags,
                                 isl_allocator* allocator, void* reserved);
// Releases a registered archive; E_FAIL for a stale handle (0 included).
HRESULT archive_release(handle_t handle);

}  // namespace sl
}  // namespace qel
