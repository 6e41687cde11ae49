#include "platform/kovra_fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kp_object.h"

namespace {

// The Windows code of a failed POSIX call.
DWORD error_of(int err)
{
    switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY: return ERROR_ACCESS_DENIED;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_GEN_FAILURE;
    }
}

BOOL fail(DWORD code)
{
    SetLastError(code);
    return 0;
}

std::string posix_path(const char* path)
{
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// Attributes of what lies at a POSIX path; INVALID_FILE_ATTRIBUTES when nothing does.
DWORD attributes_of(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        bool dir = ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        return FILE_ATTRIBUTE_REPARSE_POINT | (dir ? FILE_ATTRIBUTE_DIRECTORY : 0u);
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcard match of a whole name: '*' any run, '?' one character, letters without case.
bool wild_match(const char* pat, const char* name)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pat == '*') {
            star = pat++;
            resume = name;
        } else if (*pat == '?' || (*pat && fold(*pat) == fold(*name))) {
            ++pat;
            ++name;
        } else if (star) {
            pat = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pat == '*') ++pat;
    return *pat == '\0';
}

struct Entry {
    std::string name;
    DWORD attributes;
    uint64_t size;
};

// A directory search: its entries, read and sorted when it starts.
struct KpFindSearch : KpObject {
    std::mutex lock;
    std::vector<Entry> entries;
    size_t next = 0;
};

void fill(WIN32_FIND_DATAA* data, const Entry& e)
{
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = e.attributes;
    data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(e.size);
    std::strncpy(data->cFileName, e.name.c_str(), sizeof data->cFileName - 1);
}

bool write_all(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool copy_file(const std::string& from, const std::string& to, bool fail_if_exists)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : O_TRUNC);
    int out = ::open(to.c_str(), flags, st.st_mode & 0777);
    if (out < 0) {
        int err = errno;
        ::close(in);
        errno = err;
        return false;
    }
    int err = 0;
    char buf[64 * 1024];
    for (;;) {
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) err = errno;
        if (r <= 0) break;
        if (!write_all(out, buf, static_cast<size_t>(r))) {
            err = errno ? errno : EIO;
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0 && err == 0) err = errno ? errno : EIO;
    if (err != 0) {
        ::unlink(to.c_str());
        errno = err;
    }
    return err == 0;
}

}  // namespace

KP_API DWORD GetFileAttributesA(const char* path)
{
    DWORD attributes = attributes_of(posix_path(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) SetLastError(ERROR_FILE_NOT_FOUND);
    return attributes;
}

KP_API BOOL GetFileAttributesExA(const char* path, GET_FILEEX_INFO_LEVELS level, void* info)
{
    if (level != GetFileExInfoStandard || !info) return fail(ERROR_GEN_FAILURE);
    std::string p = posix_path(path);
    DWORD attributes = attributes_of(p);
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(ERROR_FILE_NOT_FOUND);
    struct stat st;
    uint64_t size = 0;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && ::stat(p.c_str(), &st) == 0) {
        size = static_cast<uint64_t>(st.st_size);
    }
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    out->dwFileAttributes = attributes;
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size);
    return 1;
}

KP_API HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data)
{
    if (!data) {
        fail(ERROR_GEN_FAILURE);
        return INVALID_HANDLE_VALUE;
    }
    std::string p = posix_path(pattern);
    size_t cut = p.rfind('/');
    std::string dir = cut == std::string::npos ? "." : (cut == 0 ? "/" : p.substr(0, cut));
    std::string mask = cut == std::string::npos ? p : p.substr(cut + 1);
    if (mask == "*.*") mask = "*";  // the old form that also matches names without a dot

    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : error_of(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<KpFindSearch>();
    while (dirent* e = ::readdir(d)) {
        if (!wild_match(mask.c_str(), e->d_name)) continue;
        std::string full = (dir == "/" ? "" : dir) + "/" + e->d_name;
        struct stat st;
        uint64_t size = 0;
        DWORD attributes = attributes_of(full);
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;  // gone since it was read
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && ::stat(full.c_str(), &st) == 0) {
            size = static_cast<uint64_t>(st.st_size);
        }
        search->entries.push_back({e->d_name, attributes, size});
    }
    ::closedir(d);
    if (search->entries.empty()) {
        fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(search->entries.begin(), search->entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    fill(data, search->entries[0]);
    search->next = 1;
    HANDLE h = kp_handle_create(search);
    return h ? h : INVALID_HANDLE_VALUE;
}

KP_API BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data)
{
    std::shared_ptr<KpFindSearch> s = kp_handle_as<KpFindSearch>(search);
    if (!s) return 0;
    std::lock_guard<std::mutex> lock(s->lock);
    if (!data || s->next >= s->entries.size()) return fail(ERROR_NO_MORE_FILES);
    fill(data, s->entries[s->next++]);
    return 1;
}

KP_API BOOL FindClose(HANDLE search)
{
    if (!kp_handle_as<KpFindSearch>(search)) return 0;
    return CloseHandle(search);
}

KP_API BOOL CreateDirectoryA(const char* path, void*)
{
    std::string p = posix_path(path);
    if (p.empty()) return fail(ERROR_PATH_NOT_FOUND);
    if (::mkdir(p.c_str(), 0777) == 0) return 1;
    return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : error_of(errno));
}

KP_API BOOL RemoveDirectoryA(const char* path)
{
    std::string p = posix_path(path);
    DWORD attributes = attributes_of(p);
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(ERROR_FILE_NOT_FOUND);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return fail(ERROR_DIRECTORY);
    int r = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ::unlink(p.c_str()) : ::rmdir(p.c_str());
    return r == 0 ? 1 : fail(error_of(errno));
}

KP_API BOOL DeleteFileA(const char* path)
{
    std::string p = posix_path(path);
    DWORD attributes = attributes_of(p);
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(ERROR_FILE_NOT_FOUND);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return fail(ERROR_ACCESS_DENIED);
    }
    return ::unlink(p.c_str()) == 0 ? 1 : fail(error_of(errno));
}

KP_API BOOL CopyFileA(const char* source, const char* target, BOOL fail_if_exists)
{
    if (copy_file(posix_path(source), posix_path(target), fail_if_exists != 0)) return 1;
    return fail(errno == EEXIST ? ERROR_FILE_EXISTS : error_of(errno));
}

KP_API int32_t kp_crt_rename(const char* from, const char* to)
{
    std::string f = posix_path(from);
    std::string t = posix_path(to);
    int r = ::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: look first, then rename.
        struct stat st;
        if (::lstat(t.c_str(), &st) == 0) {
            errno = EEXIST;
        } else {
            r = ::rename(f.c_str(), t.c_str());
        }
    }
    if (r != 0 && errno == EXDEV) {
        // Another file system: a file moves by copy and removal, a directory cannot.
        struct stat st;
        if (::lstat(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            errno = EXDEV;
        } else if (copy_file(f, t, true)) {
            if (::unlink(f.c_str()) == 0) return 0;
            int err = errno;
            ::unlink(t.c_str());
            errno = err;
        }
    }
    if (r != 0 && errno == EEXIST) errno = EACCES;
    return r == 0 ? 0 : -1;
}
