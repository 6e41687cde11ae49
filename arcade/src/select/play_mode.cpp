// The play mode of the console presentation and the tips window "TIPS".
#include "arcade/src/select/play_mode.h"

#include <new>

#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/select/main_menu.h"
#include "arcade/src/select/select_systems.h"
#include "arcade/src/select/selector.h"
#include "arcade/src/select/wait_screen.h"
#include "cs/cs_state.h"
#include "cs/licence_challenge.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/information.h"
#include "port/mode.h"
#include "port/module_entry.h"
#include "port/random_stream.h"

namespace {

// Outside the range of the startable modes 0 to 9, so a comparison with a real mode fails until a
// game is started.
constexpr int32_t kPlayModeNone = 10;
constexpr int32_t kPlayModeOnline = 5;

// The member initialisers are the reset state: reset_play_mode assigns a fresh object, so a new
// member needs its idle value given here.
struct PlayModeState {
    int32_t play_mode = kPlayModeNone;
    PlayModeRequest rules;
    uint8_t option = 0;
    uint8_t option2 = 0;
    uint8_t option3 = 0;
    uint8_t option4 = 0;
    uint8_t continued = 0;
};

PlayModeState g_play_mode;
TaskTips* g_tips = nullptr;

// Leaves the play mode and its rules alone; the starters write those themselves.
void clear_options()
{
    g_play_mode.option = g_play_mode.option2 = g_play_mode.option3 = g_play_mode.option4 = 0;
    g_play_mode.continued = 0;
}

}  // namespace

int32_t get_play_mode() { return g_play_mode.play_mode; }
// Points at the live state and not at a copy, so what the caller reads changes with the next start
// or reset.
const PlayModeRequest* get_play_mode_rules() { return &g_play_mode.rules; }
uint8_t get_play_mode_option() { return g_play_mode.option; }
uint8_t get_play_mode_option2() { return g_play_mode.option2; }
uint8_t get_play_mode_option3() { return g_play_mode.option3; }
uint8_t get_play_mode_option4() { return g_play_mode.option4; }
bool play_mode_continued() { return g_play_mode.continued != 0; }
bool is_online_play_mode() { return g_play_mode.play_mode == 4 || g_play_mode.play_mode == 5; }

void set_play_mode(int32_t id) { g_play_mode.play_mode = id; }
void set_play_mode_chara(const PlayModeRequest& request) { g_play_mode.rules = request; }
void set_play_mode_continue() { g_play_mode.continued = 1; }
void reset_play_mode() { g_play_mode = PlayModeState{}; }

void static_objects_play_mode()
{
    reset_play_mode();
    g_tips = nullptr;
}

// The options are cleared first, so an option from an earlier game cannot leak into this one. A
// caller that wants option 2 or 3 set must therefore write it after this returns.
void start_play_mode(int32_t id, const PlayModeRequest& request, uint8_t option, bool swap_sides)
{
    clear_options();
    g_play_mode.play_mode = id;
    g_play_mode.rules = request;
    g_play_mode.option = option;
    int32_t side = 0;
    // Swapping exchanges the pad rows of the two players and creates the game for side 1. Without
    // it the rows stay as they are and the game is created for side 0.
    if (swap_sides) {
        set_player_pad_row(0, 1);
        set_player_pad_row(1, 0);
        side = 1;
    }
    create_game_sequence(side);
    // These modes have a second player from the start, so the side opposite the starter is entered
    // as well. With swapped sides that is side 0.
    if (id == 4 || id == kPlayModeOnline || id == 9) {
        if (GameSequence* game = get_game_sequence()) game->enter_player(other_side_of(side), 1, 0);
    }
    // Mode 5 leaves with its state and game sequence ready, but without the wait screen, the
    // information task's kind or the mode request.
    if (id == kPlayModeOnline) return;
    open_wait_screen();
    set_task_kind(information_task(), 3);
    request_mode(MODE_GAME);
}

void start_play_mode_ex(int32_t id, const PlayModeRequest& request, uint8_t option2, bool swap_sides)
{
    start_play_mode(id, request, 2, swap_sides);
    // Must follow the call above, which sets all four options to zero before it stores its own.
    g_play_mode.option2 = option2;
}

void start_play_mode_reset(int32_t id, const PlayModeRequest& request, uint8_t option3)
{
    reset_play_mode();
    start_play_mode(id, request, 0, false);
    g_play_mode.option3 = option3;
}

void start_training_mode(int32_t id, uint8_t option4)
{
    // Unlike start_play_mode, this creates no game sequence and opens no wait screen; it records
    // the state and requests the mode.
    g_play_mode.rules = PlayModeRequest{};
    clear_options();
    g_play_mode.play_mode = id;
    g_play_mode.option4 = option4;
    request_mode(MODE_CS_TRAINING);
}

void award_play_mode_unlock(int32_t unlock_bit, int32_t play_mode)
{
    if (is_cs_term_state() || g_play_mode.play_mode != play_mode) return;
    // A save is requested only when set_user_unlock returns true.
    if (set_user_unlock(unlock_bit, -1)) request_user_data_save();
}

bool boss_chara_selectable()
{
    const int32_t mode = g_play_mode.play_mode;
    // Mode 5 is left out although is_online_play_mode groups it with mode 4.
    if (mode != 4 && mode != 6 && mode != 7 && mode != 8) return false;
    return module_option_boss_unlocked() || user_boss_unlocked();
}

// ---- tips --------------------------------------------------------------------------------

int32_t tip_string_id(int32_t n)
{
    // Tips 1 to 16 give ids 908 to 923, tip 17 gives 925 and tips 18 to 27 give 927 to 936, so 924
    // and 926 are stepped over. Tip 0 or 28 becomes 27 and gives 936.
    if (n < 1 || n > 27) n = 27;
    if (n <= 16) return 907 + n;
    if (n == 17) return 925;
    return 909 + n;
}

bool TaskTips::init()
{
    int32_t n = 0;
    const ModeState* modes = get_mode_state();
    if (modes && modes->mode == MODE_CS_TERM) {
        if (modes->sub_mode == SUB_CS_TERM_CUSTOMIZE) {
            n = 24;
        } else {
            const int32_t r = static_cast<int32_t>(random_range(0, 3, 0));
            // Rolls 0 and 1 give tips 22 and 23, roll 2 gives 25: tip 24 is stepped over because
            // it belongs to the customize sub mode above.
            n = r < 2 ? 22 + r : 23 + r;
        }
    } else {
        switch (g_play_mode.play_mode) {
        case 2: {
            const int32_t s = lc_current_index();
            const int32_t digit = s % 10;
            // The last digit of the licence index picks a fixed tip: 23 has digit 3 and gives tip
            // 13, 46 has digit 6 and gives tip 5. Digits 0, 4, 7, 8 and 9 draw a random tip, so
            // the zeros in the table are not reached.
            if (s >= 1 && s <= 46 && (digit == 1 || digit == 2 || digit == 3 || digit == 5 || digit == 6)) {
                static const int32_t kByDigit[7] = {0, 11, 12, 13, 0, 4, 5};
                n = kByDigit[digit];
            } else {
                n = static_cast<int32_t>(random_range(1, 16, 0));
            }
            break;
        }
        case 5: n = static_cast<int32_t>(random_range(1, 17, 0)); break;
        case 6: n = 18; break;
        case 7: n = static_cast<int32_t>(random_range(18, 21, 0)); break;
        case 8: {
            const int32_t r = static_cast<int32_t>(random_range(0, 3, 0));
            // Rolls 0 and 1 give tips 18 and 19, roll 2 gives 22; tips 20 and 21 are stepped over.
            n = r < 2 ? 18 + r : 20 + r;
            break;
        }
        default: n = static_cast<int32_t>(random_range(1, 16, 0)); break;
        }
    }
    tip_id = tip_string_id(n);
    return true;
}

bool TaskTips::ctrl() { return false; }
bool TaskTips::dest() { return true; }
// "NOW LOADING" under the window; the window "tips_info_win" with the tip text in it waits for
// the console window frames.
void TaskTips::disp()
{
    // The draw layer is shared drawing state, so it is saved here and put back at the end;
    // otherwise later sprites would land on layer 2.
    const int32_t layer = spr_get_draw_layer();
    spr_set_draw_layer(2);
    app::PrintGCFont font;
    font.setFont(2);
    font.setSize(32.0f);
    app::PrintGC gc;
    gc.font = &font;
    gc.priority = 7;
    gc.resolution_mode = 9;
    gc.cursor_x = gc.line_x = 640.0f;
    gc.cursor_y = gc.line_y = 678.0f;
    constexpr uint32_t kCentreOnCursorX = 0x8;
    constexpr uint32_t kRaiseHalfGlyph = 0x20;
    gc.printf_flags(kCentreOnCursorX | kRaiseHalfGlyph, "%s", "NOW LOADING");
    spr_set_draw_layer(layer);
}

void create_tips_task()
{
    if (!g_tips) g_tips = new TaskTips;
}

void destroy_tips_task()
{
    delete g_tips;
    g_tips = nullptr;
}

TaskTips* get_tips_task() { return g_tips; }

void open_tips()
{
    // The object outlives its run as a task, so the window can be opened again after close_tips
    // without a new create_tips_task.
    if (g_tips && !is_task_registered(g_tips)) start_task(g_tips, "TIPS");
}

void close_tips()
{
    if (g_tips) kill_task(g_tips);
}

// The removed course module's answer: the team course is play mode 3.
bool is_team_course_mode() { return get_play_mode() == 3; }
