// The events of a scene through its playback: what each kind is built as, and what it starts,
// sets and clears in the fighters, effects, sound, screen fade and 2D layouts on its frames.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "tests/auth3d/a3d_root.h"
#include "tests/auth3d/a3da_text.h"
#include "tests/auth3d/scene_world_recorder.h"

namespace {

using Calls = std::vector<std::string>;

// Runs one scene from inline text against a recorder that turns each outside call into a string,
// so a test states a frame and the exact calls expected there. Every test calls load() first,
// which fills scene_ and handle_. Then jump() and step() run control steps, and disp() runs the
// display pass. The rate is held at 1, so a step moves one frame unless a test changes it.
class A3dEvents : public A3dTest {
protected:
    void load(const A3daText& text)
    {
        put_category("CAT_A", {{"SCENE_A", text.text()}});
        handle_ = load_handle("SCENE_A");
        scene_ = a3d::handle_scene(handle_);
        ASSERT_NE(scene_, nullptr);
        ASSERT_TRUE(scene_->is_loaded());
        // The scene keeps the address of rate_, so a test can change rate_.rate later and the next
        // step uses it.
        a3d::handle_set_frame_rate(handle_, &rate_);
        a3d::handle_set_enable(handle_, true);
        // Drops whatever loading and enabling recorded, so the first comparison sees its own step
        // alone.
        world_.take();
    }
    void TearDown() override { a3d::Handle::release(handle_); }

    Calls step()
    {
        // Emptying the recorder first limits the result to this one ctrl(), whatever ran before.
        world_.take();
        scene_->ctrl();
        return world_.take();
    }
    // Jumps to the frame (one step), then plays on; the calls of the jump step.
    Calls jump(float frame)
    {
        // The setter only stores a request and the ctrl() inside step() applies it, so the scene
        // lands on the frame itself and not one past it. Unpausing afterwards lets the next step()
        // advance from there: jump(15), then step(), gives 16.
        a3d::handle_set_frame(handle_, frame);
        Calls calls = step();
        a3d::handle_set_paused(handle_, false);
        return calls;
    }
    // Back to frame 0, then a jump forward over what the test looks at.
    Calls again(float frame)
    {
        // An event that has already begun has to be approached from before its begin to start
        // again. The calls of the jump back are thrown away.
        jump(0);
        return jump(frame);
    }
    Calls disp()
    {
        world_.take();
        scene_->disp();
        return world_.take();
    }
    // Events keep the order in which the text added them, so the index is the position of the
    // event() call in load(). An index past the end throws from at().
    a3d::Event& event(size_t i) { return *scene_->events.at(i); }

    SceneWorldRecorder world_;
    FixedRate rate_{1.0f};
    int32_t handle_ = -1;
    a3d::Scene* scene_ = nullptr;
};

TEST_F(A3dEvents, TheFactoryBuildsEachKindFromItsTypeAndParameter)
{
    struct Case {
        int type;
        const char* param1;
        // A reference, because type_info cannot be copied; typeid results live until the program
        // ends.
        const std::type_info& built;
    };
    // An unknown parameter of type 1 and an unknown type such as 9 both fall back to the plain
    // Event, whereas an unlisted effect name would not show here as an error.
    const Case cases[] = {
        {0, "X", typeid(a3d::Event)},
        {1, "FADEIN", typeid(a3d::EventFilterFade)},
        {1, "fadein", typeid(a3d::Event)},  // compared case-sensitively
        {1, "WHITEOUT", typeid(a3d::EventFilterFade)},
        {1, "TIMESTOP", typeid(a3d::EventFilterTimeStop)},
        {2, "SMOOTH", typeid(a3d::EventFXSmoothCut)},
        {2, "THUNDER", typeid(a3d::EventFX)},
        {3, "se_hit", typeid(a3d::EventSnd)},
        {4, "MOT", typeid(a3d::EventMot)},
        {5, "LOGO", typeid(a3d::EventA2d)},
        {9, "X", typeid(a3d::Event)},
    };
    A3daText text;
    for (const Case& c : cases) text.event(c.type, "e", 1, 2, c.param1, "CAM");
    load(text);
    // An assertion and not an expectation, because the loop below indexes both lists by the same
    // i.
    ASSERT_EQ(scene_->events.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        a3d::Event& e = event(i);
        // The operand is a reference to a polymorphic class, so typeid gives the type the factory
        // really built and not a3d::Event.
        EXPECT_EQ(typeid(e), cases[i].built) << i;
        EXPECT_EQ(e.type, cases[i].type);
        EXPECT_EQ(e.param1, cases[i].param1);
        EXPECT_EQ(e.begin, 1.0f);
        EXPECT_EQ(e.end, 2.0f);
    }
    // The cast depends on the table order: cases 1 and 3 are the FADEIN and WHITEOUT rows. Mode 0
    // is the fade in and 1 the fade out, with the colour black or white.
    const auto& fade_in = static_cast<a3d::EventFilterFade&>(event(1));
    EXPECT_EQ(fade_in.mode, 0);
    EXPECT_EQ(fade_in.color[0], 0.0f);
    const auto& white_out = static_cast<a3d::EventFilterFade&>(event(3));
    EXPECT_EQ(white_out.mode, 1);
    EXPECT_EQ(white_out.color[2], 1.0f);
    // A smooth cut on the camera resolves without a message; the motion event finds no chara "CAM".
    EXPECT_TRUE(static_cast<a3d::EventFXSmoothCut&>(event(5)).targets_camera);
    // Reading the output also empties it, so it is kept in a string for the two searches.
    const std::string log = output();
    EXPECT_EQ(log.find("EventFXSmoothCut"), std::string::npos);
    EXPECT_NE(log.find("Error: a3d::EventMot::resolve_relation: Not found ref [e][CAM]\n"), std::string::npos);

    const char* names[] = {"MISC", "FLT", "FX", "SND", "MOT", "A2D", "(unknown)", "(unknown)"};
    // Both sides of the known range 0 to 5 are tried: 6 and -1 must give the fallback name and not
    // read outside a table.
    const int types[] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (size_t i = 0; i < std::size(types); ++i) EXPECT_STREQ(a3d::event_type_name(types[i]), names[i]);
}

// Control steps leave the fade alone while it runs and the display pass sets it, with a strength
// taken from the current frame. A fade out over 10 to 20 gives (15 - 10) / 10 = 0.5 at frame 15
// and 0.6 at 16.
TEST_F(A3dEvents, FadesFollowTheFrameInTheDisplayAndClearAtTheirEnd)
{
    load(A3daText().event(1, "out", 10, 20, "FADEOUT").event(1, "in", 30, 40, "WHITEIN"));
    jump(15);
    EXPECT_EQ(disp(), Calls{"fade (0,0,0,0.5)"});
    EXPECT_EQ(step(), Calls{});  // 16
    EXPECT_EQ(disp(), Calls{"fade (0,0,0,0.6)"});
    // Frame 25 lies past the end at 20, so the control step clears the fade, and the display pass
    // must not set it again.
    EXPECT_EQ(jump(25), Calls{"clear fade"});
    EXPECT_EQ(disp(), Calls{});
    jump(30);
    EXPECT_EQ(disp(), Calls{"fade (1,1,1,1)"});  // a fade-in starts at the full colour
    // A fade in runs the other way: 1 - (35 - 30) / 10 = 0.5.
    jump(35);
    EXPECT_EQ(disp(), Calls{"fade (1,1,1,0.5)"});
}

TEST_F(A3dEvents, ATimeStopHoldsTheBoundFightersAndTheEffectsUntilItEndsOrTheSceneGoes)
{
    load(A3daText().chara("A", 0, 0, 0).chara("B", 0, 0, 0).chara("C", 0, 0, 0).event(1, "ts", 10, 20, "TIMESTOP"));
    // The fighter numbers run against the chara order on purpose: the calls come out as 1, then 0,
    // which shows that the event walks the charas and not the fighters.
    scene_->charas[0].bound_rob = 1;
    scene_->charas[2].bound_rob = 0;  // B is bound to no fighter
    EXPECT_EQ(jump(10), (Calls{"option 1 1", "option 0 1", "effect rate stop"}));
    EXPECT_EQ(jump(21), (Calls{"option 1 0", "option 0 0", "effect rate system"}));
    // Back inside [10, 20), so the stop is in force again when the scene is released. The release
    // has to undo it, or the fighters and effects would stay frozen with no scene left to free
    // them.
    jump(12);
    world_.take();
    // Release sets handle_ to -1, so the second release in TearDown does nothing.
    a3d::Handle::release(handle_);
    EXPECT_EQ(world_.take(), (Calls{"option 1 0", "option 0 0", "effect rate system"}));
}

TEST_F(A3dEvents, EffectsStartAtTheirPointsAndThunderNeedsNone)
{
    const float scale[3] = {0.5f, 2.0f, 3.0f};
    load(A3daText()
             .point("P", 1, 2, 3, 0.5f, scale)
             .event(2, "hit", 10, 11, "HIT", "P")
             .event(2, "lost", 10, 11, "HIT", "NOWHERE")
             .event(2, "down", 10, 11, "DOWN", "P")
             .event(2, "wall", 10, 11, "KABEHIT1", "P")
             .event(2, "storm", 10, 11, "THUNDER")
             .event(2, "paper", 20, 23, "PAPER1", "P"));
    // The unresolved event stays in the scene but spawns nothing at frame 10, where the other four
    // events each make one call.
    EXPECT_NE(output().find("Error: a3d::EventFX::resolve_relation: Not found ref [lost][NOWHERE]\n"), std::string::npos);
    prj::vecmath::Matrix4f moved = a3d::identity_matrix();
    moved.translate(0, 0, 10);
    // The matrix is set after loading, so the points must be transformed when the effect starts.
    // (1,2,3) moves to (1,2,13) and the reversal makes it (-1,2,13). The angle 0.5 is in radians
    // and reaches the spawn as 28.6479 degrees.
    a3d::handle_set_matrix(handle_, moved.data());
    a3d::handle_set_reverse(handle_, true);  // x negated, the hit's angle is not
    EXPECT_EQ(jump(10), (Calls{"spawn 0 1 {-1,2,13,0,28.6479}", "spawn 10 1 {-1,2,13}", "spawn 2 1 {-1,2,13}",
                               "command 9 1 1"}));
    // The paper effect every control step inside [begin, end).
    EXPECT_EQ(jump(20), (Calls{"spawn 20 1 {1,50,3,-1,2,13,2}"}));
    EXPECT_EQ(step(), (Calls{"spawn 20 1 {1,50,3,-1,2,13,2}"}));
    // Frame 22, the last one inside [20, 23); the step after it lands on the end and spawns
    // nothing.
    step();
    EXPECT_EQ(step(), Calls{});  // 23
}

TEST_F(A3dEvents, AForwardJumpPastAnEffectStillStartsIt)
{
    load(A3daText().point("P", 0, 0, 0).event(2, "down", 10, 20, "DOWN", "P").event(1, "ts", 12, 14, "TIMESTOP"));
    // One step crosses both events whole. The effect still spawns, and the time stop is both
    // started and ended, so nothing is left stopped. With no charas in the scene, the effect rate
    // calls are the only trace of it.
    EXPECT_EQ(jump(50), (Calls{"spawn 10 1 {0,0,0}", "effect rate stop", "effect rate system"}));
}

TEST_F(A3dEvents, ASmoothCutResetsTheBoundFighter)
{
    load(A3daText().chara("A", 0, 0, 0).event(2, "cut", 5, 6, "SMOOTH", "A").event(2, "none", 5, 6, "SMOOTH", "Z"));
    EXPECT_NE(output().find("Error: a3d::EventFXSmoothCut::resolve_relation: Not found ref [none][Z]\n"), std::string::npos);
    EXPECT_EQ(jump(5), Calls{});  // unbound
    scene_->charas[0].bound_rob = 1;
    // Binding a fighter at frame 5 is too late for a cut that has already begun, so the scene goes
    // back and crosses the begin again.
    EXPECT_EQ(again(5), Calls{"reset 1"});
}

TEST_F(A3dEvents, AMotionEventPlacesItsFighterAndStartsTheMotion)
{
    load(A3daText().chara("A", 1, 0, 2).event(4, "go", 10, 20, "MOT_OK", "A"));
    // The name lookup and the set of loaded motions are separate, and a motion starts when both
    // have it. 0x10002 is the 65538 in the expected calls.
    world_.motions = {{"MOT_OK", 0x10002}};
    world_.loaded_motions = {0x10002};
    // Unbound: nothing at the begin, nothing in the control steps.
    EXPECT_EQ(jump(10), Calls{});
    EXPECT_EQ(step(), Calls{});

    scene_->charas[0].bound_rob = 0;
    a3d::handle_set_reverse(handle_, true);
    // The reversal turns the chara's x of 1 into -1. The fighter is placed and made active before
    // the motion is set, and the frame comes last. That frame is the scene's own, 10 at the begin
    // and 11 a step later, not a count from the event's begin.
    EXPECT_EQ(again(10), (Calls{"place 0 kind 2 flag 0 option 1 third 0 at (-1,0,2) facing 0 vitality 200",
                                "active 0 1", "motion 0 65538", "frame 0 10"}));
    EXPECT_EQ(step(), Calls{"frame 0 11"});
}

TEST_F(A3dEvents, MissingMotionsAreReportedByName)
{
    load(A3daText().chara("A", 0, 0, 0).event(4, "u", 10, 11, "MOT_NONE", "A").event(4, "a", 20, 21, "MOT_AWAY", "A"));
    // MOT_NONE has no id at all, while MOT_AWAY has id 7 but is absent from loaded_motions, so
    // each takes a different error path.
    world_.motions = {{"MOT_AWAY", 7}};
    scene_->charas[0].bound_rob = 1;
    output();
    // Placed and active all the same.
    EXPECT_EQ(jump(10), (Calls{"place 1 kind 2 flag 0 option 0 third 0 at (0,0,0) facing 0 vitality 200", "active 1 1",
                               "frame 1 10"}));
    EXPECT_EQ(output(), "Error: motion name not found in DB[MOT_NONE]\n");
    // Three calls again, as at frame 10: the motion call is the one left out.
    EXPECT_EQ(jump(20).size(), 3u);
    EXPECT_EQ(output(), "Error: motion not loaded[MOT_AWAY]\n");
}

// After a wrap, the sound plays if the frame lands close enough to its begin at 30. One step from
// 39.05 wraps to 30.05 and plays; one from 39.2 wraps to 30.2 and stays silent, so the limit lies
// between 0.05 and 0.2.
TEST_F(A3dEvents, ASoundPlaysAfterARepeatOnlyNextToItsBegin)
{
    load(A3daText().event(3, "s", 30, 90, "se_a"));
    a3d::handle_set_repeat(handle_, true);
    a3d::handle_set_loop_begin(handle_, 30);
    a3d::handle_set_loop_end(handle_, 40);
    jump(39.05f);
    EXPECT_EQ(step(), Calls{"cue se_a"});  // wraps to 30.05
    jump(39.2f);
    EXPECT_EQ(step(), Calls{});  // 30.2
    // Going from 29.5 to 31 passes the begin by a whole frame and still plays, because the limit
    // applies to a wrap and not to a normal advance.
    rate_.rate = 1.5f;
    jump(29.5f);
    EXPECT_EQ(step(), Calls{"cue se_a"});  // reached by advance at 31
}

TEST_F(A3dEvents, ASoundIsTheFirstCharasVoiceOrACue)
{
    load(A3daText().chara("A", 0, 0, 0).event(3, "s", 5, 6, "v_win"));
    EXPECT_EQ(jump(5), Calls{"cue v_win"});
    world_.sound = false;
    EXPECT_EQ(again(5), Calls{});
    // world_.sound is still false here, so the flag that silenced the cue does not hold back the
    // voice of a bound fighter.
    scene_->charas[0].bound_rob = 1;
    EXPECT_EQ(again(5), Calls{"voice 1 v_win"});
    EXPECT_EQ(again(6), Calls{});  // landing on its end is outside [begin, end)
}

TEST_F(A3dEvents, A2dEventsCreateTheirLayoutAndReplaceItOnTheNextBegin)
{
    load(A3daText().event(5, "logo", 10, 20, "LOGO", "layer_a"));
    // The reference stays good through the jumps below, as the scene keeps its event objects while
    // it plays.
    auto& a2d = static_cast<a3d::EventA2d&>(event(0));
    EXPECT_EQ(a2d.layout.param.scene_id, -1);  // the sample layout database names no scene
    EXPECT_EQ(std::string(a2d.layout.param.layer_name), "layer_a");
    output();
    EXPECT_EQ(jump(10), Calls{});
    EXPECT_EQ(output(), "Error: void __cdecl a3d::EventA2d::entry(class a3d::Scene &,enum a3d::EventActionFlag): "
                        "Not Loaded data [LOGO][layer_a]\n");

    // Written by hand because the lookup gave -1. The upper half of the id is the set that is
    // asked for readiness: 0x20005 >> 16 = 2, and the whole id is 131077.
    a2d.layout.param.scene_id = 0x20005;
    // Frame 12 is past the begin at 10 but before the end, so a late landing still creates the
    // layout.
    EXPECT_EQ(again(12), (Calls{"set ready? 2", "layout 131077 layer_a"}));
    // A second begin after a backward jump replaces the object.
    EXPECT_EQ(jump(11), (Calls{"set ready? 2", "layout 131077 layer_a"}));
    world_.layout_ready = false;
    // Readiness is asked first. When the set is not ready, no layout is created and the same error
    // as for a missing scene id is logged.
    EXPECT_EQ(again(10), Calls{"set ready? 2"});
    EXPECT_NE(output().find("Not Loaded data [LOGO][layer_a]"), std::string::npos);
}

}  // namespace
