// Helpers the path functions share with the file utilities.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace qel {
namespace sl {
namespace path_detail {

// The shared state's wide-path switch: paths are UTF-8 and go to the wide system calls.
bool wide_paths();
// Copies a text (which may overlap the destination) when it fits into `size` bytes with its
// terminator; otherwise the destination receives the empty text (when size is not 0).
bool copy_fit(char* destination, uint32_t size, const char* source);
// Formats when the whole text fits; otherwise the empty text.
bool vformat_fit(char* destination, uint32_t size, const char* format, va_list args);
bool vformat_fit_w(char16_t* destination, uint32_t units, const char16_t* format, va_list args);

// The SDK source named by the checks on empty path texts.
extern const char* const kStringSource;

// The body of a variadic form: runs `call` (which reads `args`) over the arguments after
// `last` and returns its result.
#define QEL_SL_FORWARD_ARGS(last, type, call) \
    va_list args;                             \
    va_start(args, last);                     \
    type result_ = call;                      \
    va_end(args);                             \
    return result_

}  // namespace path_detail
}  // namespace sl
}  // namespace qel
