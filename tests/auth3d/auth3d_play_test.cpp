// One control step of a scene: the frame, the event timeline, repeats, the end, the
// notifications and what the scene writes into the game.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "arcade/src/auth3d/camera.h"
#include "tests/auth3d/a3d_root.h"
#include "tools/datagen/props_text.h"

namespace {

using Log = std::vector<std::string>;

// Writes each callback into a log as "tag what flags", for example "b entry 4" for flags of 4, so
// one string comparison checks the event, the callback and the exact flag bits. The log is
// borrowed and must outlive the event, because releasing a scene still calls exit() on an active
// event.
class LoggedEvent : public a3d::Event {
public:
    LoggedEvent(Log* log, const char* tag, float b, float e) : log_(log), tag_(tag)
    {
        begin = b;
        end = e;
    }
    void entry(a3d::Scene*, a3d::EventActionFlag f) override { log_->push_back(tag_ + " entry " + std::to_string(f)); }
    void exit(a3d::Scene*, a3d::EventActionFlag f) override { log_->push_back(tag_ + " exit " + std::to_string(f)); }
    void ctrl(a3d::Scene*, a3d::EventActionFlag f) override { log_->push_back(tag_ + " ctrl " + std::to_string(f)); }

private:
    Log* log_;
    std::string tag_;
};

// Shares its log with the events, so the position of "start", "loop" or "end" among the event
// lines shows when in the step the scene notifies. The argument is ignored, and the words carry no
// flags.
class LoggedListener : public a3d::EventListener {
public:
    explicit LoggedListener(Log* log) : log_(log) {}
    void on_load(const int32_t*) override { log_->push_back("load"); }
    void on_start(const int32_t*) override { log_->push_back("start"); }
    void on_end(const int32_t*) override { log_->push_back("end"); }
    void on_wrapped(const int32_t*) override { log_->push_back("wrapped"); }
    void on_loop(const int32_t*) override { log_->push_back("loop"); }

private:
    Log* log_;
};

// Kept as plain ints so that tests can combine them with | and hand the sum to at().
constexpr int kAdvance = a3d::ACTION_ADVANCE, kBack = a3d::ACTION_JUMP_BACK, kJump = a3d::ACTION_JUMP;

// Must build the same text as LoggedEvent, down to the decimal flags, or the expected logs cannot
// match.
std::string at(const char* tag, const char* what, int flags) { return std::string(tag) + " " + what + " " + std::to_string(flags); }

// Holds one loaded and enabled scene of 100 frames, which starts out paused. Its one curve runs
// from 0 at frame 0 to 200 at frame 100, so the expected value is twice the frame: 2 at frame 1.
class A3dPlay : public A3dTest {
protected:
    void SetUp() override
    {
        A3dTest::SetUp();
        put_category("CAT_A", {{"SCENE_A", props_fixture::text({"play_control.size=100", "curve.length=1",
                                                                 "curve.0.name=C", "curve.0.cv.type=2",
                                                                 "curve.0.cv.max=100", "curve.0.cv.key.length=2",
                                                                 "curve.0.cv.key.0.type=1", "curve.0.cv.key.0.data=(0,0)",
                                                                 "curve.0.cv.key.1.type=1",
                                                                 "curve.0.cv.key.1.data=(100,200)"})}});
        handle_ = load_handle("SCENE_A");
        scene_ = a3d::handle_scene(handle_);
        ASSERT_NE(scene_, nullptr);
        ASSERT_TRUE(scene_->is_loaded());
        // Listener, frame rate and enable are set through the handle, so a test that loads another
        // handle has to set them again.
        a3d::handle_add_listener(handle_, &listener_);
        a3d::handle_set_frame_rate(handle_, &rate_);
        a3d::handle_set_enable(handle_, true);
    }
    // Runs while log_ is still alive, which matters because the release lets active events log
    // their exit. One test has released the handle already, so a second release of the same handle
    // has to be harmless here.
    void TearDown() override { a3d::Handle::release(handle_); }

    // Hands the events over to the scene; no test deletes them. The times are built after the last
    // one is added, since the timeline is sorted from the begins and ends present at that moment.
    void events(std::initializer_list<LoggedEvent*> list)
    {
        for (LoggedEvent* e : list) scene_->events.emplace_back(e);
        scene_->build_event_times();
    }
    LoggedEvent* event(const char* tag, float b, float e) { return new LoggedEvent(&log_, tag, b, e); }
    // Log of one step.
    Log step()
    {
        // Cleared first, so the result holds this step alone. log_ keeps the same lines
        // afterwards, which lets a test look at it later or let a release append to it.
        log_.clear();
        scene_->ctrl();
        return log_;
    }
    // Jumps to the frame (one step), then plays on.
    void jump(float frame)
    {
        // The request takes effect in the step that follows. Unpausing comes after that step, so
        // the scene lands on the requested frame itself and advances from the next step on:
        // jump(98.5) followed by one step gives 99.5.
        a3d::handle_set_frame(handle_, frame);
        step();
        a3d::handle_set_paused(handle_, false);
    }

    Log log_;
    LoggedListener listener_{&log_};
    // One frame per step, which makes the expected frames simple sums.
    FixedRate rate_{1.0f};
    int32_t handle_ = -1;
    // Belongs to handle_: it has to be fetched again after a new load and must not be used after
    // the release.
    a3d::Scene* scene_ = nullptr;
};

TEST_F(A3dPlay, TheFirstStepAppliesFrameZero)
{
    // Event a ends exactly at frame 0 and is both entered and left, so a time equal to the frame
    // counts as reached. Event b begins there and stays active, while c at 3 is still ahead and
    // logs nothing.
    events({event("a", -1, 0), event("b", 0, 5), event("c", 3, 4)});
    EXPECT_EQ(step(), (Log{at("a", "entry", kJump), at("a", "exit", kJump), at("b", "entry", kJump),
                           at("b", "ctrl", kJump), "start"}));
    EXPECT_EQ(scene_->frame, 0.0f);
    EXPECT_TRUE(scene_->started);
    // Still paused: the frame stays, the active event runs, nothing starts again.
    EXPECT_EQ(step(), (Log{at("b", "ctrl", 0)}));
    EXPECT_EQ(scene_->frame, 0.0f);
}

TEST_F(A3dPlay, TheFrameAdvancesByItsRate)
{
    // Frame 0 has to be applied first, with its "start", so that the next step shows the advance
    // alone.
    step();
    a3d::handle_set_paused(handle_, false);
    EXPECT_EQ(step(), Log{});
    EXPECT_EQ(scene_->frame, 1.0f);
    EXPECT_FLOAT_EQ(scene_->curves[0].value, 2.0f);
    // Time stopped: the frame stands, the curves are evaluated each step all the same.
    a3d::handle_set_frame_rate(handle_, a3d::get_frame_rate_time_stop());
    // A value the curve does not have at frame 1; finding 2 again proves that the step evaluated
    // the curve although the frame stood still.
    scene_->curves[0].value = -1.0f;
    step();
    EXPECT_EQ(scene_->frame, 1.0f);
    EXPECT_FLOAT_EQ(scene_->curves[0].value, 2.0f);
}

TEST_F(A3dPlay, ReachingTheLastFrameEndsOnce)
{
    a3d::handle_set_disable_at_end(handle_, true);
    // From 98.5 the next steps give 99.5, still below the size of 100, and then 100.5, which
    // reaches it.
    jump(98.5f);
    EXPECT_EQ(step(), Log{});
    EXPECT_FALSE(a3d::handle_get_ended(handle_));
    EXPECT_EQ(step(), Log{"end"});  // 100.5
    EXPECT_TRUE(a3d::handle_get_ended(handle_));
    EXPECT_TRUE(a3d::handle_get_paused(handle_));
    EXPECT_FALSE(a3d::handle_get_enable(handle_));
    // The end has disabled the scene, so this step logs nothing, not even a second "end".
    EXPECT_EQ(step(), Log{});

    // An ended scene asked for a frame past its end neither pauses again nor ends again.
    a3d::handle_set_disable_at_end(handle_, false);
    a3d::handle_set_enable(handle_, true);
    a3d::handle_set_paused(handle_, false);
    a3d::handle_set_frame(handle_, 120);
    EXPECT_EQ(step(), Log{});
    EXPECT_TRUE(a3d::handle_get_ended(handle_));
    EXPECT_FALSE(a3d::handle_get_paused(handle_));
}

// A size the frame cannot reach never ends the scene: a size that is no number, or one past
// 2^24, where a frame of 1 added to the float frame no longer moves it (the frame stands at 2^24).
TEST_F(A3dPlay, ASizeTheFrameCannotReachNeverEnds)
{
    for (const char* size : {"nan", "16777218"}) {
        SCOPED_TRACE(size);
        // SetUp has loaded a scene of 100 frames under the same name, so that handle is released
        // and settled before the new text is put and loaded.
        a3d::Handle::release(handle_);
        settle();
        put_category("CAT_A", {{"SCENE_A", props_fixture::text({std::string("play_control.size=") + size})}});
        handle_ = load_handle("SCENE_A");
        scene_ = a3d::handle_scene(handle_);
        ASSERT_TRUE(scene_ && scene_->is_loaded());
        EXPECT_EQ(std::isnan(scene_->play_control.size), std::string(size) == "nan");
        a3d::handle_add_listener(handle_, &listener_);
        a3d::handle_set_frame_rate(handle_, &rate_);
        a3d::handle_set_enable(handle_, true);
        // Two steps take the frame from 16777214 to 16777216. Adding 1 there gives a sum halfway
        // between two floats, which rounds back to 16777216, so the remaining six steps change
        // nothing. The larger size, 16777218, is itself a float but stays out of reach; with nan
        // every ordering comparison is false.
        jump(16777214.0f);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(step(), Log{});
        EXPECT_EQ(scene_->frame, 16777216.0f);
        EXPECT_FALSE(a3d::handle_get_ended(handle_));
    }
}

TEST_F(A3dPlay, ARepeatWrapsOnceAndReplaysTheTimeline)
{
    // Event a lies before the loop, b starts at the loop begin, and c begins inside the loop but
    // ends past its end.
    events({event("a", 5, 8), event("b", 10, 12), event("c", 50, 70)});
    a3d::handle_set_repeat(handle_, true);
    a3d::handle_set_loop_begin(handle_, 10);
    a3d::handle_set_loop_end(handle_, 60);
    jump(59.5f);
    step();
    // The overshoot is kept: 59.5 + 1 = 60.5 is 0.5 past the loop end, so the frame becomes 10 +
    // 0.5.
    EXPECT_FLOAT_EQ(scene_->frame, 10.5f);
    // First the step runs up to 60.5 with the advance flag, then "loop" marks the turn. The
    // timeline is replayed from its start and not from the loop begin, so a at 5 to 8 fires again.
    // Event c is still active across the wrap and gets ctrl without an exit, although 10.5 lies
    // before its begin. "wrapped" comes last.
    const Log expected = {at("c", "ctrl", kAdvance),          "loop",
                          at("a", "entry", kAdvance | kBack), at("a", "exit", kAdvance | kBack),
                          at("b", "entry", kAdvance | kBack), at("b", "ctrl", kAdvance | kBack),
                          at("c", "ctrl", kAdvance | kBack),  "wrapped"};
    EXPECT_EQ(log_, expected);
    // Event c remains active on the following step too, beside b, and the jump-back flag is gone.
    EXPECT_EQ(step(), (Log{at("b", "ctrl", kAdvance), at("c", "ctrl", kAdvance)}));
}

TEST_F(A3dPlay, ALoopEndNotAboveItsBeginWrapsEveryStep)
{
    a3d::handle_set_repeat(handle_, true);
    a3d::handle_set_loop_begin(handle_, 10);
    a3d::handle_set_loop_end(handle_, 5);
    jump(20);  // 20 is past the loop end already: the jump step wraps to 25
    EXPECT_EQ(scene_->frame, 25.0f);
    // Each step adds 1 and then 10 - 5 = 5, so 25 becomes 26 and wraps to 31. The new frame is
    // still past the loop end, yet the step wraps a single time instead of looping until the frame
    // falls below it.
    for (float expected : {31.0f, 37.0f, 43.0f}) {
        EXPECT_EQ(step(), (Log{"loop", "wrapped"}));
        EXPECT_EQ(scene_->frame, expected);
    }
}

TEST_F(A3dPlay, JumpsFireWhatTheyPassOrRestartTheTimeline)
{
    events({event("a", 10, 15), event("b", 25, 30), event("c", 40, 60)});
    jump(20);
    // jump() leaves the scene playing. Paused again, the steps below carry a jump flag without the
    // advance flag.
    a3d::handle_set_paused(handle_, true);
    a3d::handle_set_frame(handle_, 50);
    // Moving from 20 to 50 passes b entirely, so it gets entry and exit but no ctrl, while c is
    // entered and stays active.
    EXPECT_EQ(step(), (Log{at("b", "entry", kJump), at("b", "exit", kJump), at("c", "entry", kJump),
                           at("c", "ctrl", kJump)}));
    a3d::handle_set_frame(handle_, 20);
    // Going back replays the timeline from its start up to 20, which enters and leaves a again.
    // Event c gets no exit, although 20 lies before its begin at 40, and keeps running.
    EXPECT_EQ(step(), (Log{at("a", "entry", kBack), at("a", "exit", kBack), at("c", "ctrl", kBack)}));
    // The active event is entered again when the timeline passes its begin once more.
    a3d::handle_set_frame(handle_, 45);
    EXPECT_EQ(step(), (Log{at("b", "entry", kJump), at("b", "exit", kJump), at("c", "entry", kJump),
                           at("c", "ctrl", kJump)}));
}

TEST_F(A3dPlay, ReleaseEndsActiveEventsAndUndoesItsWrites)
{
    events({event("a", 0, 50)});
    // Bit 1 marks the exposure as present; a constant curve of 4 supplies its value.
    scene_->camera_auxiliary.flags = 1;
    scene_->camera_auxiliary.exposure_rate.type = 1;
    scene_->camera_auxiliary.exposure_rate.value = 4;
    a3d::handle_set_camera_enable(handle_, false);
    step();
    // Written whatever camera_enable says.
    EXPECT_EQ(scene_->camera_auxiliary.exposure, 4.0f);
    a3d::Handle::release(handle_);
    // The log still holds the step before the release, so the exit appears after "start". It
    // carries the release flag, which sets it apart from an exit caused by the timeline.
    EXPECT_EQ(log_, (Log{at("a", "entry", kJump), at("a", "ctrl", kJump), "start", at("a", "exit", a3d::ACTION_RELEASE)}));
    EXPECT_FALSE(a3d::handle_is_valid(handle_));
    // Reads the uid's data and not the scene, since scene_ must not be touched after the release.
    EXPECT_EQ(a3d::Auth3dManager::get_uid_data(uid("SCENE_A"))->ref_count, 0);
}

TEST_F(A3dPlay, TheFirstCameraMovesTheGlobalCameraMirroredOnTheReverseSide)
{
    // One camera whose eye sits at (3, 1, 6), the target at (1, 0, 0); roll 0.5, the scene
    // moved by (0, 0, 10).
    a3d::CameraRoot root;
    // A scale of 1 on every axis keeps the root from resizing the eye and target positions.
    for (a3d::Fcurve* c : {&root.transform.scale.x, &root.transform.scale.y, &root.transform.scale.z}) *c = a3d::Fcurve{1, 1, 0, {}};
    root.view_point.transform.trans.x = a3d::Fcurve{1, 3, 0, {}};
    root.view_point.transform.trans.y = a3d::Fcurve{1, 1, 0, {}};
    root.view_point.transform.trans.z = a3d::Fcurve{1, 6, 0, {}};
    root.interest.trans.x = a3d::Fcurve{1, 1, 0, {}};
    root.view_point.has_fov = true;
    root.view_point.fov = a3d::Fcurve{1, 0.5f, 0, {}};
    root.view_point.roll = a3d::Fcurve{1, 0.5f, 0, {}};
    scene_->camera_roots.push_back(root);
    prj::vecmath::Matrix4f moved = a3d::identity_matrix();
    moved.translate(0, 0, 10);
    a3d::handle_set_matrix(handle_, moved.data());

    // Puts the global camera into a known pose first, so that the step with the camera disabled
    // can be seen to leave it alone.
    CameraPose before{};
    camera_pose_init(&before);
    camera_set_pose(before);
    a3d::handle_set_camera_enable(handle_, false);
    step();
    CameraPose pose{};
    camera_get_pose(&pose);
    EXPECT_EQ(pose.view_point[0], before.view_point[0]);  // untouched

    // The scene is still paused at frame 0, but a step now writes the camera. The scene matrix
    // adds 10 to the eye's z, so 6 becomes 16 while x stays 3.
    a3d::handle_set_camera_enable(handle_, true);
    step();
    camera_get_pose(&pose);
    EXPECT_NEAR(pose.view_point[0], 3, 1e-5);
    EXPECT_NEAR(pose.view_point[2], 16, 1e-5);
    EXPECT_NEAR(pose.interest[0], 1, 1e-5);
    EXPECT_NEAR(pose.roll, 0.5f, 1e-5);

    // Reversing negates x of the eye and of the target and also the roll, since a mirror image
    // leans the other way; z keeps its 16.
    a3d::handle_set_reverse(handle_, true);
    step();
    camera_get_pose(&pose);
    EXPECT_NEAR(pose.view_point[0], -3, 1e-5);
    EXPECT_NEAR(pose.view_point[2], 16, 1e-5);
    EXPECT_NEAR(pose.interest[0], -1, 1e-5);
    EXPECT_NEAR(pose.roll, -0.5f, 1e-5);
}

TEST(A3dPlayWrites, LightsSaveOnceAndRestoreToTheirInitialState)
{
    a3d::Light light;
    light.id = 0;
    // The two colour bits that are present; bit 2 is the diffuse colour. apply() records the same
    // bits in saved, hence the 6 below.
    light.flags = 2 | 4;
    light.diffuse.r.type = 1;
    light.diffuse.r.value = 0.5f;
    light.evaluate(0);
    light.apply();
    EXPECT_EQ(light.saved, 6u);
    // Plants a recognisable value in the saved colour. After the first apply() the light already
    // carries the scene's colour, so saving again would replace what restore() has to put back.
    light.saved_color[1][0] = 0.25f;  // what the game's light had
    light.apply();                      // saved once only
    EXPECT_EQ(light.saved_color[1][0], 0.25f);
    light.restore();
    EXPECT_EQ(light.id, -1);
    EXPECT_EQ(light.flags, 0u);
    EXPECT_EQ(light.saved, 0u);
    EXPECT_EQ(light.type, "(init)");

    // Values away from the defaults, so that the return to flags 0 and a gamma of 1 is visible.
    a3d::CameraAuxiliary aux;
    aux.flags = 7;
    aux.gamma = 3;
    aux.restore();
    EXPECT_EQ(aux.flags, 0u);
    EXPECT_EQ(aux.gamma, 1.0f);
}

TEST(A3dPlayWrites, FighterAnglesAre16BitSums)
{
    prj::vecmath::Matrix4f half_turn = a3d::identity_matrix();
    // Negating the x and z axes while leaving y alone is a rotation by half a turn about y.
    half_turn.m[0] = half_turn.m[10] = -1.0f;
    struct Case {
        const prj::vecmath::Matrix4f matrix;
        float rot_y;
        bool reverse;
        int16_t expected;
    };
    // A full turn is 65536 units, so a quarter turn is 16384 and reverse negates it. Half a turn
    // plus a quarter is 49152, which as a signed 16-bit value is -16384. For the huge angle the
    // expectation comes from radian_to_angle() itself, so that case checks agreement between the
    // two functions.
    const Case cases[] = {
        {a3d::identity_matrix(), float(M_PI / 2), false, 16384},
        {a3d::identity_matrix(), float(M_PI / 2), true, -16384},
        {half_turn, float(M_PI / 2), false, int16_t(32768 + 16384 - 65536)},  // wraps in 16 bits
        {a3d::identity_matrix(), 1e30f, false, a3d::radian_to_angle(1e30f)},
    };
    for (const Case& c : cases) EXPECT_EQ(a3d::chara_rob_angle(c.matrix, c.rot_y, c.reverse), c.expected) << c.rot_y;
    EXPECT_EQ(a3d::radian_to_angle(float(M_PI / 4)), 8192);
    EXPECT_EQ(a3d::radian_to_angle(-float(M_PI / 4)), -8192);
    // Values that are not finite have no angle and must give 0 rather than reach an integer
    // conversion.
    EXPECT_EQ(a3d::radian_to_angle(NAN), 0);
    EXPECT_EQ(a3d::radian_to_angle(INFINITY), 0);
}

TEST(A3dPlayWrites, CameraPoseFromTheRootAndTheViewPoint)
{
    a3d::Scene scene;
    // The scale multiplies the camera's field of view: 0.5 * 2 gives the 1.0 expected below. The
    // roll is passed through unscaled.
    scene.fov_scale = 2.0f;
    a3d::CameraRoot root;
    // The root moved by (10, 0, 0); the eye at (0, 1, 6), the target at (0, 1, 0).
    for (a3d::Fcurve* c : {&root.transform.scale.x, &root.transform.scale.y, &root.transform.scale.z}) {
        c->type = 1;
        c->value = 1;
    }
    root.transform.trans.x = a3d::Fcurve{1, 10, 0, {}};
    root.view_point.transform.trans.y = a3d::Fcurve{1, 1, 0, {}};
    root.view_point.transform.trans.z = a3d::Fcurve{1, 6, 0, {}};
    root.view_point.transform.rot.y = a3d::Fcurve{1, 3, 0, {}};  // not a part of the pose
    root.interest.trans.y = a3d::Fcurve{1, 1, 0, {}};
    root.view_point.has_fov = true;
    root.view_point.fov = a3d::Fcurve{1, 0.5f, 0, {}};
    root.view_point.roll = a3d::Fcurve{1, 0.25f, 0, {}};
    CameraPose pose{};
    root.get_pose(0, scene, &pose);
    // The root's translation moves eye and target alike, by 10 in x. These small whole numbers add
    // up exactly in floats, so the comparison needs no tolerance.
    EXPECT_EQ(std::vector<float>(pose.view_point, pose.view_point + 3), (std::vector<float>{10, 1, 6}));
    EXPECT_EQ(std::vector<float>(pose.interest, pose.interest + 3), (std::vector<float>{10, 1, 0}));
    EXPECT_FLOAT_EQ(pose.fov, 1.0f);
    EXPECT_EQ(pose.roll, 0.25f);
}

}  // namespace
