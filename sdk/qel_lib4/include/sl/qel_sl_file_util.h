// SDK file utilities: a file is a small heap box holding the OS file handle.
#pragma once

#include <cstdint>

#include "sl/qel_sl.h"

namespace qel {
namespace sl {

// Created or truncated for writing; null when the system call fails.
void* file_create_for_write(const char* path);
// 0 after closing; E_FAIL for a null box or one holding INVALID_HANDLE_VALUE. Frees the box.
HRESULT file_handle_close(void* box);
// 0; E_FAIL for a null or closed box.
HRESULT file_handle_flush(void* box);
// Bytes written; 0 for a count of 0 (no call); -1 on failure.
int64_t file_handle_write(void* box, const void* data, uint32_t size);

}  // namespace sl
}  // namespace qel
