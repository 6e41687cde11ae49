// File utilities over the OS file calls: folders and files by path, file boxes (an 8-byte
// heap box holding the OS file handle), full paths and the fixed-size text helpers.
#include "sl/qel_sl_file_util.h"

#include <cstring>
#include <utility>

#include "platform/kovra_fs.h"
#include "qel_sl_path_internal.h"
#include "qel_sl_support.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_path.h"
#include "sl/qel_sl_printf.h"
#include "sl/qel_sl_str.h"

template <>
struct qel::t_type_name<qel::t_string<char16_t>> {
    static constexpr const char* value = "class qel::t_string<char16_t,class qel::t_aligned_allocator>";
};

namespace qel {
namespace sl {

namespace {

using path_detail::wide_paths;

// Capacity of the UTF-16 conversion of a narrow path: 259 characters and the terminator.
constexpr int32_t kWidePathUnits = 260;

// A narrow path converted for the wide system calls; `ok` is false when it does not fit.
struct wide_path_t {
    char16_t text[kWidePathUnits];
    bool ok;
    explicit wide_path_t(const char* path) : ok(utf8_to_utf16(nullptr, 0, path) < kWidePathUnits)
    {
        text[0] = 0;
        if (ok) utf8_to_utf16(text, kWidePathUnits, path);
        else SetLastError(ERROR_FILENAME_EXCED_RANGE);
    }
};

// Runs the narrow call on the path as it is, or, with wide paths, the wide call on its
// UTF-16 form; `failure` when that form does not fit.
template <class R, class Narrow, class Wide>
R by_switch(const char* path, R failure, Narrow narrow, Wide wide)
{
    if (!wide_paths()) return narrow(path);
    const wide_path_t w(path);
    return w.ok ? wide(w.text) : failure;
}

template <class R, class Narrow, class Wide>
R by_switch(const char* first, const char* second, R failure, Narrow narrow, Wide wide)
{
    if (!wide_paths()) return narrow(first, second);
    const wide_path_t a(first);
    const wide_path_t b(second);
    return a.ok && b.ok ? wide(a.text, b.text) : failure;
}

HANDLE handle_of(void* box) { return box ? *static_cast<HANDLE*>(box) : INVALID_HANDLE_VALUE; }

// A box for an open handle; null for a failed open. When no box can be had, the handle is
// closed again.
void* box_of(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE || !handle) return nullptr;
    void* box = mem_alloc(sizeof(HANDLE), 16);
    if (!box) {
        CloseHandle(handle);
        return nullptr;
    }
    *static_cast<HANDLE*>(box) = handle;
    return box;
}

DWORD attributes_of(uint32_t share) { return (share & FILE_OPEN_TEMPORARY) ? FILE_ATTRIBUTE_TEMPORARY : FILE_ATTRIBUTE_NORMAL; }

// The system calls of the folder creation in each text width.
template <class C>
struct folder_calls;

template <>
struct folder_calls<char> {
    static DWORD full(const char* path, DWORD size, char* buffer) { return GetFullPathNameA(path, size, buffer, nullptr); }
    static void forward_slashes(char* text) { path_to_forward_slashes(text); }
    static bool exists(const char* path) { return PathFileExistsA(path) != 0; }
    static bool create(const char* path) { return CreateDirectoryA(path, nullptr) != 0; }
};

template <>
struct folder_calls<char16_t> {
    static DWORD full(const char16_t* path, DWORD size, char16_t* buffer)
    {
        return GetFullPathNameW(path, size, buffer, nullptr);
    }
    static void forward_slashes(char16_t* text) { wcs_replace_char(text, u'\\', u'/'); }
    static bool exists(const char16_t* path) { return PathFileExistsW(path) != 0; }
    static bool create(const char16_t* path) { return CreateDirectoryW(path, nullptr) != 0; }
};

// Creates a folder and every missing parent: the full path is scanned from its end for "/";
// each prefix that does not exist is kept, up to the first one that does (the root always
// does). The kept parents are made from the shallowest to the deepest, then the folder.
template <class C>
bool create_with_parents(const C* path)
{
    using calls = folder_calls<C>;
    C full[kPathSize];
    const DWORD length = calls::full(path, kPathSize, full);
    if (length == 0 || length >= kPathSize) full[0] = 0;
    calls::forward_slashes(full);
    if (!full[0]) support::check(support::nretail_assert, path_detail::kStringSource, 18);

    t_vector<t_string<C>> missing;
    for (C* p = full + (full[0] ? length : 0); p-- > full + 1;) {
        if (*p != C('/')) continue;
        *p = 0;
        const bool exists = calls::exists(full);
        if (!exists) missing.push_back(t_string<C>(full));
        *p = C('/');
        if (exists) break;
    }
    for (uint32_t i = missing.size(); i-- > 0;) {
        const t_string<C> parent(std::move(missing[i]));
        if (!calls::create(parent.c_str())) return false;
    }
    return calls::create(path);
}

HANDLE open_wide(const char16_t* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes)
{
    return CreateFileW(path, access, share, nullptr, disposition, attributes, nullptr);
}

HANDLE open_narrow(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes)
{
    return CreateFileA(path, access, share, nullptr, disposition, attributes, nullptr);
}

HANDLE open_by_switch(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes)
{
    return by_switch(
        path, INVALID_HANDLE_VALUE,
        [&](const char* p) { return open_narrow(p, access, share, disposition, attributes); },
        [&](const char16_t* p) { return open_wide(p, access, share, disposition, attributes); });
}

// The full path of a UTF-16 text into `units` characters; false (empty) when it does not fit.
bool full_path_units(char16_t* buffer, uint32_t units, const char16_t* text)
{
    const DWORD length = GetFullPathNameW(text, units, buffer, nullptr);
    if (length != 0 && length < units) return true;
    if (units) buffer[0] = 0;
    return false;
}

}  // namespace

// ---- folders and files by path ----

bool folder_create(const char* path, bool parents)
{
    return by_switch(
        path, false,
        [&](const char* p) { return parents ? create_with_parents(p) : CreateDirectoryA(p, nullptr) != 0; },
        [&](const char16_t* p) { return folder_create_w(p, parents); });
}

bool folder_create_w(const char16_t* path, bool parents)
{
    return parents ? create_with_parents(path) : CreateDirectoryW(path, nullptr) != 0;
}

bool folder_remove(const char* path)
{
    return by_switch(
        path, false, [](const char* p) { return RemoveDirectoryA(p) != 0; }, folder_remove_w);
}

bool folder_remove_w(const char16_t* path) { return RemoveDirectoryW(path) != 0; }

bool file_copy(const char* source, const char* destination, bool overwrite)
{
    return by_switch(
        source, destination, false, [&](const char* s, const char* d) { return CopyFileA(s, d, !overwrite) != 0; },
        [&](const char16_t* s, const char16_t* d) { return file_copy_w(s, d, overwrite); });
}

bool file_copy_w(const char16_t* source, const char16_t* destination, bool overwrite)
{
    return CopyFileW(source, destination, !overwrite) != 0;
}

namespace {
DWORD move_flags(bool replace) { return MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0); }
}  // namespace

bool file_move(const char* source, const char* destination, bool replace)
{
    return by_switch(
        source, destination, false,
        [&](const char* s, const char* d) { return MoveFileExA(s, d, move_flags(replace)) != 0; },
        [&](const char16_t* s, const char16_t* d) { return file_move_w(s, d, replace); });
}

bool file_move_w(const char16_t* source, const char16_t* destination, bool replace)
{
    return MoveFileExW(source, destination, move_flags(replace)) != 0;
}

bool file_delete(const char* path)
{
    return by_switch(
        path, false, [](const char* p) { return DeleteFileA(p) != 0; }, file_delete_w);
}

bool file_delete_w(const char16_t* path) { return DeleteFileW(path) != 0; }

bool path_exists(const char* path)
{
    return by_switch(
        path, false, [](const char* p) { return PathFileExistsA(p) != 0; }, path_exists_w);
}

bool path_exists_w(const char16_t* path) { return PathFileExistsW(path) != 0; }

// ---- opening ----

void* file_create_for_write(const char* path)
{
    return box_of(open_by_switch(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
}

void* file_create_for_write_w(const char16_t* path)
{
    return box_of(open_wide(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
}

void* file_open_for_read(const char* path)
{
    HANDLE handle = open_by_switch(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
        // Another open does not share reading: the compatible open reads all the same. It
        // takes a code-page path, so a UTF-8 path is converted first.
        char code_page[260];
        const char* narrow = path;
        if (wide_paths()) {
            if (utf8_to_sjis(nullptr, 0, path) >= int32_t(sizeof code_page)) return nullptr;
            utf8_to_sjis(code_page, sizeof code_page, path);
            narrow = code_page;
        }
        const HFILE file = _lopen(narrow, OF_READ);
        if (file == HFILE_ERROR) return nullptr;
        handle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(file));
    }
    return box_of(handle);
}

void* file_open_for_read_w(const char16_t* path)
{
    return box_of(open_wide(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
}

void* file_open_ex(const char* path, uint32_t access, uint32_t disposition, uint32_t share)
{
    return box_of(open_by_switch(path, access, share & ~FILE_OPEN_TEMPORARY, disposition, attributes_of(share)));
}

void* file_open_ex_w(const char16_t* path, uint32_t access, uint32_t disposition, uint32_t share)
{
    return box_of(open_wide(path, access, share & ~FILE_OPEN_TEMPORARY, disposition, attributes_of(share)));
}

// ---- operations on a box ----

HRESULT file_handle_close(void* box)
{
    if (!box) return E_FAIL;
    const HANDLE handle = handle_of(box);
    HRESULT result = E_FAIL;
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        result = S_OK;
    }
    mem_free(box);
    return result;
}

HRESULT file_handle_flush(void* box)
{
    const HANDLE handle = handle_of(box);
    if (handle == INVALID_HANDLE_VALUE) return E_FAIL;
    FlushFileBuffers(handle);
    return S_OK;
}

int64_t file_handle_read(void* box, void* data, uint32_t size)
{
    if (size == 0) return 0;
    const HANDLE handle = handle_of(box);
    DWORD read = 0;
    if (handle == INVALID_HANDLE_VALUE || !ReadFile(handle, data, size, &read, nullptr)) return -1;
    return read;
}

int64_t file_handle_write(void* box, const void* data, uint32_t size)
{
    if (size == 0) return 0;
    const HANDLE handle = handle_of(box);
    DWORD written = 0;
    if (handle == INVALID_HANDLE_VALUE || !WriteFile(handle, data, size, &written, nullptr)) return -1;
    return written;
}

int64_t file_handle_seek(void* box, int64_t distance, bool from_current)
{
    const HANDLE handle = handle_of(box);
    LARGE_INTEGER move;
    LARGE_INTEGER position;
    move.QuadPart = distance;
    if (handle == INVALID_HANDLE_VALUE || !SetFilePointerEx(handle, move, &position, from_current ? FILE_CURRENT : FILE_BEGIN)) {
        return -1;
    }
    return position.QuadPart;
}

int64_t file_handle_tell(void* box) { return file_handle_seek(box, 0, true); }

int64_t file_handle_size(void* box)
{
    const HANDLE handle = handle_of(box);
    LARGE_INTEGER size;
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size)) return -1;
    return size.QuadPart;
}

// ---- full paths and text helpers ----

char* full_path_v(char* buffer, uint32_t size, const char* format, va_list args)
{
    char text[kPathSize];
    if (size == 0) return buffer;
    buffer[0] = 0;
    if (!path_detail::vformat_fit(text, sizeof text, format, args)) return buffer;
    if (!wide_paths()) {
        const DWORD length = GetFullPathNameA(text, size, buffer, nullptr);
        if (length == 0 || length >= size) buffer[0] = 0;
        return buffer;
    }
    const wide_path_t wide(text);
    char16_t full[2 * kPathSize];
    if (!wide.ok || !full_path_units(full, 2 * kPathSize, wide.text)) return buffer;
    if (utf16_to_utf8(nullptr, 0, full) >= int32_t(size)) return buffer;
    utf16_to_utf8(buffer, int32_t(size), full);
    return buffer;
}

char* full_path(char* buffer, uint32_t size, const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, char*, full_path_v(buffer, size, format, args));
}

char16_t* full_path_vw(char16_t* buffer, uint32_t size, const char16_t* format, va_list args)
{
    char16_t text[kPathSize];
    if (size == 0) return buffer;
    buffer[0] = 0;
    if (path_detail::vformat_fit_w(text, kPathSize, format, args)) full_path_units(buffer, size, text);
    return buffer;
}

char16_t* full_path_w(char16_t* buffer, uint32_t size, const char16_t* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, char16_t*, full_path_vw(buffer, size, format, args));
}

string_t* full_path_string_v(string_t* out, const char* format, va_list args)
{
    char path[kPathSize];
    full_path_v(path, sizeof path, format, args);
    *out = string_t(path);
    return out;
}

string_t* full_path_string(string_t* out, const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, string_t*, full_path_string_v(out, format, args));
}

wstring_t* full_path_string_vw(wstring_t* out, const char16_t* format, va_list args)
{
    char16_t path[kPathSize];
    full_path_vw(path, kPathSize, format, args);
    *out = wstring_t(path);
    return out;
}

wstring_t* full_path_string_w(wstring_t* out, const char16_t* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, wstring_t*, full_path_string_vw(out, format, args));
}

int32_t format_path(char (&buffer)[1040], const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, int32_t,
                        path_detail::vformat_fit(buffer, sizeof buffer, format, args) ? int32_t(std::strlen(buffer)) : 0);
}

int32_t vformat_text(char (&buffer)[4096], const char* format, va_list args)
{
    return vsnprintf(buffer, sizeof buffer, format, args);
}

int32_t format_text(char (&buffer)[4096], const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, int32_t, vformat_text(buffer, format, args));
}

int32_t format_short(char (&buffer)[1024], const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, int32_t, vsnprintf(buffer, sizeof buffer, format, args));
}

char* text_append(char (&buffer)[4096], const char* text)
{
    const size_t length = strnlen(buffer, sizeof buffer);
    if (length < sizeof buffer - 1) text_copy_bounded(buffer + length, uint32_t(sizeof buffer - length), text);
    return buffer;
}

char* text_copy_1024(char (&buffer)[1024], const char* text)
{
    text_copy_bounded(buffer, sizeof buffer, text);
    return buffer;
}

int32_t to_sjis_256(char (&buffer)[256], const char* utf8) { return utf8_to_sjis(buffer, 256, utf8); }
int32_t to_sjis_4096(char (&buffer)[4096], const char* utf8) { return utf8_to_sjis(buffer, 4096, utf8); }
int32_t to_utf16_256(char16_t (&buffer)[256], const char* utf8) { return utf8_to_utf16(buffer, 256, utf8); }
int32_t to_utf16_1041(char16_t (&buffer)[1041], const char* utf8) { return utf8_to_utf16(buffer, 1041, utf8); }

}  // namespace sl
}  // namespace qel
