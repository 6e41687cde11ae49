// The console menu base: `TaskCsMenu` (row and column cursors moved from the pads with wrap or
// clamp, refused rows stepped over, decide and cancel routed to handlers) with its two window
// sub-tasks, the help line "MENU_EXPLAIN" and the button guide "MENU_CONTROL"; and the text
// printer every console window prints its UI texts through.
#pragma once

#include <cstdint>
#include <string>

#include "arcade/src/aet/print_gc.h"
#include "cs/menu/cs_window.h"
#include "port/task.h"

// ---- the console text printer ---------------------------------------------------------

// Print colour words (red in the low byte): normal, selected and title texts.
constexpr uint32_t kCsColorNormal = 0xFFD0C8C6;
constexpr uint32_t kCsColorSelected = 0xFF5B5BFF;
constexpr uint32_t kCsColorTitle = 0xFF39B7FF;

// One print context of the console windows: font 1, proportional spacing, glyph size 32,
// character spacing 3, line spacing 4, resolution mode 9.
class CsTextPrinter {
public:
    // The colour word's alpha is replaced by the opacity (0 to 1).
    CsTextPrinter(int32_t priority, uint32_t color, float opacity = 1.0f);
    // Prints into the area (flag 0x800 wraps inside it).
    void print_in(float x, float y, float width, float height, uint32_t flags, const char* text);
    // Prints at the point (flag 2 right-aligned ending there).
    void print_at(float x, float y, uint32_t flags, const char* text);
    // Height of the text as printed wrapped at the width.
    float measure_height(const char* text, float width);

    app::PrintGCFont font;
    app::PrintGC gc;
};

// What a console window printed: the text as given (never a format), where, how and in what.
struct CsPrintRecord {
    std::string text;
    float x, y;
    uint32_t flags;
    uint32_t color;  // colour word, red in the low byte
    int32_t priority;
};
using CsPrintHook = void (*)(const CsPrintRecord& record);
// A receiver of every console print (null: none); the text is printed either way.
void cs_set_print_hook(CsPrintHook hook);

// Saves the sprite draw layer and sets layer 2 for the life of the object.
class CsDrawLayer2 {
public:
    CsDrawLayer2();
    ~CsDrawLayer2();
    CsDrawLayer2(const CsDrawLayer2&) = delete;
    CsDrawLayer2& operator=(const CsDrawLayer2&) = delete;

private:
    int32_t saved_;
};

// ---- the two window tasks --------------------------------------------------------------

// What the help line and the button guide share: a frame of their row, a text, and the
// open and close rules of a window task.
class TaskWindowText : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // Text null, priority 19, visible, framed (before starting a window task outside a menu).
    void reset_text();
    // Releases the frame at once and kills the task.
    void close_now();
    void set_visible(bool flag);
    bool is_visible() const { return visible != 0; }

    const char* text = nullptr;
    CsWindow window;
    int32_t priority = 19;
    uint8_t visible = 1;
    uint8_t framed = 1;
    uint8_t closing = 0;
    int32_t frame_count = 0;
    int32_t open_frames = 0;

protected:
    explicit TaskWindowText(uint32_t row) : row_(row) {}
    // Takes the text position from the frame's layers at "neu_s".
    virtual void measure(const AetLayoutMap& layout) = 0;
    virtual void print(CsTextPrinter& printer) const = 0;

private:
    uint32_t row_;
};

// "MENU_EXPLAIN": one text wrapped inside the frame "cmn_win_b_01".
class TaskWindowExplain : public TaskWindowText {
public:
    TaskWindowExplain() : TaskWindowText(11) {}
    float text_rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x, y, width, height

protected:
    void measure(const AetLayoutMap& layout) override;
    void print(CsTextPrinter& printer) const override;
};

// "MENU_CONTROL": one text right-aligned at the frame "sousa_win".
class TaskWindowControl : public TaskWindowText {
public:
    TaskWindowControl() : TaskWindowText(12) {}
    float text_x = 0.0f;  // right edge of the text
    float text_y = 0.0f;  // top of the text

protected:
    void measure(const AetLayoutMap& layout) override;
    void print(CsTextPrinter& printer) const override;
};

// ---- the menu base ---------------------------------------------------------------------

class TaskCsMenu : public Task {
public:
    TaskCsMenu() = default;

    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override {}
    // The cursor handlers take the direction (-1, +1) and answer whether the row or column is
    // accepted; the button handlers take the pad (0, 1).
    virtual bool on_cursor_v(int32_t delta);
    virtual bool on_cursor_h(int32_t delta);
    virtual void on_cancel(int32_t pad);
    virtual void on_decide(int32_t pad);

    // Kills both window tasks (their close animation plays).
    void close_windows();
    // Either window task is still registered.
    bool windows_busy() const;
    void set_explain_id(int32_t id);
    void set_control_id(int32_t id);
    void set_explain_text(const char* text);
    void set_control_text(const char* text);
    void set_windows_framed(bool flag);
    void set_explain_framed(bool flag) { explain_framed = flag ? 1 : 0; }
    void set_control_framed(bool flag) { control_framed = flag ? 1 : 0; }
    void set_explain_priority(int32_t n) { explain_priority = n; }
    void set_control_priority(int32_t n) { control_priority = n; }
    void set_explain_visible(bool flag) { explain.set_visible(flag); }
    void set_control_visible(bool flag) { control.set_visible(flag); }

    int32_t row = 0;
    int32_t column = 0;
    uint8_t decided = 0;
    TaskWindowExplain explain;
    TaskWindowControl control;
    uint8_t explain_framed = 1;
    uint8_t control_framed = 1;
    int32_t explain_priority = 19;
    int32_t control_priority = 19;
    int32_t explain_id = 23052;
    int32_t control_id = 23052;
    int32_t last_row = 0;
    uint8_t wrap_rows = 0;
    int32_t last_column = 0;
    uint8_t wrap_columns = 0;
    uint8_t skip_frame = 0;

protected:
    // Copies the framed flags and priorities into both windows and starts them.
    void start_window_tasks();
};
