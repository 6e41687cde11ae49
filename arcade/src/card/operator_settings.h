// The operator settings: 22 setting objects over the backup memory's settings word, read
// through the settings table.
#pragma once

#include <cstdint>

// Index of Wrap_demo_skip in the settings table (its value 1 means SKIP).
constexpr int32_t WRAP_DEMO_SKIP = 5;
// Indices of Wrap_allow_continue_single_sa and Wrap_allow_continue_single_kt (1 means ON).
constexpr int32_t WRAP_ALLOW_CONTINUE_SINGLE_SA = 0;
constexpr int32_t WRAP_ALLOW_CONTINUE_SINGLE_KT = 18;
// Index of Wrap_allow_stage_select (non-zero lets two players choose the stage).
constexpr int32_t WRAP_ALLOW_STAGE_SELECT = 1;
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
// The number of settings in the table.
constexpr int32_t WRAP_SETTING_COUNT = 22;

// One choice of a setting: its value and its label.
struct SettingChoice {
    int32_t value;
    const char* label;
};

// One setting: a bit field of PrimaryData's settings word holding a choice index.
class WrapInterface {
public:
    virtual ~WrapInterface() = default;
    virtual uint8_t get() const = 0;
    // Stores the low bits of the index (as many as the field is wide); no range check.
    virtual void set(uint8_t index) = 0;
    virtual bool equals(uint8_t index) const = 0;
    virtual bool less(uint8_t index) const = 0;
    virtual bool less_equal(uint8_t index) const = 0;
    virtual bool greater(uint8_t index) const = 0;
    virtual bool greater_equal(uint8_t index) const = 0;

    uint64_t default_index = 0;
    uint64_t first_valid_index = 0;
    uint64_t end_index = 0;
    const SettingChoice* choices = nullptr;
};

// The settings table: 22 pointers to the setting objects.
WrapInterface** get_operator_settings();

// Value and label of the stored choice (the default choice when the stored index is out of range).
int32_t get_setting_value(WrapInterface** entry);
const char* get_setting_text(WrapInterface** entry);
// One choice up (direction > 0) or down (< 0), wrapping at both ends.
void step_setting(WrapInterface** entry, int32_t direction);
void copy_setting(WrapInterface** destination, WrapInterface** source);
// Comparisons of the stored index with the setting's default index, and its reset.
bool setting_is_default(WrapInterface** entry);
bool setting_above_default(WrapInterface** entry);
bool setting_at_least_default(WrapInterface** entry);
bool setting_below_default(WrapInterface** entry);
bool setting_at_most_default(WrapInterface** entry);
void setting_reset(WrapInterface** entry);

// Stores the 22 objects in the table with their defaults, ranges and choice tables.
void fill_settings_table(WrapInterface** table);
// Every setting to its default index.
void reset_settings(WrapInterface** table);
// The earlier format's conversion: settings 15 to 18 and 21 to their defaults, 19 and 20 to
// the index of setting 6.
void convert_settings(WrapInterface** table);

// Single-player course 0's settings at their defaults (a run's score may become the record).
bool is_single_sa_default();
// The versus settings at their defaults.
bool is_vs_default();
// Course 1's settings at or below their defaults.
bool is_single_kt_within_default();
// The versus settings at or below their defaults.
bool is_vs_within_default();
