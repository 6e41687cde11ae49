// File utilities over a file box (an 8-byte heap box holding the OS file handle): writing,
// flushing and closing, which the SDK log runs on its log file.
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_memory.h"

namespace qel {
namespace sl {

namespace {

HANDLE handle_of(void* box) { return box ? *static_cast<HANDLE*>(box) : INVALID_HANDLE_VALUE; }

}  // namespace

HRESULT file_handle_close(void* box)
{
    if (!box) return E_FAIL;
    const HANDLE handle = handle_of(box);
    HRESULT result = E_FAIL;
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        result = S_OK;
    }
    mem_free(box);
    return result;
}

HRESULT file_handle_flush(void* box)
{
    const HANDLE handle = handle_of(box);
    if (handle == INVALID_HANDLE_VALUE) return E_FAIL;
    FlushFileBuffers(handle);
    return S_OK;
}

int64_t file_handle_write(void* box, const void* data, uint32_t size)
{
    if (size == 0) return 0;
    const HANDLE handle = handle_of(box);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    DWORD written = 0;
    if (!WriteFile(handle, data, size, &written, nullptr)) return -1;
    return written;
}

}  // namespace sl
}  // namespace qel
