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

}  // namespace prj
