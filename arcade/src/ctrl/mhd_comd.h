// A command record of a motion header for the computer-controlled fighter: for a window of
// motion frames, which input makes the fighter go on with a script of the motion-header file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/motion/data_reloc.h"

// The record may lie at any byte of its file.
struct MhdComd {
    uint8_t flags;          // bit 0 start without hold; bit 1 early inputs; bit 2 not in the all-in-window test
    uint8_t condition_a;    // row of the input-condition table
    uint8_t condition_b;    // row of the input-condition table
    uint8_t hold_condition; // row of the hold-condition table; 0 none
    Unaligned<int16_t> hold_frames;
    Unaligned<int16_t> cm_first;
    Unaligned<int16_t> cm_start;  // last frame of the window; 9999 is the end of the motion
    Unaligned<int16_t> reserved;
    Unaligned<int32_t> entry;  // instruction index in the file's script; 0 or less: none
};
static_assert(sizeof(MhdComd) == 16);
static_assert(offsetof(MhdComd, cm_start) == 8);
static_assert(offsetof(MhdComd, entry) == 12);
