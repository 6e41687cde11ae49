// The platform stand-in's shell and user-interface services behind the SDK's developer
// tools: enumerating and sizing top-level windows, shell drops, the folder, open and save
// dialogs, special and temporary folders, module file names, file times, deleting folder
// trees, shell links with the few COM calls they need, and starting programs.
//
// - Dialogs show nothing: each one takes the oldest answer of a scripted queue (tests fill
//   it with kp_dialog_push_answer); with no answer queued it is cancelled. A confirmed
//   dialog makes the chosen folder the process's current directory, as the system's do.
// - Special folders are the usual Linux places: the local application data is
//   $XDG_DATA_HOME (default ~/.local/share), the roaming one $XDG_CONFIG_HOME (default
//   ~/.config). The temporary folder is $TMPDIR (default /tmp), with a closing "/".
// - A shell link is a symbolic link: loading one reads its target.
// - Version resources do not exist in this platform's program files: asking for one fails.
// - Programs start from an absolute path with an argument vector, never through a shell.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/kovra_window.h"

struct WIN32_FIND_DATAA;

using ULONG = uint32_t;
using HMODULE = HINSTANCE;
using HGLOBAL = void*;

#ifndef FILE_ATTRIBUTE_READONLY
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#endif
#ifndef FILE_ATTRIBUTE_SYSTEM
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#endif
#ifndef ERROR_INSUFFICIENT_BUFFER
#define ERROR_INSUFFICIENT_BUFFER 122u
#endif
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u
#endif

constexpr DWORD kp_max_path = 260;  // MAX_PATH: the shell's path buffers

// ---- windows ----------------------------------------------------------------------------------
// Calls the callback for every top-level window, oldest first, until it returns FALSE.
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM value);
KP_API BOOL EnumWindows(WNDENUMPROC callback, LPARAM value);
// The class name as the window was created with it (ASCII kept, others '?'); its length,
// cut to capacity - 1. 0 for an unknown window.
KP_API int GetClassNameA(HWND window, char* name, int capacity);

constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_STYLE = -16;
KP_API LONG GetWindowLongW(HWND window, int index);

// Grows a client rectangle to the window rectangle by the stand-in's frame rules (see
// CreateWindowExW): frame, caption and, with `menu`, the menu bar; scroll bars are not counted.
KP_API BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Moves and sizes as MoveWindow does; the z-order is not kept by the stand-in.
KP_API BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);

constexpr UINT WM_PAINT = 0x000F;
// Marks the window for painting; UpdateWindow then sends WM_PAINT once. Both FALSE for an
// unknown window.
KP_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
KP_API BOOL UpdateWindow(HWND window);

// ---- global memory and shell drops ----------------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_ZEROINIT = 0x0040;
// Fixed blocks only: the handle is the block's address.
KP_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
KP_API void* GlobalLock(HGLOBAL block);
KP_API BOOL GlobalUnlock(HGLOBAL block);
KP_API SIZE_T GlobalSize(HGLOBAL block);
// Null when the block was freed.
KP_API HGLOBAL GlobalFree(HGLOBAL block);

constexpr UINT WM_DROPFILES = 0x0233;
// The head of a drop block; the names follow at pFiles.
struct DROPFILES {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20);

// ---- current directory --------------------------------------------------------------------------
KP_API BOOL SetCurrentDirectoryA(const char* path);
KP_API BOOL SetCurrentDirectoryW(const char16_t* path);

// ---- COM ---------------------------------------------------------------------------------------
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;

static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes without padding");

inline bool kp_guid_equal(const GUID& a, const GUID& b)
{
    // Field by field is byte by byte: the same answer as the two words.
    uint64_t x[2], y[2];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

inline constexpr GUID IID_IUnknown{0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IMalloc{0x00000002, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IPersistFile{0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID CLSID_ShellLink{0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IShellLinkA{0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT HRESULT_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// The shell allocator; its blocks are those of CoTaskMemAlloc.
struct IMalloc : IUnknown {
    virtual void* Alloc(SIZE_T bytes) = 0;
    virtual void Free(void* block) = 0;

protected:
    ~IMalloc() = default;
};

constexpr DWORD SLR_ANY_MATCH = 0x2;
struct IShellLinkA : IUnknown {
    // The target path (cut to capacity - 1); S_FALSE when the link has none.
    virtual HRESULT GetPath(char* path, int capacity, WIN32_FIND_DATAA* data, DWORD flags) = 0;
    // S_OK when the target exists, HRESULT_FILE_NOT_FOUND otherwise.
    virtual HRESULT Resolve(HWND owner, DWORD flags) = 0;

protected:
    ~IShellLinkA() = default;
};

constexpr DWORD STGM_READ = 0x0;
struct IPersistFile : IUnknown {
    // Reads a link file: a symbolic link; its target is taken relative to the link's folder.
    virtual HRESULT Load(const char16_t* path, DWORD mode) = 0;

protected:
    ~IPersistFile() = default;
};

// S_OK for the first call on a thread, S_FALSE for each further one; every successful call
// needs its CoUninitialize.
KP_API HRESULT CoInitializeEx(void* reserved, DWORD model);
KP_API void CoUninitialize();
// Only the shell link (IShellLinkA, IPersistFile, IUnknown) can be made;
// CO_E_NOTINITIALIZED on a thread that did not initialise COM.
KP_API HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out);
KP_API void* CoTaskMemAlloc(SIZE_T bytes);
KP_API void CoTaskMemFree(void* block);
KP_API HRESULT SHGetMalloc(IMalloc** out);

// ---- dialogs -----------------------------------------------------------------------------------
struct ITEMIDLIST;  // a folder chosen in the folder dialog (from the shell allocator)

using BFFCALLBACK = int (*)(HWND dialog, UINT message, LPARAM value, LPARAM data);
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_RETURNFSANCESTORS = 0x0008;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;   // (TRUE, UTF-16 path)
constexpr UINT BFFM_SETSTATUSTEXTW = WM_USER + 104;  // (0, UTF-16 text)

struct BROWSEINFOW {
    HWND hwndOwner;
    const ITEMIDLIST* pidlRoot;
    char16_t* pszDisplayName;  // kp_max_path units: the chosen folder's name
    const char16_t* lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
// Calls the callback with BFFM_INITIALIZED and, when an answer confirms the dialog, with
// BFFM_SELCHANGED for the chosen folder; the callback's messages go to the dialog window.
// The chosen folder, or null when cancelled.
KP_API ITEMIDLIST* SHBrowseForFolderW(BROWSEINFOW* info);
// The folder's path into kp_max_path units; FALSE when it does not fit.
KP_API BOOL SHGetPathFromIDListW(const ITEMIDLIST* item, char16_t* path);

constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

template <class C>
struct KpOpenFileName {
    DWORD lStructSize;
    HWND hwndOwner;
    const C* lpstrFilter;  // pairs of texts, each terminated, closed by an empty text
    DWORD nFilterIndex;
    C* lpstrFile;          // in: the proposed name; out: the chosen path
    DWORD nMaxFile;
    const C* lpstrInitialDir;
    const C* lpstrTitle;
    DWORD Flags;
    const C* lpstrDefExt;  // added to a chosen name without extension
};
using OPENFILENAMEA = KpOpenFileName<char>;
using OPENFILENAMEW = KpOpenFileName<char16_t>;
// TRUE when an answer confirmed the dialog and the path fit into lpstrFile.
KP_API BOOL GetOpenFileNameA(OPENFILENAMEA* info);
KP_API BOOL GetOpenFileNameW(OPENFILENAMEW* info);
KP_API BOOL GetSaveFileNameA(OPENFILENAMEA* info);
KP_API BOOL GetSaveFileNameW(OPENFILENAMEW* info);

// The scripted answers (for tests). A null path cancels the dialog that takes it.
KP_API void kp_dialog_push_answer(const char* path_utf8);
KP_API void kp_dialog_clear_answers();
// What the last dialog was shown with, its texts in UTF-8 (the A forms' bytes as they are).
enum KpDialogKind : int32_t { kp_dialog_none = 0, kp_dialog_folder = 1, kp_dialog_open = 2, kp_dialog_save = 3 };
struct KpDialogRecord {
    int32_t kind;
    DWORD flags;
    HWND owner;
    uint32_t shown;                 // dialogs shown since the process started
    char title[256];
    char initial_folder[1040];      // the open and save dialogs' initial folder
    char filter[512];               // the filter texts joined by "|"
    char default_extension[64];
    char selection[1040];           // the folder dialog's last BFFM_SETSELECTIONW
    char status[1040];              // the folder dialog's last BFFM_SETSTATUSTEXTW
};
KP_API void kp_dialog_last(KpDialogRecord* out);

// ---- folders and files -------------------------------------------------------------------------
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
// The folder into kp_max_path bytes. FALSE for another folder id, when the home folder is
// unknown, or when the folder is missing and `create` is FALSE (with it, missing folders are made).
KP_API BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int csidl, BOOL create);

// The temporary folder with a closing "/": its length, or the size needed with the
// terminator when it does not fit (nothing written).
KP_API DWORD GetTempPathA(DWORD length, char* buffer);

// The file of a module: null for the program, otherwise the module's load address. The
// length written; a path that does not fit is cut to length - 1 characters and the result is
// `length` (ERROR_INSUFFICIENT_BUFFER); 0 for an unknown module.
KP_API DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD length);

// No program file here carries version information: the size is 0 and the reads fail
// (ERROR_RESOURCE_TYPE_NOT_FOUND).
KP_API DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle);
KP_API BOOL GetFileVersionInfoA(const char* path, DWORD handle, DWORD length, void* data);
KP_API BOOL VerQueryValueA(const void* block, const char* sub_block, void** value, UINT* length);

// Creation time (the birth time where the file system keeps one, else the status change
// time), last access and last write of an open file; any pointer may be null.
KP_API BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* last_access, FILETIME* last_write);
// The same instant in the local time zone.
KP_API BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);

constexpr UINT FO_DELETE = 3;
constexpr WORD FOF_SILENT = 0x0004;
constexpr WORD FOF_NOCONFIRMATION = 0x0010;
constexpr WORD FOF_ALLOWUNDO = 0x0040;
constexpr WORD FOF_NOERRORUI = 0x0400;
struct SHFILEOPSTRUCTA {
    HWND hwnd;
    UINT wFunc;
    const char* pFrom;  // names, each terminated, closed by an empty name
    const char* pTo;
    WORD fFlags;
    BOOL fAnyOperationsAborted;
    void* hNameMappings;
    const char* lpszProgressTitle;
};
// FO_DELETE only: removes every named file or folder tree (a link only itself). There is no
// recycle bin, so FOF_ALLOWUNDO deletes as well. 0, or a non-zero code when one failed.
KP_API int SHFileOperationA(SHFILEOPSTRUCTA* operation);

// Text of the system code page to UTF-16. The stand-in's code page is UTF-8, as its file
// names are (CP_ACP and CP_UTF8 alike). A length of -1 takes the terminator along. The units
// written, or with a capacity of 0 the units needed; 0 when they do not fit.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
KP_API int MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int length, char16_t* out,
                               int capacity);

// ---- processes -----------------------------------------------------------------------------------
// Starts `program` (an absolute path) with the argument vector {program, arguments...},
// directly (no shell, no search path); the child inherits the environment and the standard
// streams. The process handle is signalled when the program has ended; null (with the last
// error) when it could not start.
KP_API HANDLE kp_create_process(const char* program, const char* const* arguments, DWORD count,
                                DWORD* process_id);
// STILL_ACTIVE while the program runs; then its exit status, or 128 + the signal that ended it.
KP_API BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code);
