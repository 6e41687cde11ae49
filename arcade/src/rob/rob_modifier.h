// The pose adjustments of "ROB_MOTION_MODIFIER": the blend of one modifier row between the
// node's own place and its target.
#pragma once

#include "arcade/src/motion/mhd_work.h"

// The point a row moves its node to at `frame`, from the node's place `c` toward the target `g`
// with the row's axes and limits; false when the row's window does not hold the frame.
bool modifier_row_point(const ModifierRow& row, float frame, const float* c, const float* g, float* out);
