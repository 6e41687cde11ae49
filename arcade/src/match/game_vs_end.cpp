// The end of a versus match in the versus task: the winner phase, the continue prompt, the game
// over, a player's join, and the join window that the versus sub-mode reads.
#include <cstdio>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/effect/effect.h"
#include "arcade/src/match/game_continue.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_talk.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/match_resources.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/shadow.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_sound.h"
#include "arcade/src/rob/short_replay.h"
#include "arcade/src/score/game_score.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage.h"
#include "cs/cs_state.h"
#include "cs/licence_challenge.h"
#include "cs/sync_io.h"
#include "arcade/src/aet/aet_object.h"
#include "port/fade.h"
#include "port/hook.h"
#include "port/information.h"
#include "port/input.h"
#include "port/mode.h"
#include "port/module_entry.h"

// Drives a match from its decision to the end of the versus task. step_end_state is a state
// machine on TaskGameVs::state: 15 and 16 show the winner, 17 and 18 the continue prompt, 19 and
// 20 a leaving player, 21 and 22 the game over, 23 to 25 a join, and 26 sets finished.
// check_join_request can move the task to 19 or 23 from outside that sequence, and
// game_vs_get_join_window turns the same state into a number for the sub-mode. The helper here
// resets a side's card state when icrw_get_state gives 1 but no card is present.
void clear_unused_card(int32_t side)
{
    if (icrw_get_state(side) != 1 || icrw_is_card_present(side)) return;
    icrw_clear_lamp(side);
    icrw_set_card_loaded(side, 0);
    icrw_reset_request(side);
}

namespace {

constexpr int32_t kWinnerPause = 20;
constexpr int32_t kPlayModeChallenge = 2;
constexpr int32_t kPlayModeTeamCourse = 3;
constexpr int32_t kPlayModeVersus = 4;
constexpr int32_t kPlayModeOnline = 5;
constexpr int32_t kWinPoseAction11 = 850;

int32_t other_of(int32_t side) { return other_side_of(side); }
RobStartPos inactive_start() { return game_vs_start_record(2, 0); }

bool is_team_vs_cpu(const VersusState* v) { return v->get_match_kind() == 0 && v->get_run_kind() == 1; }

// The team-battle record's special events of the join examination.
bool kot_special_event(const VersusState* v)
{
    if (!is_team_vs_cpu(v)) return false;
    const KoTrialStatus* status = get_kotrial_status();
    return status && (status->is_kind1() || status->is_kind2());
}

void stop_streams_012()
{
    for (int32_t port = 0; port < 3; ++port) stop_sound_stream(port);
}

// Leaves win_pose alone when nothing is picked. A kind 2 match takes the pose from the trace while
// one plays. Otherwise the winner needs a card and, in a kind 0 match, must be the player's side;
// button 1 picks the first card value, button 2 the second and button 5 pose 850, in that order if
// several are held.
void choose_win_pose(TaskGameVs* t)
{
    VersusState* v = t->versus;
    const int32_t w = v->get_winner_side();
    const int32_t kind = v->get_match_kind();
    if (kind == 2) {
        if (trace_is_playing(v->get_trace_recorder())) t->win_pose = trace_get_win_pose();
        return;
    }
    // w < 2 is tested before get_player_record(w), so a match without a winning side does not ask
    // for a record.
    const bool pick = ((kind == 0 && w == v->get_player_side()) || kind == 1) && w < 2 &&
                      v->get_player_record(w)->has_card;
    if (!pick) return;
    const InputState* in = get_input(w);
    const PlayerRecord* record = v->get_player_record(w);
    if (input_held(in, ACTION_BUTTON_1)) t->win_pose = record->card_values_u[0];
    else if (input_held(in, ACTION_BUTTON_2)) t->win_pose = record->card_values_u[1];
    else if (input_held(in, ACTION_BUTTON_5)) t->win_pose = kWinPoseAction11;
}

// The end of the game for both sides in the presentation variant, then SELECTOR.
void end_game_for_both()
{
    // Without a game sequence the loop is skipped, but the sub-mode is still requested.
    GameSequence* game = get_game_sequence();
    for (int32_t side = 0; game && side < 2; ++side) {
        if (game->is_entered(side)) {
            game->clear_selection(side);
            clear_unused_card(side);
        } else {
            game->enter_player(side, 1, 1);
        }
    }
    request_sub_mode(SUB_SELECTOR);
}

}  // namespace

// The order of the tests decides: special kind 3 overrides the scene's own jingle, and that
// overrides the streak. Without either, a streak of 4 gives the plain jingle, 5 to 9 the win_5
// one, and 10 or more the win_10 one.
const char* winner_jingle_name(int32_t special_kind, const char* scene_jingle, int32_t win_streak)
{
    if (special_kind == 3) return "kovra_jng_win.adx";
    if (scene_jingle) return scene_jingle;
    if (win_streak >= 10) return "kovra_jng_win_10.adx";
    if (win_streak < 5) return "kovra_jng_win.adx";
    return "kovra_jng_win_5.adx";
}

// Called repeatedly in state 15. The first call clears effects, puts both fighters at the inactive
// start and reads the win pose. Later calls return until wait has run out and the platform is not
// busy; then one call starts the scene, music and caption and moves to state 16.
void TaskGameVs::show_winner()
{
    VsWorld* world = vs_world();
    VersusState* v = versus;
    if (winner_step == 0) {
        // The lock-step exchange of an online match ends with the match.
        if (get_play_mode() == kPlayModeOnline) sync_io_finish();
        hook_call(15, nullptr);
        effect_clear_all();
        camera_set_near(0.2f);
        world->set_control_mode(1);
        world->place(0, inactive_start());
        world->place(1, inactive_start());
        stop_rob_sounds();
        if (v) choose_win_pose(this);
        wait = kWinnerPause;
        winner_step = 1;
        if (get_play_mode() == kPlayModeChallenge) lc_disp_winner();
        return;
    }
    if (wait > 0 || platform_busy()) return;
    sound_stream_fade(0, 0, 60);
    for (int32_t slot = 2; slot <= 3; ++slot) {
        aet_free_object(layouts[slot]);
        layouts[slot] = 0;
    }
    stop_sound_stream(0);
    if (!v) {
        state = 16;
        return;
    }
    const int32_t w = v->get_winner_side();
    const int32_t l = other_of(w);
    // In a kind 0 match of run kind 1 the shown side is the winner, so the branch below always
    // takes the winner's scene. In other kind 0 matches it is the player's side, and a loss leads
    // to the loser's scene.
    const int32_t s = is_team_vs_cpu(v) ? w : v->get_player_side();
    TraceRecorder* recorder = v->get_trace_recorder();
    if (v->get_match_kind() != 0 || w == s) {
        // 255 lets auth_scene_start read the held directions or draw at random; with a recorder
        // the variant comes from the trace instead.
        const int32_t variant = recorder ? trace_get_win_variant() : 255;
        auth_scene_start(&winner_scene, w, AUTH_WINNER, get_stage_number(), variant);
        // Must follow auth_scene_start, because it reads the selection that call has just stored.
        const char* scene_jingle = v->get_dan_match() == 3 ? nullptr : auth_selection_jingle(AUTH_WINNER, w);
        const char* jingle = winner_jingle_name(v->get_dan_match(), scene_jingle, v->get_win_streak(w));
        game_talk_match_won(v, scene_jingle == nullptr ? 1 : 0);
        if (game_talk_music_allowed()) {
            char path[96];
            std::snprintf(path, sizeof(path), "rom/sound/bgm/%s", jingle);
            world->play_stream(0, path);
        }
        if (auth_selection_is_item_scene(AUTH_WINNER, w)) shadow_set_self_shadow(false);
    } else {
        auth_scene_start(&winner_scene, l, v->intro_variant() ? AUTH_LOSER : AUTH_GAME_OVER, get_stage_number(), 255);
        world->play_stream(0, "rom/sound/bgm/kovra_jng_los.adx");
    }
    // These fields go in before the task starts, since TaskGameVsWinner picks its caption from
    // winner and shown and waits on scene.
    winner.winner = w;
    winner.shown = s;
    winner.scene = &winner_scene;
    start_child_task(&winner, this, "DISP_WINNER");
    if (is_team_vs_cpu(v) && mkvideo_is_taken(s))
        if (KoTrialStatus* status = get_kotrial_status()) status->set_presentation(1);
    result_applied = 1;
    if (recorder) {
        trace_capture_match_end();
        recorder->end_match();
    }
    state = 16;
}

// Clears away the match for a joining player in one call from state 23: it kills the running
// captions, starts the join caption and a fade, and goes to state 24, which waits for that
// caption.
void TaskGameVs::start_join()
{
    VsWorld* world = vs_world();
    hook_call(18, nullptr);
    if (information_has_notice()) information_clear_notice();
    close_wait_screen();
    short_replay_reset();
    stop_sound_ports_1_4();
    if (is_task_alive(&entry_scene[0]) || is_task_alive(&entry_scene[1]) || is_task_alive(&winner_scene))
        world->set_control_mode(1);
    else
        world->set_cpu_mode();
    icrw_info_clear_message(0);
    icrw_info_clear_message(1);
    icrw_reset_request(0);
    icrw_reset_request(1);
    game_score_flush();
    kill_task(&round_no);
    kill_task(&judge_task);
    // In a special event the winner task is left alive, which is why its captions are freed
    // separately further down.
    if (decided && !(versus && kot_special_event(versus))) kill_task(&winner);
    kill_task(&replay);
    sound_stream_fade(0, 0, 60);
    start_child_task(&join, this, "DISP_JOIN");
    for (uint32_t& id : layouts) {
        aet_free_object(id);
        id = 0;
    }
    winner.free_objects();
    // Both side numbers are checked against 2 because 2 is no valid side; second_entry is used as
    // an index right after its test.
    if (second_entry != 2 && is_task_alive(&entry_scene[second_entry]) && first_entry < 2)
        world->place(first_entry, inactive_start());
    start_fade(3, 60, false);
    state = 24;
}

// join_request is cleared only when it is taken. A held match, a blocked state or a refusal
// returns earlier and leaves it pending, so a later call tries again. A request of 2 leads to the
// leave scene in state 19, any other to the join in state 23.
void TaskGameVs::check_join_request()
{
    if (game_vs_is_held() || join_request == 0) return;
    switch (state) {
    case 0: case 1: case 2: case 6: case 15: case 19: case 20: case 21: case 22: case 23: case 24: case 26:
        return;
    default: break;
    }
    const bool examine = (state >= 9 && state <= 12) || state == 16;
    if (examine && versus) {
        const bool special = kot_special_event(versus);
        if (state == 16) {
            // In a special event the join has to wait until the winner caption has reached phase
            // 5.
            if (special && winner.phase != 5) return;
        } else if (decided) {
            const int32_t dan_match = versus->get_dan_match();
            if (special || (is_team_vs_cpu(versus) && dan_match >= 2 && dan_match <= 4)) return;
            // The platform's rank condition never holds here.
        }
        if (decided && is_team_vs_cpu(versus)) {
            const int32_t player = versus->get_player_side();
            const bool taken = mkvideo_is_taken(player);
            if (taken) {
                // show_winner sets result_applied after doing this itself, so the status is set
                // here only when a join comes before the winner phase.
                if (!result_applied)
                    if (KoTrialStatus* status = get_kotrial_status()) status->set_presentation(1);
                TraceRecorder* recorder = versus->get_trace_recorder();
                if (recorder) {
                    trace_capture_match_end();
                    recorder->end_match();
                }
            } else {
                mkvideo_close(player);
            }
            result_applied = 1;
        }
    }
    state = join_request == 2 ? 19 : 23;
    join_request = 0;
}

// Returns false in every state; the end is told by finished. A loss to the CPU with a continue on
// offer runs 15, 16, 17, 18, 21, 22, 26, and a win runs 15, 16, 26.
bool step_end_state(TaskGameVs* t)
{
    VersusState* v = t->versus;
    switch (t->state) {
    case 15:
        t->show_winner();
        return false;
    case 16: {
        if (is_task_alive(&t->winner) && t->winner.phase != 5) return false;
        if (get_play_mode() == kPlayModeChallenge) lc_disp_advance();
        const bool lost_to_cpu = v && v->get_match_kind() == 0 && v->intro_variant() &&
                                 v->get_winner_side() != v->get_player_side();
        if (lost_to_cpu) {
            kill_task(&t->winner);
            mkvideo_close_all();
            // In play mode 2 a loss ends the match directly, with neither a continue nor a game
            // over.
            if (get_play_mode() == kPlayModeChallenge) {
                t->state = 26;
            } else {
                ContinueHandle* handle = get_continue();
                if (handle && continue_is_offered(handle)) {
                    t->state = 17;
                } else {
                    kill_task(&t->winner_scene);
                    t->state = 21;
                }
            }
            return false;
        }
        t->state = 26;
        if (module_option_direct_start()) end_game_for_both();
        return false;
    }
    case 17:
        vs_world()->play_stream(0, "rom/sound/bgm/kovra_lp_cnt.adx");
        effect_command_by_id(2, 0, 2);
        continue_open(get_continue());
        start_child_task(t->continue_disp, t, "DISP_CONTINUE");
        t->state = 18;
        return false;
    case 18:
        // A prompt that ends by itself means game over. States 17 and 18 are not blocked in
        // check_join_request, so a request can still lead out of them to 19 or 23.
        if (is_task_alive(t->continue_disp)) return false;
        kill_task(&t->winner_scene);
        t->state = 21;
        return false;
    case 19:
        kill_task(&t->winner_scene);
        if (v) auth_scene_start(&t->leave_scene, v->get_loser_side(), AUTH_LEAVE, get_stage_number(), 255);
        t->state = 20;
        return false;
    case 20:
        // If no leave scene could be started, the task is not alive and this state passes at once.
        if (is_task_alive(&t->leave_scene) && !t->leave_scene.is_done()) return false;
        effect_command_by_id(2, 0, 0);
        t->state = 26;
        return false;
    case 21:
        hook_call(16, nullptr);
        start_child_task(&t->game_over, t, "DISP_GAME_OVER");
        t->game_over.variant = v ? v->get_run_kind() : 0;
        if (v) auth_scene_start(&t->game_over_scene, v->get_loser_side(), AUTH_GAME_OVER, get_stage_number(), 255);
        t->state = 22;
        return false;
    case 22: {
        if (game_vs_is_held()) return false;
        const bool skipped = input_pressed(get_input(0), ACTION_SKIP) || input_pressed(get_input(1), ACTION_SKIP);
        if (!skipped && is_task_alive(&t->game_over_scene) && !t->game_over_scene.is_done()) return false;
        kill_task(&t->game_over_scene);
        effect_command_by_id(2, 0, 0);
        hook_call(17, nullptr);
        t->state = 26;
        return false;
    }
    case 23:
        t->start_join();
        return false;
    case 24:
        if (information_has_notice()) information_clear_notice();
        // Repeated on each call, so sounds started during the join are cut too. Stream 0 is left
        // alone because TaskGameJoin::ctrl waits for its music there.
        stop_sound_ports_1_4();
        stop_sound_stream(1);
        stop_sound_stream(2);
        game_score_flush();
        if (is_task_alive(&t->join)) return false;
        t->state = 25;
        return false;
    case 25:
        if (information_has_notice()) information_clear_notice();
        stop_sound_ports_1_4();
        end_fade();
        t->state = 26;
        return false;
    case 26: {
        const int32_t play_mode = get_play_mode();
        // State 26 does not move on, so this repeats for as long as the task is stepped. Play
        // modes 3 and 4 and the console state keep their streams running.
        if (play_mode != kPlayModeTeamCourse && play_mode != kPlayModeVersus && !is_cs_term_state()) stop_streams_012();
        t->finished = 1;
        if (play_mode == kPlayModeChallenge) lc_close_disp();
        return false;
    }
    default: return false;
    }
}

// The first matching test decides, so the states that allow no join are handled before the match
// is looked at. In an undecided kind 0 match, state 10 gives 1, or 3 if the continue handle has a
// join; state 0 gives 4 or 5 in the same way.
int32_t game_vs_get_join_window()
{
    const TaskGameVs* t = get_game_vs();
    if (!t) return 0;
    const int32_t s = t->state;
    if (s == 17 || (s >= 21 && s <= 25)) return 0;
    if (s == 18) return continue_is_counting(get_continue()) ? 2 : 6;
    if (s == 19 || s == 20) return 6;
    const VersusState* v = t->versus;
    if (!v) return 0;
    const int32_t winner = v->get_winner_side();
    if (v->get_match_kind() == 1 && winner < 2 && v->get_win_streak(winner) != 0) return 0;
    if (t->decided && v->get_match_kind() == 0 && (winner != v->get_player_side() || v->get_flag())) return 0;
    ContinueHandle* handle = get_continue();
    const bool join = handle && continue_has_join(handle);
    if ((s == 0 || s == 9 || s == 15) && v->get_match_kind() == 1) return 0;
    if (s == 0 || s == 9 || s == 15 || s == 26) return join ? 5 : 4;
    return join ? 3 : 1;
}
