// The challenge judgement: the special judgement carried across the fights of a run, and the
// versus analysis that judges the step being fought from both sides' play records.
#include "cs/licence/lc_judge.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/play_record.h"
#include "arcade/src/rob/rob_management.h"
#include "cs/licence/lc_data.h"
#include "cs/licence_challenge.h"

namespace {

// Judges challenge steps in two ways. The versus analysis copies both sides' counters on update,
// and judge hands the step's condition, target and those copies to lc_check_kind, with winner and
// lives read afresh through the facts source. Kinds 8 and 20 instead use the one global judgement,
// which is armed with a limit, counted up and carried from fight to fight until it is finished or
// reset. lc_condition_met joins the display's verdict with that global state.
constinit lc::sp::CSpecialJudgement g_judgement;

bool armed() { return g_judgement.kind == 8 || g_judgement.kind == 20; }

void read_running_game(lc::va::MatchFacts* f)
{
    // Without a running game the defaults stay: winner 2, which matches neither side, and null
    // counter tables.
    GameSequence* game = get_game_sequence();
    if (!game) return;
    const VersusState* versus = game->get_versus_state();
    f->player_side = game->get_entry_side();
    f->winner = versus->get_winner_side();
    const int32_t player = f->player_side;
    const int32_t opponent = player == 0 ? 1 : 0;
    f->player_max_life = versus->get_start_life(player);
    if (const RobManagement* robs = get_rob_management()) {
        f->player_life = robs->get_vitality(player);
        f->opponent_chara = robs->get_chara_id(opponent);
        f->opponent_drink = robs->get_drank_point(opponent);
    } else {
        // Without the fighters' data the life equals the start life, so kind 9 sees no loss for
        // the current round.
        f->player_life = f->player_max_life;
    }
    f->event_counter = versus->get_play_counter(1);
    f->round_start_counter = versus->get_play_counter(0);
    for (int32_t side = 0; side < 2; ++side) {
        f->match_counts[side] = get_play_info_match(side);
        f->round_counts[side] = get_play_info(side);
    }
}

// This pointer is never null, since installing a null source puts read_running_game back.
lc::va::MatchFactsSource g_facts_source = read_running_game;

// Takes new counter values into the current copy; the old current copy becomes the previous one
// (zeros when the new values are all zero). Unchanged values leave both copies alone.
void take(uint16_t* previous, uint16_t* current, const uint16_t* counts)
{
    // Null counts read as all zeros, so they clear both copies just as a counter reset does.
    uint16_t fresh[lc::va::kCounters] = {};
    if (counts) std::memcpy(fresh, counts + lc::va::kFirstCounter, sizeof fresh);
    // The early return keeps the previous copy at the last different values: 3, 5, 5 leaves
    // previous 3 and current 5, not 5 and 5.
    if (std::memcmp(fresh, current, sizeof fresh) == 0) return;
    const bool zero = std::all_of(std::begin(fresh), std::end(fresh), [](uint16_t v) { return v == 0; });
    if (zero) std::memset(previous, 0, sizeof fresh);
    else std::memcpy(previous, current, sizeof fresh);
    std::memcpy(current, fresh, sizeof fresh);
}

}  // namespace

namespace lc::sp {
CSpecialJudgement* get_judgement() { return &g_judgement; }
}  // namespace lc::sp

namespace lc::va {

void set_match_facts_source(MatchFactsSource source) { g_facts_source = source ? source : read_running_game; }

void read_match_facts(MatchFacts* facts)
{
    *facts = MatchFacts{};
    // The facts are set to their defaults first, so a source need only fill in what it knows.
    g_facts_source(facts);
}

std::unique_ptr<CVersusAnalysisInfoIF> lc_analysis_create()
{
    std::unique_ptr<CVersusAnalysisInfoIF> analysis(new (std::nothrow) CVersusAnalysisInfo);
    if (analysis) analysis->reset();
    return analysis;
}

bool CVersusAnalysisInfo::reset()
{
    std::memset(match_previous, 0, sizeof match_previous);
    std::memset(match_current, 0, sizeof match_current);
    std::memset(round_previous, 0, sizeof round_previous);
    std::memset(round_current, 0, sizeof round_current);
    damage_taken = 0;
    return true;
}

bool CVersusAnalysisInfo::update()
{
    MatchFacts f;
    read_match_facts(&f);
    for (int32_t side = 0; side < 2; ++side) {
        take(match_previous[side], match_current[side], f.match_counts[side]);
        take(round_previous[side], round_current[side], f.round_counts[side]);
    }
    return true;
}

int32_t CVersusAnalysisInfo::counter(int32_t side, int32_t n) const
{
    // The copies start at counter 23, so counter 23 is at index 0 and counter 100 at index 77.
    if (side < 0 || side > 1 || n < kFirstCounter || n >= kFirstCounter + kCounters) return 0;
    return match_current[side][n - kFirstCounter];
}

bool lc_check_kind(int32_t kind, const CVersusAnalysisInfo& analysis, int32_t* count_out, int32_t* target_out,
                   int32_t side)
{
    MatchFacts f;
    read_match_facts(&f);
    const int32_t p = side == 1 ? 1 : 0;
    const int32_t o = 1 - p;
    const bool player_wins = f.winner == side;
    // Looser than a win of the player: a winner value naming neither side passes too.
    const bool opponent_not_winner = f.winner != o;
    int32_t dummy_count = 0, dummy_target = 0;
    int32_t& count = count_out ? *count_out : dummy_count;
    int32_t& target = target_out ? *target_out : dummy_target;
    // The target is read before any row runs because win_flag overwrites it. A null target_out
    // makes it 0.
    const int32_t t = target;

    auto counter = [&analysis](int32_t s, int32_t n) { return analysis.counter(s, n); };
    auto sum = [&](int32_t s, std::initializer_list<int32_t> ns) {
        int32_t total = 0;
        for (int32_t n : ns) total += counter(s, n);
        return total;
    };
    auto range = [&](int32_t s, int32_t from, int32_t to) {
        int32_t total = 0;
        for (int32_t n = from; n <= to; ++n) total += counter(s, n);
        return total;
    };
    // Reaching the target; the count shown never passes it.
    auto reach = [&](int32_t value, bool condition) {
        // With target 5, a value of 7 shows 5 and passes, and a value of 4 shows 4 and fails.
        count = std::min(value, t);
        return value >= t && condition;
    };
    auto below = [&](int32_t value, bool condition) {
        // The value must stay under the target: with target 3, a value of 2 passes and 3 fails. A
        // target of 0 fails for any value of 0 or more.
        count = std::min(value, t);
        return value < t && condition;
    };
    auto win_flag = [&](bool wins) {
        target = 1;
        count = wins ? 1 : 0;
        return wins;
    };

    switch (kind) {
    case 0: return reach(sum(p, {58, 59, 60, 63, 64, 65, 68, 69, 70}), player_wins);
    case 1: return reach(sum(p, {59, 64, 69}), player_wins);
    case 2: return reach(sum(p, {60, 65, 70}), player_wins);
    case 3: return reach(sum(o, {61, 66, 71}), opponent_not_winner);
    case 4: return reach(sum(o, {62, 67, 72}), opponent_not_winner);
    case 5: return below(sum(p, {62, 67, 72}), player_wins);
    case 6: return reach(f.event_counter, player_wins);
    case 7:
    case 15:
    case 16:
    case 25: return win_flag(player_wins);
    case 8:
    case 20: return false;  // the special judgement decides
    // Losses added by on_round_end plus the life missing now: 30 from before with 150 left of 200
    // gives 80.
    case 9: return below(analysis.damage_taken + f.player_max_life - f.player_life, player_wins);
    case 10: return reach(counter(p, 76), player_wins);
    case 11: return reach(counter(p, 77), player_wins);
    // Kinds 12 and 13 split counters 25 and 27 to 56 between them without overlap, this one
    // reading the player's and 13 the opponent's. Counter 26 belongs to kind 14 alone.
    case 12: return reach(counter(p, 25) + range(p, 27, 33) + sum(p, {41, 42}) + range(p, 45, 48) + sum(p, {53, 54}),
                          player_wins);
    case 13: return reach(range(o, 34, 40) + sum(o, {43, 44}) + range(o, 49, 52) + sum(o, {55, 56}),
                          opponent_not_winner);
    case 14: return reach(counter(p, 26), player_wins);
    case 17: return below(counter(p, 74), player_wins);
    case 18: return below(counter(p, 73), player_wins);
    case 19:
        // The count must equal the target, so passing it fails as well, and it is shown without a
        // cap. An opponent other than character 3 counts as 0.
        count = f.opponent_chara == 3 ? f.opponent_drink : 0;
        return count == t && opponent_not_winner;
    // Kinds 21 to 24 pass on the count alone, whoever wins.
    case 21: return reach(counter(p, 90), true);
    case 22: return reach(f.round_start_counter, true);
    case 23: return reach(counter(p, 91), true);
    case 24: return reach(counter(p, 89), true);
    default: return false;
    }
}

bool CVersusAnalysisInfo::judge(int32_t* count_out, int32_t* target_out)
{
    const DB::SParameter step = lc_step_param(lc_fought_step());
    MatchFacts f;
    read_match_facts(&f);
    int32_t dummy_count = 0, dummy_target = 0;
    int32_t& count = count_out ? *count_out : dummy_count;
    int32_t& target = target_out ? *target_out : dummy_target;
    // The target must be in place before lc_check_kind, which takes it as input through the same
    // reference.
    target = step.target;
    if (step.condition >= 0 && step.condition <= 25)
        return lc_check_kind(step.condition, *this, &count, &target, f.player_side);
    // Only a condition outside 0 to 25 gets here. With no judgement armed the target stays the
    // step's own and the count is not written.
    if (!armed()) return false;
    count = g_judgement.count;
    target = g_judgement.limit;
    return g_judgement.count >= g_judgement.limit && f.winner == f.player_side;
}

void CVersusAnalysisInfo::on_round_end()
{
    // Only kind 9 reads the sum, so rounds of other steps add nothing.
    if (lc_step_type(lc_fought_step()) != 9) return;
    MatchFacts f;
    read_match_facts(&f);
    damage_taken += f.player_max_life - f.player_life;
}

}  // namespace lc::va

// ---- the special judgement -----------------------------------------------------------------

void lc_reset_judge() { g_judgement.reset(); }
void lc_reset_judge2() { g_judgement.reset(); }

void lc_judge_arm(int32_t kind, int32_t limit)
{
    // Arming leaves the count and carried life alone, so arming again in a later fight keeps the
    // progress. A fresh start needs a reset first.
    if (kind != 8 && kind != 20) return;
    g_judgement.kind = kind;
    g_judgement.limit = limit;
}

void lc_judge_count_up()
{
    // The count stops at the limit, so further calls change nothing.
    if (armed() && g_judgement.count < g_judgement.limit) ++g_judgement.count;
}

void lc_judge_finish()
{
    // An unfinished judgement survives for the next fight. A finished one loses its kind, limit,
    // count and carried life together.
    if (armed() && g_judgement.count >= g_judgement.limit) g_judgement.reset();
}

bool lc_judge_is_kind(int32_t kind) { return g_judgement.kind == kind; }
// Unlike lc_judge_is_kind, this turns false as soon as the count reaches the limit.
bool lc_judge_is(int32_t kind) { return g_judgement.kind == kind && g_judgement.count < g_judgement.limit; }
bool lc_judge_active() { return armed(); }
bool lc_judge_running() { return armed() && g_judgement.count < g_judgement.limit; }
// While armed, exactly one of running and reached holds. A limit of 0 is reached at once.
bool lc_judge_reached() { return armed() && g_judgement.count >= g_judgement.limit; }
int32_t lc_judge_count() { return g_judgement.count; }
int32_t lc_judge_limit() { return g_judgement.limit; }
void lc_set_mode_value(int32_t value) { g_judgement.carried_life = value; }
int32_t lc_mode_value() { return g_judgement.carried_life; }

bool lc_condition_met()
{
    if (lc_disp_verdict()) return true;
    // For an armed judgement a won fight is enough here, whatever the count stands at.
    if (!armed()) return false;
    lc::va::MatchFacts f;
    lc::va::read_match_facts(&f);
    return f.winner == f.player_side;
}
