// The vector-math self-test that runs once at load (a static object of prj_vecmath.cpp).
// It reports only failures, through the framework's self-test harness.
#pragma once

#include "fw/prj/vecmath/prj_vecmath.h"

namespace prj {
namespace vecmath {

// The nine Color4b constants in the order of their definition list.
extern const Color4b* const kColor4bConstants[9];

// Checks one piece of tuple arithmetic, then each colour of the definition list against
// the matching entry of constants.
void run_self_test(const Color4b* const constants[9]);

}  // namespace vecmath
}  // namespace prj

// Constructs the vector-math self-test object at load.
void static_objects_prj_vecmath();
