// The arcade system layer's check that holds back the title's start prompt.
#pragma once

#include <cstdint>

// 0 while the check is clear.
int32_t sys_get_system_check();
