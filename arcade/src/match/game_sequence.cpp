/*
 * Keeps the books of the game in progress on three levels: the game with its entered sides, the
 * course of stages, and the match being fought. g_game owns the one GameSequence, which holds a
 * GameState for the course and a VersusState for the match. A match goes through setup, the
 * loading of its records, then start_round and judge_round in turn until a side has won; its
 * events and counters are then merged into the course. Some match and course methods also read
 * g_game or the play mode, so their answers depend on more than their own object.
 */
#include "arcade/src/match/game_sequence.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "arcade/src/ai/ai_brain_flags.h"
#include "arcade/src/aidata/kot_tables.h"
#include "arcade/src/card/bookkeeping.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/card/profile_record.h"
#include "arcade/src/item/item_rewards.h"
#include "arcade/src/match/game_continue.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/match_bookkeeping.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/selector.h"
#include "cs/licence_challenge.h"
#include "fw/prj/prj_assert.h"
#include "port/credit.h"
#include "port/module_heap.h"
#include "port/port_stubs.h"
#include "port/random_stream.h"

namespace {

// At most one game exists. Its kind, 0 or 1, decides which of the two destroy functions may free
// it.
GameSequence* g_game = nullptr;

constexpr int32_t kTotalTimeCap = 360000;
constexpr int32_t kScoreCap = 9999999;
constexpr int32_t kStreakCap = 999;
constexpr int32_t kContinueCap = 10000;
constexpr int32_t kScoreEventCap = 128;
constexpr int32_t kPlayCounterCap = 32767;
constexpr int32_t kSuddenDeathTime = 900;
constexpr int32_t kRoundNumberCap = 9;
constexpr int32_t kPlayModeChallenge = 2;
constexpr int32_t kPlayModeOnline = 5;
constexpr int32_t kChallengeLifeJudge = 8;

bool is_side(int32_t side) { return side == 0 || side == 1; }

// A colour variant other than 0 or 1 (-1 when cleared) picks the set of colour 0.
int32_t colour_index(int32_t colour) { return colour == 1 ? 1 : 0; }

// Takes 64 bits so that a sum near the int32 limit is capped before it could wrap.
int32_t clamp_score(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kScoreCap)); }

// Caps only the top; a negative value passes through.
int32_t cap_time(int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, kTotalTimeCap)); }

// Copies the bytes, so the offset needs no alignment.
int32_t read_word(const uint8_t* bytes, int32_t offset)
{
    int32_t value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// The stride of an opponent entry of the team-battle blocks.
int32_t kot_entry_size() { return kKotEntryHeaderSize + ai_data_record_size(); }

// Takes the address of the pointer to clear it, which makes a second call harmless. The message
// appears only when a block was there.
void free_block(uint8_t** block, const char* message)
{
    if (!*block) return;
    module_heap_free(0, *block);
    *block = nullptr;
    prj::print("%s", message);
}

// A field of a stage-plan entry, or its reset value past the plan.
template <typename T>
T plan_field(const StagePlanEntry* entry, T StagePlanEntry::*field, T reset_value)
{
    // A null entry comes from plan_entry for a stage outside the plan; the getters pass the same
    // value that StagePlanEntry::reset writes.
    return entry ? entry->*field : reset_value;
}

// The entry side and the stage index of the game in progress (2 and 0 without one).
int32_t entry_side_of_game()
{
    const GameSequence* game = get_game_sequence();
    return game ? game->get_entry_side() : kSideNone;
}

int32_t stage_index_of_game()
{
    GameSequence* game = get_game_sequence();
    return game ? game->get_game_state()->get_stage_index() : 0;
}

}  // namespace

// A value other than 0 or 1 gives kSideNone, so callers check the result with is_side before they
// index with it.
int32_t other_side_of(int32_t side) { return side == 0 ? 1 : side == 1 ? 0 : kSideNone; }

// ---- StagePlanEntry -------------------------------------------------------------------------

void StagePlanEntry::reset()
{
    // -1 marks a stage that is not planned yet; prepare_kotrial_stage tests exactly this field.
    area_kind = -1;
    stage_number = -1;
    opponent_type = -1;
    opponent_index = 0xFFFF;
    value = -1;
    std::memset(opponent_name, 0, sizeof(opponent_name));
    name_flag = 0;
    opponent_chara = kCharaNone;
    std::memset(team_name, 0, sizeof(team_name));
    flag = 0;
    continues = 0;
}

// ---- RoundState ---------------------------------------------------------------------------

void RoundState::init(int16_t life0, int16_t life1, int32_t time)
{
    // judge_round later compares the winner's life with these starting values.
    life[0] = life0;
    life[1] = life1;
    time_limit = time;
    time_left = time;
    round_winner = kSideNone;
    result_kind = -1;
}

void RoundState::tick()
{
    if (time_left > 0) --time_left;
}

int16_t RoundState::get_life(int32_t side) const { return is_side(side) ? life[side] : 0; }

// ---- GameState ----------------------------------------------------------------------------

GameState::~GameState()
{
    // The team-battle blocks come from the module heap and need an explicit free.
    free_kotrial_data();
}

void GameState::reset()
{
    // The team-battle blocks are left to free_kotrial_data, which callers run first.
    game_kind_ = -1;
    route_ = -1;
    kot_value_a_ = -1;
    kot_value_b_ = -1;
    for (StagePlanEntry& entry : plan_) entry.reset();
    course_flag_ = 0;
    stage_index_ = 0;
    win_count_ = 0;
    total_time_ = 0;
    total_score_ = 0;
    std::memset(bonus_counters_, 0, sizeof(bonus_counters_));
    std::memset(stage_time_, 0, sizeof(stage_time_));
    std::memset(stage_score_, 0, sizeof(stage_score_));
    continue_count_ = 0;
    stage_reached_ = 0;
    std::memset(score_event_totals_, 0, sizeof(score_event_totals_));
    std::memset(play_counter_totals_, 0, sizeof(play_counter_totals_));
    distinct_ids_.clear();
}

// The range check that the plan getters rely on; stages below 0 or from kCourseStages on give
// null.
StagePlanEntry* GameState::plan_entry(int32_t stage)
{
    return stage >= 0 && stage < kCourseStages ? &plan_[stage] : nullptr;
}

const StagePlanEntry* GameState::plan_entry(int32_t stage) const
{
    return stage >= 0 && stage < kCourseStages ? &plan_[stage] : nullptr;
}

int32_t GameState::get_stage_time(int32_t index) const
{
    return index >= 0 && index < kCourseStages ? stage_time_[index] : 0;
}

int32_t GameState::get_stage_score(int32_t index) const
{
    return index >= 0 && index < kCourseStages ? stage_score_[index] : 0;
}

int32_t GameState::get_bonus_counter(int32_t index) const
{
    return index >= 0 && index < 3 ? bonus_counters_[index] : 0;
}

uint8_t GameState::get_score_event_total(int32_t index) const
{
    return index >= 0 && index < 6 ? score_event_totals_[index] : 0;
}

uint16_t GameState::get_play_counter_total(int32_t index) const
{
    return index >= 0 && index < 7 ? play_counter_totals_[index] : 0;
}

int32_t GameState::get_plan_area_kind(int32_t stage) const { return plan_field(plan_entry(stage), &StagePlanEntry::area_kind, int32_t(-1)); }
int32_t GameState::get_plan_stage_number(int32_t stage) const { return plan_field(plan_entry(stage), &StagePlanEntry::stage_number, int32_t(-1)); }
int32_t GameState::get_plan_opponent_type(int32_t stage) const { return plan_field(plan_entry(stage), &StagePlanEntry::opponent_type, int32_t(-1)); }
uint16_t GameState::get_plan_opponent_index(int32_t stage) const { return plan_field(plan_entry(stage), &StagePlanEntry::opponent_index, uint16_t(0xFFFF)); }
int32_t GameState::get_plan_value(int32_t stage) const { return plan_field(plan_entry(stage), &StagePlanEntry::value, int32_t(-1)); }
uint8_t GameState::get_plan_name_flag(int32_t stage) const { return plan_field(plan_entry(stage), &StagePlanEntry::name_flag, uint8_t(0)); }
int32_t GameState::get_plan_opponent_chara(int32_t stage) const { return plan_field(plan_entry(stage), &StagePlanEntry::opponent_chara, int32_t(kCharaNone)); }
uint8_t GameState::get_plan_flag(int32_t stage) const { return plan_field(plan_entry(stage), &StagePlanEntry::flag, uint8_t(0)); }
int32_t GameState::get_plan_continues(int32_t stage) const { return plan_field(plan_entry(stage), &StagePlanEntry::continues, int32_t(0)); }

const char* GameState::get_plan_opponent_name(int32_t stage) const
{
    const StagePlanEntry* entry = plan_entry(stage);
    return entry ? entry->opponent_name : nullptr;
}

const char* GameState::get_plan_team_name(int32_t stage) const
{
    const StagePlanEntry* entry = plan_entry(stage);
    return entry ? entry->team_name : nullptr;
}

// Stage index 7 of kind 0 is left out of the totals; add_play_time and add_score still record it
// in its own stage slot.
bool GameState::totals_advance() const { return !(game_kind_ == 0 && stage_index_ == 7); }

void GameState::add_play_time(int32_t frames)
{
    if (totals_advance()) total_time_ = cap_time(int64_t{total_time_} + frames);
    // Stage time adds up over calls, while add_score below replaces the stage score.
    if (stage_index_ >= 0 && stage_index_ < kCourseStages) stage_time_[stage_index_] += frames;
}

void GameState::add_score(int32_t points)
{
    if (totals_advance()) total_score_ = clamp_score(int64_t{total_score_} + points);
    if (stage_index_ >= 0 && stage_index_ < kCourseStages) stage_score_[stage_index_] = points;
}

// Previews the total with the running match included and stores nothing. Only match kind 0 counts,
// under the same rule as add_play_time.
int32_t GameState::total_time_with(const VersusState* versus) const
{
    int64_t total = total_time_;
    if (versus && versus->get_match_kind() == 0 && totals_advance()) total += versus->get_fight_frames();
    return cap_time(total);
}

// The score counterpart of total_time_with, with the same conditions.
int32_t GameState::total_score_with(const VersusState* versus) const
{
    int64_t total = total_score_;
    if (versus && versus->get_match_kind() == 0 && totals_advance()) total += versus->get_match_score();
    return clamp_score(total);
}

// The index may reach the limit itself, one past the last stage, which is the value
// is_course_complete looks for.
void GameState::advance_stage()
{
    int32_t limit = 8;
    if (game_kind_ == 0 && get_play_mode() == kPlayModeChallenge) limit = lc_step_count();
    else if (game_kind_ == 1) limit = kCourseStages;
    if (stage_index_ < limit) ++stage_index_;
    // Freezes at the first continue: continued at index 3, a game that goes on to index 5 still
    // has 3 here.
    if (continue_count_ == 0) stage_reached_ = stage_index_;
}

void GameState::count_win()
{
    if (win_count_ < kStreakCap) ++win_count_;
}

// Kind 1 also counts the continue in the plan entry of the stage, and build_kotrial_opponent adds
// that count to the opponent's wins.
void GameState::add_continue()
{
    if (continue_count_ < kContinueCap) ++continue_count_;
    if (game_kind_ != 1) return;
    StagePlanEntry* entry = plan_entry(stage_index_);
    if (entry && entry->continues < kContinueCap) ++entry->continues;
}

// Looks at the course kind alone, while is_last_stage also has a rule for the challenge play mode.
bool GameState::is_final_stage() const { return game_kind_ == 0 && stage_index_ == 7; }

bool GameState::is_penultimate_stage() const
{
    if (game_kind_ == 0) {
        if (get_play_mode() == kPlayModeChallenge) return stage_index_ == lc_step_count();
        return stage_index_ == 6;
    }
    if (game_kind_ == 1) return is_last_team_member(stage_index_);
    return false;
}

// Indices start at 0, so a challenge of 5 steps is on its last one at index 4.
bool GameState::is_last_stage() const
{
    if (game_kind_ == 0) {
        if (get_play_mode() == kPlayModeChallenge) return stage_index_ + 1 == lc_step_count();
        return stage_index_ == 7;
    }
    if (game_kind_ == 1) return is_last_team_member(stage_index_);
    return false;
}

// Meant for the index after advance_stage. Play mode 1 completes after seven stages (index 7), a
// challenge at its step count, other modes after eight (index 8). Course kinds other than 0 and 1
// do not complete.
bool GameState::is_course_complete() const
{
    if (game_kind_ == 1) return team_course_finish(stage_index_);
    if (game_kind_ != 0) return false;
    const int32_t play_mode = get_play_mode();
    if (play_mode == 1) return stage_index_ > 6;
    if (play_mode == kPlayModeChallenge) return stage_index_ >= lc_step_count();
    return stage_index_ > 7;
}

// The sum is made in int and capped before the cast, so it cannot wrap in uint8_t: 120 + 20
// becomes 128.
void GameState::merge_score_events(const VersusState* versus)
{
    if (!versus) return;
    for (int32_t i = 0; i < 6; ++i)
        score_event_totals_[i] =
            static_cast<uint8_t>(std::min(score_event_totals_[i] + versus->get_score_event(i), kScoreEventCap));
}

// Counters add up to a cap of 32767.
void GameState::merge_play_counters(const VersusState* versus)
{
    if (!versus) return;
    for (int32_t i = 0; i < 7; ++i)
        play_counter_totals_[i] =
            static_cast<uint16_t>(std::min(play_counter_totals_[i] + versus->get_play_counter(i), kPlayCounterCap));
    // Ids are joined without duplicates, in the order they were first seen.
    for (uint32_t id : versus->get_distinct_ids())
        if (std::find(distinct_ids_.begin(), distinct_ids_.end(), id) == distinct_ids_.end()) distinct_ids_.push_back(id);
}

// Gives 0 to 3, one point per condition. Totals of 0, 12 and 3 at indices 2, 4 and 5 give 2.
int32_t GameState::strength_bonus() const
{
    return (score_event_totals_[2] == 0) + (score_event_totals_[4] >= 10) + (score_event_totals_[5] >= 10);
}

// Clears the total and the first eight stage scores; the times stay.
void GameState::clear_scores()
{
    total_score_ = 0;
    std::memset(stage_score_, 0, sizeof(int32_t) * 8);
}

// Leaves only index 2 set, so strength_bonus gives 0 afterwards.
void GameState::force_score_event_3()
{
    std::memset(score_event_totals_, 0, sizeof(score_event_totals_));
    score_event_totals_[2] = kScoreEventCap;
}

// A count beyond the plan is cut to kCourseStages, and a negative one finds nothing.
int32_t GameState::count_plan_type(int32_t count, int32_t type) const
{
    int32_t found = 0;
    for (int32_t i = 0; i < std::min(count, kCourseStages); ++i) found += plan_[i].opponent_type == type;
    return found;
}

void GameState::free_kotrial_data()
{
    free_block(&kot_ai_data_, "CLEAR KOTRIAL AI DATA\n");
    free_block(&kot_pupil_data_, "CLEAR KOTRIAL PUPIL DATA\n");
    free_block(&kot_nation_pupil_data_, "CLEAR KOTRIAL NATION PUPIL DATA\n");
    free_block(&kot_leader_data_, "CLEAR KOTRIAL LEADER DATA\n");
    // -1 means not loaded, as opposed to 0 for loaded but empty; has_kotrial_data depends on the
    // difference.
    kot_ai_count_ = -1;
    kot_pupil_count_ = -1;
    kot_nation_pupil_count_ = -1;
    kot_leader_present_ = -1;
}

// Also true after a load that brought no entries, since that sets the counts to 0.
bool GameState::has_kotrial_data() const
{
    return kot_ai_count_ >= 0 || kot_pupil_count_ >= 0 || kot_nation_pupil_count_ >= 0 || kot_leader_present_ >= 0;
}

// Sorts the entries into three blocks by the kind word at offset 4: -1 to the AI block, 0 to the
// pupils, 1 and 2 to the nation pupils; other kinds are dropped. The source must hold count
// entries of kot_entry_size bytes each.
void GameState::load_kotrial_data(const uint8_t* entries, bool valid, int32_t count, const void* leader,
                                  int32_t leader_size, bool leader_valid)
{
    // The old blocks go first, or their pointers would be overwritten and the memory lost.
    free_kotrial_data();
    const int32_t stride = kot_entry_size();
    struct Block {
        uint8_t** data;
        int32_t* count;
        const char* owner;
        bool (*takes)(int32_t kind);
    };
    const Block blocks[3] = {
        {&kot_ai_data_, &kot_ai_count_, "KOT_AI_DATA", [](int32_t kind) { return kind == -1; }},
        {&kot_pupil_data_, &kot_pupil_count_, "KOT_PUPIL_DATA", [](int32_t kind) { return kind == 0; }},
        {&kot_nation_pupil_data_, &kot_nation_pupil_count_, "KOT_NATION_PUPIL_DATA",
         [](int32_t kind) { return kind == 1 || kind == 2; }},
    };
    // Missing or invalid entries count as none, but the loop below still sets the three counts to
    // 0 and so marks the data as loaded.
    const int32_t total = entries && valid ? std::max(count, 0) : 0;
    for (const Block& block : blocks) {
        // The first pass only counts, so that the block can be allocated at its exact size; the
        // second pass copies.
        int32_t wanted = 0;
        for (int32_t i = 0; i < total; ++i) wanted += block.takes(read_word(entries + size_t(i) * stride, 4));
        *block.count = 0;
        if (wanted == 0) continue;
        *block.data = static_cast<uint8_t*>(module_heap_alloc(0, size_t(wanted) * stride, block.owner, 0));
        // After a failed allocation the count stays 0 and the pointer null, and get_kotrial_entry
        // answers null.
        if (!*block.data) continue;
        for (int32_t i = 0; i < total; ++i) {
            const uint8_t* entry = entries + size_t(i) * stride;
            if (!block.takes(read_word(entry, 4))) continue;
            std::memcpy(*block.data + size_t(*block.count) * stride, entry, stride);
            // The count doubles as the write position while copying.
            ++*block.count;
        }
    }
    kot_leader_present_ = 0;
    // The leader has its own size and no stride, as there is at most one.
    if (leader && leader_valid && leader_size > 0) {
        kot_leader_data_ = static_cast<uint8_t*>(module_heap_alloc(0, leader_size, "KOT_LEADER_PUPIL_DATA", 0));
        if (kot_leader_data_) {
            std::memcpy(kot_leader_data_, leader, leader_size);
            kot_leader_present_ = 1;
        }
    }
}

// Types 6 to 9 each choose one block. The result points into that block, so it is good only until
// free_kotrial_data or the next load.
const uint8_t* GameState::get_kotrial_entry(int32_t index, int32_t type) const
{
    if (index < 0) return nullptr;
    const int32_t stride = kot_entry_size();
    switch (type) {
    case 6: return kot_pupil_data_ && index < kot_pupil_count_ ? kot_pupil_data_ + size_t(index) * stride : nullptr;
    case 7:
        return kot_nation_pupil_data_ && index < kot_nation_pupil_count_
                   ? kot_nation_pupil_data_ + size_t(index) * stride
                   : nullptr;
    case 8: return kot_ai_data_ && index < kot_ai_count_ ? kot_ai_data_ + size_t(index) * stride : nullptr;
    // The present flag serves as a count of at most 1, so only index 0 finds the leader.
    case 9: return kot_leader_data_ && index < kot_leader_present_ ? kot_leader_data_ : nullptr;
    default: return nullptr;
    }
}

// Plans a stage once: an entry whose area_kind is set is left alone, so later calls do not draw
// another stage.
void GameState::prepare_kotrial_stage()
{
    StagePlanEntry* entry = plan_entry(stage_index_);
    if (!entry || entry->area_kind != -1) return;
    entry->area_kind = kot_rank_table(0, stage_index_);
    // Area kinds 11 and 8 have a fixed stage; the others draw one not yet used by an earlier stage
    // of the plan.
    if (entry->area_kind == 11) entry->stage_number = 25;
    else if (entry->area_kind == 8) entry->stage_number = 22;
    else entry->stage_number = pick_kotrial_stage(stage_index_);
    entry->opponent_type = team_course_kind();
    entry->opponent_index = static_cast<uint16_t>(team_course_value(stage_index_));
}

// Draws among the candidates that the first count plan entries do not use. The caller passes its
// stage index, so only earlier stages exclude a number.
int32_t GameState::pick_kotrial_stage(int32_t count) const
{
    static constexpr int32_t kCandidates[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 39, 40, 4};
    int32_t left[std::size(kCandidates)];
    uint32_t left_count = 0;
    const int32_t planned = std::clamp(count, 0, kCourseStages);
    for (int32_t stage : kCandidates) {
        bool used = false;
        for (int32_t i = 0; i < planned; ++i) used = used || plan_[i].stage_number == stage;
        if (!used) left[left_count++] = stage;
    }
    // Must come before the draw: left_count is unsigned, so 0 - 1 would wrap to a huge upper
    // bound.
    if (left_count == 0) return -1;
    const int32_t drawn = left[random_range(0, left_count - 1, 0)];
    // Number 21 stands for a group: a second draw picks 21, 23 or 24, so the three together take
    // the place of one candidate.
    if (drawn != 21) return drawn;
    static constexpr int32_t kStage21[] = {21, 23, 24};
    return kStage21[random_range(0, 2, 0)];
}

// Fills the opponent's records for the current stage from a loaded entry if there is one, else
// from a built-in profile, then copies the names and look into the plan. Expects the stage to be
// planned by prepare_kotrial_stage.
void GameState::build_kotrial_opponent(PlayerRecord* record, PupilRecord* pupil, const PlayerRecord* player)
{
    if (!record || !pupil) return;
    const int32_t s = stage_index_;
    StagePlanEntry* plan = plan_entry(s);
    const int32_t type = plan ? plan->opponent_type : -1;
    const int32_t index = plan ? plan->opponent_index : 0;
    KoTrialStatus* status = get_kotrial_status();
    // A type from 6 to 9 whose entry is not loaded gives null and so falls back to a built-in
    // opponent.
    const uint8_t* entry = type >= 6 && type <= 9 ? get_kotrial_entry(index, type) : nullptr;

    if (entry) {
        const int32_t kind = read_word(entry, 4);
        // Kinds 0 to 2 start with a profile record, which is why the entry can be read as one.
        if (kind >= 0 && kind <= 2) {
            records_from_profile(pupil, record, reinterpret_cast<const ProfileRecord*>(entry));
            record->team_opponent = 1;
            // Both id words have to match the player's own for the opponent to count as the
            // player's own pupil.
            if (status && player && static_cast<uint32_t>(read_word(entry, 16)) == player->player_id_a &&
                static_cast<uint32_t>(read_word(entry, 20)) == player->player_id_b)
                status->note_own_pupil();
        } else {
            // A learned-AI opponent keeps its kind in the pupil record.
            pupil->state = kind;
        }
    } else {
        // A built-in opponent's profile fits in the header size of an opponent entry.
        alignas(8) uint8_t blank[kKotEntryHeaderSize] = {};
        // The buffer is aligned to 8 for this cast, and the profile is reset before
        // make_kot_profile fills it.
        ProfileRecord* profile = reinterpret_cast<ProfileRecord*>(blank);
        reset_profile_record(profile);
        make_kot_profile(profile, index);
        if (type == 10 || type == 11) record->team_opponent = 1;
        records_from_profile(pupil, record, profile);
        const int32_t teams = status ? status->get_team_count() : 0;
        const bool special = status && status->is_mode_3();
        // The invented number of matches. With 2 teams, stage index 3 and kot_value_b_ 4, not
        // special: (100 + 15 + 50) * 4 + 120 = 780.
        const int64_t e = (int64_t{teams} * 50 + (special ? 9 : s) * 5 + 50) * 4 + int64_t{kot_value_b_} * 30;
        // The share won, in percent: index 27 at stage index 3 gives 7 + 45 = 52, so 780 matches
        // yield 405 wins, rounded down, and 375 losses. The special mode uses 75 to 84 percent
        // whatever the stage.
        const int64_t share = e * ((index % 10) + (special ? 15 : s + 6) * 5) / 100;
        // Continues spent on this stage are added as wins on top of the share; the losses stay as
        // they were.
        record->wins = static_cast<uint32_t>(share + (plan ? plan->continues : 0));
        record->losses = static_cast<uint32_t>(e - share);
        record->dan = static_cast<uint8_t>(kot_adjust_level(0, s, status ? status->get_status_mode() : -1));
        record->counters[0] = 0;
    }

    if (status) status->set_opponent_name(record->team_text);
    // Without a plan entry the records are complete, but there is nowhere to keep the names.
    if (!plan) return;
    // The plan keeps its own copy because the next VersusState::setup resets the records.
    copy_record_text(plan->opponent_name, record->team_text, sizeof(plan->opponent_name));
    plan->name_flag = record->team_flag;
    plan->opponent_chara = record->character;
    copy_record_text(plan->team_name, record->name, sizeof(plan->team_name));
    plan->flag = record->small_flag;
}

// ---- VersusState --------------------------------------------------------------------------

VersusState::VersusState()
{
    // Runs before the recorder is made. reset leaves the recorder alone, so one recorder serves
    // match after match.
    reset();
    trace_recorder_ = new (std::nothrow) TraceRecorder;
    // The allocation may fail, so users of the recorder must allow for null.
    if (trace_recorder_) trace_recorder_->init(2, 10);
}

VersusState::~VersusState()
{
    // The recorder is released before it is deleted.
    if (trace_recorder_) trace_recorder_->release();
    delete trace_recorder_;
    trace_recorder_ = nullptr;
}

// Puts each side and the match back to the values that mean nothing chosen; they largely match
// what the getters answer for an invalid side. The round number starts at 1, not 0.
void VersusState::reset()
{
    match_kind_ = 5;
    run_kind_ = -1;
    dan_match_ = 5;
    for (int32_t side = 0; side < 2; ++side) {
        chara_[side] = kCharaNone;
        costume_[side] = -1;
        color_[side] = -1;
        option_[side] = -1;
        player_kind_[side] = 4;
        start_life_[side] = 0;
        win_streak_[side] = 0;
        entry_scene_[side] = 0;
        name_display_[side] = 1;
        opt_out_[side] = 0;
        finish_[side] = 0;
        player_records_[side].reset();
        pupil_records_[side].reset();
        round_wins_[side] = 0;
        counter_entries_[side] = VersusCounterEntry{};
        stage_medals_[side] = 0;
        score_medals_[side] = 0;
    }
    time_limit_ = 0;
    rounds_to_win_ = 0;
    player_side_ = kSideNone;
    stage_ = kStageNone;
    intro_ = 0;
    intro_variant_ = 0;
    flag_ = 0;
    presentation_flag_ = 0;
    reserved_ = 0;
    round_number_ = 1;
    fight_frames_ = 0;
    match_score_ = 0;
    winner_ = kSideNone;
    sudden_death_ = 0;
    std::memset(score_events_, 0, sizeof(score_events_));
    std::memset(play_counters_, 0, sizeof(play_counters_));
    distinct_ids_.clear();
    reserved_word_ = -1;
    round_.init(0, 0, 0);
    music_choice_ = 6;
}

// Starts from a full reset, so nothing of the last match carries over. This also empties the
// player and pupil records, which therefore have to be loaded after setup.
void VersusState::setup(const MatchSetup& s)
{
    reset();
    round_.init(0, 0, 0);
    match_kind_ = s.match_kind;
    run_kind_ = s.run_kind;
    dan_match_ = s.dan_match;
    for (int32_t side = 0; side < 2; ++side) {
        chara_[side] = s.chara[side];
        costume_[side] = s.costume[side];
        color_[side] = s.color[side];
        option_[side] = s.option[side];
        player_kind_[side] = s.player_kind[side];
        start_life_[side] = s.start_life[side];
    }
    time_limit_ = s.time_limit;
    // A match needs at least one round to win; fewer would never be decided.
    rounds_to_win_ = std::max(s.rounds_to_win, 1);
    player_side_ = s.player_side;
    stage_ = s.stage;
    intro_variant_ = s.intro_variant;
    flag_ = s.flag;
    presentation_flag_ = s.presentation_flag;
    // Without a valid player side both streaks and both entry scenes keep their reset value of 0.
    if (is_side(player_side_)) {
        win_streak_[player_side_] = s.win_streak;
        win_streak_[other_side_of(player_side_)] = 0;
        bool scene = false;
        // Match kinds 2 and 3 show the player side's entry scene without condition, kind 0 only
        // with play_entry, kind 1 only when no streak is running. The other side gets its scene in
        // all of these.
        if (match_kind_ == 2 || match_kind_ == 3) scene = true;
        else if (match_kind_ == 0) scene = s.play_entry != 0;
        else if (match_kind_ == 1) scene = s.win_streak == 0;
        entry_scene_[player_side_] = scene;
        entry_scene_[other_side_of(player_side_)] = 1;
    }
    intro_ = 1;
}

int32_t VersusState::get_chara(int32_t side) const { return is_side(side) ? chara_[side] : kCharaNone; }
int32_t VersusState::get_costume(int32_t side) const { return is_side(side) ? costume_[side] : -1; }
int32_t VersusState::get_color(int32_t side) const { return is_side(side) ? color_[side] : -1; }
int32_t VersusState::get_option(int32_t side) const { return is_side(side) ? option_[side] : -1; }
int32_t VersusState::get_player_kind(int32_t side) const { return is_side(side) ? player_kind_[side] : 4; }
int16_t VersusState::get_start_life(int32_t side) const { return is_side(side) ? start_life_[side] : 0; }
int32_t VersusState::get_win_streak(int32_t side) const { return is_side(side) ? win_streak_[side] : 0; }
int32_t VersusState::get_round_wins(int32_t side) const { return is_side(side) ? round_wins_[side] : 0; }

// Indexed by winner_: side 0 won gives 1, side 1 won gives 0, and an undecided match (2) stays 2.
int32_t VersusState::get_loser_side() const
{
    static constexpr int32_t kLoser[4] = {1, 0, 2, 0};
    return winner_ >= 0 && winner_ < 4 ? kLoser[winner_] : kSideNone;
}

uint8_t VersusState::get_score_event(int32_t index) const { return index >= 0 && index < 6 ? score_events_[index] : 0; }

uint16_t VersusState::get_play_counter(int32_t index) const
{
    return index >= 0 && index < 7 ? play_counters_[index] : 0;
}

PlayerRecord* VersusState::get_player_record(int32_t side) { return is_side(side) ? &player_records_[side] : nullptr; }

const PlayerRecord* VersusState::get_player_record(int32_t side) const
{
    return is_side(side) ? &player_records_[side] : nullptr;
}

PupilRecord* VersusState::get_pupil_record(int32_t side) { return is_side(side) ? &pupil_records_[side] : nullptr; }

const PupilRecord* VersusState::get_pupil_record(int32_t side) const
{
    return is_side(side) ? &pupil_records_[side] : nullptr;
}

int32_t VersusState::get_dan(int32_t side) const { return is_side(side) ? player_records_[side].dan : 0; }

int16_t VersusState::get_counter_value(int32_t side) const
{
    return is_side(side) ? counter_entries_[side].counter : 0;
}

// Stops at 9.
void VersusState::next_round()
{
    if (round_number_ < kRoundNumberCap) ++round_number_;
}

void VersusState::set_round_wins(int32_t side, int32_t wins)
{
    if (is_side(side)) round_wins_[side] = wins;
}

void VersusState::add_match_score(int32_t points) { match_score_ = clamp_score(int64_t{match_score_} + points); }

// Does not go past rounds_to_win_, so a repeated call cannot overshoot the target.
void VersusState::add_round_win(int32_t side)
{
    if (is_side(side) && round_wins_[side] < rounds_to_win_) ++round_wins_[side];
}

// Takes a win back, not below 0, and returns what is left; an invalid side gives 0.
int32_t VersusState::take_round_win(int32_t side)
{
    if (!is_side(side)) return 0;
    if (round_wins_[side] > 0) --round_wins_[side];
    return round_wins_[side];
}

void VersusState::add_win_streak(int32_t side)
{
    if (is_side(side) && win_streak_[side] < kStreakCap) ++win_streak_[side];
}

int32_t VersusState::get_stage_medals(int32_t side) const { return is_side(side) ? stage_medals_[side] : 0; }
int32_t VersusState::get_score_medals(int32_t side) const { return is_side(side) ? score_medals_[side] : 0; }

namespace {
// Adds in 64 bits and keeps the result between 0 and INT32_MAX. Negative medals are allowed: 5
// with -8 gives 0.
void add_floored(int32_t* counter, int32_t medals)
{
    const int64_t sum = int64_t(*counter) + medals;
    *counter = sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : int32_t(sum);
}
}  // namespace

void VersusState::add_stage_medals(int32_t side, int32_t medals)
{
    if (is_side(side)) add_floored(&stage_medals_[side], medals);
}

void VersusState::add_score_medals(int32_t side, int32_t medals)
{
    if (is_side(side)) add_floored(&score_medals_[side], medals);
}

// The method numbers start at 1 and the array indices at 0, so event 1 is index 0. The counters
// stop at 128, within uint8_t.
void VersusState::count_score_event_1()
{
    if (score_events_[0] < kScoreEventCap) ++score_events_[0];
}

void VersusState::count_score_event_2()
{
    if (score_events_[1] < kScoreEventCap) ++score_events_[1];
}

void VersusState::count_score_event_3()
{
    if (score_events_[2] < kScoreEventCap) ++score_events_[2];
}

// Only an n of 4 or more counts, and then as one event whatever its size.
void VersusState::count_score_event_4(int32_t n)
{
    if (n >= 4 && score_events_[3] < kScoreEventCap) ++score_events_[3];
}

// The two tests are independent: a of 5 with b of 60 raises both counters, a of 4 with b of 60
// only the last one.
void VersusState::count_score_events_5_6(int32_t a, int32_t b)
{
    if (a > 4 && score_events_[4] < kScoreEventCap) ++score_events_[4];
    if (b >= 60 && score_events_[5] < kScoreEventCap) ++score_events_[5];
}

// Counter 0 runs only in sudden death; the others count at any time.
void VersusState::count_play_counter(int32_t index)
{
    if (index < 0 || index >= 7 || (index == 0 && !sudden_death_)) return;
    if (play_counters_[index] < kPlayCounterCap) ++play_counters_[index];
}

// Holds each id once. Returns the place of the existing id, or of the new one at the end of the
// list.
uint32_t* VersusState::add_distinct_id(uint32_t id)
{
    auto found = std::find(distinct_ids_.begin(), distinct_ids_.end(), id);
    if (found != distinct_ids_.end()) return &*found;
    distinct_ids_.push_back(id);
    return &distinct_ids_.back();
}

bool VersusState::entry_scene(int32_t side) const { return is_side(side) && entry_scene_[side]; }

void VersusState::clear_entry_scene(int32_t side)
{
    if (is_side(side)) entry_scene_[side] = 0;
}

void VersusState::clear_intro_and_entry()
{
    intro_ = 0;
    entry_scene_[0] = 0;
    entry_scene_[1] = 0;
}

bool VersusState::name_display(int32_t side) const { return is_side(side) && name_display_[side]; }

void VersusState::clear_name_display(int32_t side)
{
    if (is_side(side)) name_display_[side] = 0;
}

bool VersusState::opted_out(int32_t side) const { return is_side(side) && opt_out_[side]; }

void VersusState::set_opted_out(int32_t side)
{
    if (is_side(side)) opt_out_[side] = 1;
}

// Both sides of a match of kind 1 must have opted out; one alone changes nothing.
bool VersusState::is_result_excluded() const { return match_kind_ == 1 && opt_out_[0] && opt_out_[1]; }

// Needs a decided match, because winner_ is used as the index of the finish flag.
bool VersusState::two_player_finish() const { return match_kind_ == 1 && is_side(winner_) && finish_[winner_]; }

uint8_t VersusState::get_finish_flag(int32_t side) const { return is_side(side) ? finish_[side] : 0; }

void VersusState::set_finish_flag(int32_t side, uint8_t value)
{
    if (is_side(side)) finish_[side] = value;
}

// Clears the shared dan context as well as the match's own mark. Only a 1 becomes 0; the reset
// value 5 stays.
void VersusState::cancel_dan_match()
{
    dan_clear_state();
    if (dan_match_ == 1) dan_match_ = 0;
}

bool VersusState::has_streak_winner() const
{
    return match_kind_ == 1 && is_side(winner_) && win_streak_[winner_] >= 1;
}

// The record flag alone is not enough: it counts only in match kinds 0 and 2 with run kind 1.
bool VersusState::side_is_profile_opponent(int32_t side) const
{
    if (!is_side(side) || (match_kind_ != 0 && match_kind_ != 2) || run_kind_ != 1) return false;
    return player_records_[side].profile_opponent != 0;
}

bool VersusState::side_has_card(int32_t side) const { return is_side(side) && player_records_[side].has_card; }

bool VersusState::side_record_flag(int32_t side) const
{
    return is_side(side) && player_records_[side].team_opponent;
}

// Loads the card's records for a side, derives its flags and corrects its costume. setup must have
// run before, since player kind, match kind and colour are read here.
void VersusState::load_side_record(int32_t side)
{
    if (!is_side(side)) return;
    PlayerRecord& record = player_records_[side];
    PupilRecord& pupil = pupil_records_[side];
    if (ItemMain* items = get_item_main()) {
        items->load_player_record(&record, side);
        items->load_pupil_record(&pupil, side);
    }
    // Set after the load, so that the match setup decides these fields and not the loaded record.
    record.profile_opponent = player_kind_[side] == 1;
    record.reserved_2 = 0;
    record.promoted = 0;

    // The flag starts as 1 and is replaced by a bit of the pupil's flags only for a real player
    // whose pupil state is 0.
    ai_set_player_flag(side, 1);
    if (!record.profile_opponent && !record.team_opponent && pupil.state == 0) {
        int32_t bit = -1;
        // The kind of match chooses the bit. With flags 5 (binary 101), kind 0 gives 0 in run kind
        // 0 and 1 in run kind 1, and match kind 1 gives 1.
        if (match_kind_ == 0 && run_kind_ == 0) bit = 1;
        else if (match_kind_ == 0 && run_kind_ == 1) bit = 0;
        else if (match_kind_ == 1) bit = 2;
        if (bit >= 0) ai_set_player_flag(side, (pupil.flags >> bit) & 1);
    }
    if (!record.profile_opponent) {
        // The record's costume for the chosen colour wins over the one passed to setup, except for
        // a profile opponent. load_match_records hands the corrected value back to the game.
        const int32_t expected = record.colour_costume[colour_index(color_[side])];
        if (costume_[side] != expected) {
            costume_[side] = expected;
            prj::print("costume Not Match\n");
        }
    }
}

void VersusState::set_side_records(int32_t side, const PlayerRecord& record, const PupilRecord& pupil)
{
    if (!is_side(side)) return;
    player_records_[side].assign(record);
    pupil_records_[side].assign(pupil);
}

// Turns a side into a profile opponent; without a profile nothing changes.
void VersusState::set_profile_opponent(int32_t side, const ProfileRecord* profile)
{
    if (!is_side(side) || !profile) return;
    PlayerRecord& record = player_records_[side];
    record.profile_opponent = 1;
    record.team_opponent = 1;
    record.has_card = 1;
    records_from_profile(&pupil_records_[side], &record, profile);
    // Copied after the conversion, so the affiliation stands whatever the conversion wrote to
    // team_text.
    copy_record_text(record.team_text, profile->affiliation, sizeof(record.team_text));
}

// Makes the side's player record look like its pupil: texts, character, costumes and equipment
// come from the pupil.
void VersusState::copy_pupil_to_record(int32_t side)
{
    if (!is_side(side)) return;
    PlayerRecord& record = player_records_[side];
    PupilRecord& pupil = pupil_records_[side];
    ItemMain* items = get_item_main();
    if (items) items->load_pupil_record(&pupil, side);
    record.has_card = 1;
    copy_record_text(record.card_text_d, pupil.pr1, sizeof(record.card_text_d));
    copy_record_text(record.card_text_e, pupil.pr2, sizeof(record.card_text_e));
    record.character = pupil.chara;
    for (int32_t c = 0; c < 2; ++c) {
        record.colour_costume[c] = pupil.costume[c];
        for (int32_t i = 0; i < kItemIdListLength; ++i) record.equipment[c][i] = pupil.equip[c][i];
    }
    // Owned items, team text and dated flags still come from the player's card. Without one the
    // record keeps what it had.
    if (const PlayerRecord* card = items ? items->get_player_record(side) : nullptr) {
        std::memcpy(record.owned_items, card->owned_items, sizeof(record.owned_items));
        copy_record_text(record.team_text, card->team_text, sizeof(record.team_text));
        std::memcpy(record.dated_flags_a, card->dated_flags_a, sizeof(record.dated_flags_a));
        std::memcpy(record.dated_flags_b, card->dated_flags_b, sizeof(record.dated_flags_b));
    }
    // The one copy in the other direction: the pupil takes the name of the record.
    copy_record_text(pupil.name, record.name, sizeof(pupil.name));
}

// When both sides would look alike, changes the side opposite the player side. Both records have
// to be loaded first, as they supply the replacement costume.
void VersusState::resolve_mirror_costume()
{
    // A side without a card, a team opponent and a profile opponent pass at once; a carded player
    // passes only with a complete costume.
    auto acceptable = [this](int32_t side) {
        const PlayerRecord& record = player_records_[side];
        if (!record.has_card || record.team_opponent || side_is_profile_opponent(side)) return true;
        return item_costume_complete(&record, chara_[side], record.colour_costume[colour_index(color_[side])]);
    };
    const int32_t other = other_side_of(player_side_);
    // A valid other side implies a valid player side, so player_side_ can be used as an index
    // below.
    if (is_side(other) && chara_[0] == chara_[1] && costume_[0] == costume_[1] && acceptable(0) && acceptable(1)) {
        const PlayerRecord& record = player_records_[other];
        const bool team_match = (match_kind_ == 0 || match_kind_ == 2) && run_kind_ == 1;
        // A profile opponent outside a team battle switches between costumes 0 and 1 and keeps its
        // colour.
        if (record.profile_opponent && !team_match && !record.team_opponent) {
            costume_[other] = costume_[player_side_] == 0 ? 1 : 0;
        } else {
            // The others move to the second colour set and take its costume. Colour -1 counts as 0
            // and becomes 1, so colour_costume is indexed with 0 or 1.
            color_[other] = colour_index(color_[other]) == 0 ? 1 : 0;
            costume_[other] = record.colour_costume[color_[other]];
        }
    }
    // Runs for both sides even when nothing was alike, so the records hold the final colour.
    for (int32_t side = 0; side < 2; ++side)
        player_records_[side].colour_variant = static_cast<uint8_t>(colour_index(color_[side]));
}

// Finds the colour from the costume and stores it. Set 0 wins if both sets hold the same costume;
// a costume in neither set is replaced by that of set 0.
int32_t VersusState::costume_for_colour(int32_t side)
{
    if (!is_side(side)) return -1;
    const PlayerRecord& record = player_records_[side];
    if (costume_[side] == record.colour_costume[0]) color_[side] = 0;
    else if (costume_[side] == record.colour_costume[1]) color_[side] = 1;
    else {
        color_[side] = 0;
        costume_[side] = record.colour_costume[0];
    }
    return costume_[side];
}

// False means that the costume was wrong and has now been corrected, or that the side is invalid;
// a second call for a valid side gives true.
bool VersusState::check_costume(int32_t side)
{
    if (!is_side(side)) return false;
    if (side_is_profile_opponent(side)) return true;
    const int32_t expected = player_records_[side].colour_costume[colour_index(color_[side])];
    if (costume_[side] == expected) return true;
    costume_[side] = expected;
    return false;
}

// Scores the finished round, then decides whether the match is over, and returns true only if it
// is. start_round must have set round_ before, as the starting life is compared here.
bool VersusState::judge_round(bool standing0, bool standing1, bool out0, bool out1, int16_t life0, int16_t life1)
{
    const int32_t rounds = rounds_to_win_;
    const bool both = standing0 && standing1;
    const bool out[2] = {out0, out1};
    const int16_t life[2] = {life0, life1};
    int32_t winner = kSideNone;
    // With both standing the higher life wins and equal life is a draw; both down is a draw too.
    if (both) winner = life0 > life1 ? 0 : life1 > life0 ? 1 : kSideNone;
    else if (standing0) winner = 0;
    else if (standing1) winner = 1;

    // Capped at the target, so a draw cannot lift a side above it.
    auto win_round = [&](int32_t side) { round_wins_[side] = std::min(round_wins_[side] + 1, rounds); };
    if (is_side(winner)) {
        win_round(winner);
        round_.round_winner = winner;
        // For a won round: 2 with both standing, 3 with the loser out, 1 when the winner still has
        // the full starting life, else 0. A side that started with 100 gives 1 at 100 and 0 at 60.
        if (both) round_.result_kind = 2;
        else if (out[other_side_of(winner)]) round_.result_kind = 3;
        else round_.result_kind = life[winner] == round_.life[winner] ? 1 : 0;
    } else if (sudden_death_) {
        // The player side takes a drawn sudden-death round; without one nobody does.
        round_.round_winner = kSideNone;
        if (is_side(player_side_)) {
            win_round(player_side_);
            round_.round_winner = player_side_;
        }
        round_.result_kind = both ? 2 : (out0 || out1) ? 3 : 0;
    } else {
        // A draw counts for both sides, so both may get to the target at once.
        win_round(0);
        win_round(1);
        round_.round_winner = kSideNone;
        round_.result_kind = both ? 5 : (!out0 && !out1) ? 4 : 6;
    }

    bool decided = false;
    winner_ = kSideNone;
    const bool reached0 = round_wins_[0] >= rounds;
    const bool reached1 = round_wins_[1] >= rounds;
    // Both at the target leaves the match open: at 1-1 of 2, a draw makes it 2-2 and the next
    // round is sudden death.
    if (reached0 && reached1) sudden_death_ = 1;
    else if (reached0 || reached1) {
        winner_ = reached0 ? 0 : 1;
        decided = true;
    }

    const bool challenge = get_play_mode() == kPlayModeChallenge;
    const int32_t entry = entry_side_of_game();
    // Keeps the entry side's remaining life, which start_round reads back for the next round.
    if (challenge && lc_judge_is_kind(kChallengeLifeJudge) && is_side(entry)) lc_set_mode_value(life[entry]);
    if (decided) {
        if (match_kind_ == 1 || match_kind_ == 2) add_win_streak(winner_);
        // In a challenge only a win of the entry side counts. Result 2 is stored on top of result
        // 1 when no further step exists.
        if (match_kind_ == 0 && challenge && winner_ == entry) {
            lc_judge_count_up();
            const int32_t stage = stage_index_of_game();
            lc_store_result(1, lc_current_index(), stage);
            if (!lc_step_exists()) lc_store_result(2, lc_current_index(), stage);
        }
    }
    return decided;
}

// Sets the starting life and time of the coming round; judge_round needs them afterwards.
void VersusState::start_round()
{
    int16_t life[2] = {start_life_[0], start_life_[1]};
    int32_t time = time_limit_;
    // One life each and 900 on the clock. Taking one win from each side turns 2-2 back into 1-1,
    // so the next round won can decide the match.
    if (sudden_death_) {
        life[0] = life[1] = 1;
        time = kSuddenDeathTime;
        for (int32_t& wins : round_wins_)
            if (wins > 0) --wins;
    }
    if (get_play_mode() == kPlayModeChallenge) {
        const int32_t entry = entry_side_of_game();
        // In a step of type 8 the first round stores the starting life. Later rounds take over the
        // stored value: ending round one with 40 means starting round two with 40.
        if (lc_step_type(stage_index_of_game()) == kChallengeLifeJudge && round_number_ == 1) {
            if (is_side(entry)) lc_set_mode_value(start_life_[entry]);
        } else if (lc_judge_is_kind(kChallengeLifeJudge) && is_side(entry)) {
            life[entry] = static_cast<int16_t>(lc_mode_value());
        }
    }
    round_.init(life[0], life[1], time);
}

// True when both sides are one win short: with 2 to win, 1-1 gives 4 == 4. Ask it while the match
// is undecided, since 2-0 has the same sum. A target of 1 is ruled out, as 0-0 would already fit.
bool VersusState::is_final_round() const
{
    return rounds_to_win_ > 1 && 2 * rounds_to_win_ == round_wins_[0] + round_wins_[1] + 2;
}

// ---- GameSequence -------------------------------------------------------------------------

GameSequence::GameSequence(uint8_t kind) : kind_(kind)
{
    // The game takes its own copy of the default rank parameters, so it can hold different ones.
    game_state_.reset();
    rank_params_ = *get_rank_param_default();
}

// The AI data blocks are module heap memory that the members do not free by themselves.
GameSequence::~GameSequence()
{
    free_player_ai_data(0);
    free_player_ai_data(1);
}

bool GameSequence::is_entered(int32_t side) const { return is_side(side) && entered_[side]; }
int32_t GameSequence::get_chara(int32_t side) const { return is_side(side) ? chara_[side] : kCharaNone; }
int32_t GameSequence::get_costume(int32_t side) const { return is_side(side) ? costume_[side] : -1; }
int32_t GameSequence::get_color(int32_t side) const { return is_side(side) ? color_[side] : -1; }
int32_t GameSequence::get_option(int32_t side) const { return is_side(side) ? option_[side] : -1; }

void GameSequence::set_selection(int32_t side, int32_t chara, int32_t costume, int32_t color, int32_t option)
{
    if (!is_side(side)) return;
    chara_[side] = chara;
    costume_[side] = costume;
    color_[side] = color;
    option_[side] = option;
}

// Clears the side flag along with the selection, so neither passes to the next player on this
// side.
void GameSequence::clear_selection(int32_t side)
{
    if (!is_side(side)) return;
    set_selection(side, kCharaNone, -1, -1, -1);
    side_flag_[side] = 0;
}

// Enters a side that has a credit and books the play. Mode 0 books a start for kind 0 and a
// continue for kind 1; mode 1 books a start and a versus game. Other combinations enter without
// booking. False changes nothing.
bool GameSequence::enter_player(int32_t side, int32_t mode, int32_t kind)
{
    if (!is_side(side) || entered_[side] || !credit_can_start(get_credit_slot(side))) return false;
    entered_[side] = 1;
    clear_selection(side);
    if (mode == 0 && kind == 0) {
        bookkeep_player_start(side);
    } else if (mode == 0 && kind == 1) {
        bookkeep_player_continue(side);
    } else if (mode == 1 && kind >= 0 && kind <= 2) {
        bookkeep_player_start(side);
        bookkeep_game_vs_start();
    }
    return true;
}

// Enters without asking for a credit and without booking a play.
bool GameSequence::enter_side(int32_t side)
{
    if (!is_side(side) || entered_[side]) return false;
    entered_[side] = 1;
    clear_selection(side);
    return true;
}

bool GameSequence::leave_player(int32_t side)
{
    if (!is_side(side) || !entered_[side]) return false;
    entered_[side] = 0;
    clear_selection(side);
    return true;
}

// Books a new play for a side that is still in; entry and selection stay. A side other than the
// entry side also books a versus game.
bool GameSequence::rejoin_player(int32_t side)
{
    if (!is_side(side) || !entered_[side]) return false;
    bookkeep_player_start(side);
    if (side != entry_side_) bookkeep_game_vs_start();
    return true;
}

// Reads as 0 for a side that is not entered, whatever is stored.
uint8_t GameSequence::get_side_flag(int32_t side) const { return is_side(side) && entered_[side] ? side_flag_[side] : 0; }

// A value is stored only for an entered side, but clearing to 0 works for both.
void GameSequence::set_side_flag(int32_t side, uint8_t value)
{
    if (is_side(side) && (entered_[side] || value == 0)) side_flag_[side] = value;
}

const void* GameSequence::get_player_ai_data(int32_t side) const
{
    return is_side(side) && player_ai_state_[side] == 1 ? player_ai_data_[side] : nullptr;
}

// Copies the data, so the caller keeps its own buffer. Existing data is not replaced:
// free_player_ai_data has to come first.
void GameSequence::store_player_ai_data(int32_t side, const void* data, int32_t size)
{
    if (!is_side(side) || player_ai_data_[side] || !data || size <= 0) return;
    void* block = module_heap_alloc(0, size, "PLAYER_AI_DATA", 0);
    if (!block) return;
    std::memcpy(block, data, size);
    player_ai_data_[side] = block;
    player_ai_state_[side] = 1;
}

// Resets the state even when no block is held, so the getter answers null afterwards.
void GameSequence::free_player_ai_data(int32_t side)
{
    if (!is_side(side)) return;
    if (player_ai_data_[side]) {
        module_heap_free(0, player_ai_data_[side]);
        player_ai_data_[side] = nullptr;
        prj::print("CLEAR PLAYER AI DATA %d\n", side);
    }
    player_ai_state_[side] = 0;
}

// Brings the card records into the match and the final look back into the game. Match kind 0 loads
// only the entry side, kind 1 both, other kinds nothing. Runs after the match setup.
void GameSequence::load_match_records()
{
    VersusState& versus = versus_state_;
    const int32_t kind = versus.get_match_kind();
    if (kind != 0 && kind != 1) return;
    const int32_t first = kind == 0 ? entry_side_ : 0;
    const int32_t last = kind == 0 ? entry_side_ : 1;
    // In kind 0 the range is the entry side alone, which may be none.
    if (!is_side(first)) return;
    for (int32_t side = first; side <= last; ++side) {
        versus.load_side_record(side);
        if (kind == 0) versus.clear_name_display(side);
    }
    if (kind == 1 && get_play_mode() != kPlayModeOnline) {
        versus.clear_name_display(0);
        versus.clear_name_display(1);
    }
    // Runs after the loop, because it compares the two sides and needs their corrected costumes.
    versus.resolve_mirror_costume();
    for (int32_t side = first; side <= last; ++side) {
        // Loading and the check for equal looks may both have changed costume or colour, so the
        // game's selection is brought into line.
        costume_[side] = versus.get_costume(side);
        color_[side] = versus.get_color(side);
    }
}

// Starts an empty course for the other side. The blocks are freed separately because
// GameState::reset leaves them.
void GameSequence::switch_entry_side()
{
    entry_side_ = other_side_of(entry_side_);
    game_state_.free_kotrial_data();
    game_state_.reset();
}

// Acts only in match kind 0 with run kind 1, and builds the opponent on the side opposite the
// entry side. The entry side's record is passed along so that the player's own pupil can be
// recognised.
void GameSequence::setup_kotrial_opponent()
{
    VersusState& versus = versus_state_;
    if (versus.get_match_kind() != 0 || versus.get_run_kind() != 1) return;
    const int32_t side = other_side_of(entry_side_);
    if (!is_side(side)) return;
    game_state_.build_kotrial_opponent(versus.get_player_record(side), versus.get_pupil_record(side),
                                       versus.get_player_record(entry_side_));
}

// ---- the game in progress -----------------------------------------------------------------

bool create_game_sequence(int32_t side)
{
    // Refuses while a game exists, including a kept one, so the running game is not overwritten.
    if (!is_side(side) || g_game) return false;
    g_game = new (std::nothrow) GameSequence(0);
    if (!g_game) return false;
    g_game->set_entry_side(side);
    // The result is not checked: true from this function means that the game exists, not that the
    // side got in.
    g_game->enter_player(side, 0, 0);
    continue_create();
    return true;
}

bool create_game_sequence_for_sides(int32_t side)
{
    // Enters both sides without credit or booking, and makes no continue handle.
    if (!is_side(side) || g_game) return false;
    g_game = new (std::nothrow) GameSequence(0);
    if (!g_game) return false;
    g_game->set_entry_side(side);
    g_game->enter_side(side);
    g_game->enter_side(other_side_of(side));
    return true;
}

bool create_kept_game_sequence()
{
    // A game of kind 1 starts with no side entered here, and only destroy_kept_game_sequence frees
    // it.
    if (g_game) return false;
    g_game = new (std::nothrow) GameSequence(1);
    return g_game != nullptr;
}

bool destroy_game_sequence()
{
    // A kept game is refused, so ending an ordinary game cannot free it by mistake.
    if (!g_game || g_game->get_kind() != 0) return false;
    // No play outlives its game: a soft reset, the online select screen and the end of an
    // online match leave plays open that nothing else ends.
    bookkeep_close_plays();
    // Also fine when the game was made without a continue handle, as deleting null does nothing.
    continue_destroy();
    delete g_game;
    g_game = nullptr;
    return true;
}

bool destroy_kept_game_sequence()
{
    // Frees only the game; plays and the continue handle are left alone.
    if (!g_game || g_game->get_kind() != 1) return false;
    delete g_game;
    g_game = nullptr;
    return true;
}

GameSequence* get_game_sequence() { return g_game; }

VersusState* get_game_versus_state() { return g_game ? g_game->get_versus_state() : nullptr; }

// The game's own parameters come first if their marker is set, then the defaults. Null is possible
// when neither is set, so the caller must check.
const RankParams* get_rank_param_table()
{
    if (g_game && g_game->get_rank_params()->marker != RankParams::kUnset) return g_game->get_rank_params();
    const RankParams* fallback = get_rank_param_default();
    return fallback->marker != RankParams::kUnset ? fallback : nullptr;
}
