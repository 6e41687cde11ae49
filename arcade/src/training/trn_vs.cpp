// The training versus "TRN_VS".
#include "arcade/src/training/trn_vs.h"

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/ai/ai_setup.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/item/equip_rules.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/match/play_record.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage_start_angles.h"
#include "arcade/src/stage/stage_task.h"
#include "arcade/src/training/training_start.h"
#include "arcade/src/training/training_systems.h"
#include "arcade/src/training/trn_ai.h"
#include "arcade/src/training/trn_cmd_file.h"
#include "arcade/src/training/trn_cmn_2d.h"
#include "arcade/src/training/trn_frame_disp.h"
#include "arcade/src/training/trn_input_hist.h"

namespace {

// One task object, held here, runs the training fight. prepare_training_vs fills in sides,
// characters and stage before start_training_vs starts it; init then returns false until the
// stage, the 2D sets, the command file and the AI files of kinds 0 and 2 are in, and enters the
// fighters. ctrl goes from state 0 to 1 and rests there until training_vs_reset sets state 2,
// which leads through the wait to the fight (4) and to the countdown (5). dest releases what init
// loaded and puts the run's fields back.
TaskTrnVs* g_vs = nullptr;

constexpr uint32_t kTrnSpriteSet = 618;
constexpr uint32_t kTrnLayoutSet = 522;
constexpr uint32_t kPlateLayoutSet = 241;
// Stage numbers 0 to 40 are accepted; prepare_training_vs replaces any other with 39.
constexpr int32_t kTrnVsStages = 41;

RobStartPos full_start()
{
    RobStartPos pos;
    // The 2 is a placeholder for init, which overwrites it with the side's dummy flag.
    pos.kind = 2;
    pos.active = 1;
    pos.start_option = 0;
    pos.x = pos.y = pos.z = 0.0f;
    pos.facing = 0;
    pos.vitality = kTrnFullVitality;
    return pos;
}

// The player's items when the player record has them: the owned-items check of the colour slot
// decides between the selection it fills and the set stored in the record.
void trn_equip_player_items(RobManagement* robs, int32_t side, int32_t colour)
{
    ItemMain* items = get_item_main();
    const PlayerRecord* record = items ? items->get_player_record(side) : nullptr;
    // Without a stored record or a card the fighter keeps what entry_rob gave it.
    if (!robs || !record || !record->has_card) return;
    const int32_t slot = colour == 1 ? 1 : 0;
    uint16_t selection[kItemIdListLength] = {};
    const uint16_t* chosen = equip_check_owned(slot, record, selection) ? selection : record->equipment[slot];
    // The ids are widened from 16 to 32 bits because equip_items gets an int32_t list.
    int32_t ids[kItemIdListLength];
    for (int32_t i = 0; i < kItemIdListLength; ++i) ids[i] = chosen[i];
    robs->equip_items(side, ids, record);
}

}  // namespace

void create_trn_vs_task()
{
    // A second call keeps the existing object, so pointers from get_trn_vs_task stay valid until
    // the destroy call.
    if (!g_vs) g_vs = new TaskTrnVs();
}

void destroy_trn_vs_task()
{
    delete g_vs;
    g_vs = nullptr;
}

TaskTrnVs* get_trn_vs_task() { return g_vs; }

void prepare_training_vs(int32_t stage, int32_t player_side, bool field_flag)
{
    TaskTrnVs* t = g_vs;
    if (!t) return;
    const GameSequence* game = get_game_sequence();
    // This side picks the command file, which init requests and dest releases by the same value,
    // so it must not change during a run.
    t->entry_side = game ? game->get_entry_side() : 0;
    t->player_side = player_side;
    t->partner_side = player_side == 0 ? 1 : 0;
    for (int32_t side = 0; side < 2; ++side) {
        // A side without a character chosen (the dummy of command training) fights as character
        // 20 in costume 0: character 21 would be refused by the fighter manager. The tutorial's
        // menu step chooses its dummy for a side not in the game.
        const bool chosen = game && game->get_chara(side) >= 0 && game->get_chara(side) <= 20;
        t->chara[side] = chosen ? game->get_chara(side) : 20;
        t->costume[side] = chosen ? game->get_costume(side) : 0;
        t->colour[side] = chosen ? game->get_color(side) : 0;
        t->is_dummy[side] = side != player_side ? 1 : 0;
        t->start[side] = full_start();
    }
    t->field_flag = field_flag ? 1 : 0;
    // Clearing loaded makes the next init request everything again; setup_done makes the next
    // reset open the displays again.
    t->loaded = t->setup_done = 0;
    t->state = 0;
    t->stage_number = stage >= 0 && stage < kTrnVsStages ? stage : 39;
    // Must come after the sides are set above, since it passes partner_side and player_side on to
    // the gauges.
    set_training_recover(true, true);
    t->wait_count = t->free_count = 0;
    t->kind = 3;
    open_wait_screen();
    open_tips();
}

void start_training_vs()
{
    if (g_vs) start_task_pri(g_vs, "TRN_VS", 2);
}

void close_training_vs()
{
    if (g_vs) kill_task(g_vs);
}

// State 0 also holds before the task is started and after dest, so true does not prove that a load
// is under way.
bool is_training_vs_preparing() { return g_vs && g_vs->state == 0; }

int32_t get_training_vs_player_index() { return g_vs && g_vs->is_dummy[0] ? 1 : 0; }

void set_training_start_point(int32_t side, const float* point, uint16_t angle)
{
    // The point must hold three floats. init rewrites both start positions when its loads are
    // done, so a point set before that is lost.
    if (!g_vs || side < 0 || side > 1 || !point) return;
    RobStartPos& s = g_vs->start[side];
    s.x = point[0];
    s.y = point[1];
    s.z = point[2];
    // The unsigned angle keeps its bits as a signed one: 49152 becomes -16384.
    s.facing = int16_t(angle);
}

void set_training_start_option(int32_t side, uint8_t value)
{
    if (g_vs && side >= 0 && side <= 1) g_vs->start[side].start_option = value;
}

void set_training_recover(bool partner, bool player)
{
    TaskTrnVs* t = g_vs;
    if (!t) return;
    // The comparison needs the old flags, so they are stored after it. Repeating the current
    // setting refills nothing and leaves the gauges alone; changing one side's flag refills both
    // fighters.
    if (uint8_t(partner) != t->recover_partner || uint8_t(player) != t->recover_player) {
        if (RobManagement* robs = get_rob_management()) {
            for (int32_t side = 0; side < 2; ++side)
                if (RobImpl* rob = robs->get_rob(side)) rob->vitality = kTrnFullVitality;
        }
        reset_trn_gauges();
    }
    t->recover_partner = partner ? 1 : 0;
    t->recover_player = player ? 1 : 0;
    set_trn_gauge_keep_trail(t->partner_side, partner);
    set_trn_gauge_keep_trail(t->player_side, player);
}

void training_vs_reset()
{
    TaskTrnVs* t = g_vs;
    if (!t) return;
    if (RobManagement* robs = t->rob_management) {
        // The fighter's present control kind is saved into its start record first, so that a kind
        // changed since entry survives the reset instead of going back to init's dummy flag.
        for (int32_t side = 0; side < 2; ++side)
            if (RobImpl* rob = robs->get_rob(side)) t->start[side].kind = rob->control_kind;
        robs->reset_controllers();
        robs->set_start_positions(&t->start[0], &t->start[1]);
        robs->set_control_mode(2);
        t->state = 2;
        t->wait_count = 0;
        gamecam_set_mode(1);
        // The camera gets the midpoint of the two starts: x of -1 and 3 gives 1.
        gamecam_reset_for_round((t->start[0].x + t->start[1].x) / 2.0f, (t->start[0].z + t->start[1].z) / 2.0f);
    }
    // The displays open on the first reset of a run; later resets skip this block and do just the
    // clearing below it.
    if (!t->setup_done) {
        set_stage_effect_flags(1, 1);
        show_trn_gauges(t->kind == 0);
        switch (t->kind) {
        case 0: open_trn_cmn_2d(true, true, uint32_t(t->partner_side), 2); break;
        // For kind 2 exactly one of the first two flags is true: the first for a player on side 0,
        // the second on side 1.
        case 2: open_trn_cmn_2d(t->player_side != 1, t->player_side == 1, uint32_t(t->partner_side), 2); break;
        default: open_trn_cmn_2d(false, false, 2, 2); break;
        }
        play_info_start(4, 0, 0, t->chara[0], t->chara[1]);
        open_frame_displays(1);
        start_game_yoke_disp();
        close_wait_screen();
        t->setup_done = 1;
    }
    reset_trn_gauges();
    clear_hit_hist();
    effect_clear_all();
    for (int32_t port = 2; port <= 4; ++port) stop_sound_port(port);
    trn_ai_reset_all();
}

bool TaskTrnVs::init()
{
    state = 0;
    setup_done = 0;
    set_training_recover(true, true);
    wait_count = free_count = 0;
    kind = get_training_kind();
    const bool with_ai = kind == 0 || kind == 2;
    if (!loaded) {
        // A true result leaves loaded at 0, so the next call tries to open the stage again before
        // anything else is requested.
        if (open_stage_task("STAGE", 0)) return false;
        request_stage(stage_number);
        set_stage_effect_flags(0, 1);
        loaded = 1;
        spr_load_set(kTrnSpriteSet);
        aet_load_set(kTrnLayoutSet);
        if (with_ai) {
            ai_clear_all();
            ai_setup_by_type(partner_side, 31, chara[partner_side]);
            ai_files_request();
        }
        request_load_trncmd_file(entry_side, chara[entry_side]);
        return false;
    }
    // Each set's file is checked as its read ends, every frame, so that a refused one ends the run
    // then and not once the stage is in; the sets are still polled in their order behind the
    // stage, which is what makes them ready.
    spr_check_set_read(kTrnSpriteSet);
    aet_check_set_read(kTrnLayoutSet);
    if (is_stage_loading() || spr_is_set_loading(kTrnSpriteSet) || aet_is_set_loading(kTrnLayoutSet)) return false;
    if (with_ai && ai_files_loading()) return false;
    if (is_trncmd_file_loading()) return false;
    // The files were needed until here for loading; dest releases again for the same kinds.
    if (with_ai) ai_files_release();

    field_coli_set_state(field_flag ? 1 : 0);
    effect_command_by_id(2, 2, field_flag ? 2 : 3);
    TaskRobLoad::start();
    const float* points = get_stage_start_positions();
    const uint16_t* angles = get_stage_start_angles();
    for (int32_t side = 0; side < 2; ++side) {
        RobStartPos& s = start[side];
        // The whole record is rebuilt, then the stage's own point and angle are laid over it. The
        // points are packed in threes, so side 1 reads elements 3 to 5. If the stage gives none,
        // the fighter starts at the origin.
        s = full_start();
        s.kind = is_dummy[side];
        if (points) {
            s.x = points[side * 3];
            s.y = points[side * 3 + 1];
            s.z = points[side * 3 + 2];
        }
        if (angles) s.facing = int16_t(angles[side]);
    }
    rob_management = get_rob_management();
    if (rob_management) {
        for (int32_t side = 0; side < 2; ++side) {
            // Entry uses a copy with active at 0, while the stored record keeps 1 for the
            // set_start_positions call of a later reset.
            RobStartPos entry = start[side];
            entry.active = 0;
            rob_management->entry_rob(chara[side], &entry, costume[side]);
        }
        // Equipping comes after both fighters are entered, and covers the player's side alone.
        trn_equip_player_items(rob_management, player_side, colour[player_side]);
        rob_management->reset_controllers();
    }
    camera_reset();
    gamecam_start(false);
    open_input_history_for(player_side);
    const float view[3] = {2.0f, 2.0f, 2.0f};
    const float interest[3] = {10.0f, 10.0f, 10.0f};
    camera_set_view_point(view);
    camera_set_interest(interest);
    return true;
}

bool TaskTrnVs::ctrl()
{
    RobManagement* robs = rob_management;
    switch (state) {
    case 0:
        // State 0 holds until the fighter task runs, because the AI binding below needs the
        // fighters from get_rob.
        if (!robs || !robs->is_rob_task_running() || is_stage_loading()) break;
        set_frame_disp_player(0, false);
        set_frame_disp_player(1, false);
        set_yoke_disp_enable(false);
        set_hit_hist_enabled(true);
        trn_ai_bind(player_side, robs->get_rob(player_side));
        trn_ai_bind(partner_side, robs->get_rob(partner_side));
        set_task_multi_step(this, 1);
        close_tips();
        state = 1;
        break;
    case 2:
        gamecam_update();
        // The wait ends on the sixth call after a reset; that same call falls through states 3 and
        // 4, so control mode 4 is set and the fight checks begin at once.
        if (++wait_count > 5) state = 3;
        if (state != 3) break;
        [[fallthrough]];
    case 3:
        if (robs) robs->set_control_mode(4);
        state = 4;
        [[fallthrough]];
    case 4:
        gamecam_update();
        if (!robs) break;
        for (int32_t side = 0; side < 2; ++side) {
            const bool recover = side == partner_side ? recover_partner : recover_player;
            RobImpl* rob = robs->get_rob(side);
            // Vitality is refilled when the side's combo count is below 1, so damage stays visible
            // while a combo is counted.
            if (recover && rob && robs->get_combo_count(side) < 1) rob->vitality = kTrnFullVitality;
        }
        // One fighter that is not free is enough to leave state 4, and the refill above stops with
        // it.
        if (!robs->is_rob_free(0) || !robs->is_rob_free(1)) {
            free_count = 0;
            state = 5;
        }
        break;
    case 5:
        gamecam_update();
        // Request number one comes on the 181st call in this state and repeats on each later call
        // until training_vs_reset sets state 2.
        if (++free_count > 180) request_training_reset_position();
        break;
    default:
        break;
    }
    // The task does not end by itself; close_training_vs kills it.
    return false;
}

bool TaskTrnVs::dest()
{
    set_task_multi_step(this, 0);
    close_trn_cmn_2d();
    close_game_yoke_disp();
    close_frame_displays();
    play_info_close();
    close_trn_hud();
    gamecam_end();
    // The fighters' tasks are closed through the pointer before it is dropped.
    if (rob_management) rob_management->close_rob_tasks();
    rob_management = nullptr;
    release_trncmd_file(entry_side);
    // This must test the kind that init read, so the field goes back to 3 further down.
    if (kind == 0 || kind == 2) {
        ai_stop_brains();
        ai_files_release();
    }
    // Objects made from the layout set are freed before the set they draw on is unloaded.
    aet_free_set_objects(kTrnLayoutSet);
    aet_unload_set(kTrnLayoutSet);
    spr_unload_set(kTrnSpriteSet);
    aet_free_set_objects(kPlateLayoutSet);
    close_stage_task();
    TaskRobLoad::reset_requests();
    TaskRobLoad::end();
    camera_reset();
    state = 0;
    setup_done = 0;
    set_training_recover(true, true);
    wait_count = free_count = 0;
    kind = 3;
    return true;
}
