// Top-level window enumeration, class names, styles, sizing and painting requests, fixed
// global memory blocks and the process's current directory.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

// The window headers come first: the file headers define some of their names as macros.
#include "platform/kovra_ui.h"
#include "platform/kp_ui.h"
#include "platform/kp_window.h"
#include "platform/fs_internal.h"

namespace {

// The window core hands out handles upwards in steps of 4 from just above the desktop and
// never reuses one, so the live windows lie between the desktop and a window made now.
constexpr uintptr_t kHandleStep = 4;

LRESULT probe_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(window, message, wparam, lparam);
}

// The first handle the window core has not given out yet.
uintptr_t next_window_handle()
{
    // The probe is a real window, created and destroyed on the calling thread. Handles only grow,
    // so each window made before it has a smaller value, and its own handle is never given out
    // again.
    HWND probe = kp_ui_private_window(u"kp_window_probe", probe_proc);
    if (!probe) return 0;
    DestroyWindow(probe);
    return reinterpret_cast<uintptr_t>(probe);
}

// Guards only the set of pending paints. It is separate from g_kp_window_lock, which IsWindow
// takes for itself.
std::mutex g_paint_lock;
std::set<HWND>& pending_paints()
{
    // Allocated once and never freed, so it still exists for threads that run while the process
    // exits.
    static auto* set = new std::set<HWND>();
    return *set;
}

// Sits directly in front of the memory handed to the caller. Its 16 bytes keep the caller's
// pointer on the 16-byte alignment that malloc gives on 64-bit Linux.
struct GlobalHead {
    SIZE_T size;
    SIZE_T reserved;
};
static_assert(sizeof(GlobalHead) == 16);

GlobalHead* head_of(HGLOBAL block) { return static_cast<GlobalHead*>(block) - 1; }

}  // namespace

HWND kp_ui_private_window(const char16_t* class_name, WNDPROC procedure)
{
    WNDCLASSW c{};
    c.lpfnWndProc = procedure;
    c.lpszClassName = class_name;
    RegisterClassW(&c);  // a second registration fails and leaves the first in place
    return CreateWindowExW(0, class_name, u"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

KP_API BOOL EnumWindows(WNDENUMPROC callback, LPARAM value)
{
    if (!callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // If the probe fails, the bound is 0, the loop does not run and the callback sees no window.
    const uintptr_t end = next_window_handle();
    std::vector<HWND> top_level;
    // Starts one step above the desktop, which leaves the desktop itself out. With the desktop at
    // 0x10010 and the first window at 0x10020, the values 0x10014, 0x10018 and 0x1001C are simply
    // not found.
    for (uintptr_t h = reinterpret_cast<uintptr_t>(GetDesktopWindow()) + kHandleStep; h < end; h += kHandleStep) {
        auto w = kp_window_find(reinterpret_cast<HWND>(h));
        if (!w) continue;
        // kp_window_find takes this same non-recursive mutex, so it has to return before the lock
        // is taken here.
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        if (!w->parent && !w->destroying) top_level.push_back(w->handle);
    }
    // No lock is held during the callback, so it can create, destroy or query windows. A handle in
    // the list may therefore belong to a window that has gone since the list was made.
    for (HWND window : top_level)
        if (!callback(window, value)) break;
    return 1;
}

KP_API int GetClassNameA(HWND window, char* name, int capacity)
{
    auto w = kp_window_find(window);
    if (!w || !name || capacity <= 0) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        text = w->edit ? std::string("Edit") : kp_narrow(w->class_name);
    }
    // The capacity includes the terminator: a capacity of 3 turns "Edit" into "Ed" and returns 2.
    const size_t n = std::min(text.size(), size_t(capacity - 1));
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
    return int(n);
}

KP_API LONG GetWindowLongW(HWND window, int index)
{
    auto w = kp_window_find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    if (index == GWL_STYLE) return LONG(w->style);
    if (index == GWL_EXSTYLE) return LONG(w->ex_style);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

KP_API BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // These widths must match insets_of in window.cpp. A 640 by 480 client area with a thick
    // frame, caption and menu grows by 8 on the left, right and bottom and by 8 + 23 + 20 = 51 on
    // top, giving 656 by 539.
    const LONG frame = (style & WS_THICKFRAME) ? 8 : (style & WS_BORDER) ? 1 : 0;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // plain border must not count as a caption.
    const LONG caption = (style & WS_CAPTION) == WS_CAPTION ? 23 : 0;
    const LONG menu_bar = (menu && !(style & WS_CHILD)) ? 20 : 0;
    rect->left -= frame;
    rect->right += frame;
    rect->top -= frame + caption + menu_bar;
    rect->bottom += frame;
    return 1;
}

KP_API BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    auto w = kp_window_find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RECT now;
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        // The stored rectangle is relative to the parent, which is the form MoveWindow stores.
        // Taking it from GetWindowRect would give screen coordinates and shift a child window.
        now = w->rect;
    }
    if (flags & SWP_NOMOVE) {
        x = now.left;
        y = now.top;
    }
    if (flags & SWP_NOSIZE) {
        width = now.right - now.left;
        height = now.bottom - now.top;
    }
    return MoveWindow(window, x, y, width, height, 1);
}

KP_API BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_paint_lock);
    // A set holds each window once, so several requests before the next UpdateWindow lead to a
    // single WM_PAINT.
    pending_paints().insert(window);
    return 1;
}

KP_API BOOL UpdateWindow(HWND window)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    bool paint;
    {
        std::lock_guard<std::mutex> lock(g_paint_lock);
        // The request is removed and the lock released before WM_PAINT is sent. A procedure that
        // calls InvalidateRect while painting then does not deadlock, and its new request stays
        // for the next UpdateWindow.
        paint = pending_paints().erase(window) != 0;
    }
    if (paint) SendMessageW(window, WM_PAINT, 0, 0);
    return 1;
}

KP_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // The limit of 2^40 bytes also keeps the addition of the header size from wrapping around.
    if (bytes > (SIZE_T(1) << 40)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(GlobalHead) + bytes)
                                        : std::malloc(sizeof(GlobalHead) + bytes);
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* head = static_cast<GlobalHead*>(raw);
    head->size = bytes;
    // The caller gets the address after the header: a request for 100 bytes allocates 116 and
    // records 100.
    return head + 1;
}

KP_API void* GlobalLock(HGLOBAL block) { return block; }

KP_API BOOL GlobalUnlock(HGLOBAL)
{
    // A fixed block is never locked, so it is unlocked now.
    SetLastError(ERROR_SUCCESS);
    return 0;
}

KP_API SIZE_T GlobalSize(HGLOBAL block) { return block ? head_of(block)->size : 0; }

KP_API HGLOBAL GlobalFree(HGLOBAL block)
{
    // Only a pointer returned by GlobalAlloc has a header to step back to.
    if (block) std::free(head_of(block));
    return nullptr;
}

KP_API BOOL SetCurrentDirectoryA(const char* path)
{
    // The change applies to the whole process, not just the calling thread. A null path never
    // reaches chdir, so errno is read only after chdir has failed.
    if (!path || ::chdir(kp_fs_path(path).c_str()) != 0) {
        SetLastError(path ? kp_fs_error(errno) : ERROR_INVALID_PARAMETER);
        return 0;
    }
    return 1;
}

KP_API BOOL SetCurrentDirectoryW(const char16_t* path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return SetCurrentDirectoryA(kp_fs_utf8(path).c_str());
}
