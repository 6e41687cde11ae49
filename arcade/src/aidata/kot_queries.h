// Pure queries of a player's team-battle progress: a set of defeated-enemy flags (151 bits in
// three 64-bit words, bit e for enemy e) read against the loaded store. Without a store every
// lookup misses: tests answer false, counts 0.
#pragma once

#include <cstdint>

constexpr uint32_t kKotFlagCount = 151;

bool kot_flag_test(const uint64_t* f, uint16_t id);
int32_t kot_count_bits24(const uint64_t* f);
bool kot_team_cleared(const uint64_t* f, uint32_t team, bool all);
bool kot_area_cleared(const uint64_t* f, uint32_t area, bool all);
bool kot_zone_cleared(const uint64_t* f, uint32_t zone, bool all);
int32_t kot_count_cleared_teams(const uint64_t* f, bool all);
// Areas 0 to 7; area 8 is never counted.
int32_t kot_count_cleared_areas(const uint64_t* f, bool all);
int32_t kot_count_defeated_wanderers(const uint64_t* f);
int32_t kot_team_progress(const uint64_t* f, uint32_t team, bool boss);
int32_t kot_area_team_progress(const uint64_t* f, uint32_t area, bool all);
int32_t kot_area_progress(const uint64_t* f, uint32_t area);
int32_t kot_zone_progress(const uint64_t* f, uint32_t zone, bool all);
int32_t kot_zones_cleared(const uint64_t* f, bool all);
bool kot_team_boss_ready(const uint64_t* f, uint32_t team);
bool kot_area_boss_ready(const uint64_t* f, uint32_t area);
bool kot_area_has_team_boss_ready(const uint64_t* f, uint32_t area);
// Areas 6 and 7: open once every area of their group has its boss defeated, until their own is.
bool kot_special_area_open(const uint64_t* f, uint32_t area);
bool kot_three_areas_cleared(const uint64_t* f, uint16_t force);
// 0, 2, 3 or 5.
int32_t kot_first_areas_state(const uint64_t* f);
int32_t kot_wanderer_progress(const uint64_t* f, uint32_t area);
bool kot_area_free_of_wanderers(const uint64_t* f, uint32_t area);
// Both zones cleared with all and every wanderer's enemy defeated.
bool kot_all_clear_with_wanderers(const uint64_t* f);
uint16_t kot_find_wanderer_by_enemy(uint16_t enemy);
uint16_t kot_find_wanderer_cond15();
uint16_t kot_find_wanderer_cond14();
bool kot_every_wanderer_defeated(const uint64_t* f);
bool kot_zone_free_of_wanderers(const uint64_t* f, uint32_t zone);
int32_t kot_area_wanderer_count(uint32_t area);
int32_t kot_zone_area_count(uint32_t zone);
int32_t kot_area_team_count(uint32_t area);
int32_t kot_team_size(uint32_t team);
int32_t kot_area_enemy_total(uint32_t area);
int32_t kot_flag_count();
int32_t kot_area_of_enemy(uint16_t enemy);
bool kot_final_boss_defeated(const uint64_t* f);
bool kot_both_zones_cleared(const uint64_t* f, bool all);
// Both zones cleared with all.
bool kot_all_clear(const uint64_t* f);
