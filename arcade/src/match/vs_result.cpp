// The versus result screen "VS_RESULT" and the choice it hands to the console versus flow.
#include "arcade/src/match/vs_result.h"


#include "arcade/src/aet/aet_object.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/match/match_bookkeeping.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage_task.h"
#include "port/cs_pad.h"
#include "port/mode.h"
#include "port/platform_system.h"

namespace {

// Runs the menu shown after a versus match and carries out the item chosen there. A single global
// task object outlives each showing, so the win and loss counts carry over from match to match
// until they are reset. open_vs_result starts the task, init counts the match, menu_step follows
// the pads until done is set, and vs_result_decide then acts on the cursor of the deciding pad.
// That cursor and pad survive the end of the task but not the next opening, so the decision has to
// be carried out before the screen is opened again.
constexpr uint32_t kResultScene = 5;
constexpr int32_t kItemSave = 3;
constexpr int32_t kItemQuit = 4;
constexpr int32_t kSubModeSelect = 17;
constexpr int32_t kSubModeQuit = 20;

TaskVsResult* g_vs_result = nullptr;

VersusState* versus_of_game()
{
    GameSequence* game = get_game_sequence();
    return game ? game->get_versus_state() : nullptr;
}

// Item 3 cannot be reached when a primary user exists whose pad is not player 0's or who is
// not online.
bool save_blocked()
{
    const int primary = get_primary_user();
    if (primary < 0) return false;
    return get_player_pad_row(0) != primary || !is_user_online(primary);
}

}  // namespace

void create_vs_result()
{
    // A second call keeps the existing object together with its counts.
    if (!g_vs_result) g_vs_result = new TaskVsResult;
}

void destroy_vs_result()
{
    delete g_vs_result;
    g_vs_result = nullptr;
}

void create_vs_result_task() { create_vs_result(); }
void destroy_vs_result_task() { destroy_vs_result(); }

TaskVsResult* get_vs_result() { return g_vs_result; }

int32_t vs_result_get_wins(int32_t side)
{
    return g_vs_result && side >= 0 && side <= 1 ? g_vs_result->wins[side] : 0;
}

int32_t vs_result_get_losses(int32_t side)
{
    return g_vs_result && side >= 0 && side <= 1 ? g_vs_result->losses[side] : 0;
}

void TaskVsResult::reset_counts()
{
    wins[0] = wins[1] = 0;
    losses[0] = losses[1] = 0;
}

void TaskVsResult::count_result(int32_t match_kind, int32_t winner)
{
    // Matches of kind 2 and matches without a winner leave both tallies as they are. Each counter
    // stops at its maximum on its own, so a full win count does not keep the loser's from rising.
    if (match_kind == 2 || winner < 0 || winner > 1) return;
    if (wins[winner] < kVsResultCountMax) ++wins[winner];
    if (losses[1 - winner] < kVsResultCountMax) ++losses[1 - winner];
}

bool TaskVsResult::init()
{
    // Tested before anything changes, so a held start neither counts the match nor creates panels.
    if (game_vs_is_held()) return false;
    window = 1;
    cursor[0] = cursor[1] = 0;
    decided_pad = -1;
    done = 0;
    if (const VersusState* v = versus_of_game()) count_result(v->get_match_kind(), v->get_winner_side());
    panel[0] = static_cast<int32_t>(aet_create_object_simple(kResultScene, "game_start_1p", 14, 0x20000, nullptr, nullptr));
    panel[1] = static_cast<int32_t>(aet_create_object_simple(kResultScene, "game_start_2p", 14, 0x20000, nullptr, nullptr));
    for (int32_t p : panel)
        if (p) aet_set_object_position(static_cast<uint32_t>(p), 0.0f, -320.0f, 0.0f);
    // menu_step only ever sets these flags, so an item disabled in one showing becomes available
    // again here.
    for (int32_t& d : disabled) d = 0;
    return true;
}

bool TaskVsResult::ctrl()
{
    menu_step(platform_storage_ready(), is_user_data_ready(-1));
    return false;
}

// The window is 1 while open, 2 while closing and 0 when closed. Deciding on item 0 sets it to 2
// in one update; the next turns it to 0 and sets done. If storage is unavailable the window still
// closes, but done waits.
void TaskVsResult::menu_step(bool storage_available, bool save_data_ready)
{
    if (window == 2) window = 0;  // a closing window is closed on the next update
    if (done || !storage_available) return;

    if (decided_pad < 0) {
        if (window == 1) {
            set_pad_enable_mode(0);
            const int32_t pad = get_decide_pad();
            if (pad >= 0 && pad <= 1) {
                decided_pad = pad;
                play_decide_sound();
                // Item 3 leaves the window open: the block below handles it in this same update
                // and takes the decision back.
                if (cursor[pad] != kItemSave) window = 2;
            }
            set_pad_enable_mode(2);
        }
    }
    if (decided_pad >= 0) {
        const int32_t item = cursor[decided_pad];
        if (item != kItemSave) {
            if (window == 0) done = 1;
            return;
        }
        // Saving the replay keeps the screen: the deciding pad alone stays enabled.
        VersusState* v = versus_of_game();
        TraceRecorder* recorder = v ? v->get_trace_recorder() : nullptr;
        const uint8_t* data = nullptr;
        // Without trace data the choice still passes through here, but is not counted as a save.
        if (recorder && trace_get_data(recorder, &data) && data && trace_get_data_size(recorder) > 0) ++saves;
        // The pad mode takes the deciding pad's number, so it has to be set before decided_pad
        // goes back to -1, which lets the menu accept another decision.
        set_pad_enable_mode(decided_pad);
        decided_pad = -1;
        return;
    }
    if (window != 1) return;
    if (!save_data_ready) {
        // Stays set until the next init, even if the save data becomes ready meanwhile. A cursor
        // resting on the item is pushed on to the quit item, so it cannot be decided from there.
        disabled[kItemSave] = 1;
        for (int32_t& c : cursor)
            if (c == kItemSave) c = kItemQuit;
    }
    if (is_pad_enabled(0)) {
        const int32_t before = cursor[0];
        auto blocked = [&](int32_t c) { return disabled[c] || (c == kItemSave && save_blocked()); };
        bool moved = menu_cursor_vertical(&cursor[0], kVsResultItems - 1, false);
        // Steps over blocked items: a move from 2 that lands on a blocked 3 is repeated to reach
        // 4. The loop ends once the cursor stops changing, as it would otherwise spin at the end
        // of the list.
        while (moved && blocked(cursor[0])) {
            const int32_t at = cursor[0];
            moved = menu_cursor_vertical(&cursor[0], kVsResultItems - 1, false) && cursor[0] != at;
        }
        // If there was nothing free in that direction, the cursor returns to its old place and no
        // sound is played.
        if (blocked(cursor[0])) cursor[0] = before;
        if (cursor[0] != before) play_cursor_sound();
    }
    set_pad_enable_mode(2);
}

bool TaskVsResult::dest()
{
    window = 0;
    for (int32_t& p : panel) {
        if (p) aet_free_object(static_cast<uint32_t>(p));
        // Cleared so that a handle is not freed a second time.
        p = 0;
    }
    return true;
}

void TaskVsResult::disp() {}

void open_vs_result()
{
    if (!g_vs_result) return;
    g_vs_result->cursor[0] = 0;
    // Reset here as well as in init, because init can be put off while the game is held and
    // vs_result_is_done would report the last showing's result until then.
    g_vs_result->decided_pad = -1;
    g_vs_result->done = 0;
    start_child_task(g_vs_result, nullptr, "VS_RESULT");
}

bool vs_result_is_open() { return g_vs_result && is_task_registered(g_vs_result); }
bool vs_result_is_done() { return g_vs_result && g_vs_result->done; }

void close_vs_result()
{
    if (g_vs_result && is_task_registered(g_vs_result)) kill_task(g_vs_result);
}

void vs_result_reset()
{
    if (g_vs_result) g_vs_result->reset_counts();
}

void vs_result_decide()
{
    TaskVsResult* r = g_vs_result;
    if (!r || r->decided_pad < 0 || r->decided_pad > 1) return;
    stop_sound_stream(0);
    stop_sound_stream(1);
    stop_sound_all();
    const int32_t item = r->cursor[r->decided_pad];
    if (item == kItemSave) return;
    GameSequence* game = get_game_sequence();
    if (!game) return;
    VersusState* v = game->get_versus_state();
    const int32_t winner = v->get_winner_side();
    // The entry side has to change before count_win, which credits the win to that side. Without a
    // winner it stays where it is.
    if ((winner == 0 || winner == 1) && winner != game->get_entry_side()) game->switch_entry_side();
    // The run's win count is the next match's win streak of the entry side (now the winner).
    game->get_game_state()->count_win();
    switch (item) {
    case 0:
        // The current stage number is handed on, so a rematch asks for the same stage.
        setup_versus_match(game, get_stage_number(), 0);
        game->load_match_records();
        game_vs_reset();
        // The rematch runs in the same VS, whose start booked the first match only.
        bookkeep_match_selection();
        break;
    case 1:
        // Brings both sides into the selection: one already entered only loses its old choice and
        // unused card, the other is entered now. The rest is shared with item 2, which leaves the
        // sides as they are.
        for (int32_t side = 0; side < 2; ++side) {
            if (game->is_entered(side)) {
                game->clear_selection(side);
                clear_unused_card(side);
            } else {
                game->enter_player(side, 1, 1);
            }
        }
        [[fallthrough]];
    case 2:
        open_wait_screen();
        set_pad_enable_mode(2);
        request_sub_mode(kSubModeSelect);
        break;
    case kItemQuit:
        if (ItemMain* items = get_item_main())
            for (int32_t side = 0; side < 2; ++side)
                if (PlayerRecord* record = items->get_player_record(side)) record->has_card = 0;
        // Quitting is the only item that ends the run of counts; the others leave them for the
        // next result screen.
        r->reset_counts();
        request_sub_mode(kSubModeQuit);
        break;
    default:
        break;
    }
}
