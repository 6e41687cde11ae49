// The folder, open and save dialogs: nothing is shown; each dialog takes the oldest answer of
// a scripted queue (none queued: cancelled) and keeps what it was shown with for tests.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/kovra_ui.h"
#include "platform/kp_ui.h"
#include "platform/fs_internal.h"

namespace {

// Answers dialog calls from a queue of UTF-8 paths and records the arguments of the latest call.
// Both the file dialogs and the folder dialog go through show, which fills the record and takes
// one answer; they then convert it to the caller's character type and enter its folder. The folder
// dialog also runs the caller's callback against a private window, whose procedure adds to the
// same record. The lock is not recursive and guards queue, record and counter, so it must be free
// whenever that callback runs.
std::mutex g_dialog_lock;
// Guarded by g_dialog_lock.
std::deque<std::optional<std::string>>& answers()
{
    // Allocated on first use and never deleted, so the queue outlives the destructors that run at
    // process exit.
    static auto* queue = new std::deque<std::optional<std::string>>();
    return *queue;
}
KpDialogRecord g_last{};
// Numbers the records from 1. Clearing the answers does not reset it, so a test should compare it
// with an earlier value.
uint32_t g_shown = 0;

template <size_t N>
void put_text(char (&field)[N], const std::string& text)
{
    // One byte is kept for the terminator; longer text is cut to N - 1 bytes.
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::string utf8_of(const char* text) { return text ? text : ""; }
std::string utf8_of(const char16_t* text) { return text ? kp_fs_utf8(text) : ""; }

// A filter list (terminated texts closed by an empty one) as one text joined by "|".
template <class C>
std::string joined_filter(const C* filter)
{
    std::string out;
    // The step past each terminator lands on the next text or on the empty one that ends the list.
    // "Text\0*.txt\0\0" becomes "Text|*.txt"; a null filter gives an empty text.
    for (const C* p = filter; p && *p;) {
        std::basic_string<C> item(p);
        if (!out.empty()) out += '|';
        out += utf8_of(item.c_str());
        p += item.size() + 1;
    }
    return out;
}

// Starts a dialog: records it and takes its answer (empty when cancelled).
std::optional<std::string> show(int32_t kind, HWND owner, DWORD flags, const std::string& title,
                                const std::string& initial, const std::string& filter, const std::string& extension)
{
    std::lock_guard<std::mutex> lock(g_dialog_lock);
    // A fresh record, so that the selection and status of an earlier dialog do not show up in this
    // one.
    g_last = KpDialogRecord{};
    g_last.kind = kind;
    g_last.flags = flags;
    g_last.owner = owner;
    g_last.shown = ++g_shown;
    put_text(g_last.title, title);
    put_text(g_last.initial_folder, initial);
    put_text(g_last.filter, filter);
    put_text(g_last.default_extension, extension);
    // An empty queue and a queued cancellation look the same to the caller, and the dialog is
    // recorded in both cases.
    if (answers().empty()) return std::nullopt;
    std::optional<std::string> answer = answers().front();
    answers().pop_front();
    return answer;
}

// The system's dialogs leave the process in the folder the user went to.
// A folder that is not there leaves the directory as it was.
void enter_folder(const std::string& folder)
{
    if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    // The root keeps its slash: "/a.txt" gives "/", while "/x/a.txt" gives "/x". A bare name gives
    // an empty text, which enter_folder ignores.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// The dialog window of the folder dialog: it keeps what the callback asks of it.
LRESULT browse_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == BFFM_SETSELECTIONW || message == BFFM_SETSTATUSTEXTW) {
        const std::string text = utf8_of(reinterpret_cast<const char16_t*>(lparam));
        std::lock_guard<std::mutex> lock(g_dialog_lock);
        if (message == BFFM_SETSELECTIONW) put_text(g_last.selection, text);
        else put_text(g_last.status, text);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

template <class C>
std::basic_string<C> in_form(const std::string& utf8)
{
    // The choice is made at compile time because the two results have different types; only the
    // matching return is compiled for each C.
    if constexpr (sizeof(C) == 1) return utf8;
    else return kp_fs_utf16(utf8);
}

template <class C>
BOOL file_dialog(KpOpenFileName<C>* info, int32_t kind)
{
    // Checked before show, so a malformed call neither uses up an answer nor changes the record.
    if (!info || info->lStructSize != sizeof(KpOpenFileName<C>) || !info->lpstrFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::optional<std::string> answer =
        show(kind, info->hwndOwner, info->Flags, utf8_of(info->lpstrTitle), utf8_of(info->lpstrInitialDir),
             joined_filter(info->lpstrFilter), utf8_of(info->lpstrDefExt));
    // Cancelling returns 0 with the caller's buffer and the last error untouched.
    if (!answer || answer->empty()) return 0;
    std::string path = *answer;
    const std::string extension = utf8_of(info->lpstrDefExt);
    const size_t name = path.find_last_of("/\\");
    // The search for a dot starts after the last separator, so dots in folder names do not count.
    // With extension "txt", "/x.d/save" becomes "/x.d/save.txt", while "/x.d/save.dat" stays as it
    // is.
    if (!extension.empty() && path.find('.', name == std::string::npos ? 0 : name + 1) == std::string::npos)
        path += "." + extension;
    const std::basic_string<C> out = in_form<C>(path);
    // nMaxFile counts characters of type C including the terminator, so a path of 10 needs 11. The
    // answer is already used up when this fails.
    if (out.size() + 1 > info->nMaxFile) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(out.begin(), out.end(), info->lpstrFile);
    info->lpstrFile[out.size()] = C(0);
    enter_folder(folder_of(path));
    return 1;
}

}  // namespace

KP_API void kp_dialog_push_answer(const char* path_utf8)
{
    std::lock_guard<std::mutex> lock(g_dialog_lock);
    // A null path queues a cancellation. An empty one is queued as text, but the dialogs treat it
    // as cancelled too.
    answers().push_back(path_utf8 ? std::optional<std::string>(path_utf8) : std::nullopt);
}

KP_API void kp_dialog_clear_answers()
{
    std::lock_guard<std::mutex> lock(g_dialog_lock);
    answers().clear();
}

KP_API void kp_dialog_last(KpDialogRecord* out)
{
    if (!out) return;
    std::lock_guard<std::mutex> lock(g_dialog_lock);
    *out = g_last;
}

KP_API ITEMIDLIST* SHBrowseForFolderW(BROWSEINFOW* info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // This must precede the callback: show resets the record and would wipe out a selection or
    // status set earlier.
    std::optional<std::string> answer = show(kp_dialog_folder, info->hwndOwner, info->ulFlags,
                                             utf8_of(info->lpszTitle), std::string(), std::string(), std::string());
    HWND dialog = kp_ui_private_window(u"kp_browse_dialog", browse_proc);
    // The callback hears of the start even when the answer is a cancellation.
    if (info->lpfn) info->lpfn(dialog, BFFM_INITIALIZED, 0, info->lParam);
    ITEMIDLIST* item = nullptr;
    if (answer && !answer->empty()) {
        const std::u16string path = kp_fs_utf16(*answer);
        // The returned item is simply the terminated UTF-16 path, which SHGetPathFromIDListW reads
        // back. It belongs to the caller, who frees it with CoTaskMemFree.
        auto* block = static_cast<char16_t*>(CoTaskMemAlloc((path.size() + 1) * sizeof(char16_t)));
        if (block) {
            std::copy(path.begin(), path.end(), block);
            block[path.size()] = u'\0';
            item = reinterpret_cast<ITEMIDLIST*>(block);
            if (info->lpfn) info->lpfn(dialog, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(item), info->lParam);
            if (info->pszDisplayName) {
                const size_t slash = path.find_last_of(u"/\\");
                std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
                // The display name is the last path component, and its buffer must have room for
                // kp_max_path characters.
                name.resize(std::min<size_t>(name.size(), kp_max_path - 1));
                std::copy(name.begin(), name.end(), info->pszDisplayName);
                info->pszDisplayName[name.size()] = u'\0';
            }
            enter_folder(*answer);
        }
    }
    // Destroyed only after the last callback, which still receives this window.
    if (dialog) DestroyWindow(dialog);
    return item;
}

KP_API BOOL SHGetPathFromIDListW(const ITEMIDLIST* item, char16_t* path)
{
    if (!item || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Valid only for items in the form SHBrowseForFolderW returns. `path` must hold kp_max_path
    // characters; a longer text leaves it empty and returns 0.
    const auto* text = reinterpret_cast<const char16_t*>(item);
    size_t n = 0;
    while (text[n]) ++n;
    if (n + 1 > kp_max_path) {
        path[0] = u'\0';
        return 0;
    }
    std::copy(text, text + n + 1, path);
    return 1;
}

KP_API BOOL GetOpenFileNameA(OPENFILENAMEA* info) { return file_dialog(info, kp_dialog_open); }
KP_API BOOL GetOpenFileNameW(OPENFILENAMEW* info) { return file_dialog(info, kp_dialog_open); }
KP_API BOOL GetSaveFileNameA(OPENFILENAMEA* info) { return file_dialog(info, kp_dialog_save); }
KP_API BOOL GetSaveFileNameW(OPENFILENAMEW* info) { return file_dialog(info, kp_dialog_save); }
