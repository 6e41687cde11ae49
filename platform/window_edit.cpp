// The built-in edit control and the clipboard. The control keeps its text as bytes of the
// system code page with a selection, a text limit and a font; it draws nothing.
#include <cstring>

#include "platform/kp_window.h"

namespace {

std::mutex g_clipboard_lock;
std::string g_clipboard;

uint32_t clamp_position(int32_t position, size_t length)
{
    if (position < 0 || size_t(position) > length) return uint32_t(length);
    return uint32_t(position);
}

}  // namespace

void kp_clipboard_set(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_clipboard_lock);
    g_clipboard = text;
}

LRESULT kp_edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = kp_window_find(window);
    if (!w) return 0;
    switch (message) {
    case WM_SETTEXT: {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        w->text_a = lparam ? reinterpret_cast<const char*>(lparam) : "";
        w->sel_start = w->sel_end = 0;
        return 1;
    }
    case EM_SETSEL: {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        const int32_t start = int32_t(wparam);
        const int32_t end = int32_t(lparam);
        if (start == -1) {
            w->sel_start = w->sel_end;  // deselect, the caret stays
            return 1;
        }
        uint32_t a = clamp_position(start, w->text_a.size());
        uint32_t b = clamp_position(end, w->text_a.size());
        if (a > b) std::swap(a, b);
        w->sel_start = a;
        w->sel_end = b;
        return 1;
    }
    case EM_GETSEL: {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        if (wparam) *reinterpret_cast<DWORD*>(wparam) = w->sel_start;
        if (lparam) *reinterpret_cast<DWORD*>(lparam) = w->sel_end;
        return LRESULT((w->sel_start & 0xFFFF) | ((w->sel_end & 0xFFFF) << 16));
    }
    case EM_REPLACESEL: {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        const char* text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        size_t n = std::strlen(text);
        // The limit counts the text that stays plus the replacement.
        const size_t kept = w->text_a.size() - (w->sel_end - w->sel_start);
        const size_t room = w->limit > kept ? w->limit - kept : 0;
        if (n > room) n = room;
        w->text_a.replace(w->sel_start, w->sel_end - w->sel_start, text, n);
        w->sel_start = w->sel_end = uint32_t(w->sel_start + n);
        return 0;
    }
    case EM_LIMITTEXT: {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        w->limit = wparam ? uint32_t(wparam) : 0x7FFFFFFEu;
        return 0;
    }
    case EM_GETLIMITTEXT: {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        return LRESULT(w->limit);
    }
    case WM_SETFONT: {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        w->font = reinterpret_cast<HFONT>(wparam);
        return 0;
    }
    case WM_GETFONT: {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        return reinterpret_cast<LRESULT>(w->font);
    }
    case WM_COPY: {
        std::string selected;
        {
            std::lock_guard<std::mutex> lock(g_kp_window_lock);
            if (w->sel_end == w->sel_start) return 0;
            selected = w->text_a.substr(w->sel_start, w->sel_end - w->sel_start);
        }
        kp_clipboard_set(selected);
        return 0;
    }
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

KP_API uint64_t kp_clipboard_size()
{
    std::lock_guard<std::mutex> lock(g_clipboard_lock);
    return g_clipboard.size();
}

KP_API uint64_t kp_clipboard_copy(char* dest, uint64_t capacity)
{
    std::lock_guard<std::mutex> lock(g_clipboard_lock);
    if (!dest || capacity == 0) return 0;
    const uint64_t n = g_clipboard.size() < capacity - 1 ? g_clipboard.size() : capacity - 1;
    std::memcpy(dest, g_clipboard.data(), n);
    dest[n] = 0;
    return n;
}

KP_API void kp_clipboard_clear()
{
    std::lock_guard<std::mutex> lock(g_clipboard_lock);
    g_clipboard.clear();
}
