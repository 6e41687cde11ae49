// The habit memory: noting, consuming, the countdowns and the habit test by mode and slot.
#include <gtest/gtest.h>

#include "arcade/src/ai/ai_habit.h"
#include "port/random_stream.h"

namespace {

TEST(AiHabitMemory, NoteConsumeAndTheMap)
{
    AiHabitMemory m;
    m.clear();
    m.note(2, 700);
    EXPECT_EQ(m.count(2, 700), 3);
    EXPECT_EQ(m.slots[2].last_id, 700);
    EXPECT_EQ(m.slots[2].countdown, 180);
    m.note(2, 700);
    EXPECT_EQ(m.count(2, 700), 6);
    for (int i = 0; i < 6; ++i) m.consume(2, 700);
    EXPECT_EQ(m.count(2, 700), 0);
    EXPECT_TRUE(m.slots[2].counts.empty());  // a count that falls to 0 leaves the map
    // Consuming an absent id stores nothing and still restarts the memory's countdown.
    m.countdown = 3;
    m.consume(1, 55);
    EXPECT_TRUE(m.slots[1].counts.empty());
    EXPECT_EQ(m.countdown, 180);
    // Id -1 changes nothing at all.
    const int32_t before = m.slots[0].countdown;
    m.add(0, -1, 5);
    EXPECT_EQ(m.slots[0].countdown, before);
    EXPECT_EQ(m.slots[0].last_id, -1);
    EXPECT_TRUE(m.slots[0].counts.empty());
}

TEST(AiHabitMemory, TickRunsTheCountdownsOnlyWithAMode)
{
    AiHabitMemory m;
    m.clear();
    m.note(1, 9);
    m.consume(1, 9);
    m.tick(0);
    EXPECT_EQ(m.slots[1].countdown, 180);
    EXPECT_EQ(m.countdown, 180);
    EXPECT_FALSE(m.test(1, 9));  // mode 0: never a habit
    m.tick(1);
    EXPECT_EQ(m.slots[1].countdown, 179);
    EXPECT_EQ(m.countdown, 179);
    EXPECT_TRUE(m.is_recent(1, 9));
    for (int i = 0; i < 300; ++i) m.tick(2);
    EXPECT_EQ(m.slots[1].countdown, 0);
    EXPECT_FALSE(m.is_recent(1, 9));
}

struct HabitCase {
    int32_t mode;
    int32_t slot;
    int32_t count;
    bool recent;
    int32_t expected;  // 0 false, 1 true, 2 either (a coin)
};

TEST(AiHabitMemory, TestByModeSlotCountAndCountdown)
{
    const HabitCase cases[] = {
        {2, 0, 40, true, 0},   // mode 2: never slot 0
        {2, 3, 40, true, 0},   // nor slot 3
        {1, 3, 40, true, 0},   // mode 1: never slot 3
        {1, 2, 3, true, 1},    // just noted: a habit while the countdown runs
        {1, 2, 4, false, 1},   // count 4 in mode 1
        {1, 2, 3, false, 2},   // count 3 in mode 1: half of the time
        {2, 2, 3, false, 1},   // the threshold of mode 2 is 3
        {1, 2, 0, false, 0},
        {3, 3, 9, false, 0},   // slot 3 counts only by its countdown
        {3, 3, 9, true, 1},
    };
    random_streams_create();
    random_seed(20261217, 0);
    for (const HabitCase& c : cases) {
        AiHabitMemory m;
        m.clear();
        if (c.count > 0) m.slots[c.slot].counts[77] = c.count;
        m.slots[c.slot].last_id = c.recent ? 77 : -1;
        m.slots[c.slot].countdown = c.recent ? 10 : 0;
        m.mode = c.mode;
        int yes = 0;
        for (int i = 0; i < 200; ++i) yes += m.test(c.slot, 77) ? 1 : 0;
        if (c.expected == 2) {
            EXPECT_GT(yes, 60) << "mode " << c.mode << " slot " << c.slot;
            EXPECT_LT(yes, 140) << "mode " << c.mode << " slot " << c.slot;
        } else {
            EXPECT_EQ(yes, c.expected ? 200 : 0) << "mode " << c.mode << " slot " << c.slot << " count " << c.count;
        }
    }
    random_streams_destroy();
}

}  // namespace
