// The console main menu "MAIN MENU": nine rows in a framed list, each starting a sub-menu, the
// options, a platform service or the quit question; and its return path, which reopens after a
// game the sub-menu that started it.
#include "arcade/src/select/main_menu.h"

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/item/customize_menus.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/training/training_start.h"
#include "arcade/src/select/course_menu.h"
#include "arcade/src/select/menu_tree.h"
#include "arcade/src/select/select_systems.h"
#include "arcade/src/select/wait_screen.h"
#include "port/frame_timer.h"
#include "arcade/src/sound/sound.h"
#include "cs/data_select/data_select_task.h"
#include "cs/data_selector.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/mode.h"
#include "port/platform_system.h"

namespace {

// Runs the root menu as one long-lived task object, so the chosen row and the flags of the
// sub-menus held in it outlast the task's own start and end. init opens the windows and, when a
// sub-menu's flags show that a game was started from it, puts that sub-menu straight back as the
// child. ctrl settles the quit question first, then waits while the child is registered, and hands
// input to the row handlers only when neither is in the way. on_decide starts the child that
// belongs to the row or asks the quit question. dest records an online or options child that was
// still open, for the next init to reopen.
TaskMenuMain* g_main_menu = nullptr;

constexpr const char* kMenuMusic = "rom/sound/bgm/xq5b_tkv.adx";
// Last index of the two row tables below; init also uses it as last_row, so the three have to
// change together.
constexpr int32_t kExitRow = 8;
constexpr int32_t kRowLabels[9] = {375, 376, 377, 379, 380, 381, 383, 384, 387};
constexpr int32_t kRowHelp[9] = {98, 99, 100, 102, 103, 104, 105, 106, 110};
constexpr float kMainGlyph = 32.0f;

}  // namespace

void create_main_menu_task()
{
    // A second call keeps the existing object, and with it the remembered choices.
    if (!g_main_menu) g_main_menu = new TaskMenuMain;
}

void destroy_main_menu_task()
{
    delete g_main_menu;
    // With the pointer cleared, open_main_menu returns false and the close, save and reset calls
    // do nothing.
    g_main_menu = nullptr;
}

TaskMenuMain* get_main_menu() { return g_main_menu; }

bool open_main_menu() { return g_main_menu && start_task(g_main_menu, "MAIN MENU"); }

void main_menu_close()
{
    if (g_main_menu) kill_task(g_main_menu);
}

void request_user_data_save()
{
    if (g_main_menu) g_main_menu->save_pending = 1;
}

// Clears the choices the return path in init reads, except those of the multi menu, which is a
// separate object that callers handle themselves. clear_save false leaves a pending save request
// standing.
void reset_main_menu(TaskMenuMain* menu, bool clear_save)
{
    if (!menu) return;
    menu->row = 0;
    menu->decided = 0;
    menu->reopen_online = 0;
    menu->reopen_options = 0;
    if (clear_save) menu->save_pending = 0;
    reset_arcade_menu(&menu->arcade_menu);
    menu->versus_menu.row = 0;
    menu->versus_menu.decided = 0;
    reset_training_menu(&menu->training_menu);
    reset_terminal_menu(&menu->terminal_menu);
}

void main_menu_return_from_online()
{
    reset_main_menu(g_main_menu, true);
    if (TaskMenuMulti* multi = get_multi_menu()) {
        multi->row = 0;
        multi->decided = 0;
        multi->entered = 0;
    }
}

void TaskMenuMain::start_music() { play_sound_stream(0, kMenuMusic, false); }

void TaskMenuMain::start_child(Task* task, const char* name)
{
    // child is set only when the task really started; after a failed start it keeps its value, so
    // a menu without a child stays usable.
    if (task && start_task(task, name)) child = task;
}

bool TaskMenuMain::init()
{
    set_explain_framed(true);
    set_explain_priority(10);
    set_control_framed(true);
    TaskCsMenu::init();
    last_row = kExitRow;
    wrap_rows = 0;
    set_pad_enable_mode(2);

    // The handle, the windows and the child pointer are reset before the early returns below, so a
    // dest that follows one of them finds no stale background handle to free.
    for (uint8_t& s : row_state) s = 0;
    background_object = 0;
    head_window.init();
    list_window.init();
    backdrop_window.init();
    exit_asked = 0;
    ending = 0;
    if (save_pending) save_user_data(true, -1);
    save_pending = 0;
    child = nullptr;

    // The platform's sign-in entry; its stubs report no signed-in user.
    if (is_user_signed_in(-1)) {
        TaskMenuMulti* multi = get_multi_menu();
        // A user is signed in but the primary one is not: the menu opens no window, asks for the
        // title screen and ends itself.
        if (!is_user_signed_in(get_primary_user())) {
            request_mode(MODE_STARTUP);
            request_sub_mode(SUB_CS_TITLE);
            ending = 1;
            kill_task(this);
            return true;
        }
        if (is_online_capable() && !is_online_restricted()) {
            if (multi) {
                // Row 2 with decided set is what the return path tests, so a later init can bring
                // the multi menu back. reset_main_menu doesn't touch this object, so its flags
                // survive the reset below.
                multi->row = 2;
                multi->decided = 1;
            }
            request_mode(MODE_ONLINE);
            reset_main_menu(this, false);
            row = 2;
            if (multi) multi->decided = 1;
            ending = 1;
            kill_task(this);
            return true;
        }
        // Online play is not available to this user, so the menu opens after all. With decided
        // set, the return path below tries the multi menu first.
        platform_end_activity();
        reset_main_menu(this, false);
        row = 2;
        if (multi) multi->decided = 1;
    }

    // Reached only when the menu really opens; the early returns above skip it.
    close_wait_screen();
    head_window.priority = 7;
    head_window.open(43);
    list_window.priority = 1;
    list_window.open(42);
    backdrop_window.priority = 25;
    backdrop_window.open(44);
    background_object = aet_create_object_simple(675, "bg_base", 0x10000, 1, "neu_s", "neu_e");

    // The return path: the sub-menu on the way to the last game.
    if (!child) {
        TaskMenuMulti* multi = get_multi_menu();
        const TaskMenuArcade& arcade = arcade_menu;
        // The first match wins, so at most one child is reopened. Each branch tests the sub-menu's
        // own flag together with those of the menus below it, because a game can be started from a
        // deeper level.
        if (multi && multi->decided) {
            if (!is_online_service_up() || is_online_restricted()) {
                // The service is gone, so the multi menu's state is cleared and the plain main
                // menu shows; without this the next init would take this branch again.
                multi->row = 0;
                multi->decided = 0;
                multi->entered = 0;
            } else {
                start_child(multi, "MULTI MENU");
            }
        } else if (arcade.decided || arcade.normal_menu.decided || arcade.score_attack_menu.decided ||
                   arcade.licence_menu.decided || course_setting_result() == 2 || course_team_result() == 2) {
            start_child(&arcade_menu, "ARCADE MENU");
        } else if (versus_menu.decided) {
            start_child(&versus_menu, "VERSUS MENU");
        } else if (training_menu.decided || training_menu.command_menu.decided || tutorial_select_flag()) {
            start_child(&training_menu, "TRAINING MENU");
        } else if (terminal_menu.decided || card_selector_result() == 2 || customize_menu_result() ||
                   terminal_menu.replay_menu.decided || terminal_menu.replay_menu.platform_pending) {
            start_child(&terminal_menu, "TERMINAL MENU");
        } else if (reopen_online) {
            child = static_cast<Task*>(create_online_task(0, 0, 0));
        } else if (reopen_options) {
            child = open_option_menu(0, 0, 0);
        }
    }
    // Both flags are good for one return only; dest sets them again if such a child is still open
    // then.
    reopen_online = 0;
    reopen_options = 0;
    start_music();
    return true;
}

void TaskMenuMain::close_menu()
{
    close_windows();
    head_window.close();
    list_window.close();
    backdrop_window.close();
    kill_task(&exit_window);
}

bool TaskMenuMain::ctrl()
{
    bool result = false;
    head_window.update();
    list_window.update();
    backdrop_window.update();
    set_control_id(kStringArrayNone);

    if (exit_asked) {
        const int32_t answer = exit_window.get_answer();
        // A negative answer means the question is still open, and nothing else in the menu runs
        // until it is settled.
        if (answer < 0) return false;
        exit_asked = 0;
        // Answer 0 confirms. The windows only begin to close here; the exit request follows in a
        // later call, when they are all closed. Another answer falls through and the menu goes on
        // as before.
        if (answer == 0) {
            if (row == kExitRow) {
                decided = 1;
                close_menu();
                ending = 1;
            }
            return false;
        }
    }
    set_explain_id(kStringArrayNone);

    // The end of the menu: every window is closed and the quit question is gone. A confirmed quit
    // requests the exit, anything else goes to the title screen.
    if (!windows_busy() && head_window.is_closed() && list_window.is_closed() && backdrop_window.is_closed() &&
        !is_task_registered(&exit_window)) {
        if (decided && row == kExitRow) {
            request_exit();
            return true;
        }
        request_mode(MODE_STARTUP);
        request_sub_mode(SUB_CS_TITLE);
        result = true;
    }
    // During a session the menu keeps updating its windows but takes no input and starts no child.
    if (ending || is_session_active()) return result;

    if (child) {
        // While the child is registered it has the input. Once it has ended, the code carries on
        // below, so the main menu reacts again in the same call; the music restarts only if stream
        // 0 is idle.
        if (is_task_registered(child)) return result;
        child = nullptr;
        platform_set_presence(-1);
        if (!sound_stream_is_busy(0)) start_music();
    } else if (is_terminal_menu()) {
        start_child(&terminal_menu, "TERMINAL MENU");
    } else if (platform_match_requested()) {
        PlayModeRequest request;
        // A match requested by the platform skips the menus: life 200 for both sides, time 30, one
        // round.
        request.set(200, 200, 30, 1);
        start_play_mode(9, request, 0, false);
        for (int32_t side = 0; side < 2; ++side) {
            icrw_set_card_loaded(side, 1);
            platform_reset_player(side);
        }
    }

    set_explain_id(kRowHelp[row]);
    if (!is_task_registered(&exit_window)) {
        TaskCsMenu::ctrl();
        set_control_id(0);
    }
    return result;
}

void TaskMenuMain::on_cancel(int32_t) {}

bool TaskMenuMain::on_cursor_v(int32_t delta)
{
    if (row_state[row] == 2) return false;
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskMenuMain::on_decide(int32_t pad)
{
    // ctrl can start the terminal menu just before it handles input, so a decision in that same
    // call must not start a second child.
    if (child) return;
    TaskCsMenu::on_decide(pad);
    // Picking a row doesn't count as decided here; only a confirmed quit sets the flag, and ctrl
    // tells exit from title screen by it.
    decided = 0;
    if (row_state[row] != 0) return;
    switch (row) {
    case 0:
        // Clears what an earlier game left behind; otherwise the arcade menu's init would jump
        // straight to the screen that game came from.
        reset_arcade_menu(&arcade_menu);
        start_child(&arcade_menu, "ARCADE MENU");
        break;
    case 1:
        versus_menu.row = 0;
        versus_menu.decided = 0;
        start_child(&versus_menu, "VERSUS MENU");
        break;
    case 2:
        if (TaskMenuMulti* multi = get_multi_menu()) {
            multi->row = 0;
            multi->decided = 0;
            multi->entered = 0;
            start_child(multi, "MULTI MENU");
        }
        break;
    case 3:
        reset_training_menu(&training_menu);
        start_child(&training_menu, "TRAINING MENU");
        break;
    case 4:
        reset_terminal_menu(&terminal_menu);
        start_child(&terminal_menu, "TERMINAL MENU");
        break;
    // The last argument is 1 for a fresh choice and 0 when init reopens the task; the options row
    // does the same.
    case 5: child = static_cast<Task*>(create_online_task(0, 0, 1)); break;
    case 6: platform_open_dialog_b(); break;
    case 7: child = open_option_menu(0, 0, 1); break;
    case kExitRow:
        exit_window.setup();
        start_task(&exit_window, "EXIT_CAUTION");
        exit_window.text = string_array_get(1006);
        exit_window.set_yes_no(1);
        exit_asked = 1;
        exit_window.pads = 0;
        exit_window.guide_visible = 0;
        break;
    default: break;
    }
}

bool TaskMenuMain::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    backdrop_window.reset();
    kill_task(&exit_window);
    aet_free_object(background_object);
    background_object = 0;
    if (child) {
        // child is still set only if the sub-menu was open when this menu ended, since ctrl clears
        // it once the child is gone.
        if (row == 5) reopen_online = 1;
        if (row == 7) reopen_options = 1;
    }
    // Drops a save request made while the menu was running; one made after this point reaches the
    // next init.
    save_pending = 0;
    return true;
}

void TaskMenuMain::disp()
{
    CsDrawLayer2 layer;
    CsLayerPos pos;
    if (head_window.is_open() && head_window.get_layer_pos(&pos, "p_main_head_lt", true, nullptr)) {
        CsTextPrinter printer(8, kCsColorTitle, pos.opacity);
        printer.font.setFont(2);
        printer.print_at(pos.x, pos.y, 0, string_array_get(374));
    }
    if (!list_window.is_open() || !list_window.get_layer_pos(&pos, "p_menutxt_01_lt", true, nullptr)) return;
    float y = pos.y;
    for (int32_t i = 0; i <= last_row && i < 9; ++i) {
        // A row in state 2 is skipped without moving y, so the rows below close the gap. State 1
        // keeps its place at half opacity.
        if (row_state[i] == 2) continue;
        const float alpha = row_state[i] == 1 ? pos.opacity * 0.5f : pos.opacity;
        const bool selected = i == row;
        if (selected) list_window.put_cursor(pos.x - 10.0f, y);
        const char* text = string_array_get(kRowLabels[i]);
        CsTextPrinter shadow(12, selected ? kMenuColorShadowSelected : kMenuColorShadow, alpha);
        shadow.font.setFont(2);
        shadow.font.line_spacing = 8.0f;
        shadow.print_at(pos.x - 6.0f, y, 0, text);
        CsTextPrinter printer(12, selected ? kCsColorSelected : kCsColorNormal, alpha);
        printer.font.setFont(2);
        printer.font.line_spacing = 8.0f;
        printer.print_at(pos.x, y, 0, text);
        // Each drawn row moves down by 32 + 8 = 40, so with no row hidden the third starts 80
        // below the first.
        y += kMainGlyph + 8.0f;
    }
}
