// SDK file utilities: thin wrappers over the operating system's file calls for work that
// bypasses the SDK file system (the log file, the developer tools' temporary files, the load
// buffers' device reads, full paths). A file is a small heap box holding the OS file handle;
// a null box is a failed open, a box holding INVALID_HANDLE_VALUE a closed file.
//
// Every path function has a narrow form (UTF-8 or code-page path) and a wide form (`_w`,
// UTF-16). With the shared state's wide-path switch on, the narrow form converts the path to
// UTF-16 (at most 259 characters) and calls the wide system function; otherwise it calls the
// narrow one. A path too long for that conversion fails instead of being cut to another name.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "sl/qel_sl.h"
#include "sl/qel_sl_string.h"

namespace qel {
namespace sl {

// ---- folders and files by path (true on success) ----
// With `parents`, every missing parent is made first (shallowest first). False when a
// creation fails, also when the folder exists already.
bool folder_create(const char* path, bool parents);
bool folder_create_w(const char16_t* path, bool parents);
bool folder_remove(const char* path);
bool folder_remove_w(const char16_t* path);
// Fails when the destination exists, unless `overwrite`.
bool file_copy(const char* source, const char* destination, bool overwrite);
bool file_copy_w(const char16_t* source, const char16_t* destination, bool overwrite);
// May copy across file systems; fails when the destination exists, unless `replace`.
bool file_move(const char* source, const char* destination, bool replace);
bool file_move_w(const char16_t* source, const char16_t* destination, bool replace);
bool file_delete(const char* path);
bool file_delete_w(const char16_t* path);
// True when a file or folder exists at the path.
bool path_exists(const char* path);
bool path_exists_w(const char16_t* path);

// ---- opening (a box, or null) ----
// Created or truncated for writing; others may read it meanwhile.
void* file_create_for_write(const char* path);
void* file_create_for_write_w(const char16_t* path);
// An existing file for reading. When another open refuses to share, the narrow form tries
// once more with the 16-bit compatible open.
void* file_open_for_read(const char* path);
void* file_open_for_read_w(const char16_t* path);
// `share` bits 0-30 are the share mode, bit 31 asks for a temporary file.
constexpr uint32_t FILE_OPEN_TEMPORARY = 0x80000000u;
void* file_open_ex(const char* path, uint32_t access, uint32_t disposition, uint32_t share);
void* file_open_ex_w(const char16_t* path, uint32_t access, uint32_t disposition, uint32_t share);

// ---- operations on a box (a null box or a closed one fails) ----
// 0 after closing; E_FAIL for a null box or a closed one. Frees the box.
HRESULT file_handle_close(void* box);
// 0; E_FAIL for a null or closed box.
HRESULT file_handle_flush(void* box);
// Bytes read or written; 0 for a count of 0 (no call); -1 on failure.
int64_t file_handle_read(void* box, void* data, uint32_t size);
int64_t file_handle_write(void* box, const void* data, uint32_t size);
// The new position (from the start, or from the current position); -1 on failure.
int64_t file_handle_seek(void* box, int64_t distance, bool from_current);
int64_t file_handle_tell(void* box);
int64_t file_handle_size(void* box);

// ---- full paths and text helpers ----
// The full path of a formatted path, with the separators of the OS ("\"). A full path that
// does not fit the buffer gives the empty text. Return the buffer.
char* full_path(char* buffer, uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
char* full_path_v(char* buffer, uint32_t size, const char* format, va_list args);
char16_t* full_path_w(char16_t* buffer, uint32_t size, const char16_t* format, ...);
char16_t* full_path_vw(char16_t* buffer, uint32_t size, const char16_t* format, va_list args);
string_t* full_path_string(string_t* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
string_t* full_path_string_v(string_t* out, const char* format, va_list args);
wstring_t* full_path_string_w(wstring_t* out, const char16_t* format, ...);
wstring_t* full_path_string_vw(wstring_t* out, const char16_t* format, va_list args);

// Formats a path into 1040 bytes; its length. A path that does not fit gives the empty text.
int32_t format_path(char (&buffer)[1040], const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats text into 4096 or 1024 bytes (cut to fit); the stored length.
int32_t format_text(char (&buffer)[4096], const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t vformat_text(char (&buffer)[4096], const char* format, va_list args);
int32_t format_short(char (&buffer)[1024], const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends while the buffer holds fewer than 4095 characters (always terminated).
char* text_append(char (&buffer)[4096], const char* text);
char* text_copy_1024(char (&buffer)[1024], const char* text);
int32_t to_sjis_256(char (&buffer)[256], const char* utf8);
int32_t to_sjis_4096(char (&buffer)[4096], const char* utf8);
int32_t to_utf16_256(char16_t (&buffer)[256], const char* utf8);
int32_t to_utf16_1041(char16_t (&buffer)[1041], const char* utf8);

}  // namespace sl
}  // namespace qel
