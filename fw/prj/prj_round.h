// Rounding of doubles the way the game expects.
#pragma once

namespace prj {

// Half-way values go away from zero: ceil(x - 0.5) below 0, else floor(x + 0.5).
double round(double x);
// Toward zero.
double trunc(double x);

}  // namespace prj
