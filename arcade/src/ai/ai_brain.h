// The AI brain: one record per player, two in all, alive from the module's start-up to its
// teardown. A brain watches its own fighter and the opponent through their fighter views and,
// when its player is computer-controlled, picks its fighter's input word every frame.
#pragma once

#include <cstdint>
#include <string>

#include "arcade/src/ai/ai_board.h"
#include "arcade/src/ai/ai_chip.h"
#include "arcade/src/ai/ai_combo.h"
#include "arcade/src/ai/ai_habit.h"
#include "arcade/src/ai/ai_learn.h"
#include "arcade/src/ai/ai_motion.h"
#include "arcade/src/ai/ai_param.h"

class RobDetail;
struct AiMonitor;

// The brain's answer to the fighter input builder.
struct AiOutput {
    int32_t word;
    uint8_t option1;
    uint8_t option2;
    uint8_t ready;
};

// The previous frame's values of a fighter, one row per player.
struct AiBrainSnapshot {
    int32_t action_state;
    int32_t motion_id;
    uint32_t motion_flags[4];
};

struct AiStateHistoryEntry {
    int16_t frames;
    int32_t state;
};

// The last eight states of a brain, newest first.
struct AiStateHistory {
    AiStateHistoryEntry entries[8];
};

// The working block of a round: the fight-started marker and a value (-1 none).
struct AiRoundWork {
    uint8_t fight_started;
    uint8_t reserved[3];
    int32_t value;

    void clear()
    {
        *this = {};
        value = -1;
    }
};
static_assert(sizeof(AiRoundWork) == 8, "the round-working block is one 64-bit value");

// The decision states.
enum AiState : int32_t {
    kAiNoAct = 0,
    kAiActSelect = 1,
    kAiMoveF = 2,
    kAiMoveB = 3,
    kAiAttack = 4,
    kAiStroke = 5,
    kAiUkemiAtk = 6,
    kAiRiseAtk = 7,
    kAiDefense = 8,
    kAiGdStart = 9,
    kAiGdWait = 10,
    kAiGdNext = 11,
    kAiGdSuccess = 12,
    kAiYoke = 13,
    kAiYokeNext = 14,
    kAiNagenuke = 15,
    kAiAtemi = 16,
    kAiYarare = 17,
    kAiYarareLand = 18,
    kAiYarareDown = 19,
    kAiNagerare = 20,
    kAiUkemi = 21,
    kAiRise = 22,
    kAiDrink = 23,
    kAiCombo = 24,
    kAiAiNagenuke = 25,
    kAiRopework = 26,
    kAiExtraMove = 27,
    kAiStartKamae = 28,
    kAiStateCount = 29,
};

// The display names of the states.
extern const char* const kAiStateNames[kAiStateCount];

struct AiBrain {
    AiBrain();
    ~AiBrain();
    AiBrain(const AiBrain&) = delete;
    AiBrain& operator=(const AiBrain&) = delete;

    int8_t player;
    uint8_t guard_kind;
    uint8_t rise_tap_kind;
    uint8_t rise_kind;
    uint8_t sidestep_side;
    uint8_t move_code;
    uint8_t move_frames;
    uint8_t sidestep_kind;
    uint8_t mash_counter;
    uint8_t follow_up;
    int8_t repeat_count;
    uint8_t hit_check_step;
    uint8_t attack_step_no;
    uint8_t sub_step;
    int16_t frames_in_state;
    int16_t free_frames;
    int16_t attack_delay_frames;
    int16_t guard_frames;
    int16_t guard_kind_hold;
    int16_t sequence_frames;
    int16_t disadvantage;
    uint16_t extra_bits;
    int32_t noted_guard_motion;
    int32_t noted_attack_motion;
    int32_t noted_sidestep_motion;
    uint32_t idle_frames;
    uint32_t frame_counter;
    int32_t owner_value;
    AiOutput output;
    uint32_t flags;
    uint32_t hit_result;
    uint32_t param_mode;
    int32_t state;
    uint32_t habit_mode;
    uint8_t learn_from_player;
    uint8_t learned;
    uint8_t forced_drive;
    uint8_t instruction;
    const AiInputStep* sequence;
    const AiCommand* command;
    AiBrain* opponent;
    const RobDetail* own;
    AiStateHistory* history;
    AiBrainSnapshot* snapshot;
    AiHabitMemory habits;
    AiInstructBoard board;
    AiRoundWork round_work;
    AiChipSet chips;
    AI_AICombo combos;
    AiLearnedMemory learn;
    AiTypeIndex type;
    AiSpecialSlots specials;
    uint8_t extra_move_kind;
    int32_t attack_first;
    int32_t attack_main;
    // The brain's own move command, rebuilt for each chosen move.
    AiCommand move_command;
    AiCommandData move_data;
    int32_t throw_escape_choice;
    int32_t sequence_wait;
    int32_t waited_motion;
    AiParamRecord params;
    AiProfileParams profile;
    AiParamOverride mode_override;
    int16_t level;
    uint32_t loaded_file;
    int32_t last_chara;
    uint8_t bouts[21];
    AiMonitor* monitor;

    bool has(int32_t bit) const { return (flags >> bit & 1u) != 0; }
    void set(int32_t bit) { flags |= 1u << bit; }
    void clear(int32_t bit) { flags &= ~(1u << bit); }
    const RobDetail* op() const { return opponent ? opponent->own : nullptr; }
    const AiBrainSnapshot* op_snapshot() const { return opponent ? opponent->snapshot : nullptr; }

    // Construction, binding and the steps of the module interface.
    void reset_fields();
    void bind(int32_t player_index, AiBrain* other, const RobDetail* detail);
    void round_start_step();
    void frame_step();
    void take_snapshot();
    bool is_driving() const;
    bool get_command(int32_t* word, uint8_t* option1, uint8_t* option2) const;
    uint32_t get_input_bits() const;
    void feed_step(int32_t word, uint8_t option1, uint8_t option2);
    void fight_start_step();
    void round_end_step();
    void switch_off();
    // The learned memory back to empty; restores from a learned data record.
    void reset_learned();
    bool load_record(const void* record);
    // Applies an active parameter override to the learned memory.
    void finish_load();

    // The decision step and its shared tools.
    void decision_step();
    int32_t enter_state(int32_t new_state);
    int32_t switch_state(int32_t new_state);
    void enter_guard(int32_t clear_height, int32_t height_bit, int32_t frames);
    void enter_sidestep(int32_t kind);
    bool can_act();
    int32_t estimate_disadvantage(int32_t mode);
    int32_t opponent_attack_kind() const;
    bool act_on_defence();
    void choose_common(int32_t number);
    int32_t last_meaningful_state() const;
    bool may_attack_in_stance() const;
    int32_t sequence_step();
    int32_t start_sequence(const AiInputStep* first);
    void start_guard_tap(bool clear_first, bool press);
    int32_t start_move(int32_t code);
    int32_t start_sidestep(int32_t kind, int32_t side);
    void clear_output();
    void drop_sequence();

    // The attack states' tools.
    int32_t attack_step();
    int32_t hit_check();
    void attack_delay();
    int32_t apply_follow_up();
    int32_t end_follow_up();
    int32_t choose_ex_attack();

    // The guard states' outputs.
    int32_t guard_output();
    void mash_output();
    void mash_roll();
    int32_t set_guard_height(bool with_flag);
    void rise_output();
};

// The integer part of a frame count as a signed 16-bit value (clamped; 0 for NaN).
int16_t ai_to_i16(float value);

// The two brains; null before start-up and after teardown.
AiBrain* ai_brain(int32_t player);
// The per-player rows of the snapshot and state-history tables.
AiBrainSnapshot* ai_snapshot_row(int32_t player);
AiStateHistory* ai_history_row(int32_t player);

// The first two interrupt checks: the own action state is 6 (19) and the snapshot's is not.
bool ai_entered_state_6(const AiBrain* brain);
bool ai_entered_state_19(const AiBrain* brain);

// The state handlers, one per decision state (1: the new state's handler runs in the same frame).
using AiStateHandler = int32_t (*)(AiBrain* brain);
int32_t ai_state_no_act(AiBrain* brain);
int32_t ai_state_act_select(AiBrain* brain);
int32_t ai_state_move_f(AiBrain* brain);
int32_t ai_state_move_b(AiBrain* brain);
int32_t ai_state_attack(AiBrain* brain);
int32_t ai_state_stroke(AiBrain* brain);
int32_t ai_state_ukemi_atk(AiBrain* brain);
int32_t ai_state_rise_atk(AiBrain* brain);
int32_t ai_state_defense(AiBrain* brain);
int32_t ai_state_gd_start(AiBrain* brain);
int32_t ai_state_gd_wait(AiBrain* brain);
int32_t ai_state_gd_next(AiBrain* brain);
int32_t ai_state_gd_success(AiBrain* brain);
int32_t ai_state_yoke(AiBrain* brain);
int32_t ai_state_yoke_next(AiBrain* brain);
int32_t ai_state_nagenuke(AiBrain* brain);
int32_t ai_state_atemi(AiBrain* brain);
int32_t ai_state_yarare(AiBrain* brain);
int32_t ai_state_yarare_land(AiBrain* brain);
int32_t ai_state_yarare_down(AiBrain* brain);
int32_t ai_state_nagerare(AiBrain* brain);
int32_t ai_state_ukemi(AiBrain* brain);
int32_t ai_state_rise(AiBrain* brain);
int32_t ai_state_drink(AiBrain* brain);
int32_t ai_state_combo(AiBrain* brain);
int32_t ai_state_ai_nagenuke(AiBrain* brain);
int32_t ai_state_ropework(AiBrain* brain);
int32_t ai_state_extra_move(AiBrain* brain);
int32_t ai_state_start_kamae(AiBrain* brain);
