// SDK handle table: 32-bit handles naming objects of one table in the shared state.
#pragma once

#include <cstdint>

#include "sl/qel_sl.h"

namespace qel {
namespace sl {

enum : uint32_t {
    HANDLE_TYPE_THREAD = 1,
    HANDLE_TYPE_SEMAPHORE = 2,
    HANDLE_TYPE_EVENT = 3,
    HANDLE_TYPE_FILE = 5,
    HANDLE_TYPE_ARCHIVE = 6,
};

// Writes the new handle (0 on failure) and returns out.
handle_t* handle_create(handle_t* out, void* object, uint32_t type);
// The object, or null for a stale, foreign or mistyped handle.
void* handle_get(handle_t handle, uint32_t type);
// 0 when freed; 1 for handle 0 or a slot that changed hands; E_FAIL for a bad handle.
HRESULT handle_release(handle_t handle);

}  // namespace sl
}  // namespace qel
