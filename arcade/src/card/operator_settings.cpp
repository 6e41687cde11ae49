/*
 * Presents bit fields of one 64-bit settings word as objects behind a common interface, reached
 * through a table of pointers. static_objects_operator_settings constructs the objects and then
 * fills the table, so it must run before the other functions are used. A field stores the index of
 * a choice, not its value; describe attaches the choices and the default, and get_setting_value
 * turns the index into a value. The objects keep no copy of the index, so a change through one
 * table entry is seen at once by every reader of the word.
 */
#include "arcade/src/card/operator_settings.h"

#include "arcade/src/card/backup_records.h"
#include "arcade/src/card/card_systems.h"
#include "port/static_objects.h"

// A setting stored in bits [kShift, kShift + kWidth) of PrimaryData's settings word.
template <int kShift, int kWidth>
class WrapField : public WrapInterface {
public:
    // The 64-bit type matters because set shifts the mask by up to 44 places. A width of 3 gives
    // mask 7, so at shift 20 the field covers bits 20 to 22.
    static constexpr uint64_t kMask = (uint64_t(1) << kWidth) - 1;

    uint8_t get() const override { return static_cast<uint8_t>((primary_data().settings >> kShift) & kMask); }
    void set(uint8_t index) override
    {
        uint64_t& word = primary_data().settings;
        // Clears the field's own bits before putting in the new ones, so neighbouring settings
        // keep theirs. An index too large for the field is cut: 5 in a two-bit field is stored as
        // 1.
        word = (word & ~(kMask << kShift)) | ((uint64_t(index) & kMask) << kShift);
    }
    bool equals(uint8_t index) const override { return get() == index; }
    bool less(uint8_t index) const override { return get() < index; }
    bool less_equal(uint8_t index) const override { return get() <= index; }
    bool greater(uint8_t index) const override { return get() > index; }
    bool greater_equal(uint8_t index) const override { return get() >= index; }
};

// These shifts and widths are the layout of the stored word, so changing one would misread
// settings already saved. Fields must not overlap; bits 23, 27 to 30 and 46 upward belong to no
// field here, and set leaves them as they are.
class Wrap_allow_continue_single_sa final : public WrapField<0, 1> {};
class Wrap_allow_stage_select final : public WrapField<1, 1> {};
class Wrap_allow_card_p1 final : public WrapField<2, 1> {};
class Wrap_allow_card_p2 final : public WrapField<3, 1> {};
class Wrap_need_card final : public WrapField<4, 1> {};
class Wrap_demo_skip final : public WrapField<5, 1> {};
class Wrap_deprecated_time_limit_vs_and_single_sa final : public WrapField<6, 2> {};
class Wrap_point_max_single_sa final : public WrapField<8, 2> {};
class Wrap_point_max_vs final : public WrapField<10, 2> {};
class Wrap_energy_max_single_sa final : public WrapField<12, 2> {};
class Wrap_energy_max_vs final : public WrapField<14, 2> {};
// Four bits hold 0 to 15 but kFinish has 11 choices, so a stored 11 to 15 is read as the default.
class Wrap_vs_finish final : public WrapField<16, 4> {};
class Wrap_enemy_level_single_sa final : public WrapField<20, 3> {};
class Wrap_internal_start_up_mode final : public WrapField<24, 3> {};
class Wrap_advertise_sound final : public WrapField<31, 1> {};
class Wrap_enemy_level_single_kt final : public WrapField<32, 3> {};
class Wrap_point_max_single_kt final : public WrapField<35, 2> {};
class Wrap_energy_max_single_kt final : public WrapField<37, 2> {};
class Wrap_allow_continue_single_kt final : public WrapField<39, 1> {};
class Wrap_time_limit_vs final : public WrapField<40, 2> {};
class Wrap_time_limit_single_sa final : public WrapField<42, 2> {};
class Wrap_time_limit_single_kt final : public WrapField<44, 2> {};

namespace {

// In these tables the position is what gets stored and the first number is what get_setting_value
// returns. Reordering a table or inserting into it would change the meaning of indices already
// stored.
constexpr SettingChoice kSwitch[] = {{0, "OFF"}, {1, "ON"}};
constexpr SettingChoice kCardNeed[] = {{0, "OPTIONAL"}, {1, "REQUIRED"}};
constexpr SettingChoice kDemo[] = {{0, "DON'T SKIP"}, {1, "SKIP"}};
constexpr SettingChoice kTime[] = {{30, "30"}, {45, "45"}, {60, "60"}};
// Index and value differ here: a stored 1 means 3 points.
constexpr SettingChoice kPoints[] = {{2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}};
constexpr SettingChoice kEnergy[] = {{200, "200"}, {220, "220"}, {240, "240"}, {260, "260"}};
constexpr SettingChoice kLevel[] = {{0, "VERY EASY"}, {1, "EASY"}, {2, "NORMAL"}, {3, "HARD"}, {4, "VERY HARD"}};
constexpr SettingChoice kFinish[] = {{0, "OFF"},    {1, "1 WIN"},  {2, "2 WINS"}, {3, "3 WINS"},
                                     {4, "4 WINS"}, {5, "5 WINS"}, {6, "6 WINS"}, {7, "7 WINS"},
                                     {8, "8 WINS"}, {9, "9 WINS"}, {10, "10 WINS"}};
constexpr SettingChoice kStartUp[] = {{0, "SATELLITE"}, {1, "SERVER"}, {2, "TV"}, {3, "TERMINAL"}};

StaticObject<Wrap_allow_continue_single_sa> g_allow_continue_single_sa;
StaticObject<Wrap_allow_stage_select> g_allow_stage_select;
StaticObject<Wrap_allow_card_p1> g_allow_card_p1;
StaticObject<Wrap_allow_card_p2> g_allow_card_p2;
StaticObject<Wrap_need_card> g_need_card;
StaticObject<Wrap_demo_skip> g_demo_skip;
StaticObject<Wrap_deprecated_time_limit_vs_and_single_sa> g_deprecated_time_limit;
StaticObject<Wrap_point_max_single_sa> g_point_max_single_sa;
StaticObject<Wrap_point_max_vs> g_point_max_vs;
StaticObject<Wrap_energy_max_single_sa> g_energy_max_single_sa;
StaticObject<Wrap_energy_max_vs> g_energy_max_vs;
StaticObject<Wrap_vs_finish> g_vs_finish;
StaticObject<Wrap_enemy_level_single_sa> g_enemy_level_single_sa;
StaticObject<Wrap_internal_start_up_mode> g_internal_start_up_mode;
StaticObject<Wrap_advertise_sound> g_advertise_sound;
StaticObject<Wrap_enemy_level_single_kt> g_enemy_level_single_kt;
StaticObject<Wrap_point_max_single_kt> g_point_max_single_kt;
StaticObject<Wrap_energy_max_single_kt> g_energy_max_single_kt;
StaticObject<Wrap_allow_continue_single_kt> g_allow_continue_single_kt;
StaticObject<Wrap_time_limit_vs> g_time_limit_vs;
StaticObject<Wrap_time_limit_single_sa> g_time_limit_single_sa;
StaticObject<Wrap_time_limit_single_kt> g_time_limit_single_kt;

// The entries are null until fill_settings_table has run, and the setting functions follow them
// without a check.
WrapInterface* g_settings_table[WRAP_SETTING_COUNT] = {};

// The range follows the array's length: kTime gives end_index 3, so the 3 that a two-bit field can
// also hold counts as invalid.
template <size_t N>
void describe(WrapInterface* setting, uint64_t default_index, const SettingChoice (&choices)[N])
{
    setting->default_index = default_index;
    setting->first_valid_index = 0;
    setting->end_index = N;
    setting->choices = choices;
}

// The stored index, or the default one when the table has no such choice.
uint64_t resolved_index(const WrapInterface* setting)
{
    // A stored 3 in a time setting is not below end_index 3, so the default index 1 is used and
    // the value is 45. The stored word is not corrected.
    const uint64_t index = setting->get();
    return index < setting->first_valid_index || index >= setting->end_index ? setting->default_index : index;
}

// The cast loses nothing, as the defaults given in fill_settings_table are 0 to 2.
uint8_t default_of(WrapInterface** entry) { return static_cast<uint8_t>((*entry)->default_index); }

// Stops at the first entry that fails the check. The caller's count must match the length of its
// index array.
bool table_entries_hold(const int32_t* indices, int32_t count, bool (*check)(WrapInterface**))
{
    WrapInterface** table = get_operator_settings();
    for (int32_t i = 0; i < count; ++i)
        if (!check(&table[indices[i]])) return false;
    return true;
}

}  // namespace

void static_objects_operator_settings()
{
    // All objects have to be constructed before the fill at the end, which writes ranges and
    // defaults into them.
    g_allow_continue_single_sa.construct();
    g_allow_stage_select.construct();
    g_allow_card_p1.construct();
    g_allow_card_p2.construct();
    g_need_card.construct();
    g_demo_skip.construct();
    g_deprecated_time_limit.construct();
    g_point_max_single_sa.construct();
    g_point_max_vs.construct();
    g_energy_max_single_sa.construct();
    g_energy_max_vs.construct();
    g_vs_finish.construct();
    g_enemy_level_single_sa.construct();
    g_internal_start_up_mode.construct();
    g_advertise_sound.construct();
    g_enemy_level_single_kt.construct();
    g_point_max_single_kt.construct();
    g_energy_max_single_kt.construct();
    g_allow_continue_single_kt.construct();
    g_time_limit_vs.construct();
    g_time_limit_single_sa.construct();
    g_time_limit_single_kt.construct();
    // The table is usable from load on; the game's initialisation fills it again.
    fill_settings_table(g_settings_table);
}

WrapInterface** get_operator_settings() { return g_settings_table; }

void fill_settings_table(WrapInterface** table)
{
    // The order here is the table index that the WRAP_ constants name, and it is separate from the
    // bit position: Wrap_advertise_sound is entry 14 but sits in bit 31.
    WrapInterface* const objects[WRAP_SETTING_COUNT] = {
        g_allow_continue_single_sa.ptr(), g_allow_stage_select.ptr(),     g_allow_card_p1.ptr(),
        g_allow_card_p2.ptr(),            g_need_card.ptr(),              g_demo_skip.ptr(),
        g_deprecated_time_limit.ptr(),    g_point_max_single_sa.ptr(),    g_point_max_vs.ptr(),
        g_energy_max_single_sa.ptr(),     g_energy_max_vs.ptr(),          g_vs_finish.ptr(),
        g_enemy_level_single_sa.ptr(),    g_internal_start_up_mode.ptr(), g_advertise_sound.ptr(),
        g_enemy_level_single_kt.ptr(),    g_point_max_single_kt.ptr(),    g_energy_max_single_kt.ptr(),
        g_allow_continue_single_kt.ptr(), g_time_limit_vs.ptr(),          g_time_limit_single_sa.ptr(),
        g_time_limit_single_kt.ptr()};
    // Only pointers are stored, so two filled tables share the same objects and the same stored
    // settings.
    for (int32_t i = 0; i < WRAP_SETTING_COUNT; ++i) table[i] = objects[i];
    // The number is the default's index, not its value: 1 with kTime means 45 and 1 with kEnergy
    // means 220. Filling the table leaves the stored settings unchanged.
    describe(table[0], 1, kSwitch);
    describe(table[1], 1, kSwitch);
    describe(table[2], 1, kSwitch);
    describe(table[3], 1, kSwitch);
    describe(table[4], 0, kCardNeed);
    describe(table[5], 1, kDemo);
    describe(table[6], 1, kTime);
    describe(table[7], 0, kPoints);
    describe(table[8], 1, kPoints);
    describe(table[9], 1, kEnergy);
    describe(table[10], 1, kEnergy);
    describe(table[11], 0, kFinish);
    describe(table[12], 2, kLevel);
    describe(table[13], 0, kStartUp);
    describe(table[14], 1, kSwitch);
    describe(table[15], 2, kLevel);
    describe(table[16], 0, kPoints);
    describe(table[17], 1, kEnergy);
    describe(table[18], 1, kSwitch);
    describe(table[19], 1, kTime);
    describe(table[20], 1, kTime);
    describe(table[21], 1, kTime);
}

// Going through resolved_index keeps the lookup inside the choice table even when the stored index
// is too large.
int32_t get_setting_value(WrapInterface** entry) { return (*entry)->choices[resolved_index(*entry)].value; }

const char* get_setting_text(WrapInterface** entry) { return (*entry)->choices[resolved_index(*entry)].label; }

void step_setting(WrapInterface** entry, int32_t direction)
{
    WrapInterface* setting = *entry;
    // Steps from the stored index, not the resolved one. A time setting holding an invalid 3 goes
    // up to 0 and down to 2; a direction of 0 stores the same index again.
    uint64_t index = setting->get();
    if (direction > 0) {
        ++index;
        if (index >= setting->end_index) index = setting->first_valid_index;
    } else if (direction < 0) {
        // The comparison comes before the subtraction because the index is unsigned, and 0 - 1
        // would become a huge number. From 0, kFinish steps down to 10.
        index = index <= setting->first_valid_index ? setting->end_index - 1 : index - 1;
    }
    setting->set(static_cast<uint8_t>(index));
}

// Copies the stored index, not the value, so the two settings need the same choice table for the
// copy to mean the same thing.
void copy_setting(WrapInterface** destination, WrapInterface** source) { (*destination)->set((*source)->get()); }

// These comparisons use the stored index as it is, so a time setting holding 3 counts as above its
// default although get_setting_value reads it as the default.
bool setting_is_default(WrapInterface** entry) { return (*entry)->equals(default_of(entry)); }
bool setting_above_default(WrapInterface** entry) { return (*entry)->greater(default_of(entry)); }
bool setting_at_least_default(WrapInterface** entry) { return (*entry)->greater_equal(default_of(entry)); }
bool setting_below_default(WrapInterface** entry) { return (*entry)->less(default_of(entry)); }
bool setting_at_most_default(WrapInterface** entry) { return (*entry)->less_equal(default_of(entry)); }
void setting_reset(WrapInterface** entry) { (*entry)->set(default_of(entry)); }

void reset_settings(WrapInterface** table)
{
    // Each reset rewrites one field of the shared word; bits outside the 22 fields stay as they
    // were.
    for (int32_t i = 0; i < WRAP_SETTING_COUNT; ++i) setting_reset(&table[i]);
}

void convert_settings(WrapInterface** table)
{
    // These are the five settings whose names end in single_kt.
    for (int32_t index : {15, 16, 17, 18, 21}) setting_reset(&table[index]);
    // Setting 6 and both destinations use kTime in two-bit fields, so the index carries over
    // unchanged: 2 means 60 in all three. Setting 6 keeps its own index.
    copy_setting(&table[WRAP_TIME_LIMIT_VS], &table[6]);
    copy_setting(&table[WRAP_TIME_LIMIT_SINGLE_SA], &table[6]);
}

bool is_single_sa_default()
{
    // All four must equal their defaults, so an easier enemy level fails the test just as a harder
    // one does.
    static const int32_t kIndices[] = {WRAP_ENERGY_MAX_SINGLE_SA, WRAP_POINT_MAX_SINGLE_SA, WRAP_ENEMY_LEVEL_SINGLE_SA,
                                       WRAP_TIME_LIMIT_SINGLE_SA};
    return table_entries_hold(kIndices, 4, setting_is_default);
}

bool is_vs_default()
{
    // Wrap_vs_finish is not among these, so changing it does not affect the result.
    static const int32_t kIndices[] = {WRAP_ENERGY_MAX_VS, WRAP_POINT_MAX_VS, WRAP_TIME_LIMIT_VS};
    return table_entries_hold(kIndices, 3, setting_is_default);
}

bool is_single_kt_within_default()
{
    WrapInterface** table = get_operator_settings();
    // The points are compared by value: the default index 0 means 2 points, but 3 points also
    // pass. The enemy level and the continue setting are not looked at.
    return setting_at_most_default(&table[WRAP_ENERGY_MAX_SINGLE_KT]) &&
           get_setting_value(&table[WRAP_POINT_MAX_SINGLE_KT]) <= 3 &&
           setting_at_most_default(&table[WRAP_TIME_LIMIT_SINGLE_KT]);
}

bool is_vs_within_default()
{
    // Looks at the same settings as is_vs_default but accepts lower choices: energy 200, 2 points
    // and time 30 pass here and fail there.
    static const int32_t kIndices[] = {WRAP_ENERGY_MAX_VS, WRAP_POINT_MAX_VS, WRAP_TIME_LIMIT_VS};
    return table_entries_hold(kIndices, 3, setting_at_most_default);
}
