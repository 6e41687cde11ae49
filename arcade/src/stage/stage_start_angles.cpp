// The start angles of the stage orientations.
#include "arcade/src/stage/stage_start_angles.h"

constexpr uint16_t stage_start_angles[STAGE_ORIENTATION_COUNT][2] = {
    {0x4000, 0xC000},  // W
    {0x8000, 0x0000},  // N
    {0xC000, 0x4000},  // E
    {0x0000, 0x8000},  // S
};
