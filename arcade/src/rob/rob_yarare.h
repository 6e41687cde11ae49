// The hit-reaction table of the fighters (member "yarare.bin" of the common motion table).
#pragma once

#include <cstdint>

struct YarareType;

// The hit-reaction entry (20 signed 32-bit values) of a reaction type and sub-index; null when
// the table is missing, the sub-index is not 0, the type is beyond the table or has no record.
const int32_t* get_yarare_entry(int32_t type, int32_t sub_index);
// The type record {reaction record, value}; null when the table is missing or the type is
// beyond it.
const YarareType* get_yarare_type(int32_t type);
// The reaction record that a list of 20 variant numbers chooses for a situation (0 to 19) and
// a value; null when there is none.
const int32_t* select_yarare_variant(const int32_t* variants, int32_t situation, float value);
