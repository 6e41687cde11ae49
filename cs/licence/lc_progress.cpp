// The licence challenge progress in the user data: step bytes of two difficulty areas, the
// highest enterable stage, the final flag and the points of each stage; cleared counts and the
// licence classes derived from them.
#include <cstring>

#include "arcade/src/select/play_mode.h"
#include "cs/licence/lc_data.h"
#include "cs/licence_challenge.h"
#include "cs/system_data.h"

namespace {

// Reads and writes the progress block of user 0. Each step has one byte per area, and the expert
// byte picks the area that results go to. lc_store_result sets result bits, lc_record_result pays
// points for bits not yet paid, and lc_record_stage_progress then moves the highest stage on and
// awards unlocks. lc_load_progress copies the block aside so that a later comparison can see the
// standing before a run. Classes come from the clears of both areas together.
constexpr int32_t kStages = 50;
constexpr int32_t kExpertByte = 1;
constexpr int32_t kHighestByte = 2;
constexpr int32_t kFinalByte = 3;
// Each area holds 50 stages of 10 step bytes, 500 in all, so area B starts at 504 and the points
// at 1004.
constexpr int32_t kAreaA = 4;
constexpr int32_t kAreaB = 504;
constexpr int32_t kPoints = 1004;
// The first two bits are results and the other two mark that the points for each have been paid.
constexpr uint8_t kWon = 1, kMet = 2, kWinPaid = 4, kMetPaid = 8;

// The lowest cleared count of each class; lc_class_of_count needs these in ascending order.
constexpr int32_t kClassFirstCount[15] = {0, 1, 2, 5, 8, 12, 17, 22, 28, 35, 42, 50, 60, 75, 100};
constexpr int32_t kClassIcons[15] = {54393, 54392, 54391, 54390, 54389, 54388, 54387, 54386,
                                     54385, 54384, 54383, 54382, 54396, 54394, 54395};

uint8_t g_snapshot[kLcProgressSize];

int32_t area_of(const uint8_t* block) { return block[kExpertByte] ? kAreaB : kAreaA; }

uint8_t* step_byte(uint8_t* block, int32_t area, int32_t stage, int32_t step)
{
    // Stage 3, step 2 in area A is byte 4 + 30 + 2 = 36.
    return block + area + 10 * stage + step;
}

bool cleared_in_area(const uint8_t* block, int32_t area, int32_t stage, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t b = block[area + 10 * stage + i];
        // A step needs both the won and the met bit; either alone leaves the stage uncleared. A
        // count of 0 skips the loop and reads as cleared.
        if ((b & (kWon | kMet)) != (kWon | kMet)) return false;
    }
    return true;
}

uint16_t get_points(const uint8_t* block, int32_t stage)
{
    const uint8_t* p = block + kPoints + 2 * stage;
    // The points are stored low byte first, whatever the byte order of the machine.
    return uint16_t(p[0] | p[1] << 8);
}

void set_points(uint8_t* block, int32_t stage, uint16_t value)
{
    uint8_t* p = block + kPoints + 2 * stage;
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

}  // namespace

uint8_t* lc_user_progress() { return get_system_data()->users[0].lc_progress; }

void lc_progress_reset(uint8_t* block)
{
    if (!block) return;
    std::memset(block, 0, kLcProgressSize);
    block[0] = 2;
}

bool lc_expert_flag() { return lc_user_progress()[kExpertByte] != 0; }

// Bits are only added, so a worse later result cannot take back a clear or its paid marks.
void lc_store_result(int32_t bits, int32_t stage, int32_t step)
{
    // Arguments below 0 would write before the block.
    if (stage < 0 || stage >= kStages || step < 0 || step > 9) return;
    uint8_t* block = lc_user_progress();
    *step_byte(block, area_of(block), stage, step) |= uint8_t(bits);
}

void lc_record_result()
{
    const int32_t n = lc_current_index();
    const int32_t steps = lc_step_count();
    // More than 10 steps would run into the bytes of the next stage.
    if (n < 0 || n >= kStages || steps > 10) return;
    uint8_t* block = lc_user_progress();
    const int32_t area = area_of(block);
    for (int32_t i = 0; i < steps; ++i) {
        uint8_t& b = *step_byte(block, area, n, i);
        // The paid marks make repeated calls harmless: a byte of 3 pays both amounts and becomes
        // 15, and the next call adds nothing. Both areas pay into the same points of the stage.
        if ((b & kWon) && !(b & kWinPaid)) {
            set_points(block, n, uint16_t(get_points(block, n) + lc_step_win_points(i)));
            b |= kWinPaid;
        }
        if ((b & kMet) && !(b & kMetPaid)) {
            set_points(block, n, uint16_t(get_points(block, n) + lc_step_condition_points(i)));
            b |= kMetPaid;
        }
    }
}

void lc_record_step() { lc_record_stage_progress(lc_current_index(), lc_step_count()); }

void lc_record_stage_progress(int32_t stage, int32_t step_count)
{
    if (stage < 0 || stage >= kStages || step_count < 0 || step_count > 10) return;
    uint8_t* block = lc_user_progress();
    const int32_t area = area_of(block);
    uint8_t& highest = block[kHighestByte];
    // The highest stage rises by one at most per call: at 4, clearing stage 4 makes it 5, while
    // clearing stage 2 changes nothing. It stops at 50.
    if ((step_count == 0 || cleared_in_area(block, area, stage, step_count)) && stage >= highest)
        highest = highest + 1 > kStages - 1 ? uint8_t(kStages) : uint8_t(highest + 1);
    int32_t cleared = 0;
    // Only the current area counts towards the unlocks, so the last one below needs all 50 stages
    // of that area.
    for (int32_t n = 0; n < kStages; ++n)
        if (cleared_in_area(block, area, n, lc_stage_step_count(n))) ++cleared;
    if (highest >= kStages - 1 && cleared_in_area(block, area, kStages - 1, lc_stage_step_count(kStages - 1)))
        block[kFinalByte] = 1;
    if (cleared > 0) award_play_mode_unlock(6, 2);
    if (cleared > 4) award_play_mode_unlock(7, 2);
    if (cleared > 9) award_play_mode_unlock(8, 2);
    if (cleared > 49) award_play_mode_unlock(80, 2);
}

// The snapshot has to be taken before new results are stored, or the result screen finds no
// difference.
void lc_load_progress() { std::memcpy(g_snapshot, lc_user_progress(), kLcProgressSize); }
const uint8_t* lc_progress_block() { return g_snapshot; }

bool lc_stage_cleared(int32_t stage, int32_t count)
{
    if (stage < 0 || stage >= kStages || count < 0 || count > 10) return false;
    const uint8_t* block = lc_user_progress();
    return cleared_in_area(block, area_of(block), stage, count);
}

bool lc_stage_cleared_in(int32_t stage, const uint8_t* block)
{
    if (!block || stage < 0 || stage >= kStages) return false;
    // The block's own expert byte selects the area, so a snapshot is judged by the area it had
    // when it was taken.
    return cleared_in_area(block, area_of(block), stage, lc_stage_step_count(stage));
}

int32_t lc_stage_cleared_now(int32_t stage)
{
    if (stage < 0 || stage >= kStages) return 0;
    return lc_stage_cleared(stage, lc_stage_step_count(stage)) ? 1 : 0;
}

bool lc_stage_unlocked(int32_t stage)
{
    return stage >= 0 && stage < kStages && stage <= lc_user_progress()[kHighestByte];
}

int32_t lc_cleared_count(const uint8_t* block)
{
    if (!block) return 0;
    int32_t count = 0;
    for (int32_t n = 0; n < kStages; ++n) {
        const int32_t s = lc_stage_step_count(n);
        // A stage cleared in both areas counts twice, which is how the count can reach 100.
        if (cleared_in_area(block, kAreaA, n, s)) ++count;
        if (cleared_in_area(block, kAreaB, n, s)) ++count;
    }
    return count;
}

int32_t lc_class_of_count(int32_t c)
{
    if (c >= 100) return 14;
    if (c < 0) return 0;
    // The first class that starts above the count ends the search: 9 clears stop at class 5, which
    // needs 12, and give class 4.
    for (int32_t k = 1; k < 15; ++k)
        if (kClassFirstCount[k] > c) return k - 1;
    return 14;
}

int32_t lc_class_threshold(int32_t cls) { return cls >= 0 && cls < 15 ? kClassFirstCount[cls] : kClassFirstCount[0]; }

int32_t lc_class_value(int32_t c) { return kClassIcons[lc_class_of_count(c)]; }

int32_t lc_next_class_threshold()
{
    const int32_t cls = lc_class_of_count(lc_cleared_count(lc_user_progress()));
    // Class 14 has no successor. Without the expert flag the last threshold offered is that of
    // class 11, at 50.
    if (cls == 14 || (!lc_expert_flag() && cls > 10)) return -1;
    return kClassFirstCount[cls + 1];
}
