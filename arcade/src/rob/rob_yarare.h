// The hit-reaction table of the fighters.
#pragma once

#include <cstdint>

// The hit-reaction entry (20 signed 32-bit values) of a reaction type and sub-index; null when
// out of range.
const int32_t* get_yarare_entry(int32_t type, int32_t sub_index);
