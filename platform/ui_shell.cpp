// Shell folders and files: special and temporary folders, module file names, the absent
// version resources, file times, deleting folder trees and code-page text to UTF-16.
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/kovra_ui.h"
#include "platform/kp_object.h"
#include "platform/fs_internal.h"

namespace {

// Answers Windows-style shell and file queries from Linux sources: environment variables and the
// password entry for folders, the dynamic loader and /proc for module paths, statx for file times.
// The folder queries build their result as a string and hand it over whole or not at all through
// copy_fitting. The version functions report that nothing is there without looking at a file.
// Error reporting differs: many functions return 0 and set the last error, but SHFileOperationA
// returns the error code itself and GetTempPathA returns the size it needs.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ull;  // 1970-01-01 in 100 ns since 1601
constexpr uint64_t kFileTicksPerSecond = 10000000ull;

// Copies a text with its terminator when it fits `capacity`; otherwise writes nothing.
bool copy_fitting(const std::string& text, char* out, size_t capacity)
{
    // The terminator counts, so "/tmp" needs a capacity of 5. A null buffer fails in the same way
    // as a short one.
    if (!out || text.size() + 1 > capacity) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

std::string home_folder()
{
    // A relative or empty HOME is passed over in favour of the password entry. If neither gives an
    // absolute path the result is empty, which callers must check.
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir == '/')
        return entry->pw_dir;
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
std::string xdg_folder(const char* variable, const char* under_home)
{
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    const std::string home = home_folder();
    return home.empty() ? std::string() : home + "/" + under_home;
}

FILETIME file_time_of(const timespec& t)
{
    // Unsigned arithmetic makes times before 1970 come out right by wrapping: tv_sec = -1 takes
    // 10000000 ticks off the epoch value. Nanoseconds below one tick of 100 are dropped.
    const uint64_t value = kUnixEpochInFileTime + uint64_t(int64_t(t.tv_sec)) * kFileTicksPerSecond +
                           uint64_t(t.tv_nsec) / 100;
    return FILETIME{DWORD(value), DWORD(value >> 32)};
}

}  // namespace

KP_API BOOL SHGetSpecialFolderPathA(HWND, char* path, int csidl, BOOL create)
{
    std::string folder;
    if (csidl == CSIDL_LOCAL_APPDATA) folder = xdg_folder("XDG_DATA_HOME", ".local/share");
    else if (csidl == CSIDL_APPDATA) folder = xdg_folder("XDG_CONFIG_HOME", ".config");
    // The folder is empty for an unsupported `csidl` and also when no home folder could be found.
    if (folder.empty() || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::error_code ec;
    if (create) std::filesystem::create_directories(folder, ec);
    // A failed creation is not tested by itself; this check covers it, and also the case of a
    // plain file in the folder's place.
    if (!std::filesystem::is_directory(folder, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (!copy_fitting(folder, path, kp_max_path)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    return 1;
}

KP_API DWORD GetTempPathA(DWORD length, char* buffer)
{
    const char* value = std::getenv("TMPDIR");
    std::string folder = value && *value == '/' ? value : "/tmp";
    if (folder.back() != '/') folder += '/';
    // A short buffer yields the needed size with the terminator, success the length without it:
    // for "/tmp/" that is 6 or 5. A caller detects failure by a result greater than the length it
    // passed.
    if (!copy_fitting(folder, buffer, length)) return DWORD(folder.size() + 1);
    return DWORD(folder.size());
}

KP_API DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD length)
{
    std::string name;
    if (!module) {
        name = "/proc/self/exe";
    } else {
        Dl_info info{};
        // dladdr accepts an address anywhere inside a loaded object. Comparing with the base
        // admits only the load address itself as a module handle.
        if (!::dladdr(module, &info) || info.dli_fbase != static_cast<void*>(module)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        name = info.dli_fname && *info.dli_fname ? info.dli_fname : "/proc/self/exe";
    }
    // realpath needs room for PATH_MAX bytes when it is given a buffer.
    char resolved[PATH_MAX];
    if (!::realpath(name.c_str(), resolved)) {
        SetLastError(kp_fs_error(errno));
        return 0;
    }
    const std::string path = resolved;
    if (!buffer || length == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A short buffer gets a cut, terminated path, and the result equals `length`: with length 5,
    // "/opt/app" gives "/opt" and 5. A complete path always returns less than `length`.
    if (path.size() + 1 > length) {
        std::memcpy(buffer, path.data(), length - 1);
        buffer[length - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return length;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

KP_API DWORD GetFileVersionInfoSizeA(const char*, DWORD* handle)
{
    if (handle) *handle = 0;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
}

KP_API BOOL GetFileVersionInfoA(const char*, DWORD, DWORD, void*)
{
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
}

KP_API BOOL VerQueryValueA(const void*, const char*, void** value, UINT* length)
{
    if (value) *value = nullptr;
    if (length) *length = 0;
    return 0;
}

KP_API BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* last_access, FILETIME* last_write)
{
    auto descriptor = kp_handle_as<KpDescriptor>(file);
    if (!descriptor) return 0;
    struct statx st {};
    // The empty path with AT_EMPTY_PATH asks about the open descriptor itself, so the result does
    // not depend on the file's current name.
    if (::statx(descriptor->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        SetLastError(kp_fs_error(errno));
        return 0;
    }
    auto timespec_of = [](const statx_timestamp& t) { return timespec{time_t(t.tv_sec), long(t.tv_nsec)}; };
    // Not every file system records a birth time. The returned mask tells whether it did;
    // otherwise the time of the last status change stands in.
    if (creation) *creation = file_time_of(timespec_of((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime));
    if (last_access) *last_access = file_time_of(timespec_of(st.stx_atime));
    if (last_write) *last_write = file_time_of(timespec_of(st.stx_mtime));
    return 1;
}

KP_API BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    if (!utc || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const uint64_t value = (uint64_t(utc->dwHighDateTime) << 32) | utc->dwLowDateTime;
    // The whole seconds serve only to look up the zone offset in force at that moment, daylight
    // saving included.
    const time_t seconds = time_t((int64_t(value) - int64_t(kUnixEpochInFileTime)) / int64_t(kFileTicksPerSecond));
    tm parts{};
    if (!::localtime_r(&seconds, &parts)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The shift is applied to the full value, so fractions of a second survive. An offset of 3600
    // seconds adds 36000000000 ticks; a negative one wraps and so subtracts.
    const uint64_t shifted = value + uint64_t(int64_t(parts.tm_gmtoff) * int64_t(kFileTicksPerSecond));
    *local = FILETIME{DWORD(shifted), DWORD(shifted >> 32)};
    return 1;
}

KP_API int SHFileOperationA(SHFILEOPSTRUCTA* operation)
{
    if (!operation || operation->wFunc != FO_DELETE || !operation->pFrom) return int(ERROR_INVALID_PARAMETER);
    operation->fAnyOperationsAborted = 0;
    int result = 0;
    // The names lie one after another, each terminated, and an empty one ends the list: "a\0b\0\0"
    // deletes a, then b.
    for (const char* name = operation->pFrom; *name; name += std::strlen(name) + 1) {
        const std::string path = kp_fs_path(name);
        struct stat st;
        // lstat does not follow links, so a symbolic link with a missing target still counts as
        // present. remove_all likewise removes the link and not what it points to.
        if (::lstat(path.c_str(), &st) != 0) {
            // A failure does not stop the loop. The remaining names are still tried, and the
            // result is the code of the last one that failed.
            result = int(ERROR_FILE_NOT_FOUND);
            continue;
        }
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        if (ec) result = int(kp_fs_error(ec.value()));
    }
    return result;
}

KP_API int MultiByteToWideChar(UINT code_page, DWORD, const char* text, int length, char16_t* out, int capacity)
{
    if (!text || (code_page != CP_ACP && code_page != CP_UTF8) || length < -1 || capacity < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With length -1 the terminator is converted and counted: "ab" returns 3. With length 2 it
    // returns 2 and no terminator is written.
    const bool terminated = length == -1;
    const std::string source = terminated ? std::string(text) : std::string(text, size_t(length));
    std::u16string wide = kp_fs_utf16(source);
    if (terminated) wide.push_back(u'\0');
    // Capacity 0 asks for the needed size only, so `out` may be null here.
    if (capacity == 0) return int(wide.size());
    if (!out || wide.size() > size_t(capacity)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(wide.begin(), wide.end(), out);
    return int(wide.size());
}
