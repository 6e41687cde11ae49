#include "fw/prj/prj_round.h"

#include <cmath>

namespace prj {

double round(double x)
{
    return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
}

double trunc(double x)
{
    return x < 0 ? std::ceil(x) : std::floor(x);
}

int32_t saturating_trunc_int32(float x)
{
    if (!(x == x)) return 0;
    if (x >= 2147483648.0f) return INT32_MAX;
    if (x < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(x);
}

int32_t truncate_to_int32(float x)
{
    if (x > -2147483904.0f && x < 2147483648.0f) return static_cast<int32_t>(x);
    return INT32_MIN;
}

int64_t truncate_to_int64(float x)
{
    if (x >= -9223372036854775808.0f && x < 9223372036854775808.0f) return static_cast<int64_t>(x);
    return INT64_MIN;
}

}  // namespace prj
