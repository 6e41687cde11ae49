// The phase displays of a versus match: round number, judge call, replay caption, winner
// caption, game over and newcomer.
#include <cstdio>
#include <cstring>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/effect/effect.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_talk.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_sound.h"
#include "arcade/src/rob/short_replay.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/sound/sound.h"
#include "cs/cs_state.h"
#include "cs/sync_io.h"
#include "port/cs_pad.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/input.h"
#include "port/mode.h"
#include "port/module_entry.h"

namespace {

// Runs the captions of a match as separate tasks: init or ctrl creates the layout objects and
// starts the sounds, ctrl waits on timers, sounds or input, and dest frees the objects. An id is
// set to 0 when its object is freed, so 0 means no object. Some timers count down in disp2 and not
// in ctrl, so those waits need both to run. The winner task does not end by itself: it stops at
// phase 5 and TaskGameVs reacts to that.
constexpr uint32_t kSceneMatch = 280;
constexpr uint32_t kSceneGameOver = 279;
constexpr int32_t kCaptionFlags = 0x20000;
constexpr int32_t kReplayFlags = 0x10000;
constexpr int32_t kPlayModeOnline = 5;

VersusState* current_versus()
{
    const TaskGameVs* t = get_game_vs();
    return t ? t->versus : nullptr;
}

void free_object(uint32_t* id)
{
    aet_free_object(*id);
    *id = 0;
}

bool skip_pressed(int32_t side) { return input_pressed(get_input(side), ACTION_SKIP); }

}  // namespace

// ---- round number ------------------------------------------------------------------------

bool TaskGameVsRoundNo::init()
{
    phase = 0;
    objects[0] = objects[1] = 0;
    set_task_multi_step(this, 1);
    return true;
}

// Phase 0 shows the round caption, 1 holds it for 30 calls, 2 waits for its object, 3 shows the
// ready caption and 4 ends the task. Sudden death skips phase 1. The countdown at the bottom also
// runs in the call that sets ready_timer to 60, so the go cue comes on the 60th call of phase 3.
bool TaskGameVsRoundNo::ctrl()
{
    VersusState* v = current_versus();
    VsWorld* world = vs_world();
    switch (phase) {
    case 0: {
        const int32_t round = v ? v->get_round_number() : 1;
        if (v && v->is_sudden_death()) {
            std::snprintf(layer, sizeof(layer), "suddendeath");
            std::snprintf(cue, sizeof(cue), "sy_kovra_sudden_death");
            phase = 2;
        } else {
            // Only the last digit is used: round 12 shows layer "round2" with cue
            // "sy_kovra_round02".
            const int32_t digit = round % 10;
            std::snprintf(layer, sizeof(layer), "round%d", digit);
            std::snprintf(cue, sizeof(cue), "sy_kovra_round0%d", digit);
            phase = 1;
        }
        objects[0] = aet_create_object_simple(kSceneMatch, layer, 3, kCaptionFlags, "round_start", "round_end");
        world->play_cue(cue);
        caption_timer = 30;
        if (v) {
            const int32_t kind = v->get_match_kind();
            const int32_t sub = v->get_run_kind();
            if ((kind == 0 && (sub == 1 || sub == 2)) || (kind == 2 && sub == 1)) icrw_info_start_game_start_records(round);
            else icrw_info_start_game_start(round);
            if (round == 1 && ((kind == 0 && sub == 1) || kind == 1 || kind == 2)) icrw_info_show_dan();
        }
        break;
    }
    case 1:
        if (--caption_timer <= 0) {
            ready_timer = 60;
            phase = 2;
        }
        break;
    case 2:
        // A caption that could not be made (its layout is not loaded) has nothing to wait for:
        // the wait on no object is over.
        if (aet_object_wait_over(objects[0])) {
            free_object(&objects[0]);
            // layer still holds the name chosen in phase 0, so the same layout is made again with
            // its ready markers, beside the separate "ready" caption.
            objects[0] = aet_create_object_simple(kSceneMatch, layer, 3, kCaptionFlags, "ready_start", "ready_end");
            objects[1] = aet_create_object_simple(kSceneMatch, "ready", 3, kCaptionFlags, nullptr, nullptr);
            world->play_cue("sy_kovra_ready");
            ready_timer = 60;
            phase = 3;
        }
        break;
    case 3:
        if (ready_timer == 0) {
            free_object(&objects[0]);
            free_object(&objects[1]);
            world->play_cue("sy_kovra_go");
            phase = 4;
        }
        break;
    default: return true;
    }
    if (ready_timer > 0) --ready_timer;
    return false;
}

bool TaskGameVsRoundNo::dest()
{
    free_object(&objects[0]);
    free_object(&objects[1]);
    return true;
}

void TaskGameVsRoundNo::disp2()
{
    for (uint32_t id : objects)
        if (id) aet_set_object_speed(id, get_game_speed());
}

// ---- judge call --------------------------------------------------------------------------

void judge_call_for_result(int32_t result_kind, const char** layer, const char** cue)
{
    switch (result_kind) {
    case 1: *layer = "excellent"; *cue = "sy_kovra_excellent"; break;
    case 2: *layer = "timeup"; *cue = "sy_kovra_times_up"; break;
    case 3: *layer = "ringout"; *cue = "sy_kovra_ringout"; break;
    case 4: case 5: case 6: *layer = "draw"; *cue = "sy_kovra_draw"; break;
    // Takes any unlisted kind, including the -1 that TaskGameVsJudge::init passes without a versus
    // state, so both outputs are set for every input.
    default: *layer = "ko"; *cue = "sy_kovra_knockout"; break;
    }
}

bool TaskGameVsJudge::init()
{
    const VersusState* v = current_versus();
    const char* layer = nullptr;
    const char* call = nullptr;
    judge_call_for_result(v ? v->get_round_state()->get_result_kind() : -1, &layer, &call);
    std::snprintf(cue, sizeof(cue), "%s", call);
    object = aet_create_object_simple(kSceneMatch, layer, 1, kCaptionFlags, nullptr, nullptr);
    vs_world()->play_cue(cue);
    timer = 180;
    set_task_multi_step(this, 1);
    return true;
}

// The timer runs from 180 to 0. At 120, after 60 calls, the lost round is passed to game_talk
// unless the match is decided; from 89 down the last replay is requested on each call; at 0 the
// task ends.
bool TaskGameVsJudge::ctrl()
{
    if (timer == 0) return true;
    if (timer < 90) short_replay_play_last(-1);
    if (timer == 120) {
        if (!game_vs_is_match_decided()) game_talk_round_lost(current_versus());
        hook_call(25, nullptr);
    }
    --timer;
    return false;
}

bool TaskGameVsJudge::dest()
{
    free_object(&object);
    return true;
}

void TaskGameVsJudge::disp2()
{
    if (object) aet_set_object_speed(object, get_game_speed());
}

// ---- replay caption ----------------------------------------------------------------------

bool TaskGameVsReplay::init()
{
    object = aet_create_object_simple(kSceneMatch, "replay", 3, kReplayFlags, nullptr, nullptr);
    return true;
}

bool TaskGameVsReplay::dest()
{
    free_object(&object);
    return true;
}

// ---- winner caption ----------------------------------------------------------------------

bool TaskGameVsWinner::init()
{
    phase = 0;
    online_hold = 0;
    long_wait = 1;
    second = 0;
    for (uint32_t& id : reserved) id = 0;
    const VersusState* v = current_versus();
    const char* layer = nullptr;
    // 5 matches none of the kinds tested here or in ctrl, so v is dereferenced only when it
    // exists.
    const int32_t kind = v ? v->get_match_kind() : 5;
    const bool online = get_play_mode() == kPlayModeOnline;
    // winner and shown must be set before the task starts, because the caption compares them: in a
    // kind 0 match of run kind 0, winner 1 with shown 0 reads "youlose". An online match of kind 1
    // compares the local side, and uses the neutral "winner" when that side is 2 or more.
    if (kind == 0) layer = v->get_run_kind() == 1 ? "winner" : winner == shown ? "youwin" : "youlose";
    else if (kind == 1 && online && sync_io_local_side() < 2) layer = sync_io_local_side() == winner ? "youwin" : "youlose";
    else if (kind == 1 || kind == 2 || kind == 3) layer = "winner";
    caption = layer ? aet_create_object_simple(kSceneMatch, layer, 3, kCaptionFlags, nullptr, nullptr) : 0;
    int32_t record[1] = {1};
    hook_call(25, record);
    effect_command_by_id(2, 0, 2);
    // The winner's input is held back for a second in an online two-player match.
    if (online && kind == 1) {
        online_hold = 1;
        online_hold_timer = 60;
    }
    return true;
}

bool TaskGameVsWinner::ctrl()
{
    const VersusState* v = current_versus();
    const int32_t kind = v ? v->get_match_kind() : 5;
    switch (phase) {
    case 0:
        phase = 1;
        long_wait = (kind == 1 || kind == 2 || kind == 3 || winner == shown) ? 1 : 0;
        // The long wait does not count down, since disp2 lowers wait only when long_wait is 0. Its
        // 10800 just stays above 0 until a skip, or the end of the scene and sounds, clears it;
        // the 300 really runs out.
        wait = long_wait ? 10800 : 300;
        return false;
    case 1: {
        if (online_hold && online_hold_timer <= 0) online_hold = 0;
        bool pressed = false;
        if (kind == 0) {
            if (!online_hold && v->get_run_kind() != 2) {
                const int32_t side = v->get_player_side();
                // In this console state either enabled pad may skip, not just the player's side.
                // Run kind 2 and match kind 3 accept no skip at all.
                if (is_cs_term_state() && get_play_mode() == 1) {
                    pressed = (is_pad_enabled(0) && skip_pressed(0)) || (is_pad_enabled(1) && skip_pressed(1));
                } else {
                    pressed = skip_pressed(side);
                }
            }
        } else if (kind == 1) {
            if (!online_hold) pressed = skip_pressed(winner);
        } else if (kind == 2) {
            pressed = (is_pad_enabled(0) && skip_pressed(0)) || (is_pad_enabled(1) && skip_pressed(1));
        }
        if (pressed) wait = 0;
        VsWorld* world = vs_world();
        // A missing or dead scene counts as finished, so a scene that could not start does not
        // keep the caption up once ports 0 to 2 are silent.
        if (long_wait && (!scene || !is_task_alive(scene) || scene->phase == 4) && !world->port_playing(0) &&
            !world->port_playing(1) && !world->port_playing(2))
            wait = 0;
        // While the match is held, wait stays below 1 and this test repeats. Phase 5 is what
        // step_end_state waits for; the caption stays up until the objects are freed.
        if (wait < 1 && !game_vs_is_held()) {
            const int32_t play_mode = get_play_mode();
            if (play_mode != 3 && play_mode != 4 && !is_cs_term_state()) stop_sound_ports_1_4();
            phase = 5;
        }
        return false;
    }
    default: return false;
    }
}

// start_join calls this as well as dest, so it can run twice for one task; the second time it
// finds ids of 0.
void TaskGameVsWinner::free_objects()
{
    free_object(&caption);
    free_object(&second);
    for (uint32_t& id : reserved) free_object(&id);
}

bool TaskGameVsWinner::dest()
{
    free_objects();
    effect_command_by_id(2, 0, 0);
    stop_sound_ports_1_4();
    return true;
}

void TaskGameVsWinner::disp2()
{
    if (wait > 0 && !long_wait) --wait;
    if (online_hold_timer > 0) --online_hold_timer;
}

// ---- game over ---------------------------------------------------------------------------

bool TaskGameOver::init()
{
    vs_world()->play_stream(0, "rom/sound/bgm/kovra_jng_ovr.adx");
    // Variant 1 gets the music alone, without the cue or the caption.
    if (variant != 1) {
        vs_world()->play_cue("sy_kovra_game_over");
        object = aet_create_object_simple(kSceneGameOver, "gameover_scene", 3, kCaptionFlags, nullptr, nullptr);
    }
    timer = 180;
    return true;
}

bool TaskGameOver::dest()
{
    free_object(&object);
    variant = -1;
    // On the home console the end of this task is also the way back to the title, so killing it
    // changes the mode.
    if (module_option_home_console()) {
        request_mode(MODE_STARTUP);
        request_sub_mode(SUB_CS_TITLE);
    }
    return true;
}

void TaskGameOver::disp2()
{
    if (timer > 0) --timer;
}

// ---- newcomer ----------------------------------------------------------------------------

bool TaskGameJoin::init()
{
    vs_world()->play_stream(0, "rom/sound/bgm/kovra_jng_cha.adx");
    timer = 120;
    object = aet_create_object_simple(kSceneMatch, "challenger", 23, kCaptionFlags, nullptr, nullptr);
    return true;
}

// Both conditions must hold: 120 counts of disp2 have passed, and port 0, where init started the
// music, is silent.
bool TaskGameJoin::ctrl() { return timer <= 0 && !vs_world()->port_playing(0); }

bool TaskGameJoin::dest()
{
    free_object(&object);
    for (int32_t port = 0; port < 3; ++port) stop_sound_stream(port);
    return true;
}

void TaskGameJoin::disp2()
{
    if (timer > 0) --timer;
}
