/*
 * Reads the working directory with getcwd, turns it to the Windows form and copies it out by the
 * Win32 size rule, with the wide call converting to UTF-16 first so that sizes count its own
 * units.
 */
#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/fs_internal.h"

namespace {

// The working directory in the Windows form ("\" separators); false when it cannot be had.
bool current_directory(std::string* out)
{
    std::string buffer(4096, '\0');
    while (!::getcwd(buffer.data(), buffer.size())) {
        // Only a buffer that is too small is worth another try. It doubles from 4096, and the last
        // attempt is made with 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            SetLastError(kp_fs_error(errno));
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    std::replace(buffer.begin(), buffer.end(), '/', '\\');
    *out = buffer;
    return true;
}

template <class C>
DWORD copy_out(const std::basic_string<C>& text, DWORD length, C* buffer)
{
    if (text.size() + 1 > length || !buffer) return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = C(0);
    return static_cast<DWORD>(text.size());
}

}  // namespace

KP_API DWORD GetCurrentDirectoryA(DWORD length, char* buffer)
{
    std::string dir;
    if (!current_directory(&dir)) return 0;
    return copy_out(dir, length, buffer);
}

KP_API DWORD GetCurrentDirectoryW(DWORD length, char16_t* buffer)
{
    std::string dir;
    if (!current_directory(&dir)) return 0;
    return copy_out(kp_fs_utf16(dir), length, buffer);
}
