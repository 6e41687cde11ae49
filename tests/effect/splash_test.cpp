// The splash particle engine and the splash effect: the pool's slot rules and motion step, the
// shared random tables, the bone emitters' counts by speed, the display's last draw and ripple of
// a particle under the surface, and the splash task's stage rows, time stop and resets.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "arcade/src/effect/effect_splash.h"
#include "arcade/src/effect/effect_task.h"
#include "port/fade.h"
#include "tests/support/module_heap_suite.h"
#include "tests/support/water_fighters.h"
#include "tests/support/region_access.h"

namespace {

// Follows a splash particle from the pool to the screen. An emitter turns the movement of a
// fighter's bone into particles taken from a ParticleSet, the set's ctrl moves and ages them, and
// ParticleDisp copies the live ones into vertices, freeing those below the surface and queuing
// their ripples. The manager builds these parts from a stage's values, and the task steps and
// draws them. The pool tests need only the module heap, while SplashTest also needs the water and
// two fighters. The random cursors are shared by all emitters, so SetUp resets them.
class ParticleSetSlots : public ModuleHeapSuite {};

TEST_F(ParticleSetSlots, EachSlotIsHandedOutOnceAndStaleReleasesChangeNothing)
{
    ParticleSet set;
    ASSERT_TRUE(set.init(3));
    std::set<int32_t> slots;
    for (int i = 0; i < 3; ++i) {
        Particle* p = set.alloc();
        ASSERT_NE(p, nullptr);
        slots.insert(p->index);
        // The caller has to give the particle a life: the motion step tells live slots from free
        // ones by it.
        p->life = 10.0f;
    }
    EXPECT_EQ(slots, (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(set.alloc(), nullptr);
    EXPECT_EQ(set.live_count, 3);
    // One below the range, the capacity itself and a far value: each must be ignored without
    // touching the free stack.
    for (int32_t bad : {-1, 3, 100}) set.release(bad);
    EXPECT_EQ(set.live_count, 3);
    EXPECT_EQ(set.free_top, -1);
    set.release(1);
    EXPECT_EQ(set.live_count, 2);
    EXPECT_EQ(set.particles[1].index, -1);
    // A second release of the freed slot (as the motion step and the display could both do)
    // must not push it again.
    set.release(1);
    EXPECT_EQ(set.live_count, 2);
    // free_top is the index of the top entry and is -1 when the stack is empty, so 0 means one
    // free slot. A second push would make it 1 and let slot 1 go to two owners.
    EXPECT_EQ(set.free_top, 0);
    Particle* again = set.alloc();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->index, 1);
    EXPECT_EQ(set.alloc(), nullptr);
}

TEST_F(ParticleSetSlots, MotionStepAgesInFramesAndAFrozenFrameChangesNothing)
{
    ParticleSet set;
    ASSERT_TRUE(set.init(4));
    Particle* p = set.alloc();
    p->position[1] = 1.0f;
    p->velocity[0] = 2.0f;
    p->life = 2.0f;
    set.ctrl(0.0f);
    EXPECT_EQ(p->life, 2.0f);
    EXPECT_EQ(p->position[0], 0.0f);
    // Gravity of 9.8 over half a second gives a speed of -4.9, and that new speed moves y by
    // -2.45. Life drops by 1 for the call, not by 0.5, because it counts frames.
    set.ctrl(0.5f);
    EXPECT_FLOAT_EQ(p->velocity[1], -4.9f);
    EXPECT_FLOAT_EQ(p->position[0], 1.0f);
    EXPECT_FLOAT_EQ(p->position[1], 1.0f - 2.45f);  // with the new vertical speed
    EXPECT_EQ(p->life, 1.0f);
    EXPECT_EQ(set.live_count, 1);
    set.ctrl(0.5f);  // life below 1: freed
    EXPECT_EQ(set.live_count, 0);
    EXPECT_EQ(p->index, -1);
    // A set that was never initialised has no storage, yet stepping it and allocating from it must
    // still be harmless.
    ParticleSet empty;
    empty.ctrl(0.5f);
    EXPECT_EQ(empty.alloc(), nullptr);
}

// Whatever slots are live after allocations and releases in any order (the lowest slot among
// them, or none), the motion step ages each of them and the display draws each, in slot order.
TEST_F(ParticleSetSlots, TheMotionStepAndTheDisplayReachEveryLiveSlot)
{
    ParticleSet set;
    ASSERT_TRUE(set.init(6));
    ParticleDisp disp;
    ASSERT_TRUE(disp.init(&set, -1));
    const auto alloc = [&] {
        Particle* p = set.alloc();
        if (!p) return -1;
        p->life = 10.0f;
        // x carries the slot number, so the vertices can later be read back as a list of slots.
        // The height of 5 keeps the display from freeing the particle as sunk.
        p->position[0] = float(p->index);
        p->position[1] = 5.0f;
        return p->index;
    };
    // The live slots, in slot order, after each step.
    const auto drawn = [&] {
        set.ctrl(0.5f);
        disp.put_particles();
        std::vector<int32_t> slots;
        for (int32_t i = 0; i < disp.vertex_count; ++i) slots.push_back(int32_t(disp.vertices[i].position[0]));
        for (int32_t i = 0; i < set.capacity; ++i) {
            // A live particle's index equals its own slot number; a released one holds -1.
            const bool live = set.particles[i].index == i;
            EXPECT_EQ(set.particles[i].life, live ? 9.0f : 0.0f) << "slot " << i;
            // Restores what the step changed. Without this, y would go from 5 to 2.55 and then to
            // -2.35 on the second call, and the display would free the particle as sunk.
            set.particles[i].life = live ? 10.0f : 0.0f;
            set.particles[i].position[1] = 5.0f;
            set.particles[i].velocity[1] = 0.0f;
        }
        return slots;
    };
    for (int i = 0; i < 6; ++i) alloc();
    for (int32_t slot : {5, 2, 0}) set.release(slot);
    EXPECT_EQ(alloc(), 0);  // the last slot given back
    EXPECT_EQ(drawn(), (std::vector<int32_t>{0, 1, 3, 4}));
    set.release(0);
    EXPECT_EQ(drawn(), (std::vector<int32_t>{1, 3, 4}));
    // Releases are handed back last in, first out, so slot 4 is the next one given.
    for (int32_t slot : {1, 3, 4}) set.release(slot);
    EXPECT_EQ(drawn(), std::vector<int32_t>{});
    EXPECT_EQ(alloc(), 4);
    EXPECT_EQ(drawn(), std::vector<int32_t>{4});
    set.reset();
    // A reset rebuilds the free stack with the highest slot on top. The time stop test counts on
    // the same order when it watches particle 4999 of 5000.
    EXPECT_EQ(alloc(), 5);
    EXPECT_EQ(drawn(), std::vector<int32_t>{5});
}

TEST(ParticleRandomTables, BothCursorsWrapAt241)
{
    particle_rand_reset();
    // These draws use entries 0 to 239, so the next returns the last entry, 240, and the one after
    // that starts again at the first.
    for (int i = 0; i < 240; ++i) particle_rand01();
    EXPECT_FLOAT_EQ(particle_rand01(), 0.42007f);
    EXPECT_FLOAT_EQ(particle_rand01(), 0.73594f);
    // Three at a time: the cursor goes back to 0 once cursor + 2 reaches 241 (after 80 draws).
    for (int i = 0; i < 79; ++i) particle_rand_dir();
    // The 80th draw takes entries 237 to 239 and leaves the cursor at 240. Three more values would
    // not fit, so the next draw starts at 0 and entry 240 is never used here.
    const float* d = particle_rand_dir();
    EXPECT_FLOAT_EQ(d[0], -0.15986f);
    EXPECT_FLOAT_EQ(d[1], 0.47188f);
    EXPECT_FLOAT_EQ(d[2], -0.40056f);
    EXPECT_FLOAT_EQ(particle_rand_dir()[0], -0.28694f);
    // The cursors outlive this test, so they are put back for whatever draws next.
    particle_rand_reset();
}

class ZeroRate : public FrameRateControl {
public:
    float get_rate() override { return 0.0f; }
};

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(water_.start());
        ASSERT_TRUE(water_.enter());
        particle_rand_reset();
    }
    void TearDown() override
    {
        // Runs after every test, including those that never started the task or have already
        // destroyed it, so dest must accept both.
        task_.dest();
        water_.close();
    }
    // An emitter of fighter 0's bone 132 on `set`, its bone read at (0, y, 0).
    ParticleEmitterRob emitter(ParticleSet* set, int32_t rate, float y)
    {
        ParticleEmitterRob e;
        e.set = set;
        e.fighter = 0;
        e.bone = 132;
        e.rate = rate;
        // The bone is placed before the reset, because the reset takes its position as the point
        // from which the next step measures speed.
        water_.place_bone(0, 132, 0.0f, y, 0.0f);
        e.reset();
        return e;
    }

    WaterFighters water_;
    TaskEffectSplash task_;
};

TEST_F(SplashTest, EmissionFollowsTheSquaredSpeedAndJumpsEmitNothing)
{
    // Speed is dx over half a second. For 3 it is 6, and 150 * 36 / 400 = 13.5 is cut to 13; for
    // 10 it is 20, which already gives the full 150, and 40 gives no more. 5.8 is too slow to
    // emit, and 101 is taken for a jump.
    const struct {
        float dx;  // over half a second
        int32_t expected;
    } cases[] = {{3.0f, 13}, {10.0f, 150}, {20.0f, 150}, {2.9f, 0}, {50.5f, 0}};
    for (const auto& c : cases) {
        ParticleSet set;
        ASSERT_TRUE(set.init(5000));
        ParticleEmitterRob e = emitter(&set, 150, 0.1f);
        // Starts halfway so that both outcomes show: a step in the water raises it to 1, while a
        // jump leaves it at 0.5.
        e.intensity = 0.5f;
        water_.place_bone(0, 132, c.dx, 0.1f, 0.0f);
        e.ctrl(0.5f);
        EXPECT_EQ(set.live_count, c.expected) << c.dx;
        // Speed 101: the step ends before the intensity is touched.
        EXPECT_EQ(e.intensity, c.dx > 50.0f ? 0.5f : 1.0f) << c.dx;
    }
}

TEST_F(SplashTest, OutOfTheWaterIntensityDecaysAndAFrozenFrameEmitsNothing)
{
    ParticleSet set;
    ASSERT_TRUE(set.init(5000));
    ParticleEmitterRob e = emitter(&set, 150, 1.0f);
    e.intensity = 1.0f;
    water_.place_bone(0, 132, 10.0f, 1.0f, 0.0f);
    // The frozen frame must not take over the bone's new position either. The next step still has
    // to see the whole 10 units, a speed of 20, to emit at the full rate.
    e.ctrl(0.0f);
    EXPECT_EQ(set.live_count, 0);
    EXPECT_EQ(e.intensity, 1.0f);
    e.ctrl(0.5f);
    EXPECT_FLOAT_EQ(e.intensity, 0.9f);  // 0.2 a second
    EXPECT_EQ(set.live_count, int32_t(150.0f * 0.9f));
    // An inactive fighter's emitter does nothing.
    water_.robs->set_rob_active(0, false);
    water_.place_bone(0, 132, 20.0f, 0.1f, 0.0f);
    e.ctrl(0.5f);
    // Still the position from the last active step, which shows that the bone was not read at all.
    EXPECT_EQ(e.position[0], 10.0f);
}

TEST_F(SplashTest, SizeOneGivesAlphaPointThreeAndALowSplashLeavesNoRipple)
{
    for (uint8_t low : {0, 1}) {
        ParticleSet set;
        ASSERT_TRUE(set.init(5000));
        ParticleEmitterRob e = emitter(&set, 150, 0.2f);
        e.low_splash = low;
        water_.place_bone(0, 132, 10.0f, 0.2f, 0.0f);
        e.ctrl(0.5f);
        ASSERT_EQ(set.live_count, 150);
        for (int32_t i = 0; i < set.capacity; ++i) {
            const Particle& p = set.particles[i];
            if (p.life <= 0.0f) continue;
            EXPECT_EQ(p.life, 100.0f);
            // Flag 1 is what makes the display leave a ripple when the particle sinks, so low
            // splashes go without one.
            EXPECT_EQ(p.flags, low ? 0 : 1);
            EXPECT_EQ(p.size, low ? 3.0f : 1.0f);
            if (!low) {
                EXPECT_FLOAT_EQ(p.alpha, 0.3f);
            }
        }
    }
}

TEST_F(SplashTest, AParticleUnderTheSurfaceIsDrawnOnceMoreThenFreedWithOneRipple)
{
    RippleState* ripple = ripple_get_state();
    ASSERT_NE(ripple, nullptr);
    // The ripple state is shared by the whole module, so this setup is undone at the end of the
    // test.
    ripple_setup(ripple, 4);
    for (int32_t flags : {1, 0}) {
        ParticleSet set;
        ASSERT_TRUE(set.init(8));
        ParticleDisp disp;
        ASSERT_TRUE(disp.init(&set, 27958));
        disp.ripple_alpha = 0.25f;
        Particle* p = set.alloc();
        p->position[0] = 2.0f;
        p->position[1] = 0.01f;
        p->position[2] = -1.0f;
        p->velocity[1] = -1.0f;
        p->life = 100.0f;
        p->size = 4.0f;
        p->flags = flags;
        // Gravity takes the speed from -1 to about -1.163, which moves y from 0.01 to about
        // -0.009, just under the surface.
        set.ctrl(1.0f / 60.0f);
        ASSERT_LT(p->position[1], 0.0f);
        disp.put_particles();
        // The vertex is written before the particle is freed, so the sinking particle is still
        // seen in this frame.
        EXPECT_EQ(disp.vertex_count, 1);
        EXPECT_EQ(disp.vertices[0].position[1], p->position[1]);
        EXPECT_EQ(disp.vertices[0].size, 4.0f);
        EXPECT_EQ(set.live_count, 0);
        ASSERT_EQ(disp.ripple_emits.count, flags);
        if (flags) {
            // The ripple lies at the particle's x and z scaled by 0.164339, with the height
            // dropped to 0.
            EXPECT_FLOAT_EQ(disp.ripple_emits.positions[0], 0.164339f * 2.0f);
            EXPECT_EQ(disp.ripple_emits.positions[1], 0.0f);
            EXPECT_FLOAT_EQ(disp.ripple_emits.positions[2], -0.164339f);
            EXPECT_EQ(disp.ripple_emits.colors[0], 16u << 24);
        }
        // Vertices and ripple emits are rebuilt on each call, so neither the particle nor its
        // ripple is repeated.
        disp.put_particles();
        EXPECT_EQ(disp.vertex_count, 0);
        EXPECT_EQ(disp.ripple_emits.count, 0);
    }
    ripple_setup(ripple, -1);
}

TEST_F(SplashTest, StageRowsOverTheManagersDefaults)
{
    EffectSplash splash;
    splash.init(0);
    EXPECT_EQ(splash.initialised, 0);
    EXPECT_EQ(splash.stage, -1);
    // Had this call been kept, the rate read after init(15) could show 7 instead of the row's 400.
    splash.set_rate(7);  // nothing until initialised
    splash.init(15);
    ASSERT_EQ(splash.initialised, 1);
    ParticleManager& m = splash.m_particle_manager;
    EXPECT_EQ(m.get_capacity(), 5000);
    EXPECT_EQ(m.get_rate(), 400);
    EXPECT_EQ(m.get_size(), 5.0f);
    EXPECT_EQ(m.get_color()[3], 0.13f);
    EXPECT_EQ(m.displays[0].ripple_alpha, 0.11f);
    EXPECT_EQ(m.displays[0].flicker, 1);
    EXPECT_EQ(m.displays[0].point_size, 5.0f);
    const int32_t bones[5] = {132, 138, 73, 102, 0};
    // The emitters run fighter by fighter, five bones each: emitter 7 is fighter 1 (7 / 5) with
    // bone 73 (7 % 5 = 2).
    for (int32_t i = 0; i < 10; ++i) {
        const ParticleEmitterRob* e = m.get_emitter(i);
        EXPECT_EQ(e->fighter, i / 5);
        EXPECT_EQ(e->bone, bones[i % 5]);
        EXPECT_EQ(e->rate, 400);
        EXPECT_EQ(e->inherit, 0.15f);
        EXPECT_EQ(e->size, 5.0f);
    }
    EXPECT_EQ(m.second_present, 0);
    // Release also frees the emitters, so a pointer from get_emitter must not be kept past it.
    splash.release();
    EXPECT_EQ(splash.stage, -1);
    EXPECT_EQ(m.get_capacity(), 0);
    EXPECT_EQ(m.get_emitter(0), nullptr);
    // A second pool drawn as objects when a row names one.
    ParticleManager with_objects;
    ASSERT_TRUE(with_objects.init(1, 0x150001, 0, 0));
    EXPECT_EQ(with_objects.second_present, 1);
    EXPECT_EQ(with_objects.second_set.capacity, 100);
    // The second pool has its own small capacity and rate, apart from the main pool's default rate
    // of 5000 checked below.
    EXPECT_EQ(with_objects.second_emitters[3].rate, 10);
    EXPECT_EQ(with_objects.get_color()[0], 15.0f);  // the load-time default colour
    EXPECT_EQ(with_objects.get_rate(), 5000);
}

TEST_F(SplashTest, StageFourEmits150AFrameUntilThePoolIsFull)
{
    // The stage has to be given before init, which takes no argument and builds the splash for
    // that stage.
    task_.pre_init(4);
    ASSERT_TRUE(task_.init());
    ASSERT_EQ(get_particle_system(), &task_.splash);
    ParticleManager& m = task_.splash.m_particle_manager;
    water_.place_bone(0, 132, 0.0f, 0.1f, 0.0f);
    m.reset();
    ParticleEmitterRob* e = m.get_emitter(0);
    const float dt = 1.0f / 60.0f;
    int32_t frames = 0;
    // Only emitter 0 is stepped and the set never ages, so the count can only rise: 33 frames give
    // 4950, and the 34th adds the last 50.
    for (float x = 0.34f; m.get_live_count() < 5000 && frames < 40; x += 0.34f, ++frames) {
        water_.place_bone(0, 132, x, 0.1f, 0.0f);  // 20.4 units a second through the water
        const int32_t before = m.get_live_count();
        e->ctrl(dt);
        EXPECT_EQ(m.get_live_count() - before, before <= 4850 ? 150 : 5000 - before) << frames;
    }
    EXPECT_EQ(frames, 34);
    water_.place_bone(0, 132, 20.0f, 0.1f, 0.0f);
    e->ctrl(dt);
    EXPECT_EQ(m.get_live_count(), 5000);
}

TEST_F(SplashTest, ATimeStopFreezesTheSprayButStillDrawsIt)
{
    task_.pre_init(4);
    ASSERT_TRUE(task_.init());
    water_.place_bone(0, 132, 0.0f, 0.1f, 0.0f);
    task_.round_reset();
    water_.place_bone(0, 132, 0.5f, 0.1f, 0.0f);
    task_.ctrl();
    ParticleManager& m = task_.splash.m_particle_manager;
    const int32_t live = m.get_live_count();
    ASSERT_GT(live, 0);
    // Copied by value, since the live slot could change under a pointer. Slot 4999 is the first
    // one handed out after the reset.
    const Particle before = m.sets[0].particles[4999];
    ZeroRate stop;
    task_.set_frame_rate(&stop);
    // The bone keeps moving during the stop, so an emitter that ignored the zero rate would add
    // particles and change the live count.
    water_.place_bone(0, 132, 1.0f, 0.1f, 0.0f);
    for (int i = 0; i < 5; ++i) {
        task_.ctrl();
        task_.disp();
    }
    EXPECT_EQ(m.get_live_count(), live);
    EXPECT_EQ(m.sets[0].particles[4999].position[1], before.position[1]);
    EXPECT_EQ(m.sets[0].particles[4999].life, before.life);
    EXPECT_EQ(m.displays[0].vertex_count, live);
    // Disabled: nothing moves either, and the particles keep their state.
    task_.set_frame_rate(nullptr);
    task_.set_enable(0);
    task_.ctrl();
    EXPECT_EQ(m.sets[0].particles[4999].life, before.life);
}

TEST_F(SplashTest, RoundResetAndClearEmptyThePoolAndRereadTheBones)
{
    task_.pre_init(4);
    ASSERT_TRUE(task_.init());
    ParticleManager& m = task_.splash.m_particle_manager;
    for (void (TaskEffectSplash::*wipe)() : {&TaskEffectSplash::round_reset, &TaskEffectSplash::clear}) {
        water_.place_bone(0, 132, 0.0f, 0.1f, 0.0f);
        m.reset();
        water_.place_bone(0, 132, 0.5f, 0.1f, 0.0f);
        task_.ctrl();
        ASSERT_GT(m.get_live_count(), 0);
        // Moved once more before the wipe, so a stored position of 3 can only come from the wipe
        // reading the bone again.
        water_.place_bone(0, 132, 3.0f, 0.1f, 0.0f);
        (task_.*wipe)();
        EXPECT_EQ(m.get_live_count(), 0);
        const ParticleEmitterRob* e = m.get_emitter(0);
        EXPECT_EQ(e->position[0], 3.0f);
        EXPECT_EQ(e->velocity[0], 0.0f);
        EXPECT_EQ(e->intensity, 0.0f);
        // The next frame measures only the movement since the reset: a still bone emits nothing.
        task_.ctrl();
        EXPECT_EQ(m.get_live_count(), 0);
    }
    particle_system_reset(nullptr);
    task_.dest();
    EXPECT_EQ(get_particle_system(), nullptr);
    EXPECT_EQ(task_.splash.initialised, 0);
}

TEST_F(SplashTest, APoolTheHeapRefusesStaysEmpty)
{
    ParticleSet set;
    EXPECT_FALSE(set.init(10000000));  // 400 MB of particles, more than the module heap
    // Capacity stays 0 after the failure, which leaves the calls below no slot to touch.
    EXPECT_EQ(set.capacity, 0);
    EXPECT_EQ(set.alloc(), nullptr);
    set.ctrl(0.5f);
    set.release(0);
    ParticleDisp disp;
    EXPECT_FALSE(disp.init(nullptr, 1));
    disp.put_particles();
    EXPECT_EQ(disp.vertex_count, 0);
}

using ParticleSetSlotsDeathTest = ParticleSetSlots;

// A released particle's slot is poisoned: a read through the stale pointer is reported, while
// the pool still tells live slots from free ones.
TEST_F(ParticleSetSlotsDeathTest, AReadThroughAStalePointerIsReported)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    // This style runs the dying statement in a newly started copy of the test program instead of
    // in a bare fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ParticleSet set;
    ASSERT_TRUE(set.init(4));
    Particle* p = set.alloc();
    p->life = 2.0f;
    // The same read succeeds while the particle is live, so the death below must come from the
    // release.
    EXPECT_EQ(checked_read_byte(&p->position[0]), 0);
    set.release(p->index);
    EXPECT_DEATH(checked_read_byte(&p->position[0]), kPoisonedRead);
    // Life has to stay readable in a freed slot even though the position is poisoned, because this
    // walk depends on it.
    set.ctrl(1.0f / 60.0f);  // walks the free slots by their life
    EXPECT_EQ(set.live_count, 0);
}

}  // namespace
