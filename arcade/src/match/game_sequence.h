// The game in progress: the one GameSequence with its single-player run (GameState), the match
// being fought (VersusState) with its round (RoundState), and the creation and destruction of
// the game.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/card/pupil_record.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/match/rank_params.h"

class TraceRecorder;
class VersusState;
struct ProfileRecord;

constexpr int32_t kSideNone = 2;
constexpr int32_t kCharaNone = 21;
constexpr int32_t kStageNone = 41;
// Stage slots and stage-plan entries of a course.
constexpr int32_t kCourseStages = 10;
// Size of the profile header in front of every opponent entry of the team-battle AI blocks.
constexpr int32_t kKotEntryHeaderSize = 616;

// The other side of side n; 2 for anything that is not a side.
int32_t other_side_of(int32_t side);

// One stage of a team-battle course.
struct StagePlanEntry {
    StagePlanEntry() { reset(); }
    void reset();

    int32_t area_kind;
    int32_t stage_number;
    // 6 pupil, 7 nation pupil, 8 team-battle AI, 9 leader pupil; other values a built-in opponent.
    int32_t opponent_type;
    uint16_t opponent_index;
    int32_t value;
    char opponent_name[31];
    uint8_t name_flag;
    int32_t opponent_chara;
    char team_name[31];
    uint8_t flag;
    int32_t continues;
};

// The record a match is built from.
struct MatchSetup {
    int32_t match_kind;
    int32_t run_kind;
    int32_t dan_match;
    int32_t chara[2];
    int32_t costume[2];
    int32_t color[2];
    int32_t option[2];
    int32_t player_kind[2];
    int32_t time_limit;
    int16_t start_life[2];
    int32_t rounds_to_win;
    int32_t player_side;
    int32_t stage;
    int32_t win_streak;
    uint8_t play_entry;
    uint8_t intro_variant;
    uint8_t flag;
    uint8_t presentation_flag;
};

class RoundState {
public:
    virtual ~RoundState() = default;

    // Lives of both sides and the time: time limit and time left; winner 2, result -1.
    void init(int16_t life0, int16_t life1, int32_t time);
    // Time left - 1 while above 0.
    void tick();
    bool is_time_up() const { return time_left <= 0; }
    int32_t get_time_left() const { return time_left; }
    int32_t get_time_limit() const { return time_limit; }
    int16_t get_life(int32_t side) const;
    // 0, 1; 2 for a draw or none.
    int32_t get_round_winner() const { return round_winner; }
    // -1 none, else 0 to 6.
    int32_t get_result_kind() const { return result_kind; }

    int16_t life[2] = {0, 0};
    int32_t time_limit = 0;
    int32_t time_left = 0;
    int32_t round_winner = kSideNone;
    int32_t result_kind = -1;
};

// The single-player run: an ordinary course of eight stages or a team-battle course of up to ten.
class GameState {
public:
    GameState() { reset(); }
    virtual ~GameState();

    void reset();

    int32_t get_game_kind() const { return game_kind_; }
    void set_game_kind(int32_t kind) { game_kind_ = kind; }
    int32_t get_route() const { return route_; }
    void set_route(int32_t route) { route_ = route; }
    int32_t get_kot_value_a() const { return kot_value_a_; }
    void set_kot_value_a(int32_t value) { kot_value_a_ = value; }
    int32_t get_kot_value_b() const { return kot_value_b_; }
    void set_kot_value_b(int32_t value) { kot_value_b_ = value; }
    uint8_t get_course_flag() const { return course_flag_; }
    void set_course_flag(uint8_t flag) { course_flag_ = flag; }
    int32_t get_stage_index() const { return stage_index_; }
    int32_t get_total_time() const { return total_time_; }
    int32_t get_total_score() const { return total_score_; }
    int32_t get_win_count() const { return win_count_; }
    int32_t get_stage_time(int32_t index) const;
    int32_t get_stage_score(int32_t index) const;
    int32_t get_stage_reached() const { return stage_reached_; }
    int32_t get_continue_count() const { return continue_count_; }
    // One of the three bonus counters of the course (0 to 2).
    int32_t get_bonus_counter(int32_t index) const;
    uint8_t get_score_event_total(int32_t index) const;
    uint16_t get_play_counter_total(int32_t index) const;
    const std::vector<uint32_t>& get_distinct_ids() const { return distinct_ids_; }

    // The stage plan by stage index; the reset value (null for the names) from index 10 on.
    int32_t get_plan_area_kind(int32_t stage) const;
    int32_t get_plan_stage_number(int32_t stage) const;
    int32_t get_plan_opponent_type(int32_t stage) const;
    uint16_t get_plan_opponent_index(int32_t stage) const;
    int32_t get_plan_value(int32_t stage) const;
    const char* get_plan_opponent_name(int32_t stage) const;
    uint8_t get_plan_name_flag(int32_t stage) const;
    int32_t get_plan_opponent_chara(int32_t stage) const;
    const char* get_plan_team_name(int32_t stage) const;
    uint8_t get_plan_flag(int32_t stage) const;
    int32_t get_plan_continues(int32_t stage) const;

    void add_play_time(int32_t frames);
    void add_score(int32_t points);
    int32_t total_time_with(const VersusState* versus) const;
    int32_t total_score_with(const VersusState* versus) const;
    void advance_stage();
    void count_win();
    void clear_win_count() { win_count_ = 0; }
    void add_continue();
    bool is_final_stage() const;
    bool is_penultimate_stage() const;
    bool is_last_stage() const;
    bool is_course_complete() const;
    void merge_score_events(const VersusState* versus);
    void merge_play_counters(const VersusState* versus);
    // 0 to 3.
    int32_t strength_bonus() const;
    void clear_scores();
    void force_score_event_3();
    int32_t count_plan_type(int32_t count, int32_t type) const;

    // The team-battle opponent blocks.
    void free_kotrial_data();
    bool has_kotrial_data() const;
    void load_kotrial_data(const uint8_t* entries, bool valid, int32_t count, const void* leader, int32_t leader_size,
                           bool leader_valid);
    // The opponent entry index of the block for type 6 to 9; null when absent.
    const uint8_t* get_kotrial_entry(int32_t index, int32_t type) const;
    void prepare_kotrial_stage();
    int32_t pick_kotrial_stage(int32_t count) const;
    void build_kotrial_opponent(PlayerRecord* record, PupilRecord* pupil, const PlayerRecord* player);
    int32_t fallback_stage() const { return 22; }

private:
    StagePlanEntry* plan_entry(int32_t stage);
    const StagePlanEntry* plan_entry(int32_t stage) const;
    // Advances the totals unless this is the last stage of an ordinary course.
    bool totals_advance() const;

    int32_t game_kind_;
    int32_t route_;
    int32_t kot_value_a_;
    int32_t kot_value_b_;
    StagePlanEntry plan_[kCourseStages];
    uint8_t* kot_ai_data_ = nullptr;
    int32_t kot_ai_count_ = -1;
    uint8_t* kot_pupil_data_ = nullptr;
    int32_t kot_pupil_count_ = -1;
    uint8_t* kot_nation_pupil_data_ = nullptr;
    int32_t kot_nation_pupil_count_ = -1;
    uint8_t* kot_leader_data_ = nullptr;
    int32_t kot_leader_present_ = -1;
    uint8_t course_flag_;
    int32_t stage_index_;
    int32_t win_count_;
    int32_t total_time_;
    int32_t total_score_;
    int32_t bonus_counters_[3];
    int32_t stage_time_[kCourseStages];
    int32_t stage_score_[kCourseStages];
    int32_t continue_count_;
    int32_t stage_reached_;
    uint8_t score_event_totals_[6];
    uint16_t play_counter_totals_[7];
    std::vector<uint32_t> distinct_ids_;
};

// A per-side counter entry of the versus state: the value the result bookkeeping passes on.
struct VersusCounterEntry {
    uint64_t value;
    int16_t counter;
    uint8_t reserved[2];
};

// The match being fought.
class VersusState {
public:
    VersusState();
    virtual ~VersusState();
    VersusState(const VersusState&) = delete;
    VersusState& operator=(const VersusState&) = delete;

    void reset();
    void setup(const MatchSetup& setup);

    // 0 one player against the computer, 1 two players, 2 and 3 further set-ups, 5 none.
    int32_t get_match_kind() const { return match_kind_; }
    int32_t get_run_kind() const { return run_kind_; }
    int32_t get_dan_match() const { return dan_match_; }
    int32_t get_chara(int32_t side) const;
    int32_t get_costume(int32_t side) const;
    int32_t get_color(int32_t side) const;
    int32_t get_option(int32_t side) const;
    int32_t get_player_kind(int32_t side) const;
    int32_t get_time_limit() const { return time_limit_; }
    int16_t get_start_life(int32_t side) const;
    int32_t get_rounds_to_win() const { return rounds_to_win_; }
    int32_t get_player_side() const { return player_side_; }
    int32_t get_stage() const { return stage_; }
    int32_t get_win_streak(int32_t side) const;
    int32_t get_round_number() const { return round_number_; }
    int32_t get_round_wins(int32_t side) const;
    int32_t get_fight_frames() const { return fight_frames_; }
    int32_t get_match_score() const { return match_score_; }
    // 0 or 1; 2 undecided.
    int32_t get_winner_side() const { return winner_; }
    // The second kind word of the match (the run kind): 0 in an ordinary single-player match.
    int32_t get_match_variant() const { return run_kind_; }
    // The side's stage and score medals earned by the score-attack rules in this match.
    int32_t get_stage_medals(int32_t side) const;
    int32_t get_score_medals(int32_t side) const;
    int32_t get_loser_side() const;
    bool is_sudden_death() const { return sudden_death_ != 0; }
    uint8_t get_score_event(int32_t index) const;
    uint16_t get_play_counter(int32_t index) const;
    const std::vector<uint32_t>& get_distinct_ids() const { return distinct_ids_; }
    int32_t get_music_choice() const { return music_choice_; }
    const RoundState* get_round_state() const { return &round_; }
    RoundState* get_round_state() { return &round_; }
    PlayerRecord* get_player_record(int32_t side);
    const PlayerRecord* get_player_record(int32_t side) const;
    PupilRecord* get_pupil_record(int32_t side);
    const PupilRecord* get_pupil_record(int32_t side) const;
    int32_t get_dan(int32_t side) const;
    int32_t round_elapsed() const { return round_.time_limit - round_.time_left; }
    int32_t get_round_result() const { return round_.result_kind; }
    int16_t get_counter_value(int32_t side) const;
    TraceRecorder* get_trace_recorder() { return trace_recorder_; }

    // Run-kind tests, valid only for match kind 0.
    bool is_ordinary_run() const { return match_kind_ == 0 && run_kind_ == 0; }
    bool is_team_run() const { return match_kind_ == 0 && run_kind_ == 1; }
    bool is_run_kind_2() const { return match_kind_ == 0 && run_kind_ == 2; }

    void set_round_number(int32_t round) { round_number_ = round; }
    void next_round();
    void set_round_wins(int32_t side, int32_t wins);
    void set_fight_frames(int32_t frames) { fight_frames_ = frames; }
    void set_winner(int32_t side) { winner_ = side; }
    void set_sudden_death(uint8_t flag) { sudden_death_ = flag; }
    void count_fight_frame() { ++fight_frames_; }
    void clear_fight_frames() { fight_frames_ = 0; }
    void add_match_score(int32_t points);
    // Adds to the side's medal counter, floored at 0.
    void add_stage_medals(int32_t side, int32_t medals);
    void add_score_medals(int32_t side, int32_t medals);
    void clear_match_score() { match_score_ = 0; }
    void add_round_win(int32_t side);
    int32_t take_round_win(int32_t side);
    void add_win_streak(int32_t side);
    void mark_sudden_death() { sudden_death_ = 1; }

    // The match statistics.
    void count_score_event_1();
    void count_score_event_2();
    void count_score_event_3();
    void count_score_event_4(int32_t n);
    // Fifth +1 when a is above 4, sixth when b is at least 60.
    void count_score_events_5_6(int32_t a, int32_t b);
    // The seven play counters (index 0 to 6); the first counts only in sudden death.
    void count_play_counter(int32_t index);
    // Appends the id unless the list holds it; the id's element.
    uint32_t* add_distinct_id(uint32_t id);

    bool entry_scene(int32_t side) const;
    void clear_entry_scene(int32_t side);
    bool intro() const { return intro_ != 0; }
    void clear_intro() { intro_ = 0; }
    void clear_intro_and_entry();
    uint8_t intro_variant() const { return intro_variant_; }
    uint8_t get_flag() const { return flag_; }
    uint8_t presentation_flag() const { return presentation_flag_; }
    bool name_display(int32_t side) const;
    void clear_name_display(int32_t side);
    bool opted_out(int32_t side) const;
    void set_opted_out(int32_t side);
    bool is_result_excluded() const;
    // A two-player match after which the two-player game ends: the decided side's finish flag.
    bool two_player_finish() const;
    // Per side: the side's play ends with this match (0 after reset; the platform's to set).
    uint8_t get_finish_flag(int32_t side) const;
    void set_finish_flag(int32_t side, uint8_t value);
    void cancel_dan_match();
    bool has_streak_winner() const;
    bool side_is_profile_opponent(int32_t side) const;
    bool side_has_card(int32_t side) const;
    bool side_record_flag(int32_t side) const;

    void load_side_record(int32_t side);
    void set_side_records(int32_t side, const PlayerRecord& record, const PupilRecord& pupil);
    // Makes the side a profile-built opponent (profile, team opponent and carded) from the
    // profile: both records converted from it, the profile's team name in the record.
    void set_profile_opponent(int32_t side, const ProfileRecord* profile);
    // Reloads the side's pupil from the card layer and copies it into the side's record (its
    // texts, character, costumes and equipment, with the card layer's owned items, team text
    // and dated flags); the record's name goes into the pupil.
    void copy_pupil_to_record(int32_t side);
    void resolve_mirror_costume();
    int32_t costume_for_colour(int32_t side);
    bool check_costume(int32_t side);

    // The round judge: true when the match is decided.
    bool judge_round(bool standing0, bool standing1, bool out0, bool out1, int16_t life0, int16_t life1);
    void start_round();
    bool is_final_round() const;

    // Result bookkeeping of the players' records.
    void record_match_result();
    int32_t record_team_result();
    void record_course_end(int32_t stage_reached, int32_t counter);
    void record_course_score(int32_t score, int32_t stage_reached, int32_t continues, int32_t counter);
    void record_course_time(int32_t counter);
    void copy_win_streak();
    void hook_record_begin();
    void hook_record_update();
    void hook_record_commit();
    void hook_record_result();
    void hook_record_match();
    void sync_player_records(int32_t value);
    bool reward_for_row(int32_t row);

private:
    // A won or lost match written into one side's record.
    void record_side_result(int32_t side, bool won, bool excluded, bool time_available, const char* time_text);
    // Network counter 0 of a record, when the clock allows it.
    void network_counter_step(PlayerRecord* record, int32_t value, bool time_available);

    int32_t match_kind_;
    int32_t run_kind_;
    int32_t dan_match_;
    int32_t chara_[2];
    int32_t costume_[2];
    int32_t color_[2];
    int32_t option_[2];
    int32_t player_kind_[2];
    int32_t time_limit_;
    int16_t start_life_[2];
    int32_t rounds_to_win_;
    int32_t player_side_;
    int32_t stage_;
    int32_t win_streak_[2];
    uint8_t entry_scene_[2];
    uint8_t intro_;
    uint8_t intro_variant_;
    uint8_t flag_;
    uint8_t name_display_[2];
    uint8_t opt_out_[2];
    uint8_t presentation_flag_;
    uint8_t reserved_;
    uint8_t finish_[2];
    PlayerRecord player_records_[2];
    PupilRecord pupil_records_[2];
    int32_t round_number_;
    int32_t round_wins_[2];
    int32_t fight_frames_;
    int32_t match_score_;
    int32_t stage_medals_[2] = {0, 0};
    int32_t score_medals_[2] = {0, 0};
    VersusCounterEntry counter_entries_[2];
    int32_t winner_;
    uint8_t sudden_death_;
    uint8_t score_events_[6];
    uint16_t play_counters_[7];
    std::vector<uint32_t> distinct_ids_;
    int32_t reserved_word_;
    TraceRecorder* trace_recorder_ = nullptr;
    RoundState round_;
    int32_t music_choice_;
};

class GameSequence {
public:
    // Kind 0 ordinary, 1 kept.
    explicit GameSequence(uint8_t kind);
    virtual ~GameSequence();
    GameSequence(const GameSequence&) = delete;
    GameSequence& operator=(const GameSequence&) = delete;

    int32_t get_entry_side() const { return entry_side_; }
    void set_entry_side(int32_t side) { entry_side_ = side; }
    bool is_entered(int32_t side) const;
    int32_t get_chara(int32_t side) const;
    int32_t get_costume(int32_t side) const;
    int32_t get_color(int32_t side) const;
    int32_t get_option(int32_t side) const;
    void set_selection(int32_t side, int32_t chara, int32_t costume, int32_t color, int32_t option);
    // Character 21, the others -1, side flag 0.
    void clear_selection(int32_t side);
    // Joins a side (mode 1: a challenger; kind 0 entry, 1 continue, 2 join in a match).
    bool enter_player(int32_t side, int32_t mode, int32_t kind);
    bool enter_side(int32_t side);
    bool leave_player(int32_t side);
    bool rejoin_player(int32_t side);
    uint8_t get_side_flag(int32_t side) const;
    void set_side_flag(int32_t side, uint8_t value);

    const void* get_player_ai_data(int32_t side) const;
    void store_player_ai_data(int32_t side, const void* data, int32_t size);
    void free_player_ai_data(int32_t side);

    GameState* get_game_state() { return &game_state_; }
    VersusState* get_versus_state() { return &versus_state_; }
    RankParams* get_rank_params() { return &rank_params_; }
    // The game's profile of a side; no game path fills one in this module.
    ProfileRecord* get_profile(int32_t) { return nullptr; }
    void set_rank_params(const RankParams& params) { rank_params_ = params; }
    uint8_t get_kind() const { return kind_; }

    // After the match set-up: the records of the sides that play (the step that commits the
    // selection to the match: the rematch, the pause's restart and the online match call it).
    void load_match_records();
    // The other side becomes the entry side; the team-battle data are freed and the run reset.
    void switch_entry_side();
    void setup_kotrial_opponent();

private:
    int32_t entry_side_ = kSideNone;
    uint8_t entered_[2] = {0, 0};
    int32_t player_ai_state_[2] = {0, 0};
    void* player_ai_data_[2] = {nullptr, nullptr};
    int32_t chara_[2] = {kCharaNone, kCharaNone};
    int32_t costume_[2] = {-1, -1};
    int32_t color_[2] = {-1, -1};
    int32_t option_[2] = {-1, -1};
    uint8_t side_flag_[2] = {0, 0};
    GameState game_state_;
    VersusState versus_state_;
    RankParams rank_params_;
    uint8_t kind_;
};

// Creates the ordinary game with a side entered; false when a game exists or the side is above 1.
bool create_game_sequence(int32_t side);
bool create_game_sequence_for_sides(int32_t side);
bool create_kept_game_sequence();
// Frees an ordinary game in progress; false when there is none.
bool destroy_game_sequence();
bool destroy_kept_game_sequence();
// The game in progress; null when no game runs.
GameSequence* get_game_sequence();
// The versus state of the game in progress; null when no game runs.
VersusState* get_game_versus_state();

// The rank parameters in force: the game's copy when set, else the module's default when set,
// else null.
const RankParams* get_rank_param_table();
