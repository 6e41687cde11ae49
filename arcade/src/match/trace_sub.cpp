// The replay category of a recorded match: combo highlights, comeback marks and the results
// of the judged rounds, read once when the match ends.
#include "arcade/src/match/trace_sub.h"

#include <cstring>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/match/trace_recorder.h"
#include "port/arcade_stubs.h"
#include "port/hook.h"
#include "port/random_stream.h"

// Gathers facts about a match while it runs and turns them, at its end, into the category byte of
// its replay. Reports without a record argument look up the recorder of the game in progress and
// pass its record on with the current round index and frame. A combo goes from start to end, may
// become the side's pending highlight, and is confirmed only after some frames have passed; the
// round hook stores time and vitality beside it. choose_category weighs all this against the live
// versus state, so it has to run while that state still holds the match's result. Reports that
// find no record are dropped.
constexpr int32_t kHookRoundJudged = 9;

void TraceSub::open()
{
    // The record starts zeroed because later tests read zero as "nothing noted yet". A record that
    // already exists keeps its contents; clear is what empties it.
    if (!record) record = new TraceSubRecord{};
    hook_add(kHookRoundJudged, &trace_sub_on_round_end, record, 0);
}

void TraceSub::close()
{
    if (!record) return;
    // The hook holds the raw record pointer, so it is taken off, with the same function and
    // pointer, before the record is deleted.
    hook_remove(kHookRoundJudged, &trace_sub_on_round_end, record);
    delete record;
    record = nullptr;
}

void TraceSub::clear()
{
    // Zeroing in place keeps the record's address, which the hook was registered with.
    if (record) std::memset(record, 0, sizeof(*record));
}

void trace_sub_on_round_end(void* object, void*)
{
    auto* record = static_cast<TraceSubRecord*>(object);
    GameSequence* game = get_game_sequence();
    if (!record || !game) return;
    const VersusState* versus = game->get_versus_state();
    const int32_t n = versus->get_round_number();
    // Round numbers count from 1 and there are ten slots: round 1 goes to rounds[0], round 10 to
    // rounds[9]. Other numbers are dropped so that nothing is written outside the array.
    if (n < 1 || n > 10) return;
    TraceSubRound& round = record->rounds[n - 1];
    round.elapsed = versus->round_elapsed();
    round.vitality[0] = vs_world()->vitality(0);
    round.vitality[1] = vs_world()->vitality(1);
}

// ---- on a record -------------------------------------------------------------------------

static bool valid_side(const TraceSubRecord* record, int32_t side) { return record && side >= 0 && side < 2; }

// A new start replaces a combo that was never ended, but leaves the pending and confirmed
// highlights alone.
void trace_sub_start_combo(TraceSubRecord* record, int32_t side, int32_t round, int32_t frame)
{
    if (!valid_side(record, side)) return;
    TraceSubSide& s = record->sides[side];
    s.combo_round = round;
    s.combo_frame = frame;
    s.combo_value = 0;
    s.combo_open = 1;
}

void trace_sub_set_combo_damage(TraceSubRecord* record, int32_t side, uint16_t value, int32_t frame)
{
    if (!valid_side(record, side)) return;
    // A value stamped earlier than the combo's first frame is ignored; one from that same frame
    // counts.
    if (record->sides[side].combo_frame <= frame) record->sides[side].combo_value = value;
}

void trace_sub_end_combo(TraceSubRecord* record, int32_t side, int32_t damage, int32_t hits, int32_t counter_d,
                         int32_t counter_e, int32_t flag, int32_t frame)
{
    if (!valid_side(record, side)) return;
    TraceSubSide& s = record->sides[side];
    if (!s.combo_open) return;
    // Closed before the tests below, so a rejected combo is over too and a second end report does
    // nothing.
    s.combo_open = 0;
    // A nonzero counter_e marks the pending slot as taken, which is why zero is refused here. The
    // slot is emptied only with the whole record, so a side's first qualifying combo is the one
    // kept.
    if (s.pending.counter_e != 0 || counter_d <= 0 || counter_e <= 0 || counter_e < hits) return;
    // With the flag, 10 hits or 90 damage is enough for 14. Without it the damage test comes
    // first: 8 hits for 80 damage give 12, 8 hits for 65 give 13, and 2 hits for 74 give nothing.
    uint8_t kind = 0;
    if (flag) {
        if (hits >= 10 || damage >= 90) kind = 14;
    } else if (hits >= 2 && damage >= 75) {
        kind = 12;
    } else if (hits >= 6 && damage >= 60) {
        kind = 13;
    }
    if (kind == 0 || s.combo_frame >= frame) return;
    TraceHighlight h = {};
    h.side = static_cast<uint8_t>(side);
    h.kind = kind;
    h.round = static_cast<uint8_t>(s.combo_round);
    h.counter_e = static_cast<uint16_t>(counter_e);
    h.counter_d = static_cast<uint16_t>(counter_d);
    h.start_frame = s.combo_frame;
    h.end_frame = frame;
    s.pending = h;
}

void trace_sub_confirm_highlight(TraceSubRecord* record, int32_t side, int32_t round, int32_t frame)
{
    if (!valid_side(record, side)) return;
    TraceSubSide& s = record->sides[side];
    if (s.confirmed.counter_e != 0 || s.pending.counter_e == 0 || s.pending.round != round) return;
    // A highlight that ended at frame 1000 is confirmed from frame 1061 on, in its own round, and
    // its end becomes 1059, a frame already recorded by then.
    if (frame - s.pending.end_frame <= 60) return;
    s.confirmed = s.pending;
    s.confirmed.end_frame += 59;
}

void trace_sub_check_comeback(TraceSubRecord* record, int32_t kind, int32_t side, int32_t round, int32_t frame)
{
    if (!valid_side(record, side)) return;
    TraceSubSide& s = record->sides[side];
    GameSequence* game = get_game_sequence();
    // The first mark stands for the match; a positive frame is what shows that there is one.
    if (s.comeback.frame > 0 || !game) return;
    const VersusState* versus = game->get_versus_state();
    const int32_t other = 1 - side;
    // The side must be without a round while the opponent needs just one more, such as 0 to 2 in a
    // first to three.
    if (versus->get_round_wins(side) != 0 || versus->get_round_wins(other) != versus->get_rounds_to_win() - 1)
        return;
    VsWorld* world = vs_world();
    if (!world->is_free(0) || !world->is_free(1)) return;
    // Kind 3 also asks for 50 vitality or less. At 60 against 200, kind 3 is refused while kinds 0
    // to 2 pass, the gap of 140 being at least 100.
    if (kind == 3) {
        if (world->vitality(side) > 50) return;
    } else if (kind < 0 || kind > 2) {
        return;
    }
    if (world->vitality(other) - world->vitality(side) < 100) return;
    s.comeback.round = static_cast<uint8_t>(round);
    s.comeback.frame = frame;
}

// ---- for the recorder of the game in progress --------------------------------------------

static TraceSubRecord* game_record(int32_t side)
{
    TraceRecorder* recorder = trace_recorder_of_game();
    if (!recorder || side < 0 || side > 1) return nullptr;
    return recorder->category.record;
}

// Zero-based, unlike the play round. The callers below reach it only after game_record has found a
// recorder.
static int32_t round_index() { return trace_get_play_round(trace_recorder_of_game()) - 1; }
static int32_t round_frame() { return trace_get_frame(trace_recorder_of_game()); }

void trace_sub_start_combo(int32_t side)
{
    if (TraceSubRecord* record = game_record(side)) trace_sub_start_combo(record, side, round_index(), round_frame());
}

void trace_sub_set_combo_damage(int32_t side, uint16_t value)
{
    if (TraceSubRecord* record = game_record(side)) trace_sub_set_combo_damage(record, side, value, round_frame());
}

void trace_sub_end_combo(int32_t side, int32_t, int32_t damage, int32_t hits, int32_t, int32_t, int32_t counter_d,
                         int32_t counter_e, int32_t flag)
{
    if (TraceSubRecord* record = game_record(side))
        trace_sub_end_combo(record, side, damage, hits, counter_d, counter_e, flag, round_frame());
}

void trace_sub_confirm_highlight(int32_t side)
{
    if (TraceSubRecord* record = game_record(side))
        trace_sub_confirm_highlight(record, side, round_index(), round_frame());
}

void trace_sub_check_comeback(int32_t kind, int32_t side)
{
    if (TraceSubRecord* record = game_record(side))
        trace_sub_check_comeback(record, kind, side, round_index(), round_frame());
}

// ---- the category ------------------------------------------------------------------------

bool trace_sub_is_dominant(const TraceSubRecord* record)
{
    GameSequence* game = get_game_sequence();
    if (!record || !game) return false;
    const VersusState* versus = game->get_versus_state();
    const int32_t w = versus->get_winner_side();
    if (w != 0 && w != 1) return false;
    if (versus->get_round_wins(1 - w) != 0) return false;
    const int32_t n = versus->get_round_number();
    if (n >= 10) return false;
    const int32_t life = versus->get_start_life(w);
    for (int32_t i = 0; i < n; ++i) {
        const TraceSubRound& round = record->rounds[i];
        // One slow or costly round is enough to fail. With a start life of 200 the winner needs
        // 150 left in each round; a round that was never stored reads 0 and fails as well.
        if (round.elapsed > 900 || round.vitality[w] < (life * 75) / 100) return false;
    }
    return true;
}

const TraceComeback* trace_sub_find_comeback(const TraceSubRecord* record, const TraceData* header)
{
    GameSequence* game = get_game_sequence();
    if (!record || !header || !game) return nullptr;
    const VersusState* versus = game->get_versus_state();
    if (versus->is_sudden_death()) return nullptr;
    const int32_t w = versus->get_winner_side();
    for (int32_t side = 0; side < 2; ++side) {
        if (static_cast<size_t>(side) >= header->charas.size() || !header->charas[static_cast<size_t>(side)].has_card())
            continue;
        // Only the winner's mark counts, and only if that side has a card; without a winner
        // neither side matches.
        if (side == w && record->sides[side].comeback.frame > 0) return &record->sides[side].comeback;
    }
    return nullptr;
}

// The order of the tests is the priority: the first that fits returns. A team battle never gets 5,
// 6 or a highlight kind, yet the comeback and highlight records are still copied into its header.
uint8_t TraceSub::choose_category(TraceData* data, bool team_battle)
{
    if (net_is_match_ready() && platform_is_online_match()) return 11;
    if (!data) return 0;
    TraceHeader& header = data->header;
    if (header.pick_rank_id >= 0 && header.pick_rank_score >= 0) return 15;
    if (trace_sub_is_dominant(record) && !team_battle) return 6;
    GameSequence* game = get_game_sequence();
    if (game && game->get_versus_state()->get_rounds_to_win() == 3) {
        if (const TraceComeback* mark = trace_sub_find_comeback(record, data)) {
            // The length is that of the header's field, which therefore must not outgrow
            // TraceComeback.
            std::memcpy(header.comeback, mark, sizeof(header.comeback));
            if (!team_battle) return 5;
        }
    }
    if (!record) return 0;
    bool candidate[2] = {false, false};
    for (int32_t side = 0; side < 2; ++side)
        candidate[side] = static_cast<size_t>(side) < data->charas.size() &&
                          data->charas[static_cast<size_t>(side)].has_card() &&
                          record->sides[side].confirmed.counter_e != 0;
    int32_t chosen = -1;
    // The random draw is made only when both sides qualify.
    if (candidate[0] && candidate[1]) chosen = random_one_in(2, 0) ? 0 : 1;
    else if (candidate[0]) chosen = 0;
    else if (candidate[1]) chosen = 1;
    if (chosen < 0) return 0;
    const TraceHighlight& h = record->sides[chosen].confirmed;
    std::memcpy(header.highlight, &h, sizeof(header.highlight));
    return team_battle ? 0 : h.kind;
}
