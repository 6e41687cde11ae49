// The select-screen sequencer.
#include "arcade/src/select/selector.h"

#include <cstring>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/card/operator_settings.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/sel_common.h"
#include "arcade/src/select/select_systems.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "cs/online/online.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/information.h"
#include "port/module_entry.h"

namespace {

// Sequences the select screens: character select, then stage select when both sides have entered,
// then closing. The static calls act on one shared selector object; open clears the entry flags
// and starts its task, and ctrl walks through the states, often several in one tick by falling
// through. Players join through player_entered while entries_open is set, and ctrl_chara_phase
// hands them to the character screen on a later tick. A cancel or a finished choice leads to state
// 17, which asks the screens to close, and state 18 waits until they are gone.
TaskSelector* g_selector = nullptr;

constexpr const char* kSelectMusic = "rom/sound/bgm/kovra_bgm_sel.adx";
// The character number that stands for no choice: a side whose game sequence value is 21 gets a
// cursor, while another value is taken as preset.
constexpr int32_t kNone = 21;

// The sprite set and layout set of each pair (4:3, wide).
struct SetPair {
    uint32_t sprite[2];
    uint32_t layout[2];
};
constexpr SetPair kSets[3] = {{{38, 38}, {275, 275}}, {{350, 353}, {301, 304}}, {{324, 324}, {274, 274}}};

// The choice is made anew on each call, so sel_wide_screen must give the same answer from init to
// dest, or dest would unload other sets than those loaded.
uint32_t sprite_set(int32_t pair) { return kSets[pair].sprite[sel_wide_screen() ? 1 : 0]; }
uint32_t layout_set(int32_t pair) { return kSets[pair].layout[sel_wide_screen() ? 1 : 0]; }

bool valid(int32_t side) { return side == 0 || side == 1; }

bool stage_select_allowed()
{
    // Play mode 4 follows its own option; the other modes follow the operator setting.
    if (get_play_mode() == 4) return get_play_mode_option3() != 0;
    return get_setting_value(&get_operator_settings()[WRAP_ALLOW_STAGE_SELECT]) != 0;
}

}  // namespace

void create_selector_task()
{
    if (!g_selector) g_selector = new TaskSelector;
}

void destroy_selector_task()
{
    delete g_selector;
    g_selector = nullptr;
}

TaskSelector* get_selector_task() { return g_selector; }

void play_select_bgm()
{
    SoundStreamInfo info;
    // Music already playing on stream 0 is left running, so both paths into the screens can call
    // this without restarting the track.
    if (sound_stream_is_busy(0) && get_sound_stream_info(&info, 0) && std::strcmp(info.name.c_str(), kSelectMusic) == 0)
        return;
    play_sound_stream(0, kSelectMusic, false);
}

void TaskSelector::open()
{
    if (!g_selector) return;
    // The flags are cleared before the task starts, so a player can enter from this moment, even
    // while the sets are still loading.
    g_selector->entries_open = 1;
    std::memset(g_selector->entered, 0, sizeof g_selector->entered);
    std::memset(g_selector->decided, 0, sizeof g_selector->decided);
    g_selector->preset_both = 0;
    start_task(g_selector, "SELECTOR");
}

void TaskSelector::close() { kill_task(g_selector); }

bool TaskSelector::can_enter(int32_t side)
{
    // A side can enter once per run; entered stays set until open or dest clears it.
    return g_selector && valid(side) && g_selector->entries_open && !g_selector->entered[side];
}

bool TaskSelector::player_entered(int32_t side)
{
    if (!can_enter(side)) return false;
    g_selector->entered[side] = 1;
    return true;
}

void TaskSelector::player_decided(int32_t side)
{
    // A decision from a side that has not entered is dropped.
    if (g_selector && valid(side) && g_selector->entries_open && g_selector->entered[side]) g_selector->decided[side] = 1;
}

bool TaskSelector::player_done(int32_t side)
{
    if (!g_selector || !valid(side) || !is_task_alive(&g_selector->chara)) return false;
    const TaskSelCursor& cursor = g_selector->chara.cursor;
    return cursor.is_active(side) && cursor.is_decided(side);
}

bool TaskSelector::all_done()
{
    if (!g_selector || !is_task_alive(&g_selector->chara)) return false;
    const TaskSelCursor& cursor = g_selector->chara.cursor;
    // With no active cursor the result is false, so an empty screen does not count as done.
    bool any = false;
    for (int32_t side = 0; side < 2; ++side) {
        if (!cursor.is_active(side)) continue;
        any = true;
        if (!cursor.is_decided(side)) return false;
    }
    return any;
}

bool TaskSelector::get_result_flag() { return g_selector && g_selector->cancelled; }

int32_t TaskSelector::get_chara(int32_t side)
{
    return g_selector && valid(side) ? g_selector->chara.sides[side].chara : kNone;
}

int32_t TaskSelector::get_select_value(int32_t side, int32_t which)
{
    const SelCostumeChoice* c = get_sel_costume_choice(side);
    if (!c) return 0;
    return which == 1 ? c->costume_sub : c->costume_main;
}

int32_t TaskSelector::get_player_select(int32_t side)
{
    const SelCostumeChoice* c = get_sel_costume_choice(side);
    return c ? c->use_sub : 0;
}

int32_t TaskSelector::get_select_extra(int32_t) { return 0; }

// After preselect_random this is the random stage until the stage cursor overwrites it, so it is
// also the result when stage select is skipped.
int32_t TaskSelector::get_stage() { return g_selector ? g_selector->stage.selection : 0; }

bool TaskSelector::cancel_confirmed() { return chara.cancel_confirmed() || stage.cancel_confirmed(); }

bool TaskSelector::init()
{
    // Loading is only requested here; state 0 of ctrl polls until the three pairs are ready.
    for (int32_t pair = 0; pair < 3; ++pair) {
        spr_load_set(sprite_set(pair));
        aet_load_set(layout_set(pair));
    }
    cancelled = 0;
    state = 0;
    return true;
}

bool TaskSelector::ctrl_chara_phase()
{
    const GameSequence* game = get_game_sequence();
    bool preset[2] = {false, false};
    // Repeated on each tick of the phase, so a side that enters late is picked up while the
    // character screen is already running.
    for (int32_t side = 0; side < 2; ++side) {
        if (!entered[side]) continue;
        const int32_t picked = game ? game->get_chara(side) : kNone;
        if (picked == kNone) {
            chara.activate_side(side);
        } else {
            chara.preset_side(side, picked, game->get_color(side));
            preset[side] = true;
        }
        if (decided[side]) chara.mark_partner(side);
    }
    switch (state) {
    case 2:
        // With both characters known the screen is never started; the next tick passes through 5
        // and 6 and reports the phase as done. With one preset side the screen still opens for the
        // other.
        if (preset[0] && preset[1]) {
            preset_both = 1;
            state = 5;
            return false;
        }
        close_wait_screen();
        play_select_bgm();
        start_task(&chara, "SEL_CHARA");
        state = 3;
        [[fallthrough]];
    case 3:
        if (!chara.is_selecting()) return false;
        state = 4;
        [[fallthrough]];
    case 4:
        // cancelled makes this fire once. The return leaves the closing work of state 17 to the
        // next tick of ctrl.
        if (!cancelled && cancel_confirmed() && !module_option_home_console()) {
            play_cancel_sound();
            cancelled = 1;
            kill_task(&chara);
            state = 17;
            return false;
        }
        if (chara.is_busy()) return false;
        [[fallthrough]];
    case 5: state = 6; [[fallthrough]];
    case 6: entries_open = 0; return true;
    default: state = 2; return false;
    }
}

bool TaskSelector::ctrl()
{
    TaskSelCommon* common = get_sel_common();
    if (common) common->set_two_players(entered[0] && entered[1]);
    // Uses the state from the start of the tick: interrupts are allowed only while the character
    // screen (4) or the stage screen (9) is taking choices.
    set_interrupt_allowed(state == 4 || state == 9 ? 1 : 0);
    if (state > 19) return false;
    switch (state) {
    case 0:
        entries_open = 1;
        for (int32_t pair = 0; pair < 3; ++pair)
            if (spr_is_set_loading(sprite_set(pair)) || aet_is_set_loading(layout_set(pair))) return false;
        close_tips();
        close_multi_warning();
        stop_sound_all();
        state = 1;
        [[fallthrough]];
    case 1:
        entries_open = 1;
        if (common) start_task(common, "SEL_COMMON");
        state = 2;
        [[fallthrough]];
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
        entries_open = 1;
        if (!ctrl_chara_phase()) return false;
        if (entered[0] && entered[1]) {
            // Done before the test below, so a stage is set even when the stage select is skipped.
            stage.preselect_random();
            if (is_auto_mode() || !stage_select_allowed()) {
                state = 17;
            } else {
                // The stage screen waits until the character task has ended; the state stays at 6
                // meanwhile.
                if (is_task_alive(&chara)) return false;
                if (preset_both) {
                    close_wait_screen();
                    play_select_bgm();
                    state = 19;
                } else {
                    state = 7;
                }
            }
            port_frames_hook_a(1800);
        } else {
            // A lone player gets no stage select: 12 moves on to 17 in the next tick.
            state = 12;
        }
        if (ItemMain* items = get_item_main()) items->reset_player_records();
        port_frames_hook_b(900);
        return false;
    }
    case 19: {
        const int32_t s = sel_wide_screen() ? 365 : 362;
        const int32_t c = sel_wide_screen() ? 332 : 331;
        if (common) {
            common->play_layer(0, s, "chara_start", nullptr, 7, kSelLoop, "loop_start", "loop_end");
            common->play_layer(7, c, "bg_light_change", nullptr, 1, kSelLoop, "loop_start", "loop_end");
        }
        state = 7;
        [[fallthrough]];
    }
    case 7:
        entries_open = 0;
        start_task(&stage, "SEL_STAGE");
        state = 8;
        [[fallthrough]];
    case 8: {
        // The stage cursor can be activated only after the stage task has built its cells and
        // reached its selecting state.
        if (!stage.is_selecting()) return false;
        int32_t side = 0;
        if (!entered[0]) {
            side = 1;
        } else if (entered[1]) {
            const GameSequence* game = get_game_sequence();
            const int32_t entry = game ? game->get_entry_side() : 0;
            // The side opposite the entry side chooses unless it is marked decided. With entry 0,
            // decided[1] set gives side 0, and decided[1] clear gives side 1.
            side = decided[1 - entry] ? entry : 1 - entry;
        }
        stage.activate_side(side);
        state = 9;
        [[fallthrough]];
    }
    case 9:
        if (!cancelled && cancel_confirmed() && !module_option_home_console()) {
            play_cancel_sound();
            cancelled = 1;
            kill_task(&stage);
            state = 17;
            return false;
        }
        if (stage.is_busy()) return false;
        state = 17;
        break;
    // These states have no work of their own and go straight to closing.
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: state = 17; break;
    default: break;
    }
    if (state == 17) {
        entries_open = 0;
        if (common) common->request_close();
        // Both screens are asked whether or not they ran; for an idle stage task this only sets a
        // state that its init resets.
        chara.request_close();
        stage.request_close();
        state = 18;
    }
    if (state == 18) {
        entries_open = 0;
        // The selector ends only when the common task and both screens are gone, so their closing
        // layers can play out.
        return !is_task_alive(common) && !is_task_alive(&chara) && !is_task_alive(&stage);
    }
    return false;
}

void TaskSelector::disp()
{
    // Drawn from the character phase up to closing, but not while loading (0, 1) or closing (17,
    // 18).
    if ((state >= 2 && state <= 16) || state == 19) information_draw_net_text(332.0f);
}

bool TaskSelector::dest()
{
    kill_task(get_sel_common());
    kill_task(&chara);
    kill_task(&stage);
    // cancelled is not cleared here, so get_result_flag still tells the outcome after the task has
    // ended; init resets it.
    entries_open = 0;
    std::memset(entered, 0, sizeof entered);
    std::memset(decided, 0, sizeof decided);
    preset_both = 0;
    // Unloads in the reverse order of init, freeing each layout's objects before the layout
    // itself.
    for (int32_t pair = 2; pair >= 0; --pair) {
        aet_free_set_objects(layout_set(pair));
        aet_unload_set(layout_set(pair));
        spr_unload_set(sprite_set(pair));
    }
    return true;
}

// The functions from here on give fixed answers or do nothing, and depend on no selector state.
int32_t team_course_start_value() { return 0; }
int32_t team_course_id_a() { return -1; }
int32_t team_course_id_b() { return -1; }
bool selector_wait_query(int32_t) { return false; }
void arcade_frame_hook() {}
void arcade_init_hook() {}
