// What the module printed to the debug output since the last take, which clears it. (Unlike
// standard output it is kept in memory, so it holds lines printed while no file may grow.)
#pragma once

#include <string>

#include "platform/kovra_platform.h"

inline std::string take_debug_output()
{
    std::string s(kp_debug_output_size(), '\0');
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    kp_debug_output_clear();
    return s;
}
