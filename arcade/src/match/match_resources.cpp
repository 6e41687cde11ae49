// The match's 2D sets, the special-kind layers, the single-player route, the join start test
// and the polls the game mode makes around a match.
#include "arcade/src/match/match_resources.h"

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/match/game_continue.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/trace_recorder.h"
#include "cs/licence_challenge.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/score/game_score_setting.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/sound/sound.h"
#include "fw/prj/prj_assert.h"
#include "port/credit.h"
#include "port/input.h"
#include "port/module_entry.h"
#include "port/random_stream.h"

namespace {

int32_t g_sets_kind = 5;       // match kind whose sets are loaded; 5 none
int32_t g_sets_game_kind = -1;  // the run's game kind at that load
int32_t g_special_kind = 5;
int32_t g_kot_event_kind = 0;

constexpr uint32_t kPromotionLayoutSet = 242;

struct MatchSets {
    uint32_t sprite_set;
    uint32_t layout_set;
};

// The sets of a match kind (and, for kind 0, the run's game kind); false when it has none.
bool sets_of(int32_t kind, int32_t game_kind, MatchSets* out)
{
    switch (kind) {
    case 0:
        if (game_kind == 0 || game_kind == 1) *out = {32, 247};
        else if (game_kind == 2) *out = {434, 392};
        else return false;
        return true;
    case 1:
    case 2: *out = {33, 249}; return true;
    case 3: *out = {434, 392}; return true;
    default: return false;
    }
}

int32_t run_game_kind()
{
    GameSequence* game = get_game_sequence();
    return game ? game->get_game_state()->get_game_kind() : -1;
}

}  // namespace

void match_sets_load(int32_t match_kind)
{
    g_sets_kind = match_kind;
    g_sets_game_kind = match_kind == 0 ? run_game_kind() : -1;
    MatchSets sets;
    if (!sets_of(g_sets_kind, g_sets_game_kind, &sets)) return;
    spr_load_set(sets.sprite_set);
    aet_load_set(sets.layout_set);
    // The team emblems of the player records would load their sets here; the emblem lookup
    // answers none on this platform.
}

bool match_sets_loading()
{
    MatchSets sets;
    if (!sets_of(g_sets_kind, g_sets_game_kind, &sets)) return false;
    return spr_is_set_loading(sets.sprite_set) || aet_is_set_loading(sets.layout_set);
}

void match_sets_release()
{
    MatchSets sets;
    if (sets_of(g_sets_kind, g_sets_game_kind, &sets)) {
        spr_unload_set(sets.sprite_set);
        aet_free_set_objects(sets.layout_set);
        aet_unload_set(sets.layout_set);
        if (g_sets_kind == 2) {
            icrw_reset_request(0);
            icrw_reset_request(1);
        }
    }
    g_sets_kind = 5;
    g_sets_game_kind = -1;
}

void match_sets_release_all()
{
    if (g_sets_kind != 5) match_sets_release();
    match_special_release();
    const ScreenMode* mode = get_screen_mode();
    aet_free_set_objects(241);
    aet_free_set_objects(mode && mode->wide ? 303 : 300);
    aet_free_set_objects(246);
    lc_data_destroy();
}

void match_special_note(int32_t special_kind, int32_t kot_event_kind)
{
    g_special_kind = special_kind;
    g_kot_event_kind = kot_event_kind;
}

void match_special_release()
{
    if (g_special_kind == 1) aet_free_set_objects(kPromotionLayoutSet);
    g_special_kind = 5;
    g_kot_event_kind = 0;
}

void match_state_clear()
{
    if (get_play_mode() == 2) {
        lc_data_destroy();
        lc_data_reload();
    }
    g_special_kind = 5;
    g_sets_kind = 5;
}

// The platform's seven busy conditions never report on this platform.
bool platform_busy() { return false; }

int32_t choose_single_route(int32_t side)
{
    static const int32_t kRoutes[3] = {0, 1, 2};
    int32_t route = kRoutes[random_u32(0) % 3];
    const InputState* in = get_input(side);
    const bool b7 = input_held(in, ACTION_BUTTON_1);
    const bool b8 = input_held(in, ACTION_BUTTON_2);
    const bool b9 = input_held(in, ACTION_BUTTON_3);
    if (b7 && b9 && !b8) route = 0;
    else if (b7 && b8 && !b9) route = 1;
    else if (b8 && b9 && !b7) route = 2;
    if (get_play_mode() == 1) {
        const int32_t option2 = get_play_mode_option2();
        route = option2 == 1 || option2 == 2 ? option2 : 0;
    }
    prj::print("single_route %d\n", route);
    return route;
}

int32_t get_route_enemy_or_default(int32_t route, int32_t stage_index)
{
    const int32_t chara = get_route_enemy_chara(route, stage_index);
    return chara == kCharaNone ? 9 : chara;
}

bool join_start_test(int32_t side, int32_t continue_case)
{
    // The side is checked before any per-side state is read.
    if (side != 0 && side != 1) return false;
    GameSequence* game = get_game_sequence();
    if (game && game->is_entered(side)) return false;
    // The cabinet's per-side start enable and the platform's two join conditions never refuse here.
    CreditSlot* slot = get_credit_slot(side);
    if (!slot) return false;
    credit_use(slot, continue_case);
    if (!credit_can_play(slot)) return false;
    ContinueHandle* handle = get_continue();
    const InputState* in = get_input(side);
    if (continue_case && handle && !continue_is_accepted(handle)) {
        const int32_t confirm = module_option_alt_start_button() ? ACTION_PAD_BIT0 : ACTION_START;
        if (!input_pressed(in, confirm)) return false;
        if (module_option_home_console()) {
            FrameRecord* frame = current_frame_record;
            if (!frame || (frame->flags & 0x2u) == 0) {
                if (frame) frame->flags |= 0x8u;
                return false;
            }
            frame->flags |= 0x4u;
            play_sound_port(0, "sy_charin00st");
        }
        return true;
    }
    return input_pressed(in, ACTION_START);
}

bool trace_file_busy(VersusState* versus)
{
    TraceRecorder* recorder = versus ? versus->get_trace_recorder() : nullptr;
    return recorder && trace_is_file_busy(recorder);
}

bool lc_data_busy()
{
    if (get_play_mode() != 2) return false;
    if (lc_data_is_loading()) return true;
    lc_data_parse();
    return false;
}

// The arcade network's message queue is always empty on this platform.
void net_message_pump() {}
