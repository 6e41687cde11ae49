// Placeholders of the system layer until its binding, log and archives exist.
#include <cstdio>

#include "sl/qel_sl.h"
#include "sl/qel_sl_archive.h"

namespace qel {
namespace sl {

// PENDING(sdk): no shared state is adopted yet; the module runs on its built-in state.
HRESULT attach(const library_record_t*) { return E_FAIL; }

// PENDING(sdk): nothing was adopted, so nothing is dropped.
HRESULT detach() { return E_FAIL; }

// PENDING(sdk): the log writes the formatted text to standard output unchanged.
uint32_t vprint(const char* format, va_list args)
{
    if (!format) return 0;
    int n = std::vfprintf(stdout, format, args);
    std::fflush(stdout);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// PENDING(sdk): goes through the placeholder vprint.
uint32_t print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    uint32_t n = vprint(format, args);
    va_end(args);
    return n;
}

// PENDING(sdk): no archive can be opened yet; the handle stays 0.
handle_t* archive_load_from_file(handle_t* out_handle, const char*, uint32_t, isl_allocator*, void*)
{
    if (out_handle) *out_handle = 0;
    return out_handle;
}

// PENDING(sdk): no archive is registered, so every handle is stale.
HRESULT archive_release(handle_t) { return E_FAIL; }

}  // namespace sl
}  // namespace qel
