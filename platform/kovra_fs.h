// File and directory services of the platform stand-in: the Windows-style calls the
// framework's file-system helpers make, and the C runtime's rename as that runtime behaves.
// Paths may use '\\' or '/' as separator; both name the same POSIX path.
#pragma once

#include <cstdint>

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
