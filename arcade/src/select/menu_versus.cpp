// "VERSUS MENU" (two players on one console) and "MULTI MENU" (the entry to online play).
#include <cstdio>

#include "arcade/src/match/game_vs.h"
#include "arcade/src/select/menu_tree.h"
#include "arcade/src/select/wait_screen.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/mode.h"
#include "port/platform_system.h"

namespace {

// Each row pairs a label string with a value kind. The texts of the values follow the label, so
// disp finds value 2 of row 1 at 425 + 1 + 2 = 428.
constexpr MenuValueRow kVersusRows[5] = {
    {429, MENU_VALUE_ROUNDS}, {425, MENU_VALUE_TIME}, {459, MENU_VALUE_LIFE}, {464, MENU_VALUE_LIFE}, {469, MENU_VALUE_FLAG},
};
constexpr int32_t kVersusHelp[5] = {123, 122, 131, 132, 133};
// init loads and dest stores from this same index; with two different numbers the settings would
// be read from another place than they were written.
constexpr int32_t kVersusFirstSetting = 5;

// One object, owned here: created and deleted by the two task functions below. The two choice
// functions accept null.
TaskMenuMulti* g_multi_menu = nullptr;

}  // namespace

// ---- versus --------------------------------------------------------------------------------

bool TaskMenuVersus::init()
{
    menu_family_start(this);
    row = 0;
    last_row = 4;
    last_column = 4;
    wrap_rows = 0;
    menu_load_settings(value, kVersusRows, 5, kVersusFirstSetting);
    for (uint8_t& s : row_state) s = 0;
    arrows.init_lr();
    menu_value_row_changed(this, &arrows, value, kVersusRows);
    head_window.init();
    list_window.init();
    head_window.priority = 14;
    head_window.open(25);
    list_window.priority = 14;
    list_window.open(16);
    ending = 0;
    keep_primary_pads();
    second_pad = 0;
    return true;
}

bool TaskMenuVersus::ctrl()
{
    bool result = false;
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    if (closed) {
        result = true;
        if (decided) {
            PlayModeRequest request;
            // value holds choice indexes, and menu_value_of turns each into the real setting. The
            // request takes both lives, then time, then rounds, not the order of the rows.
            request.set(int16_t(menu_value_of(MENU_VALUE_LIFE, value[2])), int16_t(menu_value_of(MENU_VALUE_LIFE, value[3])),
                        uint8_t(menu_value_of(MENU_VALUE_TIME, value[1])), uint8_t(menu_value_of(MENU_VALUE_ROUNDS, value[0])));
            vs_result_reset();
            start_play_mode_reset(4, request, value[4] > 0 ? 1 : 0);
        }
    }
    if (!ending) {
        // Checked on every step while the menu is open, so a pad that appears or goes away takes
        // effect at once. If player 2 has none, the pads are assigned anew and the test repeated.
        second_pad = get_player_pad(1) >= 0 ? 1 : 0;
        if (!second_pad) {
            update_pad_assignment();
            second_pad = get_player_pad(1) >= 0 ? 1 : 0;
        }
        // The base class runs without a second pad too; the cursor and decide handlers refuse, but
        // cancel still works.
        TaskCsMenu::ctrl();
        set_explain_id(second_pad ? kVersusHelp[row] : 129);
        set_control_id(second_pad ? 3 : 6);
    }
    menu_pads_both();
    return result;
}

bool TaskMenuVersus::on_cursor_v(int32_t delta)
{
    if (!second_pad || row_state[row] != 0) return false;
    menu_value_row_changed(this, &arrows, value, kVersusRows);
    return TaskCsMenu::on_cursor_v(delta);
}

bool TaskMenuVersus::on_cursor_h(int32_t delta)
{
    if (!second_pad) return false;
    menu_value_column_changed(this, &arrows, value, kVersusRows, delta);
    return TaskCsMenu::on_cursor_h(delta);
}

void TaskMenuVersus::close_all()
{
    menu_close_frames(this, &head_window, &list_window);
    arrows.release();
    ending = 1;
}

void TaskMenuVersus::on_decide(int32_t pad)
{
    if (!second_pad) return;
    TaskCsMenu::on_decide(pad);
    close_all();
}

void TaskMenuVersus::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
}

bool TaskMenuVersus::dest()
{
    // Changed settings are stored only after a decision; otherwise they are dropped, and the next
    // init loads the stored ones again.
    if (decided) menu_store_settings(value, 5, kVersusFirstSetting);
    else keep_primary_pads();
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    arrows.release();
    return true;
}

void TaskMenuVersus::disp()
{
    menu_draw_title(&head_window, 376);
    MenuRowLine rows[5];
    for (int32_t i = 0; i < 5; ++i)
        rows[i] = {string_array_get(kVersusRows[i].label), string_array_get(kVersusRows[i].label + 1 + value[i]),
                   second_pad && i == row, !second_pad || row_state[i] != 0};
    menu_draw_rows(&list_window, rows, 5, 0, &arrows);
}

// ---- multi-player --------------------------------------------------------------------------

void create_menu_multi_task()
{
    if (!g_multi_menu) g_multi_menu = new TaskMenuMulti;
}

void destroy_menu_multi_task()
{
    delete g_multi_menu;
    g_multi_menu = nullptr;
}

TaskMenuMulti* get_multi_menu() { return g_multi_menu; }

int32_t get_multi_menu_choice()
{
    // No menu and no decision both count as 2, the same answer as the third row.
    if (!g_multi_menu || !g_multi_menu->decided) return 2;
    return g_multi_menu->row == 0 || g_multi_menu->row == 1 ? g_multi_menu->row : 2;
}

// Sets the menu as if the row had been decided; the row is not checked, and get_multi_menu_choice
// returns 2 for anything but 0 and 1.
void set_multi_menu_choice(int32_t row)
{
    if (!g_multi_menu) return;
    g_multi_menu->row = row;
    g_multi_menu->decided = 1;
}

void TaskMenuMulti::start_notice(const char* name)
{
    info_window.setup();
    start_task(&info_window, name);
    info_window.text = warning_text;
    info_window.pads = 0;
    info_window.guide_visible = 0;
}

bool TaskMenuMulti::init()
{
    menu_family_start(this);
    last_row = 2;
    wrap_rows = 0;
    for (uint8_t& s : row_state) s = 0;
    head_window.init();
    list_window.init();
    head_window.priority = 14;
    head_window.open(25);
    list_window.priority = 14;
    info_window.setup();
    info_window.pads = 0;
    info_window.guide_visible = 0;
    warning_text[0] = 0;
    offline_notice = 0;
    privilege_notice = 0;
    ending = 0;
    // The privilege check runs on the first init only. entered stays set through a decision and is
    // cleared by cancel, so coming back from a game does not repeat the warning.
    if (!entered) {
        entered = 1;
        if (!has_online_privilege()) {
            const char* text = string_array_get(1045);
            std::snprintf(warning_text, sizeof warning_text, "%s", text ? text : "");
            privilege_notice = 1;
            start_notice("MULTI_WARN");
        }
    }
    list_window.open(14);
    return true;
}

// Unlike close_all in the versus menu, this does not set ending, so each caller does it.
void TaskMenuMulti::close_all()
{
    menu_close_frames(this, &head_window, &list_window);
    kill_task(&info_window);
}

bool TaskMenuMulti::ctrl()
{
    bool result = false;
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    if (closed && !is_task_registered(&info_window)) {
        result = true;
        if (decided) {
            open_wait_screen();
            request_mode(MODE_ONLINE);
        }
    }
    if (!ending) {
        // While a notice is pending the base class is not run and the rows take no input. Once the
        // window is gone, an offline notice closes the menu and a privilege warning gives the rows
        // back, unless a decision was waiting on its answer.
        if (offline_notice || privilege_notice) {
            if (is_online_service_up() || !privilege_notice) {
                if (!is_task_registered(&info_window)) {
                    if (offline_notice) {
                        close_all();
                        ending = 1;
                    } else if (decided) {
                        // Answer 0 keeps decided and closes the menu, which leads into online
                        // mode; another answer withdraws the decision.
                        if (info_window.get_answer() == 0) {
                            close_all();
                            ending = 1;
                        } else {
                            decided = 0;
                        }
                    }
                    offline_notice = 0;
                    privilege_notice = 0;
                }
            } else {
                // The service went down while the privilege warning was pending: it becomes the
                // offline notice.
                info_window.setup();
                restart_task(&info_window);
                info_window.text = string_array_get(1018);
                info_window.pads = 0;
                info_window.guide_visible = 0;
                // Without this, closing after the offline notice would still request online mode.
                decided = 0;
                offline_notice = 1;
                privilege_notice = 0;
            }
        } else if (is_online_service_up()) {
            TaskCsMenu::ctrl();
            set_explain_id(134 + row);
        } else if (!is_session_active()) {
            // Reached with the service down and no session. While a session is still active no
            // notice is opened and the rows simply wait.
            info_window.setup();
            start_task(&info_window, "ONLINE_NG");
            info_window.text = string_array_get(1018);
            info_window.pads = 0;
            info_window.guide_visible = 0;
            offline_notice = 1;
        }
    }
    menu_pads_both();
    return result;
}

bool TaskMenuMulti::on_cursor_v(int32_t delta)
{
    if (row_state[row] != 0) return false;
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskMenuMulti::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    close_all();
    ending = 1;
}

// Clearing entered brings the privilege check back on the next visit, and clearing decided makes
// get_multi_menu_choice return 2.
void TaskMenuMulti::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
    ending = 1;
    row = 0;
    decided = 0;
    entered = 0;
}

bool TaskMenuMulti::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    // Ends the notice window before warning_text, which it was given, is emptied.
    kill_task(&info_window);
    warning_text[0] = 0;
    return true;
}

void TaskMenuMulti::disp()
{
    menu_draw_title(&head_window, 377);
    MenuRowLine rows[3];
    for (int32_t i = 0; i < 3; ++i) rows[i] = {string_array_get(472 + i), nullptr, i == row, row_state[i] != 0};
    menu_draw_rows(&list_window, rows, 3, 0, nullptr);
}
