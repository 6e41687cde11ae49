// The learned memory of a brain: how the fighter it watches defends, attacks and behaves, kept
// as bounded counters, and the learning steps that fill it frame by frame.
#pragma once

#include <cstdint>
#include <vector>

struct AiBrain;
class RobDetail;

// Every learned weight is a 16-bit counter that never passes this ceiling.
constexpr uint16_t kAiLearnCeiling = 500;

// Two counters: counting one side raises it below the ceiling, else lowers the other side.
struct AiYesNo {
    uint16_t yes;
    uint16_t no;
};
void ai_count_pair(uint16_t* side, uint16_t* other);
// A group of n counters: counting member k raises it below the ceiling, else lowers the others.
// The integer percentage of yes in a pair; 0 for 0/0.
uint8_t ai_pair_percent(uint16_t yes, uint16_t no);
void ai_count_group(uint16_t* group, int32_t n, int32_t k);

// The counters of one defence entry, by response: 0 standing guard, 1 crouching guard, 2 move
// back, 3 move forward, 4 evade, 5 off-line move, 6 attack.
struct AiDefenceEntry {
    uint16_t counts[7];
};

struct AiStandSample {
    int32_t state;  // 0 idle, 1 armed, 2 and 3 closing
    uint8_t stance;
    int32_t motion;
    int32_t action_state;
    float advantage;
    int32_t distance_class;
    int32_t last_response;  // -1 none
    int32_t pending_class;
    int32_t opponent_class;
    AiDefenceEntry* waiting;  // the entry whose attack response waits for an attack sample
};

// Stance x distance class x advantage bucket; distance classes 2 and 3 use bucket 3 only.
struct AiDefenceTable {
    AiDefenceEntry entries[7][4][7];
};

// One learned attack: an entry of the character's AI motion table and its weight.
struct AI_AIAttackData {
    uint16_t index;
    uint16_t weight;
};
// Kept in order of last use, the most recently counted last.
using AiAttackList = std::vector<AI_AIAttackData>;
// Counts the entry in the list (appended with weight 1 when new) and moves it to the end; a
// weight reaching the ceiling halves every weight of the list (w / 2 + 1).
void ai_count_list(AiAttackList* list, uint16_t index);

// List kinds of an attack sample.
enum AiAttackListKind : int32_t { kAiListNormal = 0, kAiListRpFr = 1, kAiListRpBk = 2, kAiListEx = 3 };

struct AiAttackSample {
    int32_t state;  // 0 idle, 1 set, 2 tracking, 3 closing
    int32_t attack_class;
    int32_t list_kind;
    int32_t extra;  // the "EX" list number or the motion-table kind to match, -1 none
    uint8_t stance;
    AiYesNo returns;
    float advantage;
    int32_t distance_class;

    // Starts a sample; false with "ROB_AI: LEARN SET FAILED!" when one is open.
    bool begin(float advantage_value, uint8_t stance_value, int32_t distance, int32_t kind, int32_t extra_value);
};

struct AiAttackLists {
    AiAttackList near[7][7];  // stance x advantage bucket
    AiAttackList far[7];      // stance
    AiAttackList rp_fr;
    AiAttackList rp_bk;
    AiAttackList ex[9];
};

// The habit records.
struct AiGuardPairs {
    AiYesNo stand;
    AiYesNo crouch;
};

struct AiThrowEscapes {
    uint16_t yes[7];
    uint16_t no[7];
    uint8_t watching;
    int32_t slot;  // 7 none
};

struct AiRisingPair {
    AiYesNo pair;
    uint8_t watching;
};

struct AiThreeWay {
    uint16_t counts[3];
    uint8_t watching;
    int32_t watched_class;  // -1 none
};

struct AiMovePairSlot {
    int32_t motion;  // -1 free
    uint16_t counts[2];
};

struct AiMovePairs {
    uint8_t watching;
    int32_t slot;
    AiMovePairSlot slots[16];
};

// How the watched fighter leaves action state 19, per side.
struct AiRisingRecord {
    int32_t state;
    uint8_t side;
    int32_t last_action;
    int32_t last_sub_state;
    float frames;
    uint16_t counters[2][3];
    float distance_sum[2];

    // The side's mean distance: its sum over its first and third counters, 1 when both are 0.
    float average(int32_t s) const;
};

struct AiCounterMoves {
    uint8_t watching;
    int32_t slot;
    int32_t motion;  // -1 none
    uint16_t counts[14][3];
};

// Saved with the learned data, not read by the AI.
struct AiReservedPair {
    int32_t first;
    int32_t second;
};

// The adaptation counters of the choices.
struct AiAdaptation {
    uint8_t watching;
    int32_t slot;  // 7 none
    int32_t counters[4];  // strikes of kind 2, of kinds 3 and 5, unescaped throws of kind 0 and 1
};

struct AiLearnedMemory {
    AiStandSample stand;
    AiDefenceTable defence;
    AiDefenceEntry rows[2][7];  // opponent motion class 1 and 2, by stance
    uint8_t start_stance[2];    // a percentage and its complement
    AiAttackSample attack;
    int32_t first_motion;
    int32_t last_motion;
    std::vector<int32_t> seen_motions;
    AiAttackLists lists;
    AiGuardPairs guards;
    AiThrowEscapes escapes;
    AiRisingPair rising_pair;
    AiThreeWay three_way;
    AiMovePairs move_pairs;
    AiRisingRecord rising;
    AiCounterMoves counter_moves;
    AiReservedPair reserved[8];
    AiAdaptation adaptation;
};

// Every record back to empty: counters zero, lists empty, samples idle, no watched slot or motion.
void ai_learned_clear(AiLearnedMemory* memory);

// Bit n of a flag-word array: bit n mod 32 of word n / 32.
bool ai_test_bit(const uint32_t* words, int32_t n);
// Bucket 0 to 6 of a frame advantage (at most -11.5, -5.5, -1.5, 1.5, 5.5, 11.5, above).
int32_t ai_advantage_bucket(float advantage);
// Class 0 to 3 of a distance (at most 1.5, 2.25, 3.0, above).
int32_t ai_distance_class(float distance);
// The frame advantage of the moment between the brain's fighter and its opponent.
float ai_frame_advantage(const AiBrain* brain);
// The fighter has just escaped a throw: action state 5 with bit 6 of the action detail word.
bool ai_throw_escaped(const AiBrain* brain);
// The opponent's motion class: 2, 1 or 0.
int32_t ai_opponent_motion_class(const AiBrain* brain);

// The attack sample idle with zero return counters and every attack list empty.
void ai_attack_table_clear(AiLearnedMemory* memory);
// The stand sample cleared, the defence table, its rows and the start-stance pair zero.
void ai_defence_clear(AiLearnedMemory* memory);
// The defence entry a stand sample counts into; null when nothing is counted.
AiDefenceEntry* ai_defence_entry(AiLearnedMemory* memory, const AiStandSample& sample);

bool ai_stand_filled(const AiBrain* brain, int32_t stance);
bool ai_attack_filled(const AiBrain* brain, int32_t stance);
bool ai_learned_enough(const AiBrain* brain);

// One learning frame of a brain and its steps.
void ai_learn_step(AiBrain* brain);
void ai_stand_sample_step(AiBrain* brain);
void ai_attack_sample_step(AiBrain* brain);

// The habit learners, steps 4 to 11 of a learning frame.
void ai_guard_pair_step(AiBrain* brain);
void ai_throw_escape_step(AiBrain* brain);
void ai_rising_pair_step(AiBrain* brain);
void ai_three_way_step(AiBrain* brain);
void ai_move_pair_step(AiBrain* brain);
void ai_rising_record_step(AiBrain* brain);
void ai_special_motion_step(AiBrain* brain);
void ai_counter_move_step(AiBrain* brain);
