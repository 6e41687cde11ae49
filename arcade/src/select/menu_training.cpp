// "TRAINING MENU" with "COMMAND_TRAINING MENU", and "TERMINAL MENU" with "REPLAY MENU".
#include "arcade/src/item/customize_menus.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/select/menu_tree.h"
#include "arcade/src/training/training_start.h"
#include "cs/data_select/data_select_task.h"
#include "cs/data_selector.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "cs/term_replay.h"
#include "port/cs_stubs.h"
#include "port/mode.h"

namespace {

// Indexed by the menu row, so row 2 gives mode 8. ctrl uses entry 2 for a row outside 0 to 2.
constexpr int32_t kTrainingModes[3] = {6, 7, 8};
constexpr uint8_t kChildOther = 0;
constexpr uint8_t kChildCardSelector = 1;
constexpr uint8_t kChildCustomize = 2;

// Clearing decided matters most: TaskMenuTraining::init reopens the command menu whenever that
// flag is still set.
void clear_command_menu(TaskMenuCommandTraining* menu)
{
    menu->row = 0;
    menu->value = 0;
    menu->decided = 0;
}

void clear_replay_menu(TaskMenuReplay* menu)
{
    menu->row = 0;
    menu->decided = 0;
    menu->platform_pending = 0;
}

}  // namespace

// A null menu changes nothing, not even the tutorial state. Otherwise the row, the nested command
// menu and the tutorial flag are cleared together.
void reset_training_menu(TaskMenuTraining* menu)
{
    if (!menu) return;
    menu->row = 0;
    menu->decided = 0;
    clear_command_menu(&menu->command_menu);
    tutorial_select_refresh();
    set_tutorial_select_flag(0);
}

void reset_terminal_menu(TaskMenuTerminal* menu)
{
    if (!menu) return;
    menu->row = 0;
    menu->decided = 0;
    clear_replay_menu(&menu->replay_menu);
    reset_card_selector_decided();
    reset_customize_menu_decided();
}

// ---- training ------------------------------------------------------------------------------

bool TaskMenuTraining::init()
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
    ending = 0;
    child = nullptr;
    // A command menu still marked decided is reopened, which restores the path to a game started
    // from it. If start_task fails, child stays null and the list opens below.
    if (command_menu.decided) {
        if (start_task(&command_menu, "COMMAND_TRAINING MENU")) child = &command_menu;
    } else if (tutorial_select_flag() && open_tutorial_select(1)) {
        // The flag is used up only after the select has opened; if opening fails it stays set.
        set_tutorial_select_flag(0);
        child = get_tutorial_select();
    }
    if (!child) list_window.open(14);
    return true;
}

// Returns true when the menu is finished. The frames are stepped first; while a child is
// registered the function returns before TaskCsMenu::ctrl, so this menu's cursor does not move
// behind the child.
bool TaskMenuTraining::ctrl()
{
    bool result = false;
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    if (closed) {
        result = true;
        // Rows 0 and 1 clear decided when they open a child, so a start from here belongs to row 2
        // and mode 8. A cancelled menu ends here with decided at 0 and starts nothing.
        if (decided) start_training_mode(kTrainingModes[row >= 0 && row <= 2 ? row : 2], 0);
    }
    if (!ending && child) {
        if (is_task_registered(child)) {
            menu_pads_both();
            return result;
        }
        if (row == 0 && tutorial_kind() == 4) {
            // A tutorial was chosen: the menu ends without its closing animation.
            set_tutorial_select_flag(1);
            start_training_mode(6, 0);
            child = nullptr;
            menu_pads_both();
            return true;
        }
        list_window.open(14);
        child = nullptr;
    }
    if (!ending) {
        TaskCsMenu::ctrl();
        set_explain_id(155 + row);
        set_control_id(3);
    }
    menu_pads_both();
    return result;
}

bool TaskMenuTraining::on_cursor_v(int32_t delta)
{
    if (row_state[row] != 0) return false;
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskMenuTraining::on_decide(int32_t pad)
{
    if (child) return;
    TaskCsMenu::on_decide(pad);
    switch (row) {
    case 0:
        tutorial_select_refresh();
        if (open_tutorial_select(1)) {
            child = get_tutorial_select();
            // The list closes only if the select opened; otherwise the player still has it to
            // choose from.
            list_window.close();
        }
        decided = 0;
        break;
    case 1:
        // Wiped so that a fresh choice begins with value 0; the reopening in init keeps the old
        // value.
        clear_command_menu(&command_menu);
        if (start_task(&command_menu, "COMMAND_TRAINING MENU")) {
            child = &command_menu;
            list_window.close();
        }
        decided = 0;
        break;
    default:
        // decided stays set here, so ctrl starts the mode once menu_step_begin reports the frames
        // closed.
        close_windows();
        head_window.close();
        list_window.close();
        ending = 1;
        break;
    }
}

// Cancel forgets the whole branch, so the next init does not reopen a child.
void TaskMenuTraining::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    menu_close_frames(this, &head_window, &list_window);
    ending = 1;
    row = 0;
    decided = 0;
    clear_command_menu(&command_menu);
    tutorial_select_refresh();
    set_tutorial_select_flag(0);
}

bool TaskMenuTraining::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    return true;
}

void TaskMenuTraining::disp()
{
    menu_draw_title(&head_window, 379);
    MenuRowLine rows[3];
    for (int32_t i = 0; i < 3; ++i) rows[i] = {string_array_get(535 + i), nullptr, i == row, row_state[i] != 0};
    menu_draw_rows(&list_window, rows, 3, 0, nullptr);
}

// ---- command training ----------------------------------------------------------------------

bool TaskMenuCommandTraining::init()
{
    menu_family_start(this);
    last_column = 1;
    row = 0;
    last_row = 0;
    wrap_rows = 0;
    if (value < 0 || value > 1) value = 0;
    // value outlives the task, so a reopened menu shows the last choice. With value 1 the left
    // arrow is on and the right one off.
    column = value;
    arrows.init_lr();
    arrows.set_arrow(-1, column > 0);
    arrows.set_arrow(1, column < 1);
    list_window.init();
    list_window.priority = 14;
    list_window.open(13);
    head_window.init();
    menu_open_head_over_list(&head_window, &list_window, 26);
    ending = 0;
    return true;
}

bool TaskMenuCommandTraining::ctrl()
{
    bool result = false;
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    if (closed) {
        result = true;
        if (decided) start_training_mode(7, value == 1 ? 1 : 0);
    }
    if (!ending) {
        TaskCsMenu::ctrl();
        set_explain_id(159);
        set_control_id(3);
    }
    menu_pads_both();
    return result;
}

bool TaskMenuCommandTraining::on_cursor_v(int32_t delta)
{
    // The column is put back from value, the reverse of on_cursor_h, so the two agree before the
    // base class runs.
    column = value;
    arrows.set_arrow(-1, column > 0);
    arrows.set_arrow(1, column < 1);
    last_column = 1;
    wrap_columns = 0;
    return TaskCsMenu::on_cursor_v(delta);
}

bool TaskMenuCommandTraining::on_cursor_h(int32_t delta)
{
    value = column;
    arrows.set_arrow(-1, column > 0);
    arrows.set_arrow(1, column < 1);
    arrows.hit_arrow(delta);
    return TaskCsMenu::on_cursor_h(delta);
}

// Shared by decide and cancel. Setting ending stops ctrl from taking more input while the frames
// close; what differs afterwards is decided.
void TaskMenuCommandTraining::close_all()
{
    menu_close_frames(this, &head_window, &list_window);
    arrows.release();
    ending = 1;
}

void TaskMenuCommandTraining::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    close_all();
}

void TaskMenuCommandTraining::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
}

bool TaskMenuCommandTraining::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    arrows.release();
    return true;
}

void TaskMenuCommandTraining::disp()
{
    menu_draw_small_title(&head_window, string_array_get(536));
    const MenuRowLine line = {string_array_get(545), string_array_get(546 + (value == 1 ? 1 : 0)), true, false};
    menu_draw_rows(&list_window, &line, 1, 1, &arrows);
}

// ---- terminal ------------------------------------------------------------------------------

bool TaskMenuTerminal::init()
{
    menu_family_start(this);
    last_row = 1;
    wrap_rows = 0;
    row_state[0] = row_state[1] = 0;
    head_window.init();
    list_window.init();
    head_window.priority = 14;
    head_window.open(25);
    list_window.priority = 14;
    ending = 0;
    child = nullptr;
    child_kind = kChildOther;
    // A customize menu that left a result is opened again. The replay menu is tested after it and
    // takes over as child when both apply.
    if (customize_menu_result()) {
        child = open_customize_menu();
        child_kind = kChildCustomize;
    }
    if (replay_menu.decided || replay_menu.platform_pending) {
        if (start_task(&replay_menu, "REPLAY MENU")) {
            child = &replay_menu;
            child_kind = kChildOther;
        }
    }
    if (!child) list_window.open(13);
    return true;
}

bool TaskMenuTerminal::ctrl()
{
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    const bool result = closed;
    if (!ending && child) {
        // Result 2 leads from the card selector to the customize menu. The choice is passed on
        // before that menu opens, and the registration check below then looks at the new child.
        if (child_kind == kChildCardSelector && card_selector_result() == 2) {
            set_customize_menu_value(card_selector_choice());
            child = open_customize_menu();
            child_kind = kChildCustomize;
        }
        if (child && is_task_registered(child)) {
            menu_pads_both();
            return result;
        }
        if (child && child_kind == kChildCustomize) {
            // Back to the card selector, its page kept.
            child = open_card_selector(1);
            child_kind = kChildCardSelector;
            menu_pads_both();
            return result;
        }
        list_window.open(13);
        child = nullptr;
        child_kind = kChildOther;
    } else if (!ending && !child && is_terminal_menu()) {
        child = open_customize_menu();
        child_kind = kChildCustomize;
    }
    if (!ending) {
        TaskCsMenu::ctrl();
        set_explain_id(row == 0 ? 225 : 227);
        set_control_id(row == 0 && !user_storage_ready() ? 6 : 3);
    }
    menu_pads_both();
    return result;
}

bool TaskMenuTerminal::on_cursor_v(int32_t delta)
{
    if (row_state[row] != 0) return false;
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskMenuTerminal::on_decide(int32_t pad)
{
    if (child) return;
    if (row == 0) {
        // Without user storage the press is dropped before the base handler, so nothing is marked
        // as decided.
        if (!user_storage_ready()) return;
        TaskCsMenu::on_decide(pad);
        child = open_card_selector(0);
        child_kind = kChildCardSelector;
        list_window.close();
        decided = 0;
        return;
    }
    TaskCsMenu::on_decide(pad);
    // A platform_pending left at 1 would make the replay menu's init open the online task at once,
    // so it is cleared before a fresh start.
    clear_replay_menu(&replay_menu);
    if (start_task(&replay_menu, "REPLAY MENU")) {
        child = &replay_menu;
        child_kind = kChildOther;
    }
    list_window.close();
    decided = 0;
}

// All three places that could make init reopen a child are cleared, so the next visit starts on
// the list.
void TaskMenuTerminal::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    menu_close_frames(this, &head_window, &list_window);
    ending = 1;
    row = 0;
    decided = 0;
    clear_replay_menu(&replay_menu);
    reset_card_selector_decided();
    reset_customize_menu_decided();
}

bool TaskMenuTerminal::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    return true;
}

void TaskMenuTerminal::disp()
{
    menu_draw_title(&head_window, 380);
    const MenuRowLine rows[2] = {{string_array_get(665), nullptr, row == 0, !user_storage_ready() || row_state[0] != 0},
                                 {string_array_get(666), nullptr, row == 1, row_state[1] != 0}};
    menu_draw_rows(&list_window, rows, 2, 0, nullptr);
}

// ---- replay --------------------------------------------------------------------------------

void TaskMenuReplay::open_frames()
{
    list_window.open(15);
    menu_open_head_over_list(&head_window, &list_window, 26);
}

bool TaskMenuReplay::init()
{
    menu_family_start(this);
    last_row = 2;
    wrap_rows = 0;
    for (uint8_t& s : row_state) s = 0;
    if (!term_replay_available()) row_state[1] = 1;
    child = nullptr;
    head_window.init();
    list_window.init();
    list_window.priority = 14;
    // row keeps its value on this branch because dest left it at 2 and tests it again later;
    // without a pending return the cursor starts at row 0. The last argument is 0 for this return
    // and 1 in on_decide.
    if (platform_pending && row_state[2] == 0) child = static_cast<Task*>(create_online_task(0, 3, 0));
    else row = 0;
    if (!child) open_frames();
    loading = 0;
    platform_pending = 0;
    ending = 0;
    return true;
}

void TaskMenuReplay::close_all()
{
    menu_close_frames(this, &head_window, &list_window);
    ending = 1;
}

// A step either loads a replay, waits for the online task in child, or takes input from the rows.
bool TaskMenuReplay::ctrl()
{
    bool result = false;
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    if (closed) {
        result = true;
        if (decided) {
            request_mode(MODE_CS_TERM);
            request_sub_mode(row == 1 ? SUB_CS_TERM_LAST_PLAY : SUB_CS_TERM_REPLAY_PLAY);
        }
    }
    if (!ending) {
        if (loading) {
            // A nonzero result means the load is still running. When it ends with a replay
            // available, decided is set and the menu closes into playback; if not, the frames open
            // again and input resumes in this step.
            if (term_replay_load()) {
                menu_pads_both();
                return result;
            }
            loading = 0;
            if (term_replay_available()) {
                decided = 1;
                close_all();
            } else {
                open_frames();
            }
        } else if (child) {
            if (is_task_registered(child)) {
                menu_pads_both();
                return result;
            }
            // Row 2 could leave decided set when it opened the child; clearing it keeps a later
            // close from starting a replay.
            decided = 0;
            child = nullptr;
            open_frames();
        }
    }
    if (!ending && !loading) {
        TaskCsMenu::ctrl();
        set_explain_id(228 + row);
        set_control_id(row == 0 && !user_storage_ready() ? 6 : 3);
    }
    menu_pads_both();
    return result;
}

bool TaskMenuReplay::on_cursor_v(int32_t delta)
{
    if (row_state[row] != 0) return false;
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskMenuReplay::on_decide(int32_t pad)
{
    switch (row) {
    case 0:
        if (!user_storage_ready()) return;
        TaskCsMenu::on_decide(pad);
        // decided is held back until ctrl has seen the load succeed, so a failed load cannot start
        // playback.
        decided = 0;
        loading = 1;
        head_window.close();
        list_window.close();
        term_replay_read();
        // Row 1 stays marked until init runs again.
        row_state[1] = 1;
        break;
    case 1:
        TaskCsMenu::on_decide(pad);
        close_all();
        break;
    default:
        TaskCsMenu::on_decide(pad);
        child = static_cast<Task*>(create_online_task(0, 3, 1));
        if (child) {
            head_window.close();
            list_window.close();
        }
        break;
    }
}

void TaskMenuReplay::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
    // With row at 0, dest does not set platform_pending, so a cancel leaves no return to the
    // online task.
    row = 0;
    decided = 0;
    platform_pending = 0;
}

bool TaskMenuReplay::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    // child is still set only if the menu ended while the online task was open, since ctrl clears
    // it afterwards. The mark makes TaskMenuTerminal::init restart this menu, whose init then
    // opens the task again.
    if (child && row == 2) platform_pending = 1;
    return true;
}

void TaskMenuReplay::disp()
{
    menu_draw_small_title(&head_window, string_array_get(666));
    MenuRowLine rows[3];
    for (int32_t i = 0; i < 3; ++i)
        rows[i] = {string_array_get(667 + i), nullptr, i == row,
                   row_state[i] != 0 || (i == 0 && !user_storage_ready())};
    menu_draw_rows(&list_window, rows, 3, 1, nullptr);
}
