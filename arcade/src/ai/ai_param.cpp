// The parameter record, the level table, the blend sets, the character-to-AI-file table and the
// defence presets.
#include "arcade/src/ai/ai_param.h"

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_preset_files.h"
#include "arcade/src/card/pupil_record.h"
#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/rob/rob_impl.h"

namespace {

// Supplies the strength numbers a brain plays by, from constant tables and a few functions that
// write into the brain's own parameter record. Resetting comes first: it puts the whole record
// back to these defaults and, in parameter mode 1, blends them by a value. The selection step then
// replaces just the level part, from the level table or the monitor's settings, and leaves the
// minimums and personal values as they were. Personal values have to be loaded after a reset,
// because the reset clears them. The defence presets and file numbers are plain lookups that do
// not touch a brain.
constexpr AiLevelPart kDefaults = {{50, 50, 50, 0, 0, 33, 100, 0, 0, 0, 50, 50}, 20};

// Variant 0 of every level, then the values in which variant 1 differs.
constexpr AiLevelPart kLevels[32] = {
    {{0, 0, 0, 60, 60, 0, 0, 26, 100, 100, 100, 0}, 60},
    {{0, 2, 0, 60, 50, 0, 0, 24, 100, 100, 100, 0}, 60},
    {{0, 4, 0, 50, 50, 0, 10, 22, 100, 100, 100, 0}, 60},
    {{0, 6, 0, 50, 40, 0, 20, 20, 100, 100, 100, 10}, 60},
    {{0, 8, 0, 40, 40, 0, 30, 16, 100, 100, 100, 10}, 60},
    {{0, 10, 0, 30, 40, 0, 40, 16, 100, 100, 100, 10}, 60},
    {{0, 12, 0, 25, 40, 0, 40, 14, 100, 100, 100, 20}, 55},
    {{0, 14, 0, 20, 40, 0, 45, 12, 100, 100, 100, 20}, 50},
    {{0, 16, 0, 20, 40, 0, 50, 10, 80, 80, 100, 20}, 40},
    {{5, 18, 5, 15, 35, 10, 50, 9, 70, 70, 100, 30}, 40},
    {{5, 20, 5, 15, 30, 10, 50, 8, 60, 60, 100, 30}, 40},
    {{10, 22, 10, 10, 30, 20, 50, 7, 50, 50, 95, 30}, 35},
    {{10, 24, 10, 10, 30, 20, 50, 7, 40, 40, 90, 40}, 35},
    {{15, 26, 15, 5, 25, 30, 50, 6, 30, 30, 85, 40}, 30},
    {{20, 28, 20, 0, 20, 40, 50, 4, 20, 20, 80, 40}, 30},
    {{20, 30, 20, 0, 15, 42, 50, 4, 20, 20, 75, 50}, 30},
    {{25, 32, 25, 0, 15, 44, 50, 4, 10, 10, 75, 50}, 25},
    {{25, 34, 25, 0, 10, 46, 60, 3, 10, 10, 70, 50}, 25},
    {{30, 36, 30, 0, 10, 48, 60, 3, 10, 10, 70, 60}, 20},
    {{35, 38, 35, 0, 5, 50, 60, 3, 10, 5, 65, 60}, 20},
    {{40, 40, 40, 0, 0, 50, 60, 2, 10, 0, 60, 60}, 20},
    {{45, 43, 50, 0, 0, 60, 60, 2, 10, 0, 60, 70}, 20},
    {{50, 46, 50, 0, 0, 70, 70, 1, 10, 0, 50, 70}, 20},
    {{50, 50, 50, 0, 0, 75, 70, 1, 0, 0, 50, 70}, 20},
    {{50, 50, 50, 0, 0, 80, 80, 1, 0, 0, 50, 80}, 20},
    {{50, 50, 50, 0, 0, 85, 80, 0, 0, 0, 50, 80}, 20},
    {{50, 50, 50, 0, 0, 90, 100, 0, 0, 0, 50, 80}, 20},
    {{50, 50, 50, 0, 0, 95, 100, 0, 0, 0, 50, 90}, 20},
    {{60, 50, 50, 0, 0, 100, 100, 0, 0, 0, 50, 90}, 20},
    {{60, 60, 50, 0, 0, 100, 100, 0, 0, 0, 50, 90}, 20},
    {{70, 60, 55, 0, 0, 100, 100, 0, 0, 0, 50, 100}, 20},
    {{70, 70, 60, 0, 0, 100, 100, 0, 0, 0, 50, 100}, 20},
};

// Variant 1 differences: {level, field, value}; field 1 is p1 and so on.
struct LevelChange {
    // Both indices are used unchecked when the table is built: level must be 0 to 31 and field 0
    // to 11, so the guard hold cannot be changed from here.
    int8_t level;
    int8_t field;
    uint8_t value;
};
// Levels 0 to 13, 30 and 31 have no entry, so their two variants are equal. For level 16 the
// entries turn p1 from 32 into 35, p7 from 4 into 3 and p10 from 75 into 60; its other fields stay
// as in variant 0.
constexpr LevelChange kVariant1[] = {
    {14, 7, 3},
    {15, 7, 3}, {15, 10, 70},
    {16, 1, 35}, {16, 7, 3}, {16, 10, 60},
    {17, 1, 40}, {17, 7, 2}, {17, 9, 0}, {17, 10, 60}, {17, 11, 60},
    {18, 1, 40}, {18, 7, 2}, {18, 8, 0}, {18, 9, 0}, {18, 10, 60},
    {19, 1, 40}, {19, 7, 2}, {19, 8, 0}, {19, 9, 0}, {19, 10, 55}, {19, 11, 70},
    {20, 1, 45}, {20, 5, 60}, {20, 7, 1}, {20, 8, 0}, {20, 10, 50}, {20, 11, 70},
    {21, 1, 45}, {21, 5, 70}, {21, 7, 1}, {21, 8, 0}, {21, 10, 50}, {21, 11, 80},
    {22, 1, 50}, {22, 5, 80}, {22, 8, 0}, {22, 11, 80},
    {23, 5, 85}, {23, 7, 0}, {23, 11, 90},
    {24, 5, 90}, {24, 7, 0}, {24, 11, 100},
    {25, 5, 95}, {25, 11, 100},
    {26, 5, 100}, {26, 11, 100},
    {27, 5, 100}, {27, 11, 100},
    {28, 11, 100},
    {29, 11, 100},
};

struct LevelTable {
    AiLevelPart rows[32][2];
    LevelTable()
    {
        // Both variants must be filled before the changes go in, since a change carries one field
        // and relies on the rest of the row being there already.
        for (int i = 0; i < 32; ++i) rows[i][0] = rows[i][1] = kLevels[i];
        for (const LevelChange& c : kVariant1) rows[c.level][1].p[c.field] = c.value;
    }
};
// Filled by a constructor that is not constexpr, so static objects of other source files must not
// count on its rows during their own construction.
const LevelTable kTable;

// The weak end of the level part and the strong end of the minimum set.
constexpr AiLevelPart kBlendT1 = {{0, 0, 10, 30, 40, 0, 0, 10, 50, 50, 100, 0}, 40};
// Full values of m0 to m3, reached at a blend value of 400; up to 300 the four stay 0.
constexpr uint8_t kBlendT2[4] = {60, 60, 60, 80};

// Groups of seven defence counters.
#define AI_G(a, b, c, d, e, f, g) a, b, c, d, e, f, g
// Each preset is 18 groups of 7, addressed as group * 7 + counter. AiBrain::finish_load decides
// where each group goes, so the group order here and there must change together. Counter 3 of
// group 16 sits at index 115, which is 160 in preset 0.
constexpr uint16_t kPresets[7][126] = {
    {AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(0, 0, 20, 20, 0, 0, 500), AI_G(0, 0, 20, 20, 0, 0, 500),
     AI_G(40, 20, 40, 0, 0, 20, 160), AI_G(40, 40, 60, 0, 60, 0, 40), AI_G(60, 0, 20, 0, 80, 0, 20),
     AI_G(40, 0, 0, 0, 200, 0, 20), AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(0, 0, 20, 20, 0, 0, 500),
     AI_G(0, 0, 20, 20, 0, 0, 500), AI_G(40, 20, 40, 0, 0, 20, 160), AI_G(40, 40, 60, 0, 60, 0, 40),
     AI_G(60, 0, 20, 0, 80, 0, 20), AI_G(40, 0, 0, 0, 200, 0, 20), AI_G(60, 60, 0, 40, 0, 0, 200),
     AI_G(60, 60, 0, 120, 0, 0, 60), AI_G(0, 0, 40, 160, 0, 0, 300), AI_G(40, 40, 0, 40, 0, 0, 0)},
    {AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(0, 0, 20, 20, 0, 0, 500), AI_G(0, 0, 20, 20, 0, 0, 500),
     AI_G(40, 20, 40, 0, 0, 20, 160), AI_G(40, 40, 0, 0, 20, 0, 120), AI_G(40, 40, 0, 0, 20, 0, 120),
     AI_G(40, 0, 0, 0, 20, 0, 80), AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(0, 0, 20, 20, 0, 0, 500),
     AI_G(0, 0, 20, 20, 0, 0, 500), AI_G(40, 20, 40, 0, 0, 20, 160), AI_G(40, 40, 0, 0, 20, 0, 120),
     AI_G(40, 40, 0, 0, 20, 0, 120), AI_G(40, 0, 0, 0, 40, 0, 80), AI_G(60, 60, 0, 40, 0, 0, 200),
     AI_G(60, 60, 0, 60, 0, 0, 20), AI_G(0, 0, 40, 160, 0, 0, 300), AI_G(40, 40, 0, 40, 0, 0, 0)},
    {AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(40, 40, 20, 20, 0, 0, 300), AI_G(60, 40, 200, 0, 0, 0, 60),
     AI_G(40, 20, 60, 0, 0, 0, 100), AI_G(40, 40, 60, 0, 20, 0, 40), AI_G(40, 40, 60, 0, 40, 0, 20),
     AI_G(20, 0, 0, 0, 0, 0, 20), AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(40, 40, 20, 20, 0, 0, 300),
     AI_G(60, 40, 200, 0, 0, 0, 60), AI_G(40, 20, 60, 0, 0, 0, 100), AI_G(40, 40, 60, 0, 20, 0, 40),
     AI_G(40, 40, 60, 0, 40, 0, 20), AI_G(20, 0, 0, 0, 0, 0, 20), AI_G(60, 60, 0, 40, 0, 0, 200),
     AI_G(60, 60, 0, 120, 0, 0, 60), AI_G(40, 0, 100, 0, 0, 0, 40), AI_G(20, 20, 100, 0, 0, 0, 0)},
    {AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(10, 10, 10, 10, 0, 20, 500), AI_G(20, 20, 20, 20, 0, 40, 500),
     AI_G(40, 40, 40, 20, 10, 20, 200), AI_G(80, 30, 60, 0, 10, 0, 50), AI_G(80, 10, 60, 0, 10, 0, 30),
     AI_G(20, 0, 0, 0, 0, 0, 20), AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(10, 10, 10, 10, 0, 20, 500),
     AI_G(20, 20, 20, 20, 0, 40, 500), AI_G(40, 40, 40, 20, 10, 20, 200), AI_G(80, 30, 60, 0, 10, 0, 50),
     AI_G(80, 10, 60, 0, 10, 0, 30), AI_G(20, 0, 0, 0, 0, 0, 20), AI_G(60, 60, 0, 40, 0, 0, 200),
     AI_G(60, 60, 0, 120, 0, 0, 60), AI_G(40, 0, 20, 50, 0, 40, 100), AI_G(20, 20, 50, 100, 0, 0, 0)},
    {AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(0, 0, 0, 10, 0, 0, 100), AI_G(0, 0, 0, 10, 0, 0, 100),
     AI_G(0, 0, 0, 10, 0, 0, 100), AI_G(0, 0, 0, 10, 0, 0, 100), AI_G(0, 0, 0, 10, 0, 0, 100),
     AI_G(0, 0, 0, 10, 0, 0, 100), AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(0, 0, 0, 10, 0, 0, 100),
     AI_G(0, 0, 0, 10, 0, 0, 100), AI_G(0, 0, 0, 10, 0, 0, 100), AI_G(0, 0, 0, 10, 0, 0, 100),
     AI_G(0, 0, 0, 10, 0, 0, 100), AI_G(0, 0, 0, 10, 0, 0, 100), AI_G(0, 0, 0, 10, 0, 0, 100),
     AI_G(0, 0, 0, 10, 0, 0, 100), AI_G(50, 0, 0, 80, 0, 0, 200), AI_G(60, 60, 60, 0, 0, 0, 0)},
    {AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(0, 0, 10, 0, 0, 0, 100), AI_G(0, 0, 10, 0, 0, 0, 100),
     AI_G(0, 0, 10, 0, 0, 0, 100), AI_G(0, 0, 10, 0, 0, 0, 100), AI_G(0, 0, 10, 0, 0, 0, 100),
     AI_G(0, 0, 10, 0, 0, 0, 100), AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(0, 0, 10, 0, 0, 0, 100),
     AI_G(0, 0, 10, 0, 0, 0, 100), AI_G(0, 0, 10, 0, 0, 0, 100), AI_G(0, 0, 10, 0, 0, 0, 100),
     AI_G(0, 0, 10, 0, 0, 0, 100), AI_G(0, 0, 10, 0, 0, 0, 100), AI_G(0, 0, 10, 0, 0, 0, 100),
     AI_G(0, 0, 10, 0, 0, 0, 100), AI_G(50, 0, 0, 80, 0, 0, 200), AI_G(60, 60, 60, 0, 0, 0, 0)},
    {AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(0, 0, 20, 60, 0, 0, 500), AI_G(0, 0, 20, 20, 0, 0, 500),
     AI_G(40, 20, 40, 0, 0, 20, 160), AI_G(40, 40, 60, 0, 60, 0, 100), AI_G(60, 0, 20, 0, 80, 0, 60),
     AI_G(40, 0, 0, 0, 200, 0, 20), AI_G(0, 0, 0, 0, 0, 0, 100), AI_G(0, 0, 20, 60, 0, 0, 500),
     AI_G(0, 0, 20, 20, 0, 0, 500), AI_G(40, 20, 40, 0, 0, 20, 160), AI_G(40, 40, 60, 0, 60, 0, 100),
     AI_G(60, 0, 20, 0, 80, 0, 60), AI_G(40, 0, 0, 0, 200, 0, 20), AI_G(60, 60, 0, 40, 0, 0, 200),
     AI_G(60, 60, 0, 100, 0, 0, 60), AI_G(0, 0, 40, 160, 0, 0, 300), AI_G(40, 40, 0, 40, 0, 0, 0)},
};
#undef AI_G

// From the weak end at 0 to the strong end at 200, truncated.
int32_t blend_field(int32_t weak, int32_t strong, int32_t v) { return int32_t(weak + (strong - weak) * double(v) / 200.0); }

const PupilRecord* side_pupil(const AiBrain* brain)
{
    GameSequence* game = get_game_sequence();
    // The player number picks one of two sides, so anything but 0 or 1 ends here with null, as
    // does a missing game sequence.
    if (!game || brain->player < 0 || brain->player > 1) return nullptr;
    return game->get_versus_state()->get_pupil_record(brain->player);
}

}  // namespace

// Any non-zero variant picks the second row, so level 40 with variant 5 gives rows[31][1]. A
// negative level ignores the variant. Copy the result at once, as select does: for negative levels
// the pointer leads to one buffer shared by all callers.
const AiLevelPart* ai_level_row(int32_t level, int32_t variant)
{
    static AiLevelPart defaults;
    if (level < 0) {
        defaults = kDefaults;
        return &defaults;
    }
    return &kTable.rows[level > 31 ? 31 : level][variant ? 1 : 0];
}

// A negative number is not "none" here but gives preset 0, so finish_load skips negative presets
// before it asks.
const uint16_t* ai_defence_preset(int32_t n) { return kPresets[n >= 0 && n <= 6 ? n : 0]; }

int32_t ai_preset_file(int32_t chara)
{
    for (const AiPresetFile& row : kAiPresetFiles) {
        // The end row is tested before the match, so asking for character 21 gives -1 and not that
        // row's file number 0.
        if (row.chara == 21) break;
        if (row.chara == chara) return row.file;
    }
    return -1;
}

// In mode 1 the value runs through four bands: below 200 the level part is blended, from 200 to
// 299 the plain defaults stand, from 300 to 399 the minimums rise from 0, and from 400 on they
// hold their full values.
void AiParamRecord::reset_and_blend(AiBrain* brain, int32_t value)
{
    AiParamRecord& r = brain->params;
    r.level = kDefaults;
    for (uint8_t& b : r.m) b = 0;
    for (uint8_t& b : r.q) b = 0;
    r.personal_active = 0;
    // In the other modes the defaults stand until select puts a table row over them.
    if (brain->param_mode != 1) return;
    if (value < 200) {
        // At value 100 p3 goes halfway from 30 to 0 and becomes 15, while p5 goes from 0 towards
        // 33 and 16.5 is cut to 16.
        for (int i = 0; i < 12; ++i) r.level.p[i] = uint8_t(blend_field(kBlendT1.p[i], kDefaults.p[i], value));
        r.level.guard_hold = uint16_t(blend_field(kBlendT1.guard_hold, kDefaults.guard_hold, value));
    } else if (value >= 300 && value < 400) {
        // Value 350 gives half of each: 30, 30, 30 and 40. At 300 all four are still 0, so the
        // band joins the one below without a jump.
        for (int i = 0; i < 4; ++i) r.m[i] = uint8_t(int32_t(kBlendT2[i] * double(value - 300) / 100.0));
    } else if (value >= 400) {
        for (int i = 0; i < 4; ++i) r.m[i] = kBlendT2[i];
    }
}

// The first matching rule wins: idle, then forced drive, then parameter mode 1. Otherwise the
// brain's own level is taken, and the monitor may replace it.
void AiParamRecord::select(AiBrain* brain, bool idle)
{
    AiLevelPart& level = brain->params.level;
    if (idle) {
        level = *ai_level_row(31, 0);
        return;
    }
    if (brain->forced_drive) {
        level = kDefaults;
        return;
    }
    // Leaves the level part alone, so that the values blended by reset_and_blend survive this
    // per-frame call.
    if (brain->param_mode == 1) return;
    // Variant 1 applies below 100 vitality: 99 selects it, 100 does not. Without a fighter the
    // variant is 0.
    const int32_t variant = brain->own && brain->own->get_vitality() < 100 ? 1 : 0;
    level = *ai_level_row(brain->level, variant);
    if (const AiMonitor* m = brain->monitor) {
        // An override of 0 is a real level, so only a negative one leaves the brain's level in
        // force. The custom values come after it and replace all 14 bytes, whatever level was
        // chosen.
        if (m->level_override >= 0) level = *ai_level_row(m->level_override, variant);
        if (m->custom_param_switch) {
            for (int i = 0; i < 12; ++i) level.p[i] = m->custom_level[i];
            // The guard hold is stored low byte first: bytes 44 and 1 make 44 + 256 = 300.
            level.guard_hold = uint16_t(m->custom_level[12] | m->custom_level[13] << 8);
        }
    }
}

// The old values are cleared before the pupil lookup, so a side without a record ends with zeros
// and not with those of an earlier player. The active flag is left at 0, and personal() returns 0
// until it is set.
void AiParamRecord::set_personal(AiBrain* brain)
{
    AiParamRecord& r = brain->params;
    for (uint8_t& b : r.q) b = 0;
    r.personal_active = 0;
    const PupilRecord* pupil = side_pupil(brain);
    if (!pupil) return;
    int32_t s[7];
    // The cap at 30 bounds the results below: at most 80, 80, 60, 60, 90, 90 and 90, which all fit
    // a byte.
    for (int i = 0; i < 7; ++i) s[i] = pupil->tail[i] > 30 ? 30 : pupil->tail[i];
    // Multiplying before dividing matters in integers: 10 * 80 / 30 is 26, while 10 / 30 first
    // would give 0.
    r.q[0] = uint8_t(s[0] * 80 / 30);
    r.q[1] = uint8_t(s[1] * 80 / 30);
    r.q[2] = uint8_t(s[2] * 60 / 30);
    r.q[3] = uint8_t(s[3] * 60 / 30);
    r.q[4] = uint8_t(s[4] * 90 / 30);
    // The one value with a floor: 0 gives 33, 10 gives 33 + 19 = 52 and 30 gives 90.
    r.q[5] = uint8_t(33 + s[5] * 57 / 30);
    r.q[6] = uint8_t(s[6] * 90 / 30);
}

// Stores the low 8 bits without the caps of set_personal, so 300 becomes 44. Positions outside 0
// to 6 are ignored, and a later set_personal or reset wipes the value.
void AiParamRecord::override_personal(AiParamRecord* record, int32_t position, int32_t value)
{
    if (position >= 0 && position < 7) record->q[position] = uint8_t(value & 0xFF);
}
