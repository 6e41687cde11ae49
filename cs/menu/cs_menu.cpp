// The console menu base and its help-line and button-guide window tasks.
#include "cs/menu/cs_menu.h"

#include <cstdint>
#include <cstring>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "cs/string_array.h"
#include "fw/prj/prj_round.h"
#include "port/cs_pad.h"

namespace {

// The two masks name the directions that go back, up for rows and left for columns. step_cursor()
// reads a held pad under its mask as direction -1 and anything else as +1.
constexpr uint32_t kUpMask = 0x11000;
constexpr uint32_t kLeftMask = 0x88000;
CsPrintHook g_print_hook = nullptr;

// Only the low three bytes of the word are used: 0xFF39B7FF gives FF, B7, 39. The fourth byte
// comes from the opacity, so 1.0 gives 255 and 0.5 gives 127.
void put_color(uint8_t out[4], uint32_t word, float opacity)
{
    out[0] = uint8_t(word);
    out[1] = uint8_t(word >> 8);
    out[2] = uint8_t(word >> 16);
    out[3] = uint8_t(prj::truncate_to_int32(opacity * 255.0f));
}

// Packs the bytes in the order put_color() unpacked them, so a hook receives the alpha made from
// the opacity, not the one in the caller's word. The widening casts keep an alpha of 255 from
// being shifted into the sign bit of an int.
uint32_t color_word(const uint8_t c[4])
{
    return uint32_t(c[3]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
}

// One cursor of a menu step: moves it with the pads and asks the handler, stepping over refused
// positions in the same direction; true when a move was accepted. A refused full circle, or a
// clamped end, leaves the cursor where it was.
template <class Move, class Handler>
bool step_cursor(int32_t* cursor, int32_t last, bool wrap, uint32_t back_mask, Move move, Handler handler)
{
    // `last` is the highest index, not a count, so 0 means a single position and the cursor is
    // left alone.
    if (last <= 0) return false;
    const int32_t remembered = *cursor;
    // The cursor has already moved when the handler runs, so a handler reads the candidate
    // position from the menu's own row or column. With wrap, last 3, cursor 0 and row 1 refused,
    // the loop tries 1, then 2, and stops there with true.
    while (move(cursor, last, wrap) && *cursor != remembered) {
        if (handler(get_pad_with_held(back_mask) >= 0 ? -1 : 1)) return true;
    }
    *cursor = remembered;
    return false;
}

}  // namespace

// ---- the text printer ------------------------------------------------------------------

void cs_set_print_hook(CsPrintHook hook) { g_print_hook = hook; }

CsTextPrinter::CsTextPrinter(int32_t priority, uint32_t color, float opacity)
{
    font.setFont(1);
    font.setSpacingType(2);
    font.setSize(32.0f);
    font.character_spacing = 3.0f;
    font.line_spacing = 4.0f;
    // The context holds a pointer to this object's own font, so the printer has to stay where it
    // was built for as long as it prints.
    gc.font = &font;
    gc.priority = priority;
    gc.resolution_mode = 9;
    put_color(gc.color, color, opacity);
}

void CsTextPrinter::print_in(float x, float y, float width, float height, uint32_t flags, const char* text)
{
    // This test comes before the hook as well as the print, because the record builds a
    // std::string, which can't be made from null.
    if (!text) return;
    gc.setPrintArea(x, y, width, height, 9);
    if (g_print_hook) g_print_hook({text, x, y, flags, color_word(gc.color), gc.priority});
    gc.printString(flags, text, -1);
}

void CsTextPrinter::print_at(float x, float y, uint32_t flags, const char* text)
{
    if (!text) return;
    // Drops the area that an earlier print_in() on the same printer may have set, so that the text
    // is placed by the point alone.
    gc.area_set = 0;
    gc.resolution_mode = 9;
    gc.cursor_x = gc.line_x = x;
    gc.cursor_y = gc.line_y = y;
    if (g_print_hook) g_print_hook({text, x, y, flags, color_word(gc.color), gc.priority});
    gc.printString(flags, text, -1);
}

// Null text measures 0, so a caller can add up heights without testing each text.
float CsTextPrinter::measure_height(const char* text, float width)
{
    float w = 0.0f, h = 0.0f;
    if (text) gc.measureString(text, -1, width, &w, &h);
    return h;
}

// The old layer is read in the initializer, before the body changes it. Nested objects therefore
// restore correctly when they are destroyed in reverse order, as locals are.
CsDrawLayer2::CsDrawLayer2() : saved_(spr_get_draw_layer()) { spr_set_draw_layer(2); }
CsDrawLayer2::~CsDrawLayer2() { spr_set_draw_layer(saved_); }

// ---- window tasks ----------------------------------------------------------------------

bool TaskWindowText::init()
{
    // Must come first: it sets the window's visible flag to 1 and its priority to 10, and the
    // task's own values are then written over them.
    window.init();
    window.visible = visible;
    closing = 0;
    frame_count = 0;
    open_frames = 0;
    const CsWindowFrame& row = window_frame_table[row_];
    if (framed) {
        window.priority = priority;
        window.open(row_);
    }
    AetLayoutMap layout;
    // Laid out even for an unframed task, so its text stands where it would stand inside the
    // frame. The "neu_s" marker is where the open phase begins, so the positions are those of the
    // opened frame.
    aet_get_layout(&layout, row.scene, row.layer, 0, 9, "neu_s", -1.0f);
    measure(layout);
    // The marker's frame truncated to a count of frames: one beyond the count's range stands at
    // its limit, and one that is no number counts as no marker (0 frames).
    open_frames = prj::saturating_trunc_int32(aet_get_marker_frame(row.scene, row.layer, "neu_s"));
    return true;
}

bool TaskWindowText::ctrl()
{
    ++frame_count;
    // An unframed task never opened its window, so here only the frame counter advances.
    if (!window.is_closed()) window.update();
    return false;
}

bool TaskWindowText::dest()
{
    // Takes several calls for an open frame: one requests the close, later ones run the closing
    // phase, and the call after the window reports closed returns true. An unframed task ends on
    // its first call.
    if (window.is_closed()) return true;
    window.update();
    // Killed while opening: the frame finishes opening, then closes with its animation.
    if (!closing && window.is_open()) {
        window.try_close();
        closing = 1;
    }
    return false;
}

void TaskWindowText::disp()
{
    if (!text || !visible) return;
    // Framed text shows only while the window is fully open, so it vanishes as soon as closing is
    // requested. Unframed text waits as long as the frame's opening would take: with "neu_s" at
    // frame 20 it first prints when frame_count reaches 20.
    if (framed ? !window.is_open() : frame_count < open_frames) return;
    CsDrawLayer2 layer;
    CsTextPrinter printer(priority + 1, kCsColorNormal);
    print(printer);
}

void TaskWindowText::reset_text()
{
    text = nullptr;
    priority = 19;
    visible = 1;
    framed = 1;
}

void TaskWindowText::close_now()
{
    // Resetting first leaves the window closed, so dest() finishes on its first call and no
    // closing animation plays.
    window.reset();
    kill_task(this);
}

void TaskWindowText::set_visible(bool flag)
{
    // Kept in the task too, since init() sets the window's flag back to 1 and then copies this one
    // over it.
    visible = flag ? 1 : 0;
    window.set_visible(flag);
}

void TaskWindowExplain::measure(const AetLayoutMap& layout)
{
    const LayerStatus* top_left = aet_layout_find(layout, "p_txt_01_lt");
    const LayerStatus* bottom_right = aet_layout_find(layout, "p_txt_02_rb");
    // The corner has to be stored before the size, which is measured from it: corners (100, 500)
    // and (1100, 620) give a width of 1000 and a height of 120. A layer that isn't found leaves
    // its two values as they were.
    if (top_left) {
        text_rect[0] = top_left->position[0];
        text_rect[1] = top_left->position[1];
    }
    if (bottom_right) {
        text_rect[2] = bottom_right->position[0] - text_rect[0];
        text_rect[3] = bottom_right->position[1] - text_rect[1];
    }
}

void TaskWindowExplain::print(CsTextPrinter& printer) const
{
    printer.print_in(text_rect[0], text_rect[1], text_rect[2], text_rect[3], app::kPrintWrap, text);
}

void TaskWindowControl::measure(const AetLayoutMap& layout)
{
    // The two coordinates come from different corners: the top from the upper left layer, and the
    // right edge, where the text ends, from the lower right one.
    if (const LayerStatus* top = aet_layout_find(layout, "p_sousa_win_01_lt")) text_y = top->position[1];
    if (const LayerStatus* right = aet_layout_find(layout, "p_sousa_win_02_rb")) text_x = right->position[0];
}

void TaskWindowControl::print(CsTextPrinter& printer) const
{
    printer.print_at(text_x, text_y, app::kPrintRight, text);
}

// ---- the menu base ---------------------------------------------------------------------

void TaskCsMenu::start_window_tasks()
{
    // Copied before the start because the window task reads both values in its init(). A later
    // change of the menu's flags or priorities waits for the next start.
    explain.framed = explain_framed;
    explain.priority = explain_priority;
    start_task(&explain, "MENU_EXPLAIN");
    control.framed = control_framed;
    control.priority = control_priority;
    start_task(&control, "MENU_CONTROL");
}

bool TaskCsMenu::init()
{
    // Texts are cleared here, so a derived init() sets a direct text after calling this one. An id
    // set earlier survives, as ctrl() looks it up again.
    explain.visible = 1;
    explain.text = nullptr;
    control.text = nullptr;
    control.visible = 1;
    start_window_tasks();
    // With both ranges at 0 no cursor moves, so a derived init() sets them after this call. The
    // row and column themselves are kept from the previous run.
    last_row = 0;
    last_column = 0;
    decided = 0;
    skip_frame = 1;
    return true;
}

bool TaskCsMenu::ctrl()
{
    // At most one action is taken a frame, in the order vertical, horizontal, cancel, decide. A
    // move whose positions were all refused doesn't count, and the later inputs are still tried.
    if (skip_frame) {
        // The press that opened the menu is not seen again.
        skip_frame = 0;
    } else if (step_cursor(&row, last_row, wrap_rows != 0, kUpMask, menu_cursor_vertical,
                           [this](int32_t d) { return on_cursor_v(d); }) ||
               step_cursor(&column, last_column, wrap_columns != 0, kLeftMask, menu_cursor_horizontal,
                           [this](int32_t d) { return on_cursor_h(d); })) {
        // a move was accepted: no button this frame
    } else if (const int32_t pad = get_cancel_pad(); pad >= 0) {
        on_cancel(pad);
    } else if (const int32_t decide = get_decide_pad(); decide >= 0) {
        on_decide(decide);
    }
    // Texts by id are looked up again every frame.
    if (explain_id != kStringArrayNone) explain.text = string_array_get(explain_id);
    if (control_id != kStringArrayNone) control.text = string_array_get(control_id);
    return false;
}

bool TaskCsMenu::dest()
{
    // Unlike close_windows(), this drops both frames without their closing animation. To let it
    // play, call close_windows() and wait until windows_busy() is false before ending the menu.
    explain.window.reset();
    control.window.reset();
    kill_task(&explain);
    kill_task(&control);
    last_column = 0;
    explain_id = kStringArrayNone;
    control_id = kStringArrayNone;
    return true;
}

bool TaskCsMenu::on_cursor_v(int32_t)
{
    // The base accepts every position. An override that refuses one returns false without calling
    // this, or the sound would play for each row stepped over.
    play_cursor_sound();
    return true;
}

bool TaskCsMenu::on_cursor_h(int32_t)
{
    play_cursor_sound();
    return true;
}

void TaskCsMenu::on_cancel(int32_t) { play_cancel_sound(); }

void TaskCsMenu::on_decide(int32_t)
{
    play_decide_sound();
    // Only init() clears this flag, so it stays set for the rest of the menu's run.
    decided = 1;
}

void TaskCsMenu::close_windows()
{
    kill_task(&explain);
    kill_task(&control);
}

bool TaskCsMenu::windows_busy() const { return is_task_registered(&explain) || is_task_registered(&control); }

void TaskCsMenu::set_explain_id(int32_t id)
{
    explain_id = id;
    // Looked up at once so that the new text doesn't wait for the next ctrl().
    explain.text = string_array_get(id);
}

void TaskCsMenu::set_control_id(int32_t id)
{
    control_id = id;
    control.text = string_array_get(id);
}

void TaskCsMenu::set_explain_text(const char* text)
{
    // The id has to go, or the next ctrl() would replace this text with the looked-up one. Only
    // the pointer is kept, so the caller's string must live as long as it is shown.
    explain_id = kStringArrayNone;
    explain.text = text;
}

void TaskCsMenu::set_control_text(const char* text)
{
    control_id = kStringArrayNone;
    control.text = text;
}

void TaskCsMenu::set_windows_framed(bool flag)
{
    set_explain_framed(flag);
    set_control_framed(flag);
}
