// The command-training pause menu.
#include "arcade/src/training/trn_cmd_pause.h"

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/training/training_start.h"
#include "arcade/src/training/training_systems.h"
#include "arcade/src/training/trn_cmd_file.h"
#include "arcade/src/training/trn_cmd_mng.h"
#include "arcade/src/training/trn_input_hist.h"
#include "cs/data_selector.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"

namespace {

// Runs the pause menu as a task whose step function is a numbered state machine. It waits for the
// pause button, opens the window, reads the cursor, closes the window and then calls the chosen
// item's handler, whose return value is the next state. Sub-menus, the command list, the question
// and the demonstration are polled in states of their own, which lead back to 2 to reopen the
// window or to 15 or 17 to resume training. One shared task object sits behind the module
// functions, so it must be created before it can be opened, and the end code tells the caller how
// it finished.
TaskTrnCmdPause* g_pause = nullptr;

constexpr uint32_t kPauseMask = 0x200;
constexpr int32_t kScene = 678;
constexpr float kPitch = 36.0f;  // glyph height 32 and vertical spacing 4
constexpr int32_t kDemoSprite = 54495;

constexpr TrnMenuOption kMirrorOptions[] = {{659, 221, -1}, {660, 222, -1}};

// A sub-menu's result: 3 while it runs.
int32_t page_result(const TrnMenuBase& menu) { return is_task_registered(&menu) ? 3 : menu.result; }

}  // namespace

// ---- the position menu --------------------------------------------------------------------

TrnCmdPos::TrnCmdPos()
{
    title_id = 553;
    framed_title = 1;
    window_scene = 672;
    window_layer = "choice_win_02";
    label_layer = "p_txt_01_lt";
    value_layer = "p_txt_03_rt";
    // Adds the item first, because the label and guide calls below act on the item added last.
    add_item(-1, kMirrorOptions, 2, 0);
    set_last_item_label(658);
    set_last_item_guide(0);
}

// The choice is committed before result becomes 1: state 12 of the pause task answers that result
// by restarting the command, and the position is read back as a committed index.
void TrnCmdPos::on_decide(int32_t)
{
    commit();
    play_decide_sound();
    result = 1;
    state = 3;
}

// ---- module-wide entry points -------------------------------------------------------------

void create_trn_cmd_pause_task()
{
    if (!g_pause) g_pause = new TaskTrnCmdPause();
}

void destroy_trn_cmd_pause_task()
{
    delete g_pause;
    g_pause = nullptr;
}

TaskTrnCmdPause* get_trn_cmd_pause_task() { return g_pause; }

void trn_cmd_pause_open(TrnCmdMng* manager)
{
    // Without a created task the call does nothing. The manager must be set on each opening, since
    // dest() clears it and ctrl() ends the task at once when it is null.
    if (!g_pause) return;
    g_pause->manager = manager;
    // Clears the code of the previous run, which would otherwise be reported while the new one is
    // still going.
    g_pause->end_code = 0;
    start_task_pri(g_pause, "TRN_CMD_PAUSE", 0);
}

void trn_cmd_pause_close()
{
    if (g_pause) kill_task(g_pause);
}

// Zero means the menu is still running. A missing task, or one that is no longer alive and left no
// code, counts as 1, the same value state 22 sets.
int32_t trn_cmd_pause_end_code()
{
    if (!g_pause) return 1;
    if (is_task_alive(g_pause) || g_pause->end_code != 0) return g_pause->end_code;
    return 1;
}

// Turning this off also affects a pause that has just begun: state 1 sees it and resumes the
// training instead of opening the window.
void trn_cmd_pause_allow(bool on)
{
    if (g_pause) g_pause->pause_allowed = on ? 1 : 0;
}

int32_t trn_cmd_pause_position_choice() { return g_pause ? g_pause->position_menu.item_committed_index(0) : 0; }

// Resets cursor rows and texts but leaves the chosen settings alone, so init() can call it at each
// start without losing them.
void trn_cmd_pause_reset_windows()
{
    TaskTrnCmdPause* p = g_pause;
    if (!p) return;
    p->display_menu.set_row(0);
    p->position_menu.set_row(0);
    p->question.setup();
    p->help.reset_text();
    p->control.reset_text();
    p->control.text = string_array_get(3);
    p->demo_control.reset_text();
    p->demo_control.text = string_array_get(6);
}

void trn_cmd_pause_reset_settings()
{
    trn_cmd_pause_reset_windows();
    if (!g_pause) return;
    g_pause->display_menu.reset_all();
    g_pause->position_menu.reset_all();
}

// ---- the task -----------------------------------------------------------------------------

bool TaskTrnCmdPause::init()
{
    if (!manager) return true;
    state = 0;
    // Null items make state 1 see a changed list on the first pause and put the cursor on row 0;
    // later pauses find the same list and keep the row.
    decided = 0;
    pause_pad = -1;
    row = 0;
    countdown = 0;
    row_count = 0;
    items = previous_items = nullptr;
    if (!layer) layer = std::make_unique<TrnAet>(kScene);
    command_list.clear();
    command_list.setup(manager->player_side);
    if (!cursor.aet) cursor.aet = std::make_unique<TrnAet>(cursor.scene);
    trn_cmd_pause_reset_windows();
    display_menu.apply();
    return true;
}

// Like the other item handlers, returns the state to enter next; 15 starts the short countdown
// before training resumes.
int32_t TaskTrnCmdPause::trn_cmd_pause_item_close() { return 15; }

int32_t TaskTrnCmdPause::trn_cmd_pause_open_list()
{
    if (manager) command_list.select_command(manager->command_index);
    command_list.usability_mode = manager ? manager->not_gym : 0;
    command_list.browse_only = 0;
    start_task_pri(&command_list, "TRN_CMD_LIST", 0);
    return 7;
}

int32_t TaskTrnCmdPause::trn_cmd_pause_next_command()
{
    if (manager) manager->next_command(true);
    return 17;
}

int32_t TaskTrnCmdPause::trn_cmd_pause_open_disp()
{
    // With a side other than 0 or 1 the menu is not started, yet 11 is still returned: that state
    // finds no registered task and moves on.
    if (!manager || (manager->player_side != 0 && manager->player_side != 1)) return 11;
    display_menu.player = uint32_t(manager->player_side);
    start_task_pri(&display_menu, "TRN_CMD_DISP", 2);
    return 11;
}

int32_t TaskTrnCmdPause::trn_cmd_pause_open_pos()
{
    start_task(&position_menu, "TRN_CMD_POS");
    return 12;
}

// The option menu belongs to the pad that pressed pause; with no such pad the pause window simply
// reopens.
int32_t TaskTrnCmdPause::trn_cmd_pause_option() { return pause_pad < 0 ? 2 : 13; }

int32_t TaskTrnCmdPause::trn_cmd_pause_end_confirm2()
{
    ask(1050);
    return 20;
}

int32_t TaskTrnCmdPause::trn_cmd_pause_end_confirm()
{
    ask(1009);
    return 20;
}

// Both end items share this question and differ in text alone; what a yes leads to is decided by
// the menu row in state 20.
void TaskTrnCmdPause::ask(int32_t text)
{
    question.setup();
    start_task(&question, "CMD_PAUSE_END");
    question.set_yes_no(1);
    question.pads = get_player_pad_row(get_training_player_side());
    question.text = string_array_get(text);
}

bool TaskTrnCmdPause::ctrl()
{
    if (!manager || !layer) return true;
    // The pad mode is narrowed to the training player for the duration of step() and put back
    // right after, so no return may be added between the two calls.
    set_pad_enable_mode(get_player_pad_row(get_training_player_side()));
    const bool finished = step();
    set_pad_enable_mode(2);
    // The help and control windows live in states 3 and 4. State 2 starts them and falls through
    // to 3 in the same call, so this check does not kill them straight away.
    if (state != 3 && state != 4) {
        kill_task(&help);
        kill_task(&control);
    }
    return finished;
}

bool TaskTrnCmdPause::step()
{
    switch (state) {
    case 0: {
        if (!pause_allowed) break;
        const int32_t pad = get_pad_with_buttons(kPauseMask, false);
        if (pad < 0) break;
        pause_pad = pad;
        manager->suspend();
        // In repeat mode the pause window is skipped and the command list opens directly.
        state = manager->repeat ? trn_cmd_pause_open_list() : 1;
        break;
    }
    case 1:
        if (!pause_allowed) {
            manager->resume();
            state = 0;
            break;
        }
        previous_items = items;
        items = trn_cmd_pause_items;
        row_count = kTrnCmdPauseItemCount;
        if (items != previous_items) row = 0;
        state = 2;
        [[fallthrough]];
    case 2:
        layer->play_keyed(0, "c_menu_win", 14, AET_HOLD, "sta_s", "sta_e");
        help.reset_text();
        start_task(&help, "TRNCMD_PAUSE_EXP");
        start_task(&control, "TRNCMD_PAUSE_CTRL");
        control.text = string_array_get(3);
        state = 3;
        [[fallthrough]];
    case 3:
        // Input is not read until the opening animation has ended; then the looping part starts.
        if (!layer->is_end_key(0)) break;
        layer->play_keyed(0, "c_menu_win", 14, AET_LOOP | AET_HOLD, "neu_s", "neu_e");
        decided = 0;
        state = 4;
        [[fallthrough]];
    case 4:
        if (!items) items = trn_cmd_pause_items;
        help.text = string_array_get(items[row].help_id);
        // Pressing pause again works like cancel, and both are tested before decide, so they win
        // when pressed together.
        if (get_pad_with_buttons(kPauseMask, false) >= 0 || get_cancel_pad() >= 0) {
            play_cancel_sound();
            decided = 0;
            state = 5;
        } else if (menu_cursor_vertical(&row, row_count - 1, false)) {
            play_cursor_sound();
        } else if (get_decide_pad() >= 0) {
            play_decide_sound();
            decided = 1;
            state = 5;
        }
        break;
    case 5:
        layer->play_keyed(0, "c_menu_win", 14, AET_HOLD, "end_s", "end_e");
        state = 6;
        break;
    case 6: {
        if (!layer->is_end_key(0)) break;
        layer->stop_key(0);
        int32_t next = 15;
        // The handler runs here, after the closing animation, so a sub-menu never starts while the
        // window is still closing. Without a decision, or for an item with no action, 15 resumes
        // training.
        if (decided && items && items[row].action) next = (this->*items[row].action)();
        state = next == -1 ? 15 : next;
        break;
    }
    case 7: {
        if (is_task_registered(&command_list) || command_list.exit_kind == TRN_CMD_LIST_OPEN) break;
        const int32_t chosen = command_list.chosen_command();
        // Read before set_repeat() below overwrites it: cancelling returns to wherever the list
        // was opened from, the game in repeat mode or the pause window otherwise.
        const bool was_repeat = manager->repeat != 0;
        switch (command_list.exit_kind) {
        case TRN_CMD_LIST_CANCELLED: state = was_repeat ? 15 : 2; break;
        case TRN_CMD_LIST_CHOSEN:
            manager->select_command(chosen);
            state = 17;
            break;
        // If the demonstration cannot start, state 10 opens the list again.
        case TRN_CMD_LIST_DEMO: state = manager->start_demo(chosen) ? 8 : 10; break;
        default: break;
        }
        manager->set_repeat(command_list.repeat != 0);
        break;
    }
    case 8:
        // The demonstration plays in the running training, so the manager is resumed for it and
        // suspended again in state 9 before the list returns.
        manager->resume();
        set_demo_hud(&display_menu, manager->player_side, true);
        start_task(&demo_control, "TRNCMD_DEMO_CTRL");
        demo_control.text = string_array_get(6);
        state = 9;
        break;
    case 9:
        if (get_cancel_pad() < 0) break;
        kill_task(&demo_control);
        set_demo_hud(&display_menu, manager->player_side, false);
        manager->end_demo();
        manager->suspend();
        state = 10;
        break;
    case 10:
        // Waits for the demonstration's control window to be gone before the list opens. Unlike
        // the menu item, this path does not move the list to the manager's current command.
        if (is_task_registered(&demo_control)) break;
        command_list.usability_mode = manager->not_gym;
        command_list.browse_only = 0;
        start_task_pri(&command_list, "TRN_CMD_LIST", 0);
        state = 7;
        break;
    case 11:
        switch (page_result(display_menu)) {
        case 3: break;
        case 2: state = 15; break;
        default: state = 2; break;
        }
        break;
    case 12:
        switch (page_result(position_menu)) {
        case 3: break;
        case 2: state = 15; break;
        case 1:
            // A decided position restarts the command, and the manager is then suspended again
            // because the pause goes on.
            manager->restart_command();
            manager->suspend();
            state = 2;
            break;
        default: state = 2; break;
        }
        break;
    case 13:
        open_option_menu(pause_pad, 2, 1);
        state = 14;
        break;
    case 14:
        if (!option_menu_is_open(pause_pad)) state = 2;
        break;
    case 15:
        // The fall-through counts this call too: 10 becomes 9 now, and training resumes on the
        // tenth call, when the count reaches 0.
        countdown = 10;
        state = 16;
        [[fallthrough]];
    case 16:
        if (--countdown <= 0) {
            manager->resume();
            state = 0;
        }
        break;
    case 17:
        manager->resume();
        manager->restart_command();
        state = 0;
        break;
    case 20:
        switch (question.get_answer()) {
        case 1: state = 2; break;
        // These numbers are positions in trn_cmd_pause_items, so moving the end items there means
        // changing them here. A yes on row 6 ends with code 2, on row 7 with code 1; other rows
        // reopen the window.
        case 0: state = row == 6 ? 21 : row == 7 ? 22 : 2; break;
        default: break;
        }
        break;
    case 21:
        end_code = 2;
        return true;
    case 22:
        end_code = 1;
        return true;
    default: break;
    }
    return false;
}

bool TaskTrnCmdPause::dest()
{
    cursor.aet.reset();
    help.close_now();
    control.close_now();
    demo_control.close_now();
    for (Task* page : std::initializer_list<Task*>{&display_menu, &command_list, &position_menu, &question})
        kill_task(page);
    layer.reset();
    state = 0;
    decided = 0;
    pause_pad = -1;
    row = 0;
    items = previous_items = nullptr;
    // Allows pausing again, so a ban set during this run does not carry over to the next.
    pause_allowed = 1;
    manager = nullptr;
    return true;
}

void TaskTrnCmdPause::disp()
{
    // With key 0 stopped by state 6, nothing is drawn while a sub-menu or the training is showing.
    if (!layer || layer->by_key.find(0) == layer->by_key.end()) return;
    layer->layout.clear();
    layer->eval_layout("c_menu_win", -1.0f);
    CsDrawLayer2 draw_layer;
    if (const LayerStatus* at = aet_layout_find(layer->layout, "p_small_head_lt")) {
        CsTextPrinter printer(16, kCsColorTitle, at->opacity);
        printer.print_at(at->position[0], at->position[1], 0, string_array_get(539));
    }
    const LayerStatus* first = aet_layout_find(layer->layout, "p_txt_01_lt");
    if (!first || !items) return;
    int32_t line = 0;
    for (int32_t i = 0; i < row_count; ++i) {
        if (i > 0 && items[i].group > items[i - 1].group) ++line;
        const float y = first->position[1] + float(line) * kPitch;
        CsTextPrinter printer(16, i == row ? kCsColorSelected : kCsColorNormal, first->opacity);
        printer.print_at(first->position[0], y, 0, string_array_get(items[i].label_id));
        // The icon is tied to the second item by its index, and is placed relative to that item's
        // text.
        if (i == 1 && manager && manager->is_demo_available()) {
            LayerStatus at{};
            at.opacity = first->opacity;
            at.position[0] = first->position[0] - 67.0f;
            at.position[1] = y + 9.0f;
            trn_aet_put_sprite(layer.get(), kDemoSprite, &at, 16, 0x400000, 0, 0x00FFFFFF);
        }
        if (i == row) {
            // Copies the first line's layout state so the cursor shares its opacity and x, and
            // replaces just the height.
            LayerStatus at = *first;
            at.position[1] = y;
            cursor.place(&at, 15, 0.0f, 0.0f);
        }
        ++line;
    }
}
