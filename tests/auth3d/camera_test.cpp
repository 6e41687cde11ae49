// The global camera: its defaults, view, projection to pixels, visibility tests and flags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arcade/src/auth3d/auth3d_systems.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/render/screen_mode.h"
#include "port/gl/ktgl.h"

namespace {

using prj::vecmath::Matrix4f;
using prj::vecmath::Vector3;

constexpr float kPi = 3.14159265f;

// The setters are followed by update_view() because the view matrix, pitch and heading checked by
// the tests come from that update. The roll is left as it was, which is 0 after the fixture's
// reset.
void look(float ex, float ey, float ez, float ix, float iy, float iz)
{
    const float eye[3] = {ex, ey, ez};
    const float at[3] = {ix, iy, iz};
    camera_set_view_point(eye);
    camera_set_interest(at);
    camera_get_current()->update_view();
}

// Uses the view matrix as last updated, so look() or update_view() has to come first. The camera
// looks down minus z: a point 10 units in front gives z = -10.
Vector3<float> to_view(float x, float y, float z)
{
    Matrix4f view;
    camera_get_view_matrix(&view);
    prj::vecmath::Point3<float> p(x, y, z);
    view.transform_point(p, p);
    return Vector3<float>(p.x, p.y, p.z);
}

// Every test works on the same global camera, so each one starts from a reset.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen_mode_set(13);
        static_objects_camera();
        camera_reset();
        // Has to follow the reset, which sets the aspect to that of the current screen mode and
        // would overwrite the 1.5.
        camera_set_aspect(1.5);
    }
    // Parts that need the screen-mode table (pixels per world unit).
    static bool has_screen() { return get_screen_mode_cur()->height > 0; }
};

TEST_F(CameraTest, ResetSetsTheDefaultsAndLeavesTheMatrices)
{
    Camera* c = camera_get_current();
    c->view.set_identity();
    // A marker in the old matrix, together with both change flags raised, shows which state the
    // reset clears and which it leaves.
    c->view.m[3] = 7.0f;
    c->changed = 1;
    c->update_requested = 1;
    camera_reset();
    float eye[3];
    camera_get_view_point(eye);
    EXPECT_EQ(eye[0], 2.0f);
    EXPECT_EQ(eye[1], 2.0f);
    EXPECT_EQ(eye[2], 2.0f);
    EXPECT_EQ(camera_get_fov(), 35.0f);
    EXPECT_EQ(camera_get_roll(), 0.0f);
    EXPECT_FLOAT_EQ(c->near, 0.2f);
    EXPECT_FLOAT_EQ(c->far, 4000.0f);
    EXPECT_NEAR(c->fov_2d, 30.2209f, 1e-3f);
    // The tangent is of half the field of view: 35 / 2 = 17.5 degrees.
    EXPECT_FLOAT_EQ(c->tan_half_fov, std::tan(17.5f * kPi / 180.0f));
    // The eye at (2, 2, 2) looks at the origin. Equal x and z offsets give 45 degrees, the
    // horizontal distance is sqrt(4 + 4) = sqrt(8), and the full distance is sqrt(12).
    EXPECT_NEAR(camera_get_rotation_y(), 45.0f, 1e-4f);
    EXPECT_NEAR(c->pitch, std::atan2(-2.0f, std::sqrt(8.0f)), 1e-6f);
    EXPECT_NEAR(c->distance, std::sqrt(12.0f), 1e-5f);
    EXPECT_FALSE(camera_is_changed());
    EXPECT_EQ(c->view.m[3], 7.0f) << "the matrices wait for the next update";
    // The fixture had set 1.5, so this shows the reset taking the screen mode's aspect again.
    EXPECT_EQ(camera_get_aspect(), get_screen_mode_cur()->aspect);
}

// Where the interest lands in view space, and the angles, for eyes around it.
struct ViewCase {
    const char* name;
    // An offset from the interest, not a world position; the test adds (1, 2, 3) to both, which
    // brings the translation of the view into play.
    float eye[3];
    // In radians, negative when looking down on the interest.
    float pitch;
    float heading;
};

TEST_F(CameraTest, TheViewLooksDownMinusZAtTheInterest)
{
    // Each eye is 10 units away, the oblique one as a 6-8-10 triangle, so the interest must always
    // land at z = -10. Straight above and straight below there is no horizontal direction to take
    // a heading from, and 0 is expected.
    const ViewCase cases[] = {
        {"front", {0.0f, 0.0f, 10.0f}, 0.0f, 0.0f},
        {"right", {10.0f, 0.0f, 0.0f}, 0.0f, kPi / 2},
        {"straight above", {0.0f, 10.0f, 0.0f}, -kPi / 2, 0.0f},
        {"straight below", {0.0f, -10.0f, 0.0f}, kPi / 2, 0.0f},
        {"oblique", {6.0f, 8.0f, 0.0f}, std::atan2(-8.0f, 6.0f), kPi / 2},
    };
    for (const ViewCase& c : cases) {
        look(c.eye[0] + 1.0f, c.eye[1] + 2.0f, c.eye[2] + 3.0f, 1.0f, 2.0f, 3.0f);
        const Camera* cam = camera_get_current();
        EXPECT_NEAR(cam->pitch, c.pitch, 1e-5f) << c.name;
        EXPECT_NEAR(cam->heading, c.heading, 1e-5f) << c.name;
        const Vector3<float> v = to_view(1.0f, 2.0f, 3.0f);
        EXPECT_NEAR(v.x, 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(v.y, 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(v.z, -10.0f, 1e-4f) << c.name;
        // The inverse takes the view origin back to the eye.
        Matrix4f inverse;
        camera_get_inverse_view_matrix(&inverse);
        // Elements 3, 7 and 11 are the translation column of the row-major matrix, which in the
        // inverse view is the eye position.
        EXPECT_NEAR(inverse.m[3], c.eye[0] + 1.0f, 1e-4f) << c.name;
        EXPECT_NEAR(inverse.m[7], c.eye[1] + 2.0f, 1e-4f) << c.name;
        EXPECT_NEAR(inverse.m[11], c.eye[2] + 3.0f, 1e-4f) << c.name;
    }
    // Up stays up and right stays right for a level camera.
    look(0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_GT(to_view(0.0f, 1.0f, 0.0f).y, 0.0f);
    EXPECT_GT(to_view(1.0f, 0.0f, 0.0f).x, 0.0f);
    // A roll of 90 degrees turns world right into view down.
    camera_set_roll(90.0f);
    // The roll is given in degrees and reaches the view matrix with this update.
    camera_get_current()->update_view();
    const Vector3<float> right = to_view(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(right.y, -1.0f, 1e-5f);
}

TEST_F(CameraTest, WorldToScreenInFrontInTheCameraPlaneAndBehind)
{
    look(0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f);
    const ScreenMode* cur = get_screen_mode_cur();
    Vector3<float> out;
    const Vector3<float> centre(0.0f, 0.0f, 0.0f);
    camera_world_to_screen(&out, &centre, false);
    EXPECT_FLOAT_EQ(out.x, float(cur->width) * 0.5f);
    EXPECT_FLOAT_EQ(out.y, float(cur->height) * 0.5f);
    // The returned z is the depth in view space, negative in front of the camera; it is not a
    // depth buffer value.
    EXPECT_FLOAT_EQ(out.z, -10.0f);

    // Level with the eye at z = 10, so the depth is 0 and the projection divides by it. The test
    // accepts infinity as well as NaN, because with 0 pixels per unit the quotient is 0 / 0.
    const Vector3<float> beside(3.0f, 1.0f, 10.0f);
    camera_world_to_screen(&out, &beside, false);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_FALSE(std::isfinite(out.x));
    EXPECT_FALSE(std::isfinite(out.y));

    const Vector3<float> behind(0.0f, 0.0f, 15.0f);
    camera_world_to_screen(&out, &behind, false);
    EXPECT_FLOAT_EQ(out.z, 5.0f);

    if (!has_screen()) GTEST_SKIP() << "no screen-mode table: pixels per unit are 0";
    // Pixels per unit at a distance of 1: half the screen height over the tangent of half the
    // field of view. 35 * pi / 360 is already the half angle in radians.
    const float s = (float(cur->height) * 0.5f) / std::tan(35.0f * kPi / 360.0f);
    const Vector3<float> up_right(1.0f, 2.0f, 0.0f);
    const float size = camera_world_to_screen_size(&out, &up_right, 0.5f, false);
    // At distance 10 the point (1, 2) projects to 0.1 and 0.2 times s. Screen y grows downwards,
    // so the upward offset is subtracted, and the size 0.5 shrinks by the same factor of 10.
    EXPECT_NEAR(out.x, float(cur->width) * 0.5f + s * 0.1f, 1e-2f);
    EXPECT_NEAR(out.y, float(cur->height) * 0.5f - s * 0.2f, 1e-2f);
    EXPECT_NEAR(size, 0.5f * s / 10.0f, 1e-3f);
    Vector3<float> full;
    // The last argument asks for coordinates in the full screen instead of the current view. The y
    // offset is the gap on the opposite side, the full height minus the view's y and height.
    camera_world_to_screen(&full, &up_right, true);
    EXPECT_FLOAT_EQ(full.x, out.x + float(cur->x));
    EXPECT_FLOAT_EQ(full.y, out.y + float(get_screen_mode()->height - cur->y - cur->height));
}

TEST_F(CameraTest, BoxVisibilityAtTheNearPlaneAndTheSides)
{
    look(0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f);
    // Begins from an identity model matrix, so nothing an earlier test left there can play a part.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    struct BoxCase {
        const char* name;
        float centre[3];
        float half;
        bool visible;
    };
    // The eye is at z = 10 and near is 0.2, so the near plane lies at z = 9.8. The box from 9.4 to
    // 10.4 crosses it, while the one from 9.94 to 9.96 is entirely too close. At distance 10 the
    // view reaches 10 * tan(17.5 degrees) * 1.5, about 4.73, to each side, and the left box spans
    // -7.5 to -4.5, so its edge reaches in.
    const BoxCase cases[] = {
        {"straddles the near plane", {0.0f, 0.0f, 9.9f}, 0.5f, true},
        {"wholly nearer than near", {0.0f, 0.0f, 9.95f}, 0.01f, false},
        {"behind the eye", {0.0f, 0.0f, 20.0f}, 1.0f, false},
        {"far to the right", {100.0f, 0.0f, 0.0f}, 1.0f, false},
        {"far below", {0.0f, -100.0f, 0.0f}, 1.0f, false},
        {"in the middle", {0.0f, 0.0f, 0.0f}, 1.0f, true},
        {"touching the left edge", {-6.0f, 0.0f, 0.0f}, 1.5f, true},
    };
    for (const BoxCase& c : cases) {
        CameraBox box;
        box.centre.set(c.centre[0], c.centre[1], c.centre[2]);
        box.half.set(c.half, c.half, c.half);
        EXPECT_EQ(camera_box_visible(box), c.visible) << c.name;
    }
}

TEST_F(CameraTest, SphereVisibilityAgainstNearFarAndSides)
{
    look(0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(camera_point_visible(Vector3<float>(0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(camera_point_visible(Vector3<float>(0.0f, 0.0f, 9.9f))) << "nearer than near";
    // The centre is 0.1 from the eye, nearer than 0.2, but the radius carries the sphere to 0.3.
    EXPECT_TRUE(camera_sphere_visible(Vector3<float>(0.0f, 0.0f, 9.9f), 0.2f)) << "reaches past near";
    // The eye is at z = 10, so this point is 4010 away, just past the far distance of 4000.
    EXPECT_FALSE(camera_point_visible(Vector3<float>(0.0f, 0.0f, -4000.0f))) << "beyond far";
    EXPECT_FALSE(camera_point_visible(Vector3<float>(0.0f, 0.0f, 11.0f))) << "behind";
    if (!has_screen()) GTEST_SKIP() << "no screen-mode table: no side planes";
    EXPECT_FALSE(camera_point_visible(Vector3<float>(100.0f, 0.0f, 0.0f)));
    // The side plane slants outwards from the eye, so its distance is less than the sideways gap
    // suggests. At an aspect of 1.5 it is about 86 from the centre, within the radius of 95.
    EXPECT_TRUE(camera_sphere_visible(Vector3<float>(100.0f, 0.0f, 0.0f), 95.0f));
    EXPECT_FALSE(camera_point_visible(Vector3<float>(0.0f, 100.0f, 0.0f)));
}

// A request lasts through one whole update, so code that runs before the update and code that runs
// after it can both notice the change.
TEST_F(CameraTest, ARequestStaysNoticedUntilTheSecondUpdate)
{
    EXPECT_FALSE(camera_is_changed());
    camera_request_update();
    EXPECT_TRUE(camera_is_changed());
    camera_update();
    EXPECT_TRUE(camera_is_changed()) << "frame n's update keeps it";
    camera_update();
    EXPECT_FALSE(camera_is_changed()) << "frame n + 1's update ends it";
}

TEST_F(CameraTest, PosesConvertAnglesAndMirror)
{
    CameraPose pose;
    camera_pose_init(&pose);
    EXPECT_EQ(pose.view_point[2], 6.0f);
    EXPECT_EQ(pose.interest[1], 1.0f);
    pose.roll = 0.5f;
    pose.view_point[0] = 2.0f;
    camera_set_pose(pose);
    // Poses hold radians and the camera holds degrees: the pose's initial field of view reads as
    // 35 degrees here, and a roll of 0.5 becomes about 28.65.
    EXPECT_NEAR(camera_get_fov(), 35.0f, 1e-4f);
    EXPECT_NEAR(camera_get_roll(), 0.5f * 180.0f / kPi, 1e-4f);
    CameraPose back;
    camera_get_pose(&back);
    EXPECT_NEAR(back.fov, pose.fov, 1e-6f);
    EXPECT_NEAR(back.roll, 0.5f, 1e-6f);
    // Works on the pose alone, negating x and the roll; the global camera is not touched.
    camera_pose_mirror_x(&back);
    EXPECT_EQ(back.view_point[0], -2.0f);
    EXPECT_NEAR(back.roll, -0.5f, 1e-6f);
}

TEST_F(CameraTest, OverrideDepthNeverGoesBelowZero)
{
    camera_pop_override();
    EXPECT_FALSE(camera_is_alt_projection());
    camera_push_override();
    camera_push_override();
    camera_pop_override();
    camera_pop_override();
    // The third pop for two pushes arrives at depth 0 and must leave it there, or the next push
    // would merely bring the depth back to 0.
    camera_pop_override();
    camera_push_override();
    EXPECT_FALSE(camera_is_alt_projection()) << "nothing sets the override flag";
    // Balances the last push, because the depth is shared with the tests that follow.
    camera_pop_override();
}

TEST_F(CameraTest, ApplyLoadsTheProjectionAndTheView)
{
    look(0.0f, 1.0f, 10.0f, 0.0f, 1.0f, 0.0f);
    // The matrices are computed by the update and then loaded by the apply, so the order matters.
    camera_update();
    camera_apply();
    Matrix4f projection, model_view;
    // If the queries write nothing, the NaN stays in place and the test is skipped instead of
    // comparing leftovers.
    const float unset = std::numeric_limits<float>::quiet_NaN();
    for (float& f : projection.m) f = unset;
    for (float& f : model_view.m) f = unset;
    // The transposed queries return the matrices in row-major order, the layout of Matrix4f, so
    // they can be compared element by element.
    glGetFloatv(GL_TRANSPOSE_PROJECTION_MATRIX, projection.data());
    glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, model_view.data());
    if (std::isnan(projection.m[0])) GTEST_SKIP() << "no GL matrix stacks to read back";
    const Camera* c = camera_get_current();
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(projection.m[i], c->projection.m[i]) << i;
        EXPECT_FLOAT_EQ(model_view.m[i], c->view.m[i]) << i;
    }
    // Depth maps near to 0 and far to 1.
    const float n = c->near, f = c->far;
    // Projects a point at view z = -near and divides by w, which equals the distance in front of
    // the eye. The result is 0 at near and 1 at far, not the -1 to 1 of the usual GL projection.
    const float z_near = (projection.m[10] * -n + projection.m[11]) / n;
    const float z_far = (projection.m[10] * -f + projection.m[11]) / f;
    EXPECT_NEAR(z_near, 0.0f, 1e-4f);
    EXPECT_NEAR(z_far, 1.0f, 1e-4f);
}

}  // namespace
