// The match result written into the players' records.
#include <algorithm>

#include "arcade/src/card/card_time.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/card/operator_settings.h"
#include "arcade/src/card/system_layer.h"
#include "arcade/src/item/item_rewards.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/play_record.h"
#include "port/arcade_stubs.h"

namespace {

// The win and loss counts stop here: a count of 999999 stays as it is after another result.
constexpr uint32_t kWinLossCap = 999999;
// A limit for accepting a score, not a clamp: a higher score is not stored at all.
constexpr uint32_t kBestScoreCap = 9999999;
// network_time gets a bare pointer and passes this size on, so each caller's buffer must be this
// long.
constexpr int32_t kTimeTextSize = 256;
// The last ten results are kept, newest in bit 0.
constexpr uint32_t kHistoryKeep = 0x1FF;

bool is_side(int32_t side) { return side == 0 || side == 1; }

// The network time text of the arcade network; false without a network clock.
bool network_time(char* text)
{
    return get_network_time_text(text, kTimeTextSize) == 0;
}

// Text that does not parse leaves the field with its earlier time.
void stamp(int64_t* field, const char* text)
{
    int64_t time;
    if (parse_time_text(&time, text) == 0) *field = time;
}

}  // namespace

// Adds to item counter 0 of a carded record, and only when the network time could be read. With
// record sync enabled in the domestic region nothing is added.
void VersusState::network_counter_step(PlayerRecord* record, int32_t value, bool time_available)
{
    if (!record || !record->has_card || !time_available) return;
    if (net_record_sync_enabled() && sys_is_domestic_region()) return;
    item_counter_add(record, 0, value);
}

// Books one side of a decided match. An excluded result still updates the round counts, the best
// streak, the play time and the item rewards; it skips the win and loss counts, the history, the
// dan result and the play record.
void VersusState::record_side_result(int32_t side, bool won, bool excluded, bool time_available, const char* text)
{
    PlayerRecord& record = player_records_[side];
    if (!record.has_card) return;
    const int32_t other = other_side_of(side);
    record.last_round_wins = static_cast<uint8_t>(round_wins_[side]);
    record.last_opponent_round_wins = static_cast<uint8_t>(round_wins_[other]);
    record.best_win_streak = static_cast<uint16_t>(std::max<int32_t>(record.best_win_streak, win_streak_[side]));
    if (!excluded) {
        uint32_t& count = won ? record.wins : record.losses;
        if (count < kWinLossCap) ++count;
        // The mask drops the oldest of ten bits before the shift. A full history of 0x3FF becomes
        // 0x1FF, then 0x3FE, and a win sets bit 0 to give 0x3FF again.
        record.result_history = ((record.result_history & kHistoryKeep) << 1) | (won ? 1u : 0u);
    }
    if (time_available) stamp(&record.last_play_time, text);
    if (!excluded) dan_apply_result(&record, side, won);
    if (won) item_reward_grant(&record, side);
    else item_reward_grant_share(&record, side);
    if (!excluded) fold_play_record(side, &record);
}

// Reads the time once so that both sides are stamped from the same text, then books the winner
// before the loser.
void VersusState::record_match_result()
{
    if (match_kind_ != 1 && match_kind_ != 2) return;
    // Only a decided match has a side to book as the winner.
    if (!is_side(winner_)) return;
    const int32_t winner = winner_;
    const int32_t loser = other_side_of(winner);
    char text[kTimeTextSize] = {};
    const bool time_available = network_time(text);
    const bool excluded = is_result_excluded();
    record_side_result(winner, true, excluded, time_available, text);
    record_side_result(loser, false, excluded, time_available, text);

    // The player side can be none, so the result is tested before it indexes the records.
    const int32_t opponent = other_side_of(player_side_);
    if (!is_side(opponent)) return;
    // For match kind 2 with player side 0, a win by side 0 makes side 1 both loser and opponent,
    // which counts. A win by side 1 then counts only through event mode 6 or the presentation
    // flag.
    const bool counted = (match_kind_ == 1 && win_streak_[winner] != 0) || loser == opponent ||
                         net_event_mode(nullptr) == 6 || presentation_flag_;
    if (counted) network_counter_step(&player_records_[opponent], counter_entries_[opponent].counter, time_available);
}

// Returns the team-battle status's answer, or 0 without a valid player side or a status. A match
// without a winner is handled as not won and grants the share.
int32_t VersusState::record_team_result()
{
    const int32_t side = player_side_;
    if (!is_side(side)) return 0;
    PlayerRecord& record = player_records_[side];
    KoTrialStatus* status = get_kotrial_status();
    const bool won = winner_ == side;
    if (record.has_card) dan_apply_result(&record, side, won);
    const bool rewarded = won ? item_reward_grant(&record, side) : item_reward_grant_share(&record, side);
    if (rewarded && status) status->note_reward();
    return status ? status->apply_match_result(side, &record) : 0;
}

// A stage outside 0 to 10 leaves the stored one unchanged.
void VersusState::record_course_end(int32_t stage_reached, int32_t counter)
{
    if (!is_side(player_side_)) return;
    PlayerRecord& record = player_records_[player_side_];
    char text[kTimeTextSize] = {};
    const bool time_available = network_time(text);
    if (!record.has_card) return;
    network_counter_step(&record, counter, time_available);
    if (stage_reached >= 0 && stage_reached <= 10) record.stage_reached = static_cast<uint8_t>(stage_reached);
    if (time_available) stamp(&record.last_play_time, text);
    if (KoTrialStatus* status = get_kotrial_status()) status->store_marks(&record);
}

void VersusState::record_course_score(int32_t score, int32_t stage_reached, int32_t continues, int32_t counter)
{
    if (!is_side(player_side_)) return;
    PlayerRecord& record = player_records_[player_side_];
    char text[kTimeTextSize] = {};
    const bool time_available = network_time(text);
    if (!record.has_card) return;
    // Only a run without continues under the default settings can set a best score. An equal score
    // changes nothing, so the earlier time stays with it.
    if (score >= 0 && static_cast<uint32_t>(score) <= kBestScoreCap && is_single_sa_default() && continues == 0 &&
        static_cast<uint32_t>(score) > record.best_score) {
        record.best_score = static_cast<uint32_t>(score);
        if (time_available) stamp(&record.best_score_time, text);
    }
    network_counter_step(&record, counter, time_available);
    if (stage_reached >= 0 && stage_reached <= 10) record.stage_reached = static_cast<uint8_t>(stage_reached);
    if (time_available) stamp(&record.last_play_time, text);
}

// Without a network time nothing is written, which is why the counter step can be told that time
// is available.
void VersusState::record_course_time(int32_t counter)
{
    if (!is_side(player_side_)) return;
    PlayerRecord& record = player_records_[player_side_];
    char text[kTimeTextSize] = {};
    if (!record.has_card || !network_time(text)) return;
    network_counter_step(&record, counter, true);
    stamp(&record.last_play_time, text);
}

void VersusState::copy_win_streak()
{
    // The side test comes first because it guards the array index after it.
    if (!is_side(player_side_) || !player_records_[player_side_].has_card) return;
    player_records_[player_side_].current_win_streak = static_cast<uint16_t>(win_streak_[player_side_] & 0xFFFF);
}

// The arcade network's record hooks are empty on this cabinet.
void VersusState::hook_record_begin() {}
void VersusState::hook_record_update() {}
void VersusState::hook_record_commit() {}
void VersusState::hook_record_result() {}
void VersusState::hook_record_match() {}

// The argument is ignored. Both records go into the item store before the export, which is given
// no record of its own.
void VersusState::sync_player_records(int32_t)
{
    ItemMain* items = get_item_main();
    if (!items) return;
    items->store_player_record(&player_records_[0], 0);
    items->store_player_record(&player_records_[1], 1);
    items->promote_pending_values();
    items->export_records_to_card();
}

// The row is used as a side index. While no winner is set, either row gets the share.
bool VersusState::reward_for_row(int32_t row)
{
    if (!is_side(row)) return false;
    PlayerRecord* record = &player_records_[row];
    return row == winner_ ? item_reward_grant(record, row) : item_reward_grant_share(record, row);
}
