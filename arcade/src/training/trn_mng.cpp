// "TRAINING_IMPL" and its steps, "TRAINING_MNG", the pause strategies and the take record.
#include "arcade/src/training/trn_mng.h"

#include <algorithm>

#include "arcade/src/card/bookkeeping.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/select/selector.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage_task.h"
#include "arcade/src/training/training_start.h"
#include "arcade/src/training/training_systems.h"
#include "arcade/src/training/trn_cmd_mng.h"
#include "arcade/src/training/trn_cmd_pause.h"
#include "arcade/src/training/trn_free_mng.h"
#include "arcade/src/training/trn_free_pause.h"
#include "arcade/src/training/trn_ope_mng.h"
#include "arcade/src/training/trn_ope_pause.h"
#include "arcade/src/training/trn_vs.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/information.h"
#include "port/static_objects.h"
#include "fw/prj/prj_assert.h"

namespace {

// Both tasks live in static storage that stays unbuilt until static_objects_training_tasks runs;
// until then the getters below return null, which is why callers test the pointer first.
StaticObject<TaskTrnImpl> g_impl;
StaticObject<TaskTrnMng> g_mng;

constexpr int32_t kTrnSides = 2;

int32_t trn_other_side(int32_t side) { return side == 0 ? 1 : 0; }

// Falls back to side 0 while no game sequence exists.
int32_t trn_entry_side()
{
    const GameSequence* game = get_game_sequence();
    return game ? game->get_entry_side() : 0;
}

}  // namespace

void static_objects_training_tasks()
{
    g_impl.construct();
    g_mng.construct();
}

TaskTrnImpl* get_trn_impl_task() { return g_impl.built() ? g_impl.ptr() : nullptr; }
TaskTrnMng* get_trn_mng_task() { return g_mng.built() ? g_mng.ptr() : nullptr; }

// ---- entry points ------------------------------------------------------------------------

void start_training_impl(int32_t kind, bool option)
{
    TaskTrnImpl* impl = get_trn_impl_task();
    if (!impl) return;
    impl->kind = kind;
    // Kind 1 gets its stage here, 11 with the option and 39 without. Other kinds start at -1,
    // meaning none chosen yet, and the select step may replace it later.
    impl->stage = kind == 1 ? (option ? 11 : 39) : -1;
    // Clears what the pause menus and command settings kept from an earlier training, before the
    // task that leads to them starts.
    reset_free_pause_menus();
    reset_cmd_training_settings();
    reset_tutorial_pause_menus();
    start_task(impl, "TRAINING_IMPL");
}

bool is_training_running()
{
    const TaskTrnImpl* impl = get_trn_impl_task();
    return impl && is_task_alive(impl);
}

void cs_training_close()
{
    if (TaskTrnImpl* impl = get_trn_impl_task()) kill_task(impl);
}

// Kind 3 doubles as the answer when no training runs. TaskTrnMng::ctrl has no manager or strategy
// for it, so it must not be given to a real training kind.
int32_t get_training_kind() { return is_training_running() ? get_trn_impl_task()->kind : 3; }

int32_t get_training_stage() { return is_training_running() ? get_trn_impl_task()->stage : -1; }

int32_t get_training_player_side() { return 0; }

void request_training_reset_position()
{
    TaskTrnMng* mng = get_trn_mng_task();
    // The manager is made in step 1 of TaskTrnMng::ctrl, some time after the task starts, so a
    // request that arrives during the preparation is dropped, not queued.
    if (!mng || !is_task_alive(mng) || !mng->manager || !mng->strategy) return;
    mng->manager->reset_position();
}

// ---- the take record ---------------------------------------------------------------------

void TrnRecWork::reset()
{
    started = 0;
    // The run index stays at -1 until a first run opens, and zeroed frames in run 0 make
    // holds_take report an empty take.
    last_input = -1;
    run_length = 0;
    run_index = -1;
    std::fill(std::begin(runs), std::end(runs), TrnAICsw{0, 0});
}

void TrnRecWork::record(int32_t input)
{
    // The last slot is kept for the end marker, so runs fill indexes 0 to 510 and further input is
    // ignored once the index reaches 511.
    if (run_index >= kRuns - 1) return;
    if (!started) {
        // The first frame after a reset is dropped.
        started = 1;
        return;
    }
    // Extends the open run while the input stays the same. A run already at 65535 frames is left
    // as it is, and the same input goes on in a new run.
    if (input == last_input && run_length < kMaxRun) {
        ++run_length;
        runs[run_index].frames = run_length;
        return;
    }
    ++run_index;
    // Index 511 already holds the end marker written along with run 510, so stopping here leaves
    // the full take terminated.
    if (run_index >= kRuns - 1) return;
    run_length = 1;
    last_input = input;
    runs[run_index] = {input, 1};
    // The end marker moves along with each new run, so the take can be read at any moment. After a
    // reset, inputs 5, 5, 5, 7 give {5, 2}, {7, 1}, {0, -1}: the first 5 is dropped.
    runs[run_index + 1] = {0, -1};
}

const TrnAICsw& TrnRecWork::entry(int32_t index) const
{
    // A negative index is refused as a high one.
    return index >= 0 && index < kRuns ? runs[index] : runs[0];
}

// ---- TRAINING_IMPL -----------------------------------------------------------------------

bool TaskTrnImpl::init()
{
    step = 0;
    first_side = second_side = kSideNone;
    select_step = std::make_unique<TrnImplSelect>();
    menu_step = std::make_unique<TrnImplMenu>();
    vs_step = std::make_unique<TrnImplVs>();
    over_step = std::make_unique<TrnImplOver>();
    first_side = 0;
    // Kinds 1 and 2 enter one side; the others also enter side 1 as the partner. A side left at
    // kSideNone is skipped here and again in dest.
    if (kind != 1 && kind != 2) second_side = 1;
    create_game_sequence(first_side);
    bookkeep_player_end(first_side);
    if (second_side != kSideNone) {
        if (GameSequence* game = get_game_sequence()) game->enter_player(second_side, 0, 0);
        bookkeep_player_end(second_side);
    }
    return true;
}

// One step is handled per call: even steps start a child task and odd steps wait for it. A
// finished versus can lead back to selection, back to the menu step or on to the over step.
bool TaskTrnImpl::ctrl()
{
    TaskTrnMng* mng = get_trn_mng_task();
    switch (step) {
    case 0:
        set_interrupt_allowed(0);
        start_task(select_step.get(), "TRN_IMPL_SELECT");
        // Step 5 reads the end code of the manager task, so one left from an earlier round is
        // cleared before a new round begins.
        mng->step = 0;
        mng->end_code = 0;
        step = 1;
        break;
    case 1:
        if (is_task_alive(select_step.get())) break;
        if (select_step->cancelled) {
            step = 6;
            break;
        }
        // A choice of -1 keeps the stage set at the start, such as 11 or 39 for kind 1.
        if (select_step->chosen_stage != -1) stage = select_step->chosen_stage;
        step = 2;
        break;
    case 2:
        set_interrupt_allowed(1);
        start_task(menu_step.get(), "TRN_IMPL_MENU");
        step = 3;
        break;
    case 3:
        if (!is_task_alive(menu_step.get())) step = 4;
        break;
    case 4:
        set_interrupt_allowed(0);
        start_task(vs_step.get(), "TRN_IMPL_VS");
        step = 5;
        break;
    case 5:
        // Codes 1 and 2 leave through the over step, 3 returns to selection, and 5 goes back to
        // the menu step with the selections kept. With any other code, the versus step ending by
        // itself also leads to the over step.
        switch (mng->end_code) {
        case 1:
        case 2: step = 6; break;
        case 3: step = 0; break;
        case 5: step = 2; break;
        default:
            if (!is_task_alive(vs_step.get())) step = 6;
            break;
        }
        break;
    case 6:
        set_interrupt_allowed(0);
        start_task(over_step.get(), "TRN_IMPL_OVER");
        step = 7;
        break;
    case 7:
        if (is_task_alive(over_step.get())) break;
        // Codes 1 and 2 both reach this point, but 2 asks for the training to start over. The code
        // is wiped before the restart so that the same request is not read twice.
        if (mng->end_code == 2) {
            mng->step = 0;
            mng->end_code = 0;
            restart_task(this);
        }
        step = 8;
        return true;
    default:
        return true;
    }
    return false;
}

bool TaskTrnImpl::dest()
{
    // A killed task can stay registered for a while, and its object must not be freed while the
    // task system still holds it. It is then kept, and dest returns false to be called again.
    auto drop = [](auto& step_task) {
        if (!step_task) return;
        kill_task(step_task.get());
        if (!is_task_registered(step_task.get())) step_task.reset();
    };
    drop(select_step);
    drop(menu_step);
    drop(vs_step);
    drop(over_step);
    if (select_step || menu_step || vs_step || over_step) return false;
    // Reached once the four steps are gone, because the select step reads the game sequence while
    // it runs. Sides leave before the sequence is destroyed.
    if (GameSequence* game = get_game_sequence()) {
        if (first_side != kSideNone) game->leave_player(first_side);
        if (second_side != kSideNone) game->leave_player(second_side);
    }
    destroy_game_sequence();
    for (int32_t side = 0; side < kTrnSides; ++side) clear_unused_card(side);
    return true;
}

// ---- the steps ---------------------------------------------------------------------------

bool TrnImplSelect::init()
{
    cancelled = 0;
    chosen_stage = -1;
    copied_ = 0;
    set_task_kind(information_task(), 0);
    open_wait_screen();
    TaskSelector::open();
    const GameSequence* game = get_game_sequence();
    for (int32_t side = 0; game && side < kTrnSides; ++side)
        if (game->is_entered(side)) TaskSelector::player_entered(side);
    // The partner's pad is unhooked and that side is marked as decided from the start, so the
    // entered player makes the first choice alone.
    const int32_t partner = trn_other_side(trn_entry_side());
    set_player_pad_row(partner, -1);
    TaskSelector::player_decided(partner);
    return true;
}

bool TrnImplSelect::ctrl()
{
    if (is_task_alive(get_selector_task())) {
        const int32_t entry = trn_entry_side();
        const int32_t partner = trn_other_side(entry);
        GameSequence* game = get_game_sequence();
        // Tested before player_done, which covers the earlier phase where the entry side alone has
        // decided. copied_ lets the selections be stored once although the selector stays alive
        // for further frames.
        if (!copied_ && TaskSelector::all_done()) {
            int32_t chara[kTrnSides], costume[kTrnSides], colour[kTrnSides];
            for (int32_t side = 0; side < kTrnSides; ++side) {
                chara[side] = TaskSelector::get_chara(side);
                colour[side] = TaskSelector::get_player_select(side);
                // The costume lookup takes the colour just read, so the order of these two lines
                // matters.
                costume[side] = TaskSelector::get_select_value(side, colour[side]);
            }
            // The dummy never wears the player's costume of the same character.
            if (chara[0] == chara[1] && costume[0] == costume[1]) costume[partner] = costume[partner] == 0 ? 1 : 0;
            for (int32_t side = 0; game && side < kTrnSides; ++side)
                if (game->is_entered(side)) game->set_selection(side, chara[side], costume[side], colour[side], 0);
            set_player_pad_row(entry, entry);
            set_player_pad_row(partner, -1);
            copied_ = 1;
        } else if (!copied_ && TaskSelector::player_done(entry)) {
            // The same player chooses the dummy's character next.
            set_player_pad_row(entry, -1);
            set_player_pad_row(partner, entry);
        }
        return false;
    }
    // Reached after the selector has ended. A set result flag means the selection was cancelled,
    // which TaskTrnImpl answers by going straight to the over step.
    if (TaskSelector::get_result_flag()) {
        stop_sound_stream(0);
        cancelled = 1;
    } else if (ItemMain* items = get_item_main()) {
        items->reload_player_records();
    }
    return true;
}

bool TrnImplSelect::dest()
{
    // The stage is taken from the selector for kind 0 alone, and before the selector is closed
    // below. Other kinds leave it at -1.
    if (!cancelled && is_training_running() && get_training_kind() == 0) chosen_stage = TaskSelector::get_stage();
    // Gives each side its own pad again, since selection may have ended while one player was
    // steering the partner's side.
    set_player_pad_row(0, 0);
    set_player_pad_row(1, 1);
    stop_sound_stream(0);
    TaskSelector::close();
    return true;
}

bool TrnImplMenu::init()
{
    apply_tutorial_character();
    open_wait_screen();
    return true;
}

bool TrnImplVs::init()
{
    if (TaskTrnMng* mng = get_trn_mng_task()) start_task(mng, "TRAINING_MNG");
    return true;
}

bool TrnImplVs::ctrl()
{
    const TaskTrnMng* mng = get_trn_mng_task();
    return !mng || !is_task_alive(mng);
}

bool TrnImplVs::dest()
{
    // Also covers a versus step that is killed from outside, so the manager task does not outlive
    // it.
    if (TaskTrnMng* mng = get_trn_mng_task()) kill_task(mng);
    return true;
}

bool TrnImplOver::ctrl()
{
    for (int32_t side = 0; side < kTrnSides; ++side) clear_unused_card(side);
    return true;
}

// ---- TRAINING_MNG ------------------------------------------------------------------------

bool TaskTrnMng::init()
{
    step = 0;
    end_code = 0;
    prepare_training_vs(is_training_running() ? get_training_stage() : -1, trn_entry_side(), false);
    start_training_vs();
    set_task_multi_step(this, 1);
    // Interrupts stay off until ctrl has passed its set-up steps and turns them on.
    set_interrupt_allowed(0);
    return true;
}

bool TaskTrnMng::ctrl()
{
    // When the preparation is done, control falls through to step 1 in the same call.
    if (step == 0) {
        if (is_training_vs_preparing()) return false;
        step = 1;
    }
    if (step == 1) {
        switch (get_training_kind()) {
        case 0:
            if (!manager) manager = std::make_unique<TrnFreeMng>();
            if (!strategy) strategy = std::make_unique<TrnFreePauseStrategy>();
            break;
        case 1:
            if (!manager) manager = std::make_unique<TrnCmdMng>();
            if (!strategy) strategy = std::make_unique<TrnCmdPauseStrategy>();
            break;
        case 2:
            if (!manager) manager = std::make_unique<TrnOpeMng>();
            if (!strategy) strategy = std::make_unique<TrnOpePauseStrategy>();
            break;
        default:
            // Kind 3 has none.
            break;
        }
        // The manager is initialised before the strategy hands it to the pause task.
        if (manager) manager->init();
        // Without a strategy, or when it fails to open, the task ends in this same call with the
        // end code still 0, and TaskTrnImpl moves on to the over step once the versus step has
        // ended.
        const bool finished = !(strategy && strategy->open(manager.get()));
        stop_sound_stream(0);
        const UserSettings* settings = get_user_settings();
        const int32_t v = settings ? settings->bgm_select : 0;
        // Maps the setting to a music index: 0 or less gives 6, 1 gives 0, 4 gives 3, and 6 or
        // more gives 5.
        const int32_t music = v <= 0 ? 6 : std::min(v - 1, 5);
        if (const char* bgm = stage_table_get_bgm(get_stage_number(), music)) play_sound_stream(0, bgm, false);
        step = 2;
        return finished;
    }
    set_interrupt_allowed(1);
    if (!manager) return true;
    // A suspended manager is not run, but the strategy below is still asked, so training can be
    // ended during a pause. If the manager ends by itself, its code wins and the strategy is not
    // asked in that frame.
    if (!manager->suspended && manager->ctrl()) {
        end_code = manager->end_code;
        return true;
    }
    if (strategy) {
        end_code = strategy->end_code();
        if (end_code != 0) return true;
    }
    return false;
}

bool TaskTrnMng::dest()
{
    for (int32_t port = 1; port <= 4; ++port) stop_sound_port(port);
    for (int32_t port = 0; port <= 2; ++port) stop_sound_stream(port);
    set_interrupt_allowed(0);
    set_task_multi_step(this, 0);
    // The strategy closes first because its pause task points at the manager, which is freed
    // below. The end code is left untouched for TaskTrnImpl to read afterwards.
    if (strategy) strategy->close();
    close_training_vs();
    if (manager) manager->dest();
    manager.reset();
    strategy.reset();
    step = 0;
    return true;
}

void TaskTrnMng::disp()
{
    if (manager) manager->disp();
}

// ---- strategies --------------------------------------------------------------------------

bool TrnFreePauseStrategy::open(TrnCommonMng* manager)
{
    // The cast gives null for a missing manager or one of another kind; open then returns false
    // and no pause task is started.
    auto* free = dynamic_cast<TrnFreeMng*>(manager);
    TaskTrnFreePause* pause = get_trn_free_pause_task();
    prj_assert(free != nullptr);
    if (!free || !pause) return false;
    // The manager and a cleared end code are in place before the task starts, so it does not begin
    // with values from an earlier run.
    pause->manager = free;
    pause->end_code = 0;
    start_task_pri(pause, "TRN_FREE_PAUSE", 0);
    return true;
}

void TrnFreePauseStrategy::close()
{
    TaskTrnFreePause* pause = get_trn_free_pause_task();
    if (!pause) return;
    kill_task(pause);
    // The manager is freed right after: the pause task must not reach it on its way out.
    pause->manager = nullptr;
    // The record menu holds its own pointer to the same manager, so it has to be cleared
    // separately.
    pause->record_menu.manager = nullptr;
}

int32_t TrnFreePauseStrategy::end_code()
{
    const TaskTrnFreePause* pause = get_trn_free_pause_task();
    if (!pause) return 1;
    // A live pause task may report 0, which keeps training going. A task that is gone without a
    // code, or was never built, counts as 1, so TaskTrnMng ends instead of running on without a
    // pause menu.
    if (is_task_alive(pause) || pause->end_code != 0) return pause->end_code;
    return 1;
}

bool TrnCmdPauseStrategy::open(TrnCommonMng* manager)
{
    auto* cmd = dynamic_cast<TrnCmdMng*>(manager);
    prj_assert(cmd != nullptr);
    // The pause task is checked up front, since trn_cmd_pause_open gives no result to test here.
    if (!cmd || !get_trn_cmd_pause_task()) return false;
    trn_cmd_pause_open(cmd);
    return true;
}

void TrnCmdPauseStrategy::close()
{
    trn_cmd_pause_close();
    // The manager is freed right after: the pause task must not reach it on its way out.
    if (TaskTrnCmdPause* pause = get_trn_cmd_pause_task()) pause->manager = nullptr;
}

int32_t TrnCmdPauseStrategy::end_code() { return trn_cmd_pause_end_code(); }
