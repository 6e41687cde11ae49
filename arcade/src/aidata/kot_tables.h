// The team-battle enemy data and the learned-AI record size as the game model uses them.
#pragma once

#include <cstdint>

#include "arcade/src/aidata/ai_data_record.h"
// The value of the 5 x 10 rank table; -1 outside it. Row 0 by stage gives an area kind.
int32_t kot_rank_table(int32_t row, int32_t column);
// A level adjusted by stage and mode, within 0 to 19.
int32_t kot_adjust_level(int32_t level, int32_t stage, int32_t mode);
// Queries over a 151-bit team-battle set.
bool kot_zone_cleared(const uint64_t* set, int32_t zone);
int32_t kot_first_areas_state(const uint64_t* set);
bool kot_wanderer_state(const uint64_t* set);
bool kot_all_clear(const uint64_t* set);
bool kot_special_area_open(const uint64_t* set, int32_t area);
