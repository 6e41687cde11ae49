// The worn item in a match's authored scene: handed to the scene once it has loaded, and the
// fighter's item parts shown again when it ends.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_vs_task.h"
#include "tests/auth3d/a3d_root.h"
#include "tools/datagen/props_text.h"

namespace {

// Drives one scene task by hand, with no task manager, against a world that records its calls. The
// fixture installs that world and a small scene, play() steps the task to phase 3, and end_scene()
// takes it on to phase 4. The tests then compare what was handed over at the start with what was
// shown again at the end, for a side with an item, no side, and a refused hand-over.
class ItemRecorder : public VsWorld {
public:
    bool hand_item_to_scene(int32_t side, int32_t item, int32_t scene) override
    {
        handed.push_back({side, item, scene});
        // The answer decides the end of the scene: after false, no parts are shown again.
        return has_display;
    }
    void show_item_parts(int32_t side) override { shown.push_back(side); }

    bool has_display = true;
    std::vector<std::array<int32_t, 3>> handed;
    std::vector<int32_t> shown;
};

class MatchItemScene : public A3dTest {
protected:
    void SetUp() override
    {
        A3dTest::SetUp();
        put_category("CAT_A", {{"SCENE_A", props_fixture::text({"play_control.size=70", "play_control.begin=0",
                                                                 "play_control.fps=60"})}});
        previous = vs_world();
        set_vs_world(&world);
    }
    void TearDown() override
    {
        if (task.handle >= 0) a3d::Handle::release(task.handle);
        // The recorder is a fixture member, so the global pointer must stop referring to it before
        // the fixture is destroyed.
        set_vs_world(previous);
    }
    // Starts the task on SCENE_A and steps it and its scene until it plays.
    void play(int32_t side, int32_t kind)
    {
        task.uid = uid("SCENE_A");
        task.side = side;
        task.kind = kind;
        task.item = 300;
        task.init();
        // The bound of 8 passes makes a scene that never starts fail the phase check below instead
        // of hanging.
        for (int i = 0; i < 8 && task.phase < 3; ++i) {
            settle();
            if (a3d::Scene* scene = a3d::handle_scene(task.handle)) scene->ctrl();
            task.ctrl();
        }
        ASSERT_EQ(task.phase, 3);
    }
    void end_scene()
    {
        // Setting the flag spares the test from playing the scene out; one control step then
        // reaches phase 4.
        a3d::handle_scene(task.handle)->ended = true;
        task.ctrl();
        EXPECT_EQ(task.phase, 4);
    }

    ItemRecorder world;
    VsWorld* previous = nullptr;
    TaskGameVsAuth3D task;
};

TEST_F(MatchItemScene, TheWornItemGoesToTheLoadedSceneAndItsPartsReturnAtTheEnd)
{
    play(1, AUTH_WINNER);
    ASSERT_EQ(world.handed.size(), 1u);
    EXPECT_EQ(world.handed[0], (std::array<int32_t, 3>{1, 300, task.handle}));
    EXPECT_TRUE(world.shown.empty());
    end_scene();
    EXPECT_EQ(world.shown, std::vector<int32_t>{1});
    task.ctrl();  // no second show
    EXPECT_EQ(world.shown.size(), 1u);
    output();
}

TEST_F(MatchItemScene, AStageIntroductionHasNoSideToHandOver)
{
    play(-1, AUTH_STAGE);
    EXPECT_TRUE(world.handed.empty());
    end_scene();
    EXPECT_TRUE(world.shown.empty());
    output();
}

TEST_F(MatchItemScene, AFighterWithoutDisplayModelHasNoPartsToShowAgain)
{
    world.has_display = false;
    play(0, AUTH_WINNER);
    // The item is still offered once; only the refusal keeps the list of shown sides empty.
    EXPECT_EQ(world.handed.size(), 1u);
    end_scene();
    EXPECT_TRUE(world.shown.empty());
    output();
}

}  // namespace
