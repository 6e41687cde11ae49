/*
 * Keeps one working copy of the entry player's team-battle progress during a course and chooses
 * opponents from it and the enemy data. load_from_record fills the copy and snapshots it;
 * begin_match then fixes a result kind before the fight, and apply_match_result uses that kind to
 * hand out rewards, raise marks and write the copy back to the record. The defeated and cleared
 * sets are the shared state that result kinds, wanderer conditions and pickers read. Awards have
 * to be enabled after begin_match, which switches them off. Without a status or enemy data the
 * pickers give no opponent.
 */
#include "arcade/src/match/kotrial_status.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/aidata/kot_queries.h"
#include "arcade/src/aidata/kot_tables.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/card/pupil_record.h"
#include "arcade/src/item/item_rewards.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/select/play_mode.h"
#include "cs/cs_state.h"
#include "port/random_stream.h"
#include "port/arcade_stubs.h"

namespace {

KoTrialStatus* g_status = nullptr;

constexpr uint16_t kTeamCountCap = 999;
constexpr uint8_t kLevelCap = 15;
constexpr uint8_t kMarkCap = 255;
// Limits both the pupil's match counts and the pupil's points.
constexpr int32_t kPupilCountCap = 999999;
// The play mode of the arcade presentation, in which the status takes match results.
constexpr int32_t kPlayModeArcade = 10;
// The source of an item granted by a team-battle reward.
constexpr int32_t kGrantSource = 12;

// Both pointers must hold kKotSetWords words; the size is not passed along.
void copy_set(uint64_t* destination, const uint64_t* source)
{
    std::memcpy(destination, source, sizeof(uint64_t) * kKotSetWords);
}

void clear_set(uint64_t* set) { std::memset(set, 0, sizeof(uint64_t) * kKotSetWords); }

// A state that became true since the course started.
bool became_true(bool before, bool now) { return !before && now; }

}  // namespace

void KoTrialStatus::reset()
{
    team_count_ = 0;
    state_ = 0;
    clear_set(defeated_);
    clear_set(cleared_);
    std::memset(levels_, 0, sizeof(levels_));
    mark_a_ = mark_b_ = mark_c_ = 0;
    std::memset(&course_start_, 0, sizeof(course_start_));
    clear_set(new_defeated_);
    clear_set(new_cleared_);
    win_count_ = 0;
    std::memset(result_marks_, 0, sizeof(result_marks_));
    result_kind_ = 0;
    std::memset(progress_marks_, 0, sizeof(progress_marks_));
    // -1 stands for "not set" here and in the match fields below, since 0 is a usable plan type,
    // course parameter and enemy id.
    status_mode_ = -1;
    reward_noted_ = 0;
    reward_count_ = 0;
    reward_kind_[0] = -1;
    reward_kind_[1] = 0;
    reward_value_[0] = reward_value_[1] = 0;
    reward_flag_[0] = reward_flag_[1] = 0;
    exp_award_ = level_award_ = met_own_pupil_ = 0;
    level_award_value_ = 0;
    pupil_exp_before_ = pupil_exp_gain_ = 0;
    pupil_level_before_ = pupil_progress_before_ = pupil_progress_gain_ = 0;
    presentation_ = 0;
    course_values_[0] = course_values_[1] = -1;
    match_value_ = -1;
    course_parameter_ = -1;
    plan_value_ = -1;
    plan_type_ = -1;
    enemy_id_ = -1;
    std::memset(&match_start_, 0, sizeof(match_start_));
    std::memset(opponent_name_, 0, sizeof(opponent_name_));
    opponent_name_flag_ = 0;
}

// With a null record the progress fields keep the values they had, but the snapshot, mode and
// course values are still set. The count and the levels are clamped on the way in, so a stored
// level of 20 becomes 15 and the later cap tests hold.
void KoTrialStatus::load_from_record(const PlayerRecord* record, int32_t mode, int32_t value_a, int32_t value_b)
{
    if (record) {
        team_count_ = std::min(record->team_battle_count, kTeamCountCap);
        state_ = record->team_battle_state;
        copy_set(defeated_, record->team_battle_defeated);
        copy_set(cleared_, record->team_battle_cleared);
        for (int32_t i = 0; i < 8; ++i) levels_[i] = std::min(record->team_battle_levels[i], kLevelCap);
        mark_a_ = record->team_battle_marks[0];
        mark_b_ = record->team_battle_marks[1];
        mark_c_ = record->team_battle_marks[2];
    }
    // The snapshot has to follow the load: mark_defeated and the area marks compare against it to
    // tell what is new in this course.
    course_start_.team_count = team_count_;
    course_start_.state = state_;
    copy_set(course_start_.defeated, defeated_);
    copy_set(course_start_.cleared, cleared_);
    std::memcpy(course_start_.levels, levels_, sizeof(levels_));
    course_start_.mark_a = mark_a_;
    status_mode_ = mode;
    course_values_[0] = value_a;
    course_values_[1] = value_b;
    // mark_c_ is set once a match with course parameter 8 has been applied, so this marks a type 8
    // course entered before that. get_level(8) then gives 0 in place of the mean.
    if (mark_c_ == 0 && value_b == 8) progress_marks_[kType8Course] = 1;
}

// Reads the live defeated set, so the answer can change once the match's win is entered;
// begin_match therefore stores it beforehand. Kind 0 means a match without a result reward.
// Example: plan type 1 on course parameter 3 gives 1 for an enemy not yet defeated and 0 for a
// defeated one.
int32_t KoTrialStatus::result_kind_for(int32_t course_parameter, int32_t plan_type, int32_t enemy_id) const
{
    const bool defeated = is_defeated(enemy_id);
    const bool area_battle = course_parameter >= 0 && course_parameter <= 5;
    switch (plan_type) {
    case 1: return defeated || !area_battle ? 0 : 1;
    case 2: return defeated || !area_battle ? 0 : 2;
    case 3:
        if (defeated) return 0;
        // The zone test separates the first pass from the closing match: course parameter 6 gives
        // 3 until zone 1 counts as cleared, then 5. Parameter 7 does the same with zone 0, giving
        // 4 and then 6.
        if (course_parameter == 6) return kot_zone_cleared(defeated_, 1, false) ? 5 : 3;
        if (course_parameter == 7) return kot_zone_cleared(defeated_, 0, false) ? 6 : 4;
        return 0;
    case 4: return 7;
    case 5: return course_parameter == 8 ? 8 : 0;
    case 9:
    case 11: return course_parameter == 9 ? 9 : 0;
    default: return 0;
    }
}

void KoTrialStatus::begin_match(int32_t match_value, int32_t course_parameter, int32_t plan_value, int32_t plan_type,
                                int32_t enemy_id)
{
    // Starts the per-match fields afresh, which also frees both reward slots. The result and
    // progress marks stay, as they belong to the whole course.
    result_kind_ = 0;
    reward_count_ = 0;
    reward_kind_[0] = -1;
    reward_value_[0] = 0;
    // Clears the award switches, so enable_awards and note_own_pupil take effect for a match only
    // when called after this method.
    level_award_ = exp_award_ = met_own_pupil_ = 0;
    pupil_exp_before_ = pupil_exp_gain_ = 0;
    pupil_level_before_ = pupil_progress_before_ = pupil_progress_gain_ = 0;
    match_value_ = match_value;
    course_parameter_ = course_parameter;
    plan_value_ = plan_value;
    plan_type_ = plan_type;
    enemy_id_ = static_cast<int16_t>(enemy_id);
    // Second snapshot, taken for each match: the first-areas step in apply_match_result compares
    // against this one and not against the course start.
    copy_set(match_start_.defeated, defeated_);
    copy_set(match_start_.cleared, cleared_);
    match_start_.mark = mark_a_;
    result_kind_ = result_kind_for(course_parameter, plan_type, enemy_id);
}

// Replaces what the match is about without working out result_kind_ again, so the kind from the
// last begin_match stays in force.
void KoTrialStatus::set_match_values(int32_t kind, int32_t enemy_id, int32_t mode, bool special)
{
    plan_type_ = kind;
    enemy_id_ = static_cast<int16_t>(enemy_id);
    status_mode_ = mode;
    if (special) {
        course_parameter_ = 9;
        match_value_ = 3;
    }
}

// Asked again at every use, so the answer follows the card system's present state. Rewards and
// both store methods that write after a match depend on it, while the working copy advances even
// when it is false.
bool KoTrialStatus::records_writable(const PlayerRecord* record) const
{
    return record && record->has_card && card_system_ready() == 1;
}

// Changes the pupil record in place and keeps the values from before the change together with the
// gains. Both parts are skipped unless their award switch is on, and nothing happens without a
// pupil record or versus state.
void KoTrialStatus::award_pupil(int32_t side, bool won)
{
    ItemMain* items = get_item_main();
    PupilRecord* pupil = items ? items->get_pupil_record(side) : nullptr;
    GameSequence* game = get_game_sequence();
    VersusState* versus = game ? game->get_versus_state() : nullptr;
    if (!pupil || !versus) return;
    const int32_t other = other_side_of(side);
    const PupilRecord* opponent = versus->get_pupil_record(other);
    const int32_t opponent_kind = opponent ? opponent->state : -1;
    // A missing opponent record gives kind -1, so such a match does not count here.
    const bool counts = opponent_kind == 3 && !versus->side_record_flag(other);

    if (exp_award_) {
        int32_t& count = won ? pupil->count_a : pupil->count_b;
        if (count < kPupilCountCap) ++count;
        const int32_t opponent_points =
            opponent ? pupil_opponent_points(opponent->points, opponent->date_points, pupil->date_points) : 0;
        const int32_t gain = pupil_points_gain(pupil->points, opponent_points, counts, opponent_kind, won, false);
        // The old points must be saved before the sum below overwrites them. The noted gain is the
        // full one even when the cap cuts the sum: 999990 points and a gain of 50 end at 999999
        // with 50 noted.
        pupil_exp_before_ = pupil->points;
        pupil_exp_gain_ = gain;
        pupil->points = std::min(pupil->points + gain, kPupilCountCap);
    }
    if (level_award_) {
        const int32_t gain = pupil_exp_gain(pupil->level, counts, won, level_award_value_, false);
        pupil_level_before_ = pupil->level;
        pupil_progress_before_ = pupil->exp;
        pupil_progress_gain_ = gain;
        // At the level cap the gain is still noted above but the record stays unchanged.
        if (!pupil_level_capped(pupil->level)) {
            pupil->exp = static_cast<int16_t>(pupil->exp + gain);
            // A match raises the level by one at most, and what exceeds the need is dropped. If
            // 100 were needed, 90 plus a gain of 30 would give the next level with exp 0, not 20.
            if (pupil->exp >= pupil_exp_to_next(pupil->level)) {
                ++pupil->level;
                pupil->exp = 0;
            }
        }
    }
}

// Runs in a fixed order: pupil awards, then the defeated sets, then rewards and marks, then the
// record. Outside the arcade play mode, in a term state or without a record it changes nothing and
// returns the stored kind.
int32_t KoTrialStatus::apply_match_result(int32_t side, PlayerRecord* record)
{
    if (is_cs_term_state() || get_play_mode() != kPlayModeArcade || !record) return result_kind_;
    // Set for a win and a loss alike, since playing the match is enough.
    if (course_parameter_ == 8) mark_c_ = 1;
    GameSequence* game = get_game_sequence();
    // A missing game sequence or a side other than 0 and 1 reads as not won, and so takes the loss
    // branch below.
    const bool won = game && (side == 0 || side == 1) && game->get_versus_state()->get_winner_side() == side;
    award_pupil(side, won);

    if (won) {
        // Plan types 6 to 11 only raise the win counters; their enemy enters no set. The others
        // must be entered before the switch, because its area tests compare the cleared set with
        // this win already in it.
        if (plan_type_ >= 6 && plan_type_ <= 11) count_team_win();
        else mark_defeated(enemy_id_);
        if (records_writable(record)) {
            switch (result_kind_) {
            case 1:
                result_marks_[kResult1] = 1;
                add_reward(7, 25, record, 0);
                break;
            case 2:
                result_marks_[kResult2] = 1;
                add_reward(8, 10, record, 0);
                // These three marks rise only on a change since the course start, so an area
                // opened in an earlier course does not raise them again.
                if (became_true(kot_all_clear(course_start_.cleared), kot_all_clear(cleared_)))
                    progress_marks_[kAllAreas] = 1;
                if (became_true(kot_special_area_open(course_start_.cleared, 6), kot_special_area_open(cleared_, 6)))
                    progress_marks_[kSpecialArea6] = 1;
                if (became_true(kot_special_area_open(course_start_.cleared, 7), kot_special_area_open(cleared_, 7)))
                    progress_marks_[kSpecialArea7] = 1;
                break;
            case 3:
                result_marks_[kResult3or4] = 1;
                // The counter reward replaces the costume when the unlock fails.
                if (!add_costume_reward(record)) add_reward(9, 5, record, 0);
                break;
            case 4:
                result_marks_[kResult3or4] = 1;
                add_reward(9, 5, record, 0);
                break;
            case 7: add_wanderer_reward(record); break;
            case 8:
                result_marks_[kResult8] = 1;
                add_reward(9, 25, record, 0);
                // mark_b_ survives the wipe that store_to_record makes for this result, unlike the
                // other two marks.
                mark_b_ = 1;
                if (team_count_ < kTeamCountCap) ++team_count_;
                break;
            case 9:
                result_marks_[kResult9] = 1;
                // The larger amount, 10 against 5, needs the exp award on and no meeting with the
                // player's own pupil in this match.
                if (exp_award_ && !met_own_pupil_) {
                    progress_marks_[kPupilReward9] = 1;
                    add_reward(8, 10, record, 0);
                } else {
                    add_reward(8, 5, record, 0);
                }
                break;
            case 5:
            case 6:
                result_marks_[kResult5or6] = 1;
                add_reward(9, 10, record, 0);
                // Tests the cleared set, which outlasts the defeated set. The mark set here also
                // keeps store_to_record from wiping the defeated set; without it the team count
                // goes up and the set starts over.
                if (kot_all_clear_with_wanderers(cleared_)) progress_marks_[kWandererState] = 1;
                else if (team_count_ < kTeamCountCap) ++team_count_;
                break;
            default: break;
            }
            if (result_kind_ == 2 || result_kind_ == 3) {
                const int32_t before = kot_first_areas_state(match_start_.cleared);
                const int32_t now = kot_first_areas_state(cleared_);
                // Just the state reached is marked, not those passed on the way: a step from 1 to
                // 3 raises kFirstAreas3 alone. States other than 2, 3 and 5 raise nothing.
                if (now > before) {
                    if (now == 2) progress_marks_[kFirstAreas2] = 1;
                    if (now == 3) progress_marks_[kFirstAreas3] = 1;
                    if (now == 5) progress_marks_[kFirstAreas5] = 1;
                }
            }
        }
    } else {
        // The level counters therefore count losses. count_level ignores course parameters outside
        // 0 to 7, so 8 and 9 leave them alone.
        count_level(course_parameter_);
    }
    if (records_writable(record)) store_to_record(record);
    return result_kind_;
}

void KoTrialStatus::store_marks(PlayerRecord* record)
{
    if (!records_writable(record)) return;
    // The order matters: the record gets the real state first, and only then does the working
    // state become 0xFF. Swapped, the record would receive 0xFF.
    record->team_battle_state = state_;
    state_ = 0xFF;
    record->team_battle_result_marks[0] = result_marks_[kResult5or6];
    record->team_battle_result_marks[1] = result_marks_[kResult8];
    record->team_battle_result_marks[2] = progress_marks_[kPupilReward9];
}

void KoTrialStatus::store_to_record(PlayerRecord* record) const
{
    if (!record) return;
    record->team_battle_count = team_count_;
    record->team_battle_state = state_;
    copy_set(record->team_battle_defeated, defeated_);
    copy_set(record->team_battle_cleared, cleared_);
    std::memcpy(record->team_battle_levels, levels_, sizeof(levels_));
    record->team_battle_marks[0] = mark_a_;
    record->team_battle_marks[1] = mark_b_;
    record->team_battle_marks[2] = mark_c_;
    // The wipe touches the record alone, after the plain copy, so the working copy keeps its sets
    // for the rest of the course. As the result mark lasts for the course, every later store wipes
    // again.
    if (result_marks_[kResult8]) {
        clear_set(record->team_battle_defeated);
        clear_set(record->team_battle_cleared);
        std::memset(record->team_battle_levels, 0, sizeof(record->team_battle_levels));
        record->team_battle_marks[0] = 0;
        record->team_battle_marks[2] = 0;
    }
    // A smaller wipe than the one above: the cleared set and the three marks stay in the record,
    // and only the defeated set and the levels start over.
    if (result_marks_[kResult5or6] && !progress_marks_[kWandererState]) {
        clear_set(record->team_battle_defeated);
        std::memset(record->team_battle_levels, 0, sizeof(record->team_battle_levels));
    }
}

void KoTrialStatus::note_reward()
{
    reward_noted_ = 1;
    state_ = 0xFF;
}

// Leaves level_award_value_ as it is, so a value given earlier through set_level_award is used.
// The progress mark outlives the match, while the two switches end with the next begin_match.
void KoTrialStatus::enable_awards()
{
    exp_award_ = 1;
    level_award_ = 1;
    progress_marks_[kAwardFlag] = 1;
}

// Turns both awards off while storing the value. award_pupil reads the value only with
// level_award_ on, so enable_awards has to come after this call for it to count.
void KoTrialStatus::set_level_award(int32_t value)
{
    exp_award_ = 0;
    level_award_ = 0;
    level_award_value_ = value;
}

void KoTrialStatus::set_opponent_name(const char* name) { copy_record_text(opponent_name_, name, sizeof(opponent_name_)); }

// This test and those below pair a mark that lasts for the course with the kind of the current
// match, so a mark from an earlier match of another kind does not answer for this one.
bool KoTrialStatus::is_kind56_without_wanderer() const
{
    return (result_kind_ == 5 || result_kind_ == 6) && result_marks_[kResult5or6] && !progress_marks_[kWandererState];
}

bool KoTrialStatus::is_kind56_with_wanderer() const
{
    return (result_kind_ == 5 || result_kind_ == 6) && result_marks_[kResult5or6] && progress_marks_[kWandererState];
}

bool KoTrialStatus::is_first_areas_2() const { return result_kind_ == 2 && progress_marks_[kFirstAreas2]; }
bool KoTrialStatus::is_first_areas_3() const { return result_kind_ == 2 && progress_marks_[kFirstAreas3]; }
bool KoTrialStatus::is_first_areas_5() const { return result_kind_ == 3 && progress_marks_[kFirstAreas5]; }
bool KoTrialStatus::is_special_area_6() const { return result_kind_ == 2 && progress_marks_[kSpecialArea6]; }
bool KoTrialStatus::is_special_area_7() const { return result_kind_ == 2 && progress_marks_[kSpecialArea7]; }
bool KoTrialStatus::is_all_areas() const { return result_kind_ == 2 && progress_marks_[kAllAreas]; }
bool KoTrialStatus::is_pupil_reward_9() const { return result_kind_ == 9 && progress_marks_[kPupilReward9]; }
bool KoTrialStatus::is_kind8() const { return result_kind_ == 8 && result_marks_[kResult8]; }

bool KoTrialStatus::is_kind1() const { return result_kind_ == 1 && result_marks_[kResult1]; }
bool KoTrialStatus::is_kind2() const { return result_kind_ == 2 && result_marks_[kResult2]; }
bool KoTrialStatus::is_kind3or4() const
{
    return (result_kind_ == 3 || result_kind_ == 4) && result_marks_[kResult3or4];
}
bool KoTrialStatus::is_kind9() const { return result_kind_ == 9 && result_marks_[kResult9]; }

// Grants and notes in one step; on false neither has happened. The count test also keeps the
// two-entry arrays within bounds.
bool KoTrialStatus::add_reward(int32_t kind, int32_t value, PlayerRecord* record, uint8_t flag)
{
    if (reward_count_ >= 2 || !records_writable(record)) return false;
    // Kinds 1 to 4 grant an item and kinds 6 to 9 raise a counter. Any other kind is only noted in
    // the slot.
    if (kind >= 1 && kind <= 4) item_grant(record, value, kGrantSource);
    else if (kind >= 6 && kind <= 9) item_counter_add_by_kind(record, kind, value);
    reward_kind_[reward_count_] = kind;
    reward_value_[reward_count_] = value;
    reward_flag_[reward_count_] = flag;
    ++reward_count_;
    return true;
}

bool KoTrialStatus::add_costume_reward(PlayerRecord* record)
{
    // The unlock is itself part of the test, so the slot count has to be tested first; otherwise a
    // costume could be unlocked with no slot to note it.
    if (reward_count_ >= 2 || !record || !item_unlock_costume(record, 0, 0)) return false;
    // Noted directly and not through add_reward, which would grant kind 4 as an item. The value
    // 0xFFFF takes the place of an item value.
    reward_kind_[reward_count_] = 4;
    reward_value_[reward_count_] = 0xFFFF;
    reward_flag_[reward_count_] = 0;
    ++reward_count_;
    return true;
}

void KoTrialStatus::add_rewards_from_table(PlayerRecord* record, const KotDefeatBonus* entries, int32_t count,
                                           int32_t row, int32_t limit, int32_t bonus)
{
    std::vector<KotDefeatBonus> rewards;
    if (const RankParams* params = get_rank_param_table()) {
        if (row < 0 || row >= 3) return;
        // Zero amounts are skipped and do not use up the limit: a row of 0, 10, 0, 5 with limit 2
        // gives the kinds of index 1 and 3. The limit applies to this row, not to the entries
        // passed by the caller.
        for (int32_t j = 0; j < 4 && static_cast<int32_t>(rewards.size()) < limit; ++j)
            if (params->reward_rows[row][j]) rewards.push_back({item_counter_kind(j), params->reward_rows[row][j]});
    } else if (entries) {
        rewards.assign(entries, entries + std::max(count, 0));
    }
    for (KotDefeatBonus& reward : rewards) {
        if (reward.kind == 7) reward.amount += bonus;
        // The result is ignored, so once both slots are taken the remaining rewards are dropped;
        // the order of the list decides which ones count.
        add_reward(reward.kind, reward.amount, record, 0);
    }
}

void KoTrialStatus::add_wanderer_reward(PlayerRecord* record)
{
    const GmKotDat* data = get_gm_kot_dat();
    // The test for a negative id comes before the cast, which would turn -1 into 65535.
    if (!data || enemy_id_ < 0) return;
    const KotWanderer* w = data->wanderer(kot_find_wanderer_by_enemy(static_cast<uint16_t>(enemy_id_)));
    if (!w) return;
    if (w->reward >= 0 && w->reward <= 3) add_reward(item_counter_kind(w->reward), w->reward_val, record, 0);
    else if (w->reward == 4 && !add_costume_reward(record)) add_reward(9, w->reward_val, record, 0);
}

// Answers only for the condition and the course list. Conditions 0, 1 and 16 read the defeated set
// and start over when it is wiped, while 2, 4, 5, 6 and 14 read the cleared set, which outlasts a
// kind 5 or 6 result.
bool KoTrialStatus::wanderer_condition(int32_t index, int32_t course_kind) const
{
    const GmKotDat* data = get_gm_kot_dat();
    if (!data || index < 0 || static_cast<uint32_t>(index) >= data->wanderer_count()) return false;
    const KotWanderer* w = data->wanderer(static_cast<uint16_t>(index));
    GameSequence* game = get_game_sequence();
    if (course_kind < 0 || course_kind > 5 || w->cond < 0 || w->cond > 16 || !game) return false;
    if (std::find(w->areas.begin(), w->areas.end(), course_kind) == w->areas.end()) return false;
    const int32_t n = w->cond_param0;
    // A negative parameter fails every condition but 14, where it means that no earlier clear is
    // required.
    if (n < 0 && w->cond != 14) return false;
    const GameState* course = game->get_game_state();
    // The play-counter totals, numbered from 1.
    auto total = [course](int32_t i) { return static_cast<int32_t>(course->get_play_counter_total(i - 1)); };
    const int32_t side = game->get_entry_side();
    switch (w->cond) {
    case 0: return kot_count_cleared_teams(defeated_, false) >= n;
    case 1: return n <= 150 && kot_set_test(defeated_, n);
    case 2: return n <= 1 && kot_zone_cleared(cleared_, static_cast<uint32_t>(n), false);
    case 3: return mark_a_ >= n;
    case 4: return kot_count_defeated_wanderers(cleared_) >= n;
    case 5: return kot_set_test(cleared_, n);
    case 6: return n <= kKotSetBits && kot_count_bits24(cleared_) >= n;
    case 7: return total(1) >= n;
    case 8: return static_cast<int64_t>(course->get_distinct_ids().size()) >= n;
    // Each of the three totals must be above zero as well as their sum reaching n: with n = 10,
    // totals of 3, 2 and 5 pass, but 4, 0 and 9 fail.
    case 9: return total(5) && total(6) && total(7) && total(5) + total(6) + total(7) >= n;
    case 10: return total(2) && total(3) && total(4) && total(2) + total(3) + total(4) >= n;
    case 11: return game->get_versus_state()->get_dan(side) >= n;
    case 12: {
        std::tm now{};
        if (get_network_time(&now) != 0) return false;  // the calendar is unreachable here
        const int32_t d = now.tm_mday;
        // Days divisible by 3 or holding a digit 3: the 12th, 13th, 23rd and 31st pass, the 14th
        // does not.
        return d >= 1 && d <= 31 && (d % 3 == 0 || d % 10 == 3 || d / 10 == 3);
    }
    case 13: {
        if (n > 9) return false;
        const int32_t costume = game->get_costume(side);
        // Parameters 0 to 4 ask for exactly that costume; 5 to 9 accept that number and all above
        // it.
        return n < 5 ? costume == n : costume >= n;
    }
    case 14: return n < 0 || kot_set_test(cleared_, n);
    case 15: return true;
    case 16: return kot_count_cleared_areas(defeated_, false) >= n;
    default: return false;
    }
}

int32_t KoTrialStatus::get_reward_kind(int32_t index) const
{
    // The count decides what is readable, so what an earlier match left in a slot is not given
    // out.
    return index >= 0 && index < reward_count_ ? reward_kind_[index] : -1;
}

int32_t KoTrialStatus::get_reward_value(int32_t index) const
{
    return index >= 0 && index < reward_count_ ? reward_value_[index] : 0;
}

int32_t KoTrialStatus::get_level(int32_t type) const
{
    if (type >= 0 && type < 8) return levels_[type];
    // Whole-number mean: levels 3 and 4 give 3.
    if (type == 8) return progress_marks_[kType8Course] ? 0 : (levels_[6] + levels_[7]) / 2;
    return 0;
}

void KoTrialStatus::count_level(int32_t type)
{
    // Counting stops at 15, the same cap the load applies.
    if (type >= 0 && type < 8 && levels_[type] <= 14) ++levels_[type];
}

void KoTrialStatus::count_team_win()
{
    // Both stop at 255, where another step would wrap a byte to 0. mark_a_ goes to the record and
    // carries over between courses, while win_count_ is not stored and starts at 0 on reset.
    if (mark_a_ < kMarkCap) ++mark_a_;
    if (win_count_ < kMarkCap) ++win_count_;
}

// Enemies defeated before the course are left out altogether. Others always enter new_defeated_,
// but the progress sets only when the result kind fits the plan type: a plan type 3 win away from
// course parameters 6 and 7 has kind 0 and stays out of them. Plan types without a rule here
// count.
void KoTrialStatus::mark_defeated(int32_t enemy_id)
{
    if (enemy_id < 0 || enemy_id >= kKotSetBits || kot_set_test(course_start_.defeated, enemy_id)) return;
    kot_set_add(new_defeated_, enemy_id);
    bool counts = true;
    if (plan_type_ == 1 || plan_type_ == 2) counts = result_kind_ == plan_type_;
    else if (plan_type_ == 3) counts = result_kind_ >= 3 && result_kind_ <= 6;
    else if (plan_type_ == 5) counts = result_kind_ == 8;
    if (!counts) return;
    kot_set_add(defeated_, enemy_id);
    kot_set_add(cleared_, enemy_id);
    // An enemy can be cleared in an earlier round and yet be open again after the defeated set was
    // wiped; it is then newly defeated but not newly cleared.
    if (!kot_set_test(course_start_.cleared, enemy_id)) kot_set_add(new_cleared_, enemy_id);
}

void create_kotrial_status()
{
    if (g_status) return;
    // A failed allocation leaves the pointer null, so callers have to test get_kotrial_status even
    // after this call.
    g_status = new (std::nothrow) KoTrialStatus();
}

void destroy_kotrial_status()
{
    if (!g_status) return;
    g_status->reset();
    delete g_status;
    g_status = nullptr;
}

KoTrialStatus* get_kotrial_status() { return g_status; }

// No mark of the course raises either ending flag or the hand-over: in this module a cleared
// course ends with the ordinary rule of the run flag and the card display.
uint8_t KoTrialStatus::ending_flag_1() const { return 0; }
uint8_t KoTrialStatus::ending_flag_2() const { return 0; }
bool KoTrialStatus::handover_flag() const { return false; }

// Each call refills the same static view, so a caller that needs the values of an earlier match
// must copy them.
KotGameRecord* get_kot_game_record()
{
    static KotGameRecord view;
    if (!g_status) return nullptr;
    view.shown = g_status->get_presentation();
    view.npc_type = g_status->get_plan_type();
    view.kot_value_b = g_status->get_course_parameter();
    view.flags = 0;
    // With no enemy set, -1 becomes 0xFFFF, the same value as kKotNoOpponent.
    view.enemy_index = static_cast<uint16_t>(g_status->get_enemy_id());
    return &view;
}

// ---- The opponent pickers ----

namespace {

// About 30 percent: 1288490188 / 4294967296 is 0.3.
constexpr uint64_t kTeamPickerChance = 1288490188;

// Keeps reads of the plan within its first ten entries: 12 becomes 10 and -1 becomes 0.
int32_t planned_stages(int32_t count) { return std::clamp(count, 0, 10); }

bool is_planned(const StagePlanEntry* plan, int32_t count, uint16_t id)
{
    for (int32_t i = 0; i < planned_stages(count); ++i)
        if (plan[i].opponent_index == id) return true;
    return false;
}

// A member of the first list, else of the second, else 0xFFFF.
uint16_t draw_candidate(const std::vector<uint16_t>& first, const std::vector<uint16_t>& second)
{
    const std::vector<uint16_t>& list = !first.empty() ? first : second;
    // Must come before the draw, as size() - 1 would wrap around on an empty list.
    if (list.empty()) return kKotNoOpponent;
    return list[random_range(0, static_cast<uint32_t>(list.size() - 1), 0)];
}

// The course kind of the stage being planned.
int32_t next_course_kind(int32_t count) { return kot_rank_table(0, static_cast<uint32_t>(planned_stages(count))); }

// Sorts the wanderers a picker may take into the two lists.
void collect_wanderers(const StagePlanEntry* plan, int32_t count, bool allow_cond14, bool allow_cond15,
                       std::vector<uint16_t>* first, std::vector<uint16_t>* second)
{
    const GmKotDat* data = get_gm_kot_dat();
    const KoTrialStatus* status = get_kotrial_status();
    if (!data || !status || !plan) return;
    const int32_t kind = next_course_kind(count);
    const int32_t stages = planned_stages(count);
    for (uint32_t i = 0; i < data->wanderer_count(); ++i) {
        const KotWanderer* w = data->wanderer(static_cast<uint16_t>(i));
        // The condition runs for every wanderer on each call, against the status as it stands, so
        // an earlier win in the course can already bring in new candidates.
        if (!status->wanderer_condition(static_cast<int32_t>(i), kind)) continue;
        if ((w->cond == 14 && !allow_cond14) || (w->cond == 15 && !allow_cond15)) continue;
        if (is_planned(plan, count, w->enemy)) continue;
        // Both limits are inclusive: with 2 and 4 a wanderer may come after 2, 3 or 4 planned
        // stages.
        if (stages < w->stage[0] || stages > w->stage[1]) continue;
        if (!status->is_defeated(w->enemy)) first->push_back(w->enemy);
        else if (w->defeated) second->push_back(w->enemy);
    }
}

}  // namespace

uint16_t pick_kotrial_wanderer(const StagePlanEntry* plan, int32_t count, bool allow_cond14, bool allow_cond15)
{
    std::vector<uint16_t> first, second;
    collect_wanderers(plan, count, allow_cond14, allow_cond15, &first, &second);
    return draw_candidate(first, second);
}

// Undefeated members and ready bosses share the first list, so beaten members of an uncleared team
// are drawn only when neither is left outside the plan.
uint16_t pick_kotrial_team(const StagePlanEntry* plan, int32_t count)
{
    const GmKotDat* data = get_gm_kot_dat();
    const KoTrialStatus* status = get_kotrial_status();
    if (!data || !status || !plan) return kKotNoOpponent;
    std::vector<uint16_t> first, second;
    const uint64_t* defeated = status->defeated_set();
    for (uint32_t t = 0; t < data->team_count(); ++t) {
        if (kot_team_cleared(defeated, t, false)) continue;
        const KotSpTeamEntry* team = data->team(static_cast<uint16_t>(t));
        for (uint16_t member : team->members) {
            if (is_planned(plan, count, member)) continue;
            (status->is_defeated(member) ? second : first).push_back(member);
        }
        if (kot_team_boss_ready(defeated, t) && !is_planned(plan, count, team->boss)) first.push_back(team->boss);
    }
    return draw_candidate(first, second);
}

uint16_t pick_kotrial_none(int32_t* out_kind)
{
    if (out_kind) *out_kind = -1;
    return kKotNoOpponent;
}

// The team chance is rolled only after the wanderer picker found nobody, so any available wanderer
// takes precedence. The kind always matches the id: a team pick that finds nobody also reports -1.
// out_kind may be null.
uint16_t pick_kotrial_opponent(const StagePlanEntry* plan, int32_t count, int32_t* out_kind)
{
    uint16_t id = pick_kotrial_wanderer(plan, count, true, true);
    if (id != kKotNoOpponent) {
        if (out_kind) *out_kind = 4;
        return id;
    }
    if (random_chance(kTeamPickerChance, 0)) {
        id = pick_kotrial_team(plan, count);
        if (out_kind) *out_kind = id != kKotNoOpponent ? 0 : -1;
        return id;
    }
    return pick_kotrial_none(out_kind);
}

// Looks at the condition, the course kind and the plan, but not at the stage limits or the
// defeated state that collect_wanderers also weighs.
bool kotrial_cond15_wanderer_available(const StagePlanEntry* plan, int32_t count)
{
    const GmKotDat* data = get_gm_kot_dat();
    const KoTrialStatus* status = get_kotrial_status();
    if (!data || !status || !plan) return false;
    const uint16_t index = kot_find_wanderer_cond15();
    const KotWanderer* w = data->wanderer(index);
    return w && status->wanderer_condition(index, next_course_kind(count)) && !is_planned(plan, count, w->enemy);
}

bool kotrial_cond14_wanderer_available(const StagePlanEntry* plan, int32_t count)
{
    std::vector<uint16_t> first, second;
    // Condition 15 is shut out here, and the full picker rules apply, stage limits included.
    // Without enemy data both lists stay empty, so the lambda below does not run on a null
    // pointer.
    collect_wanderers(plan, count, true, false, &first, &second);
    const GmKotDat* data = get_gm_kot_dat();
    auto cond14 = [data](uint16_t enemy) {
        const KotWanderer* w = data->wanderer(kot_find_wanderer_by_enemy(enemy));
        return w && w->cond == 14;
    };
    return std::any_of(first.begin(), first.end(), cond14) || std::any_of(second.begin(), second.end(), cond14);
}

uint16_t kotrial_zone_leader(int32_t zone)
{
    const GmKotDat* data = get_gm_kot_dat();
    // Each step passes null on, so a bad zone, missing data or a missing boss area all end in
    // kKotNoOpponent.
    const KotZone* z = data && zone >= 0 && zone <= 3 ? data->zone(zone) : nullptr;
    const KotArea* area = z ? data->area(z->boss_area) : nullptr;
    return area ? area->boss : kKotNoOpponent;
}

int32_t count_planned_wanderers(const StagePlanEntry* plan, int32_t count)
{
    const GmKotDat* data = get_gm_kot_dat();
    if (!data || !plan) return 0;
    int32_t n = 0;
    for (uint32_t i = 0; i < data->wanderer_count(); ++i) {
        const KotWanderer* w = data->wanderer(static_cast<uint16_t>(i));
        // Counts wanderers and not stages, so one that stands twice in the plan adds 1.
        if ((w->cond == 14 || w->cond == 15) && is_planned(plan, count, w->enemy)) ++n;
    }
    return n;
}
