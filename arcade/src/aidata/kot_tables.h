// The team-battle mode's fixed tables and derived values: the opponent level by option and
// course step, ranks, the area groups behind the special areas, thresholds, the map state and
// its information message; with the learned-AI record size as the game model uses it.
#pragma once

#include <cstdint>

#include "arcade/src/aidata/ai_data_record.h"
#include "arcade/src/aidata/kot_queries.h"

// The AI level of the team-battle opponent by the play mode's first option byte.
int32_t kot_level_for_option();
// The value of the 5 x 10 rank table; -1 outside it. Row 0 by course step gives an area kind.
int32_t kot_rank_table(int32_t row, uint32_t column);
int32_t kot_step_value(uint32_t step);
uint32_t kot_step_bonus(uint32_t step, int32_t mode);
// A level adjusted by course step and mode, within 0 to 19.
int32_t kot_adjust_level(int32_t level, uint32_t step, int32_t mode);
bool kot_type_in_6_9(uint32_t kind);
bool kot_type_in_10_11(uint32_t kind);
bool kot_type_in_6_11(uint32_t kind);
bool kot_type_below_6(uint32_t kind);
// Groups: 0 areas 0-3 (special 6), 1 areas 4-5 (special 7), 2 area 8, 3 area 9.
int32_t kot_group_last_area(int32_t group);
int32_t kot_group_first_area(int32_t group);
int32_t kot_area_group(int32_t area);
int32_t kot_zone_special_area(int32_t zone);
int32_t kot_special_threshold(int32_t row, int32_t column);
bool kot_special_threshold_met(const uint64_t* f, uint32_t area, uint32_t column, uint32_t value);
// The map progress state 0 to 13 of four flag sets.
int32_t kot_map_state(const uint64_t* a, const uint64_t* b, const uint64_t* c, const uint64_t* d);
bool kot_zone_bosses_then_clear(const uint64_t* f1, const uint64_t* f2);
// The information message id of an area type and map step; null outside them.
const char* kot_map_info_id(uint32_t type, uint32_t step, const uint64_t* f);
