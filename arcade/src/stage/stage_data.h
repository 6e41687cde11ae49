// The loaded stage's data record as the fighter placement reads it.
#pragma once

#include <cstdint>

// The two start points (x, y, z of side 0, then of side 1); while no stage is loaded, prints
// "stage is not read yet.\n" and returns the built-in default.
const float* get_stage_data_record();
// The loaded stage's floor kind (0 default, 1 metal), read for footsteps.
int32_t get_stage_floor_kind();
// The loaded stage's kind value (0 for ordinary stages).
int32_t get_stage_data_value();
