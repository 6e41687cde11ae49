// What the file services of the stand-in share between their sources (inside
// libkovra-platform.so only).
#pragma once

#include <string>

#include "platform/kovra_fs.h"

// The POSIX path of a Windows-style path: "\\" becomes "/", and a name that does not exist
// as written is looked up without case in its directory, as Windows file names are.
std::string kp_fs_path(const char* path);
// UTF-16 text as UTF-8 and back; a lone surrogate becomes U+FFFD.
std::string kp_fs_utf8(const char16_t* text);
std::u16string kp_fs_utf16(const std::string& text);
// The Windows code of a failed POSIX call.
DWORD kp_fs_error(int err);

struct stat;
// Opens a POSIX path as open(2) does, but only a file: a FIFO, which an open for reading or
// writing would wait on for its other end, is not waited on, and what is no file (a
// directory, FIFO, device or socket) fails with errno EISDIR for a directory, else EACCES.
// The descriptor blocks as usual once open; `st` (when given) receives its status. With
// `character_device` a character device opens too (opened without waiting, as the null device,
// a terminal or a serial line is).
int kp_fs_open_plain(const std::string& path, int flags, unsigned mode = 0, struct stat* st = nullptr,
                     bool character_device = false);
