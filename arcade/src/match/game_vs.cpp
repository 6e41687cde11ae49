// The versus task "GAME_VS": preparation, match start, stage and entry scenes and the rounds
// (fight, judge and short replay). The winner phase, the hand-over and the joins are in
// game_vs_end.cpp.
#include "arcade/src/match/game_vs.h"
#include "arcade/src/select/name_plate_text.h"

#include <new>

#include "arcade/src/ai/ai_setup.h"
#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/card/system_layer.h"
#include "arcade/src/effect/effect.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/item/rob_item.h"
#include "arcade/src/main/arcade_main.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_continue.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_talk.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/match_bookkeeping.h"
#include "arcade/src/match/match_resources.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/match/play_record.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/print.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/shadow.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_disp.h"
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
#include "fw/prj/prj_assert.h"
#include "port/arcade_stubs.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/fade.h"
#include "port/frame_timer.h"
#include "port/gl/ktgl.h"
#include "port/hook.h"
#include "port/information.h"
#include "port/input.h"
#include "port/module_entry.h"
#include "port/random_stream.h"

namespace {

// The one versus task object, made by create_game_vs and freed by destroy_game_vs. It stays in
// place when the task itself is killed, so the query functions below test this pointer first and
// then the state or the task's life.
TaskGameVs* g_game_vs = nullptr;

// Waits in control steps.
constexpr int32_t kPrepareWait = 180;
// A wait is lowered at the end of the same control step that sets it. Set to 152 in start_round,
// it reads 151 on the next step and 0 on the 152nd step after, which is when state 7 hands over to
// the fight.
constexpr int32_t kRoundIntroWait = 152;
constexpr int32_t kJudgeWait = 181;
// State 12 does not wait for this to run out; the replay's own state ends it. The count only
// measures how long the replay has been on, for the online cut below.
constexpr int32_t kReplayWait = 240;
constexpr int32_t kSkipLockTime = 120;
// Counted in consecutive calls of exclusion_test; letting go of one button sets the count back to
// 0.
constexpr int32_t kExclusionHold = 60;
constexpr int16_t kDefaultVitality = 221;
// Compared for equality with the round's time left, so hook 7 is called on reaching exactly 600
// and not on the steps below it.
constexpr int32_t kTimeWarning = 600;

constexpr int32_t kPlayModeChallenge = 2;
constexpr int32_t kPlayModeOnline = 5;
// Fade of the online round change.
constexpr int32_t kOnlineFadeFrames = 120;
// The replay of an online match may be cut once its wait is at most this.
constexpr int32_t kOnlineReplayCut = 179;

// An online versus match: played in lock-step over the input exchange.
bool online_match() { return get_play_mode() == kPlayModeOnline; }

int32_t other_of(int32_t side) { return other_side_of(side); }
RobStartPos start_record(int32_t kind, uint8_t active) { return game_vs_start_record(kind, active); }

bool skip_pressed(int32_t side) { return input_pressed(get_input(side), ACTION_SKIP); }

// True only while all three buttons are down together; exclusion_test counts how long that lasts.
bool holds_789(int32_t side)
{
    const InputState* in = get_input(side);
    return input_held(in, ACTION_BUTTON_1) && input_held(in, ACTION_BUTTON_2) && input_held(in, ACTION_BUTTON_3);
}

// Brings stream 0 back to level 0 after state 7 has lowered it to -30 for the fight. It is also
// called in init and dest, so a match that is closed in mid-fight does not leave the level
// lowered.
void restore_music() { sound_stream_fade(0, 0, 60); }

}  // namespace

// The records differ only in kind and active: init enters the fighters with kind 0, prepare places
// both with kind 2, and state 5 places the first fighter with kind 2 and active 0. The vitality
// here is a fixed 221; the lives for a round come from the RoundState through round_start.
RobStartPos game_vs_start_record(int32_t kind, uint8_t active)
{
    RobStartPos entry;
    entry.kind = kind;
    entry.active = active;
    entry.vitality = kDefaultVitality;
    return entry;
}

// ---- the seam ----------------------------------------------------------------------------

namespace {
VsWorld g_default_world;
// Never null, because set_vs_world puts the default world back when it is given null. Callers of
// vs_world can therefore use the result without a test.
VsWorld* g_world = &g_default_world;

// Fetched anew on each call and possibly null. The VsWorld methods built on it then do nothing or
// return a neutral value, so the state machine can run without a fighter manager.
RobManagement* robs() { return get_rob_management(); }
}  // namespace

VsWorld* vs_world() { return g_world; }
// The pointer is kept but not owned: a world passed in must outlive its use here, or be replaced
// by passing null first.
void set_vs_world(VsWorld* world) { g_world = world ? world : &g_default_world; }

bool VsWorld::fighters_running() { return robs() && robs()->is_rob_task_running(); }
// Returns what entry_rob gives, or -1 when there is no manager to enter the fighter into.
int32_t VsWorld::entry(int32_t chara, const RobStartPos& entry, int32_t costume)
{
    return robs() ? robs()->entry_rob(chara, &entry, costume) : -1;
}
void VsWorld::set_match_option(int32_t side, int32_t option)
{
    if (RobImpl* rob = robs() ? robs()->get_rob(side) : nullptr) rob->match_option = option;
}
// Both paths take the same item list. They differ in where the name plate comes from: the simple
// one builds it here from the record, the other hands the whole record on.
void VsWorld::equip(int32_t side, const int32_t* items, const PlayerRecord* record, bool simple)
{
    if (!robs()) return;
    if (simple) {
        // The plate texts come from the record; the simple equip takes them ready-made.
        NamePlateText plate;
        plate.set_from_player_info(record);
        robs()->equip_items_simple(side, items, &plate);
    } else {
        robs()->equip_items(side, items, record);
    }
}
void VsWorld::set_active(int32_t side, bool active)
{
    if (robs()) robs()->set_rob_active(side, active);
}
void VsWorld::place_both(const RobStartPos& entry0, const RobStartPos& entry1)
{
    if (robs()) robs()->set_start_positions(&entry0, &entry1);
}
void VsWorld::place(int32_t side, const RobStartPos& entry)
{
    if (robs()) robs()->set_start_position(side, &entry);
}
void VsWorld::round_start(int32_t kind0, int32_t kind1, int16_t vitality0, int16_t vitality1)
{
    if (robs()) robs()->set_round_start(kind0, kind1, vitality0, vitality1);
}
void VsWorld::set_control_mode(int32_t mode)
{
    if (robs()) robs()->set_control_mode(mode);
}
void VsWorld::set_cpu_mode()
{
    if (robs()) robs()->set_cpu_mode();
}
// Without a manager neither side counts as free, and state 8 takes a side that is not free as the
// end of the round.
bool VsWorld::is_free(int32_t side) { return robs() && robs()->is_rob_free(side) != 0; }
bool VsWorld::is_down(int32_t side) { return robs() && robs()->get_state_flag2(side); }
int16_t VsWorld::vitality(int32_t side) { return robs() ? robs()->get_vitality(side) : 0; }
const float* VsWorld::root_position(int32_t side) { return robs() ? robs()->get_rob_root_pos(side) : nullptr; }
void VsWorld::damage_lock_all()
{
    if (robs()) robs()->set_damage_lock_all();
}
// Sets bit 0 of flags2 and leaves the other bits as they are. judge calls it for the loser only,
// and not at all when the round has no winner.
void VsWorld::mark_round_lost(int32_t side)
{
    if (RobState* state = robs() ? robs()->get_rob_state(side) : nullptr) state->flags2 |= 0x01;
}
void VsWorld::close()
{
    if (robs()) robs()->close_rob_tasks();
}
// Falls back to 2, one fighter for each side, so that short_replay_start in init still gets a
// usable count.
int32_t VsWorld::fighter_count() { return robs() ? robs()->get_fighter_count() : 2; }
int32_t VsWorld::chara(int32_t side) { return robs() ? robs()->get_chara_id(side) : kCharaNone; }
bool VsWorld::has_item(int32_t side, int32_t item)
{
    const RobItemWork* work = robs() ? robs()->get_rob_item(side) : nullptr;
    return work && work->has_item(item);
}
const Auth3dItem* VsWorld::chara_items(int32_t chara, int32_t* count)
{
    *count = static_cast<int32_t>(gm_itm_auth_3d_count(chara));
    return gm_itm_auth_3d_list(chara);
}
const TalkItem* VsWorld::chara_voices(int32_t chara, int32_t* count)
{
    *count = static_cast<int32_t>(gm_itm_chara_voice_count(chara));
    return gm_itm_chara_voices(chara);
}
int32_t VsWorld::scene_uid(const char* name) { return a3d::Auth3dManager::find_uid_by_name(name); }
// False means that the side has no display object and nothing was handed over. A non-null display
// also proves that the manager exists, which is why get_chara_id is called without another test.
bool VsWorld::hand_item_to_scene(int32_t side, int32_t item, int32_t scene)
{
    RobDisp* disp = robs() ? robs()->get_rob_disp(side) : nullptr;
    if (!disp) return false;
    const int32_t chara = robs()->get_chara_id(side);
    disp->equip_part_objects(chara, item);
    disp->preview_item(chara, item, scene);
    disp->preview_item_set(chara, item, scene, side);
    return true;
}
void VsWorld::show_item_parts(int32_t side)
{
    RobDisp* disp = robs() ? robs()->get_rob_disp(side) : nullptr;
    if (!disp) return;
    // Both ends are included, so 16 nodes are switched on.
    for (int32_t part = 15; part <= 30; ++part) disp->set_node_shown(part, 1);
}
bool VsWorld::fighter_exists(int32_t side) { return robs() && robs()->get_rob(side) != nullptr; }
int32_t VsWorld::drink_point(int32_t side)
{
    const RobImpl* rob = robs() ? robs()->get_rob(side) : nullptr;
    return rob ? rob->state.action.drank_point : 0;
}
void VsWorld::set_drink_point(int32_t side, int32_t points)
{
    if (RobImpl* rob = robs() ? robs()->get_rob(side) : nullptr) rob->state.action.drank_point = points;
}
// -1 stands for "no fighter", which keeps that case apart from an option value of 0.
int32_t VsWorld::match_option(int32_t side)
{
    const RobImpl* rob = robs() ? robs()->get_rob(side) : nullptr;
    return rob ? rob->match_option : -1;
}
int32_t VsWorld::match_clock() { return robs() ? robs()->get_vs_time() : -1; }
void VsWorld::set_match_clock(int32_t counter) { rob_vs_time_set(counter); }
void VsWorld::play_stream(int32_t port, const char* file) { play_sound_stream(port, file, false); }
void VsWorld::play_cue(const char* cue) { play_sound(cue); }
bool VsWorld::port_playing(int32_t port) { return sound_stream_is_busy(port); }

// ---- creation and control ----------------------------------------------------------------

TaskGameVs::TaskGameVs() : continue_disp(new TaskGameContinue) {}

// continue_disp is the one child task held by pointer and made with new in the constructor, so it
// alone is deleted here. The versus pointer is borrowed and is left untouched.
TaskGameVs::~TaskGameVs() { delete continue_disp; }

TaskGameVs* get_game_vs() { return g_game_vs; }

// A second call keeps the existing object and its state; it does not start afresh.
void create_game_vs()
{
    if (g_game_vs) return;
    g_game_vs = new TaskGameVs;
}

void destroy_game_vs()
{
    delete g_game_vs;
    g_game_vs = nullptr;
}

// Needs create_game_vs first, otherwise it does nothing. The VersusState is only borrowed and must
// stay valid while the task runs. Clearing stage_requested makes init ask for the stage again,
// even when the same task object was used for an earlier match.
void start_game_vs(const char* name, VersusState* versus)
{
    TaskGameVs* t = g_game_vs;
    if (!t) return;
    t->versus = versus;
    t->stage_requested = 0;
    start_task(t, name);
    set_task_multi_step(t, 1);
}

// Kills the task but keeps the object, so start_game_vs can use it again and the queries still
// have something to read.
void close_game_vs()
{
    if (g_game_vs) kill_task(g_game_vs);
}

void TaskGameVs::free_layouts()
{
    // Each id is cleared once freed, so that a later pass, such as the one in dest, does not free
    // the same handle twice.
    for (uint32_t& id : layouts) {
        aet_free_object(id);
        id = 0;
    }
}

// Rewinds a finished match to the preparation without loading the stage or the fighters again. It
// refuses while finished is not set. Otherwise the result is the previous object culling state and
// not a success flag, so false can mean either "refused" or "culling was off".
bool game_vs_reset()
{
    TaskGameVs* t = g_game_vs;
    if (!t || !t->finished) return false;
    t->wait = 0;
    t->decided = 0;
    t->finished = 0;
    kill_task(get_game_vs2d_task());
    kill_task(&t->winner);
    kill_task(&t->winner_scene);
    for (uint32_t& id : t->layouts) {
        aet_free_object(id);
        id = 0;
    }
    t->winner.free_objects();
    reset_training_displays();
    t->hold_counters[0] = t->hold_counters[1] = 0;
    t->result_applied = 0;
    // Undoes what preparation step 7 set up. That step runs again after the reset, so without this
    // the notices and the special note would be raised twice.
    match_special_release();
    platform_notices_lower();
    t->win_pose = 0;
    // Preparation step 10 holds the match back until this has run down, the same delay that step 0
    // gives a first match.
    t->wait = kPrepareWait;
    const bool previous = set_object_culling(0) != 0;
    t->state = 1;
    // Step 7 comes after the waits for the fighters, the stage and the match sets, which are still
    // loaded. What is repeated is the AI files, the music, the draw of the side parity and the
    // placing of both fighters.
    t->prep_step = 7;
    return previous;
}

// The match's set-up is complete once the builders have run; the task itself needs nothing more.
void game_vs_finish_setup() {}

// Only stores the request; ctrl calls check_join_request at the top of its next step, before the
// state moves. A later request overwrites an earlier one, and init and dest clear it.
void game_vs_request_join(int32_t kind)
{
    TaskGameVs* t = g_game_vs;
    if (!t) return;
    t->join_request = kind;
    prj::print("join requested %d\n", t->state);
}

void game_vs_close_join()
{
    if (g_game_vs) kill_task(&g_game_vs->join);
}

// Replaces the value drawn in preparation step 10. start_round reads it, so a change takes effect
// from the next round that starts.
void game_vs_set_side_parity(uint8_t parity)
{
    if (g_game_vs) g_game_vs->side_parity = parity;
}

// ---- queries -----------------------------------------------------------------------------

// The replay upload never runs here and the platform's nine hold conditions never report.
bool game_vs_is_held() { return replay_upload_is_alive(); }

bool game_vs_is_in_match()
{
    const TaskGameVs* t = g_game_vs;
    if (!t) return false;
    // Left out are the states before and during preparation, the start of the intro, and state 6,
    // where the task waits for a round to begin.
    if (t->state == 0 || t->state == 1 || t->state == 2 || t->state == 6) return false;
    GameSequence* game = get_game_sequence();
    TraceRecorder* recorder = game ? game->get_versus_state()->get_trace_recorder() : nullptr;
    // A recorder with a requested video that is not yet uploaded also counts as not being in a
    // match.
    if (recorder && recorder->video_requested && !recorder->uploaded) return false;
    return !game_vs_is_held();
}

bool game_vs_is_finished() { return g_game_vs && g_game_vs->finished; }
bool game_vs_is_match_decided() { return g_game_vs && g_game_vs->decided; }
bool game_vs_running() { return g_game_vs && is_task_alive(g_game_vs) && g_game_vs->phase == TASK_PHASE_CTRL; }
bool game_vs_in_fight() { return g_game_vs && is_task_alive(g_game_vs) && g_game_vs->state == 8; }
// Both flags are needed: decided is already set when the last round has been judged, while its
// replay and the winner phase are still to come.
bool game_vs_match_over() { return game_vs_running() && g_game_vs->finished && g_game_vs->decided; }
bool game_vs_is_fighting() { return g_game_vs && g_game_vs->state == 8; }
bool game_vs_is_replaying() { return g_game_vs && (g_game_vs->state == 11 || g_game_vs->state == 12); }
// From the fight (8) through judging (9, 10) to the short replay (11, 12). The round intro in
// state 7 does not count.
bool game_vs_is_in_round() { return g_game_vs && g_game_vs->state >= 8 && g_game_vs->state <= 12; }
bool game_vs_is_join_ending() { return g_game_vs && g_game_vs->state == 25; }

bool game_vs_state_in_8_to_14() { return g_game_vs && g_game_vs->state >= 8 && g_game_vs->state <= 14; }
bool game_vs_in_replay_state() { return g_game_vs && (g_game_vs->state == 11 || g_game_vs->state == 12); }

// With no versus task effects are allowed. They are held back during the intro scenes (2 to 5),
// the short replay (11, 12) and states 15 and 16, which follow a decided match.
bool game_vs_allows_effects()
{
    if (!g_game_vs) return true;
    const int32_t s = g_game_vs->state;
    return !((s >= 2 && s <= 5) || s == 11 || s == 12 || s == 15 || s == 16);
}

bool game_vs_is_alive() { return g_game_vs && is_task_alive(g_game_vs); }
bool game_vs_is_running() { return g_game_vs && is_task_running(g_game_vs); }
bool game_vs_is_join_running() { return g_game_vs && is_task_alive(&g_game_vs->join); }
uint8_t game_vs_get_side_parity() { return g_game_vs ? g_game_vs->side_parity : 0; }
int32_t game_vs_get_win_pose() { return g_game_vs ? g_game_vs->win_pose : 0; }

bool game_vs_is_winner_done()
{
    const TaskGameVs* t = g_game_vs;
    if (!t || !t->versus || t->state < 16) return false;
    const VersusState* v = t->versus;
    const int32_t winner = v->get_winner_side();
    if (winner == kSideNone) return false;
    // In match kind 0 a win of the player's own side is not reported, so a true result there means
    // that the player lost.
    if (v->get_match_kind() == 0 && winner == v->get_player_side()) return false;
    if (t->state > 16) return true;
    // In state 16 the winner task must have reached phase 5 or have ended; any later state has
    // already passed that point.
    return t->winner.phase == 5 || !is_task_alive(&t->winner);
}

// ---- init ----------------------------------------------------------------------------------

bool TaskGameVs::init()
{
    // init returns false until the stage is ready, and these resets are repeated on each such
    // call. Nothing that must survive the wait may be reset here, which is why stage_requested is
    // cleared in start_game_vs instead.
    robs = get_rob_management();
    wait = 0;
    decided = 0;
    finished = 0;
    first_entry = second_entry = kSideNone;
    side_parity = 1;
    state = 0;
    if (wait_screen_busy()) return false;
    if (!stage_requested) {
        if (!module_option_home_console()) open_tips();
        // When the stage task does not open, init leaves before stage_requested is set, so the
        // next call tries again.
        if (open_stage_task("STAGE", 0) != 0) return false;
        request_stage(versus ? versus->get_stage() : kStageNone);
        set_stage_effect_flags(0, false);
        stage_requested = 1;
        return false;
    }
    if (!is_stage_ready()) return false;

    VsWorld* world = vs_world();
    // Both fighters are entered even without a VersusState, then with kCharaNone and costume -1.
    for (int32_t side = 0; side < 2; ++side) {
        const RobStartPos entry = start_record(0, 1);
        world->entry(versus ? versus->get_chara(side) : kCharaNone, entry, versus ? versus->get_costume(side) : -1);
    }
    for (int32_t side = 0; versus && side < 2; ++side) {
        const PlayerRecord* record = versus->get_player_record(side);
        const bool npc = versus->side_is_profile_opponent(side);
        const bool equipment = record->team_opponent != 0;
        // A side with neither a card, an opponent profile nor team equipment gets no equip call
        // and keeps what its entry gave it.
        if (!record->has_card && !npc && !equipment) continue;
        int32_t items[kItemIdListLength];
        // Only colour 1 picks the second equipment set; any other value picks the first, so the
        // index stays within 0 and 1.
        const int32_t colour = versus->get_color(side) == 1 ? 1 : 0;
        for (int32_t i = 0; i < kItemIdListLength; ++i) items[i] = record->equipment[colour][i];
        // An NPC or equipment record carries its own name plate.
        world->equip(side, items, record, npc || equipment);
    }
    // The option is written into the fighter object itself and is dropped when that object is
    // missing, so this has to follow the entry calls above.
    for (int32_t side = 0; versus && side < 2; ++side) world->set_match_option(side, versus->get_option(side));
    short_replay_start(world->fighter_count());
    set_clear_color_argb(0xff003040u);
    camera_reset();
    gamecam_start(false);
    game_talk_create();
    if (versus)
        play_info_start(versus->get_match_kind(), versus->get_run_kind(), versus->get_rounds_to_win(),
                        versus->get_chara(0), versus->get_chara(1));
    if (get_play_mode() == kPlayModeChallenge) lc_disp_open();
    restore_music();
    hold_counters[0] = hold_counters[1] = 0;
    result_applied = 0;
    win_pose = 0;
    wait = 0;
    // From here on ctrl drives the match: state 1 with preparation step 0 is the start of the full
    // preparation.
    state = 1;
    prep_step = 0;
    winner_step = 0;
    join_request = 0;
    return true;
}

// ---- control ---------------------------------------------------------------------------------

bool TaskGameVs::ctrl()
{
    // The order matters. Join requests are looked at before the state moves, and the timers are
    // lowered after it, so a wait of N set in one step is over N steps later.
    check_join_request();
    step_state();
    if (wait > 0) --wait;
    if (skip_lock_timer > 0) --skip_lock_timer;
    return false;
}

// Lets a card player leave the rating of this match by holding three buttons during the
// preparation. It runs once per control step from prepare, so the hold must last 60 steps in a
// row. Once the result is excluded the early return ends the test, and the dan match is therefore
// cancelled only once.
void TaskGameVs::exclusion_test()
{
    if (!versus || versus->is_result_excluded()) return;
    for (int32_t side = 0; side < 2; ++side) {
        if (versus->opted_out(side)) continue;
        const PlayerRecord* record = versus->get_player_record(side);
        const PupilRecord* pupil = versus->get_pupil_record(side);
        if (record->profile_opponent || !record->has_card) continue;
        // Only a pupil record that came from a card, does not keep its identity and has a state of
        // 0 or more can be opted out.
        if (!pupil->from_card || pupil->keep_identity || pupil->state < 0) continue;
        if (holds_789(side)) ++hold_counters[side];
        else hold_counters[side] = 0;
        // The count goes up before the test, so the 60th consecutive step with the buttons held is
        // the one that opts the side out.
        if (hold_counters[side] >= kExclusionHold) versus->set_opted_out(side);
    }
    if (versus->is_result_excluded()) versus->cancel_dan_match();
}

// A step machine inside state 1. A return means "wait and look again on the next control step",
// while a fall-through lets several finished steps pass in one call. prep_step is raised before
// each fall-through, so a wait further down resumes there and does not repeat earlier work.
void TaskGameVs::prepare()
{
    if (prep_step <= 10 && sys_get_start_up_mode() == 0 && !net_is_matching()) exclusion_test();
    VsWorld* world = vs_world();
    switch (prep_step) {
    case 0:
        wait = kPrepareWait;
        // Culling stays off for the whole preparation and is turned on again at the end, just
        // before state 2.
        set_object_culling(0);
        prep_step = 2;
        [[fallthrough]];
    case 1:
    case 2:
        // The fighter tasks have to run before step 4 switches both sides inactive.
        if (!world->fighters_running()) return;
        prep_step = 4;
        [[fallthrough]];
    case 3:
    case 4:
        if (!is_stage_ready() || get_stage_number() == -1) return;
        set_stage_effect_flags(1, true);
        envmap_request_update();
        // Both fighters stay inactive until step 10 places them with records whose active value is
        // 1.
        world->set_active(0, false);
        world->set_active(1, false);
        prep_step = 5;
        [[fallthrough]];
    case 5:
        match_sets_load(versus ? versus->get_match_kind() : 5);
        prep_step = 6;
        [[fallthrough]];
    case 6:
        if (match_sets_loading()) return;
        prep_step = 7;
        [[fallthrough]];
    case 7: {
        // Step 7 is also where game_vs_reset comes in, so nothing from here on may rely on steps 0
        // to 6 having run just before.
        if (wait_screen_busy()) return;
        platform_notices_raise();
        const KoTrialStatus* kot = get_kotrial_status();
        match_special_note(versus ? versus->get_dan_match() : 5, kot ? kot->get_result_kind() : 0);
        if (versus)
            information_set_player_values(static_cast<int32_t>(versus->get_player_record(0)->player_id_a),
                                          static_cast<int32_t>(versus->get_player_record(1)->player_id_a));
        // The request is followed by a return, so step 8 first polls for the files on the next
        // control step.
        ai_files_request();
        prep_step = 8;
        return;
    }
    case 8:
        if (platform_busy() || information_is_busy() || ai_files_loading()) return;
        // Released as soon as loading is over. dest calls the same release again for a match that
        // is closed before this point.
        ai_files_release();
        prep_step = 9;
        [[fallthrough]];
    case 9:
        if (online_match()) {
            // The minimum wait must be over and the session in sync before the shared seed is
            // read; both sides then go on from the same seed.
            if (wait > 0 || !session_sync_ready()) return;
            // Both consoles draw the side parity from the shared seed.
            random_seed(session_random_seed(), 5);
            sync_io_next_round(false);
            wait = 0;
        }
        prep_step = 10;
        [[fallthrough]];
    case 10: {
        // Step 0 or a reset set this wait to 180, so the match starts at least 180 control steps
        // later, however quickly everything loaded.
        if (wait > 0) return;
        stop_sound_ports_1_4();
        const int32_t music_kind = versus ? versus->get_music_choice() : 6;
        // The stage table may have no music for this choice; port 0 is then left as it is. This is
        // the port that the fades at the start and end of the fight act on.
        if (const char* bgm = stage_table_get_bgm(get_stage_number(), music_kind)) world->play_stream(0, bgm);
        start_task(get_game_vs2d_task(), "GAME_VS_2D");
        effect_replay_notify_all(0);
        rob_vs_time_reset();
        // Drawn from random stream 5, the one seeded from the session in step 9, so both consoles
        // of an online match get the same 0 or 1.
        side_parity = static_cast<uint8_t>(random_range(0, 1, 5));
        field_coli_reset_walls();
        if (TraceRecorder* recorder = versus ? versus->get_trace_recorder() : nullptr) {
            // The recorder must have begun the match before the start of it is played back or
            // captured.
            recorder->begin_match();
            trace_play_match_start();
            trace_capture_match_start();
        }
        effect_match_start_all();
        const RobStartPos entry = start_record(2, 1);
        world->place_both(entry, entry);
        auth_preselect(get_stage_number());
        game_talk_reset();
        prep_step = 11;
        [[fallthrough]];
    }
    default:
        if (!module_option_home_console()) close_tips();
        // Reached by falling through from step 10. Setting state 2 lets step_state go on to the
        // intro in this same control step.
        set_object_culling(1);
        state = 2;
        break;
    }
}

// Reports a skip in this step and remembers it in intro_skipped. start_entry_scene then starts no
// further scene, so one press during the stage scene also drops both entry scenes. Who may skip
// depends on the match kind.
bool TaskGameVs::check_intro_skip()
{
    if (!versus) return false;
    bool fired = false;
    const int32_t kind = versus->get_match_kind();
    // The lock is lifted on the first query after its timer has reached 0. Match kinds 0 and 1 ask
    // for it; kind 2 does not.
    auto locked = [this]() {
        if (!skip_lock) return false;
        if (skip_lock_timer > 0) return true;
        skip_lock = 0;
        return false;
    };
    if (kind == 0) {
        // Run kind 2 cannot skip at all; otherwise only the player's own side counts.
        if (locked() || versus->get_run_kind() == 2) return false;
        fired = skip_pressed(versus->get_player_side());
    } else if (kind == 1) {
        if (locked()) return false;
        // Either side may skip. Online, an exchange that is not active counts as a skip too, so
        // the intro does not go on without the other console.
        fired = skip_pressed(0) || skip_pressed(1) || (online_match() && !sync_io_is_active());
    } else if (kind == 2) {
        fired = (is_pad_enabled(0) && skip_pressed(0)) || (is_pad_enabled(1) && skip_pressed(1));
    }
    if (fired) intro_skipped = 1;
    return fired;
}

// Starts a side's entry scene unless the intro was skipped or the side has none.
static void start_entry_scene(TaskGameVs* t, int32_t side)
{
    // The side can be kSideNone when there is no VersusState; testing it first keeps it from
    // indexing the entry scenes.
    if (t->intro_skipped || side > 1 || !t->versus || !t->versus->entry_scene(side)) return;
    TraceRecorder* recorder = t->versus->get_trace_recorder();
    // The recorder can supply the variant of a recorded match; 255 is passed when there is none.
    const int32_t variant = recorder ? trace_get_entry_variant(side) : 255;
    auth_scene_start(&t->entry_scene[side], side, AUTH_ENTRY, get_stage_number(), variant);
}

static bool scene_alive(TaskGameVsAuth3D* scene) { return is_task_alive(scene); }

// Starts one round from state 6, for the first round as well as the later ones. Anything done here
// therefore happens once per round, and once-per-match work belongs in state 5.
void TaskGameVs::start_round()
{
    VsWorld* world = vs_world();
    end_fade();
    effect_clear_all();
    decided = 0;
    start_child_task(&round_no, this, "DISP_ROUND_NO");
    TraceRecorder* recorder = versus ? versus->get_trace_recorder() : nullptr;
    if (recorder) trace_play_round_start();
    // Both consoles of an online match take the session's shared seed.
    uint32_t seed = online_match() ? session_random_seed() : random_u32(0);
    // The recorder gets the seed by pointer and may replace it with a recorded one. It must come
    // before the seeding, and the capture after it, so that the stored seed is the one really
    // used.
    if (recorder) trace_get_round_seed(&seed);
    // Streams 1, 4 and 5 all start the round from the same seed, so a round with the same seed and
    // the same input draws the same numbers. Stream 0, which supplies the offline seed, is left
    // alone.
    random_seed(seed, 1);
    random_seed(seed, 4);
    random_seed(seed, 5);
    if (recorder) trace_capture_round_start(seed);
    if (versus) {
        versus->start_round();
        // Alternates from round to round. With parity 1, round 1 gives (1 + 1 - 1) % 2 = 1 and
        // round 2 gives 0; with parity 0 the order is reversed.
        field_coli_set_state(static_cast<uint8_t>((side_parity + versus->get_round_number() - 1) % 2));
        const RoundState* round = versus->get_round_state();
        // The lives are read after versus->start_round, so the fighters begin with the values of
        // the new round.
        world->round_start(versus->get_player_kind(0), versus->get_player_kind(1), round->get_life(0),
                           round->get_life(1));
    }
    open_replay_displays();
    world->set_control_mode(1);
    gamecam_set_mode(0);
    hook_call(5, nullptr);
    if (recorder) recorder->next_round();
    game_score_round_start();
    stop_rob_sounds();
    wait = kRoundIntroWait;
    // The timing figures cover one round: disp adds to them during state 8 and judge prints them.
    stats = {};
    state = 7;
    if (get_play_mode() == kPlayModeChallenge) lc_disp_round_start();
}

void TaskGameVs::print_stats()
{
    // disp counts a frame only in state 8 and only when both timings can be read, so the count can
    // be 0. The divisor is then 1, while the line below still prints the real count.
    const int32_t frames = stats.frames > 0 ? stats.frames : 1;
    prj::print("delay: %d/%d, max time: %d(C:%d D:%d F:%d)\n", stats.slow_frames, stats.frames,
               static_cast<int32_t>(stats.max_sum), static_cast<int32_t>(stats.max_ctrl),
               static_cast<int32_t>(stats.max_disp), static_cast<int32_t>(stats.max_frame));
    prj::print("\tavr time: %d(C:%d D:%d)\n", static_cast<int32_t>((stats.ctrl_total + stats.disp_total) / frames),
               static_cast<int32_t>(stats.ctrl_total / frames), static_cast<int32_t>(stats.disp_total / frames));
}

namespace {

// Kinds 4, 5 and 6 share one name, so the log does not tell the three draws apart.
const char* result_kind_name(int32_t kind)
{
    switch (kind) {
    case 0: return "knock-out";
    case 1: return "perfect";
    case 2: return "time up";
    case 3: return "ring out";
    case 4:
    case 5:
    case 6: return "draw";
    default: return "none";
    }
}

// One line per judged round: how it ended, who won, both fighters' vitality and a checksum of
// both fighters' root positions and vitality, so that two runs of the same pads can be compared.
void log_round_judged(VsWorld* world, const VersusState* versus, const RoundState* round)
{
    // A 32-bit FNV-1a hash over the raw bytes, wrapping on overflow. The order is fixed: position
    // and then vitality of side 0, then the same for side 1. Changing the order or the types makes
    // new logs incomparable with old ones.
    uint32_t sum = 2166136261u;
    auto add = [&](const void* data, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) sum = (sum ^ static_cast<const uint8_t*>(data)[i]) * 16777619u;
    };
    for (int32_t side = 0; side < 2; ++side) {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        const float* pos = world->root_position(side);
        // A missing position goes in as three zeros, so each side always adds 12 bytes of position
        // and 2 of vitality, 28 bytes in all.
        add(pos ? pos : zero, sizeof(zero));
        const int16_t life = world->vitality(side);
        add(&life, sizeof(life));
    }
    prj::print("judge: round %d: %s, winner %d, vitality %d %d, checksum %08x\n", versus->get_round_number(),
               result_kind_name(round->get_result_kind()), round->get_round_winner(), world->vitality(0),
               world->vitality(1), sum);
}

}  // namespace

// Runs once, in state 9. The result itself was already worked out by judge_round in state 8; this
// step logs it, marks the loser, closes the scores, starts the judge display and moves to state
// 10.
void TaskGameVs::judge()
{
    VsWorld* world = vs_world();
    TraceRecorder* recorder = versus ? versus->get_trace_recorder() : nullptr;
    if (recorder) recorder->count_frame();
    const RoundState* round = versus ? versus->get_round_state() : nullptr;
    if (round) log_round_judged(world, versus, round);
    if (round && round->get_round_winner() != kSideNone) world->mark_round_lost(other_of(round->get_round_winner()));
    game_score_round_end();
    if (decided) game_score_match_end();
    // The platform's win and item layer hooks give no objects here.
    if (recorder) {
        uint8_t flag = decided;
        // The playback may change the flag through the pointer, and what comes back replaces
        // decided. That value later chooses between the next round and the winner phase in state
        // 12.
        trace_play_judge(&flag);
        decided = flag;
    }
    hook_call(9, nullptr);
    start_child_task(&judge_task, this, "DISP_JUDGE");
    state = 10;
    wait = kJudgeWait;
    print_stats();
    if (get_play_mode() == kPlayModeChallenge) lc_disp_advance();
}

// The match as a state machine, called once per control step: 1 preparation, 2 to 5 intro scenes,
// 6 round start, 7 round intro, 8 fight, 9 and 10 judging, 11 and 12 short replay, then back to 6
// or on to 15. States without a case here go to step_end_state. Fall-through cases pass straight
// on when there is nothing to wait for, and a return ends the step.
bool TaskGameVs::step_state()
{
    VsWorld* world = vs_world();
    TraceRecorder* recorder = versus ? versus->get_trace_recorder() : nullptr;
    switch (state) {
    case 1:
        prepare();
        if (state != 2) return false;
        [[fallthrough]];
    case 2: {
        skip_lock = 0;
        hook_call(2, nullptr);
        const bool intro = versus && versus->intro();
        if (intro) {
            const int32_t variant = recorder ? trace_get_stage_variant() : 255;
            auth_stage_scene_start(&stage_scene, get_stage_number(), variant);
        }
        // The player's own side enters first. Without a VersusState there is no such side, and
        // states 4 and 5 skip any side that is not below 2.
        first_entry = versus ? versus->get_player_side() : kSideNone;
        second_entry = other_of(first_entry);
        world->set_control_mode(1);
        if (intro && versus) {
            const int32_t special = versus->get_dan_match();
            if (special == 1 && !is_cs_term_state()) layouts[1] = dan_open_opening_layer();
            // For these dan matches the intro cannot be skipped for the first 120 control steps.
            // The opening layer is kept in slot 1, which state 5 frees.
            if (special >= 1 && special <= 4) {
                skip_lock = 1;
                skip_lock_timer = kSkipLockTime;
            }
        }
        if (get_play_mode() == kPlayModeChallenge) {
            if (lc_step_exists()) {
                skip_lock = 1;
                skip_lock_timer = kSkipLockTime;
            }
            lc_disp_show_head();
        }
        // Cleared once per match, so that a skip in an earlier match does not suppress the entry
        // scenes of this one.
        intro_skipped = 0;
        state = 3;
        return false;
    }
    case 3:
        // The wait screen stays up until the scene really plays, which hides its loading.
        if (stage_scene.is_play_started()) {
            close_wait_screen();
            effect_command_by_id(2, 0, 1);
        }
        // The skip only ends the scene; the state moves on once the scene task is no longer alive.
        if (check_intro_skip()) kill_task(&stage_scene);
        if (scene_alive(&stage_scene)) return false;
        hook_call(3, nullptr);
        start_entry_scene(this, first_entry);
        state = 4;
        [[fallthrough]];
    case 4:
        if (first_entry < 2) {
            TaskGameVsAuth3D* scene = &entry_scene[first_entry];
            if (scene->is_play_started()) {
                close_wait_screen();
                effect_command_by_id(2, 0, 2);
            }
            if (check_intro_skip()) kill_task(scene);
            if (scene_alive(scene)) return false;
        }
        start_entry_scene(this, second_entry);
        state = 5;
        [[fallthrough]];
    case 5:
        if (second_entry < 2) {
            TaskGameVsAuth3D* scene = &entry_scene[second_entry];
            if (scene->is_play_started()) {
                // The first fighter is placed inactive only when the second scene has begun to
                // play, so the first one's own scene is not disturbed.
                if (first_entry < 2) world->place(first_entry, start_record(2, 0));
                close_wait_screen();
                effect_command_by_id(2, 0, 2);
            }
            if (check_intro_skip()) kill_task(scene);
            if (scene_alive(scene)) return false;
        }
        // From here the intro is over, whether the scenes played, were skipped or did not exist.
        // The wait screen is closed again below for the case in which no scene ever started.
        first_entry = second_entry = kSideNone;
        for (int32_t slot = 1; slot <= 2; ++slot) {
            aet_free_object(layouts[slot]);
            layouts[slot] = 0;
        }
        stop_sound_ports_1_4();
        close_wait_screen();
        effect_command_by_id(2, 0, 0);
        // Done here and not in state 6, because state 6 is entered again for each further round.
        game_score_match_start();
        hook_call(4, nullptr);
        state = 6;
        if (online_match()) {
            sync_io_next_round(false);
            start_fade(4, kOnlineFadeFrames, false);
        }
        [[fallthrough]];
    case 6:
        // An online round starts once the exchange runs in lock-step (or has failed).
        if (online_match() && !sync_io_failed() && !sync_io_is_active()) {
            // While connected, the start of the round is asked for again on each step until the
            // exchange is active. If it has failed, the round starts without it, so a lost partner
            // cannot hold the match here.
            if (sync_io_connected()) sync_io_begin_round();
            return false;
        }
        start_round();
        return false;
    case 7:
        gamecam_update();
        world->set_control_mode(3);
        // The recorder counts one frame per control step from here through state 10, judge
        // included, so its frame count has no gap within a round.
        if (recorder) recorder->count_frame();
        if (wait > 0) return false;
        world->set_control_mode(4);
        hook_call(6, nullptr);
        // Recording starts in the step that hands control to the players, so the round intro is
        // not part of the short replay.
        short_replay_set_record();
        sound_stream_fade(0, -30, 60);
        state = 8;
        return false;
    case 8: {
        gamecam_update();
        if (recorder) recorder->count_frame();
        if (!versus) return false;
        versus->count_fight_frame();
        RoundState* round = versus->get_round_state();
        // The clock ticks before the time-up test, so the step in which the time runs out is also
        // the one that ends the round.
        round->tick();
        if (round->get_time_left() == kTimeWarning) hook_call(7, nullptr);
        const bool free0 = world->is_free(0);
        const bool free1 = world->is_free(1);
        // While both fighters are free only the clock can end the round. Damage is then locked for
        // everyone before the vitality is read for judging. When one side is no longer free, the
        // round goes to judging at once, whatever the clock shows.
        if (free0 && free1) {
            if (!round->is_time_up()) return false;
            world->damage_lock_all();
        }
        hook_call(8, nullptr);
        // A non-zero result means that this round settled the match; state 12 acts on it after the
        // replay.
        decided = versus->judge_round(free0, free1, world->is_down(0), world->is_down(1), world->vitality(0),
                                      world->vitality(1));
        restore_music();
        state = 9;
        return false;
    }
    case 9:
        gamecam_update();
        judge();
        return false;
    case 10:
        gamecam_update();
        if (recorder) recorder->count_frame();
        if (wait > 0) return false;
        aet_free_object(layouts[4]);
        layouts[4] = 0;
        gamecam_stop_auth3d();
        reset_training_displays();
        // Puts the fighters back into the control mode of the intro before the replay takes them
        // over.
        world->set_control_mode(1);
        if (recorder) trace_capture_round_end();
        state = 11;
        hook_call(10, nullptr);
        return false;
    case 11: {
        hook_call(11, nullptr);
        effect_clear_all();
        camera_reset();
        if (versus) {
            const RoundState* round = versus->get_round_state();
            // The replay begins from the lives the round started with, so the fighters are put
            // back to these before the playback is set up.
            world->round_start(versus->get_player_kind(0), versus->get_player_kind(1), round->get_life(0),
                               round->get_life(1));
        }
        wait = kReplayWait;
        short_replay_set_play_plain();
        start_child_task(&replay, this, "DISP_REPLAY");
        stop_rob_sounds();
        state = 12;
        return false;
    }
    case 12: {
        // While the layer in slot 2 is still running no cut is accepted, not even for a broken
        // online exchange.
        const bool layer_runs = !aet_object_wait_over(layouts[2]);
        if (versus && !layer_runs) {
            bool cut = false;
            switch (versus->get_match_kind()) {
            case 0:
                if (versus->get_run_kind() != 2) cut = skip_pressed(versus->get_player_side());
                break;
            // With the match decided only the winner may cut the replay; after any other round, or
            // without a winning side, either player may.
            case 1:
                if (decided && versus->get_winner_side() < 2) cut = skip_pressed(versus->get_winner_side());
                else cut = skip_pressed(0) || skip_pressed(1);
                break;
            case 2: cut = (is_pad_enabled(0) && skip_pressed(0)) || (is_pad_enabled(1) && skip_pressed(1)); break;
            default: break;
            }
            // An inactive exchange cuts the replay at once. A press counts only from wait 179 on:
            // state 11 sets 240, so that is 61 control steps after it.
            if (online_match()) cut = !sync_io_is_active() || (wait <= kOnlineReplayCut && cut);
            if (cut) {
                wait = 0;
                short_replay_reset();
            }
        }
        if (short_replay_get_state() != 0) return false;
        kill_task(&replay);
        if (recorder) trace_capture_replay_length();
        hook_call(12, nullptr);
        // A decided match goes to state 15 and the winner phase. Otherwise the round number is
        // raised before state 6, as start_round uses it for the field state.
        if (decided) {
            start_fade(4, 44, true);
            state = 15;
            winner_step = 0;
            if (online_match() && sync_io_local_side() < 2) sync_io_next_round(true);
        } else {
            if (versus) versus->next_round();
            state = 6;
            if (online_match()) {
                sync_io_next_round(false);
                start_fade(4, kOnlineFadeFrames, false);
            }
        }
        return false;
    }
    default: return step_end_state(this);
    }
}

// ---- display -----------------------------------------------------------------------------

bool TaskGameVs::dest()
{
    // Clean-up for a match that can be closed in any state. It does not look at how far the match
    // got but releases, kills and frees everything that init, prepare and the rounds may have
    // started.
    icrw_info_stop_game_start();
    icrw_info_reset_dan(0);
    icrw_info_reset_dan(1);
    icrw_reset_request(0);
    icrw_reset_request(1);
    game_talk_destroy();
    reset_training_displays();
    gamecam_end();
    play_info_close();
    for (int32_t port = 0; port < 3; ++port) stop_sound_stream(port);
    restore_music();
    set_clear_color_argb(0xff000000u);
    vs_world()->close();
    close_stage_task();
    short_replay_clear();
    kill_task(&round_no);
    kill_task(&judge_task);
    kill_task(&replay);
    kill_task(&winner);
    kill_task(continue_disp);
    kill_task(&game_over);
    for (TaskGameVsAuth3D* scene : {&entry_scene[0], &entry_scene[1], &winner_scene, &game_over_scene, &leave_scene,
                                    &stage_scene})
        kill_task(scene);
    free_layouts();
    winner.free_objects();
    if (TraceRecorder* recorder = versus ? versus->get_trace_recorder() : nullptr) {
        // The recorder closes the match before it is reset, while its data is still there.
        recorder->end_match();
        recorder->reset();
    }
    camera_reset();
    effect_command_by_id(2, 0, 0);
    kill_task(get_game_vs2d_task());
    mkvideo_close_all();
    shadow_set_self_shadow(true);
    match_special_release();
    platform_notices_lower();
    match_sets_release();
    ai_files_release();
    // The object outlives the task, so the state is moved past the ranges that queries such as
    // game_vs_is_in_round and game_vs_is_winner_done compare with. It must not stay at, say, 8,
    // which would still read as a fight.
    state = 26;
    join_request = 0;
    robs = nullptr;
    return true;
}

void TaskGameVs::disp()
{
    // This also leaves out the timing figures, so frames drawn while screenshots are enabled are
    // not counted.
    if (is_screenshot_enabled()) return;
    uint32_t frame_usec = 0;
    uint32_t vsync_usec = 0;
    // Both times must be readable; otherwise neither the statistics nor the slow frame mark use
    // them.
    const bool measured = ktgl_get_frame_time_usec(&frame_usec) && ktgl_get_vsync_time_usec(&vsync_usec);
    if (state == 8 && measured) {
        const uint64_t c = get_ctrl_time(false);
        const uint64_t d = get_disp_time(false);
        stats.ctrl_total += c;
        stats.disp_total += d;
        ++stats.frames;
        if (frame_usec > stats.max_frame) stats.max_frame = frame_usec;
        // The control and display maxima belong to the frame with the largest sum and are not
        // separate peaks. max_frame above is kept on its own and may come from another frame.
        if (c + d > stats.max_sum) {
            stats.max_sum = c + d;
            stats.max_ctrl = c;
            stats.max_disp = d;
        }
        // Slow means at least 5 percent over the display interval. With an interval of 16667
        // microseconds the limit is 17500.35, so 17501 counts as slow and 17500 does not.
        if (frame_usec * 100 >= vsync_usec * 105u) ++stats.slow_frames;
    }
    // The developer overlay: a slow load meter, a slow frame.
    const bool slow_meter = get_frame_time(false) > 30000;
    // Uses the same limit as the statistics but applies in every state, not only during the fight.
    const bool slow_frame = measured && frame_usec * 100 >= vsync_usec * 105u;
    const TraceRecorder* recorder = versus ? versus->get_trace_recorder() : nullptr;
    const bool foreign_trace = recorder && !recorder->is_version_ok();
    // With nothing to report the font and print objects are not set up at all.
    if (!slow_meter && !slow_frame && !foreign_trace) return;
    app::PrintGCFont font;
    font.setFont(1);
    font.setSize(24.0f);
    app::PrintGC gc;
    gc.font = &font;
    gc.color[0] = 0x00;
    gc.color[1] = 0x00;
    gc.color[2] = 0xFF;
    gc.color[3] = 0xFF;
    if (slow_meter) {
        // The two marks have their own places, x 36 and x 60 on the same line, so both can be
        // shown at once.
        gc.cursor_x = gc.line_x = 36.0f;
        gc.cursor_y = gc.line_y = 50.0f;
        gc.printf_flags(0, "%s", "\u25CF");
    }
    if (slow_frame) {
        gc.cursor_x = gc.line_x = 60.0f;
        gc.cursor_y = gc.line_y = 50.0f;
        gc.printf_flags(0, "%s", "\u25C6");
    }
    if (foreign_trace) {
        // A played-back trace of another version: print font 56 of the global printer.
        print_set_font(56);
        print_set_color(0xFF00FF00u);
        print_locate(0.0f, 74.0f, 9);
        print_printf("%s", ".");
    }
}

void create_game_vs_task() { create_game_vs(); }
// A game still in progress when the module stops (the mode manager runs no mode's destroy step
// then) is freed with the versus task, so that the module heap is empty at the end.
void destroy_game_vs_task()
{
    // The task goes first because it holds a borrowed VersusState pointer; after this call no
    // query can reach that state through it.
    destroy_game_vs();
    destroy_game_sequence();
    destroy_kept_game_sequence();
}
