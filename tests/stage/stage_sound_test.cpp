// The stage's sounds over the sound layer: the row of each stage, its cue sheet with the stage,
// the wall, landing, cheer and thunder sounds, the match events that start and kill the ambient
// tasks, and the tasks' countdowns.
#include <set>
#include <string>
#include <vector>

#include "arcade/src/stage/stage_sound.h"
#include "port/hook.h"
#include "tests/sound/sound_root.h"

namespace {

using Cues = std::vector<std::string>;

// Opens a stage, sets off its sounds by a direct call or a match event, and compares the names
// that arrive in the sound layer's request queue. The sheets written here hold a single cue called
// "stage", so the expected cues do not have to sound; the queue is read before a frame hands it to
// the players. Events reach the stage through hook_call, while the ambient tasks run either under
// ctrl_task or as local objects stepped by hand. Closing the stage in TearDown comes before the
// fixture's members go, so the module is still running then.
class StageSoundTest : public SoundRoot {
protected:
    void TearDown() override { close_stage_sound(); }

    // Opens the stage with its cue sheet in the root and waits for the sheet.
    void open(int32_t stage)
    {
        const StageSoundRow* row = &stage_sound_default_row;
        // An entry with a null row ends the table. A stage that is not found keeps the default
        // row, so the file written below is the one the stage will ask for.
        for (const StageSoundPair* p = stage_sound_table; p->row; ++p)
            if (p->stage == stage) {
                row = p->row;
                break;
            }
        std::string file = row->cuesheet;
        // Follows the layer's own renaming: rom/sound/se_stage_are.csb becomes
        // rom/adx2_/se_stage_are.acb. The row's path must contain both "/sound/" and ".csb", as
        // the results of find are used without a check.
        file.replace(file.find("/sound/") + 1, 5, "adx2_");
        file.replace(file.find(".csb"), 4, ".acb");
        root_.put(file, datagen::cue_sheet_image({"stage"}));
        open_stage_sound(stage);
        MotionRoot::settle([] { return stage_sound_is_loading(); });
    }
    // The cues queued on a port, in slot order; the queue is emptied by a frame.
    static Cues queued(int32_t port)
    {
        Cues cues;
        // Copies the names and leaves the requests where they are, so it can be called repeatedly
        // before a frame.
        for (const SoundRequestSlot& r : get_sound_system()->requests)
            if (!r.cue.empty() && r.port == port) cues.push_back(r.cue);
        return cues;
    }
    // Control passes of the task manager: a killed task is gone after its dest step's pass.
    static void passes(int n)
    {
        for (int i = 0; i < n; ++i) ctrl_task();
    }
    static Cues take(int32_t port)
    {
        // The names must be read before the frame, which empties the queue. That frame empties the
        // other ports too, so cues of two ports cannot be taken one after the other.
        Cues cues = queued(port);
        frames(1);
        return cues;
    }
};

// With no row to consult, the wall and landing calls still queue their fixed cue, while cheer and
// thunder, which depend on the stage, queue nothing.
TEST_F(StageSoundTest, WithoutAStageOnlyTheFixedCuesPlay)
{
    EXPECT_FALSE(stage_sound_is_loading());
    play_stage_wall_sound();
    EXPECT_EQ(take(2), (Cues{"xqx_wall2_building"}));
    play_stage_wall_hit_sound(true);
    EXPECT_EQ(take(2), (Cues{"xqx_wall2_building"}));
    play_stage_down_sound();
    EXPECT_EQ(take(2), (Cues{"fd_down0244"}));
    play_stage_cheer_sound();
    play_stage_thunder_sound(0);
    EXPECT_EQ(queued(1), Cues{});
    EXPECT_EQ(queued(2), Cues{});
}

TEST_F(StageSoundTest, AStageWithoutARowTakesTheDefaultRow)
{
    open(3);
    EXPECT_STREQ(get_sound_cuesheet_name(0), "rom/sound/se_stage_are.csb");
    EXPECT_NE(get_sound_cuesheet_handle(0), nullptr);
    // Stage 3 has no row of its own, and the stored number is -1, not 3.
    EXPECT_EQ(get_stage_sound().stage, -1);
    play_stage_wall_sound();
    EXPECT_EQ(take(2), (Cues{"xqx_wall2_building", "xqxse_wall_building2"}));
    // Events 2 and 6 start ambient sounds for other stages. With the default row they queue
    // nothing and register no bird task.
    hook_call(2, nullptr);
    hook_call(6, nullptr);
    EXPECT_EQ(queued(1), Cues{});
    EXPECT_FALSE(is_task_registered(&get_stage_sound().bird));
    close_stage_sound();
    EXPECT_EQ(get_sound_cuesheet_name(0), nullptr);
    EXPECT_EQ(get_stage_sound().row, nullptr);
    EXPECT_FALSE(stage_sound_is_loading());
}

TEST_F(StageSoundTest, StageDependentSounds)
{
    // The last column is the full queue of the port in slot order: a fixed cue comes first, the
    // stage's own second. An empty list means that the call must stay silent on that stage.
    const struct {
        int32_t stage;
        void (*play)();
        int32_t port;
        Cues cues;
    } cases[] = {
        {8, play_stage_wall_sound, 2, {"xqx_wall2_building"}},
        {19, play_stage_wall_sound, 2, {"xqx_wall2_building", "stg_xqvse_glass_crash"}},
        {18, [] { play_stage_wall_hit_sound(true); }, 2, {"stg_xq5r_wallbreak_stn3"}},
        {18, [] { play_stage_wall_hit_sound(false); }, 2, {"stg_xq5r_wallbreak_stn2"}},
        {4, [] { play_stage_wall_hit_sound(true); }, 2, {"xqx_wall2_building", "stg_xq5r_wallbreak_stn1"}},
        {4, play_stage_down_sound, 2, {"fd_down0244", "stg_xqv_landing_water"}},
        {5, play_stage_down_sound, 2, {"fd_down0244"}},
        {14, play_stage_cheer_sound, 2, {"xqxse_cheer3"}},
        {13, play_stage_cheer_sound, 2, {}},
        {12, [] { play_stage_thunder_sound(0); }, 1, {}},
        {13, [] { play_stage_thunder_sound(0); }, 1, {"xqxse_thunder_fame"}},
        {24, [] { play_stage_thunder_sound(1); }, 1, {"xqxse_thunder_fame_far"}},
        {24, [] { play_stage_thunder_sound(2); }, 1, {}},
    };
    for (const auto& c : cases) {
        open(c.stage);
        c.play();
        EXPECT_EQ(take(c.port), c.cues) << c.stage;
        // Gives the sheet's slot back before the next case opens its own.
        close_stage_sound();
    }
}

// In the order used here, event 2 starts the ambience, event 6 marks the start of the fight and
// event 15 kills the tasks. The reference s stays valid over closing and opening, as the stage
// sound is one object.
TEST_F(StageSoundTest, MatchEventsStartAndKillTheAmbientTasks)
{
    StageSound& s = get_stage_sound();
    open(12);
    EXPECT_STREQ(get_sound_cuesheet_name(0), "rom/sound/se_stage_umi.csb");
    hook_call(2, nullptr);
    EXPECT_EQ(s.ambience_playing, 1);
    EXPECT_EQ(s.bird.mode, 0);
    ctrl_task();
    EXPECT_TRUE(is_task_alive(&s.bird));
    // The wave was queued by the event itself. The gull cue comes from the bird task's init, which
    // ran in the ctrl_task pass before.
    EXPECT_EQ(take(1), (Cues{"stg_xqv_wave", "stg_xqv_kamome"}));
    hook_call(6, nullptr);
    EXPECT_EQ(s.ambience_playing, 0);
    EXPECT_EQ(s.bird.fight_started, 1);
    hook_call(15, nullptr);
    passes(2);
    EXPECT_FALSE(is_task_alive(&s.bird));
    close_stage_sound();

    const struct {
        int32_t stage;
        Task* task;
        const char* name;
    } fights[] = {{6, &s.traffic, "TRAFFIC_SOUND"}, {22, &s.fire_fall, "FIREFALL_SOUND"},
                  {25, &s.space_light, "SPACELIGHT_SOUND"}};
    for (const auto& f : fights) {
        open(f.stage);
        hook_call(2, nullptr);
        hook_call(6, nullptr);
        ctrl_task();
        EXPECT_TRUE(is_task_alive(f.task)) << f.stage;
        EXPECT_STREQ(f.task->name, f.name);
        hook_call(15, nullptr);
        passes(2);
        EXPECT_FALSE(is_task_alive(f.task)) << f.stage;
        close_stage_sound();
        // The events are no longer heard once the stage is closed.
        hook_call(6, nullptr);
        // If the stage still listened after closing, this pass would bring the task to life.
        ctrl_task();
        EXPECT_FALSE(is_task_alive(f.task)) << f.stage;
    }
}

// The bird task is a local object stepped by hand, so frames are counted exactly and no task
// manager is involved.
TEST_F(StageSoundTest, SeagullsCallThreeHundredFramesAfterTheFightStarts)
{
    StageSoundBird bird;
    bird.mode = 0;
    bird.init();
    EXPECT_EQ(take(1), (Cues{"stg_xqv_kamome"}));
    // 400 steps are more than the 300 of the countdown, so a count running before the fight would
    // show up as a call.
    for (int i = 0; i < 400; ++i) bird.ctrl();  // no count before the fight
    EXPECT_EQ(queued(1), Cues{});
    bird.fight_started = 1;
    // 299 steps stay silent and the 300th calls. The next wait is then drawn from 600 to 899.
    for (int i = 0; i < 299; ++i) EXPECT_FALSE(bird.ctrl());
    EXPECT_EQ(queued(1), Cues{});
    bird.ctrl();
    const Cues call = take(1);
    ASSERT_EQ(call.size(), 1u);
    EXPECT_TRUE(call[0] == "stg_xqv_kamome2" || call[0] == "stg_xqv_kamome3") << call[0];
    EXPECT_GE(bird.countdown, 600);
    EXPECT_LT(bird.countdown, 900);
    // Queued by hand so that dest has something to remove: ending the task must also clear a loop
    // that is still waiting in the queue.
    play_sound("stg_xqv_kamome");
    EXPECT_TRUE(bird.dest());
    EXPECT_EQ(queued(1), Cues{});  // the loop is stopped
}

TEST_F(StageSoundTest, AmbientTasksCountDownAndDrawTheNext)
{
    StageSoundBird falls;
    // Mode 1 does not wait for the fight. Its first wait is 120 steps: 119 silent, the cue on the
    // 120th, and then a new wait from 400 to 799.
    falls.mode = 1;
    falls.init();
    for (int i = 0; i < 119; ++i) falls.ctrl();
    EXPECT_EQ(queued(1), Cues{});
    falls.ctrl();
    EXPECT_EQ(take(1), (Cues{"stg_xqv_taki_bird"}));
    EXPECT_GE(falls.countdown, 400);
    EXPECT_LT(falls.countdown, 800);

    StageSoundTraffic traffic;
    StageSoundFireFall fire;
    StageSoundSpaceLight light;
    // The three tasks share one pattern: init draws a wait below 60, and a wait of 0 plays one cue
    // and draws the next from 120 to 299.
    const struct {
        Task* task;
        int32_t* countdown;
        std::set<std::string> cues;
    } tasks[] = {{&traffic, &traffic.countdown, {"stg_car_passing", "xqxse_traffic2"}},
                 {&fire, &fire.countdown, {"se_stage_fire_fall", "se_stage_fire_fall2"}},
                 {&light, &light.countdown, {"se_stage_space_light"}}};
    for (const auto& t : tasks) {
        t.task->init();
        EXPECT_GE(*t.countdown, 0);
        EXPECT_LT(*t.countdown, 60);
        *t.countdown = 0;  // drawn as 0: plays at the first ctrl
        EXPECT_FALSE(t.task->ctrl());
        const Cues cues = take(1);
        // Which cue is drawn varies, so the test asks for exactly one and accepts those of the
        // task's set.
        ASSERT_EQ(cues.size(), 1u);
        EXPECT_TRUE(t.cues.count(cues[0])) << cues[0];
        EXPECT_GE(*t.countdown, 120);
        EXPECT_LT(*t.countdown, 300);
        EXPECT_TRUE(t.task->dest());
    }
}

}  // namespace
