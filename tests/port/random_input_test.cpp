// The random input source and the runtime's rand sequence it draws from.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "port/crt_rand.h"
#include "port/frame_timer.h"
#include "port/random_input.h"

namespace {

TEST(CrtRand, SequenceOfTheRuntimeLibrary)
{
    crt_srand(1);
    std::vector<int32_t> first;
    for (int i = 0; i < 5; ++i) first.push_back(crt_rand());
    EXPECT_EQ(first, (std::vector<int32_t>{41, 18467, 6334, 26500, 19169}));
    crt_srand(0);
    EXPECT_EQ(crt_rand(), 38);
    for (int i = 0; i < 1000; ++i) {
        const int32_t r = crt_rand();
        ASSERT_TRUE(r >= 0 && r <= kCrtRandMax);
    }
}

class RandomInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        random_pad_reset();
        random_pad_set_mode(RANDOM_PAD_OFF);
        random_pad_update();
    }
    void TearDown() override
    {
        random_pad_set_mode(RANDOM_PAD_OFF);
        random_pad_update();
    }
    // Runs frames with no game in progress; the frames (from 1) in which each player pressed start.
    void run(int frames, std::vector<int> pressed[2])
    {
        for (int f = 1; f <= frames; ++f) {
            random_pad_update();
            for (int p = 0; p < 2; ++p) {
                const InputSourceRecord& input = random_pad_record(p)->input;
                if (input.pressed.test(ACTION_START)) pressed[p].push_back(f);
                EXPECT_EQ(input.held.without(input.pressed), ActionSet{}) << "start is held for one frame";
            }
        }
    }
};

TEST_F(RandomInput, OffReportsNothingAndDrawsNothing)
{
    crt_srand(1);
    std::vector<int> pressed[2];
    run(5000, pressed);
    EXPECT_TRUE(pressed[0].empty());
    EXPECT_TRUE(pressed[1].empty());
    EXPECT_EQ(crt_rand(), 41);
    InputSourceRecord record{};
    ASSERT_TRUE(random_pad_source(&record, 1));
    EXPECT_FALSE(record.held.any());
    EXPECT_FALSE(random_pad_source(&record, 2));
}

TEST_F(RandomInput, ModesChooseThePlayersThatDraw)
{
    struct Case {
        int32_t mode;
        bool draws[2];
    } cases[] = {
        {RANDOM_PAD_BOTH, {true, true}},
        {RANDOM_PAD_PLAYER1, {true, false}},
        {RANDOM_PAD_PLAYER2, {false, true}},
    };
    for (const Case& c : cases) {
        // Out of a game each drawing player presses start when a draw is a multiple of 2000,
        // player 1 drawing first in each frame.
        crt_srand(7);
        std::vector<int> expected[2];
        for (int f = 1; f <= 20000; ++f) {
            for (int p = 0; p < 2; ++p) {
                if (c.draws[p] && crt_rand() % 2000 == 0) expected[p].push_back(f);
            }
        }
        random_pad_set_mode(c.mode);
        crt_srand(7);
        std::vector<int> pressed[2];
        run(20000, pressed);
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(pressed[p], expected[p]) << "mode " << c.mode << " player " << p;
            EXPECT_EQ(pressed[p].empty(), !c.draws[p]) << "mode " << c.mode << " player " << p;
        }
    }
}

TEST_F(RandomInput, TheDebugPauseStopsTheDraws)
{
    random_pad_set_mode(RANDOM_PAD_BOTH);
    frame_timer_pause_on();
    crt_srand(1);
    std::vector<int> pressed[2];
    run(100, pressed);
    frame_timer_pause_off();
    EXPECT_EQ(crt_rand(), 41);
}

TEST_F(RandomInput, AFightInputIsHeldForItsHoldTime)
{
    RandomPadRecord record{};
    crt_srand(3);
    ActionSet previous{};
    std::vector<int32_t> holds;
    int draws = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        const int32_t counter_before = record.hold_counter;
        record.input.held.clear();
        random_pad_choose_fight(&record, previous);
        if (counter_before > 0) {
            // While the counter runs the held set stays and the counter counts down.
            ASSERT_EQ(record.input.held, previous);
            ASSERT_EQ(record.hold_counter, counter_before - 1);
        } else {
            ++draws;
            const ActionSet& held = record.input.held;
            const bool guard_alone = held.test(ACTION_BUTTON_3) && !held.test(ACTION_UP) &&
                                     !held.test(ACTION_BUTTON_1) && !held.test(ACTION_BUTTON_2);
            const int32_t h = record.hold_counter;
            if (guard_alone) {
                ASSERT_TRUE(h == 10 || h == 15 || h == 20) << h;
            } else {
                ASSERT_TRUE(h == 0 || h == 1 || h == 2 || h == 3 || h == 5 || h == 10 || h == 30) << h;
            }
            ActionSet allowed{};
            for (int32_t a : {3, 4, 5, 6, 7, 8, 9}) allowed.set(a);
            ASSERT_EQ(held.without(allowed), ActionSet{});
            holds.push_back(h);
        }
        previous = record.input.held;
    }
    // A set drawn with hold time 10 stays for the next 10 frames, then a new one is drawn.
    EXPECT_NE(std::find(holds.begin(), holds.end(), 10), holds.end());
    EXPECT_NE(std::find(holds.begin(), holds.end(), 30), holds.end());
    EXPECT_GT(draws, 1000);
}

TEST_F(RandomInput, DrawsComeInTheirOrder)
{
    // One draw per action in this order, then (in a fight) one for the hold time.
    struct Case {
        bool fight;
        std::vector<std::pair<int32_t, int32_t>> one_in;  // {n, action}
    } cases[] = {
        {false, {{50, 3}, {50, 4}, {10, 5}, {10, 6}, {100, 7}, {2, 2}}},
        {true, {{15, 3}, {10, 4}, {10, 5}, {10, 6}, {8, 9}, {7, 7}, {7, 8}}},
    };
    const int32_t table[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 5, 5, 10, 30};
    const int32_t guard[3] = {10, 15, 20};
    for (const Case& c : cases) {
        for (uint32_t seed = 0; seed < 300; ++seed) {
            crt_srand(seed);
            ActionSet expected{};
            for (const auto& [n, action] : c.one_in) {
                if (crt_rand() % n == 0) expected.set(action);
            }
            const int32_t hold_draw = crt_rand();

            crt_srand(seed);
            RandomPadRecord record{};
            if (c.fight) {
                random_pad_choose_fight(&record, ActionSet{});
            } else {
                random_pad_choose_select(&record);
            }
            ASSERT_EQ(record.input.held, expected) << c.fight << " " << seed;
            if (!c.fight) continue;
            const bool guard_alone =
                expected.test(9) && !expected.test(3) && !expected.test(7) && !expected.test(8);
            ASSERT_EQ(record.hold_counter, guard_alone ? guard[hold_draw % 3] : table[hold_draw % 24]) << seed;
        }
    }
}

}  // namespace
