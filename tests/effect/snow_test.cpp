// The snow: stage 16 starts and releases it, the wind changes of the flakes, landings inside and
// outside the ring, the fade of the floor bits, the bit pool and the point size limits.
#include <cmath>
#include <vector>

#include "arcade/src/effect/effect_snow.h"
#include "tests/effect/weather_fixture.h"

namespace {

// Steps the snow in two ways: through the manager and the task passes (start_stage, run), or by
// calling snow_update directly at rate 1. Both work on the one state that get_snow_state returns,
// whose row is null whenever no snow is set up. hold_flakes starts stage 16 and stills the flakes,
// so a test can set one flake moving and put every bit it then finds down to that flake. A bit
// slot counts as free here when its size is zero.
class SnowTest : public WeatherFixture {
protected:
    // Stage 16's snow, stepped by hand at rate 1 with every flake held high and still.
    SnowState* hold_flakes()
    {
        start_stage(16);
        SnowState* s = get_snow_state();
        EXPECT_NE(s->row, nullptr);
        s->frame_rate = 1.0f;
        for (int32_t i = 0; i < s->row->flake_count; ++i) {
            SnowPoint& f = s->flakes[i];
            f.position[1] = 6.0f;
            for (int32_t k = 0; k < 4; ++k) f.velocity[k] = f.acceleration[k] = 0.0f;
            // A countdown far longer than the tests here run, so no new wind disturbs a held
            // flake.
            f.countdown = 100000;
        }
        // Sizes and bit_count are cleared together; otherwise the count would disagree with the
        // slots that look taken.
        for (int32_t i = 0; i < kSnowBitCapacity; ++i) s->bits[i].size = 0.0f;
        s->bit_count = 0;
        return s;
    }
};

TEST_F(SnowTest, StageSixteenStartsAndReleasesTheSnow)
{
    start_stage(16);
    SnowState* s = get_snow_state();
    ASSERT_NE(s->row, nullptr);
    EXPECT_EQ(s->row->stage, 16);
    ASSERT_NE(s->flakes, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->flakes) % 16, 0u);
    // Every flake starts inside its box, the second of a pair beside the first.
    for (int32_t i = 0; i < s->row->flake_count; ++i) {
        EXPECT_LE(std::fabs(s->flakes[i].position[0]), 12.5f);
        EXPECT_GT(s->flakes[i].size, 0.0f);
    }
    // Compared relative to this value, because start_stage has already run some frames by now.
    const int32_t frame = s->frame_counter;
    run(5);
    EXPECT_EQ(s->frame_counter, frame + 5);
    end_stage();
    EXPECT_EQ(s->row, nullptr);
    EXPECT_EQ(s->flakes, nullptr);
    EXPECT_EQ(s->bits, nullptr);
}

TEST_F(SnowTest, EachFlakeTakesANewWindEveryFifteenToThirtyFiveFrames)
{
    start_stage(21);
    SnowState* s = get_snow_state();
    ASSERT_NE(s->row, nullptr);
    s->frame_rate = 1.0f;
    s->flakes[0].position[1] = 100.0f;  // far from landing, which would bring a new wind at once
    std::vector<int> gaps;
    // -1 means no change seen yet. The first change only sets the starting mark, as the countdown
    // was already running when the loop began.
    int last = -1;
    float acc = s->flakes[0].acceleration[0];
    for (int frame = 0; frame < 400; ++frame) {
        snow_update();
        if (s->flakes[0].acceleration[0] != acc) {
            if (last >= 0) gaps.push_back(frame - last);
            last = frame;
            acc = s->flakes[0].acceleration[0];
        }
    }
    // Even if every wait lasted 35 frames, 400 frames would hold 11 changes and so 10 gaps.
    ASSERT_GT(gaps.size(), 8u);
    for (int g : gaps) {
        EXPECT_GE(g, 15);
        EXPECT_LE(g, 35);
    }
}

TEST_F(SnowTest, AFlakeOutsideTheRingFallsToMinusOneThenRespawnsHigh)
{
    SnowState* s = hold_flakes();
    SnowPoint& f = s->flakes[0];
    f.position[0] = 10.0f;  // without a stage the ring reaches 8
    f.position[1] = -0.1f;
    f.position[2] = 0.0f;
    // The update scales the speed by 0.97 before moving the flake, so the division makes the first
    // step exactly -0.2, from -0.1 to -0.3.
    f.velocity[1] = -0.2f / 0.97f;
    snow_update();
    EXPECT_NEAR(f.position[1], -0.3f, 1e-5f);
    EXPECT_EQ(s->bit_count, 0);
    int frames = 1;
    // Ends when the respawn lifts the flake above zero; the limit of 20 keeps a flake that never
    // respawns from hanging the test.
    while (f.position[1] < 0.0f && frames < 20) {
        snow_update();
        ++frames;
    }
    EXPECT_EQ(f.position[1], 12.0f);  // stage 16's spawn height
    EXPECT_EQ(frames, 5);             // -0.3, -0.5 ... -1.1, below -1
    EXPECT_EQ(s->bit_count, 0);
    // The second point follows the first at its offset.
    EXPECT_EQ(s->flakes[1].position[1], f.position[1] + s->flakes[1].velocity[1]);
}

TEST_F(SnowTest, AFlakeLandingInTheRingBurstsIntoSixBits)
{
    SnowState* s = hold_flakes();
    SnowPoint& f = s->flakes[2];
    f.position[0] = 1.0f;
    f.position[1] = 0.05f;
    f.position[2] = -1.0f;
    f.velocity[1] = -0.1f / 0.97f;
    // Copied before the update, because the landing flake respawns within that same call.
    const float alpha = f.alpha;
    snow_update();
    EXPECT_EQ(s->bit_count, 6);
    EXPECT_EQ(f.position[1], 12.0f);
    int found = 0;
    for (int32_t i = 0; i < kSnowBitCapacity; ++i) {
        const SnowPoint& b = s->bits[i];
        if (b.size == 0.0f) continue;
        ++found;
        EXPECT_NEAR(b.position[0], 1.0f, 0.05f);
        EXPECT_EQ(b.position[1], 0.03f);
        EXPECT_FLOAT_EQ(b.alpha, 0.6f * alpha * 0.95f);  // faded once already
    }
    EXPECT_EQ(found, 6);
}

TEST_F(SnowTest, FloorBitsFadeOutOnTheirSixtyFifthAndFortyNinthSteps)
{
    SnowState* s = hold_flakes();
    const int32_t a = snow_alloc_bit();
    const int32_t b = snow_alloc_bit();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    s->bits[a].size = s->bits[b].size = 1.0f;
    s->bits[a].alpha = 0.6f * 0.9f;
    // At 0.95 a step, 0.54 is about 0.0203 after 64 steps and 0.0193 after 65, while 0.24 is about
    // 0.0205 after 48 and 0.0194 after 49. Both are therefore freed on passing below roughly 0.02.
    s->bits[b].alpha = 0.24f;
    int freed_a = 0, freed_b = 0;
    for (int step = 1; step <= 80; ++step) {
        snow_update();
        if (!freed_a && s->bits[a].size == 0.0f) freed_a = step;
        if (!freed_b && s->bits[b].size == 0.0f) freed_b = step;
    }
    EXPECT_EQ(freed_a, 65);
    EXPECT_EQ(freed_b, 49);
    EXPECT_EQ(s->bit_count, 0);
    EXPECT_EQ(s->bits[a].position[1], -10.0f);
    EXPECT_EQ(s->bits[a].alpha, 1.0f);
}

TEST_F(SnowTest, TheBitPoolRefusesItsThreeThousandSeventyThirdBit)
{
    SnowState* s = hold_flakes();
    for (int32_t i = 0; i < kSnowBitCapacity; ++i) {
        const int32_t slot = snow_alloc_bit();
        ASSERT_GE(slot, 0);
        s->bits[slot].size = 1.0f;
    }
    EXPECT_EQ(snow_alloc_bit(), -1);
    // A flake landing now makes no bit and respawns.
    SnowPoint& f = s->flakes[0];
    f.position[1] = 0.05f;
    f.position[0] = 0.0f;
    f.position[2] = 0.0f;
    f.velocity[1] = -0.1f / 0.97f;
    s->bits[0].alpha = 1.0f;
    snow_update();
    EXPECT_EQ(f.position[1], 12.0f);
}

TEST_F(SnowTest, TheLargestPointNeverExceedsSixtyThree)
{
    struct Case {
        float height;
        float min_size;
        float max_size;
    };
    // Both limits scale with height / 576: at 1080 the factor is 1.875, giving 1.875 and 31 *
    // 1.875 = 58.125. At 2160 it is 3.75, and 116.25 is cut to 63.
    for (const Case& c : {Case{576, 1.0f, 31.0f}, Case{720, 1.25f, 38.75f}, Case{1080, 1.875f, 58.125f},
                          Case{2160, 3.75f, 63.0f}}) {
        SnowState s{};
        snow_set_size_limits(&s, c.height);
        EXPECT_FLOAT_EQ(s.min_point_size, c.min_size) << c.height;
        EXPECT_FLOAT_EQ(s.max_point_size, c.max_size) << c.height;
        EXPECT_LE(s.max_point_size, 63.0f);
    }
}

TEST_F(SnowTest, AStageWithoutARowLeavesTheSnowIdle)
{
    start_effect(5, 3);
    SnowState* s = get_snow_state();
    EXPECT_EQ(s->row, nullptr);
    EXPECT_EQ(s->flakes, nullptr);
    const int32_t frame = s->frame_counter;
    run(2);
    // Drawing must cope with the null flakes, and the unchanged counter shows that the update
    // stops before counting a frame.
    snow_draw();
    EXPECT_EQ(s->frame_counter, frame);
}

}  // namespace
