// The tutorial's pause and its list.
#include "arcade/src/training/trn_ope_pause.h"

#include "arcade/src/training/training_start.h"
#include "arcade/src/training/training_systems.h"
#include "arcade/src/training/trn_ope_menu.h"
#include "arcade/src/training/trn_ope_mng.h"
#include "cs/option/option.h"
#include "cs/string_array.h"
#include "fw/prj/prj_assert.h"
#include "port/cs_pad.h"

namespace {

// Runs the pause as a state machine on one module-wide task, which the strategy starts with a
// manager and kills again. Each ctrl() call takes one step: state 0 waits for the button, 1
// suspends the manager, 2 and 3 open and await the list, and the decided row picks the next state.
// Sub-screens come back to state 2, while continue, retry and a lesson change go through 8 and 9
// to resume the manager. A confirmed end leaves through state 11 with end_code 1.
TaskTrnOpePause* g_ope_pause = nullptr;

constexpr uint32_t kOpePauseMask = 0x200;
constexpr int32_t kOpePauseEndText = 1009;

// Continue, retry, lesson select, command list, options, end: {label, help, value}.
constexpr TrnMenuOption kOpePauseOptions[6] = {{391, 160, 0}, {541, 223, 1}, {544, 224, 2},
                                               {398, 161, 3}, {754, 242, 4}, {397, 170, 5}};

// A menu's result: 3 while it runs.
int32_t ope_menu_result(const TrnMenuBase& menu) { return is_task_registered(&menu) ? 3 : menu.result; }

}  // namespace

// ---- the list -----------------------------------------------------------------------------

TaskTrnOpePauseBase::TaskTrnOpePauseBase()
{
    title_id = 538;
    title_layer = "p_small_head_lt";
    window_scene = 678;
    window_layer = "t_menu_win";
    label_layer = value_layer = "p_txt_01_lt";
    group1_line = 6;
    cancel_allowed = 1;
    pause_closes = 1;
    for (int32_t i = 0; i < 6; ++i) {
        // Set before add_item, so that only the last row, the end of the tutorial, goes into group
        // 1.
        if (i == 5) next_group = 1;
        add_item(-1, &kOpePauseOptions[i], 1, 0);
        set_last_item_guide(3);
    }
}

void TaskTrnOpePauseBase::on_decide(int32_t)
{
    // The row's value has to be committed here, since act_on_list() reads it back once the list
    // has gone. Result 1 is what tells step() that a row was decided and not cancelled.
    commit();
    play_decide_sound();
    result = 1;
    state = 3;
}

// ---- module-wide entry points -------------------------------------------------------------

void create_tutorial_pause_task()
{
    if (!g_ope_pause) g_ope_pause = new TaskTrnOpePause();
}

void destroy_tutorial_pause_task()
{
    delete g_ope_pause;
    g_ope_pause = nullptr;
}

TaskTrnOpePause* get_tutorial_pause_task() { return g_ope_pause; }

void close_tutorial_pause_menus()
{
    if (!g_ope_pause) return;
    // Unlike dest(), this leaves manager and pause_allowed as they are, and state goes back to 0
    // without a call to resume().
    kill_task(&g_ope_pause->pause_base);
    close_tutorial_select();
    kill_task(&g_ope_pause->command_list);
    kill_task(&g_ope_pause->question);
    close_option_menu();
    g_ope_pause->state = 0;
}

void set_tutorial_pause_allowed(bool allowed)
{
    if (g_ope_pause) g_ope_pause->pause_allowed = allowed ? 1 : 0;
}

void reset_tutorial_pause_menus()
{
    if (g_ope_pause) {
        g_ope_pause->pause_base.reset_all();
        g_ope_pause->question.setup();
    }
    // Stands outside the check above because the after-lesson menu is a separate task that may
    // exist without the pause task.
    if (TaskTrnOpeEnd* end = get_tutorial_end_task()) end->reset_all();
}

bool TrnOpePauseStrategy::open(TrnCommonMng* manager)
{
    auto* ope = dynamic_cast<TrnOpeMng*>(manager);
    prj_assert(ope != nullptr);
    if (!ope || !g_ope_pause) return false;
    // Must be set before the task starts: init() and ctrl() give up at once on a null manager.
    // Clearing end_code keeps the end of an earlier run from being reported again.
    g_ope_pause->manager = ope;
    g_ope_pause->end_code = 0;
    start_task_pri(g_ope_pause, "TRN_OPE_PAUSE", 4);
    return true;
}

void TrnOpePauseStrategy::close()
{
    if (!g_ope_pause) return;
    kill_task(g_ope_pause);
    // The manager is freed right after: the pause task must not reach it on its way out.
    g_ope_pause->manager = nullptr;
}

int32_t TrnOpePauseStrategy::end_code()
{
    if (!g_ope_pause) return 1;
    // Gives 0 while the task is alive and undecided. A task that is missing, or gone without a
    // code, counts as ended and gives 1.
    if (is_task_alive(g_ope_pause) || g_ope_pause->end_code != 0) return g_ope_pause->end_code;
    return 1;
}

// ---- the task -----------------------------------------------------------------------------

bool TaskTrnOpePause::init()
{
    if (!manager) return true;
    state = 0;
    delay = 0;
    pause_pad = -1;
    command_list.clear();
    command_list.setup(manager->player_side);
    return true;
}

bool TaskTrnOpePause::ctrl()
{
    if (!manager) return true;
    set_pad_enable_mode(get_player_pad_row(get_training_player_side()));
    // The result is held in a local so that pad mode 2 is put back on every path, including the
    // step that ends the task.
    const bool finished = step();
    set_pad_enable_mode(2);
    return finished;
}

// Turns the committed row into the next state for step(). Continue has value 0 and falls to the
// default, 8, which resumes play.
int32_t TaskTrnOpePause::act_on_list()
{
    switch (pause_base.item_committed_value(pause_base.row)) {
    case 1:
        manager->retry_lesson();
        return 8;
    case 2:
        select_tutorial_lesson(manager->lesson);
        if (TaskTrnOpeSelect* select = get_tutorial_select_task()) {
            select->set_windows_framed(true);
            start_task_pri(select, "TRN_OPE_SELECT", 0);
        }
        return 4;
    case 3:
        command_list.browse_only = 1;
        command_list.usability_mode = 0;
        start_task_pri(&command_list, "TRN_CMD_LIST", 0);
        return 5;
    // Options open for the pad that pressed pause; with no such pad (-1) the list just opens
    // again.
    case 4: return pause_pad >= 0 ? 6 : 2;
    case 5:
        question.setup();
        question.set_yes_no(1);
        question.pads = get_player_pad_row(get_training_player_side());
        question.text = string_array_get(kOpePauseEndText);
        start_task(&question, "OPE_PAUSE_END");
        return 10;
    default: return 8;
    }
}

bool TaskTrnOpePause::step()
{
    switch (state) {
    case 0:
        if (!pause_allowed) break;
        pause_pad = get_pad_with_buttons(kOpePauseMask, false);
        if (pause_pad >= 0) state = 1;
        break;
    case 1:
        // Checked again because a step passes between the press and the suspend, and pausing may
        // have been forbidden meanwhile.
        if (!pause_allowed) {
            state = 0;
            break;
        }
        manager->suspend();
        // State 2 is the re-entry point for the sub-screens, so coming back to the list doesn't
        // suspend the manager a second time.
        state = 2;
        [[fallthrough]];
    case 2:
        start_task(&pause_base, "TRN_OPE_PAUSE_BASE");
        state = 3;
        break;
    case 3:
        switch (ope_menu_result(pause_base)) {
        case 3: break;
        case 1: state = act_on_list(); break;
        // The list closed without a decision, which acts like continue.
        default: state = 8; break;
        }
        break;
    case 4:
        if (const TaskTrnOpeSelect* select = get_tutorial_select_task()) {
            switch (ope_menu_result(*select)) {
            case 3: break;
            case 1:
                manager->change_lesson(tutorial_current_lesson(), true);
                state = 8;
                break;
            default: state = 2; break;
            }
        } else {
            state = 2;
        }
        break;
    case 5:
        if (!is_task_registered(&command_list) && command_list.exit_kind != TRN_CMD_LIST_OPEN) state = 2;
        break;
    case 6:
        open_option_menu(pause_pad, 2, 1);
        state = 7;
        break;
    case 7:
        if (option_menu_is_open(pause_pad)) break;
        close_option_menu();
        state = 2;
        break;
    case 8:
        delay = 10;
        state = 9;
        break;
    case 9:
        // With delay set to 10, nine steps count down from 9 to 1 and the tenth reaches 0 and
        // resumes.
        if (--delay > 0) break;
        manager->resume();
        state = 0;
        break;
    case 10:
        switch (question.get_answer()) {
        // Answer 1 returns to the list, 0 ends the tutorial, and other values keep waiting.
        case 1: state = 2; break;
        case 0: state = 11; break;
        default: break;
        }
        break;
    case 11:
        end_code = 1;
        return true;
    default: break;
    }
    return false;
}

bool TaskTrnOpePause::dest()
{
    kill_task(&pause_base);
    close_tutorial_select();
    kill_task(&command_list);
    close_option_menu();
    kill_task(&question);
    state = 0;
    delay = 0;
    pause_pad = -1;
    // Lifts a ban left by set_tutorial_pause_allowed(), so the next run starts with pausing
    // allowed.
    pause_allowed = 1;
    manager = nullptr;
    return true;
}
