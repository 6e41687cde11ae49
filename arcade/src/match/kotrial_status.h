// The team-battle status of the course in play: the working copy of the entry player's
// team-battle progress, loaded from the record at course start, told what each match is about,
// updated with its result and written back.
#pragma once

#include <cstdint>

#include "arcade/src/match/player_record.h"

class KoTrialStatus {
public:
    // The progress marks, in order.
    enum ProgressMark {
        kFirstAreas2,
        kFirstAreas3,
        kFirstAreas5,
        kSpecialArea6,
        kSpecialArea7,
        kAllAreas,
        kMarkReserved,
        kWandererState,
        kPupilReward9,
        kAwardFlag,
        kType8Course,
        kProgressMarkCount
    };
    // The result marks of the course, by result kind.
    enum ResultMark { kResult1, kResult2, kResult3or4, kResult5or6, kResult8, kResult9, kResultMarkCount };

    struct CourseStartCopy {
        uint16_t team_count;
        uint8_t state;
        uint64_t defeated[kKotSetWords];
        uint64_t cleared[kKotSetWords];
        uint8_t levels[8];
        uint8_t mark_a;
    };
    struct MatchStartCopy {
        uint64_t defeated[kKotSetWords];
        uint64_t cleared[kKotSetWords];
        uint8_t mark;
    };

    KoTrialStatus() { reset(); }

    void reset();
    void load_from_record(const PlayerRecord* record, int32_t mode, int32_t value_a, int32_t value_b);
    void begin_match(int32_t match_value, int32_t course_parameter, int32_t plan_value, int32_t plan_type,
                     int32_t enemy_id);
    void set_match_values(int32_t kind, int32_t enemy_id, int32_t mode, bool special);
    // Applies a finished match for side P to its record; the result kind.
    int32_t apply_match_result(int32_t side, PlayerRecord* record);
    void store_marks(PlayerRecord* record);
    void store_to_record(PlayerRecord* record) const;

    void note_reward();
    void note_own_pupil() { met_own_pupil_ = 1; }
    void set_presentation(uint8_t value) { presentation_ = value; }
    bool is_mode_3() const { return status_mode_ == 3; }
    int32_t get_result_kind() const { return result_kind_; }
    void set_state_byte(uint8_t value) { state_ = value; }
    void enable_awards();
    void set_level_award(int32_t value);
    bool reward_noted() const { return reward_noted_ != 0; }
    int32_t get_status_mode() const { return status_mode_; }
    uint16_t get_team_count() const { return team_count_; }
    uint8_t get_state_byte() const { return state_; }
    uint8_t get_mark_a() const { return mark_a_; }
    uint8_t get_mark_b() const { return mark_b_; }
    uint8_t get_mark_c() const { return mark_c_; }
    uint8_t get_win_count() const { return win_count_; }
    bool result_mark(ResultMark mark) const { return result_marks_[mark] != 0; }
    bool progress_mark(ProgressMark mark) const { return progress_marks_[mark] != 0; }
    void set_opponent_name(const char* name);
    const char* get_opponent_name() const { return opponent_name_; }

    // Result tests of the versus task.
    bool is_kind56_without_wanderer() const;
    bool is_kind56_with_wanderer() const;
    bool is_first_areas_2() const;
    bool is_first_areas_3() const;
    bool is_first_areas_5() const;
    bool is_special_area_6() const;
    bool is_special_area_7() const;
    bool is_all_areas() const;
    bool is_pupil_reward_9() const;
    bool is_kind8() const;
    bool is_kind1() const;
    bool is_kind2() const;
    bool is_kind3or4() const;
    bool is_kind9() const;

    const uint64_t* defeated_set() const { return defeated_; }
    bool is_defeated(int32_t enemy_id) const { return kot_set_test(defeated_, enemy_id); }
    bool is_cleared(int32_t id) const { return kot_set_test(cleared_, id); }
    bool is_new_defeated(int32_t enemy_id) const { return kot_set_test(new_defeated_, enemy_id); }
    bool is_new_cleared(int32_t id) const { return kot_set_test(new_cleared_, id); }

    // At most two rewards a match, for a carded record while the card system is ready.
    bool add_reward(int32_t kind, int32_t value, PlayerRecord* record, uint8_t flag);
    bool add_costume_reward(PlayerRecord* record);
    // The wanderer reward of the current enemy: reward types 0 to 3 give counter kinds 6 to 9
    // with the entry's amount; type 4 the costume, or else (9, amount).
    void add_wanderer_reward(PlayerRecord* record);
    // A reward of a defeat: counter kind and amount.
    struct KotDefeatBonus {
        int32_t kind;
        int32_t amount;
    };
    // With a RankParams record in force, up to limit rewards from its reward row (byte j: the
    // counter kind of index j with that amount); otherwise the given entries. Kind 7 gets the
    // bonus added.
    void add_rewards_from_table(PlayerRecord* record, const KotDefeatBonus* entries, int32_t count, int32_t row,
                                int32_t limit, int32_t bonus);
    int32_t get_reward_count() const { return reward_count_; }
    int32_t get_reward_kind(int32_t index) const;
    int32_t get_reward_value(int32_t index) const;

    // Level counters of the course parameters 0 to 7 (type 8: the mean of 6 and 7).
    int32_t get_level(int32_t type) const;
    void count_level(int32_t type);
    void count_team_win();
    // The result kind of a course parameter, plan type and enemy id, without storing it.
    int32_t result_kind_for(int32_t course_parameter, int32_t plan_type, int32_t enemy_id) const;
    void mark_defeated(int32_t enemy_id);
    // Whether wanderer index may appear on a course of the given kind (0 to 5): its course list
    // holds the kind and its condition (types 0 to 16, with its parameter) holds.
    bool wanderer_condition(int32_t index, int32_t course_kind) const;

    // The two ending flags handed to the run's ending after a cleared course, and whether the
    // course result goes to the platform in place of the card display.
    uint8_t ending_flag_1() const;
    uint8_t ending_flag_2() const;
    bool handover_flag() const;

    uint8_t get_presentation() const { return presentation_; }
    int32_t get_plan_type() const { return plan_type_; }
    int32_t get_course_parameter() const { return course_parameter_; }
    int16_t get_enemy_id() const { return enemy_id_; }

private:
    bool records_writable(const PlayerRecord* record) const;
    void award_pupil(int32_t side, bool won);

    uint16_t team_count_;
    uint8_t state_;
    uint64_t defeated_[kKotSetWords];
    uint64_t cleared_[kKotSetWords];
    uint8_t levels_[8];
    uint8_t mark_a_;
    uint8_t mark_b_;
    uint8_t mark_c_;
    CourseStartCopy course_start_;
    uint64_t new_defeated_[kKotSetWords];
    uint64_t new_cleared_[kKotSetWords];
    uint8_t win_count_;
    uint8_t result_marks_[kResultMarkCount];
    int32_t result_kind_;
    uint8_t progress_marks_[kProgressMarkCount];
    int32_t status_mode_;
    uint8_t reward_noted_;
    uint8_t reward_count_;
    int32_t reward_kind_[2];
    int32_t reward_value_[2];
    uint8_t reward_flag_[2];
    uint8_t exp_award_;
    uint8_t level_award_;
    uint8_t met_own_pupil_;
    int32_t level_award_value_;
    int32_t pupil_exp_before_;
    int32_t pupil_exp_gain_;
    int32_t pupil_level_before_;
    int32_t pupil_progress_before_;
    int32_t pupil_progress_gain_;
    uint8_t presentation_;
    int32_t course_values_[2];
    int32_t match_value_;
    int32_t course_parameter_;
    int32_t plan_value_;
    int32_t plan_type_;
    int16_t enemy_id_;
    MatchStartCopy match_start_;
    char opponent_name_[31];
    uint8_t opponent_name_flag_;
};

// The one status, made by the start-up list and freed by the teardown list; null when none.
void create_kotrial_status();
void destroy_kotrial_status();
KoTrialStatus* get_kotrial_status();

struct StagePlanEntry;

// The opponent pickers: each builds two candidate lists of enemy ids (the second holds the ones
// already defeated) from the enemy data, leaving out the opponents of the first count stages of
// the plan, and draws one of the first list, else of the second, else gives 0xFFFF.
constexpr uint16_t kKotNoOpponent = 0xFFFF;
// The wanderer picker first (out kind 4); else, with a chance of 1288490188 in 2^32, the team
// picker (out kind 0); else 0xFFFF with out kind -1.
uint16_t pick_kotrial_opponent(const StagePlanEntry* plan, int32_t count, int32_t* out_kind);
// A wanderer whose condition holds on the course kind of the next stage, of condition 14 only
// with allow_cond14 and of condition 15 only with allow_cond15, not planned, whose member count
// limits hold the planned stages; defeated ones (only with their defeated flag) go second.
uint16_t pick_kotrial_wanderer(const StagePlanEntry* plan, int32_t count, bool allow_cond14, bool allow_cond15);
// The members of the teams not yet cleared and the bosses whose team is ready.
uint16_t pick_kotrial_team(const StagePlanEntry* plan, int32_t count);
// The placeholder picker: 0xFFFF with out kind -1.
uint16_t pick_kotrial_none(int32_t* out_kind);
// Whether the first wanderer of condition 15, or any of condition 14, may be picked.
bool kotrial_cond15_wanderer_available(const StagePlanEntry* plan, int32_t count);
bool kotrial_cond14_wanderer_available(const StagePlanEntry* plan, int32_t count);
// The leader (the boss of the boss area) of zone 0 to 3, or 0xFFFF.
uint16_t kotrial_zone_leader(int32_t zone);
// The wanderers of condition 14 or 15 whose enemy is among the first count planned opponents.
int32_t count_planned_wanderers(const StagePlanEntry* plan, int32_t count);

// The team-battle game record of the match against the CPU as the replay trace and the upload
// read it: a view of the status's current match (its presentation byte as the shown flag, the
// plan type as NPC type, the course parameter as second kot value and the enemy id; the status
// keeps no flags word, so the flags read 0).
struct KotGameRecord {
    uint8_t shown;
    int32_t npc_type;
    int32_t kot_value_b;
    uint32_t flags;
    uint16_t enemy_index;
};
// The view of the current status; null when there is no status.
KotGameRecord* get_kot_game_record();
