/*
 * Answers Win32 file calls with POSIX ones. A path passes through kp_fs_path, which turns
 * separators to '/' and finds misspelt case on disk, and the result goes to lstat, open, rename
 * and the like. The Win32 calls turn errno into a last-error code with kp_fs_error, while the
 * kp_crt_ calls report through errno. Wide calls convert to UTF-8 and share the narrow code. The
 * state kept between calls is a directory search behind a handle: FindFirstFileA makes it,
 * FindNextFileA advances it and FindClose ends it.
 */
#include "platform/kovra_fs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs_internal.h"
#include "platform/kp_object.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

// Unlisted values become ERROR_GEN_FAILURE. Where a call needs a finer answer, it looks at errno
// first: CreateDirectoryA, for instance, reports ENOENT as a missing path, not a missing file.
DWORD kp_fs_error(int err)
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
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    default: return ERROR_GEN_FAILURE;
    }
}

int kp_fs_open_plain(const std::string& path, int flags, unsigned mode, struct stat* st, bool character_device)
{
    // Without O_NONBLOCK a FIFO's open waits for a writer (or reader); with it, an open for
    // writing that no one reads fails with ENXIO, as a socket's open does.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, static_cast<mode_t>(mode));
    if (fd < 0) {
        // A FIFO without a reader and a socket then give the same error as the other refused kinds
        // below.
        if (errno == ENXIO) errno = EACCES;
        return -1;
    }
    struct stat own;
    if (!st) st = &own;
    // Asks about the open descriptor and not the path, so the answer concerns the very object that
    // was opened even if the name has changed since.
    const bool status = ::fstat(fd, st) == 0;
    if (!status || !(S_ISREG(st->st_mode) || (character_device && S_ISCHR(st->st_mode)))) {
        // Chosen before close, which may overwrite errno.
        const int err = !status ? errno : S_ISDIR(st->st_mode) ? EISDIR : EACCES;
        ::close(fd);
        errno = err;
        return -1;
    }
    // O_NONBLOCK was needed only for the open; it is taken off again unless the caller asked for
    // it.
    if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

DWORD error_of(int err) { return kp_fs_error(err); }

// Returns 0 so that a BOOL call can fail in one statement. Calls that return a handle use it for
// the error code and then return INVALID_HANDLE_VALUE themselves.
BOOL fail(DWORD code)
{
    SetLastError(code);
    return 0;
}

std::string posix_path(const char* path) { return kp_fs_path(path); }

// Attributes of what lies at a POSIX path; INVALID_FILE_ATTRIBUTES when nothing does.
DWORD attributes_of(const std::string& path)
{
    struct stat st;
    // lstat looks at a link itself, so a link whose target is gone still counts as existing.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        bool dir = ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        // A link to a directory carries both bits, which is how RemoveDirectoryA and DeleteFileA
        // know to remove the link and not its target.
        return FILE_ATTRIBUTE_REPARSE_POINT | (dir ? FILE_ATTRIBUTE_DIRECTORY : 0u);
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

// Folds ASCII only; the bytes of other UTF-8 letters must match exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcard match of a whole name: '*' any run, '?' one character, letters without case.
bool wild_match(const char* pat, const char* name)
{
    // `star` is the last '*' seen and `resume` the place in the name where its run ends. On a
    // mismatch the run grows by one character and matching restarts after the star: "*ab" against
    // "aab" fails at the second 'a', moves resume to 1 and then matches. Earlier stars need no
    // retry.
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
    // Guards `next`, so two threads stepping through one search never get the same entry.
    std::mutex lock;
    std::vector<Entry> entries;
    // Index of the entry that the next FindNextFileA call returns.
    size_t next = 0;
};

void fill(WIN32_FIND_DATAA* data, const Entry& e)
{
    // Clearing first also ends the name: strncpy stops one byte short of the array, so a name that
    // is too long is cut and the last byte stays 0.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = e.attributes;
    // The size is split into two 32-bit halves: 5 GiB, 0x140000000, gives high 1 and low
    // 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(e.size);
    std::strncpy(data->cFileName, e.name.c_str(), sizeof data->cFileName - 1);
}

bool write_all(int fd, const char* p, size_t n)
{
    while (n > 0) {
        // write may take only part of the data, so the loop moves on by what was taken. An
        // interrupted call is repeated, and a result of 0 counts as failure, since looping on it
        // might never end.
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
    struct stat st;
    // The source is opened first, so a missing source neither creates nor empties the target.
    int in = kp_fs_open_plain(from, O_RDONLY | O_CLOEXEC, 0, &st);
    if (in < 0) return false;
    // O_EXCL makes the existence test part of the open itself; otherwise an existing target is
    // emptied.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : O_TRUNC);
    int out = kp_fs_open_plain(to, flags, st.st_mode & 0777);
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
            // A write that returned 0 need not have set errno, and err must not stay 0 or the copy
            // would pass as complete.
            err = errno ? errno : EIO;
            break;
        }
    }
    ::close(in);
    // Closing can report a write error that was held back, so it counts as part of the copy. An
    // earlier error takes precedence.
    if (::close(out) != 0 && err == 0) err = errno ? errno : EIO;
    // A partial target is removed, and errno is set afterwards because unlink may change it.
    if (err != 0) {
        ::unlink(to.c_str());
        errno = err;
    }
    return err == 0;
}

bool same_without_case(const char* a, const std::string& b)
{
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    // Both must end together, so "abc" does not equal "abcd".
    return !a[i] && i == b.size();
}

// The entry of `dir` (with its trailing '/', or empty for the working directory) whose name
// equals `name` without case; the first in name order when several do. Empty when none.
std::string entry_without_case(const std::string& dir, const std::string& name)
{
    std::string best;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return best;
    while (dirent* e = ::readdir(d)) {
        // Keeping the smallest name in byte order makes the result independent of the order in
        // which readdir lists entries.
        if (same_without_case(e->d_name, name) && (best.empty() || best > e->d_name)) best = e->d_name;
    }
    ::closedir(d);
    return best;
}

// Takes a path that does not exist as written component by component, replacing each name
// that is missing by an entry of the same name without case. Once a name has no such entry,
// the rest stays as written (it names something to be created, or nothing).
std::string resolve_case(const std::string& p)
{
    struct stat st;
    // A path that exists exactly as written is never replaced by another spelling, and costs just
    // one lstat.
    if (p.empty() || ::lstat(p.c_str(), &st) == 0) return p;
    std::string out;
    size_t pos = 0;
    bool resolving = true;
    while (pos <= p.size()) {
        size_t next = p.find('/', pos);
        if (next == std::string::npos) next = p.size();
        std::string name = p.substr(pos, next - pos);
        // Empty names come from a leading, doubled or trailing '/'; they are copied through like
        // "." and "..".
        if (resolving && !name.empty() && name != "." && name != "..") {
            std::string candidate = out + name;
            if (::lstat(candidate.c_str(), &st) != 0) {
                // With Data/maps on disk, "data/Maps/x.txt" becomes "Data", then "Data/maps". If
                // x.txt has no match it is kept, giving "Data/maps/x.txt". The search uses `out`,
                // the part already corrected.
                std::string found = entry_without_case(out, name);
                if (found.empty()) resolving = false;
                else name = found;
            }
        }
        out += name;
        if (next < p.size()) out += '/';
        pos = next + 1;
    }
    return out;
}

// Moves a file or directory: 0, or the errno of the failure. Without `replace` an existing
// target is never replaced (EEXIST); with it only a file target is (a directory gives
// EISDIR). Across file systems a file moves by copy and removal when `copy_allowed`.
int move_path(const std::string& f, const std::string& t, bool replace, bool copy_allowed)
{
    struct stat st;
    if (::lstat(f.c_str(), &st) != 0) return errno;
    const bool source_is_file = S_ISREG(st.st_mode);
    int r;
    if (replace) {
        struct stat target;
        if (::lstat(t.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return EISDIR;
        r = ::rename(f.c_str(), t.c_str());
    } else {
        // The kernel checks for the target and renames in one step, so a target that appears
        // meanwhile is not overwritten.
        r = ::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: look first, then rename.
            if (::lstat(t.c_str(), &st) == 0) {
                // `r` is still nonzero, so this errno is what the function returns below.
                errno = EEXIST;
            } else {
                r = ::rename(f.c_str(), t.c_str());
            }
        }
    }
    if (r == 0) return 0;
    if (errno != EXDEV) return errno;
    // Another file system: a file moves by copy and removal, a directory cannot.
    if (!copy_allowed || !source_is_file) return EXDEV;
    // Passing !replace on keeps the no-replace rule in force for the copy as well.
    if (!copy_file(f, t, !replace)) return errno;
    if (::unlink(f.c_str()) == 0) return 0;
    // If the source cannot be removed, the copy is taken back so that the file does not end up in
    // both places.
    int err = errno;
    ::unlink(t.c_str());
    return err;
}

// The full path of a path in POSIX form ('/' separators), without "." and ".." steps.
std::string full_path_of(const std::string& path)
{
    // Works on the text alone: the path need not exist, letter case is kept and links are not
    // followed. It must not be empty, since the first and last characters are read; both callers
    // reject that beforehand.
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    std::string whole = p;
    if (p[0] != '/') {
        char cwd[PATH_MAX];
        whole = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + p;
    }
    std::vector<std::string> steps;
    size_t pos = 0;
    while (pos <= whole.size()) {
        size_t next = whole.find('/', pos);
        if (next == std::string::npos) next = whole.size();
        std::string name = whole.substr(pos, next - pos);
        // A ".." at the root is dropped. From /home/u, "a/../b/" leaves the steps home, u and b.
        if (name == "..") {
            if (!steps.empty()) steps.pop_back();
        } else if (!name.empty() && name != ".") {
            steps.push_back(name);
        }
        pos = next + 1;
    }
    std::string out;
    for (const std::string& name : steps) out += "\\" + name;
    // A trailing separator in the input is kept, and a path without steps becomes the root
    // separator.
    if (out.empty() || p.back() == '/') out += "\\";
    return out;
}

// The value of an environment variable: the exact name first, then any name equal to it
// without case. False when there is none.
bool environment_value(const std::string& name, std::string* value)
{
    // POSIX names are case-sensitive, so "Path" and "PATH" may both exist; the exact one must win.
    if (const char* v = ::getenv(name.c_str())) {
        *value = v;
        return true;
    }
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq && same_without_case(std::string(static_cast<const char*>(*e), eq).c_str(), name)) {
            *value = eq + 1;
            return true;
        }
    }
    return false;
}

// Converts the UTF-16 path arguments of a wide call and runs its narrow form.
template <class F>
auto with_utf8(const char16_t* path, F call)
{
    // Null is passed on as null, so the narrow form decides what it means. Otherwise the converted
    // text lives only until `call` returns.
    if (!path) return call(nullptr);
    const std::string narrow = kp_fs_utf8(path);
    return call(narrow.c_str());
}

}  // namespace

std::string kp_fs_path(const char* path)
{
    // Null becomes the empty path, which the callers treat as naming nothing.
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return resolve_case(p);
}

std::string kp_fs_utf8(const char16_t* text)
{
    std::string out;
    for (const char16_t* s = text; s && *s; ++s) {
        uint32_t c = *s;
        // A high and a low surrogate join into one code point: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = U+1F600, written as F0 9F 98 80. Reading s[1] is in bounds because *s is not the
        // terminator.
        if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[1]) - 0xDC00);
            ++s;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form and becomes the replacement
            // character.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string kp_fs_utf16(const std::string& text)
{
    std::u16string out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.c_str());
    while (*s) {
        uint32_t c = *s;
        // The lead byte tells how many bytes follow; -1 marks one that cannot start a sequence,
        // which is replaced and skipped alone.
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0) {
            out += char16_t(0xFFFD);
            ++s;
            continue;
        }
        // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes. E2 82 AC
        // starts as 2, becomes 0x82 and ends as U+20AC.
        c &= more == 0 ? 0x7F : (0x3F >> more);
        ++s;
        bool ok = true;
        for (int i = 0; i < more; ++i) {
            // The byte that breaks a sequence is not consumed but decoded afresh: E2 82 41 gives
            // U+FFFD and then 'A'. The final 0 also fails this test, so a cut sequence never reads
            // past the text.
            if ((*s & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (*s++ & 0x3F);
        }
        if (!ok) {
            out += char16_t(0xFFFD);
        } else if (c >= 0x10000) {
            c -= 0x10000;
            // U+1F600 less 0x10000 is 0xF600; its upper bits give D83D and its low ten DE00.
            out += char16_t(0xD800 | (c >> 10));
            out += char16_t(0xDC00 | (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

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
    // stat follows a link, so a link to a file reports the file's size. Directories and dangling
    // links report 0.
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
    // A pattern seldom exists as a name, so in effect the case of its directory part is corrected
    // while the mask stays as written.
    std::string p = posix_path(pattern);
    size_t cut = p.rfind('/');
    // "x*" searches ".", "/x*" searches "/" and "a/b/x*" searches "a/b".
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
    // A directory without a match is a failure, so a search that has a handle always has a first
    // entry.
    if (search->entries.empty()) {
        fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir gives no useful order; sorting makes the results repeatable.
    std::sort(search->entries.begin(), search->entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    fill(data, search->entries[0]);
    // Entry 0 has just been delivered, so stepping starts at 1.
    search->next = 1;
    HANDLE h = kp_handle_create(search);
    // This call signals failure with INVALID_HANDLE_VALUE, so a null handle must be translated.
    return h ? h : INVALID_HANDLE_VALUE;
}

KP_API BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data)
{
    // The shared pointer keeps the search alive through this call even if another thread closes
    // the handle.
    std::shared_ptr<KpFindSearch> s = kp_handle_as<KpFindSearch>(search);
    if (!s) return 0;
    std::lock_guard<std::mutex> lock(s->lock);
    if (!data || s->next >= s->entries.size()) return fail(ERROR_NO_MORE_FILES);
    fill(data, s->entries[s->next++]);
    return 1;
}

KP_API BOOL FindClose(HANDLE search)
{
    // The type check keeps this call from closing a handle that is not a search.
    if (!kp_handle_as<KpFindSearch>(search)) return 0;
    return CloseHandle(search);
}

KP_API BOOL CreateDirectoryA(const char* path, void*)
{
    std::string p = posix_path(path);
    if (p.empty()) return fail(ERROR_PATH_NOT_FOUND);
    // Creates one level only; a missing parent gives ENOENT, reported as a missing path.
    if (::mkdir(p.c_str(), 0777) == 0) return 1;
    return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : error_of(errno));
}

KP_API BOOL RemoveDirectoryA(const char* path)
{
    std::string p = posix_path(path);
    DWORD attributes = attributes_of(p);
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(ERROR_FILE_NOT_FOUND);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return fail(ERROR_DIRECTORY);
    // A link to a directory is unlinked and its target left alone. A real directory goes through
    // rmdir, which refuses one that is not empty.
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
    // An existing target has its own code here, where kp_fs_error would give ERROR_ALREADY_EXISTS.
    return fail(errno == EEXIST ? ERROR_FILE_EXISTS : error_of(errno));
}

KP_API int32_t kp_crt_rename(const char* from, const char* to)
{
    int err = move_path(posix_path(from), posix_path(to), false, true);
    if (err == 0) return 0;
    // The Microsoft C runtime's rename reports an existing target as EACCES.
    errno = err == EEXIST ? EACCES : err;
    return -1;
}

namespace {

std::FILE* shared_open(const char* path, const char* mode, bool character_device)
{
    if (!path || !mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        errno = EINVAL;
        return nullptr;
    }
    const bool both = std::strchr(mode, '+') != nullptr;
    // "r" only reads, "r+" reads and writes an existing file, and the "w" and "a" forms also
    // create it. Truncation has to happen in this open, because fdopen does not truncate.
    int flags = O_CLOEXEC | (mode[0] == 'r' ? (both ? O_RDWR : O_RDONLY) : (both ? O_RDWR : O_WRONLY) | O_CREAT);
    if (mode[0] == 'w') flags |= O_TRUNC;
    if (mode[0] == 'a') flags |= O_APPEND;
    const int fd = kp_fs_open_plain(posix_path(path), flags, 0666, nullptr, character_device);
    if (fd < 0) {
        if (errno == EISDIR) errno = EACCES;
        return nullptr;
    }
    // Rebuilt from the first letter and the '+', so "rb+" reaches fdopen as "r+" and other letters
    // are dropped.
    char stream_mode[4] = {mode[0], both ? '+' : '\0', '\0', '\0'};
    std::FILE* file = ::fdopen(fd, stream_mode);
    if (!file) {
        // Until fdopen succeeds the descriptor is still ours to close; afterwards it belongs to
        // the stream.
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

}  // namespace

KP_API std::FILE* kp_crt_fsopen(const char* path, const char* mode) { return shared_open(path, mode, false); }

KP_API std::FILE* kp_crt_fsopen_or_device(const char* path, const char* mode) { return shared_open(path, mode, true); }

KP_API const char* kp_fs_not_a_file(const char* path)
{
    const std::string p = posix_path(path);
    struct stat st;
    // Null means a regular file, or a path that cannot be examined. Links are followed, so a link
    // to a directory is "a directory".
    if (p.empty() || ::stat(p.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a device";
}

KP_API size_t kp_fs_final_name(const char* path, char* buffer, size_t size)
{
    std::string name = path ? posix_path(path) : std::string();
    if (name.empty()) {
        errno = ENOENT;
        return 0;
    }
    for (int links = 0;; ++links) {
        struct stat st;
        // Stops at the first name that is not a link, even one that does not exist, so a dangling
        // link yields the name it points to.
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        // Up to 40 links are followed; one more is taken for a loop.
        if (links == 40) {
            errno = ELOOP;
            return 0;
        }
        std::vector<char> target(PATH_MAX);
        const ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
        if (n < 0) return 0;
        // readlink does not report truncation, so a completely filled buffer is treated as too
        // long.
        if (n == 0 || size_t(n) == target.size()) {
            errno = ENAMETOOLONG;
            return 0;
        }
        const std::string to(target.data(), size_t(n));
        const size_t cut = name.rfind('/');
        // A relative target counts from the link's own directory: /a/b/link pointing to ../c
        // becomes /a/b/../c.
        name = to[0] == '/' || cut == std::string::npos ? to : name.substr(0, cut + 1) + to;
    }
    if (!buffer || name.size() >= size) {
        errno = ENAMETOOLONG;
        return 0;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return name.size();
}

KP_API uint32_t kp_fs_link_count(const char* path)
{
    const std::string p = posix_path(path);
    struct stat st;
    // Follows links; 0 stands for a path that cannot be examined.
    return p.empty() || ::stat(p.c_str(), &st) != 0 ? 0 : uint32_t(st.st_nlink);
}

KP_API int32_t kp_fs_take_owner_and_mode(const char* to, const char* from)
{
    const std::string target = posix_path(to);
    const std::string source = posix_path(from);
    struct stat want, have;
    if (source.empty() || target.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (::stat(source.c_str(), &want) != 0 || ::stat(target.c_str(), &have) != 0) return -1;
    // The owner changed only where it differs: a temporary the user made is already his.
    if ((want.st_uid != have.st_uid || want.st_gid != have.st_gid) &&
        ::chown(target.c_str(), want.st_uid, want.st_gid) != 0)
        return -1;
    // The mode comes after the owner because chown can clear the set-user-ID and set-group-ID
    // bits.
    return ::chmod(target.c_str(), want.st_mode & 07777) == 0 ? 0 : -1;
}

KP_API BOOL MoveFileExA(const char* from, const char* to, DWORD flags)
{
    int err = move_path(posix_path(from), posix_path(to), (flags & MOVEFILE_REPLACE_EXISTING) != 0,
                        (flags & MOVEFILE_COPY_ALLOWED) != 0);
    if (err == 0) return 1;
    if (err == EEXIST) return fail(ERROR_ALREADY_EXISTS);
    // kp_fs_error has no entry for EISDIR and would report a general failure.
    if (err == EISDIR) return fail(ERROR_ACCESS_DENIED);
    return fail(error_of(err));
}

KP_API BOOL MoveFileExW(const char16_t* from, const char16_t* to, DWORD flags)
{
    // The calls are nested so that both converted strings are alive when MoveFileExA runs.
    return with_utf8(from, [&](const char* f) { return with_utf8(to, [&](const char* t) { return MoveFileExA(f, t, flags); }); });
}

KP_API BOOL PathFileExistsA(const char* path)
{
    return attributes_of(posix_path(path)) == INVALID_FILE_ATTRIBUTES ? fail(ERROR_FILE_NOT_FOUND) : 1;
}

KP_API BOOL PathFileExistsW(const char16_t* path)
{
    return with_utf8(path, [](const char* p) { return PathFileExistsA(p); });
}

KP_API DWORD GetFullPathNameA(const char* path, DWORD length, char* buffer, char** file_part)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const std::string full = full_path_of(path);
    // Success returns the length without the terminator, and a short buffer the size with it: a
    // 4-character path fits 5 and returns 4, while a length of 4 returns 5.
    if (full.size() + 1 > length || !buffer) return static_cast<DWORD>(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (file_part) {
        char* last = std::strrchr(buffer, '\\');
        *file_part = last && last[1] ? last + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
}

KP_API DWORD GetFullPathNameW(const char16_t* path, DWORD length, char16_t* buffer, char16_t** file_part)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const std::u16string full = kp_fs_utf16(full_path_of(kp_fs_utf8(path)));
    // Counted in UTF-16 units after conversion, so a letter of two UTF-8 bytes can count as one.
    if (full.size() + 1 > length || !buffer) return static_cast<DWORD>(full.size() + 1);
    std::memcpy(buffer, full.c_str(), (full.size() + 1) * sizeof(char16_t));
    if (file_part) {
        char16_t* last = nullptr;
        for (char16_t* c = buffer; *c; ++c)
            if (*c == u'\\') last = c;
        *file_part = last && last[1] ? last + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
}

KP_API DWORD ExpandEnvironmentStringsA(const char* source, char* destination, DWORD size)
{
    std::string out;
    const char* s = source ? source : "";
    while (*s) {
        const char* close = *s == '%' ? std::strchr(s + 1, '%') : nullptr;
        std::string value;
        // "%%" holds no name and stays as it is. For an unknown name only the opening '%' is
        // copied and scanning goes on, so the closing one may open another: with HOME=/u,
        // "%NO%HOME%" gives "%NO/u".
        if (close && close > s + 1 && environment_value(std::string(s + 1, close), &value)) {
            out += value;
            s = close + 1;
        } else {
            out += *s++;
        }
    }
    // The size with terminator is returned either way, so a result above `size` tells the caller
    // that nothing was written.
    const DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (destination && needed <= size) std::memcpy(destination, out.c_str(), needed);
    return needed;
}

KP_API BOOL CreateDirectoryW(const char16_t* path, void* security)
{
    return with_utf8(path, [&](const char* p) { return CreateDirectoryA(p, security); });
}

KP_API BOOL RemoveDirectoryW(const char16_t* path)
{
    return with_utf8(path, [](const char* p) { return RemoveDirectoryA(p); });
}

KP_API BOOL DeleteFileW(const char16_t* path)
{
    return with_utf8(path, [](const char* p) { return DeleteFileA(p); });
}

KP_API BOOL CopyFileW(const char16_t* source, const char16_t* target, BOOL fail_if_exists)
{
    return with_utf8(source, [&](const char* f) {
        return with_utf8(target, [&](const char* t) { return CopyFileA(f, t, fail_if_exists); });
    });
}
