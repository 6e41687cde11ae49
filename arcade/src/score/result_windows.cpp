// The result screen's three windows: the new best, the upload and the end menu.
#include <cstdio>

#include "arcade/src/score/result_screen.h"
#include "arcade/src/sound/sound.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/platform_system.h"

namespace {

constexpr uint32_t kText = 0xFFD0C8C6;
constexpr uint32_t kSelected = 0xFF5B5BFF;
constexpr uint32_t kBest = 0xFF39B7FF;
constexpr uint32_t kShadow = 0xFF000000;

// The closing pattern of the two menus: the step's result.
bool closing_step(TaskCsMenu* menu, CsWindow* window, uint8_t closing)
{
    // Stepped on every call, also while closing, since the end of the task waits for this window
    // to report closed.
    window->update();
    // Holds only within this step. There is no early return below, so mode 2 is set again on every
    // call.
    set_pad_enable_mode(0);
    // Both guide texts are dropped first and the control text comes back only while the menu is
    // open, so a closing menu shows none.
    menu->set_explain_id(kStringArrayNone);
    menu->set_control_id(kStringArrayNone);
    // Taken before the menu reads its input, so a decision made in this call can end the task in
    // the next one at the earliest.
    const bool finished = !menu->windows_busy() && window->is_closed();
    if (!closing) {
        // The qualified call reaches the base class directly. A virtual call would land in the
        // override that called this function and never return.
        menu->TaskCsMenu::ctrl();
        menu->set_control_id(0);
    }
    set_pad_enable_mode(2);
    return finished;
}

void close_menu(TaskCsMenu* menu, CsWindow* window, uint8_t* closing, int32_t pad)
{
    // Qualified for the same reason as in closing_step: the overrides of on_decide lead here.
    menu->TaskCsMenu::on_decide(pad);
    menu->close_windows();
    window->close();
    *closing = 1;
}

}  // namespace

// ---- the new best --------------------------------------------------------------------------

bool TaskUpdate::init()
{
    set_explain_framed(false);
    set_control_framed(true);
    TaskCsMenu::init();
    window.init();
    window.set_priority(14);
    window.open(50);
    // The task object is a member of the result screen and is used again, so the flag of an
    // earlier run has to go.
    closing = 0;
    play_sound("kovra_dani_moji01");
    return true;
}

bool TaskUpdate::ctrl() { return closing_step(this, &window, closing); }
void TaskUpdate::on_decide(int32_t pad) { close_menu(this, &window, &closing, pad); }
// Replaces the base class's cancel with nothing, so the window leaves only by decide.
void TaskUpdate::on_cancel(int32_t) {}

bool TaskUpdate::dest()
{
    TaskCsMenu::dest();
    window.reset();
    return true;
}

void TaskUpdate::disp()
{
    CsDrawLayer2 layer;
    CsLayerPos title, best, old;
    const bool has_title = window.get_layer_pos(&title, "p_txt_score_title_c", true, nullptr);
    const bool has_best = window.get_layer_pos(&best, "p_txt_score_01_c", true, nullptr);
    const bool has_old = window.get_layer_pos(&old, "p_txt_score_02_c", true, nullptr);
    // The title's position is required because its opacity fades the heading and the numbers too;
    // each score is skipped on its own when its position is missing.
    if (!window.is_open() || !has_title) return;
    // String 448 is printed as text: a "%" in the table would read arguments that are not there.
    const char* heading = string_array_get(448);
    // Printed before the heading so that it lies underneath, 3 units to the right and down.
    CsTextPrinter shadow(18, kShadow, title.opacity);
    shadow.print_at(title.x + 3.0f, title.y + 3.0f, 0x28, heading);
    CsTextPrinter text(18, kText, title.opacity);
    text.print_at(title.x, title.y, 0x28, heading);
    char number[16];
    if (has_old) {
        // A previous best below 0 is shown as 0, while the new score is printed as it is.
        std::snprintf(number, sizeof number, "%d", old_score > 0 ? old_score : 0);
        text.print_at(old.x, old.y, 0x28, number);
    }
    if (has_best) {
        std::snprintf(number, sizeof number, "%d", new_score);
        CsTextPrinter big(18, kBest, title.opacity);
        big.font.setFont(2);
        big.print_at(best.x, best.y, 0x28, number);
    }
}

// ---- the end menu --------------------------------------------------------------------------

bool TaskEndMenu::init()
{
    set_explain_framed(false);
    set_control_framed(true);
    TaskCsMenu::init();
    last_row = 2;
    wrap_rows = 0;
    // The cursor starts on the first row in every run, whatever was chosen before.
    row = 0;
    window.init();
    window.set_priority(14);
    window.open(1);
    closing = 0;
    return true;
}

bool TaskEndMenu::ctrl() { return closing_step(this, &window, closing); }
bool TaskEndMenu::on_cursor_v(int32_t delta) { return TaskCsMenu::on_cursor_v(delta); }
void TaskEndMenu::on_decide(int32_t pad) { close_menu(this, &window, &closing, pad); }
// Cancel does nothing here either, so the player has to pick one of the rows.
void TaskEndMenu::on_cancel(int32_t) {}

bool TaskEndMenu::dest()
{
    TaskCsMenu::dest();
    window.reset();
    return true;
}

void TaskEndMenu::disp()
{
    CsLayerPos pos;
    if (!window.is_open() || !window.get_layer_pos(&pos, "p_txt_01_lt", true, nullptr)) return;
    CsDrawLayer2 layer;
    static const int32_t kRows[3] = {400, 401, 397};
    const float step = 32.0f + 4.0f;
    float y = pos.y;
    // The second bound protects kRows if last_row is ever raised beyond 2.
    for (int32_t i = 0; i <= last_row && i < 3; ++i) {
        // An extra step sets the last row apart: the rows lie 0, 36 and 108 below the start.
        if (i == 2) y += step;
        if (i == row) window.put_cursor(pos.x, y);
        CsTextPrinter printer(18, i == row ? kSelected : kText, pos.opacity);
        printer.print_at(pos.x, y, 0, string_array_get(kRows[i]));
        y += step;
    }
}

// ---- the upload ----------------------------------------------------------------------------

bool TaskUpload::init()
{
    window.init();
    guide_window.init();
    information.setup();
    timer = 0;
    const CsUserData& user = get_system_data()->users[0];
    // The platform receives these by position: score, character, route.
    const int32_t values[3] = {user.best_score, int32_t(user.best_score_chara), int32_t(user.best_score_route)};
    platform_start_upload(0, values, 3, nullptr, 0);
    window.set_priority(14);
    window.open(28);
    // Counts the frames before cancelling is offered, 10 seconds at 60 a second.
    timer = 600;
    state = 0;
    return true;
}

bool TaskUpload::ctrl()
{
    window.update();
    guide_window.update();
    switch (state) {
    case 0:
        // While the timer runs, cancel is not read. The call that brings it to 0 opens the guide
        // window, and the pad is read from the next call on.
        if (timer > 0) {
            --timer;
            if (timer == 0) {
                guide_window.set_priority(14);
                guide_window.open(12);
            }
        } else if (get_cancel_pad() >= 0) {
            play_cancel_sound();
            platform_cancel_operation();
            // Cancelling does not end the task at once: state 1 goes on polling below until the
            // platform reports the operation as over.
            state = 1;
        }
        break;
    case 1: break;
    // The failure window is a task of its own, and the upload ends when that one is gone.
    case 2: return !is_task_registered(&information);
    default: return true;
    }
    uint8_t result = 0;
    if (!platform_poll_operation(&result, nullptr)) return false;
    window.close();
    guide_window.close();
    // A non-zero result is a success. After a success or a cancel no failure window appears, and
    // the next call returns true through the default case.
    if (result != 0 || state == 1) {
        state = 3;
        return false;
    }
    information.setup();
    // The message depends on whether the online service is up at the moment of the failure.
    information.text = string_array_get(is_online_service_up() ? 1089 : 1090);
    information.pads = 0;
    start_task(&information, "UPLOAD NG");
    state = 2;
    return false;
}

bool TaskUpload::dest()
{
    window.reset();
    guide_window.reset();
    return true;
}

void TaskUpload::disp()
{
    CsDrawLayer2 layer;
    CsLayerPos from, to;
    if (window.is_open() && window.get_layer_pos(&from, "p_txt_01_lt", true, nullptr) &&
        window.get_layer_pos(&to, "p_txt_02_rb", false, nullptr)) {
        const char* text = string_array_get(1082);
        CsTextPrinter printer(18, kText, from.opacity);
        const float width = to.x - from.x;
        const float height = to.y - from.y;
        // Centres the wrapped text vertically: in a box 100 high, a text 40 high starts 30 below
        // the top.
        const float top = from.y + height / 2.0f - printer.measure_height(text, width) / 2.0f;
        printer.print_in(from.x, top, width, height, 0x800, text);
    }
    CsLayerPos left, right;
    if (guide_window.is_open() && guide_window.get_layer_pos(&left, "p_sousa_win_01_lt", true, nullptr) &&
        guide_window.get_layer_pos(&right, "p_sousa_win_02_rb", false, nullptr)) {
        CsTextPrinter printer(18, kText, left.opacity);
        // The guide's x comes from the right corner and its y from the left one.
        printer.print_at(right.x, left.y, 2, string_array_get(4));
    }
}
