#include "arcade/src/match/match_bookkeeping.h"

#include "arcade/src/card/backup_records.h"
#include "arcade/src/card/bookkeeping.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/rob/rob_management.h"
#include "port/arcade_stubs.h"

namespace {

constexpr int32_t kConditionCount = 6;
int32_t g_notice_counts[kConditionCount] = {};

bool is_side(int32_t side) { return side == 0 || side == 1; }

// Whether each of the platform's error conditions reports.
bool condition_reports(int32_t condition)
{
    switch (condition) {
    case 0: return net_error_check_a();
    case 1: return (net_is_matching() || net_is_link_up()) && !net_is_match_ready();
    case 2: return net_error_check_b(0) || net_error_check_b(1);
    case 3: return net_is_match_error();
    case 4: return net_error_check_c();
    default: return net_error_check_d(0) || net_error_check_d(1);
    }
}

VersusState* current_versus(GameSequence** game)
{
    *game = get_game_sequence();
    return *game ? (*game)->get_versus_state() : nullptr;
}

void book_selection(GameSequence* game, VersusState* versus, int32_t side)
{
    const PlayerRecord* record = versus->get_player_record(side);
    bookkeep_player_selection(side, game->get_chara(side), game->get_costume(side), record ? record->name : nullptr);
}

}  // namespace

void bookkeep_match_selection()
{
    GameSequence* game;
    VersusState* versus = current_versus(&game);
    if (!versus) return;
    const int32_t kind = versus->get_match_kind();
    if (kind == 0) {
        if (is_side(game->get_entry_side())) book_selection(game, versus, game->get_entry_side());
    } else if (kind == 1) {
        // The end of a two-player match ended its loser's play and the versus game; a loser
        // who stays joined for the next match (a rematch, or the select screen again) plays
        // anew, and so does the versus game.
        for (int32_t side = 0; side < 2; ++side)
            if (game->is_entered(side) && !bookkeep_is_active(side)) bookkeep_player_start(side);
        if (game->is_entered(0) && game->is_entered(1) && !bookkeep_get_game_vs()) bookkeep_game_vs_start();
        book_selection(game, versus, 0);
        book_selection(game, versus, 1);
    }
}

void bookkeep_match_events()
{
    GameSequence* game;
    VersusState* versus = current_versus(&game);
    if (!versus) return;
    RobManagement* robs = get_rob_management();
    for (int32_t side = 0; side < 2; ++side) {
        // Each side is booked with the counters of the other side's fighter.
        const RobImpl* rob = robs ? robs->get_rob(1 - side) : nullptr;
        if (!rob) continue;
        bookkeep_set_fighter_maxima(side, rob->get_combat_counter(0), rob->get_combat_counter(1), rob->get_combat_counter(2),
                              rob->get_combat_counter(3));
    }
    bookkeep_add_event(versus->get_round_result(), versus->round_elapsed());
}

void bookkeep_match_end()
{
    GameSequence* game;
    VersusState* versus = current_versus(&game);
    if (!versus) return;
    const int32_t winner = versus->get_winner_side();
    // Only a decided match has a loser to end.
    if (!is_side(winner)) return;
    const int32_t loser = other_side_of(winner);
    bookkeep_set_consecutive_wins(loser, versus->get_win_streak(loser));
    bookkeep_set_end_kind(loser, 2);
    bookkeep_player_end(loser);
    if (versus->get_dan_match() == 2) bookkeep_mark_match_type2();
    const int32_t changes = dan_get_change_flags(0) | dan_get_change_flags(1);
    if (changes & 0x15) bookkeep_mark_rank_change_a();
    if (changes & 0x2a) bookkeep_mark_rank_change_b();
    if (versus->is_sudden_death()) bookkeep_mark_sudden_death();
    if (versus->is_result_excluded()) bookkeep_mark_excluded();
    bookkeep_set_match_result(versus->get_chara(winner), versus->get_chara(loser), versus->get_win_streak(winner));
    bookkeep_set_stage(versus->get_stage(), 0);
    bookkeep_game_vs_end();
    save_backup_records();
}

void bookkeep_entry_end()
{
    GameSequence* game;
    VersusState* versus = current_versus(&game);
    // A two-player match lost by the entry side ended its play, and a loser who stays joined
    // plays anew only from its next selection: a game left before it (a soft reset on the select
    // screen that follows) has no play of that side to end.
    if (versus && is_side(game->get_entry_side()) && bookkeep_is_active(game->get_entry_side())) {
        const int32_t entry = game->get_entry_side();
        bookkeep_set_consecutive_wins(entry, versus->get_win_streak(entry));
        bookkeep_player_end(entry);
    }
    save_backup_records();
}

void bookkeep_close_plays()
{
    bool closed = false;
    for (int32_t side = 0; side < 2; ++side) {
        if (!bookkeep_is_active(side)) continue;
        bookkeep_player_end(side);
        closed = true;
    }
    if (bookkeep_get_game_vs()) {
        bookkeep_game_vs_end();
        closed = true;
    }
    if (closed) save_backup_records();
}

void platform_notices_raise()
{
    for (int32_t condition = 0; condition < kConditionCount; ++condition)
        if (condition_reports(condition)) ++g_notice_counts[condition];
}

void platform_notices_lower()
{
    for (int32_t& count : g_notice_counts)
        if (count > 0) --count;
}

bool platform_notices_pending()
{
    for (int32_t count : g_notice_counts)
        if (count > 0) return true;
    return false;
}
