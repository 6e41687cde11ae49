// The loaded stage's data record as the fighter placement reads it.
#pragma once

// The two start points (x, y, z of side 0, then of side 1); while no stage is loaded, prints
// "stage is not read yet.\n" and returns the built-in default.
const float* get_stage_data_record();
