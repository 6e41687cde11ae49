// The team-battle mode's fixed tables, the map progress state and its information message.
#include "arcade/src/aidata/kot_tables.h"

#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/select/play_mode.h"

namespace {

// Serves the mode's constant tables through range-checked lookups, and works out the map state and
// information message that fit a player's progress. An index outside a table gives a fixed
// fallback instead of a read past the array. The map functions keep no state: they combine the
// progress queries with the zones and areas of the loaded store. Several flag sets can be passed
// to one call, and which set a test reads is part of its meaning.
constexpr int32_t kOptionLevel[5] = {3, 8, 14, 20, 29};
constexpr int32_t kStepValue[10] = {5, 7, 9, 11, 13, 15, 18, 21, 24, 25};
constexpr int32_t kRank[5][10] = {
    {0, 0, 1, 0, 1, 0, 0, 1, 0, 2},           {3, 3, 3, 3, 3, 4, 4, 4, 4, 5},
    {6, 6, 6, 4, 4, 4, 4, 7, 7, 8},           {9, 10, 10, 10, 10, 10, 10, 5, 8, 11},
    {12, 13, 12, 13, 12, 13, 12, 13, 12, 14},
};
// kot_special_threshold_met uses the area id as the row, so it reaches only rows 6 to 8.
constexpr int32_t kThreshold[9][16] = {
    {9, 8, 5, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {9, 9, 8, 5, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {9, 9, 9, 8, 5, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {9, 9, 9, 9, 8, 5, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {9, 9, 9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0}, {9, 9, 9, 9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0},
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 8, 7, 6, 5, 4, 3}, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 8, 7, 6, 5, 4},
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 8, 7, 6, 5, 4},
};
// First and last are inclusive. Areas 6 and 7 belong to groups 0 and 1 in kot_area_group but lie
// outside these ranges; kot_special_area_open depends on that, or an area would wait for its own
// boss.
constexpr int32_t kGroupFirst[4] = {0, 4, 8, 9};
constexpr int32_t kGroupLast[4] = {3, 5, 8, 9};
// Both message tables are indexed by the same i: this one serves while the area's boss is
// undefeated, kInfoSecond after.
constexpr const char* kInfoFirst[14] = {"info01", "info02", "info03", "info04", "info06", "info08", "info09",
                                        "info10", "info11", "info12", "info13", "info14", "info16", "info17"};
constexpr const char* kInfoSecond[14] = {"info05", "info05", "info05", "info05", "info05",
                                         "info05", "info05", "info05", "info05", "info05",
                                         "info05", "info15", "info16", "info22"};

const KotArea* area_of(uint32_t a)
{
    const GmKotDat* d = get_gm_kot_dat();
    return d ? d->area(int32_t(a)) : nullptr;
}

// The boss of a zone's boss area is defeated (the area existing, with an id of at most 8).
bool zone_boss_defeated(const uint64_t* f, int32_t z)
{
    const GmKotDat* d = get_gm_kot_dat();
    const KotZone* zone = d ? d->zone(z) : nullptr;
    if (!zone || zone->boss_area > 8) return false;
    const KotArea* area = d->area(zone->boss_area);
    return area && kot_flag_test(f, area->boss);
}

}  // namespace

int32_t kot_level_for_option()
{
    const uint8_t option = get_play_mode_option();
    // An option of 5 or more falls back to the first entry, level 3.
    return kOptionLevel[option < 5 ? option : 0];
}

int32_t kot_rank_table(int32_t row, uint32_t column)
{
    return row >= 0 && row < 5 && column < 10 ? kRank[row][column] : -1;
}

int32_t kot_step_value(uint32_t step) { return step < 10 ? kStepValue[step] : 0; }

uint32_t kot_step_bonus(uint32_t step, int32_t mode)
{
    uint32_t s = step;
    if (mode == 1) s = step + 2;
    else if (mode == 2) s = step + 4;
    else if (mode == 3) s = 9;
    // The cap keeps the result a valid index into kStepValue: step 7 in mode 2 becomes 11 and is
    // returned as 9.
    return s > 9 ? 9 : s;
}

int32_t kot_adjust_level(int32_t level, uint32_t step, int32_t mode)
{
    const uint32_t s = kot_step_bonus(step, mode);
    if (s >= 10) return 0;
    // Step 5 is the neutral point, with value 15. Level 10 at step 8 in mode 0 gives 10 + (24 -
    // 15) / 2 = 14, and at step 0 it gives 10 - 5 = 5. The division drops the fraction, and the
    // result is held to 0 to 19.
    const int32_t adjusted = level + (kot_step_value(s) - kot_step_value(5)) / 2;
    return adjusted < 0 ? 0 : adjusted > 19 ? 19 : adjusted;
}

bool kot_type_in_6_9(uint32_t kind) { return kind >= 6 && kind <= 9; }
bool kot_type_in_10_11(uint32_t kind) { return kind == 10 || kind == 11; }
bool kot_type_in_6_11(uint32_t kind) { return kind >= 6 && kind <= 11; }
bool kot_type_below_6(uint32_t kind) { return kind < 6; }

int32_t kot_group_last_area(int32_t group) { return group >= 0 && group < 4 ? kGroupLast[group] : -1; }
int32_t kot_group_first_area(int32_t group) { return group >= 0 && group < 4 ? kGroupFirst[group] : -1; }

int32_t kot_area_group(int32_t area)
{
    if ((area >= 0 && area <= 3) || area == 6) return 0;
    if (area == 4 || area == 5 || area == 7) return 1;
    if (area == 8) return 2;
    if (area == 9) return 3;
    return -1;
}

int32_t kot_zone_special_area(int32_t zone) { return zone == 0 ? 6 : zone == 1 ? 7 : -1; }

int32_t kot_special_threshold(int32_t row, int32_t column)
{
    // The fallback of 9 equals the largest table entry, so a bad index yields the strictest
    // threshold.
    return row >= 0 && row < 9 && column >= 0 && column < 16 ? kThreshold[row][column] : 9;
}

bool kot_special_threshold_met(const uint64_t* f, uint32_t a, uint32_t column, uint32_t value)
{
    if ((a != 6 && a != 7 && a != 8) || column > 15 || value > 9) return false;
    const KotArea* area = area_of(a);
    // Once the area's boss is beaten no value meets the threshold. Before that, area 6 at column
    // 12 needs 6, so a value of 5 fails.
    if (!area || kot_flag_test(f, area->boss)) return false;
    return int32_t(value) >= kThreshold[a][column];
}

// Tests run from the most advanced state down and the first match is returned, so reordering them
// changes results. The four flag sets are not interchangeable: each test names the one it reads.
int32_t kot_map_state(const uint64_t* a, const uint64_t* b, const uint64_t* c, const uint64_t* d)
{
    const int32_t j = zone_boss_defeated(b, 0) + zone_boss_defeated(b, 1);
    // State 13 also needs both zone bosses beaten in b; a full clear in d without them falls to
    // 12.
    if (j == 2 && kot_all_clear_with_wanderers(d)) return 13;
    if (kot_all_clear_with_wanderers(d) || kot_all_clear_with_wanderers(c)) return 12;
    if (kot_zones_cleared(d, false) >= 2) return 11;
    if (kot_special_area_open(b, 7)) return 10;
    if (kot_zone_progress(b, 1, false) >= 1) return 9;
    // Holds back states 5 and 4 so that 8, 7 and 6 are tried first. With areas 0 and 1 beaten in
    // d, s is 3, yet an open area 6 in b returns 7, not 5.
    int32_t s = 0;
    if (kot_area_cleared(d, 0, false)) {
        s = 2;
        const int32_t cleared = kot_area_cleared(d, 0, false) + kot_area_cleared(d, 1, false) + kot_area_cleared(d, 2, false);
        if (cleared >= 2) {
            s = 3;
            if (kot_zone_cleared(d, 0, false)) return 8;
        }
    }
    if (kot_special_area_open(b, 6)) return 7;
    if (kot_zone_progress(b, 0, false) >= 3) return 6;
    if (s == 3) return 5;
    if (s == 2) return 4;
    if (kot_area_boss_ready(b, 0) || kot_area_boss_ready(a, 0)) return 3;
    // By now area 0's boss is neither beaten in d nor ready in a or b; one beaten team boss in a
    // is enough for state 2.
    if (kot_area_team_progress(a, 0, false) != 0) return 2;
    if (kot_area_has_team_boss_ready(b, 0) || kot_area_has_team_boss_ready(a, 0)) return 1;
    return 0;
}

// The same condition as state 13 of kot_map_state, with f1 in the place of b and f2 in that of d.
bool kot_zone_bosses_then_clear(const uint64_t* f1, const uint64_t* f2)
{
    return zone_boss_defeated(f1, 0) && zone_boss_defeated(f1, 1) && kot_all_clear_with_wanderers(f2);
}

const char* kot_map_info_id(uint32_t t, uint32_t i, const uint64_t* f)
{
    // Both message tables have 14 entries, so this bound on i covers each lookup below.
    if (i > 13 || t > 9) return nullptr;
    if (t == 9) return "info18";
    const KotArea* area = area_of(t);
    // An area absent from the store is treated like one whose boss is undefeated.
    if (!area || !kot_flag_test(f, area->boss)) return kInfoFirst[i];
    if (t == 8) return "info21";
    if (t == 6 || t == 7) {
        if (kot_both_zones_cleared(f, false)) return i >= 12 ? "info22" : "info20";
        // With the zones not both cleared, i of 0 to 10 gives info19, while 11, 12 and 13 take
        // info15, info16 and info22 from the table.
        return i < 11 ? "info19" : kInfoSecond[i];
    }
    return kInfoSecond[i];
}
