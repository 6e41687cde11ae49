// The parameter record of a brain: how strong and how rash it plays, from the built-in level
// table, a blend between two built-in sets and the player's personal values.
#pragma once

#include <cstdint>
#include <string>

class Properties;

struct AiBrain;

// The level part: p0 to p11 and the guard hold (14 bytes).
struct AiLevelPart {
    uint8_t p[12];
    uint16_t guard_hold;
};
static_assert(sizeof(AiLevelPart) == 14, "the level part is 14 bytes");

struct AiParamRecord {
    AiLevelPart level;
    uint8_t m[4];  // return-counter, guard and throw-escape minimums, and m3
    uint8_t q[7];  // personal values
    uint8_t personal_active;

    // The whole record to its defaults, then, in parameter mode 1, blended with the value.
    static void reset_and_blend(AiBrain* brain, int32_t value);
    // The per-frame selection of the level part.
    static void select(AiBrain* brain, bool idle);
    // The personal values from the side's pupil record.
    static void set_personal(AiBrain* brain);
    static void override_personal(AiParamRecord* record, int32_t position, int32_t value);

    // The personal value n, 0 while the personal values are not active.
    uint8_t personal(int32_t n) const { return personal_active ? q[n] : 0; }
};

// The level part of a row of the level table; the defaults for a negative level (a static copy
// rewritten at every call), level 31 above it.
const AiLevelPart* ai_level_row(int32_t level, int32_t variant);
// Defence preset n (126 counters); preset 0 for any n outside 0 to 6.
const uint16_t* ai_defence_preset(int32_t n);
// The AI file number of a character's preset row; -1 when the character has none.
int32_t ai_preset_file(int32_t chara);

// The AI parameters of an enemy entry (challenge mode and team course), read from its keys.
struct AiProfileParams {
    uint8_t all_present = 0;
    int32_t presets[7] = {};
    std::string motion_names[5];
    int32_t motion_params[5] = {};  // bits 16-31 a motion id, bits 0-15 a percentage
    int32_t attack = 0;
    int32_t guard_stand = 0;
    int32_t guard_crouch = 0;
    int32_t return_counter = 0;
    int32_t escapes[6] = {};
    int32_t rising = 0;
    int32_t start_stance = 0;
};

// What a brain takes over from its parameter record in play modes 2 and 3.
struct AiParamOverride {
    uint8_t active;
    int16_t deltas[7];
    int16_t presets[7];  // -1 none
    int16_t reserved[3];
    int16_t attack;
    int16_t guard_stand;
    int16_t guard_crouch;
    int16_t return_counter;
    int16_t escapes[6];
    int16_t rising;
    int16_t start_stance;
    int16_t three_way[2];
    int32_t motions[5];  // -1 none
    int32_t percents[5];
};

struct AiLearnedMemory;
struct AiYesNo;

// The forms of the override that nothing fills: the seven response deltas added to every defence
// entry (table and both extra rows; a 0 counter stays 0 unless its delta is positive, results kept
// within 1..500), and the two three-way values split into the three-way group (first share,
// second share, the rest of 100; each member kept within 1..500).
void ai_override_add_deltas(AiLearnedMemory* memory, const AiParamOverride& o);
void ai_override_split_three_way(AiLearnedMemory* memory, const AiParamOverride& o);
// The single-value forms of the pairs step: a pair to p and 100 - p (p clamped to 0..100), each
// pair of the learned memory on its own, and an amount added to a counter (kept within 0..500).
void ai_param_set_pair(AiYesNo* pair, int32_t percent);
void ai_param_set_return_counter(AiLearnedMemory* memory, int32_t percent);
void ai_param_set_stand_guard(AiLearnedMemory* memory, int32_t percent);
void ai_param_set_crouch_guard(AiLearnedMemory* memory, int32_t percent);
void ai_param_set_escape(AiLearnedMemory* memory, int32_t slot, int32_t percent);
void ai_param_set_rising(AiLearnedMemory* memory, int32_t percent);
void ai_param_set_start_stance(AiLearnedMemory* memory, int32_t percent);
void ai_param_add_counter(uint16_t* counter, int32_t amount);

// Reads the keys prefix + ".ai_attack_param" and the others into the record; always true.
bool ai_param_read(AiProfileParams* record, Properties* properties, const std::string& prefix);
void ai_param_override_clear(AiParamOverride* o);
// Clears the brain's override and, in play modes 2 and 3, fills it from its parameter record.
void ai_apply_mode_params(AiBrain* brain);
