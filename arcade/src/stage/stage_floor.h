// The stage floor under a point.
#pragma once

#include "fw/prj/vecmath/prj_vecmath.h"

// The floor height at `point`: the out-of-ring floor when |x| or |z| exceeds the ring's half
// size plus `margin`, else 0.
float get_stage_floor_height(const prj::vecmath::Vector3<float>& point, float margin);
