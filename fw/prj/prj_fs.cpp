#include "fw/prj/prj_fs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "fw/prj/prj_assert.h"
#include "platform/kovra_fs.h"
#include "port/flpt.h"

namespace prj {
namespace {

const char* const kSeparators = ":/\\";

// The form the Windows file functions are given.
std::string windows_path(const std::string& path)
{
    std::string p = path;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

// Presence and size come from the file platform layer, which also looks into the registered
// archives.
bool path_present(const std::string& path) { return flpt_stat_path(path.c_str(), nullptr) == 1; }

bool path_file_size(const std::string& path, int64_t* size)
{
    uint64_t bytes = 0;
    if (flpt_get_fsize_path(path.c_str(), &bytes) != 1) return false;
    *size = static_cast<int64_t>(bytes);
    return true;
}

// Directory creation goes through the file platform layer: a directory that is already there
// counts as made; a file in its place does not.
bool make_one_dir(const std::string& path) { return flpt_mkdir(path.c_str()) == 1; }

struct DirEntry {
    std::string name;
    DWORD attributes;
};

// Every entry the search reports, in its order.
std::vector<DirEntry> read_dir(const std::string& search)
{
    std::vector<DirEntry> entries;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(search.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return entries;
    do {
        entries.push_back({data.cFileName, data.dwFileAttributes});
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return entries;
}

// Removes what lies beneath dir, then dir itself. Links are removed, never followed, and
// "." and ".." are never joined to dir. On failure names the first path left behind.
bool remove_tree(const std::string& dir, std::string& failed)
{
    for (const DirEntry& e : read_dir(dir + "/*")) {
        if (e.name == "." || e.name == "..") continue;
        std::string child = dir + "/" + e.name;
        bool removed;
        if ((e.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(e.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            removed = remove_tree(child, failed);
        } else if (e.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            removed = RemoveDirectoryA(child.c_str());
        } else {
            removed = DeleteFileA(child.c_str());
        }
        if (!removed) {
            if (failed.empty()) failed = child;
            return false;
        }
    }
    if (RemoveDirectoryA(dir.c_str())) return true;
    if (failed.empty()) failed = dir;
    return false;
}

int32_t rename_reported(const char* operation, const std::string& from, const std::string& to)
{
    if (kp_crt_rename(from.c_str(), to.c_str()) == 0) return 0;
    int error = errno;
    std::perror(operation);
    print("Error:%s: std::rename failed(%d) [%s] [%s]\n", operation, error, from.c_str(),
          to.c_str());
    return -1;
}

}  // namespace

std::string fs_dir_name(const std::string& path)
{
    size_t cut = path.find_last_of(kSeparators);
    if (cut == std::string::npos) return std::string();
    if (cut + 1 == path.size()) return path;
    return path.substr(0, cut);
}

std::string fs_file_name(const std::string& path)
{
    size_t cut = path.find_last_of(kSeparators);
    if (cut == std::string::npos) return path;
    return path.substr(cut + 1);
}

std::string fs_file_ext(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    if (path.find_first_of(kSeparators, dot) != std::string::npos) return std::string();
    return path.substr(dot);
}

std::string fs_file_stem(const std::string& path)
{
    std::string name = fs_file_name(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool file_exists(const std::string& path) { return path_present(path); }

int64_t fs_file_size(const std::string& path)
{
    int64_t size = 0;
    return path_file_size(path, &size) ? size : -1;
}

bool fs_is_dir(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(windows_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool fs_is_file(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(windows_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool fs_is_valid_path(const std::string& path)
{
    // A constant: a string built at first use would hold a module heap block past the module's stop.
    constexpr std::string_view allowed = "./-_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (path.empty()) return false;
    if (path.find_first_not_of(allowed) != std::string::npos) return false;
    return path[0] != '-' && path[0] != '+';
}

bool fs_check_path(const std::string& path, const char* caller)
{
    if (fs_is_valid_path(path)) return true;
    print("%s:Error: Invalid path name [%s].\n", caller, path.c_str());
    return false;
}

int32_t fs_make_dir(const std::string& path, uint32_t flags)
{
    std::string dir = path;
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    if (!(flags & 1)) return make_one_dir(dir) ? 0 : -1;
    if (dir.empty()) return 0;
    // A leading '/' of an absolute path is not a cut point.
    for (size_t i = 1; i < dir.size(); ++i) {
        if (dir[i] == '/' && !make_one_dir(dir.substr(0, i))) return -1;
    }
    return make_one_dir(dir) ? 0 : -1;
}

int32_t fs_make_dirs(const std::string& path) { return fs_make_dir(path, 1); }

int32_t fs_rename_file(const std::string& from, const std::string& to)
{
    return rename_reported("prj::fs_rename_file", from, to);
}

int32_t fs_rename_dir(const std::string& from, const std::string& to)
{
    return rename_reported("prj::fs_rename_dir", from, to);
}

int32_t fs_copy_file(const std::string& source, const std::string& target)
{
    std::string temporary = target + ".fs_copy_file.tmp";
    if (!CopyFileA(source.c_str(), temporary.c_str(), 0)) {
        print("Error:%s: Couldn't copy [%s] [%s]\n", "prj::fs_copy_file", source.c_str(),
              temporary.c_str());
        return -1;
    }
    if (rename_reported("prj::fs_rename_file", temporary, target) != 0) {
        DeleteFileA(temporary.c_str());
        return -1;
    }
    return 0;
}

int32_t fs_remove_dir(const std::string& path, uint32_t)
{
    size_t last = path.find_last_not_of('/');
    if (last == std::string::npos) {
        print("Error:%s: Dir is root \"%s\"", "prj::fs_remove_dir", path.c_str());
        return -1;
    }
    std::string dir = path.substr(0, last + 1);
    // The last name decides what goes: "x/.." or "x/." would take a parent or the
    // directory from under its own path, and a name ending in '\\' leaves nothing to name.
    size_t cut = dir.find_last_of("/\\");
    std::string leaf = cut == std::string::npos ? dir : dir.substr(cut + 1);
    if (leaf.empty()) {
        print("Error:%s: Dir is root \"%s\"", "prj::fs_remove_dir", path.c_str());
        return -1;
    }
    if (leaf == "." || leaf == "..") {
        print("Error:%s: Couldn't remove directory '.' or '..' [%s]\n", "prj::fs_remove_dir",
              dir.c_str());
        return -1;
    }
    DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        print("Error:%s: Not a directory [%s]\n", "prj::fs_remove_dir", dir.c_str());
        return -1;
    }
    std::string failed;
    bool removed = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? RemoveDirectoryA(dir.c_str())
                                                               : remove_tree(dir, failed);
    if (removed) return 0;
    print("Error:%s: Couldn't remove [%s]\n", "prj::fs_remove_dir",
          failed.empty() ? dir.c_str() : failed.c_str());
    return -1;
}

int32_t fs_remove_dir(const std::string& path) { return fs_remove_dir(path, 3); }

int32_t fs_list_dir(const std::string& dir, const std::string& pattern,
                    std::vector<std::string>& list)
{
    std::string base = windows_path(dir);
    const char* separator = (!base.empty() && base.back() == '\\') ? "" : "\\";
    for (const DirEntry& e : read_dir(base + separator + pattern)) {
        if (e.name != ".svn") list.push_back(base + separator + e.name);
    }
    return 0;
}

int32_t fs_list_dir(const std::string& dir, std::vector<std::string>& list)
{
    return fs_list_dir(dir, "*", list);
}

std::string not_a_file_cause(const char* path)
{
    const char* kind = kp_fs_not_a_file(path);
    if (!kind) return std::string();
    const std::string cause = std::string("it is ") + kind;
    return std::string_view(kind) == "a directory" ? cause : cause + ", not a file";
}

std::string file_failure_cause(const char* path, int err)
{
    std::string cause = not_a_file_cause(path);
    if (!cause.empty()) return cause;
    if (err == EACCES || err == EPERM) return "permission denied";
    cause = std::strerror(err);
    if (!cause.empty()) cause[0] = char(std::tolower(static_cast<unsigned char>(cause[0])));
    return cause;
}

bool close_written(std::FILE* file, bool written, int* err)
{
    if (std::fclose(file) != 0 && written) {
        *err = errno;
        return false;
    }
    return written;
}

int32_t write_beside(const std::string& path, bool replace, bool (*put)(std::FILE* file, const void* content),
                     const void* content, WriteFailure* failure)
{
    // The cause is that of what stands at `at` (by default the name that failed).
    const auto failed = [&](int32_t result, const std::string& named, int err, const std::string* at = nullptr) {
        if (failure) *failure = {named, file_failure_cause((at ? *at : named).c_str(), err)};
        return result;
    };
    std::string name = path;
    if (replace) {
        // Through its links to the file they name: the link is kept, its file replaced.
        char final_name[4096];
        const size_t length = kp_fs_final_name(path.c_str(), final_name, sizeof final_name);
        if (length == 0) return failed(kWriteNotOpened, path, errno);
        name.assign(final_name, length);
        // What stands at the name but is no file (a directory, a FIFO, a device) is not replaced.
        if (!not_a_file_cause(name.c_str()).empty()) return failed(kWriteNotOpened, path, 0);
    }
    // The file written in place, as the open of the name for writing would: where no file can
    // be made beside it, or the one made cannot stand for it.
    const auto write_in_place = [&] {
        std::FILE* file = kp_crt_fsopen(name.c_str(), "wb");
        if (!file) return failed(kWriteNotOpened, path, errno);
        const bool written = put(file, content);
        int err = errno;
        return close_written(file, written, &err) ? int32_t(kWrittenWhole) : failed(kWriteFailed, path, err, &name);
    };
    const bool old_file = replace && fs_is_file(name);
    if (old_file) {
        // A file that may not be written is not: its open for writing is tried, changing nothing.
        std::FILE* old = kp_crt_fsopen(name.c_str(), "ab");
        if (!old) return failed(kWriteNotOpened, path, errno);
        // Nothing was written through it: its close has no bytes to lose.
        (void)std::fclose(old);
        // A file with other names keeps them all: a file renamed over it would take this name
        // only, the others keeping the old bytes.
        if (kp_fs_link_count(name.c_str()) > 1) return write_in_place();
    }
    const auto refused = [](int err) { return err == EACCES || err == EPERM; };
    const std::string temporary = name + ".tmp";
    std::FILE* file = kp_crt_fsopen(temporary.c_str(), "wb");
    if (!file) {
        const int err = errno;
        // A directory that may not be written, with nothing at the temporary's name.
        if (replace && refused(err) && GetFileAttributesA(temporary.c_str()) == INVALID_FILE_ATTRIBUTES)
            return write_in_place();
        return failed(kWriteNotOpened, temporary, err);
    }
    // The temporary takes the old file's owner, group and permissions before it holds a byte.
    // Where it may not (another user's file, a group the user is not in), the file is written
    // in place, keeping them, as its open for writing did: a file renamed over it would hand it
    // to this user, and those who shared it might no longer read or write it.
    if (old_file && kp_fs_take_owner_and_mode(temporary.c_str(), name.c_str()) != 0) {
        // The temporary holds no byte yet and goes: its close has nothing to lose.
        (void)std::fclose(file);
        std::remove(temporary.c_str());
        return write_in_place();
    }
    const bool written = put(file, content);
    int err = errno;
    if (!close_written(file, written, &err)) {
        std::remove(temporary.c_str());
        return failed(kWriteFailed, path, err, &temporary);
    }
    if (!replace) return fs_rename_file(temporary, name) == 0 ? kWrittenWhole : failed(kWriteNotNamed, path, errno);
    if (MoveFileExA(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) return kWrittenWhole;
    err = errno;
    std::remove(temporary.c_str());
    // A directory that lets a file be made but not replace this one (a sticky directory, the
    // file another user's).
    if (refused(err)) return write_in_place();
    return failed(kWriteNotNamed, path, err);
}

int32_t write_bytes_beside(const std::string& path, bool replace, const void* data, size_t size,
                           WriteFailure* failure)
{
    struct Bytes {
        const void* data;
        size_t size;
    } const bytes{data, size};
    const auto put = [](std::FILE* file, const void* content) {
        const Bytes& b = *static_cast<const Bytes*>(content);
        return b.size == 0 || std::fwrite(b.data, 1, b.size, file) == b.size;
    };
    return write_beside(path, replace, put, &bytes, failure);
}

}  // namespace prj
