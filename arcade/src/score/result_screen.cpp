// The result screen "GAME_RESULT".
#include "arcade/src/score/result_screen.h"

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/card/bookkeeping.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/score/game_score.h"
#include "arcade/src/score/score_systems.h"
#include "arcade/src/select/main_menu.h"
#include "arcade/src/sound/sound.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/module_entry.h"
#include "port/platform_system.h"

namespace {

// The one instance, owned here; the functions below that use it check for null, so they may be
// called before creation or after destruction.
TaskEdgResult* g_result = nullptr;

constexpr uint32_t kSpriteSet = 37;
constexpr uint32_t kLayoutSet = 273;
constexpr const char* kMusic = "rom/sound/bgm/kovra_lp_nam.adx";

}  // namespace

void create_result_screen()
{
    if (!g_result) g_result = new TaskEdgResult;
}

void destroy_result_screen()
{
    delete g_result;
    g_result = nullptr;
}

TaskEdgResult* get_result_screen() { return g_result; }

void start_result_screen()
{
    if (g_result) start_task(g_result, "GAME_RESULT");
}

bool is_result_screen_alive() { return g_result && is_task_alive(g_result); }

void kill_result_screen()
{
    if (g_result) kill_task(g_result);
}

// Answers 2 until the menu has been decided, and also for a decided row other than 0 or 1, so
// callers see just 0, 1 or 2.
int32_t get_end_menu_choice()
{
    if (!g_result || !g_result->end_menu.decided) return 2;
    const int32_t row = g_result->end_menu.row;
    return row == 0 || row == 1 ? row : 2;
}

void clear_end_menu_choice()
{
    if (!g_result) return;
    g_result->end_menu.row = 0;
    g_result->end_menu.decided = 0;
}

TaskEdgResult::TaskEdgResult() { entry.reset(); }

TaskEdgResult::~TaskEdgResult() { delete layout; }

// Can be called repeatedly: handle 0 means no object, and the handle is zeroed after freeing. ctrl
// frees on its way out and dest frees again for the paths that didn't.
void TaskEdgResult::free_bonus()
{
    if (bonus.object == 0) return;
    aet_free_object(bonus.object);
    bonus.object = 0;
}

bool TaskEdgResult::init()
{
    // Held off while the sets load; state 1 of ctrl allows it again once both are in.
    set_interrupt_allowed(0);
    if (!layout) {
        const ScreenMode* mode = get_screen_mode();
        // Without a screen mode the non-wide layout, 328, is taken.
        layout = new RsltAet(mode && mode->wide ? 327 : 328);
    }
    spr_load_set(kSpriteSet);
    aet_load_set(kLayoutSet);
    reset();
    return true;
}

void TaskEdgResult::reset()
{
    state = 0;
    timer = 0;
    blink = 0;
    side = 0;
    route = 0;
    total_score = 0;
    for (int32_t& t : stage_time) t = 0;
    total_time = 0;
    use_card_name = 0;
    score_rank = time_rank = -1;
    certified = 0;
    name_entry_on = 0;
    shown_seconds = -1;
    end_menu.row = 0;
    end_menu.decided = 0;
    // Without a game sequence the figures stay at zero and ctrl goes straight to its closing
    // state.
    game = get_game_sequence();
    if (game) {
        side = get_game_versus_state()->get_player_side();
        const GameState* run = game->get_game_state();
        route = run->get_route();
        total_score = run->get_total_score();
        for (int32_t k = 0; k < 7; ++k) {
            stage_time[k] = run->get_stage_time(k);
            total_time += stage_time[k];
        }
    }
    name_entry_on = use_card_name == 0 && (score_rank >= 0 || time_rank >= 0) ? 1 : 0;
    shown_seconds = -1;
    // Needed on each run, since it clears the last name and refills the code map the display text
    // is built from.
    entry.setup();
}

bool TaskEdgResult::ctrl()
{
    if (!layout || !game) state = 13;
    // `continue` enters the next state within the same step, while `return false` waits for the
    // next one. The timer isn't counted here but in disp2, so the timed states depend on that
    // being called.
    for (;;) {
        switch (state) {
        case 0: state = 1; continue;
        case 1:
            // Nothing is started or drawn before both sets have loaded; disp also keeps out while
            // the state is 1 or lower.
            if (spr_is_set_loading(kSpriteSet) || aet_is_set_loading(kLayoutSet)) return false;
            set_interrupt_allowed(1);
            state = 2;
            start_layout();
            if (name_entry_on) layout->play("head_entry", 7, 0x20000, -1.0f, -1.0f);
            play_sound_stream(0, kMusic, false);
            timer = 240;
            continue;
        case 2:
            if (name_entry_on) update_entry_timer();
            if (timer > 0) return false;
            if (name_entry_on) {
                state = 4;
                return false;
            }
            timer = 1200;
            state = 3;
            continue;
        case 3:
            bonus.frame = bonus.object ? aet_get_object_frame(bonus.object) : 0.0f;
            // Moves on at a decide press or after 1200 counts of the timer, whichever comes first.
            if (get_decide_pad() >= 0 || timer == 0) state = 6;
            return false;
        case 4:
            update_entry_timer();
            if (!entry.update(side)) return false;
            // Reached once per entry, as the state changes right after. The name passed is the
            // full-width display text, already replaced by "---" if it held a forbidden word.
            bookkeep_player_name(side, entry.get_display());
            layout->play("entry_eff", 7, 0x20000, -1.0f, -1.0f);
            timer = 120;
            state = 5;
            continue;
        case 5:
            if (timer > 0) return false;
            state = 6;
            continue;
        case 6: {
            // With this option the screen ends here: no best score is stored, nothing is uploaded
            // and no end menu opens.
            if (module_option_home_console()) return true;
            CsUserData& user = get_system_data()->users[0];
            // Only a strictly higher score counts: with a best of 50000, another 50000 changes
            // nothing and requests no save. The old best must be copied to the update task before
            // it is overwritten below.
            if (total_score > user.best_score) {
                update.new_score = total_score;
                update.old_score = user.best_score;
                start_task(&update, "UPDATE_SCORE");
                user.best_score = total_score;
                user.best_score_chara = uint8_t(get_game_versus_state()->get_chara(side));
                user.best_score_route = uint8_t(route);
                request_user_data_save();
            }
            state = 7;
            return false;
        }
        case 7:
            // The upload starts only after the update task has ended, so the two don't run side by
            // side.
            if (is_task_alive(&update)) return false;
            start_task(&upload, "UPLOAD_SCORE");
            state = 8;
            return false;
        case 8:
            if (is_task_alive(&upload)) return false;
            state = 9;
            continue;
        case 9: state = 10; return false;
        case 10:
            if (is_upload_cancelled()) return false;
            state = 11;
            continue;
        case 11:
            // The menu's row and decision stay in this object after its task ends, which is where
            // get_end_menu_choice reads them.
            start_task(&end_menu, "END_MENU");
            state = 12;
            return false;
        case 12:
            if (is_task_alive(&end_menu)) return false;
            free_bonus();
            return true;
        // State 13 lands here, so a run lacking its layout or game ends on its first step.
        default:
            free_bonus();
            return true;
        }
    }
}

bool TaskEdgResult::dest()
{
    free_bonus();
    stop_sound_stream(0);
    spr_unload_set(kSpriteSet);
    // The set's objects are freed before the set itself is unloaded.
    aet_free_set_objects(kLayoutSet);
    aet_unload_set(kLayoutSet);
    delete layout;
    // Nulling makes the next init build a new layout and keeps the destructor from deleting this
    // one twice.
    layout = nullptr;
    return true;
}

void TaskEdgResult::disp()
{
    if (state <= 1 || state >= 13 || !layout) return;
    layout->update_layout();
    draw_sheet();
    // State 3 shows the bonus and state 4 the name being entered; state 5 draws the finished name
    // a second time for the effect started with "entry_eff".
    if (state == 3 || state == 4) {
        if (name_entry_on) draw_entry_slots("p_entry_", true, 0, -1);
        else bonus.draw();
    } else if (state == 5 && name_entry_on) {
        draw_entry_slots("p_entry_", false, 0, -1);
        draw_entry_slots("p_entry_eff_", false, 2, -1);
    }
}

void TaskEdgResult::disp2()
{
    if (timer > 0) --timer;
    // A rising ramp that wraps in eight bits: 10, 18 and so on up to 250, then 258 wraps to 2 and
    // is lifted to 10, a cycle of 31 steps. The value never rests below 10.
    blink = uint8_t(blink + 8);
    if (blink < 10) blink = 10;
}
