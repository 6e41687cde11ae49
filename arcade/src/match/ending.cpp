// The ending and game-over tasks.
#include "arcade/src/match/ending.h"

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/score/result_screen.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/sound/sound.h"
#include "port/input.h"
#include "port/mode.h"
#include "port/module_entry.h"
#include "port/movie.h"

namespace {

// The same task pointer is passed to start_movie and stop_movie as the token.
constexpr const char* kEndingMovie = "rom/movie/xq5end.sfd";
constexpr const char* kEndingMusic = "rom/sound/bgm/h_end_mit.adx";
constexpr const char* kGameOverJingle = "rom/sound/bgm/kovra_jng_ovr.adx";
constexpr const char* kGameOverCue = "sy_kovra_game_over";
constexpr uint32_t kGameOverScene = 279;
constexpr int32_t kResultWait = 60;

TaskEnding* g_ending = nullptr;
TaskVsFinishEnding* g_vs_finish_ending = nullptr;

// A null, unregistered or already ending task counts as not running.
bool running(const Task* t) { return t && is_task_registered(t) && !is_task_ending(t); }

}  // namespace

// Either player may skip; a player without an input state is passed over.
bool skip_pressed()
{
    for (int32_t player = 0; player < 2; ++player) {
        const InputState* in = get_input(player);
        if (in && in->pressed.test(ACTION_SKIP)) return true;
    }
    return false;
}

// State 0 of ctrl calls this, so it runs once for each start of the task.
void TaskEnding::reset_timer()
{
    timer = kEndingTimer;
    second_timer = 0;
}

// Takes a cleared run. Kind 0 needs run_flag 0; kind 1 needs run_flag 0 with ending_flag_1, or
// ending_flag_2 alone. With kind 1 and run_flag 1, ending_flag_1 by itself stays silent.
bool TaskEnding::plays_ending_music() const
{
    if (!cleared) return false;
    if (kind == 0) return run_flag == 0;
    if (kind == 1) return (run_flag == 0 && ending_flag_1) || ending_flag_2;
    return false;
}

// A state machine: continue enters the next state within the same call, return false waits for the
// next call, and true reports the end. Play mode 0 goes 1, 2, then 5 and 6, with 3 and 4 in
// between when the result screen is wanted; mode 1 goes 3, 4, 7; other modes go straight to 7. A
// direct task starts at 5.
bool TaskEnding::ctrl()
{
    for (;;) {
        switch (state) {
        case 0: {
            reset_timer();
            if (direct) {
                state = 5;
                return false;
            }
            const int32_t mode = get_play_mode();
            if (mode == 0) {
                state = 1;
                continue;
            }
            state = mode == 1 ? 3 : 7;
            return false;
        }
        case 1: {
            // The movie waits until the versus task is gone; state 5 waits in the same way.
            if (game_vs_is_running()) return false;
            MovieRequest request;
            request.file_name = kEndingMovie;
            start_movie(movie, request);
            if (plays_ending_music()) {
                set_movie_param(0.0f, 0.0f);
                play_sound_stream(0, kEndingMusic, false);
            }
            timer = kEndingTimer;
            state = 2;
            continue;
        }
        case 2:
            // The state stays 2 on a skip: once the movie no longer plays, a later call leaves by
            // the same exit as a movie that ran out.
            if (skip_pressed()) {
                stop_movie(movie);
                stop_sound_stream(0);
                return false;
            }
            if (is_movie_playing()) return false;
            if (module_option_home_console() || get_play_mode() == 1) {
                state = 3;
                continue;
            }
            state = 5;
            return false;
        case 3:
            // A team-battle run hands its result to the platform, which accepts at once.
            if (kind != 1) start_result_screen();
            state = 4;
            continue;
        case 4:
            // Kind 1 started no result screen, so there is nothing to wait for.
            if (kind != 1 && is_result_screen_alive()) return false;
            if (get_play_mode() == 1) {
                state = 7;
                return false;
            }
            timer = kResultWait;
            state = 5;
            continue;
        case 5:
            if (game_vs_is_running()) return false;
            // Only the jingle depends on the run; the scene and its cue come either way.
            if (plays_jingle()) play_sound_stream(0, kGameOverJingle, false);
            layout_id = aet_create_object_simple(kGameOverScene, "gameover_scene_bg", 3, 0x20000, nullptr, nullptr);
            play_sound(kGameOverCue);
            timer = kGameOverFrames;
            state = 6;
            continue;
        case 6:
            // A skip only ends the wait. While a replay upload is alive the state stays 6 with the
            // timer at 0, so no second press is needed.
            if (skip_pressed()) timer = 0;
            else if (timer > 0) return false;
            if (replay_upload_is_alive()) return false;
            state = 7;
            continue;
        default:
            // The next mode has to be requested before true ends the task.
            if (module_option_home_console()) {
                request_mode(MODE_STARTUP);
                request_sub_mode(SUB_CS_TITLE);
            }
            return true;
        }
    }
}

// The timer falls here and ctrl only tests it, so the 240 of the game-over scene last 240 calls of
// this method.
void TaskEnding::disp2()
{
    if (timer > 0) --timer;
}

// Works from whichever state the task ended in; clearing layout_id keeps a second call from
// freeing the object again.
bool TaskEnding::dest()
{
    stop_movie(movie);
    stop_sound_stream(0);
    if (layout_id) aet_free_object(layout_id);
    layout_id = 0;
    return true;
}

// A repeated call keeps the existing object.
void create_task_ending()
{
    if (!g_ending) g_ending = new TaskEnding;
}
void destroy_task_ending()
{
    delete g_ending;
    g_ending = nullptr;
}
void create_task_vs_finish_ending()
{
    if (!g_vs_finish_ending) g_vs_finish_ending = new TaskVsFinishEnding;
}
void destroy_task_vs_finish_ending()
{
    delete g_vs_finish_ending;
    g_vs_finish_ending = nullptr;
}
void create_ending_task() { create_task_ending(); }
void destroy_ending_task() { destroy_task_ending(); }
void create_vs_finish_ending_task() { create_task_vs_finish_ending(); }
void destroy_vs_finish_ending_task() { destroy_task_vs_finish_ending(); }

TaskEnding* get_task_ending() { return g_ending; }
TaskVsFinishEnding* get_task_vs_finish_ending() { return g_vs_finish_ending; }

// The object is reused from run to run, so its fields are set again before the task starts.
// Without a created task the call does nothing.
void start_ending(int32_t kind, uint8_t cleared, int32_t side, uint8_t run_flag, uint8_t flag1, uint8_t flag2)
{
    TaskEnding* t = g_ending;
    if (!t) return;
    t->layout_id = 0;
    t->timer = kEndingTimer;
    t->direct = 0;
    t->state = 0;
    t->kind = kind;
    t->cleared = cleared;
    t->side = side;
    t->run_flag = run_flag;
    t->ending_flag_1 = flag1;
    t->ending_flag_2 = flag2;
    t->movie = t;
    start_task_ex(t, get_current_task(), "TASK_ENDING", 2);
}

// direct sends ctrl from state 0 to 5, past movie and result screen. Kind -1 makes plays_jingle
// true whatever cleared still holds.
void start_vs_finish_ending()
{
    TaskVsFinishEnding* t = g_vs_finish_ending;
    if (!t) return;
    t->layout_id = 0;
    t->timer = kEndingTimer;
    t->state = 0;
    t->direct = 1;
    t->kind = -1;
    t->movie = t;
    start_task(t, "TASK_VS_FINISH_ENDING");
}

bool is_ending_running() { return running(g_ending); }
bool is_vs_finish_ending_running() { return running(g_vs_finish_ending); }

// Kills the task but keeps its object for the next start_ending.
void end_ending()
{
    if (g_ending && is_task_registered(g_ending)) kill_task(g_ending);
}
