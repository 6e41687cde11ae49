// The message window of the console front end and its icon helpers.
#include "cs/window_information.h"

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/main/startup_mode.h"
#include "cs/aet_icon.h"
#include "cs/menu/cs_menu.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"

namespace {

// Message rows by size index: even indices notices, odd indices questions.
constexpr uint32_t kMessageRows[6] = {1, 2, 4, 5, 7, 8};
constexpr uint32_t kGuideRow = 12;
constexpr int32_t kYesText = 267;
constexpr int32_t kNoText = 268;
constexpr int32_t kOkText = 271;
constexpr int32_t kGuideText = 0;
// With the 4-unit line spacing this makes a line step of 36, used both for measuring the message
// and for placing the two answer lines.
constexpr float kGlyph = 32.0f;
constexpr float kLineSpacing = 4.0f;

}  // namespace

// Clears what an earlier run left behind. The text and any yes/no choice must be set after this
// call and before init, which measures the text and picks the frame from them.
void TaskWindowInformation::setup()
{
    layout = 0;
    yes_no = 0;
    answer = 0;
    decided = 0;
    text = nullptr;
    margin = 0.0f;
    priority = 21;
    pads = 2;
    show_guide = 1;
    guide_visible = 1;
}

void TaskWindowInformation::set_yes_no(int32_t default_answer)
{
    yes_no = 1;
    answer = default_answer;
}

int32_t TaskWindowInformation::get_answer() const
{
    // Being decided is not enough: the task stays registered while the frame closes, so a caller
    // polling here sees -1 until the window has gone.
    if (!decided || is_task_registered(this)) return -1;
    return yes_no ? answer : 0;
}

bool TaskWindowInformation::init()
{
    CsTextPrinter printer(priority + 2, kCsColorNormal);
    AetLayoutMap small;
    // The small frame's text area supplies the wrap width for measuring, whichever frame is chosen
    // afterwards. If either marker is missing, the width falls back to 0.
    aet_get_layout(&small, 672, "cmn_win_s_01", 0, 9, "neu_s", -1.0f);
    const LayerStatus* top_left = aet_layout_find(small, "p_txt_01_lt");
    const LayerStatus* bottom_right = aet_layout_find(small, "p_txt_02_rb");
    text_width = top_left && bottom_right ? bottom_right->position[0] - top_left->position[0] : 0.0f;
    // The margin is taken off here because disp moves the left edge in by the same amount.
    text_height = printer.measure_height(text, text_width - margin);

    // The class is the even index of a frame size. Two lines need 2 * 32 + 4 = 68, within the
    // limit of 69, and give 0; three need 104, within 105, and give 2; anything taller keeps 4.
    int32_t height_class = 4;
    if (text_height <= 2 * kGlyph + kLineSpacing + 1) height_class = 0;
    else if (text_height <= 3 * kGlyph + 2 * kLineSpacing + 1) height_class = 2;
    // An explicit layout overrides the measured class: 1, 2 and 3 become 0, 2 and 4. Other values
    // leave the measurement in force.
    if (layout >= 1 && layout <= 3) height_class = (layout - 1) * 2;
    // A question takes the odd index after its notice: a medium question is 2 + 1 = 3, which opens
    // row 5.
    size_index = height_class + (yes_no ? 1 : 0);

    message_window.init();
    guide_window.init();
    message_window.priority = priority;
    guide_window.priority = priority;
    message_window.open(kMessageRows[size_index]);
    if (show_guide) guide_window.open(kGuideRow);
    guide_window.visible = guide_visible;
    return true;
}

bool TaskWindowInformation::ctrl()
{
    message_window.update();
    guide_window.update();
    // Copied again on each pass, so a change to guide_visible shows while the window is running.
    guide_window.visible = guide_visible;
    // The window's own pad mode applies only to the reads below. Mode 2 is put back before the
    // single return, so an early return added in between would leave it changed.
    set_pad_enable_mode(pads);
    bool result = false;
    if (decided) {
        // Once decided, input is no longer read and the answer stays fixed; the result turns true
        // only when the frame has finished closing.
        result = message_window.is_closed();
    } else if (message_window.is_open()) {
        // A cursor move takes the frame; the cancel button does nothing.
        if (yes_no && menu_cursor_vertical(&answer, 1, false)) {
            play_cursor_sound();
        } else if (get_decide_pad() >= 0) {
            decided = 1;
            // Confirming "no" sounds like a cancel. A notice takes the other branch whatever
            // answer holds.
            if (yes_no && answer == 1) play_cancel_sound();
            else play_decide_sound();
            message_window.close();
            guide_window.close();
        }
    }
    set_pad_enable_mode(2);
    return result;
}

bool TaskWindowInformation::dest()
{
    message_window.reset();
    guide_window.reset();
    return true;
}

void TaskWindowInformation::disp()
{
    CsDrawLayer2 layer;
    if (message_window.is_open() && text) {
        CsLayerPos top_left{}, bottom_right{};
        message_window.get_layer_pos(&top_left, "p_txt_01_lt", true, nullptr);
        message_window.get_layer_pos(&bottom_right, "p_txt_02_rb", false, nullptr);
        // Only the left edge moves by the margin; the width passed on shrinks to match, so the
        // right edge stays put.
        const float x = top_left.x + margin;
        CsTextPrinter(priority + 2, kCsColorNormal, top_left.opacity)
            .print_in(x, top_left.y, bottom_right.x - x, bottom_right.y - top_left.y, app::kPrintWrap, text);
    }
    if (yes_no) {
        CsLayerPos anchor{};
        message_window.get_layer_pos(&anchor, "p_txt_yes_01_lt", false, nullptr);
        const float line = kGlyph + kLineSpacing;
        for (int32_t i = 0; i < 2; ++i) {
            const uint32_t color = i == answer ? kCsColorSelected : kCsColorNormal;
            CsTextPrinter(priority + 2, color, anchor.opacity)
                .print_at(anchor.x, anchor.y + line * float(i), app::kPrintAdvance, string_array_get(i ? kNoText : kYesText));
        }
        // The cursor uses the same step as the lines: answer 1 puts it 36 below the anchor, level
        // with the second line.
        message_window.put_cursor(anchor.x, anchor.y + (answer == 1 ? line : 0.0f));
    } else {
        CsLayerPos anchor{};
        message_window.get_layer_pos(&anchor, "p_txt_ok_01_lt", false, nullptr);
        message_window.put_cursor(anchor.x, anchor.y);
        CsTextPrinter(priority + 2, kCsColorSelected, anchor.opacity)
            .print_at(anchor.x, anchor.y, app::kPrintAdvance, string_array_get(kOkText));
    }
    if (guide_window.is_open()) {
        CsLayerPos top{}, right{};
        guide_window.get_layer_pos(&top, "p_sousa_win_01_lt", false, nullptr);
        guide_window.get_layer_pos(&right, "p_sousa_win_02_rb", false, nullptr);
        CsTextPrinter(priority + 1, kCsColorNormal, top.opacity)
            .print_at(right.x, top.y, app::kPrintRight, string_array_get(kGuideText));
    }
}

// ---- the start-up warning's placement --------------------------------------------------

bool TaskCsWarning::get_text_pos(TaskWindowInformation* window, WindowTextPos* out)
{
    // On failure the function returns false and leaves the output untouched, so callers must check
    // the result before using the position.
    if (!window || !out || !window->message_window.is_open() || window->message_window.frame >= kCsWindowNone)
        return false;
    CsLayerPos top_left{}, bottom_right{};
    if (!window->message_window.get_layer_pos(&top_left, "p_txt_01_lt", true, nullptr) ||
        !window->message_window.get_layer_pos(&bottom_right, "p_txt_02_rb", false, nullptr))
        return false;
    out->x = (top_left.x + bottom_right.x) / 2.0f;
    out->y = (top_left.y + bottom_right.y) / 2.0f;
    out->opacity = top_left.opacity;
    return true;
}

void TaskCsWarning::set_icon_visible(int32_t* holder, bool visible)
{
    if (holder && *holder) aet_set_object_visible(uint32_t(*holder), visible);
}

void TaskCsWarning::set_icon_pos(int32_t* holder, float x, float y)
{
    if (holder && *holder) aet_set_object_position(uint32_t(*holder), x, y, 0.0f);
}

// ---- icons -----------------------------------------------------------------------------

void play_icon_anim(int32_t* holder, int32_t scene, const char* layer, int32_t priority, float x, float y)
{
    if (!holder) return;
    // The old object is freed before the holder is overwritten, otherwise its handle would be
    // lost.
    release_aet_handle(holder);
    AetObjParam request;
    request.scene_id = scene;
    request.layer_name = layer;
    request.flags = AET_LOOP;
    request.priority = priority;
    request.sprite_layer = 2;
    request.position[0] = x;
    request.position[1] = y;
    *holder = int32_t(aet_create_object(request));
    // A new icon starts hidden, so the caller has to show it, usually after placing it.
    if (*holder) aet_set_object_visible(uint32_t(*holder), false);
}

void show_save_icon(int32_t* holder)
{
    // Unlike the two helpers below, this one also makes its icon visible at once.
    play_icon_anim(holder, 672, "save_icon", 25, 1012.0f, 136.0f);
    TaskCsWarning::set_icon_visible(holder, true);
}

void show_save_icon_at(int32_t* holder, float x, float y) { play_icon_anim(holder, 672, "save_icon", 25, x, y); }

void show_loading_icon(int32_t* holder) { play_icon_anim(holder, 672, "loading", 25, 1145.0f, 136.0f); }

// Zeroing the holder makes a repeated release harmless and lets the icon helpers skip it, as they
// treat 0 as no object.
void release_aet_handle(int32_t* holder)
{
    if (!holder) return;
    if (*holder) aet_free_object(uint32_t(*holder));
    *holder = 0;
}
