// File-system helpers over path strings: taking a path apart, testing what it names,
// creating, renaming, copying, removing and listing. Changes answer 0 or -1, tests a boolean;
// failures are reported through prj::print, nothing throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace prj {

// ':', '/' and '\\' all separate. Each returns a new string.
std::string fs_dir_name(const std::string& path);
std::string fs_file_name(const std::string& path);
std::string fs_file_ext(const std::string& path);
std::string fs_file_stem(const std::string& path);

bool file_exists(const std::string& path);
// The size of a file; -1 when it is missing or cannot be read.
int64_t fs_file_size(const std::string& path);
bool fs_is_dir(const std::string& path);
bool fs_is_file(const std::string& path);
// Only "./-_", digits and ASCII letters, not empty, not beginning with '-' or '+'.
bool fs_is_valid_path(const std::string& path);
// fs_is_valid_path, with a message naming the caller when it fails.
bool fs_check_path(const std::string& path, const char* caller);

// Flags bit 0: make every missing parent as well.
int32_t fs_make_dir(const std::string& path, uint32_t flags);
int32_t fs_make_dirs(const std::string& path);

// An existing target is not replaced: the rename fails and both names stay.
int32_t fs_rename_file(const std::string& from, const std::string& to);
int32_t fs_rename_dir(const std::string& from, const std::string& to);
// Copies the source under the target's temporary name, then renames that onto the target
// (so an existing target is kept and the copy fails).
int32_t fs_copy_file(const std::string& source, const std::string& target);

// Removes the directory and everything beneath it; links inside are removed, not followed.
// A path that names nothing is already removed. The flags select nothing.
int32_t fs_remove_dir(const std::string& path, uint32_t flags);
int32_t fs_remove_dir(const std::string& path);

// Appends directory + separator + name for each entry matching the pattern ("." and ".."
// included, ".svn" left out); the list is not cleared. Always 0.
int32_t fs_list_dir(const std::string& dir, const std::string& pattern,
                    std::vector<std::string>& list);
int32_t fs_list_dir(const std::string& dir, std::vector<std::string>& list);

// What stands at path when it is there but is no file ("it is a directory", "it is a FIFO, not a
// file"); empty for a file or nothing.
std::string not_a_file_cause(const char* path);
// Why path could not be opened, read or written, errno `err` telling the failure: what stands
// there when that is no file, else the system's reason ("permission denied", "no space left on
// device").
std::string file_failure_cause(const char* path, int err);
// Closes a file that was written to; true when the writes (`written`) and the close all
// succeeded. *err comes in as the errno of the writes and goes out as that of the first failure
// (data reach the disk at the close: a full disk may fail only there).
bool close_written(std::FILE* file, bool written, int* err);

// What write_beside did.
enum WriteBeside : int32_t {
    kWrittenWhole = 0,   // the file stands whole at its name
    kWriteNotOpened = 1, // nothing was written: the file or its temporary did not open, or
                         // (replacing) what stands at the name is no file or may not be written
    kWriteFailed = 2,    // a write or the close failed
    kWriteNotNamed = 3,  // written whole, but the temporary file could not take the name
};
// Why write_beside failed: the name that did not open (the file's as it was given, or its
// temporary's) and the cause in file_failure_cause's words.
struct WriteFailure {
    std::string name;
    std::string cause;
};
// Writes a file whole or not at all. `put` writes the content (false when one of its writes
// failed) to the temporary file, the name + ".tmp" beside it, which takes the name once written
// and closed: replacing an old file when `replace` is set, else through fs_rename_file (an old
// file is kept, the rename fails and the temporary file stays under its name).
// Replacing, the name is the one the path's symbolic links end at: the temporary file is made
// in that file's directory and renamed there, so the links stay. What stands there but is no
// file is not replaced, and a file that may not be opened for writing (one made read-only) is
// refused as its open would be; both write nothing. The temporary takes the old file's owner,
// group and permission bits. Where no file can be made beside it (a directory that may not be
// written, with nothing at the temporary's name), the one made may not take the old file's owner
// or group (another user's file, a group the user is not in) or may not replace it (a sticky
// directory), or the file has other names (hard links), the file is written in place, as an open
// for writing would, so it keeps its owner, group, permissions and every name: a write that fails
// then leaves it cut.
// A write or close that fails (a full disk) removes the temporary file, so whatever stood at the
// name stays as it was; so does a rename that fails in replacing. `failure`, when given, says
// why on every result but kWrittenWhole.
int32_t write_beside(const std::string& path, bool replace, bool (*put)(std::FILE* file, const void* content),
                     const void* content, WriteFailure* failure);
// The `size` bytes at `data` written whole through write_beside.
int32_t write_bytes_beside(const std::string& path, bool replace, const void* data, size_t size,
                           WriteFailure* failure);

}  // namespace prj
