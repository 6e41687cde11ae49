// Fighters for the frame-step tests: a fighter placed on its own, the header work of a scripted
// motion filled directly, and the state of a fighter as bytes (floats by bit pattern, lists by
// content) so that two states compare to the bit.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/rob/rob_impl.h"

// The header values of a scripted motion.
struct ScriptedMotion {
    float frame_count = 60.0f;
    float attack_start = 0.0f;
    float attack_end = 59.0f;
    float recover = 59.0f;
    int32_t next_kind = -1;
    int32_t next_motion = -1;
    int32_t loop_motion = -1;
    int32_t loop_count = -1;
};

// Starts `motion_id` on the fighter at frame 0 and fills its header work from `m`.
void script_motion(RobImpl& rob, int32_t motion_id, const ScriptedMotion& m);
// Places a fighter at (x, 0, z) facing `facing`, without a floor search.
void place_fighter(RobImpl& rob, float x, float z, int16_t facing);
// Characters 0 and 1 as players 0 and 1, two metres apart facing each other, each the other's
// opponent.
void place_pair(RobImpl& a, RobImpl& b);
// Every field of a fighter state in a fixed order.
std::vector<uint8_t> rob_state_bytes(const RobState& s);
