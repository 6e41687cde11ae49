// Developer tools: the folder, open and save dialogs. Each dialog may move the process to
// another folder; the current directory is put back as it was afterwards.
#include "sl/qel_sl_devtools.h"

#if KOVRA_OPTIMIZED

#include <cstring>

#include "platform/file_io.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_shared_state.h"

namespace put {

namespace {

constexpr uint32_t kPathSize = 1040;
constexpr uint32_t kDialogPathUnits = 260;
constexpr uint32_t kTextUnits = 256;
constexpr uint32_t kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_NEWDIALOGSTYLE;
constexpr DWORD kOpenFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
constexpr DWORD kSaveFlags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

bool wide_paths() { return qel::sl::current_state()->wide_path != 0; }

int browse_callback(HWND dialog, UINT message, LPARAM value, LPARAM data)
{
    if (message == BFFM_INITIALIZED) {
        SendMessageW(dialog, BFFM_SETSELECTIONW, 1, data);
    } else if (message == BFFM_SELCHANGED) {
        char16_t path[kPathSize];
        if (SHGetPathFromIDListW(reinterpret_cast<const ITEMIDLIST*>(value), path))
            SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

// A filter text with each "|" turned into a terminator. The list is zero-filled and one
// unit longer than the converted text can be, so one more terminator always closes it.
template <class C>
void make_filter_list(C (&list)[kTextUnits + 1])
{
    for (uint32_t i = 0; i < kTextUnits && list[i]; ++i)
        if (list[i] == C('|')) list[i] = 0;
}

HRESULT file_dialog(char* file, HWND owner, const char* title, const char* initial, const char* filter,
                    const char* extension, bool save)
{
    char16_t saved[kDialogPathUnits];
    const DWORD saved_length = GetCurrentDirectoryW(kDialogPathUnits, saved);
    const bool restore = saved_length > 0 && saved_length < kDialogPathUnits;
    HRESULT result = E_FAIL;

    if (wide_paths()) {
        char16_t title16[kTextUnits];
        char16_t filter16[kTextUnits + 1] = {};
        char16_t initial16[kDialogPathUnits];
        char16_t extension16[kDialogPathUnits];
        char16_t file16[kDialogPathUnits];
        qel::sl::utf8_to_utf16(title16, kTextUnits, title ? title : "");
        qel::sl::utf8_to_utf16(filter16, kTextUnits, filter ? filter : "");
        if (initial) qel::sl::utf8_to_utf16(initial16, kDialogPathUnits, initial);
        qel::sl::utf8_to_utf16(extension16, kDialogPathUnits, extension ? extension : "");
        qel::sl::utf8_to_utf16(file16, kDialogPathUnits, file);
        make_filter_list(filter16);
        OPENFILENAMEW info{sizeof(OPENFILENAMEW), owner, filter16, 1, file16, kDialogPathUnits,
                           initial ? initial16 : nullptr, title16, save ? kSaveFlags : kOpenFlags, extension16};
        if (save ? GetSaveFileNameW(&info) : GetOpenFileNameW(&info)) {
            // Into the caller's whole buffer: 259 units never need more than 1040 bytes, so the
            // chosen path is never cut to another name.
            qel::sl::utf16_to_utf8(file, kPathSize, file16);
            result = S_OK;
        } else if (save) {
            file[0] = '\0';
        }
    } else {
        char title_sjis[kTextUnits];
        char filter_sjis[kTextUnits + 1] = {};
        qel::sl::utf8_to_sjis(title_sjis, kTextUnits, title ? title : "");
        qel::sl::utf8_to_sjis(filter_sjis, kTextUnits, filter ? filter : "");
        make_filter_list(filter_sjis);
        OPENFILENAMEA info{sizeof(OPENFILENAMEA), owner, filter_sjis, 1, file, kPathSize, initial,
                           title_sjis, save ? kSaveFlags : kOpenFlags, extension};
        if (save ? GetSaveFileNameA(&info) : GetOpenFileNameA(&info)) result = S_OK;
    }

    if (restore) SetCurrentDirectoryW(saved);
    return result;
}

}  // namespace

HRESULT browse_folder(char* path, HWND owner, const char* title, const char* initial_folder)
{
    char16_t title16[kTextUnits];
    char16_t initial16[kPathSize + 1];
    qel::sl::to_utf16_256(title16, title ? title : "");
    if (initial_folder) qel::sl::to_utf16_1041(initial16, initial_folder);

    IMalloc* allocator = nullptr;
    if (SHGetMalloc(&allocator) != S_OK || !allocator) return E_FAIL;

    char16_t saved[2 * kPathSize + 2];
    const DWORD saved_length = GetCurrentDirectoryW(sizeof saved / sizeof saved[0], saved);
    const bool restore = saved_length > 0 && saved_length < sizeof saved / sizeof saved[0];

    char16_t display_name[kDialogPathUnits];
    BROWSEINFOW info{owner,
                     nullptr,
                     display_name,
                     title16,
                     kBrowseFlags,
                     initial_folder ? browse_callback : nullptr,
                     initial_folder ? reinterpret_cast<LPARAM>(initial16) : 0,
                     0};
    HRESULT result = E_FAIL;
    if (ITEMIDLIST* item = SHBrowseForFolderW(&info)) {
        char16_t chosen[kPathSize];
        if (SHGetPathFromIDListW(item, chosen)) {
            if (wide_paths()) qel::sl::utf16_to_utf8(path, kPathSize, chosen);
            else qel::sl::utf16_to_sjis(path, kPathSize, chosen);
            result = S_OK;
        }
        allocator->Free(item);
    }
    allocator->Release();
    if (restore) SetCurrentDirectoryW(saved);
    return result;
}

HRESULT open_file_dialog(char* file, HWND owner, const char* title, const char* initial_folder, const char* filter,
                         const char* default_extension)
{
    return file_dialog(file, owner, title, initial_folder, filter, default_extension, false);
}

HRESULT save_file_dialog(char* file, HWND owner, const char* title, const char* initial_folder, const char* filter,
                         const char* default_extension)
{
    return file_dialog(file, owner, title, initial_folder, filter, default_extension, true);
}

}  // namespace put

#endif  // KOVRA_OPTIMIZED
