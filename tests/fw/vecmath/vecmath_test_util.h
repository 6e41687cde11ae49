// Helpers of the vector-math suites: collecting the assertion reports and comparing
// components within rounding.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fw/prj/vecmath/matrix4f.h"
#include "platform/kovra_platform.h"

namespace vecmath_test {

// What body printed through the framework print (the assertion reports), as it reached the
// debugger output of the SDK log.
template <class Fn>
std::string reports(Fn body)
{
    kp_debug_output_clear();
    body();
    std::string s(kp_debug_output_size(), '\0');
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    return s;
}

// The report of a failed vector-math check at unit:line.
inline std::string report_line(const char* unit, int line)
{
    return "** ASSERT:" + std::string(unit) + ":" + std::to_string(line) + ": `0' failed.\n";
}

constexpr float kTol = 1e-5f;

// Every component (or matrix element) within tol of the wanted one.
template <class V>
::testing::AssertionResult near(const V& got, const V& want, float tol = kTol)
{
    if (got.epsilon_equals(want, tol)) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    for (const V* v : {&got, &want}) {
        r << (v == &got ? "got" : " want");
        if constexpr (requires { v->m; }) {
            for (float e : v->m) r << ' ' << e;
        } else {
            float c[4] = {};
            v->get(c);
            for (float e : c) r << ' ' << e;
        }
    }
    return r;
}

}  // namespace vecmath_test
