// The stage field collision: what the fighter placement asks of it.
#pragma once

#include <cstdint>

// The height of the stage floor found below the point (all floor kinds), plus the offset.
float field_coli_floor_height_plus(const float p[3], float offset);
