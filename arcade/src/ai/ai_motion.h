// What the brain knows of its character's moves: the built-in character AI table, the index a
// brain builds over it at round start, the common commands, and the questions the brain asks of
// a motion's header.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

struct AiBrain;

// One step of an input sequence: frames -1 ends it, 0 skips the step, -2 waits for a counter move.
struct AiInputStep {
    uint16_t input;
    int16_t frames;
};

struct AiCommandData {
    uint8_t follow_up;
    int8_t repeat;
    uint8_t zero[6];
    const AiInputStep* steps;
};

struct AiCommand {
    uint32_t flags;
    uint16_t value_a;
    uint16_t value_b;
    const AiCommandData* data;
};

// Flags: bit 31 disabled, bit 30 end of the table, bit 6 not indexed, bit 7 follow-up code 12,
// bit 3 follow-up code 11, bits 0 and 1 the own posture, bit 2 the hit requirement, bits 4 and
// 5 the opponent's posture.
struct AiMotionEntry {
    uint32_t flags;
    int32_t kind;
    int32_t drink_min;
    int32_t first;
    int32_t second;
    int32_t main;
    const AiInputStep* data;
};

struct AiSequenceEntry {
    int32_t first;
    int32_t follow;
    int32_t alternatives[4];
    const AiInputStep* data;  // null ends the table
};

struct AiSpecialMotion {
    int32_t motion;
    int32_t value;  // its low byte is used
};

struct AiTypeRow {
    int32_t chara;
    const AiMotionEntry* motions;
    const AiSequenceEntry* sequences;
    const int32_t* ids;                // ended by -1
    const AiSpecialMotion* specials;   // ended by motion -1
    const AiInputStep* const* reactions;  // null-ended
};

// The built-in table: rows of characters 0 to 18 and 20, ended by a row of character 21.
extern const AiTypeRow AiTypeTable[];

// A brain's view of its character's row.
struct AiTypeIndex {
    const AiMotionEntry* motions = nullptr;
    const AiSequenceEntry* sequences = nullptr;
    const int32_t* ids = nullptr;
    const AiInputStep* const* reactions = nullptr;
    uint16_t count = 0;
    std::multimap<int32_t, uint16_t> by_main;  // main motion id to entry number
};

// The special-motion slots of a brain and its special-motion learning state.
struct AiSpecialSlots {
    int32_t state = 0;
    int32_t value = 0;
    int32_t motion = -1;
    AiSpecialMotion slots[16];
};

constexpr uint16_t kAiNoEntry = 0xFFFF;

bool ai_has_chara_row(int32_t chara);
void ai_type_row_set(AiBrain* brain, int32_t chara);
void ai_motion_index_build(AiBrain* brain);
const AiMotionEntry* ai_motion_entry(const AiBrain* brain, uint16_t number);
bool ai_motion_usable(const AiBrain* brain, uint16_t number);
uint16_t ai_find_motion_entry(const AiBrain* brain, int32_t key, const std::vector<int32_t>& seen, int32_t kind);
const AiInputStep* ai_sequence_data(const AiBrain* brain, int32_t first);
int32_t ai_sequence_follow(const AiBrain* brain, int32_t first);
const AiSequenceEntry* ai_sequence_entry(const AiBrain* brain, int32_t first);
int32_t ai_sequence_test(const AiBrain* brain, int32_t first, int32_t current);
bool ai_id_in_list(const AiBrain* brain, int32_t value);
bool ai_is_special_motion(const AiBrain* brain);
bool ai_special_motion_take(AiBrain* brain);
bool ai_is_fixed_common_motion(const AiBrain* brain);
bool ai_is_motion_1033(const AiBrain* brain);
bool ai_own_motion_is_common(const AiBrain* brain, int32_t slot_a, int32_t slot_b);
uint16_t ai_counter_slot(const AiBrain* brain, int32_t motion);
int32_t ai_counter_class(const AiBrain* brain, int32_t motion);
const AiCommand* ai_common_command(int32_t number);
uint16_t ai_throw_escape_input(int32_t slot);
int32_t ai_throw_escape_slot(const AiBrain* brain);
int32_t ai_throw_escape_slot_of(int32_t kind, uint16_t input);
bool ai_is_low_throw(int32_t motion);
bool ai_is_kind1_slot(int32_t slot);
// A throw motion: bit 19 of the first word of its header.
bool ai_is_throw_motion(int32_t motion);
// The start frame of a motion's header (-1 without one) and its height class (0 without one).
int32_t ai_motion_start_frame(int32_t motion);
int32_t ai_motion_height(int32_t motion);
bool ai_motion_reaches(const AiBrain* brain, int32_t motion, float advantage);
