// The start angles of the stage orientations.
#include "arcade/src/stage/stage_start_angles.h"

#include "fw/prj/prj_assert.h"

constexpr uint16_t stage_start_angles[STAGE_ORIENTATION_COUNT][2] = {
    {0x4000, 0xC000},  // W
    {0x8000, 0x0000},  // N
    {0xC000, 0x4000},  // E
    {0x0000, 0x8000},  // S
};

const uint16_t* get_stage_start_angles()
{
    if (const uint16_t* angles = loaded_stage_start_angles()) return angles;
    prj::print("stage is not read yet.\n");
    return stage_start_angles[STAGE_ORIENTATION_W];
}
