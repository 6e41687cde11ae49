// The header blocks of the motion headers, applied when a fighter starts a motion, and the hook
// records that the frame commands fire (the runner is declared with the work record).
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/motion/mhd_work.h"

class RobImpl;
struct RobState;
struct MhdBlockItem;
struct MhdFrameItem;

// What every block handler works on: the fighter, its current state and the work in that state.
struct MhdBlockContext {
    RobImpl* rob;
    RobState* state;
    MhdWork* work;
};

using MhdBlockHandler = void (*)(MhdBlockContext* context, const void* payload, const MhdBlockItem* entry);

// The 84 block types; the slots of 43, 44 and 71 are empty.
extern const MhdBlockHandler mhd_block_table[84];

// Applies the entries of a block list in order; stops at a payload offset of 0 or a negative type.
void run_mhd_blocks(MhdWork* work, RobImpl* rob, const MhdBlockItem* first);
// Applies one block through the table (unknown and empty types do nothing).
void run_mhd_block(MhdBlockContext* context, int32_t type, const MhdBlockItem* entry);

// Hook 20: an effect event at a bone.
struct MhdEffectEvent {
    int32_t kind;
    float x;
    float y;
    float z;
    float value;
    float angle;  // degrees
};
static_assert(sizeof(MhdEffectEvent) == 24);

// Hook 34: the summary of one hit of damage (kept in the state's hit summary too).
struct MhdHitSummary {
    RobImpl* partner;
    RobImpl* rob;
    int16_t damage;
    int16_t hit_count;
    int16_t combo_word;
    int16_t player;
};
static_assert(sizeof(MhdHitSummary) == 24);
static_assert(offsetof(MhdHitSummary, damage) == 16);
static_assert(offsetof(MhdHitSummary, player) == 22);

constexpr int32_t kHookFightCamera = 19;
constexpr int32_t kHookEffect = 20;
constexpr int32_t kHookHitSummary = 34;
constexpr int32_t kHookStunGiven = 37;
constexpr int32_t kHookHitRequest = 42;
