// The water ripple and the particle effect on the module started in-process: the bone emits of
// stage 4, the rain-mode seed, trails and warm-up of stage 15, the water height, the field's
// rotation, the pieces of paper and glow, and both water stages started and released through the
// effect manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "arcade/src/effect/effect_particle.h"
#include "arcade/src/effect/effect_ripple.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/stage/stage_task.h"
#include "port/crt_rand.h"
#include "port/random_stream.h"
#include "tests/support/water_fighters.h"

namespace {

// Runs the ripple, the paper and glow pieces and the two water stages against a module started
// in-process. The effects keep their state outside the fixtures, so each teardown puts it back
// before closing the module. A ripple display step turns bone movement into lists of emits, whose
// colour word holds strength in the top byte and size in the low 24 bits; a pass then publishes
// the field. The particle tests step a task of their own, while the last test goes through the
// effect manager and runs frames until it has finished starting or releasing.
class RippleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(water_.start());
        state_ = ripple_get_state();
        ASSERT_NE(state_, nullptr);
    }
    void TearDown() override
    {
        // Sets up for no stage while the module is still running, because the state outlives the
        // fixture.
        ripple_setup(state_, -1);
        water_.close();
    }
    // Count of list entries whose colour word is `word`.
    static int count_word(const RippleEmitList& l, uint32_t word)
    {
        int n = 0;
        for (int32_t i = 0; i < l.count; ++i) n += l.colors[i] == word;
        return n;
    }

    WaterFighters water_;
    RippleState* state_ = nullptr;
};

TEST_F(RippleTest, WithoutWaterTheHeightIsTheSentinelAndNothingIsEmitted)
{
    EXPECT_EQ(effect_ripple_get_water_level(), -1001.0f);
    ASSERT_TRUE(water_.enter());
    set_stage_effect_flags(1, 0);
    ripple_setup(state_, 4);
    EXPECT_EQ(effect_ripple_get_water_level(), 0.02f);
    EXPECT_NE(state_->tracks[0], nullptr);
    // A stage without a row keeps nothing of the last one: no tracks, no water, no emits.
    ripple_setup(state_, 0);
    EXPECT_EQ(effect_ripple_get_water_level(), -1001.0f);
    EXPECT_EQ(state_->tracks[0], nullptr);
    EXPECT_EQ(state_->tracks[1], nullptr);
    EXPECT_EQ(state_->bone_count, 0);
    water_.place_bone(0, 5, 0.0f, 0.0f, 0.0f);
    // Long enough for a random drop to be likely, as on stage 4 one comes in about ten frames;
    // none may appear here.
    for (int i = 0; i < 30; ++i) ripple_disp(state_);
    EXPECT_EQ(state_->list_a.count, 0);
    EXPECT_EQ(state_->list_c.count, 0);
    // Without water the height reads -1001, so a point at that height counts as being on the
    // surface.
    float at_surface[3] = {0.0f, -1001.0f, 0.0f};
    ripple_add_emit(at_surface, 1.0f);
    EXPECT_EQ(state_->list_d.count, 1);  // the external list still takes emits at the height
    ripple_reset_external();
    EXPECT_EQ(state_->list_d.count, 0);
}

TEST_F(RippleTest, StageFourStillBonesEmitStrengthZeroAndRandomDropsComeOneFrameInTen)
{
    ASSERT_TRUE(water_.enter());
    set_stage_effect_flags(1, 0);
    ripple_setup(state_, 4);
    water_.place_bone(0, 5, 1.0f, 0.0f, -2.0f);  // radius 0.22 reaches the surface at 0.02
    water_.place_bone(1, 133, 0.5f, 0.15f, 0.0f);  // radius 0.12 just does not
    // A fixed seed gives the same random drops in each run.
    crt_srand(7);
    ripple_disp(state_);
    // First frame: the bone moved from the origin.
    ASSERT_GE(state_->list_a.count, 1);
    EXPECT_EQ(state_->list_a.colors[0], uint32_t(25) << 24);  // min(|(0, 1, -2)|, 0.1) x 255
    int random_emits = 0;
    const int frames = 1000;
    for (int f = 0; f < frames; ++f) {
        ripple_disp(state_);
        const RippleEmitList& a = state_->list_a;
        ASSERT_GE(a.count, 1);
        // One emit from the low bone plus at most one random drop; the other bone reaches down
        // only to 0.15 - 0.12 = 0.03 and adds nothing.
        EXPECT_LE(a.count, 2);
        // World x and z are multiplied by the stage's scale, 0.164339 here, so -2 becomes
        // -0.328678.
        EXPECT_FLOAT_EQ(a.positions[0], 0.164339f * 1.0f);
        EXPECT_EQ(a.positions[1], 0.0f);  // the bone's height
        EXPECT_FLOAT_EQ(a.positions[2], 0.164339f * -2.0f);
        EXPECT_EQ(a.colors[0], 0u);  // still: strength 0
        EXPECT_EQ(a.selector_a, 0);
        EXPECT_EQ(a.point_size, 1.0f);
        if (a.count == 2) {
            // Strength 1 in the top byte and size 0, which tells a random drop from the still
            // bone's word 0.
            EXPECT_EQ(a.colors[1], 0x01000000u);
            EXPECT_LE(std::fabs(a.positions[3]), 1.0f);
            EXPECT_EQ(a.positions[4], 0.0f);
            ++random_emits;
        }
        EXPECT_EQ(state_->list_c.count, 0);  // no drops on stage 4
    }
    // About 100 drops are expected in 1000 frames; the limits of 50 and 200 leave room for a
    // different random sequence.
    EXPECT_GT(random_emits, frames / 20);
    EXPECT_LT(random_emits, frames / 5);
    // Without the stage's effect byte the bones are not read.
    set_stage_effect_flags(0, 0);
    crt_srand(1);
    ripple_disp(state_);
    // A still bone would give the word 0 and a random drop gives 0x01000000, so this counts bones
    // alone.
    EXPECT_EQ(count_word(state_->list_a, 0u), 0);
}

TEST_F(RippleTest, StageFifteenSeeds2048PointsThenFiltersGentlyThroughTheWarmUp)
{
    random_seed(5, 0);
    TaskEffectRipple task;
    task.pre_init(15);
    ASSERT_TRUE(task.init());
    EXPECT_EQ(state_->rain_mode, 1);
    EXPECT_EQ(state_->warm_up, 60);
    float f[4];
    // The warm-up chooses the filter: values 2 and 3 are 0.00005 and 0.999 while it runs, and
    // 0.0005 and 0.97 after it.
    ripple_filter_params(state_, f);
    EXPECT_EQ(f[0], 0.505f);
    EXPECT_EQ(f[2], 0.00005f);
    EXPECT_EQ(f[3], 0.999f);
    task.disp();
    const RippleEmitList& a = state_->list_a;
    ASSERT_EQ(a.count, 2048);
    // This compares pointers. The seed frame points list A at a separate array, because 2048
    // points do not fit the usual one, which stops at 128 entries. Later frames have to point the
    // list back.
    EXPECT_EQ(a.positions, state_->seed_positions);
    EXPECT_EQ(a.selector_a, 1);
    for (int32_t i = 0; i < a.count; ++i) {
        ASSERT_GE(a.positions[i * 3], -0.9f);
        ASSERT_LT(a.positions[i * 3], 0.9f);
        ASSERT_EQ(a.positions[i * 3 + 1], 0.0f);
        // Splits the colour word: 0x20000003 would be strength 32 and size 3, the smallest values
        // allowed.
        const uint32_t strength = a.colors[i] >> 24, size = a.colors[i] & 0xFFFFFF;
        ASSERT_GE(strength, 32u);
        ASSERT_LE(strength, 160u);
        ASSERT_GE(size, 3u);
        ASSERT_LE(size, 7u);
    }
    // The seed frame counts: the 59 passes after it filter gently, the 60th display ends it.
    for (int frame = 1; frame < 59; ++frame) {
        // The seed display was the first, so these 58 bring the count to 59.
        task.disp();
        ripple_filter_params(state_, f);
        ASSERT_EQ(f[3], 0.999f) << frame;
        EXPECT_EQ(state_->list_a.positions, state_->a_positions);
    }
    // Display 60 uses up the warm-up, so the usual filter applies from here on.
    task.disp();
    ripple_filter_params(state_, f);
    EXPECT_EQ(f[2], 0.0005f);
    EXPECT_EQ(f[3], 0.97f);
    EXPECT_EQ(state_->list_a.count, 0);  // no fighters: no trails
    task.dest();
    EXPECT_EQ(effect_ripple_get_water_level(), -1001.0f);
    EXPECT_EQ(state_->tracks[0], nullptr);
}

TEST_F(RippleTest, TrailsAndJumps)
{
    ripple_setup(state_, 15);
    // The scale of stage 15; expected positions are world values times this.
    const float s = 0.190476f;
    const float prev[3] = {0.0f, 0.05f, 0.0f};
    // A jump of 0.6: no wake in list B, a trail of one point (0.01) in list A.
    const float jump[3] = {0.6f, 0.05f, 0.0f};
    // ripple_trail appends to the lists it is given, so the counts are set back by hand before
    // each case.
    state_->list_a.count = state_->list_b.count = 0;
    ripple_trail(state_, jump, prev, 0.12f, &state_->list_a, &state_->list_b);
    EXPECT_EQ(state_->list_b.count, 0);
    ASSERT_EQ(state_->list_a.count, 1);
    EXPECT_FLOAT_EQ(state_->list_a.positions[0], 0.6f * s);
    // depth = min(0.1 - (0.05 - 0.12), 0.12) = 0.12: k = -3, h = 4.
    EXPECT_EQ(state_->list_a.colors[0], 4u);
    // A wade of 0.3 in x: points every 0.03 back toward the last position, wakes of full strength.
    const float wade[3] = {-0.3f, 0.05f, 0.0f};
    state_->list_a.count = state_->list_b.count = 0;
    ripple_trail(state_, wade, prev, 0.12f, &state_->list_a, &state_->list_b);
    // 0.3 / 0.03 is 10 steps, and rounding may add an eleventh point.
    EXPECT_GE(state_->list_a.count, 10);
    EXPECT_LE(state_->list_a.count, 11);
    EXPECT_EQ(state_->list_b.count, state_->list_a.count);
    // g = 4 + 3 + trunc(0.3 x 20) = 13, v = min(trunc(0.12 x 60), 13) = 7; o = 0.2.
    EXPECT_EQ(state_->list_b.colors[0], (255u << 24) | 7u);
    EXPECT_FLOAT_EQ(state_->list_a.positions[0], -0.3f * s);
    // The second point is one step of 0.03 back from -0.3 toward the last position at 0.
    EXPECT_FLOAT_EQ(state_->list_a.positions[3], -0.27f * s);
    // The wake lies 0.2 ahead of the bone in its direction of travel, here -x, so it is at -0.5
    // before scaling.
    EXPECT_FLOAT_EQ(state_->list_b.positions[0], (-0.3f - 0.2f) * s);
    // Full lists drop the rest.
    state_->list_a.count = state_->list_b.count = 126;
    ripple_trail(state_, wade, prev, 0.12f, &state_->list_a, &state_->list_b);
    EXPECT_EQ(state_->list_a.count, 128);
    EXPECT_EQ(state_->list_b.count, 128);
}

TEST_F(RippleTest, RoundResetClearsOnlyOutsideRainMode)
{
    const float point[3] = {1.0f, 0.0f, 1.0f};
    for (int32_t stage : {4, 15}) {
        TaskEffectRipple task;
        task.pre_init(stage);
        ASSERT_TRUE(task.init());
        // A point 0.04 above the surface is still near enough for the call without a tolerance.
        const float at[3] = {point[0], state_->water_height + 0.04f, point[2]};
        ripple_add_emit(at, 2.0f);           // clamped to 1
        // The point is at height 0 and the water at 0.02 or 0.1, so a tolerance of 0.01 misses it,
        // while 1.0 in the next call reaches it.
        ripple_add_emit_near(point, 0.5f, 0.01f);  // too far from the surface
        ripple_add_emit_near(point, 0.5f, 1.0f);
        ASSERT_EQ(state_->list_d.count, 2);
        EXPECT_EQ(state_->list_d.colors[0], 255u);
        // 0.5 x 255 = 127.5, cut to 127.
        EXPECT_EQ(state_->list_d.colors[1], 127u);
        EXPECT_FLOAT_EQ(state_->list_d.positions[0], state_->scale);
        task.round_reset();
        EXPECT_EQ(state_->list_d.count, stage == 15 ? 2 : 0) << stage;
        task.dest();
    }
}

TEST_F(RippleTest, TheFieldIndexRotatesAndTheFieldIsPublishedEveryFrame)
{
    ripple_setup(state_, 4);
    // Three fields take turns, so the fourth update is back at the first texture.
    const int32_t expected[] = {5, 6, 7, 5};
    for (int32_t published : expected) {
        // Set by hand, since no control step runs here. The pass moves on to the next field only
        // when this is set, and then clears it.
        state_->updated = 1;
        ripple_pass(state_);
        EXPECT_EQ(ripple_published_texture(state_), published);
        EXPECT_EQ(state_->updated, 0);
    }
    const int32_t index = state_->field_index;
    ripple_pass(state_);  // no update: the same field again
    EXPECT_EQ(state_->field_index, index);
    ripple_setup(state_, 15);
    state_->updated = 1;
    ripple_pass(state_);
    EXPECT_EQ(ripple_published_texture(state_), 2);
}

// --- particle effect ---

class ParticleEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(water_.start());
        pieces_ = particle_effect_get_state();
    }
    void TearDown() override
    {
        // One test has already called dest by this point and others still hold a pool, so dest has
        // to cope with both.
        task_.dest();
        water_.close();
    }
    int live_of_kind(int32_t kind) const
    {
        int n = 0;
        // Looks at live in every slot, so the result does not depend on where in the pool the
        // pieces sit.
        for (int32_t i = 0; i < kParticlePieceCount; ++i) n += pieces_->pool[i].live && pieces_->pool[i].kind == kind;
        return n;
    }

    WaterFighters water_;
    TaskEffectParticle task_;
    ParticleEffectState* pieces_ = nullptr;
};

TEST_F(ParticleEffectTest, KindOneIsPaperAnythingElseGlows)
{
    task_.pre_init(0);
    ASSERT_TRUE(task_.init());
    ASSERT_NE(pieces_->pool, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float kind;
        int32_t expected;
    } cases[] = {{1.0f, 1}, {2.0f, 2}, {0.5f, 2}, {nan, 2}};
    // Only an exact 1 is paper. NaN compares unequal to every number, so it ends up with the glow
    // pieces, as 0.5 does.
    for (const auto& c : cases) {
        // Empties the pool, so the four new pieces are found in slots 0 to 3.
        task_.round_reset();
        const ParticleSpawn record = {c.kind, 4.0f, 1.5f, {1.0f, 2.0f, 3.0f}, 2.0f};
        task_.spawn(1, &record);
        task_.spawn(2, &record);  // only kind 1 carries a record
        ASSERT_EQ(pieces_->live_count, 4);
        for (int32_t i = 0; i < 4; ++i) {
            const ParticlePiece& p = pieces_->pool[i];
            EXPECT_EQ(p.kind, c.expected);
            EXPECT_EQ(p.position[1], 2.0f);
            EXPECT_EQ(p.size, 1.5f);
            // Ten times the last value of the record: 2 x 10 = 20.
            EXPECT_EQ(p.spin[2], 20.0f);
            if (c.expected == 1) {
                EXPECT_EQ(p.life, 10.0f);
                EXPECT_EQ(p.velocity[1], 0.0f);
                EXPECT_EQ(p.color[3], 1.0f);
                EXPECT_LE(p.color[0], 1.0f);
            } else {
                EXPECT_EQ(p.life, 8.0f);
                EXPECT_EQ(p.color[0], 5.0f);
                EXPECT_EQ(p.color[1], 4.5f);
            }
        }
    }
}

TEST_F(ParticleEffectTest, CountsAreClampedAndAFullPoolDropsTheRest)
{
    task_.pre_init(0);
    ASSERT_TRUE(task_.init());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.5 is cut to 0. NaN and -1e30 have no int value and converting them directly is undefined
    // in C++, so the count has to be limited while it is still a float.
    for (float count : {-3.0f, nan, -1e30f, 0.5f}) {
        const ParticleSpawn record = {1.0f, count, 1.0f, {0.0f, 1.0f, 0.0f}, 1.0f};
        task_.spawn(1, &record);
        EXPECT_EQ(pieces_->live_count, 0) << count;
    }
    const ParticleSpawn many = {2.0f, 1e30f, 1.0f, {0.0f, 1.0f, 0.0f}, 1.0f};
    task_.spawn(1, &many);
    EXPECT_EQ(pieces_->live_count, 1024);
    const ParticleSpawn more = {1.0f, 10.0f, 1.0f, {0.0f, 1.0f, 0.0f}, 1.0f};
    task_.spawn(1, &more);
    EXPECT_EQ(pieces_->live_count, 1024);
    // No paper piece got in: a full pool keeps its glow pieces instead of replacing them.
    EXPECT_EQ(live_of_kind(1), 0);
    // Two faces of three vertices for each piece: 1024 x 6 = 6144.
    EXPECT_EQ(particle_effect_build_vertices(), 1024 * 6);
    // Both faces of a piece: the second three vertices carry the negated normal.
    const ParticleVertex* v = pieces_->vertices;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[3].normal[k], -v[0].normal[k]);
    EXPECT_EQ(v[0].normal[0], pieces_->pool[0].normal[0]);
    const float side = std::hypot(v[0].position[0] - v[1].position[0], v[0].position[1] - v[1].position[1],
                                  v[0].position[2] - v[1].position[2]);
    EXPECT_NEAR(side, 0.025f, 1e-6f);
}

TEST_F(ParticleEffectTest, APieceDiesBelowTheFloorWhateverItsLife)
{
    task_.pre_init(0);
    ASSERT_TRUE(task_.init());
    // So close to the floor that the first step carries it below, with nearly all of its ten
    // seconds left.
    const ParticleSpawn record = {1.0f, 1.0f, 1.0f, {0.0f, 0.0005f, 0.0f}, 0.0f};
    task_.spawn(1, &record);
    ASSERT_EQ(pieces_->live_count, 1);
    ASSERT_EQ(pieces_->pool[0].life, 10.0f);
    task_.ctrl();
    EXPECT_EQ(pieces_->live_count, 0);
    EXPECT_EQ(pieces_->pool[0].live, 0);
    // Up high it lives out its ten seconds.
    const ParticleSpawn high = {1.0f, 1.0f, 1.0f, {0.0f, 1000.0f, 0.0f}, 0.0f};
    task_.spawn(1, &high);
    // Ten seconds at 60 frames are 600. The piece must still live after 599, and the two frames
    // that follow allow for rounding in the summed frame times.
    for (int f = 0; f < 599; ++f) task_.ctrl();
    EXPECT_EQ(pieces_->live_count, 1);
    for (int f = 0; f < 2; ++f) task_.ctrl();
    EXPECT_EQ(pieces_->live_count, 0);
}

TEST_F(ParticleEffectTest, StageSixteensWindIsGoneAfterTheRoundReset)
{
    task_.pre_init(16);
    ASSERT_TRUE(task_.init());
    EXPECT_EQ(pieces_->wind[0], 10.0f);
    EXPECT_EQ(pieces_->wind[2], 0.5f);
    const ParticleSpawn record = {1.0f, 1.0f, 1.0f, {0.0f, 100.0f, 0.0f}, 0.0f};
    task_.spawn(1, &record);
    task_.ctrl();
    EXPECT_GT(pieces_->pool[0].velocity[0], 0.0f);  // blown along x
    task_.round_reset();
    EXPECT_EQ(pieces_->wind[0], 0.0f);
    EXPECT_EQ(pieces_->live_count, 0);
    task_.spawn(1, &record);
    task_.ctrl();
    // The same record gained speed along x before the reset, so an exact 0 shows that the wind is
    // gone.
    EXPECT_EQ(pieces_->pool[0].velocity[0], 0.0f);
    task_.dest();
    EXPECT_EQ(pieces_->pool, nullptr);
    task_.round_reset();  // no pool: nothing is made
    EXPECT_EQ(pieces_->pool, nullptr);
    // With no pool, spawn and ctrl must do nothing, and the vertex count stays 0.
    task_.spawn(1, &record);
    task_.ctrl();
    EXPECT_EQ(particle_effect_build_vertices(), 0);
}

TEST_F(ParticleEffectTest, StageThirteensStreamRunsOnlyInTheAllowedPhases)
{
    TaskGameVs* vs = get_game_vs();
    ASSERT_NE(vs, nullptr);
    // The match state is shared beyond this test, so its value is kept and put back at the end.
    const int32_t saved = vs->state;
    task_.pre_init(13);
    ASSERT_TRUE(task_.init());
    const struct {
        int32_t phase;
        int32_t spawned;
    } cases[] = {{8, 3}, {3, 0}, {11, 0}, {16, 0}, {6, 3}, {20, 3}};
    // Phases 3, 11 and 16 hold the stream back; the other three let it add three pieces.
    for (const auto& c : cases) {
        vs->state = c.phase;
        task_.round_reset();
        // The stream adds pieces on every second step, so counting from 0 makes the first step
        // quiet and the second one spawn.
        task_.counter = 0;
        task_.ctrl();
        EXPECT_EQ(pieces_->live_count, 0) << c.phase;  // every second frame
        task_.ctrl();
        EXPECT_EQ(pieces_->live_count, c.spawned) << c.phase;
        EXPECT_EQ(live_of_kind(2), c.spawned);
        for (int32_t i = 0; i < pieces_->live_count; ++i) {
            const float* p = pieces_->pool[i].position;
            // Height is left out: the pieces appear in a ring 29 to 41 from the centre in the
            // ground plane.
            const float d = std::hypot(p[0], p[2]);
            EXPECT_GE(d, 29.0f);
            EXPECT_LE(d, 41.0f);
        }
    }
    vs->state = saved;
}

// --- both water stages through the effect manager ---

class WaterStageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(water_.start()); }
    void TearDown() override
    {
        effect_end_stage();
        // A true result means that work is left, and running a frame lets the tasks end. The limit
        // of 10 keeps a release that does not finish from hanging the test.
        for (int i = 0; i < 10 && effect_release_stage(); ++i) WaterFighters::run(1);
        water_.close();
    }
    WaterFighters water_;
};

TEST_F(WaterStageTest, StagesFourAndFifteenStartAndReleaseTheirEffects)
{
    const struct {
        int32_t stage;
        float height;
    } cases[] = {{4, 0.02f}, {15, 0.1f}};
    for (const auto& c : cases) {
        effect_request_stage(c.stage);
        // Runs a frame for as long as the manager has work, at most 20 times. The assert below
        // then tells a finished start from one that ran out of tries.
        for (int i = 0; i < 20 && effect_manager_ctrl(); ++i) WaterFighters::run(1);
        ASSERT_EQ(get_effect_manager()->state, EFFECT_MANAGER_RUNNING);
        const std::string log = MotionRoot::output();
        for (const char* line : {"TaskEffectSplash::pre_init()\n", "TaskEffectSplash::init()\n", "TaskEffectRipple::init()\n"})
            EXPECT_NE(log.find(line), std::string::npos) << line;
        EXPECT_EQ(effect_ripple_get_water_level(), c.height);
        ASSERT_NE(get_particle_system(), nullptr);
        EXPECT_EQ(get_particle_system()->stage, c.stage);
        WaterFighters::run(5);
        EXPECT_EQ(ripple_get_state()->updated, 1);  // set by the ripple's control step
        effect_round_reset_all();
        effect_clear_all();
        effect_end_stage();
        for (int i = 0; i < 10 && effect_release_stage(); ++i) WaterFighters::run(1);
        EXPECT_EQ(get_effect_manager()->state, EFFECT_MANAGER_IDLE);
        EXPECT_EQ(effect_ripple_get_water_level(), -1001.0f);
        EXPECT_EQ(get_particle_system(), nullptr);
        EXPECT_EQ(particle_effect_get_state()->pool, nullptr);
        // Read again, because the copy in log was taken before the effects were released.
        const std::string end = MotionRoot::output();
        EXPECT_NE(end.find("TaskEffectRipple::dest()\n"), std::string::npos);
        EXPECT_NE(end.find("TaskEffectSplash::dest()\n"), std::string::npos);
    }
}

}  // namespace
