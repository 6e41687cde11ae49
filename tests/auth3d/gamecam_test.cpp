// The fight camera over scripted fighters and stage, judged by its own state and the values it
// sets on the global camera; and a module run in which a task drives it through a throw cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "port/frame_timer.h"
#include "port/task.h"
#include "tests/auth3d/a3d_root.h"
#include "tests/auth3d/camera_world_script.h"

namespace {

constexpr float kPi = 3.14159265358979f;

void look_from(float ex, float ey, float ez, float ix, float iy, float iz)
{
    const float e[3] = {ex, ey, ez}, i[3] = {ix, iy, iz};
    camera_set_view_point(e);
    camera_set_interest(i);
    camera_update();
}

void set3(float* v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

class GameCam : public A3dTest {
protected:
    void SetUp() override
    {
        A3dTest::SetUp();
        cam_.smoothing = 0.1f;
        cam_.intro = 0;
    }
    // The fighters' line at angle a (16-bit units) through the origin, 2 apart: the heading
    // the camera wants is a.
    void line_at(int32_t a)
    {
        const float r = float(a) * kPi / 32768.0f;
        set3(cam_.left_position, -std::cos(r), 1.0f, std::sin(r));
        set3(cam_.right_position, std::cos(r), 1.0f, -std::sin(r));
        cam_.separation[0] = cam_.left_position[0] - cam_.right_position[0];
        cam_.separation[1] = cam_.left_position[2] - cam_.right_position[2];
    }
    // The heading of the eye target around the interest, in 16-bit units.
    int32_t target_heading() const
    {
        const float dx = cam_.eye_target[0] - cam_.interest[0], dz = cam_.eye_target[2] - cam_.interest[2];
        return int32_t(std::lround(std::atan2(dx, dz) * 32768.0f / kPi));
    }
    float target_distance() const
    {
        const float dx = cam_.eye_target[0] - cam_.interest[0], dz = cam_.eye_target[2] - cam_.interest[2];
        return std::sqrt(dx * dx + dz * dz);
    }

    ScriptedCameraWorld world_;
    GameCamera cam_;
};

TEST_F(GameCam, InterestHeightsAndEyeHoldStillInsideTheirDeadZones)
{
    // Interest: settled within 0.005, it waits for the midpoint to move more than 0.3.
    line_at(0);
    set3(cam_.interest, 0.004f, 1.0f, 0.0f);
    cam_.update_interest();
    EXPECT_EQ(cam_.interest_dead_zone, 0.3f);
    EXPECT_EQ(cam_.interest[0], 0.004f);
    for (float* p : {cam_.left_position, cam_.right_position}) p[0] += 0.25f;
    cam_.update_interest();
    EXPECT_EQ(cam_.interest[0], 0.004f);
    for (float* p : {cam_.left_position, cam_.right_position}) p[0] += 0.1f;
    cam_.update_interest();
    EXPECT_EQ(cam_.interest_dead_zone, 0.005f);
    EXPECT_FLOAT_EQ(cam_.interest[0], 0.004f + (0.35f - 0.004f) * 0.05f);

    // Heights: 0.005 to settle, 0.06 to move again. Distance 10 wants 1.93.
    cam_.distance = 10.0f;
    cam_.eye_height = cam_.interest_height = 1.926f;
    cam_.update_heights();
    EXPECT_EQ(cam_.height_dead_zone, 0.06f);
    cam_.distance = 10.25f;  // wants 1.98
    cam_.update_heights();
    EXPECT_EQ(cam_.eye_height, 1.926f);
    cam_.distance = 10.4f;  // wants 2.01
    cam_.update_heights();
    EXPECT_EQ(cam_.height_dead_zone, 0.005f);
    EXPECT_FLOAT_EQ(cam_.eye_height, 1.926f + (2.01f - 1.926f) * 0.1f);
    EXPECT_EQ(cam_.eye[1], cam_.eye_height);

    // Eye: the same pair around its target (the heading held, so the target stays at +z).
    look_from(0, 1, 10, 0, 1, 0);
    set3(cam_.interest, 0, 1, 0);
    cam_.distance = 10.0f;
    cam_.hold_frames = 1;
    set3(cam_.eye, 0.004f, 1, 10);
    cam_.update_eye();
    EXPECT_EQ(cam_.eye_dead_zone, 0.3f);
    EXPECT_EQ(cam_.eye[0], 0.004f);
    set3(cam_.eye, 0.25f, 1, 10);
    cam_.update_eye();
    EXPECT_EQ(cam_.eye[0], 0.25f);
    set3(cam_.eye, 0.35f, 1, 10);
    cam_.update_eye();
    EXPECT_EQ(cam_.eye_dead_zone, 0.005f);
    EXPECT_NEAR(cam_.eye[0], 0.35f * 0.9f, 1e-5f);
}

TEST_F(GameCam, TheHeadingFollowsOnlyBeyondTheDeadBandAndAtMostOneStepAFrame)
{
    look_from(0, 1, 10, 0, 1, 0);  // heading 0; the eye is not nearer the origin than the interest
    struct Case {
        int32_t wanted;
        int32_t heading;
        float pull_back;
    };
    const Case cases[] = {
        {0x0800, 0, 0.0f},                   // inside the band
        {0x1000, 0x0400, 0.0f},              // the part beyond 0xc00
        {-0x1000, -0x0400, 0.0f},
        {0x2c00, 0x2000, 1.0f + 2.0f * 0.3f},  // turning by more than 0x1400 backs off
        {0x7000, 0x3c00, 3.0f},              // the step limit
    };
    for (const Case& c : cases) {
        line_at(c.wanted);
        set3(cam_.interest, 0, 1, 0);
        set3(cam_.eye, 0, 1, 10);
        cam_.distance = 6.0f;
        cam_.dead_band = 0xc00;
        cam_.update_eye();
        EXPECT_NEAR(target_heading(), c.heading, 2) << std::hex << c.wanted;
        EXPECT_NEAR(target_distance(), 6.0f + c.pull_back, 1e-3f) << std::hex << c.wanted;
    }
    // Near the ring edge, looking inwards, the band narrows towards 0x400 by 256 a frame.
    look_from(10, 1, 0, 2, 1, 0);
    line_at(0x4000);
    set3(cam_.interest, 2, 1, 0);
    set3(cam_.eye, 10, 1, 0);
    cam_.update_eye();
    EXPECT_EQ(cam_.dead_band, 0xc00 - 256);
}

TEST_F(GameCam, CloseFightersHoldTheHeading)
{
    look_from(0, 1, 10, 0, 1, 0);
    struct Case {
        float apart;
        bool down;
        bool held;
    };
    const Case cases[] = {{0.4f, false, true}, {1.2f, true, true}, {1.2f, false, false}};
    for (const Case& c : cases) {
        GameCamera cam;
        set3(cam.eye, 0, 1, 10);
        // Along z: a quarter turn from the camera's heading.
        world_.place(0, -c.apart / 2, 0, c.apart / 2);
        world_.flag2[0] = c.down;
        for (int i = 0; i < 12; ++i) cam.push_history();
        cam.update_fight();
        const float dx = cam.eye_target[0] - cam.interest[0];
        EXPECT_EQ(std::fabs(dx) < 1e-3f, c.held) << c.apart;
    }
}

TEST_F(GameCam, TheDistanceGrowsAtOnceAndShrinksByAFifthAFrame)
{
    line_at(0);  // 2 apart: wants max(2, 1.5) x 2 = 5.1 at least
    for (float* p : {cam_.left_position, cam_.right_position}) p[0] *= 1.5f;  // 3 apart: 6
    cam_.separation[0] *= 1.5f;
    cam_.distance = 9.0f;
    for (int i = 0; i < 14; ++i) cam_.update_distance();
    EXPECT_NEAR(cam_.distance, 6.2f, 1e-4f);
    cam_.update_distance();
    EXPECT_NEAR(cam_.distance, 6.0f, 1e-4f);
    cam_.separation[0] = -5.0f;
    cam_.update_distance();
    EXPECT_FLOAT_EQ(cam_.distance, 10.0f);
    // Heavy characters keep further away.
    world_.chara[1] = 18;
    cam_.separation[0] = 0.1f;
    cam_.distance = 0.0f;
    cam_.update_distance();
    EXPECT_FLOAT_EQ(cam_.distance, 5.175f);
}

TEST_F(GameCam, TheRingLimitsTheEyeAndWidensAnOldScreen)
{
    world_.distance = 12.0f;  // ring radius 22
    for (bool wide : {true, false}) {
        world_.wide = wide;
        look_from(0, 1, 10, 0, 1, 0);
        line_at(0);
        set3(cam_.interest, 20, 1, 0);
        set3(cam_.eye, 20, 1, 10);
        cam_.distance = 10.0f;
        cam_.update_eye();
        const float length = std::sqrt(cam_.eye_target[0] * cam_.eye_target[0] + cam_.eye_target[2] * cam_.eye_target[2]);
        EXPECT_NEAR(length, 22.0f, 1e-4f);
        EXPECT_NEAR(cam_.distance, target_distance(), 1e-4f);
        const float pulled = std::sqrt(20.0f * 20.0f + 10.0f * 10.0f) - 22.0f;
        EXPECT_NEAR(cam_.fov_extra, wide ? 0.0f : pulled * 0.075f, 1e-5f) << wide;
    }
}

TEST_F(GameCam, FighterEventsOffsetTheHeadingAndTheOffsetDecays)
{
    look_from(0, 1, 10, 0, 1, 0);
    line_at(0);
    cam_.swapped = 0;
    world_.event_slot = 0;  // the fighter on the left: a quarter turn back
    struct Case {
        int32_t wanted;
        int16_t kept;
    };
    for (const Case& c : {Case{0x1000, 0x1000}, Case{0x3000, 0x2000}, Case{-0x3000, -0x2000}}) {
        world_.event_angle = uint16_t(c.wanted + 0x4000);
        cam_.update_eye();
        EXPECT_EQ(cam_.event_offset, c.kept) << std::hex << c.wanted;
    }
    world_.event_slot = -1;
    cam_.update_eye();
    EXPECT_EQ(cam_.event_offset, -0x2000 + 128);
    cam_.event_offset = 100;
    cam_.update_eye();
    EXPECT_EQ(cam_.event_offset, 0);
}

TEST_F(GameCam, StartPosesComeShuffledWithoutRepeats)
{
    std::srand(7);
    for (int32_t stage : {0, 16}) {  // group 2 has six poses, group 1 four
        world_.stage = stage;
        const int32_t n = stage == 0 ? 6 : 4;
        for (int round = 0; round < 2; ++round) {
            std::set<int32_t> seen;
            for (int32_t i = 0; i < n; ++i) {
                cam_.set_mode(0);
                seen.insert(cam_.start_pose);
            }
            EXPECT_EQ(int32_t(seen.size()), n) << stage;
        }
    }
    // A forced pose is used when the group has it.
    world_.stage = 0;
    cam_.forced_start_pose = 5;
    cam_.set_mode(0);
    EXPECT_EQ(cam_.start_pose, 5);
    EXPECT_FLOAT_EQ(cam_.intro_speed, 0.8f);
    EXPECT_FLOAT_EQ(cam_.eye[1], 10.0f);  // (0, 10, 20) turned to the stage's view direction
    EXPECT_FLOAT_EQ(cam_.eye[2], 20.0f);
    cam_.forced_start_pose = 6;
    cam_.set_mode(0);
    EXPECT_NE(cam_.start_pose, 6);
    // Mode 1 places the eye on the stage's base point with no glide.
    cam_.set_mode(1);
    EXPECT_FALSE(cam_.intro);
    EXPECT_EQ(cam_.eye[2], 1.0f);
}

TEST_F(GameCam, ACameraRequestHoldsItsEyeForItsFramesAndEasesBack)
{
    line_at(0);  // the fighters' line along x: the request's x goes along it, z across
    set3(cam_.interest, 0, 1, 0);
    set3(cam_.eye, 0, 1, 6);
    const float shaken[3] = {0, 1, 0};
    struct Frame {
        float view_x;  // between the eye (0) and the request's eye (1)
        bool active;
    };
    const CameraRequest request{0, 0, {1, 2, 3}, 3, 2};
    gamecam_set_target(&request);  // the live camera keeps it
    cam_.request = request;
    cam_.request_pending = 1;
    for (const Frame& f : {Frame{1.0f, true}, Frame{0.25f, true}, Frame{0.0f, true}, Frame{0.0f, false}}) {
        EXPECT_EQ(cam_.apply_request(shaken), f.active);
        float v[3];
        camera_get_view_point(v);
        EXPECT_FLOAT_EQ(v[0], f.view_x);
        EXPECT_FLOAT_EQ(v[1], 1.0f + f.view_x);
        EXPECT_FLOAT_EQ(v[2], 6.0f + (3.0f - 6.0f) * f.view_x);
    }
    EXPECT_EQ(get_game_camera()->request_pending, 1);
    get_game_camera()->request_pending = 0;
}

TEST_F(GameCam, ABlendedCutEasesTheCameraTowardsTheScenesCamera)
{
    look_from(0, 2, 10, 0, 2, 0);  // where the scene left the camera
    set3(cam_.midpoint, 0, 1, 0);
    set3(cam_.eye, 4, 1, 6);
    set3(cam_.interest, 0, 1, 0);
    cam_.cut_weight = 0.25f;
    cam_.fov_override = 25.0f;
    cam_.follow_cut();
    EXPECT_FLOAT_EQ(cam_.eye[0], 3.0f);
    EXPECT_FLOAT_EQ(cam_.eye[2], 0.75f * 6.0f + 0.25f * 10.0f);
    // The interest moves towards the point of the scene's line of sight as far off as the fighters.
    const float t = std::sqrt(1.0f + 100.0f);
    EXPECT_NEAR(cam_.interest[2], 0.25f * (10.0f - t), 1e-5f);
    EXPECT_FLOAT_EQ(cam_.eye_height, cam_.eye[1]);
    EXPECT_EQ(camera_get_fov(), 25.0f);
    cam_.cut_weight = 1.0f;
    cam_.fov_override = -1.0f;
    cam_.follow_cut();
    EXPECT_FLOAT_EQ(cam_.eye[2], 10.0f);
    EXPECT_EQ(cam_.fov, camera_get_fov());
}

TEST_F(GameCam, TheRingEdgeTestNeedsAnUpdateFirst)
{
    GameCamera* cam = get_game_camera();
    ASSERT_NE(cam, nullptr);
    gamecam_end();
    look_from(12, 1, 0, 0, 1, 0);  // 16 / 2 + 3 <= 12 <= 13
    EXPECT_FALSE(gamecam_is_near_ring_edge());
    cam->fighter_distance[0] = cam->fighter_distance[1] = 5.0f;
    EXPECT_TRUE(gamecam_is_near_ring_edge());
    cam->fighter_distance[1] = 6.5f;
    EXPECT_FALSE(gamecam_is_near_ring_edge());
    gamecam_end();
}

TEST_F(GameCam, ShakeRowsOutsideTheTableUseTheFirst)
{
    for (int16_t row : {int16_t(-3), int16_t(11), int16_t(0)}) {
        gamecam_on_motion_shake(nullptr, &row);
        EXPECT_EQ(get_game_camera()->shake.kind, 5) << row;
        EXPECT_FLOAT_EQ(get_game_camera()->shake.amplitude, 0.01f);
    }
    int16_t row = 1;
    gamecam_on_motion_shake(nullptr, &row);
    CameraShake& s = get_game_camera()->shake;
    s.update();
    EXPECT_FLOAT_EQ(s.pitch, 1.0f * kPi / 32768.0f);
    for (int i = 0; i < 40; ++i) s.update();
    EXPECT_EQ(s.kind, 6);  // the pattern has ended
}

// ---- cuts ----

class GameCamCut : public GameCam {
protected:
    void SetUp() override
    {
        GameCam::SetUp();
        use_db(datagen::auth3d_db_text({"NAGE_XQ4", "CAT_A"}, {{"THROW1", "NAGE_XQ4", 100.0f},
                                                              {"THROW1_M", "NAGE_XQ4", 100.0f},
                                                              {"CUT1", "CAT_A", 60.0f}}));
        put_category("NAGE_XQ4", {{"THROW1", datagen::a3da_camera_scene(100.0f, -2.0f, 2.0f)},
                                  {"THROW1_M", datagen::a3da_camera_scene(100.0f, 2.0f, -2.0f)}});
        live_ = get_game_camera();
        ASSERT_NE(live_, nullptr);
        gamecam_stop_auth3d();
    }
    void TearDown() override { gamecam_stop_auth3d(); }
    CutRequest request(const char* name, int32_t slot_b, uint8_t mirror, uint8_t side)
    {
        return CutRequest{0, slot_b, uid(name), mirror, side, 0, 30.0f, 20.0f};
    }
    GameCamera* live_ = nullptr;
};

TEST_F(GameCamCut, SlotsMapAndTheMirroredSceneIsChosenByParity)
{
    struct Case {
        const char* name;
        int32_t slot_b;
        int32_t mapped;
    };
    for (const Case& c : {Case{"THROW1", 0, 0}, Case{"THROW1", 1, 1}, Case{"CUT1", 0, 1}, Case{"CUT1", 1, 0},
                          Case{"CUT1", 2, 2}}) {
        const CutRequest r = request(c.name, c.slot_b, 0, 0);
        gamecam_request_scene(&r);
        EXPECT_EQ(live_->cut_state, 1);
        EXPECT_EQ(live_->cut_slot_b, c.mapped) << c.name << c.slot_b;
    }
    struct Mirror {
        uint8_t mirror, side;
        const char* chosen;
    };
    for (const Mirror& m : {Mirror{1, 0, "THROW1_M"}, Mirror{0, 1, "THROW1_M"}, Mirror{0, 0, "THROW1"},
                            Mirror{1, 1, "THROW1"}}) {
        const CutRequest r = request("THROW1", 0, m.mirror, m.side);
        gamecam_request_scene(&r);
        live_->select_mirrored_scene();
        EXPECT_EQ(live_->cut_uid, uid(m.chosen)) << int(m.mirror) << int(m.side);
    }
}

TEST_F(GameCamCut, ACutLoadsPlaysFadesItsWeightAndEnds)
{
    const CutRequest r = request("THROW1", 1, 1, 0);
    gamecam_request_scene(&r);
    EXPECT_FALSE(live_->update_scene());
    ASSERT_EQ(live_->cut_state, 2);
    const int32_t h = live_->cut_handle;
    ASSERT_TRUE(a3d::handle_is_valid(h));
    EXPECT_EQ(a3d::handle_get_uid(h), uid("THROW1_M"));
    for (int i = 0; i < 4 && !a3d::handle_is_loaded(h); ++i) {
        settle();
        a3d::handle_scene(h)->ctrl();
    }
    EXPECT_TRUE(live_->update_scene());
    EXPECT_EQ(live_->cut_state, 3);
    EXPECT_FALSE(a3d::handle_get_reverse(h));  // a throw with its mirror bit set plays as it is
    EXPECT_FALSE(a3d::handle_get_paused(h));
    EXPECT_EQ(live_->cut_weight, 1.0f);
    EXPECT_EQ(live_->fov_override, -1.0f);

    struct Case {
        float frame;
        float weight;
        float fov;
    };
    for (const Case& c : {Case{60, 1.0f, -1.0f}, Case{75, (25.0f / 30) * (25.0f / 30), -1.0f}, Case{85, 0.25f, 25.0f}}) {
        a3d::handle_set_frame(h, c.frame);
        a3d::handle_scene(h)->ctrl();
        EXPECT_TRUE(live_->update_scene());
        EXPECT_FLOAT_EQ(live_->cut_weight, c.weight) << c.frame;
        EXPECT_EQ(live_->fov_override, c.fov) << c.frame;
    }
    // A fighter whose motion starts anew ends the cut.
    world_.bit4[1] = true;
    EXPECT_FALSE(live_->update_scene());
    EXPECT_EQ(live_->cut_state, 0);
    EXPECT_FALSE(a3d::handle_is_valid(h));
}

TEST_F(GameCamCut, ACutOfAFighterSlotOutsideZeroAndOneReadsNoFighter)
{
    const CutRequest r = request("CUT1", 2, 0, 0);
    put_category("CAT_A", {{"CUT1", datagen::a3da_camera_scene(60.0f, 0.0f, 1.0f)}});
    gamecam_request_scene(&r);
    world_.bit4[0] = world_.bit4[1] = false;
    live_->update_scene();
    const int32_t h = live_->cut_handle;
    for (int i = 0; i < 4 && !a3d::handle_is_loaded(h); ++i) {
        settle();
        a3d::handle_scene(h)->ctrl();
    }
    EXPECT_TRUE(live_->update_scene());
    EXPECT_EQ(world_.target_calls, 0);
    EXPECT_TRUE(a3d::handle_get_reverse(h));  // side bit 0: the reverse side
}

// ---- a module run ----

// Drives the fight camera as a match does: start, a round start, an update every frame.
class TestFightTask : public Task {
public:
    bool init() override
    {
        gamecam_start(false);
        gamecam_set_mode(0);
        return true;
    }
    bool ctrl() override
    {
        gamecam_update();
        float v[3], i[3];
        camera_get_view_point(v);
        camera_get_interest(i);
        for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(v[k]) && std::isfinite(i[k]);
        finite = finite && std::isfinite(camera_get_fov());
        states.push_back(get_game_camera()->cut_state);
        return false;
    }
    bool dest() override
    {
        gamecam_end();
        return true;
    }
    bool finite = true;
    std::vector<int32_t> states;
};

TEST_F(GameCamCut, AModuleRunHandsTheCameraToAThrowCutAndBack)
{
    set_camera_world(nullptr);  // the game's own fighters and stage (placeholders here)
    ::testing::internal::CaptureStdout();
    frame_timer_init();
    ::testing::internal::GetCapturedStdout();
    frame_timer_begin();  // one step per frame
    task_manager_create();
    a3d::start_auth3d_task();
    TestFightTask task;
    start_task(&task, "TEST_FIGHT");
    auto frame = [] {
        settle();
        ctrl_task();
    };
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(task.states.back(), 0);
    const CutRequest r = request("THROW1", 0, 0, 1);
    gamecam_request_scene(&r);
    float during[3] = {};
    bool cut_camera = false;
    for (int i = 0; i < 130; ++i) {
        frame();
        if (get_game_camera()->cut_state == 3 && !cut_camera) {
            frame();
            camera_get_view_point(during);
            cut_camera = true;
        }
    }
    EXPECT_TRUE(cut_camera);
    // The scene's camera: the eye moves along x between -2 and 2 at a height of 1, z 6.
    EXPECT_FLOAT_EQ(during[1], 1.0f);
    EXPECT_FLOAT_EQ(during[2], 6.0f);
    EXPECT_EQ(task.states.back(), 0);  // the scene ended: tracking again
    EXPECT_TRUE(task.finite);
    kill_task(&task);
    kill_task(a3d::get_auth3d_task());
    for (int i = 0; i < 3; ++i) ctrl_task();
    EXPECT_FALSE(is_task_alive(&task));
    task_manager_release();
}

}  // namespace
