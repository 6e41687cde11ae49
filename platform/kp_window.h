// The window records behind the stand-in's window calls (inside libkovra-platform.so only),
// shared by the window core, the edit control and the menus.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/kovra_window.h"

struct KpQueue;

struct KpWindow {
    HWND handle = nullptr;
    DWORD thread = 0;                 // the owner; 0 for the desktop
    std::shared_ptr<KpQueue> queue;   // the owner's message queue
    WNDPROC proc = nullptr;           // null for the desktop and the built-in edit control
    bool edit = false;                // the built-in edit control
    bool ansi = false;                // text kept as bytes rather than UTF-16
    bool destroying = false;
    std::u16string class_name;
    HWND parent = nullptr;            // null for a top-level window
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;     // as CreateWindowEx* was given it
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT rect{};                      // in the parent's client coordinates (screen for top level)
    RECT restored{};                  // the rectangle to come back to after maximise or minimise
    std::string text_a;
    std::u16string text_w;
    // Edit control state: the selection, the text limit and the font.
    uint32_t sel_start = 0;
    uint32_t sel_end = 0;
    uint32_t limit = 30000;
    HFONT font = nullptr;
};

// Guards every window record, the class table and the focus.
extern std::mutex g_kp_window_lock;

// The window record of a handle, or null (the caller holds no lock).
std::shared_ptr<KpWindow> kp_window_find(HWND window);
// The built-in edit control's procedure.
LRESULT kp_edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Destroys a menu handed over with a window.
void kp_menu_destroy(HMENU menu);
// Text conversion between the two forms, ASCII only; other characters become '?'.
std::string kp_narrow(const std::u16string& text);
std::u16string kp_widen(const std::string& text);
// Puts text on the clipboard.
void kp_clipboard_set(const std::string& text);
