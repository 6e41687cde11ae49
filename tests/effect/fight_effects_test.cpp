// The fight effects on the module started in-process: hit flash and sparks, stage scenes, down
// and move scenes, breath and poison puffs, the ring-out splash, walls, thunder and wetness. The
// authored scenes are not there yet, so every handle is invalid: the tests follow the effects'
// own decisions (handles taken, matrices, timers, levels, stamps) and the sounds they queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/effect/fog.h"
#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage_sound.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "host/host_media.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/random_stream.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/field_coli_writer.h"
#include "tools/datagen/skeleton_writers.h"

namespace {

// The fighter core's record of a landed attack, as hooks 21 and 22 carry it.
HitEvent attack_hit(int32_t kind, float x, float y, float z, int32_t sphere, uint8_t player, float turn)
{
    // Fills the fields the tests vary; the position is the contact point in world axes x, y, z and
    // turn is in degrees.
    HitEvent e;
    e.kind = kind;
    e.contact_point[0] = x;
    e.contact_point[1] = y;
    e.contact_point[2] = z;
    e.contact_sphere = sphere;
    e.player = player;
    e.turn_degrees = turn;
    return e;
}

// Drives the effect tasks of the shared set by hand: open runs pre_init and init, step calls ctrl
// without the task manager, and hook_call delivers the game's events to whatever the open tasks
// have registered. The tasks belong to the set and outlive a test, so each opened one must get its
// dest before the next test starts from it.
class FightEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        root_.put("rom/bone_data.bin", datagen::fighter_bone_data());
        // The files and the media have to be in place before start, which brings the module up on
        // them.
        root_.root().put_under_root("kovra_media/.keep", {});
        root_.set_media(&media_);
        ASSERT_TRUE(root_.start());
        init_sound();
        kill_all_tasks();
        for (int i = 0; i < 3; ++i) ctrl_task();
        set_ = get_effect_task_set();
        ASSERT_NE(set_, nullptr);
        MotionRoot::output();
    }
    void TearDown() override
    {
        // Tasks a test has closed itself are no longer in the list, so none gets a second dest.
        // The fighters go last and need a few frames for their tasks to end.
        for (TaskEffect* t : started_) t->dest();
        field_coli_unload();
        if (RobManagement* robs = get_rob_management()) {
            robs->close_rob_tasks();
            for (int i = 0; i < 4; ++i) ctrl_task();
        }
    }
    // pre_init and init of an effect task, as the manager and the task manager run them.
    template <class T>
    T& open(T& task, int32_t stage)
    {
        // Returns the same object it was given, so a test may open it again for another stage once
        // close has taken it off the list.
        task.pre_init(stage);
        EXPECT_TRUE(task.init()) << stage;
        started_.push_back(&task);
        return task;
    }
    // Only for a task that open has listed: with an unlisted one find returns the end, and erasing
    // the end is undefined.
    void close(TaskEffect& task)
    {
        task.dest();
        started_.erase(std::find(started_.begin(), started_.end(), &task));
    }
    // Calls ctrl directly, so n steps are n frames for this task alone; no other task, file load
    // or frame timer moves on.
    template <class T>
    static void step(T& task, int n)
    {
        for (int i = 0; i < n; ++i) task.ctrl();
    }
    // Both fighters entered for a versus match and loaded.
    void enter_fighters(int32_t chara0 = 1, int32_t chara1 = 2)
    {
        // The slots must come out as 0 and 1, because the tests address the fighters by these
        // numbers. A failed assertion leaves this helper only; the calling test goes on after it.
        RobManagement* robs = get_rob_management();
        RobStartPos entry;
        entry.kind = 0;
        ASSERT_EQ(robs->entry_rob(chara0, &entry, 0), 0);
        ASSERT_EQ(robs->entry_rob(chara1, &entry, 0), 1);
        run(3);
        // Bounded to 40 frames, so that a loader that stays busy ends in the assertions below.
        for (int i = 0; i < 40 && TaskRobLoad::is_busy(); ++i) run(1);
        run(8);  // the loader waits for the control files too
        ASSERT_NE(robs->get_rob(0), nullptr);
        ASSERT_NE(robs->get_rob(1), nullptr);
    }
    // The fighter skeleton on a fighter's motion, so that its bones have matrices.
    static Motion* skeleton_of(int32_t slot)
    {
        // The bone data has to be loaded before a skeleton is selected from it. The result is null
        // when the slot has no motion, so callers that use the pointer check it first.
        request_load_bone_data();
        MotionRoot::settle([] { return check_bone_data_loaded(); });
        Motion* motion = get_rob_management()->get_motion(slot);
        if (motion) motion->select_skeleton(kFighterSkeleton);
        return motion;
    }
    static void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            frame_timer_begin();
            ctrl_task();
            frame_timer_end();
            // Lets pending file work finish within the frame, so that load times do not depend on
            // the speed of the disk.
            MotionRoot::settle_files();
        }
    }
    static std::vector<std::string> queued_cues()
    {
        // Lists the cue names of the request slots in slot order and skips empty slots. Nothing
        // here removes a request, so later checks in a test compare the last cue or the count.
        std::vector<std::string> cues;
        for (const SoundRequestSlot& r : get_sound_system()->requests)
            if (!r.cue.empty()) cues.push_back(r.cue);
        return cues;
    }
    // Loads a stage collision file through the file layer, as the stage task does.
    void load_field(const datagen::FieldColiFileIn& file)
    {
        // The image is put under the path before the load is requested, and the settle call waits
        // on the same check that completes the load.
        const char* path = "rom/TEST_COLI.bin";
        root_.put(path, datagen::field_coli_image(file));
        field_coli_request_load(path);
        MotionRoot::settle([] { return field_coli_check_loaded(); });
        ASSERT_TRUE(field_coli_is_loaded());
    }

    // Members are destroyed in reverse order, so being declared before root_ is what keeps the
    // media alive until the module has gone.
    HostMedia media_;  // outlives the module
    MotionRoot root_;
    EffectTaskSet* set_ = nullptr;
    std::vector<TaskEffect*> started_;
};

// --- hit ---

TEST_F(FightEffectTest, HitKindTable)
{
    struct Case {
        int32_t kind;
        bool shows;
        int32_t spark, color;
    };
    // The cases sit at the edges of the table: 0 and below show nothing, 14 is the last of the
    // small kinds tested that shows, 15 and 21 show nothing, and 22 and 400 both fall to spark 0
    // with colour 1.
    const Case cases[] = {{-3, false, 0, 0}, {0, false, 0, 0},  {1, true, 1, 1},   {3, true, 2, 5},   {5, true, 1, 8},
                          {7, true, 2, 8},   {9, true, 1, 8},   {10, true, 1, 1},  {11, true, 1, 6},  {14, true, 2, 4},
                          {15, false, 0, 0}, {21, false, 0, 0}, {22, true, 0, 1},  {400, true, 0, 1}};
    TaskEffectHit& hit = open(set_->hit, 3);
    for (const Case& c : cases) {
        int32_t spark = -1, color = -1;
        EXPECT_EQ(hit_kind_effect(c.kind, &spark, &color), c.shows) << c.kind;
        if (c.shows) {
            EXPECT_EQ(spark, c.spark) << c.kind;
            EXPECT_EQ(color, c.color) << c.kind;
        }
        // The same through the hook: only spark kind 2 takes a scene handle.
        hit.flash_color = 0;
        // Cleared for each case, because a handle taken by an earlier one would otherwise carry
        // over. A hit of spark kind 2 then moves it from 0 to 1.
        hit.next_scene = 0;
        HitEvent r = attack_hit(c.kind, 1.0f, 2.0f, 3.0f, 4, 0, 20.0f);
        hook_call(21, &r);
        EXPECT_EQ(hit.flash_color, c.shows ? c.color : 0) << c.kind;
        EXPECT_EQ(hit.next_scene, c.shows && c.spark == 2 ? 1 : 0) << c.kind;
        if (c.shows) {
            EXPECT_EQ(hit.flash_timer, 20);
        }
    }
    EXPECT_EQ(hit_spark_live_count(), 0);  // attack hits emit no burst of their own
}

TEST_F(FightEffectTest, HitSceneHandlesAlternateAndTheSceneMatrixFollowsPitchAndYaw)
{
    TaskEffectHit& hit = open(set_->hit, 3);
    HitEvent r = attack_hit(2, 0.0f, 1.0f, 0.0f, 0, 0, 0.0f);
    std::vector<int32_t> taken;
    for (int i = 0; i < 3; ++i) {
        // Read before the event, so the list holds the handle each hit takes. With two handles,
        // three hits take 0, 1 and 0, and the next would be 1 until clear sets it back to 0.
        taken.push_back(hit.next_scene);
        hook_call(22, &r);  // the short replay's copy
    }
    EXPECT_EQ(taken, (std::vector<int32_t>{0, 1, 0}));
    hit.clear();
    EXPECT_EQ(hit.next_scene, 0);

    float m[16];
    const float at[3] = {1.0f, 2.0f, 3.0f};
    // The matrix is stored by rows, with the position in elements 3, 7 and 11.
    hit_spark_scene_matrix(m, at, 0.0f, 90.0f);
    EXPECT_FLOAT_EQ(m[3], 1.0f);
    EXPECT_FLOAT_EQ(m[7], 2.0f);
    EXPECT_FLOAT_EQ(m[11], 3.0f);
    // A quarter turn about y takes the x axis to -z.
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[8], -1.0f, 1e-6f);
    // The side follows the sign of the first angle minus the second, brought into half a turn: 10
    // gives side 0, -10 gives side 1.
    EXPECT_EQ(hit_spark_scene_side(10.0f, 0.0f), 0);
    EXPECT_EQ(hit_spark_scene_side(-10.0f, 0.0f), 1);
    EXPECT_EQ(hit_spark_scene_side(170.0f, -170.0f), 1);  // 340 degrees wraps to -20
}

TEST_F(FightEffectTest, HitFlashFadesFromTwiceTheColourThenTurnsBlack)
{
    TaskEffectHit& hit = open(set_->hit, 3);
    EffectMotionCommandRecord r{3, {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f};  // colour 5
    hook_call(20, &r);
    ASSERT_EQ(hit.flash_color, 5);
    std::vector<float> red;
    // Takes 21 samples, each before its step: the timer reads 20 first and 0 last. Red is 1.5 x 2
    // x timer / 20, so it loses 0.15 a frame, while alpha stays 1 until the timer is 0.
    for (int i = 0; i <= 20; ++i) {
        float d[4];
        hit_flash_diffuse(hit.flash_color, hit.flash_timer, d);
        red.push_back(d[0]);
        EXPECT_FLOAT_EQ(d[3], hit.flash_timer ? 1.0f : 0.0f);
        hit.ctrl();
    }
    EXPECT_FLOAT_EQ(red[0], 3.0f);  // 1.5 x 2
    EXPECT_FLOAT_EQ(red[10], 1.5f);
    EXPECT_FLOAT_EQ(red[19], 0.15f);
    EXPECT_FLOAT_EQ(red[20], 0.0f);
    EXPECT_EQ(hit.flash_color, 0);  // the frame after the timer ran out
    // A clear lets a running flash end on the next frame.
    hook_call(20, &r);
    // After the clear the first step brings the timer to 0 with the colour still set, and the
    // second step drops the colour.
    hit.clear();
    hit.ctrl();
    EXPECT_EQ(hit.flash_timer, 0);
    EXPECT_EQ(hit.flash_color, 5);
    hit.ctrl();
    EXPECT_EQ(hit.flash_color, 0);
}

TEST_F(FightEffectTest, SparksBurstFallAndDieBelowTheFloorLine)
{
    TaskEffectHit& hit = open(set_->hit, 3);
    // Six draws of stream 0 per spark, in the order the burst takes them.
    random_seed(77, 0);
    // Three sparks take 3 x 6 = 18 draws. The draw after the burst must equal the nineteenth draw
    // of a stream seeded alike, which also shows that the burst uses no other number of draws.
    hit_spark_emit(3, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    const uint32_t after = random_u32(0);
    random_seed(77, 0);
    for (int i = 0; i < 18; ++i) random_u32(0);
    EXPECT_EQ(random_u32(0), after);
    EXPECT_EQ(hit_spark_live_count(), 3);
    const HitSpark& s = hit_spark_pool()[0];
    EXPECT_GE(s.life, 0.4f);
    EXPECT_LT(s.life, 1.0f);
    EXPECT_FLOAT_EQ(s.color[0], 0.4f);
    // Only bounds are checked for life, spin and velocity, since they depend on the random draws;
    // the colour is fixed for this kind of burst.
    EXPECT_GE(s.spin[0], 1.0f);
    // Base velocity of angle 0 without direction: 2.5 along x.
    EXPECT_NEAR(s.velocity[0], 2.5f, 0.8f);

    hit.ctrl();
    EXPECT_EQ(hit_spark_live_count(), 3);
    hit.clear();
    EXPECT_EQ(hit_spark_live_count(), 0);
    // Born under the floor line: dead on the first step, life or not.
    hit_spark_emit(10, 0.0f, -5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(hit_spark_live_count(), 10);
    hit.ctrl();
    EXPECT_EQ(hit_spark_live_count(), 0);
    // The motion command and the authored spawn burst 80 each; the pool keeps the newest 256.
    EffectMotionCommandRecord r{1, {0.0f, 3.0f, 0.0f}, 0.0f, 0.0f};
    // The counts tell the sources apart: the command gives 80, spawn 1 brings it to 160, and spawn
    // 2 adds no spark. Two more commands would make 320, but the pool stops at 256.
    const EffectHitSpawnRecord spawn{{0.0f, 3.0f, 0.0f}, 0.0f, 0.0f};
    hook_call(20, &r);
    EXPECT_EQ(hit_spark_live_count(), 80);
    hit.spawn(1, &spawn);
    hit.spawn(2, &spawn);
    EXPECT_EQ(hit_spark_live_count(), 160);
    EXPECT_EQ(hit.flash_color, 1);  // only the command flashes
    hook_call(20, &r);
    hook_call(20, &r);
    EXPECT_EQ(hit_spark_live_count(), 256);
    hit_spark_draw();
    // Every spark has died after its longest life.
    step(hit, 61);
    EXPECT_EQ(hit_spark_live_count(), 0);
    close(hit);
    EXPECT_EQ(hit_spark_pool(), nullptr);
}

TEST_F(FightEffectTest, TrailsEmitTwentyFourDownToFourOnlyForAFighterSlot)
{
    TaskEffectHit& hit = open(set_->hit, 3);
    HitEvent r = attack_hit(2, 0.0f, 1.0f, 0.0f, 3, 0, 0.0f);
    // The trail follows a bone of the struck fighter, so the event is ignored until a fighter is
    // entered in the slot it names.
    hook_call(21, &r);  // no fighter yet: no trail
    EXPECT_EQ(hit.trails[0].frames, 0);
    enter_fighters();
    r.player = 5;  // neither fighter
    hook_call(21, &r);
    EXPECT_EQ(hit.trails[0].frames, 0);
    EXPECT_EQ(hit.trails[1].frames, 0);
    r.player = 1;
    hook_call(21, &r);
    hit.clear();  // sparks of the fighters' own events go; the trail stays
    // A fresh trail has 6 frames to run and remembers the contact sphere of the event, 3 here.
    // With a turn of 0 degrees its angle is 90 degrees, kept in radians.
    EXPECT_EQ(hit.trails[1].frames, 6);
    EXPECT_EQ(hit.trails[1].point, 3);
    EXPECT_FLOAT_EQ(hit.trails[1].angle, 90.0f * 0.017453292f);
    // Each spark takes six draws of stream 0: the draws of a frame count its sparks.
    std::vector<int32_t> emitted;
    for (int i = 0; i < 7; ++i) {
        // Counts the sparks of one frame through the random stream: seed, step, note the next
        // number, then seed again and count the draws until that number comes up. 24 sparks are
        // 144 draws, and 144 / 6 gives 24 back. The limit of 1000 ends the search if the number
        // never appears.
        random_seed(3, 0);
        hit.ctrl();
        const uint32_t next = random_u32(0);
        random_seed(3, 0);
        int32_t draws = 0;
        while (random_u32(0) != next && draws < 1000) ++draws;
        emitted.push_back(draws / 6);
    }
    // Each frame emits four fewer than the one before, and the seventh finds the trail used up.
    EXPECT_EQ(emitted, (std::vector<int32_t>{24, 20, 16, 12, 8, 4, 0}));
}

// --- down and move ---

TEST_F(FightEffectTest, DownScenesTakeTheHandlesInTurnAndMoveScenesByKind)
{
    TaskEffectDown& down = open(set_->down, 4);
    EXPECT_EQ(down.uid, 1169);
    EffectDownRecord r{0, {1.0f, 0.0f, 2.0f}};
    std::vector<int32_t> taken;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(down.next_handle);
        // Both hooks, 0 and 1, draw on the same pair of handles, so mixing them does not disturb
        // the turn. After three events handle 1 is next, and the direct spawn below takes it and
        // leads back to 0.
        hook_call(i == 1 ? 1 : 0, &r);
    }
    EXPECT_EQ(taken, (std::vector<int32_t>{0, 1, 0}));
    const float at[3] = {0.0f, 0.0f, 0.0f};
    down.spawn(1, at);
    EXPECT_EQ(down.next_handle, 0);
    down.clear();
    close(down);
    // A stage without a scene ignores everything.
    TaskEffectDown& none = open(set_->down, 30);
    EXPECT_EQ(none.uid, -1);
    hook_call(0, &r);
    EXPECT_EQ(none.next_handle, 0);
    EXPECT_EQ(effect_move_uid(7), 3018);
    EXPECT_EQ(effect_down_uid(41), -1);

    float turned[16], given[16];
    const float p[3] = {1.0f, 0.5f, -2.0f};
    // Kind 6 turns the scene by half a turn more than kind 4: 30 degrees for kind 6 equals 30 +
    // 180 = 210 degrees for kind 4.
    ASSERT_TRUE(effect_move_matrix(turned, 6, p, 30.0f));
    ASSERT_TRUE(effect_move_matrix(given, 4, p, 210.0f));
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(turned[i], given[i]) << i;
    EXPECT_FLOAT_EQ(turned[3], 1.0f);
    EXPECT_FLOAT_EQ(turned[11], -2.0f);
    // These kinds have no matrix, so the function returns false for them, as it does for numbers
    // outside the table.
    for (int32_t kind : {0, 1, 2, 7, 12, -1}) EXPECT_FALSE(effect_move_matrix(turned, kind, p, 0.0f)) << kind;
}

// --- breath and poison ---

TEST_F(FightEffectTest, BreathPuffsComeAtTwoPointTwoSecondsThenEveryTwoPointThree)
{
    TaskEffectBreath& breath = open(set_->breath, 16);
    EXPECT_NE(MotionRoot::output().find("TaskEffectBreath::init()\n"), std::string::npos);
    ASSERT_NE(breath_get_puff(0, 1), nullptr);
    // The start times are staggered so that the puffs do not come together: 0.1 s for each puff
    // and 0.3 s for the second fighter. Fighter 1, puff 5 gives 0.3 + 0.5 = 0.8.
    EXPECT_FLOAT_EQ(breath_get_puff(0, 1)->timer, 0.1f);
    EXPECT_FLOAT_EQ(breath_get_puff(1, 0)->timer, 0.3f);
    EXPECT_FLOAT_EQ(breath_get_puff(1, 5)->timer, 0.8f);
    for (auto [f, p] : {std::pair{2, 0}, {-1, 0}, {0, 12}, {0, -1}}) EXPECT_EQ(breath_get_puff(f, p), nullptr);
    EXPECT_EQ(breath_get_enable(), 1);

    std::vector<int> restarts;
    float last = breath_get_puff(0, 1)->timer;
    for (int frame = 1; frame <= 420; ++frame) {
        breath.ctrl();
        const float t = breath_get_puff(0, 1)->timer;
        // The timer rises from frame to frame, so a drop marks the frame of a restart. Starting at
        // 0.1 it reaches the period of 2.3 s after 2.2 s, or 132 frames, and then every 138; the
        // third restart falls near frame 408, inside the 420 run here.
        if (t < last) restarts.push_back(frame);
        last = t;
    }
    ASSERT_EQ(restarts.size(), 3u);
    EXPECT_NEAR(restarts[0], 132, 1);  // 2.2 s
    EXPECT_NEAR(restarts[1] - restarts[0], 138, 1);  // 2.3 s
    EXPECT_NEAR(restarts[2] - restarts[1], 138, 1);
    // Switched off, nothing moves.
    breath_set_enable(0);
    EXPECT_EQ(breath_get_enable(), 0);
    const float held = breath_get_puff(0, 1)->timer;
    step(breath, 30);
    EXPECT_FLOAT_EQ(breath_get_puff(0, 1)->timer, held);
    close(breath);
    EXPECT_EQ(breath_get_puff(0, 0), nullptr);
    EXPECT_EQ(breath_get_enable(), 0);
    EXPECT_NE(MotionRoot::output().find("TaskEffectBreath::dest()\n"), std::string::npos);
}

TEST_F(FightEffectTest, BreathIsReleasedFromTheBoneExceptForCharacterTwenty)
{
    TaskEffectBreath& breath = open(set_->breath, 21);
    // Character 20 goes to slot 0 and another character to slot 1, so that both results come from
    // the same run.
    enter_fighters(20, 4);
    // Without a skeleton there is no bone matrix: nothing is released.
    float pos[3], axis[3];
    EXPECT_FALSE(effect_rob_bone(1, 38, pos, axis));
    breath.release_puff(*breath_get_puff(1, 0));
    EXPECT_EQ(breath_get_puff(1, 0)->velocity[1], 0.0f);
    skeleton_of(0);
    skeleton_of(1);
    // With skeletons selected the bone can be read, so from here a puff that keeps a zero velocity
    // was held back by the character and not by a missing matrix.
    ASSERT_TRUE(effect_rob_bone(1, 38, pos, axis));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 6; ++j) breath.release_puff(*breath_get_puff(i, j));
    const BreathPuff& none = *breath_get_puff(0, 0);
    EXPECT_EQ(none.velocity[0], 0.0f);
    EXPECT_EQ(none.velocity[1], 0.0f);
    const BreathPuff& puff = *breath_get_puff(1, 0);
    EXPECT_NE(puff.velocity[0] + puff.velocity[1] + puff.velocity[2], 0.0f);
}

TEST_F(FightEffectTest, PoisonBurstsRestartAndIgnoreOtherSlots)
{
    TaskEffectPoison& poison = open(set_->poison, 13);
    int32_t slot = 0;
    // The event carries a pointer to the slot number. A started burst has its timer at 0 and puff
    // 0 next, while -1 in both fields means that no burst is running.
    hook_call(42, &slot);
    EXPECT_FLOAT_EQ(poison.burst_timer[0], 0.0f);
    EXPECT_EQ(poison.next_puff[0], 0);
    step(poison, 5);  // steps 0 to 2 are out by 0.066 s
    EXPECT_EQ(poison.next_puff[0], 3);
    hook_call(42, &slot);  // a second event within the burst starts it again
    EXPECT_EQ(poison.next_puff[0], 0);
    step(poison, 1);
    EXPECT_EQ(poison.next_puff[0], 1);
    // Together with the step above this makes 15 frames, or 0.25 s, by which time the last puff is
    // out and the burst has gone back to idle.
    step(poison, 14);
    EXPECT_EQ(poison.next_puff[0], -1);
    EXPECT_FLOAT_EQ(poison.burst_timer[0], -1.0f);
    // Each number goes in through the hook and through the function, since both must check the
    // range before they index the two slots.
    for (int32_t other : {2, -1, 1000}) {
        hook_call(42, &other);
        poison_start(other);
    }
    EXPECT_EQ(poison.next_puff[1], -1);
    poison_start(1);
    EXPECT_EQ(poison.next_puff[1], 0);
    poison.clear();
    EXPECT_EQ(poison.next_puff[1], -1);
    EXPECT_FLOAT_EQ(poison.burst_timer[1], -1.0f);
    close(poison);
    poison_start(0);  // no task: nothing
    // The task object belongs to the set, so its fields can still be read after close.
    EXPECT_EQ(poison.next_puff[0], -1);
}

TEST_F(FightEffectTest, PoisonColourByCharacterAndStage)
{
    struct Case {
        int32_t chara, stage;
        float r, g, b;
    };
    // Character 16 is green on stage 13 but red on 12 and 21, character 3 is orange on stage 9 and
    // white on 10, and character 5 gets white.
    const Case cases[] = {{16, 13, 0.0f, 1.0f, 0.0f}, {16, 12, 1.0f, 0.0f, 0.0f}, {16, 21, 1.0f, 0.0f, 0.0f},
                          {3, 9, 1.0f, 0.4f, 0.0f},   {3, 10, 1.0f, 1.0f, 1.0f},  {5, 12, 1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        const float* rgb = poison_color(c.chara, c.stage);
        EXPECT_FLOAT_EQ(rgb[0], c.r) << c.chara << " " << c.stage;
        EXPECT_FLOAT_EQ(rgb[1], c.g) << c.chara << " " << c.stage;
        EXPECT_FLOAT_EQ(rgb[2], c.b) << c.chara << " " << c.stage;
    }
}

// --- ring-out splash ---

TEST_F(FightEffectTest, RingoutTrackersOfTheStageRow)
{
    TaskEffectRingoutSplash& splash = open(set_->ringout_splash, 10);
    ASSERT_EQ(splash.count, 6);
    // Three trackers per fighter: one of kind 0 on bone 0, which carries the landing sound, and
    // two of kind 1 on bone 131 with an empty sound name, so a fall is heard once.
    const int32_t kinds[6] = {0, 1, 1, 0, 1, 1};
    const int32_t bones[6] = {0, 131, 131, 0, 131, 131};
    for (int i = 0; i < 6; ++i) {
        const RingoutSplashTracker& t = splash.trackers[i];
        EXPECT_EQ(t.fighter, i / 3);
        EXPECT_EQ(t.kind, kinds[i]);
        EXPECT_EQ(t.bone, bones[i]);
        EXPECT_FLOAT_EQ(t.height_offset, -0.3f);  // stage 10 splashes 0.3 lower
        EXPECT_STREQ(t.sound, kinds[i] == 0 ? "fd_xqv_landing_water" : "");
    }
    EXPECT_FLOAT_EQ(ringout_splash_row(8)->height_offset, 0.0f);
    EXPECT_EQ(ringout_splash_row(11), nullptr);
    // The margin decides here: with x at 8 a margin of 0.5 still counts as in the ring and 0.6
    // does not.
    EXPECT_TRUE(ringout_splash_in_ring(&splash.trackers[0], std::array<float, 3>{8.0f, 0.0f, -8.0f}.data(), 0.5f));
    EXPECT_FALSE(ringout_splash_in_ring(&splash.trackers[0], std::array<float, 3>{8.0f, 0.0f, 0.0f}.data(), 0.6f));
    EXPECT_NE(MotionRoot::output().find("TaskEffectRingoutSplash::init()\n"), std::string::npos);
}

TEST_F(FightEffectTest, RingoutTrackersFireOnlyWhileHeldAndOnceUntilRearmed)
{
    datagen::FieldColiFileIn field;
    // The floor polygon stands for the water surface. It has to lie under x 1, z 1, where the
    // bones are put below.
    field.polygons.push_back(datagen::field_floor(1, 0x2000, 0.0f, 0.0f, 20.0f, -0.5f));
    load_field(field);
    TaskEffectRingoutSplash& splash = open(set_->ringout_splash, 8);
    enter_fighters();
    RobManagement* robs = get_rob_management();
    Motion* motion = skeleton_of(0);
    ASSERT_NE(motion, nullptr);
    MotMat4* root = motion->get_bone_matrix(0);
    MotMat4* body = motion->get_bone_matrix(131);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(body, nullptr);
    // Places a bone without rotation; the position sits in elements 3, 7 and 11 of the matrix.
    auto put = [](MotMat4* m, float y) {
        m->set_identity();
        m->m[3] = 1.0f, m->m[7] = y, m->m[11] = 1.0f;
    };
    auto fired = [&] {
        // Reads the three trackers of fighter 0, in the order root, body, body.
        std::vector<int32_t> f;
        for (int i = 0; i < 3; ++i) f.push_back(splash.trackers[i].triggered);
        return f;
    };
    // The water lies at -0.5: a bone at -0.45 touches it within the trackers' radius of 0.1.
    constexpr float kAbove = 1.0f, kIn = -0.45f;
    // A tracker tests the path from its previous position to the current one, so the bones are
    // first put above the water and one update run to give the path a start.
    put(root, kAbove), put(body, kAbove);
    ringout_splash_update(&splash);
    put(root, kIn), put(body, kIn);
    ringout_splash_update(&splash);  // not held: nothing
    EXPECT_EQ(fired(), (std::vector<int32_t>{0, 0, 0}));
    // Held: the body goes in first, both of its trackers fire together; the root next.
    robs->get_rob(0)->state.results.ring_out = 1;
    // The ring-out result is what makes the fighter count as held; without it the trackers above
    // stayed at 0 although the bones were in the water.
    ASSERT_TRUE(robs->is_rob_busy(0));
    put(root, kAbove), put(body, kIn);
    ringout_splash_update(&splash);
    EXPECT_EQ(fired(), (std::vector<int32_t>{0, 1, 1}));
    put(root, kIn);
    ringout_splash_update(&splash);
    EXPECT_EQ(fired(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(splash.trackers[3].triggered, 0);  // the other fighter is not held
    // Re-armed, the first segment runs from the origin.
    splash.round_reset();
    EXPECT_EQ(fired(), (std::vector<int32_t>{0, 0, 0}));
    // The reset puts the previous positions at the origin. The root then moves from 0 to -0.45,
    // which is 0.05 from the water and within the radius, while the body moves up from 0 to 1 and
    // touches nothing.
    put(root, kIn), put(body, kAbove);
    ringout_splash_update(&splash);
    EXPECT_EQ(fired(), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_FLOAT_EQ(splash.trackers[1].previous[1], kAbove);
    splash.clear();
    EXPECT_FLOAT_EQ(splash.trackers[1].previous[1], 0.0f);
}

// --- wall ---

TEST_F(FightEffectTest, WallHitsBreakThenPlayTheHitSceneWithinReach)
{
    TaskEffectWall& wall = open(set_->wall, 11);
    ASSERT_EQ(wall.wall_count, 28);
    ASSERT_EQ(wall.hit_scene_count, 1);
    float placed[3];
    const float far[3] = {150.0f, 1.0f, 0.0f};
    // A point 150 out has no wall within reach, so there is no scene to play.
    EXPECT_EQ(wall.hit(far, nullptr, placed), nullptr);
    // The walls that can break are the 24 of object 1835055.
    WallEntry* target = nullptr;
    // Keeps the first wall of the breakable object; which of the 24 it is does not matter to the
    // test.
    for (int i = 0; i < wall.wall_count; ++i)
        if (wall.walls[i].wall->object == 1835055 && !target) target = &wall.walls[i];
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->broken_object, 1835056);
    const float* p = target->wall->position;
    // The record hits the wall at its own x and z at height 1, with 640 as its frame stamp. The
    // replay calls below compare their frame with this stamp.
    const EffectWallHitRecord r{{p[0], 1.0f, p[2]}, 0, 0, 0, 640};
    hook_call(23, const_cast<EffectWallHitRecord*>(&r));
    EXPECT_EQ(target->broken, 1);
    EXPECT_EQ(target->stamp, 640);
    EXPECT_EQ(wall.newest_break, target->break_scene);
    // The first hit played the break scene. A second hit on the same wall must find the broken
    // mark and return the hit scene, placed at the height of the hit.
    const WallScene* played = wall.hit(r.position, &r, placed);
    EXPECT_EQ(played, target->hit_scene);  // once broken, the hit scene
    EXPECT_FLOAT_EQ(placed[1], 1.0f);
    // The short replay: seeking before the break mends it, restoring breaks it again.
    wall.replay_seek(600);
    EXPECT_EQ(target->broken, 0);
    EXPECT_EQ(wall.newest_break, nullptr);
    wall.replay_restore();
    EXPECT_EQ(target->broken, 1);
    // 700 lies after the stamp of 640, so the wall stays broken, while 600 lay before it and
    // mended it. The round reset then drops the stamp itself, so no replay can break the wall
    // again.
    wall.replay_seek(700);
    EXPECT_EQ(target->broken, 1);
    wall.round_reset();
    EXPECT_EQ(target->broken, 0);
    EXPECT_EQ(target->stamp, -1);
}

TEST_F(FightEffectTest, WallHitHeightsAndBreakLevels)
{
    TaskEffectWall& wall = open(set_->wall, 13);
    ASSERT_EQ(wall.wall_count, 4);
    ASSERT_EQ(wall.break_count, 4);
    EXPECT_EQ(wall.breaks[1].second_id, 3377);
    EXPECT_EQ(wall.breaks[0].second_id, -1);
    EXPECT_FLOAT_EQ(wall.walls[0].wall->position[0], 6.0f);
    EXPECT_FLOAT_EQ(wall.walls[0].wall->rotation[1], -90.0f);
    EXPECT_FLOAT_EQ(wall.walls[3].wall->position[2], 6.0f);
    float placed[3];
    // The scene is placed at the height of the hit but not below 0.8: a hit at 0.2 is raised to
    // 0.8, and those at 1.5 and 3.0 stay as they are.
    for (auto [height, at] : {std::pair{3.0f, 3.0f}, {0.2f, 0.8f}, {1.5f, 1.5f}}) {
        const float hit[3] = {5.5f, height, 0.0f};
        EXPECT_EQ(wall.hit(hit, nullptr, placed), wall.walls[0].hit_scene) << height;
        EXPECT_FLOAT_EQ(placed[1], at) << height;
        EXPECT_EQ(wall.walls[0].broken, 0);  // no broken object on this stage
    }
    // Break progress: the level rises with its stamp; records out of range change nothing.
    const EffectWallHitRecord rises{{5.5f, 1.0f, 0.0f}, 1, 1, 2, 300};
    // Break 1 goes to level 2 with stamp 300. The stamp of a level is kept at index level - 1, so
    // level 2 writes stamps[1].
    hook_call(24, const_cast<EffectWallHitRecord*>(&rises));
    EXPECT_EQ(wall.breaks[1].level, 2);
    EXPECT_EQ(wall.breaks[1].highest, 2);
    EXPECT_EQ(wall.breaks[1].stamps[1], 300);
    // The first two records name break 4 and break -1 where 0 to 3 exist, the third asks for level
    // 4 where 3 is the highest, and the last has 0 in the field the accepted record sets to 1. A
    // record taken by mistake at level 3 on break 1 would show in stamps[2].
    for (const EffectWallHitRecord& bad : {EffectWallHitRecord{{5.5f, 1.0f, 0.0f}, 1, 4, 3, 9},
                                           EffectWallHitRecord{{5.5f, 1.0f, 0.0f}, 1, -1, 3, 9},
                                           EffectWallHitRecord{{5.5f, 1.0f, 0.0f}, 1, 1, 4, 9},
                                           EffectWallHitRecord{{5.5f, 1.0f, 0.0f}, 0, 1, 3, 9}})
        wall.hit(bad.position, &bad, placed);
    EXPECT_EQ(wall.breaks[1].level, 2);
    EXPECT_EQ(wall.breaks[1].stamps[2], -1);
    const EffectWallHitRecord lower{{5.5f, 1.0f, 0.0f}, 1, 1, 1, 500};
    wall.hit(lower.position, &lower, placed);
    EXPECT_EQ(wall.breaks[1].stamps[0], -1);  // not higher: nothing
    // Seeking before the stamp goes back to the level before it; restoring returns to the highest.
    wall.replay_seek(200);
    // Level 2 was reached at 300, so at frame 200 the break stands one level lower, at 1. The
    // highest level is kept apart from the shown one, which is what lets the restore bring back 2.
    EXPECT_EQ(wall.breaks[1].level, 1);
    wall.replay_restore();
    EXPECT_EQ(wall.breaks[1].level, 2);
    EXPECT_FLOAT_EQ(wall_level_frame(wall.breaks[1], 3), wall.breaks[1].end_frame);
    EXPECT_FLOAT_EQ(wall_level_frame(wall.breaks[1], 0), 0.0f);
    // Mode commands and their state.
    int32_t mode = -1;
    // The lookup by id goes through the manager, which runs no stage here, so the out value keeps
    // its -1. The direct calls on the task below do reach it.
    effect_get_state_by_id(2, 0, &mode);  // not started through the manager: untouched
    EXPECT_EQ(mode, -1);
    wall.command(0, 2);
    wall.get_state(0, &mode);
    EXPECT_EQ(mode, 2);
    wall.command(2, 1);  // no switch on stage 13
    EXPECT_EQ(wall.switch_state, 0);
    wall.disp();
    EXPECT_FLOAT_EQ(wall_alpha(0.0f, 0.0f, 0.0f), 0.15f);
    EXPECT_FLOAT_EQ(wall_alpha(0.0f, 10.0f, 0.0f), 0.2f);
    EXPECT_LT(wall_alpha(1.0f, 0.0f, 0.0f), 0.05f);
}

TEST_F(FightEffectTest, WallsSwitchWithTheirSoundOnStageSixteen)
{
    TaskEffectWall& wall = open(set_->wall, 16);
    // The switch states seen in this test: 2 is off, 4 is on, 1 is on the way to off and 3 on the
    // way to on. A way takes 11 steps, and the state changes at the last of them.
    EXPECT_EQ(wall.switch_state, 2);
    EXPECT_EQ(wall.switch_scenes[0].id, 1931);
    wall.command(2, 0);
    EXPECT_EQ(queued_cues(), std::vector<std::string>{"stg_xq5r_wall_snow_off01"});
    EXPECT_EQ(wall.switch_state, 1);
    step(wall, 10);
    EXPECT_EQ(wall.switch_state, 1);
    step(wall, 1);  // scene B has ended
    EXPECT_EQ(wall.switch_state, 2);
    wall.command(2, 1);
    EXPECT_EQ(queued_cues().back(), "stg_xq5r_wall_snow_on01");
    EXPECT_EQ(wall.switch_state, 3);
    step(wall, 11);
    EXPECT_EQ(wall.switch_state, 4);
    // The count is taken before the direct switch so that a cue queued by it would show.
    const size_t cues = queued_cues().size();
    wall.command(2, 2);  // straight to off, without a sound
    EXPECT_EQ(wall.switch_state, 2);
    EXPECT_EQ(wall.switch_countdown, 0);
    EXPECT_EQ(queued_cues().size(), cues);
    // Round start takes the field's state: nothing switched, state byte 0 -> on.
    hook_call(5, nullptr);
    EXPECT_EQ(wall.switch_state, 4);
    // A hit on a switching stage shakes the wall.
    const float at[3] = {5.5f, 1.0f, 0.0f};
    float placed[3];
    wall.hit(at, nullptr, placed);
    EXPECT_FLOAT_EQ(wall.walls[0].shake, 60.0f);
}

TEST_F(FightEffectTest, WallRoundStartTakesTheBreakLevelsOfTheField)
{
    TaskEffectWall& wall = open(set_->wall, 12);
    ASSERT_EQ(wall.break_count, 4);
    // Gives break 2 a level that differs from the others, so that the test can tell a level taken
    // from the field from one left as it was.
    wall.breaks[2].level = wall.breaks[2].highest = 3;
    hook_call(5, nullptr);
    FieldWallState states[kFieldWallCount] = {};
    field_coli_save_state(states);
    for (int i = 0; i < 4; ++i) {
        // A hit count of 0 to 3 is taken over as the level, so 2 hits give level 2. A count
        // outside that range leaves the break alone: 3 for break 2, 0 for the others.
        const int32_t expected = (states[i].hits >= 0 && states[i].hits <= 3) ? states[i].hits : (i == 2 ? 3 : 0);
        EXPECT_EQ(wall.breaks[i].level, expected) << i;
        EXPECT_EQ(wall.breaks[i].highest, expected) << i;
    }
    close(wall);
    // After dest the break list is empty and the countdown is back at 10, ready for the next init
    // of the same object.
    EXPECT_EQ(wall.break_count, 0);
    EXPECT_EQ(wall.switch_countdown, 10);
    EXPECT_EQ(wall_stage_row(3), nullptr);
}

TEST_F(FightEffectTest, WallScenesStandOnTheFloorOfARingOfTypeOne)
{
    // Stage 1 of the table has ring type 1; the wall rows of stage 13 give the walls.
    datagen::FieldColiFileIn coli;
    coli.polygons.push_back(datagen::field_floor(1, 0x100, 0.0f, 0.0f, 8.0f, 0.0f));
    // The collision file has to exist before the stage is requested, since the stage task loads it
    // on the way.
    root_.put("rom/STGTS2_COLI.000.bin", datagen::field_coli_image(coli));
    ASSERT_FALSE(open_stage_task("STAGE", 0));
    request_stage(1);
    // First waits for the stage number to change and then for the load to end; each wait is
    // bounded, and the assertion on the ring type catches a stage that did not arrive.
    for (int i = 0; i < 40 && get_stage_number() != 1; ++i) run(1);
    for (int i = 0; i < 40 && is_stage_loading(); ++i) run(1);
    ASSERT_EQ(get_stage_ring_type(), 1);
    TaskEffectWall wall;
    wall.pre_init(13);
    ASSERT_TRUE(wall.init());
    float placed[3];
    // Hits at height 1.7, yet the scene is placed at 0: with ring type 1 the floor replaces the
    // height of the hit.
    const float at[3] = {5.5f, 1.7f, 0.0f};
    EXPECT_NE(wall.hit(at, nullptr, placed), nullptr);
    EXPECT_FLOAT_EQ(placed[1], 0.0f);
    // This task is a local one and not in the started list, so TearDown would not end it. It goes
    // before the stage is closed.
    wall.dest();
    close_stage_task();
    run(12);
}

// --- thunder ---

TEST_F(FightEffectTest, ThunderClockFlashesAndBolts)
{
    TaskEffectThunder& thunder = open(set_->thunder, 13);
    EXPECT_EQ(thunder.flash_index, 2);
    // The first flash comes 4 seconds after the length of flash scene 2, counted at 60 frames a
    // second. The length is asked from the same handle the task uses, so the test holds whether or
    // not the scene exists.
    const float first_flash = a3d::handle_get_last_frame(thunder.handles[2]) / 60.0f + 4.0f;
    EXPECT_FLOAT_EQ(thunder.next_flash, first_flash);
    EXPECT_FLOAT_EQ(thunder.next_bolt, 0.5f);
    // Switched off, only the clock runs.
    thunder.set_enable(0);
    // 300 frames are 5 seconds, well past the first bolt time of 0.5, so a bolt index still at
    // none shows that the enable byte held it back.
    step(thunder, 300);
    EXPECT_NEAR(thunder.clock, 5.0f, 1e-3f);
    EXPECT_EQ(thunder.bolt_index, kThunderNone);
    EXPECT_EQ(thunder.flash_index, 2);
    close(thunder);
    // A closed task has its next bolt put at 9999 seconds, far beyond any time the clock reaches
    // here.
    EXPECT_FLOAT_EQ(thunder.next_bolt, 9999.0f);

    open(set_->thunder, 24);
    open_stage_sound(24);
    // Seeded right before the first step, so that the bolt's choice is the first draw of the
    // stream and can be repeated below.
    random_seed(5, 0);
    int bolt_frame = 0, flash_frame = 0;
    int32_t first_bolt = kThunderNone;
    for (int frame = 1; frame <= 300 && !flash_frame; ++frame) {
        const int32_t bolt = thunder.bolt_index;
        const float next = thunder.next_flash;
        thunder.ctrl();
        // A bolt shows as a change of its index from none. A flash is seen by its next time being
        // set anew, because the flash index may come out the same.
        if (!bolt_frame && thunder.bolt_index != bolt) bolt_frame = frame, first_bolt = thunder.bolt_index;
        if (thunder.next_flash != next) flash_frame = frame;
    }
    EXPECT_NEAR(bolt_frame, 30, 1);  // half a second after init
    EXPECT_NEAR(flash_frame, first_flash * 60.0f, 1.5f);
    EXPECT_EQ(queued_cues(), std::vector<std::string>{"xqxse_thunder_fame"});
    EXPECT_NE(thunder.flash_index, 0);
    close_stage_sound();
    // The first bolt took the first draw of stream 0.
    random_seed(5, 0);
    // The draw picks one of the four bolt scenes from index 3 on: 0.5 gives 3 + floor(2.0) = 5.
    EXPECT_EQ(first_bolt, 3 + int32_t(std::floor(4.0f * random_float(0))));
}

TEST_F(FightEffectTest, ThunderForcedFlashTakesTheBigFlash)
{
    TaskEffectThunder& thunder = open(set_->thunder, 13);
    open_stage_sound(13);
    random_seed(9, 0);
    // Command 1 asks for one forced flash; the value 7 ends as 1 in forced, so it is not stored as
    // it comes.
    thunder.command(1, 7);
    EXPECT_EQ(thunder.forced, 1);
    thunder.ctrl();
    // Index 0 is the big flash, which the ordinary ones do not use. Once it has been taken the
    // request is spent and forced returns to 0.
    EXPECT_EQ(thunder.flash_index, 0);
    EXPECT_EQ(queued_cues(), std::vector<std::string>{"xqxse_thunder_fame_far"});
    EXPECT_EQ(thunder.forced, 0);
    // The next flash time took one draw (no choice between the ordinary flashes).
    random_seed(9, 0);
    const float r = random_float(0);
    const float clock = 1.0f / 60.0f;
    // The time after a forced flash is the clock after one step, the length of the flash scene,
    // the random part and 3 seconds.
    EXPECT_FLOAT_EQ(thunder.next_flash, clock + a3d::handle_get_last_frame(thunder.handles[0]) / 60.0f + r + 3.0f);
    // The winner display asks with a record: repeating; the judge phase without.
    int32_t record = 1;
    // The hook looks at whether it gets a record: with one the request is 2, with a null pointer
    // it is 1, and the later call replaces the earlier request.
    hook_call(25, &record);
    EXPECT_EQ(thunder.forced, 2);
    hook_call(25, nullptr);
    EXPECT_EQ(thunder.forced, 1);
    thunder.command(0, 1);  // other commands: nothing new
    EXPECT_EQ(thunder.forced, 1);
    close_stage_sound();
}

// --- stage scenes ---

TEST_F(FightEffectTest, StageEightFogClosesInAndTheStageSways)
{
    TaskEffectAuth3D& scenes = open(set_->auth3d, 8);
    EXPECT_EQ(scenes.sway_stage, 1);
    EXPECT_EQ(scenes.count, 0);  // no handle could be made
    EXPECT_NE(MotionRoot::output().find("Error: a3d::Handle::create failed.\n"), std::string::npos);
    // The fog end holds 1000 up to frame 6000 and then loses 0.1 a frame: 9000 gives 1000 - 300 =
    // 700, and from 12000 on it stays at 400.
    for (auto [frames, end] : {std::pair{0.0f, 1000.0f}, {6000.0f, 1000.0f}, {9000.0f, 700.0f}, {12000.0f, 400.0f},
                               {30000.0f, 400.0f}})
        EXPECT_FLOAT_EQ(stage_scene_fog_end(frames), end) << frames;
    step(scenes, 6000);
    EXPECT_FLOAT_EQ(fog_get_end(fog_get_slot(0)), 1000.0f);
    step(scenes, 6000);
    EXPECT_FLOAT_EQ(fog_get_end(fog_get_slot(0)), 400.0f);

    EXPECT_FLOAT_EQ(scenes.sway_timer, -1.0f);
    // A timer of -1 means no sway. Hook 3 starts it at 0, hook 2 puts it back to -1, and a stopped
    // timer must not count on.
    hook_call(3, nullptr);
    EXPECT_FLOAT_EQ(scenes.sway_timer, 0.0f);
    step(scenes, 3);
    EXPECT_FLOAT_EQ(scenes.sway_timer, 3.0f);
    hook_call(2, nullptr);
    EXPECT_FLOAT_EQ(scenes.sway_timer, -1.0f);
    step(scenes, 2);
    EXPECT_FLOAT_EQ(scenes.sway_timer, -1.0f);
    hook_call(3, nullptr);
    // One step would take it past 184320, where it wraps to 0. That is 8 x 23040, a whole number
    // of sway periods, so the stage does not jump at the wrap.
    scenes.sway_timer = 184319.5f;
    scenes.ctrl();
    EXPECT_FLOAT_EQ(scenes.sway_timer, 0.0f);

    float m[16];
    // At frame 0 the matrix has no rotation and only lowers the stage by 0.2.
    stage_scene_sway_matrix(m, 0);
    EXPECT_FLOAT_EQ(m[7], -0.2f);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[6], 0.0f);
    // Both sways come round together every 23040 frames.
    float later[16];
    stage_scene_sway_matrix(m, 300);
    stage_scene_sway_matrix(later, 300 + 23040);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], later[i]) << i;
    EXPECT_NE(m[6], 0.0f);
    close(scenes);
    EXPECT_FLOAT_EQ(scenes.fog_timer, 0.0f);
}

TEST_F(FightEffectTest, StageFortyEndSceneRequestsAndReplaySeekFrames)
{
    TaskEffectAuth3D& scenes = open(set_->auth3d, 40);
    EXPECT_EQ(scenes.end_scene_stage, 1);
    // Requests by number: 1 plays the scene once, 2 loops it and 3 switches it off. The next ctrl
    // takes the request and sets it to 0; without a step in between, a later event replaces the
    // earlier one.
    hook_call(25, nullptr);  // the judge phase: once
    EXPECT_EQ(scenes.end_scene_request, 1);
    scenes.ctrl();
    EXPECT_EQ(scenes.end_scene_request, 0);
    int32_t record = 0;
    hook_call(25, &record);  // the winner phase: looping
    EXPECT_EQ(scenes.end_scene_request, 2);
    hook_call(2, nullptr);  // the next match switches it off
    EXPECT_EQ(scenes.end_scene_request, 3);
    close(scenes);
    hook_call(25, nullptr);  // no longer listening
    EXPECT_EQ(scenes.end_scene_request, 0);

    struct Case {
        int32_t uid;
        float frame, loop_begin, loop_end, last, expected;
    };
    // Scene 1199 wraps by its length: 250 in a scene of 200 gives 50, and a length of 0 gives 0
    // without dividing. Scene 1256 at its loop end of 900 goes back to the loop begin, 660, while
    // 1257 at 120 has not reached the loop and keeps its frame.
    const Case cases[] = {{1199, 250.0f, 0.0f, 0.0f, 200.0f, 50.0f}, {1199, 90.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                          {1256, 900.0f, 660.0f, 900.0f, 900.0f, 660.0f}, {1257, 120.0f, 660.0f, 900.0f, 900.0f, 120.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(stage_scene_seek_frame(c.uid, c.frame, c.loop_begin, c.loop_end, c.last), c.expected) << c.uid;
    int32_t n = 0;
    EXPECT_NE(stage_scene_uids(19, &n), nullptr);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(stage_scene_uids(1, &n), nullptr);
}

// --- water ring and wet cloth ---

TEST_F(FightEffectTest, WetnessClimbsToTheSoakedTarget)
{
    TaskEffectWetCloth& wet = open(set_->wet_cloth, 8);
    wet.set_enable(1);
    EXPECT_EQ(wet.countdown, 30);
    EXPECT_FLOAT_EQ(wet.values[0].current, 0.001f);
    EffectDownRecord r{0, {}};
    // Hooks 0 and 1 both soak the fighter by 0.1: three events take the target from 0.001 to
    // 0.301. The current value is left behind and climbs to it frame by frame.
    for (int i = 0; i < 3; ++i) hook_call(i == 2 ? 1 : 0, &r);
    EXPECT_NEAR(wet.values[0].target, 0.301f, 1e-6f);
    EXPECT_FLOAT_EQ(wet.values[1].target, 0.001f);
    r.slot = 7;  // no such fighter
    hook_call(0, &r);
    for (int frame = 1; frame <= 60; ++frame) {
        // Read before the step, so frames 1 to 30 still see the countdown running and show 0.5,
        // and frame 31 is the first to show the climbing value.
        EXPECT_FLOAT_EQ(wet.shown(0), frame <= 30 ? 0.5f : wet.values[0].current) << frame;
        if (frame < 59) {
            EXPECT_LT(wet.values[0].current, 0.301f) << frame;
        }
        wet.ctrl();
    }
    EXPECT_NEAR(wet.values[0].current, wet.values[0].target, 1e-6f);
    EXPECT_EQ(wet.shown(0), wet.values[0].current);
    // The replay copies: taken at the judge display, put back by the seek; the round copy by the restore.
    hook_call(9, nullptr);
    // This soak comes after the replay copy was taken at 0.301 and raises the target to 0.401,
    // which the round copy then keeps. The two copies can so be told apart: the seek gives 0.301,
    // the restore 0.401.
    wet.soak(0);
    hook_call(10, nullptr);  // no fighter is down: only the round copy is kept
    wet.replay_seek(0);
    EXPECT_NEAR(wet.values[0].current, 0.301f, 1e-6f);
    wet.replay_restore();
    EXPECT_NEAR(wet.values[0].target, 0.401f, 1e-6f);
    wet.round_reset();
    EXPECT_FLOAT_EQ(wet.values[0].target, 0.001f);
    wet.disp();  // no fighter: no display record, nothing written
}

TEST_F(FightEffectTest, WetnessCapsAndStagesWithoutSoaking)
{
    TaskEffectWetCloth& wet = open(set_->wet_cloth, 21);
    // On this stage a soak adds 0.08: seven give 0.001 + 0.56 = 0.561. An eighth would give 0.641
    // and is capped at 0.6.
    for (int i = 0; i < 7; ++i) wet.soak(1);
    EXPECT_NEAR(wet.values[1].target, 0.561f, 1e-6f);
    wet.soak(1);
    EXPECT_FLOAT_EQ(wet.values[1].target, 0.6f);
    close(wet);
    EXPECT_FLOAT_EQ(wet.values[1].target, 0.001f);
    EXPECT_FLOAT_EQ(wet_cloth_start(19), 0.4f);

    TaskEffectWetCloth& nine = open(set_->wet_cloth, 9);
    nine.set_enable(1);
    // Stage 9 does not soak on a down event, so the target stays at its start value. Wetness comes
    // there from the fighter being down at hook 10.
    nine.soak(0);
    EXPECT_FLOAT_EQ(nine.values[0].target, 0.001f);
    enter_fighters();
    RobManagement* robs = get_rob_management();
    // Marks fighter 1 as down. Hook 10 then adds 0.6 to that fighter alone, 0.001 + 0.6 = 0.601,
    // and stores the same value as the round copy.
    robs->get_rob(1)->state.flags0 |= kRobDown;
    hook_call(10, nullptr);
    EXPECT_NEAR(nine.values[1].target, 0.601f, 1e-6f);
    EXPECT_EQ(nine.values[1].round, nine.values[1].target);
    EXPECT_FLOAT_EQ(nine.values[0].target, 0.001f);
    nine.disp();
    EXPECT_FLOAT_EQ(robs->get_rob_disp(1)->wet, 0.5f);  // the first 30 frames
    step(nine, 30);
    // The 30 frames of fixed 0.5 are over, so the display record of the dry fighter now gets its
    // own value.
    nine.disp();
    EXPECT_FLOAT_EQ(robs->get_rob_disp(0)->wet, 0.001f);
}

TEST_F(FightEffectTest, WaterRingDrawsOnlyWhenEnabled)
{
    TaskEffectWaterRing& ring = open(set_->water_ring, 15);
    EXPECT_EQ(ring.stage, 15);
    EXPECT_NE(ring.rate, nullptr);
    EXPECT_NE(MotionRoot::output().find("TaskEffectWaterRing::init()\n"), std::string::npos);
    ring.disp();
    ring.set_enable(1);
    ring.disp();
    water_ring_draw(nullptr, nullptr);  // no geometry being drawn: nothing
    close(ring);
    EXPECT_NE(MotionRoot::output().find("TaskEffectWaterRing::dest()\n"), std::string::npos);
}

// --- in process ---

TEST_F(FightEffectTest, StageThirteenEffectsRunRoundsOfEventsAndReleaseCleanly)
{
    enter_fighters();
    effect_request_stage(13);
    // Polls the manager as a game frame would, at most 20 times; the state check after it catches
    // a stage that did not come up.
    for (int i = 0; i < 20 && effect_manager_ctrl(); ++i) run(1);
    ASSERT_EQ(get_effect_manager()->state, EFFECT_MANAGER_RUNNING);
    effect_set_enable_all(1);
    for (int round = 0; round < 3; ++round) {
        effect_round_reset_all();
        effect_replay_notify_all(0);
        hook_call(2, nullptr);
        hook_call(3, nullptr);
        hook_call(5, nullptr);
        for (int frame = 0; frame < 40; ++frame) {
            // The remainders run each field through its range and past it: kinds 0 to 22 cross the
            // gap from 15 to 21, and player 2 is no fighter. The wall record below likewise has
            // break numbers from -1 to 4 and levels from 0 to 4.
            HitEvent hit = attack_hit(frame % 23, 0.0f, 1.0f, 0.0f, frame % 28, uint8_t(frame % 3), float(frame));
            EffectMotionCommandRecord command{frame % 5, {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f};
            EffectDownRecord down{frame % 2, {0.0f, 0.0f, 0.0f}};
            EffectMoveRecord move{frame % 8, uint8_t(frame % 3), {0.0f, 0.0f, 0.0f}, 0.0f};
            EffectWallHitRecord wall{{5.5f, 1.0f, 0.0f}, 1, frame % 6 - 1, frame % 5, frame};
            int32_t slot = frame % 3;
            hook_call(21, &hit);
            hook_call(20, &command);
            hook_call(0, &down);
            hook_call(39, &move);
            hook_call(23, &wall);
            hook_call(42, &slot);
            // Asks the thunder task for a forced flash once in each round, through the manager and
            // not on the task itself.
            if (frame == 20) effect_command_by_id(9, 1, 1);
            run(1);
        }
        hook_call(25, nullptr);
        effect_clear_all();
        // The replay goes back to frame 30 and is then restored, so the stamps of 0 to 39 fall on
        // both sides of it.
        effect_replay_notify_all(30);
        effect_replay_restore_all();
        run(2);
    }
    effect_end_stage();
    for (int i = 0; i < 10 && effect_release_stage(); ++i) run(1);
    EXPECT_EQ(get_effect_manager()->state, EFFECT_MANAGER_IDLE);
    EXPECT_EQ(hit_spark_pool(), nullptr);
    // Nobody listens any more.
    HitEvent hit = attack_hit(1, 0.0f, 1.0f, 0.0f, 0, 0, 0.0f);
    // The released effects must have taken their hooks off. A hook left behind would set the
    // colour of the hit task, or the forced flash of the thunder task, after its dest.
    hook_call(21, &hit);
    EXPECT_EQ(set_->hit.flash_color, 0);
    hook_call(25, nullptr);
    EXPECT_EQ(set_->thunder.forced, 0);
}

}  // namespace
