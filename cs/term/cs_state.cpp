// The console game states CS_TERM (customize and the terminal replays) and CS_TRAINING.
#include "arcade/src/card/bookkeeping.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/main/game_mode.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/score/game_score.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/training/training_start.h"
#include "cs/cs_state.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/information.h"
#include "port/mode.h"
#include "port/mode_steps.h"
#include "port/platform_system.h"
#include "port/task.h"

namespace {

// The CS_TERM init has created the game in progress and its loads.
bool term_game_ready = false;

}  // namespace

bool is_cs_term_state() { return get_mode_state()->mode == MODE_CS_TERM; }

// ---- CS_TERM -----------------------------------------------------------------------------

bool cs_term_init()
{
    set_interrupt_allowed(0);
    const int32_t sub_mode = get_mode_state()->sub_mode;
    if (sub_mode == SUB_CS_TERM_REPLAY_PLAY || sub_mode == SUB_CS_TERM_LAST_PLAY || sub_mode == SUB_CS_TERM_CLIP_PLAY)
        start_task(get_game_score_task(), "REPLAY_SCORE");
    TaskRobLoad::start();
    create_game_sequence(0);
    // Side 1 joins as a plain entry: these states play no versus game, and one opened here
    // would never be ended.
    if (GameSequence* game = get_game_sequence()) game->enter_player(1, 0, 0);
    bookkeep_player_end(0);
    bookkeep_player_end(1);
    term_game_ready = true;
    platform_set_presence(-1);
    return true;
}

bool cs_term_dest()
{
    if (term_game_ready) {
        if (GameSequence* game = get_game_sequence()) {
            game->leave_player(0);
            game->leave_player(1);
        }
        destroy_game_sequence();
        TaskRobLoad::reset_requests();
        TaskRobLoad::end();
        kill_task(get_game_score_task());
        term_game_ready = false;
    }
    reset_play_mode();
    return true;
}

bool sub_cs_term_customize_init()
{
    const bool done = CustomizeMode::init();
    if (done) set_task_kind(information_task(), 8);
    return done;
}

bool sub_cs_term_customize_ctrl()
{
    if (!CustomizeMode::ctrl()) return false;
    request_mode(MODE_MENU);
    set_task_kind(information_task(), 0);
    return true;
}

bool sub_cs_term_customize_dest() { return CustomizeMode::dest(); }

// ---- CS_TRAINING -------------------------------------------------------------------------

bool cs_training_init()
{
    set_interrupt_allowed(0);
    platform_set_presence(-1);
    return true;
}

// The ctrl of both modes: a soft reset or an accepted invitation leaves the mode.
bool cs_mode_ctrl()
{
    take_console_interrupts();
    return false;
}

bool cs_training_dest()
{
    reset_play_mode();
    return true;
}

bool sub_cs_training_init()
{
    switch (get_play_mode()) {
    case 6: start_training_impl(2, 0); break;
    case 7: start_training_impl(1, get_play_mode_option4() != 0); break;
    default: start_training_impl(0, 0); break;
    }
    return true;
}

bool sub_cs_training_ctrl() { return !is_training_running(); }

bool sub_cs_training_dest()
{
    cs_training_close();
    // The training task ends with its sub-mode; the player slots go back to input rows 0 and 1.
    set_player_pad_row(0, 0);
    set_player_pad_row(1, 1);
    return true;
}
