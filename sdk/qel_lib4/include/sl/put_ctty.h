// The SDK log window (put::ctty): a window whose client area is a read-only multi-line edit
// control showing the SDK log, with the menu "コマンド" ("ログ削除" clears the log, "全体をコピー"
// copies all of it). Any thread appends; the text collects in a fixed-size Shift-JIS buffer and
// goes to the edit control when the object is flushed. The window and its control belong to
// the thread that opened them, which must run a message loop.
//
// put::edit_tty writes the same kind of log into an edit control that the caller owns.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/kovra_window.h"
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_string.h"

namespace put {

class ctty {
public:
    // Creation parameters; the defaults apply when no record is given.
    struct param_t {
        int32_t x = CW_USEDEFAULT;
        int32_t y = CW_USEDEFAULT;
        int32_t width = 512;
        int32_t height = 256;
        uint64_t buffer_size = 0x80000;
        HWND parent = nullptr;  // none: the desktop window
        int32_t font_height = 12;
        uint32_t flags = 0;
    };

    // Flags.
    enum : uint32_t {
        FLUSH_EVERY_APPEND = 1,  // flush after every append
        CHILD_WINDOW = 2,        // a visible child window instead of an overlapped one
        NO_MENU = 4,
    };

    // Allocator of the instance map's nodes: the SDK allocation entry points.
    struct heap_allocator_t {
        static void* allocate(uint64_t size);
        static void free(void* block);
    };

    // The window handle value that means "no window".
    static inline HWND const none = reinterpret_cast<HWND>(~uintptr_t(0));
    // Menu commands and the private messages of the frame window.
    static constexpr UINT COMMAND_CLEAR = 30011;
    static constexpr UINT COMMAND_COPY_ALL = 30012;
    static constexpr UINT MESSAGE_EMPTY = WM_APP + 0x1000;  // empty the control and refill it
    static constexpr UINT MESSAGE_FLUSH = WM_APP + 0x1001;  // hand pending text to the control

    // A new object with no window, or null when its memory could not be had. `title` is UTF-8.
    static ctty* create(const char* title, const param_t* params);
    // Destroys the window (when there is one) and the object; null does nothing.
    static void destroy(ctty* object);

    // Creates the frame window and the edit control unless they exist.
    void open_window();
    void close_window();
    bool is_open();
    void move_window(int32_t x, int32_t y, int32_t width, int32_t height);
    // Writes the stored y, x, x + width and y + height, in that order.
    void get_rect(int32_t* top, int32_t* left, int32_t* right, int32_t* bottom);

    // Appends text that is already Shift-JIS (puts) or UTF-8 (puts_utf8).
    void puts(const char* text);
    void puts_utf8(const char* text);
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void printf_utf8(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char* format, va_list args);
    void vprintf_utf8(const char* format, va_list args);
    // Hands pending text to the edit control.
    void flush();
    // Empties the log.
    void clear();

    // The instance map: frame window handle to object.
    static ctty* find(HWND window);
    static void attach(HWND window, ctty* object);
    static void detach(HWND window);
    // The window procedure of the class "QEL_PUT_CTTY_CLASS".
    static LRESULT wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HWND edit = none;
    HWND frame = none;
    char* buffer = nullptr;        // `capacity` bytes of Shift-JIS text, zero-terminated
    HWND parent = nullptr;
    HFONT font = nullptr;
    qel::t_string<char> title;     // UTF-8
    uint32_t length = 0;           // bytes of text, terminator excluded
    uint32_t shown = 0;            // bytes at the start already handed to the control
    uint32_t dirty = 0;            // 1: the control lacks text; 2: it must be emptied and refilled
    uint32_t capacity = 0;
    uint32_t trim = 0;             // bytes one cut drops: capacity / 4, at most 0x20000
    qel::recursive_spinlock_t lock;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;

private:
    ctty() = default;
    ~ctty() = default;
    void handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void flush_on_window_thread();
};

class edit_tty {
public:
    // A log for the caller's edit control, or null when its memory could not be had.
    static edit_tty* create(HWND edit_control, uint64_t buffer_size);
    // Frees the object; the edit control is left alone.
    static void destroy(edit_tty* object);

    // Every append flushes.
    void puts(const char* text);
    void puts_utf8(const char* text);
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void printf_utf8(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char* format, va_list args);
    void vprintf_utf8(const char* format, va_list args);
    void flush();
    void clear();

    HWND edit = nullptr;
    char* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t trim = 0;
    uint32_t length = 0;
    uint32_t shown = 0;
    uint32_t dirty = 1;
    qel::recursive_spinlock_t lock;

private:
    edit_tty() = default;
    ~edit_tty() = default;
};

}  // namespace put
