// The replay camera over scripted fighters, stage and round: what it looks at, where it puts
// the eye and how its field of view moves, as set on the global camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/auth3d/a3d_root.h"
#include "tests/auth3d/camera_world_script.h"

namespace {

class ReplayCam : public A3dTest {
protected:
    void SetUp() override
    {
        A3dTest::SetUp();
        std::srand(3);
        world_.distance = 18.0f;  // grid spacing 6, centre square 4.5
        replay_camera_reset(false);
        cam_ = get_replay_camera();
    }
    static void eye(float* out) { camera_get_view_point(out); }
    static float xz(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

    ScriptedCameraWorld world_;
    ReplayCamera* cam_ = nullptr;
};

TEST_F(ReplayCam, ItLooksAtTheMidpointOrTheWinnerOrTheLoser)
{
    const float a[3] = {-2, 1, 0}, b[3] = {3, 1, 0}, far[3] = {4, 1, 0};
    struct Case {
        const float* p1;
        bool in_game;
        int32_t winner, kind;
        float x;
    };
    const Case cases[] = {
        {b, true, 1, 0, 0.5f},     // 5 apart: the midpoint
        {far, true, 0, 0, -2.0f},  // the winner
        {far, true, 1, 0, 4.0f},
        {far, true, 1, 3, -2.0f},  // result kind 3: the loser
        {far, false, 1, 0, 1.0f},  // no game in progress: the midpoint
    };
    for (const Case& c : cases) {
        world_.in_game = c.in_game;
        world_.winner = c.winner;
        world_.kind = c.kind;
        float t[3];
        cam_->look_target(a, c.p1, t);
        EXPECT_FLOAT_EQ(t[0], c.x) << c.winner << c.kind;
    }
}

TEST_F(ReplayCam, TheFirstChoiceJudgesSidesFromTheResetEyeAndKeepsItsDistance)
{
    EXPECT_EQ(cam_->eye[0], 1.0f);
    EXPECT_EQ(cam_->eye[2], 1.0f);
    // Fighters along x: the view axis is z; (1, 1, 1) lies on the +z side.
    const float p0[3] = {-1, 0, 0}, p1[3] = {1, 0, 0};
    replay_camera_update(p0, p1, false);
    float e[3];
    eye(e);
    EXPECT_EQ(e[0], 0.0f);
    EXPECT_EQ(e[2], 6.0f);
    EXPECT_EQ(e[1], 0.5f);  // the fighters stand in the centre square: a low shot
    EXPECT_EQ(cam_->side, 1);

    // Fighters close to the +z points: none at 5 or more on the right side qualifies, so the
    // nearest to the axis at 4 or more is taken; never one closer than 4.
    replay_camera_reset(false);
    const float q0[3] = {-1, 0, 4}, q1[3] = {1, 0, 4};
    cam_->eye[2] = 10.0f;
    replay_camera_update(q0, q1, false);
    eye(e);
    const float c[3] = {0, 0, 4};
    EXPECT_GE(xz(e, c), 4.0f);
    EXPECT_EQ(e[0], 0.0f);
    EXPECT_EQ(e[2], -6.0f);
}

TEST_F(ReplayCam, WithEveryPointTooCloseTheOneNearestTheAxisIsUsed)
{
    world_.distance = 3.0f;  // a grid of spacing 1
    replay_camera_reset(false);
    const float p0[3] = {-1, 0, 0}, p1[3] = {1, 0, 0};
    replay_camera_update(p0, p1, false);
    float e[3];
    eye(e);
    // The first of the three on the axis (in grid order), 1 from the look point.
    EXPECT_EQ(e[0], 0.0f);
    EXPECT_EQ(e[2], -1.0f);
    EXPECT_TRUE(cam_->reselect);
}

TEST_F(ReplayCam, TheFieldOfViewStaysInRangeAndMovesSlowly)
{
    float previous = 0.0f;
    for (int frame = 0; frame < 200; ++frame) {
        // The fighters drift apart and back.
        const float half = 1.0f + 4.0f * std::fabs(std::sin(frame * 0.05f));
        const float p0[3] = {-half, 0, 1}, p1[3] = {half, 0, 1};
        const bool new_shot = cam_->frame_counter == 0 || cam_->reselect;
        replay_camera_update(p0, p1, false);
        const float fov = camera_get_fov();
        EXPECT_GE(fov, 10.0f);
        EXPECT_LE(fov, 40.0f);
        if (!new_shot) {
            EXPECT_LE(std::fabs(fov - previous), 0.6f + 1e-4f) << frame;
        }
        previous = fov;
    }
}

}  // namespace
