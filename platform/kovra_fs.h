// File and directory services of the platform stand-in: the Windows-style calls the SDK's
// file utilities and the framework's file-system helpers make, and the C runtime's rename.
// Paths may use '\\' or '/' as separator; both name the same POSIX path. A name that does
// not exist as written is looked up without case in its directory, as on Windows.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/kovra_platform.h"

using HANDLE = void*;

// Constants are macros, as the calling code knows them, so that another declaration of
// the same name in the stand-in's main header does not clash.
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2u
#endif
#ifndef ERROR_PATH_NOT_FOUND
#define ERROR_PATH_NOT_FOUND 3u
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5u
#endif
#ifndef ERROR_NO_MORE_FILES
#define ERROR_NO_MORE_FILES 18u
#endif
#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31u
#endif
#ifndef ERROR_FILE_EXISTS
#define ERROR_FILE_EXISTS 80u
#endif
#ifndef ERROR_DIR_NOT_EMPTY
#define ERROR_DIR_NOT_EMPTY 145u
#endif
#ifndef ERROR_ALREADY_EXISTS
#define ERROR_ALREADY_EXISTS 183u
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206u
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267u
#endif
#ifndef ERROR_NOT_SAME_DEVICE
#define ERROR_NOT_SAME_DEVICE 17u
#endif
#ifndef ERROR_SHARING_VIOLATION
#define ERROR_SHARING_VIOLATION 32u
#endif
#ifndef ERROR_INVALID_NAME
#define ERROR_INVALID_NAME 123u
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131u
#endif
#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#endif
#ifndef INVALID_FILE_ATTRIBUTES
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(0xFFFFFFFFu))
#endif
#ifndef FILE_ATTRIBUTE_DIRECTORY
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#endif
#ifndef FILE_ATTRIBUTE_NORMAL
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#endif
#ifndef FILE_ATTRIBUTE_TEMPORARY
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#endif
#ifndef FILE_ATTRIBUTE_REPARSE_POINT
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#endif

// One entry of a directory search. A symbolic link is reported as a reparse point,
// with the directory attribute when it leads to a directory.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[260];
};

// Attributes and size of a path (the first information level only).
struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

// INVALID_FILE_ATTRIBUTES when nothing is at the path. A link itself is examined.
KP_API DWORD GetFileAttributesA(const char* path);
// Attributes and size; a link is followed for its size. FALSE when nothing is there.
KP_API BOOL GetFileAttributesExA(const char* path, GET_FILEEX_INFO_LEVELS level, void* info);

// Each call below that fails sets the last error (GetLastError) to the Windows code.

// Searches the directory of the pattern for names matching its last part ('*' any run,
// '?' one character, letters compared without case). Entries come in name order, "." and
// ".." included. INVALID_HANDLE_VALUE when nothing matches or the directory is missing.
KP_API HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
KP_API BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
KP_API BOOL FindClose(HANDLE search);

// Creates one directory; FALSE when something is there already (ERROR_ALREADY_EXISTS) or
// its parent is missing (ERROR_PATH_NOT_FOUND).
KP_API BOOL CreateDirectoryA(const char* path, void* security);
// Removes an empty directory, or a link to a directory (the link only).
KP_API BOOL RemoveDirectoryA(const char* path);
// Removes a file or a link (the link only); never a directory.
KP_API BOOL DeleteFileA(const char* path);
// Copies a file's bytes; with fail_if_exists an existing target is left alone and the
// copy fails. A copy that fails part-way leaves no target behind.
KP_API BOOL CopyFileA(const char* source, const char* target, BOOL fail_if_exists);

// The C runtime's rename: 0, or -1 with errno set. An existing target is never replaced
// (errno EACCES, as that runtime reports it); a file may move to another file system.
KP_API int32_t kp_crt_rename(const char* from, const char* to);
// The C runtime's shared open (nothing denied to other opens): a stream for the mode "r", "w"
// or "a" (with "b", "t" and "+" as that runtime takes them), or null with errno set. Only a
// file opens, and at once: a directory, FIFO, device or socket fails with EACCES, as that
// runtime reports a directory; a FIFO is never waited on.
KP_API std::FILE* kp_crt_fsopen(const char* path, const char* mode);
// The same shared open, where a character device opens as well (the null device, a terminal),
// at once as the others do: a file whose output a user may send to a device, as /dev/null
// takes a list nobody wants. A FIFO, a directory or a block device still fails with EACCES.
KP_API std::FILE* kp_crt_fsopen_or_device(const char* path, const char* mode);
// What lies at a path that is there but is no file: "a directory", "a FIFO", "a device" or
// "a socket" (links followed); null for a file, or where nothing lies.
KP_API const char* kp_fs_not_a_file(const char* path);
// The name a path's symbolic links end at: each link is replaced by what it names (a relative
// target taken from the link's directory) until the name is no link, or names nothing; a path
// that is no link is its own. Writes it with its terminator and returns its length; 0 with
// errno set when a chain of more than 40 links loops (ELOOP), a link cannot be read, or the name
// does not fit into `size` bytes (ENAMETOOLONG).
KP_API size_t kp_fs_final_name(const char* path, char* buffer, size_t size);
// The number of names (hard links) the file at a path has, links followed; 0 where nothing is.
KP_API uint32_t kp_fs_link_count(const char* path);
// Gives the file at `to` the owner, group and permission bits (set-user-ID, set-group-ID and
// sticky bits too) of the file at `from`, links followed: the owner and group first, as a change
// of owner may clear the set-ID bits. 0, or -1 with errno set: EPERM where the process may not
// give that owner or group (another user's file; a group the user is not in), the bits then
// untouched.
KP_API int32_t kp_fs_take_owner_and_mode(const char* to, const char* from);

// ---- files behind handles ---------------------------------------------------------------------
// A file opened here is a byte stream for ReadFile, WriteFile, FlushFileBuffers and
// CloseHandle. Opens of one file check each other's sharing as Windows does: an open is
// refused (ERROR_SHARING_VIOLATION) when it asks for reading or writing that an earlier open
// does not share, or does not share what an earlier open reads or writes. Deleting or
// renaming an open file is not refused.
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000u
#endif
#ifndef GENERIC_WRITE
#define GENERIC_WRITE 0x40000000u
#endif
#ifndef GENERIC_ALL
#define GENERIC_ALL 0x10000000u
#endif
#ifndef FILE_READ_DATA
#define FILE_READ_DATA 0x0001u
#endif
#ifndef FILE_WRITE_DATA
#define FILE_WRITE_DATA 0x0002u
#endif
#ifndef FILE_APPEND_DATA
#define FILE_APPEND_DATA 0x0004u
#endif
#ifndef FILE_SHARE_READ
#define FILE_SHARE_READ 0x1u
#endif
#ifndef FILE_SHARE_WRITE
#define FILE_SHARE_WRITE 0x2u
#endif
#ifndef FILE_SHARE_DELETE
#define FILE_SHARE_DELETE 0x4u
#endif
#ifndef CREATE_NEW
#define CREATE_NEW 1u
#endif
#ifndef CREATE_ALWAYS
#define CREATE_ALWAYS 2u
#endif
#ifndef OPEN_EXISTING
#define OPEN_EXISTING 3u
#endif
#ifndef OPEN_ALWAYS
#define OPEN_ALWAYS 4u
#endif
#ifndef TRUNCATE_EXISTING
#define TRUNCATE_EXISTING 5u
#endif
#ifndef FILE_BEGIN
#define FILE_BEGIN 0u
#endif
#ifndef FILE_CURRENT
#define FILE_CURRENT 1u
#endif
#ifndef FILE_END
#define FILE_END 2u
#endif

// Opens or creates a file; INVALID_HANDLE_VALUE on failure. CREATE_ALWAYS and OPEN_ALWAYS
// succeed on an existing file with the last error ERROR_ALREADY_EXISTS; CREATE_NEW fails on
// one with ERROR_FILE_EXISTS. A directory cannot be opened (ERROR_ACCESS_DENIED). The
// attributes (FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_TEMPORARY) are hints only.
KP_API HANDLE CreateFileA(const char* path, DWORD access, DWORD share, void* security, DWORD disposition,
                          DWORD flags_and_attributes, HANDLE template_file);
KP_API HANDLE CreateFileW(const char16_t* path, DWORD access, DWORD share, void* security, DWORD disposition,
                          DWORD flags_and_attributes, HANDLE template_file);
// Moves the file position; the new position goes to `position` when given. A position
// before the start fails with ERROR_NEGATIVE_SEEK.
KP_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method);
KP_API BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);

// The 16-bit compatible open: a file handle as an integer, HFILE_ERROR (-1) on failure. It
// opens for reading whatever the sharing of other opens says.
using HFILE = int32_t;
#ifndef OF_READ
#define OF_READ 0
#endif
#ifndef HFILE_ERROR
#define HFILE_ERROR (-1)
#endif
KP_API HFILE _lopen(const char* path, int32_t mode);

// ---- more path calls ------------------------------------------------------------------------
#ifndef MOVEFILE_REPLACE_EXISTING
#define MOVEFILE_REPLACE_EXISTING 0x1u
#endif
#ifndef MOVEFILE_COPY_ALLOWED
#define MOVEFILE_COPY_ALLOWED 0x2u
#endif
// Renames a file or directory. Without MOVEFILE_REPLACE_EXISTING an existing target fails the
// move (ERROR_ALREADY_EXISTS); with it a file target is replaced. Across file systems a file
// moves by copy and removal when MOVEFILE_COPY_ALLOWED is set (else ERROR_NOT_SAME_DEVICE).
KP_API BOOL MoveFileExA(const char* from, const char* to, DWORD flags);
KP_API BOOL MoveFileExW(const char16_t* from, const char16_t* to, DWORD flags);

// TRUE when a file or directory exists at the path.
KP_API BOOL PathFileExistsA(const char* path);
KP_API BOOL PathFileExistsW(const char16_t* path);

// The full path of a path: relative paths are taken from the process's working directory,
// "." and ".." steps and doubled separators are removed (never above the root), and every
// separator is written as "\". A path is absolute when it begins with a separator. Returns
// the length without the terminator when it fits into `length` characters, otherwise the
// size needed with the terminator (nothing written); 0 for an empty path (ERROR_INVALID_NAME).
// `file_part`, when given, receives the last component (null when the path ends in "\").
KP_API DWORD GetFullPathNameA(const char* path, DWORD length, char* buffer, char** file_part);
KP_API DWORD GetFullPathNameW(const char16_t* path, DWORD length, char16_t* buffer, char16_t** file_part);

// Replaces each %NAME% by the value of that environment variable (names compared without
// case when no exact one exists); an unknown name stays as written. Returns the size of the
// result with its terminator; when that exceeds `size`, nothing is written.
KP_API DWORD ExpandEnvironmentStringsA(const char* source, char* destination, DWORD size);

// The UTF-16 forms of the calls above: the path is taken as UTF-16 and named in UTF-8.
KP_API BOOL CreateDirectoryW(const char16_t* path, void* security);
KP_API BOOL RemoveDirectoryW(const char16_t* path);
KP_API BOOL DeleteFileW(const char16_t* path);
KP_API BOOL CopyFileW(const char16_t* source, const char16_t* target, BOOL fail_if_exists);
