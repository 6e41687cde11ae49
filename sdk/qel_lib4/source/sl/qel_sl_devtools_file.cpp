// Developer tools: special and module folders, file attributes, checksums and times, version
// resources, shell shortcuts, deleting folder trees and the small text helpers.
#include "sl/qel_sl_devtools.h"

#if KOVRA_OPTIMIZED

#include <cpuid.h>

#include <cstring>
#include <new>

#include "platform/file_io.h"
#include "mm/qel_mm.h"
#include "platform/kovra_fs.h"
#include "qel_sl_devtools_internal.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_number.h"
#include "sl/qel_sl_str.h"

namespace put {

namespace {

constexpr uint32_t kPathSize = 1040;
constexpr uint32_t kShortcutUnits = 4096;
constexpr uint32_t kLoadAligned16Unpacked = 0x80000010u;  // 16-byte alignment, SLLZ unpacked
constexpr uint32_t kVersionTextSize = 256;
constexpr uint32_t kFolderMask = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
constexpr uint32_t kDeleteArea = 1024;  // at most 1023 characters

const char* const kDefaultVersionBlocks[] = {"\\StringFileInfo\\041104b0\\FileVersion",
                                             "\\StringFileInfo\\041103a4\\FileVersion"};

// The three times of a file by kind (see get_file_time); false when the file cannot be read.
bool read_file_time(FILETIME* out, const char* path, int32_t kind)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME times[3];
    bool ok = GetFileTime(file, &times[0], &times[1], &times[2]) != 0;
    if (ok) {
        const uint32_t which = uint32_t(kind) & 0x7FFFFFFFu;
        *out = times[which < 2 ? which : 2];
        if (kind < 0) ok = FileTimeToLocalFileTime(&times[which < 2 ? which : 2], out) != 0;
    }
    CloseHandle(file);
    return ok;
}

// The shell link steps; the result of the last step that ran, the target in `target` when
// every step succeeded.
HRESULT resolve_link(char* target, uint32_t target_size, HWND owner, const char* shortcut, char16_t* wide,
                     int32_t wide_units)
{
    IShellLinkA* link = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                      reinterpret_cast<void**>(&link));
    if (result < 0) return result;
    IPersistFile* file = nullptr;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (result >= 0) {
        if (MultiByteToWideChar(CP_ACP, 0, shortcut, -1, wide, wide_units) == 0) wide[0] = u'\0';
        result = file->Load(wide, STGM_READ);
        if (result >= 0) result = link->Resolve(owner, SLR_ANY_MATCH);
        if (result >= 0) {
            WIN32_FIND_DATAA find_data{};
            result = link->GetPath(target, int(target_size), &find_data, 0);
        }
        file->Release();
    }
    link->Release();
    return result;
}

}  // namespace

qel::string_t* get_special_folder(qel::string_t* out, HWND owner, bool create)
{
    char path[kp_max_path];
    if (get_special_folder_path(path, owner, create)) *out = qel::string_t(path);
    else out->clear();
    return out;
}

bool get_special_folder_path(char* path, HWND owner, bool create)
{
    return SHGetSpecialFolderPathA(owner, path, CSIDL_LOCAL_APPDATA, create) ||
           SHGetSpecialFolderPathA(owner, path, CSIDL_APPDATA, create);
}

qel::string_t* get_current_directory(qel::string_t* out)
{
    char path[kPathSize];
    const DWORD length = GetCurrentDirectoryA(kPathSize, path);
    if (length > 0 && length < kPathSize) *out = qel::string_t(path);
    else out->clear();
    return out;
}

HRESULT get_module_directory(char* path, HMODULE module)
{
    const DWORD length = GetModuleFileNameA(module, path, kPathSize);
    // A name cut to the buffer would name another folder.
    if (length == 0 || length >= kPathSize) {
        path[0] = '\0';
        return E_FAIL;
    }
    char* back = std::strrchr(path, '\\');
    char* slash = std::strrchr(path, '/');
    char* last = back > slash ? back : slash;
    if (last) *last = '\0';
    return S_OK;
}

uint32_t get_file_attributes(const char* path)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    if (search == INVALID_HANDLE_VALUE) return 0;
    FindClose(search);
    return data.dwFileAttributes;
}

uint32_t file_crc32c(const char* path)
{
    qel::csl_buffer* buffer = qel::sl::buffer_load(path, kLoadAligned16Unpacked, nullptr);
    if (!buffer) return 0;
    const uint32_t crc = qel::mm::crc32c(0xFFFFFFFFu, buffer->data, buffer->size);
    qel::sl::buffer_release(buffer);
    return ~crc;
}

HRESULT get_file_time(SYSTEMTIME* out, const char* path, int32_t kind)
{
    FILETIME time;
    if (!read_file_time(&time, path, kind)) return E_FAIL;
    return FileTimeToSystemTime(&time, out) ? S_OK : E_FAIL;
}

HRESULT get_file_time_raw(uint64_t* out, const char* path, int32_t kind)
{
    FILETIME time;
    if (!read_file_time(&time, path, kind)) return E_FAIL;
    *out = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return S_OK;
}

HRESULT get_module_version_string(HMODULE module, char* out, int32_t size, const char* block)
{
    if (size > 0) out[0] = '\0';
    char name[kPathSize];
    if (!module || size <= 0) return E_FAIL;
    const DWORD length = GetModuleFileNameA(module, name, kPathSize);
    if (length == 0 || length >= kPathSize) return E_FAIL;
    DWORD handle = 0;
    const DWORD info_size = GetFileVersionInfoSizeA(name, &handle);
    if (info_size == 0) return E_FAIL;
    char* info = new (std::nothrow) char[info_size];
    HRESULT result = E_FAIL;
    if (info && GetFileVersionInfoA(name, handle, info_size, info)) {
        void* value = nullptr;
        UINT value_length = 0;
        bool found = false;
        if (block) {
            found = VerQueryValueA(info, block, &value, &value_length) != 0;
        } else {
            for (const char* name_of_block : kDefaultVersionBlocks)
                if ((found = VerQueryValueA(info, name_of_block, &value, &value_length) != 0)) break;
        }
        if (found && value) {
            qel::sl::text_copy_bounded(out, uint32_t(size), static_cast<const char*>(value));
            result = S_OK;
        }
    }
    delete[] info;
    return result;
}

uint32_t version_from_text(char* text)
{
    uint32_t numbers[4] = {0, 0, 0, 0};
    char* context = nullptr;
    char* token = string_token(text, " .", &context);
    for (uint32_t i = 0; i < 4 && token; ++i, token = string_token(nullptr, " .", &context))
        numbers[i] = uint32_t(qel::sl::atoi(token));
    return numbers[0] << 24 | (numbers[1] & 0xFF) << 16 | (numbers[2] & 0xFF) << 8 | (numbers[3] & 0xFF);
}

uint32_t get_module_version(HMODULE module)
{
    char text[kVersionTextSize];
    if (get_module_version_string(module, text, kVersionTextSize, nullptr) != S_OK) return 0;
    return version_from_text(text);
}

qel::string_t* resolve_shortcut(qel::string_t* out, HWND owner, const char* shortcut)
{
    auto* target = new (std::nothrow) char[kShortcutUnits];
    auto* wide = new (std::nothrow) char16_t[kShortcutUnits];
    if (target && wide && resolve_link(target, kShortcutUnits, owner, shortcut, wide, kShortcutUnits) >= 0)
        *out = qel::string_t(target);
    else
        out->clear();
    delete[] target;
    delete[] wide;
    return out;
}

HRESULT resolve_shortcut_path(char* path, HWND owner, const char* shortcut)
{
    char target[kPathSize];
    char16_t wide[kPathSize];
    const HRESULT result = resolve_link(target, kPathSize, owner, shortcut, wide, kPathSize);
    qel::sl::text_copy_bounded(path, kPathSize, result >= 0 ? target : shortcut);
    return result;
}

HRESULT delete_folder(const char* path, bool allow_undo)
{
    // Zero-filled and one byte longer than the path may be: the second terminator closes
    // the list of names that the shell operation takes.
    char area[kDeleteArea + 1] = {};
    const size_t length = path ? std::strlen(path) : 0;
    // A longer path is refused rather than cut: the cut text could name a parent folder.
    if (length <= 1 || length >= kDeleteArea) return E_FAIL;
    std::memcpy(area, path, length);
    if (area[length - 1] == '/') area[length - 1] = '\0';
    qel::sl::str_replace_char(area, '/', '\\');
    if (!qel::sl::path_exists(area) || (get_file_attributes(area) & kFolderMask) != FILE_ATTRIBUTE_DIRECTORY)
        return E_FAIL;
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = area;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | (allow_undo ? FOF_ALLOWUNDO : 0);
    return SHFileOperationA(&operation) == 0 ? S_OK : E_FAIL;
}

uint32_t get_cpu_signature(uint32_t* signature, int32_t* features)
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(1, 0, eax, ebx, ecx, edx);
    if (signature) *signature = eax;
    if (features) *features = int32_t(ecx);
    return eax;
}

char* string_copy(char* destination, const char* source)
{
    std::memcpy(destination, source, std::strlen(source) + 1);
    return destination;
}

char* string_token(char* text, const char* delimiters, char** context)
{
    if (!delimiters || !context || (!text && !*context)) return nullptr;
    uint64_t set[4] = {0, 0, 0, 0};
    for (const unsigned char* d = reinterpret_cast<const unsigned char*>(delimiters); *d; ++d)
        set[*d >> 6] |= uint64_t(1) << (*d & 63);
    auto is_delimiter = [&](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u != 0 && (set[u >> 6] >> (u & 63) & 1) != 0;
    };
    char* p = text ? text : *context;
    while (is_delimiter(*p)) ++p;
    char* start = p;
    while (*p && !is_delimiter(*p)) ++p;
    if (*p) {
        *p = '\0';
        *context = p + 1;
    } else {
        *context = p;
    }
    return p == start ? nullptr : start;
}

}  // namespace put

#endif  // KOVRA_OPTIMIZED
