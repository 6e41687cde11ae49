// The fighters' start angles of the four stage orientations, and the query of the loaded
// stage's pair.
#pragma once

#include <cstdint>

// Orientations of the stage table: the fighters start along the x axis facing each other
// (W: player 1 on the negative side, E: on the positive side) or along the z axis (N, S).
enum StageOrientation : int32_t {
    STAGE_ORIENTATION_W = 0,
    STAGE_ORIENTATION_N = 1,
    STAGE_ORIENTATION_E = 2,
    STAGE_ORIENTATION_S = 3,
    STAGE_ORIENTATION_COUNT = 4,
};

// The start angles (player 1, player 2; 16-bit, 0x8000 a half turn) of each orientation. The
// pair of W is also the fallback while no stage is loaded.
extern const uint16_t stage_start_angles[STAGE_ORIENTATION_COUNT][2];

// The two start angles of the loaded stage; while none is loaded, prints
// "stage is not read yet.\n" and returns the pair of orientation W.
const uint16_t* get_stage_start_angles();
