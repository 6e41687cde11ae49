// The parameter record of a brain: how strong and how rash it plays, from the built-in level
// table, a blend between two built-in sets and the player's personal values.
#pragma once

#include <cstdint>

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
