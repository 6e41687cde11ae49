// The operator settings: 22 setting objects over the backup memory's settings word, read
// through the settings table.
#pragma once

#include <cstdint>

class WrapInterface;

// Index of Wrap_demo_skip in the settings table (its value 1 means SKIP).
constexpr int32_t WRAP_DEMO_SKIP = 5;
// Indices of Wrap_allow_continue_single_sa and Wrap_allow_continue_single_kt (1 means ON).
constexpr int32_t WRAP_ALLOW_CONTINUE_SINGLE_SA = 0;
constexpr int32_t WRAP_ALLOW_CONTINUE_SINGLE_KT = 18;
// Indices of the match set-up's settings.
constexpr int32_t WRAP_POINT_MAX_SINGLE_SA = 7;
constexpr int32_t WRAP_POINT_MAX_VS = 8;
constexpr int32_t WRAP_ENERGY_MAX_SINGLE_SA = 9;
constexpr int32_t WRAP_ENERGY_MAX_VS = 10;
constexpr int32_t WRAP_ENEMY_LEVEL_SINGLE_SA = 12;
constexpr int32_t WRAP_POINT_MAX_SINGLE_KT = 16;
constexpr int32_t WRAP_ENERGY_MAX_SINGLE_KT = 17;
constexpr int32_t WRAP_TIME_LIMIT_VS = 19;
constexpr int32_t WRAP_TIME_LIMIT_SINGLE_SA = 20;
constexpr int32_t WRAP_TIME_LIMIT_SINGLE_KT = 21;

// The settings table: 22 pointers to the setting objects.
WrapInterface** get_operator_settings();
// The value of the setting at a table entry.
int32_t get_setting_value(WrapInterface** entry);
// Four settings at their default values (the score-record test).
bool settings_at_defaults();

// The operator settings' standard-versus and standard-team-battle tests.
bool op_settings_is_standard_vs();
bool op_settings_is_standard_team();
