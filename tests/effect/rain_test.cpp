// The rain: drops spawned per frame, their fall and death below -1, the streak vertices, the full
// pool and a time stop.
#include <cmath>
#include <memory>

#include "arcade/src/effect/effect_rain.h"
#include "tests/effect/weather_fixture.h"

namespace {

using RainTest = WeatherFixture;

// At the default 2000 drops a second, a frame of 16.67 ms asks for 33.3 drops, cut to 33. A rate
// of 0 gives a frame without length, so nothing spawns or falls.
TEST_F(RainTest, ThirtyThreeDropsAFrameAtRateOneAndNoneInATimeStop)
{
    TaskEffect* t = start_effect(8, 0);
    RainState* s = rain_get_state();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(MotionRoot::output().find("TaskEffectRain::init()\n"), std::string::npos);
    EXPECT_EQ(s->capacity, kRainCapacity);
    // Starting the effect may already have spawned drops, so the checks compare differences.
    const int32_t before = s->live_count;
    run(1);
    EXPECT_EQ(s->live_count - before, 33);
    run(1);
    EXPECT_EQ(s->live_count - before, 66);

    // A time stop: nothing spawns or moves, the streaks stay drawable.
    FixedRate stop(0.0f);
    t->set_frame_rate(&stop);
    const RainDrop first = s->drops[0];
    const RainVertex head = s->vertices[0];
    run(3);
    EXPECT_EQ(s->live_count - before, 66);
    EXPECT_EQ(s->drops[0].position[1], first.position[1]);
    EXPECT_EQ(s->vertices[0].position[1], head.position[1]);
    // Returns to the usual rate before stop goes out of scope; the next frame adds 33 again.
    t->set_frame_rate(nullptr);
    run(1);
    EXPECT_EQ(s->live_count - before, 99);
    kill_task(t);
    run(2);
    EXPECT_NE(MotionRoot::output().find("TaskEffectRain::dest()\n"), std::string::npos);
}

TEST_F(RainTest, AStraightDropFromTenDiesOnItsThirtyFourthMove)
{
    auto s = std::make_unique<RainState>();
    s->capacity = kRainCapacity;
    s->params = rain_default_params;
    s->params.direction_spread = 0.0f;
    s->params.speed_spread = 0.0f;
    s->params.length_spread = 0.0f;
    // 61 x 0.016667 = 1.017 gives one whole drop; 60 could round to just under 1 and give none.
    s->params.drops_per_second = 61;  // one drop in a frame of 16.67 ms
    rain_spawn(s.get(), 16.666666f);
    ASSERT_EQ(s->live_count, 1);
    const RainDrop& d = s->drops[0];
    EXPECT_EQ(d.position[1], 10.0f);
    EXPECT_EQ(d.direction[1], -1.0f);
    EXPECT_EQ(d.speed, 20.0f);
    int moves = 0;
    // Each move falls 20 x 0.016667 = 0.333. After 33 moves the drop is at about -1 but not below
    // it; the 34th takes it to -1.33.
    while (s->drops[0].alive && moves < 100) {
        rain_move(s.get(), 16.666666f);
        ++moves;
    }
    EXPECT_EQ(moves, 34);
    EXPECT_EQ(s->live_count, 0);
}

TEST_F(RainTest, StreaksRunFromTheHeadBackAlongTheDirection)
{
    auto s = std::make_unique<RainState>();
    s->capacity = kRainCapacity;
    s->params = rain_default_params;
    // Only slot 7 is alive, yet its streak comes first in the vertices: they are packed without
    // gaps for dead slots.
    s->drops[7] = RainDrop{1, {1.0f, 5.0f, 2.0f}, {0.0f, -1.0f, 0.0f}, 0.5f, 20.0f};
    s->live_count = 1;
    rain_build_vertices(s.get());
    const RainVertex& head = s->vertices[0];
    const RainVertex& tail = s->vertices[1];
    EXPECT_EQ(head.position[1], 5.0f);
    // Position minus direction times length: 5 - (-1 x 0.5) = 5.5, so the tail is above the
    // falling head.
    EXPECT_EQ(tail.position[1], 5.5f);
    EXPECT_FLOAT_EQ(head.color[0], 0.83f * 0.5f);
    EXPECT_EQ(head.color[3], 0.4f);
    EXPECT_FLOAT_EQ(tail.color[1], 0.54f);
    EXPECT_EQ(tail.color[3], 0.0f);
}

TEST_F(RainTest, AFullPoolStopsSpawning)
{
    auto s = std::make_unique<RainState>();
    s->capacity = kRainCapacity;
    s->params = rain_default_params;
    rain_spawn(s.get(), 4000.0f);  // 8000 asked for
    EXPECT_EQ(s->live_count, kRainCapacity);
    rain_spawn(s.get(), 16.666666f);
    EXPECT_EQ(s->live_count, kRainCapacity);
    for (const RainDrop& d : s->drops) {
        EXPECT_EQ(d.alive, 1);
        EXPECT_LE(std::fabs(d.position[0]), 16.0f);
        // The spread tilts the direction, which has to stay a unit vector, or speed would no
        // longer be the distance covered per second.
        EXPECT_NEAR(d.direction[0] * d.direction[0] + d.direction[1] * d.direction[1] + d.direction[2] * d.direction[2], 1.0f, 1e-5f);
    }
}

}  // namespace
