// The global camera and its override and saved copies.
#include "arcade/src/auth3d/camera.h"

#include <cmath>

#include "arcade/src/auth3d/auth3d_systems.h"
#include "arcade/src/motion/skeleton.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/screen_mode.h"
#include "port/gl/ktgl.h"

namespace {

using prj::vecmath::Matrix4f;
using prj::vecmath::Point3;
using prj::vecmath::Vector3;

// Keeps one global camera, from which the matrices, screen positions and visibility tests are
// taken. The setters and camera_set_pose only store values; camera_update then rebuilds the
// projections, the view matrix and the clipping planes from them, and camera_apply loads the
// result into OpenGL. Queries between a setter and that update therefore still answer for the
// previous view. Angles are stored in degrees here but in radians in a CameraPose. The override
// functions work on separate copies and leave the pose values of the current camera as they are.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;
// The far distance of both 2D perspective projections.
constexpr double kFar2d = 3000.0;

constinit Camera g_current{};
constinit Camera g_override{};
// Taken at the outermost push only, so that nested pushes do not replace it.
constinit Camera g_saved{};
int32_t g_override_depth = 0;
uint8_t g_override_flag = 0;

void copy_point(Point3<float>& to, const float* from) { to.set(from[0], from[1], from[2]); }

// The eye distance of a 2D perspective of a screen height for a vertical view in degrees.
float screen_distance_of(int32_t height, float fov_2d)
{
    // Half the height over the tangent of half the angle: 720 lines at 90 degrees put the eye 360
    // units away, and a narrower angle moves it further back.
    return (float(height) * 0.5f) / std::tan(fov_2d * kDegToRad * 0.5f);
}

// The 2D perspective of a W x H screen with the eye at distance d: the plane z = 0 maps one
// unit to one pixel, x to the right and y downwards from the top-left corner.
void load_2d_perspective(const Camera& c, int32_t width, int32_t height, float d, Matrix4f* out)
{
    // Scales the screen's half size down to the near plane, so that the frustum has grown to
    // exactly width x height at distance d.
    const double k = double(c.near) / double(d);
    const double w = double(width) * 0.5;
    const double h = double(height) * 0.5;
    glLoadIdentity();
    // Bottom and top are passed swapped, which turns the picture over and makes y grow downwards.
    glFrustum(-k * w, k * w, k * h, -k * h, double(c.near), kFar2d);
    // Multiplied into the projection as well, so the modelview can stay identity for 2D drawing.
    // The caller must have selected GL_PROJECTION, since that is the matrix read back below.
    gluLookAt(w, h, double(d), w, h, 0.0, 0.0, 1.0, 0.0);
    glGetFloatv(GL_TRANSPOSE_PROJECTION_MATRIX, out->data());
}

void derive_angles(Camera& c)
{
    // Points from the interest to the eye. An eye at (2, 2, 2) looking at the origin gives
    // distance 3.46, heading 45 degrees and pitch about -35 degrees, negative because the camera
    // looks down. If both points coincide, distance, pitch and heading are zero; nothing is
    // divided.
    const float dx = c.view_point.x - c.interest.x;
    const float dy = c.view_point.y - c.interest.y;
    const float dz = c.view_point.z - c.interest.z;
    c.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    c.pitch = std::atan2(-dy, std::sqrt(dx * dx + dz * dz));
    c.heading = std::atan2(dx, dz);
    c.roll_radians = c.roll * kPi / 180.0f;
}

void set_plane(Vector3<float>& plane, float x, float y, float z)
{
    plane.set(x, y, z);
    // A screen mode of no size leaves every plane at zero; there is nothing to normalise then.
    if (x != 0.0f || y != 0.0f || z != 0.0f) normalize_vec3(plane);
}

}  // namespace

void static_objects_camera()
{
    g_current = Camera{};
    g_override = Camera{};
    g_saved = Camera{};
    g_override_depth = 0;
    g_override_flag = 0;
}

Camera* camera_get_current() { return &g_current; }

void camera_reset()
{
    Camera& c = g_current;
    c.view_point.set(2.0f, 2.0f, 2.0f);
    c.interest.set(0.0f, 0.0f, 0.0f);
    c.roll = 0.0f;
    c.fov = 35.0f;
    // Works out at about 30.2 degrees. It must be set before screen_distance, which is derived
    // from it.
    c.fov_2d = 2.0f * std::atan(std::tan(0.34557518f) * 0.75f) * kRadToDeg;
    c.near = 0.2f;
    c.far = 4000.0f;
    const ScreenMode* current = get_screen_mode_cur();
    c.aspect = current->aspect;
    // The eye distance in pixels for the 3D view, from the current mode's height: 720 lines at 35
    // degrees give about 1142. The 2D distance below uses the height of get_screen_mode() instead.
    c.screen_scale = (float(current->height) * 0.5f) / std::tan(c.fov * kDegToRad * 0.5f);
    c.screen_distance = screen_distance_of(get_screen_mode()->height, c.fov_2d);
    derive_angles(c);
    c.tan_half_fov = std::tan(c.fov * kDegToRad * 0.5f);
    c.quarter_turn = 0;
    c.update_requested = 0;
    c.changed = 0;
}

void Camera::update_view()
{
    Camera& c = *this;
    // Comes first because the rotations below read the angles it stores.
    derive_angles(c);
    c.view.set_identity();
    // The inverse of the camera's placement: a point is first moved relative to the eye, then
    // turned back by heading, pitch and roll. The interest ends up on the negative z axis.
    c.view.rotate_z(c.quarter_turn ? kPi * 0.5f - c.roll_radians : -c.roll_radians);
    c.view.rotate_x(-c.pitch);
    c.view.rotate_y(-c.heading);
    c.view.translate(-c.view_point.x, -c.view_point.y, -c.view_point.z);
    c.inverse_view = c.view;
    c.inverse_view.invert();

    const float h = float(get_screen_mode_cur()->height);
    const float s = (h * 0.5f) / std::tan(c.fov * kDegToRad * 0.5f);
    c.screen_scale = s;
    const float w = h * float(c.aspect);
    // Inward normals in the order left, right, bottom, top. The planes pass through the eye and
    // need no offset, and at unit length their dot product with a view-space point is a distance,
    // which camera_sphere_visible compares with a radius.
    set_plane(c.side_planes[0], s, 0.0f, -w * 0.5f);
    set_plane(c.side_planes[1], -s, 0.0f, -w * 0.5f);
    set_plane(c.side_planes[2], 0.0f, s, -h * 0.5f);
    set_plane(c.side_planes[3], 0.0f, -s, -h * 0.5f);
}

void camera_build_projections()
{
    Camera& c = g_current;
    const ScreenMode* game = get_screen_mode();
    const ScreenMode* current = get_screen_mode_cur();
    glViewport(0, 0, game->width, game->height);
    glMatrixMode(GL_PROJECTION);
    load_2d_perspective(c, game->width, game->height, c.screen_distance, &c.projection_2d);
    // The distance is worked out again for this height, so that one unit is still one pixel when
    // the two screen modes differ in size.
    load_2d_perspective(c, current->width, current->height, screen_distance_of(current->height, c.fov_2d),
                        &c.projection_2d_current);

    glLoadIdentity();
    // The perspective is multiplied onto the current matrix, hence the identity loaded just
    // before.
    if (PostProcess* post = get_post_process()) {
        post->mult_jittered_perspective(double(c.fov), c.aspect, double(c.near), double(c.far));
    } else {
        // Without the post-process object the same perspective, unjittered.
        const double top = std::tan(double(c.fov) * 3.14159265358979323846 / 360.0) * double(c.near);
        const double right = top * c.aspect;
        glFrustum(-right, right, -top, top, double(c.near), double(c.far));
    }
    glGetFloatv(GL_TRANSPOSE_PROJECTION_MATRIX, c.projection.data());
    c.tan_half_fov = std::tan(c.fov * kDegToRad * 0.5f);
    glMatrixMode(GL_MODELVIEW);
}

void camera_update()
{
    camera_build_projections();
    g_current.update_view();
    // Holds a request for one more update, so camera_is_changed() stays true from the request
    // until the second camera_update() after it.
    g_current.changed = g_current.update_requested;
    g_current.update_requested = 0;
    // Acts on the modelview, which camera_build_projections() leaves selected.
    glLoadIdentity();
}

void camera_apply()
{
    const Camera& c = g_current;
    glMatrixMode(GL_PROJECTION);
    // Matrix4f is stored by rows, so the transposing load is needed here, just as the matrices
    // were read back transposed.
    glLoadTransposeMatrixf(c.projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadTransposeMatrixf(c.view.data());
    glMatrixMode(GL_MATRIX0_ARB);
    glLoadTransposeMatrixf(c.view.data());
    glMatrixMode(GL_MODELVIEW);
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 18, c.view_point.x, c.view_point.y, c.view_point.z, 0.0f);
    // One over the width and height of the view at depth 1: at 35 degrees the second value is
    // about 1.59.
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 20, 0.5f / (c.tan_half_fov * float(c.aspect)),
                               0.5f / c.tan_half_fov, 0.0f, 0.0f);
}

void camera_load_gl_matrices(bool current_screen)
{
    const Camera& c = g_current;
    glMatrixMode(GL_PROJECTION);
    glLoadTransposeMatrixf(current_screen ? c.projection_2d_current.data() : c.projection_2d.data());
    glMatrixMode(GL_MODELVIEW);
    // With the identity here, vertices are given directly in pixels from the top-left corner.
    glLoadIdentity();
}

// ---- projection and visibility ----

void camera_world_to_screen(Vector3<float>* out, const Vector3<float>* point, bool to_full_screen)
{
    camera_world_to_screen_size(out, point, 0.0f, to_full_screen);
}

float camera_world_to_screen_size(Vector3<float>* out, const Vector3<float>* point, float length, bool to_full_screen)
{
    const Camera& c = g_current;
    Point3<float> v;
    c.view.transform_point(Point3<float>(point->x, point->y, point->z), v);
    // Depth is negative in front of the camera, so the quotient has the opposite sign of v.x;
    // subtracting it below moves the point right. View position (1, 0, -10) at scale 1142 gives
    // -114 and lands 114 pixels right of the centre.
    const float x = c.screen_scale * v.x / v.z;
    const float y = c.screen_scale * v.y / v.z;
    const ScreenMode* current = get_screen_mode_cur();
    out->x = float(current->width) * 0.5f - x;
    out->y = float(current->height) * 0.5f + y;
    // Stays a view-space depth. Points behind the camera are projected too, and a positive z is
    // how the caller can tell.
    out->z = v.z;
    if (to_full_screen) {
        out->x += float(current->x);
        // The mode's y counts from the bottom while the result counts from the top: 1080 - 100 -
        // 720 leaves a margin of 260.
        out->y += float(get_screen_mode()->height - current->y - current->height);
    }
    return length * c.screen_scale / std::fabs(v.z);
}

void camera_box_to_view(const CameraBox& box, CameraBox* out)
{
    Matrix4f model_view;
    model_view.set_identity();
    // The modelview must hold the object's placement alone, because the camera's view is
    // multiplied in front of it here.
    glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, model_view.data());
    Matrix4f m;
    m.mul(g_current.view, model_view);
    float sum = 0.0f;
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t k = 0; k < 3; ++k) sum += m.m[4 * r + k] * m.m[4 * r + k];
    const float s = std::sqrt(sum / 3.0f);
    Point3<float> centre;
    m.transform_point(Point3<float>(box.centre.x, box.centre.y, box.centre.z), centre);
    const float e[3] = {box.half.x, box.half.y, box.half.z};
    float half[3];
    // Absolute values add up the reach of all three box axes, so the new box encloses each corner:
    // a unit half-size cube turned 45 degrees about y reaches 1.41 in x.
    for (int32_t r = 0; r < 3; ++r) {
        half[r] = 0.0f;
        for (int32_t k = 0; k < 3; ++k) half[r] += std::fabs(m.m[4 * r + k]) * s * e[k];
    }
    out->centre.set(centre.x, centre.y, centre.z);
    out->half.set(half[0], half[1], half[2]);
}

bool camera_box_visible(const CameraBox& box)
{
    const Camera& c = g_current;
    CameraBox v;
    camera_box_to_view(box, &v);
    // Depth of the box's far side. The view is widest there, so testing against that size never
    // rejects a box that reaches into view, though it may pass one just outside. The far distance
    // is not tested.
    const float zmax = v.half.z - v.centre.z;
    if (c.near > zmax) return false;
    const float hy = c.tan_half_fov * zmax;
    const float hx = hy * float(c.aspect);
    if (v.centre.x - v.half.x > hx || -hx > v.centre.x + v.half.x) return false;
    if (v.centre.y - v.half.y > hy || -hy > v.centre.y + v.half.y) return false;
    return true;
}

bool camera_sphere_visible(const Vector3<float>& centre, float radius)
{
    const Camera& c = g_current;
    Point3<float> v;
    c.view.transform_point(Point3<float>(centre.x, centre.y, centre.z), v);
    // Rejects a sphere lying wholly before the near plane or wholly beyond the far one; one that
    // just touches a plane counts as visible.
    if (v.z - radius > -c.near || -c.far > v.z + radius) return false;
    for (const Vector3<float>& n : c.side_planes)
        if (-radius > n.x * v.x + n.y * v.y + n.z * v.z) return false;
    return true;
}

bool camera_point_visible(const Vector3<float>& point) { return camera_sphere_visible(point, 0.0f); }

// ---- values ----

void camera_set_view_point(const float* point) { copy_point(g_current.view_point, point); }
void camera_set_interest(const float* point) { copy_point(g_current.interest, point); }
void camera_set_roll(float degrees) { g_current.roll = degrees; }
// Reaches the projection and tan_half_fov through camera_build_projections(), but screen_scale and
// the side planes through update_view(), so both must run after a change.
void camera_set_fov(float degrees) { g_current.fov = degrees; }
void camera_set_near(float value) { g_current.near = value; }
void camera_set_aspect(double aspect) { g_current.aspect = aspect; }

void camera_get_view_point(float* out)
{
    out[0] = g_current.view_point.x;
    out[1] = g_current.view_point.y;
    out[2] = g_current.view_point.z;
}

void camera_get_interest(float* out)
{
    out[0] = g_current.interest.x;
    out[1] = g_current.interest.y;
    out[2] = g_current.interest.z;
}

float camera_get_fov() { return g_current.fov; }
float camera_get_roll() { return g_current.roll; }
double camera_get_aspect() { return g_current.aspect; }
// Comes from the last derive_angles(), so it lags behind a newly set eye or interest.
float camera_get_rotation_y() { return g_current.heading * kRadToDeg; }

void camera_get_view_matrix(Matrix4f* out)
{
    if (out) *out = g_current.view;
}

void camera_get_inverse_view_matrix(Matrix4f* out)
{
    if (out) *out = g_current.inverse_view;
}

float camera_get_screen_distance() { return g_current.screen_distance; }
void camera_request_update() { g_current.update_requested = 1; }
bool camera_is_changed() { return g_current.update_requested || g_current.changed; }

// ---- poses ----

void camera_set_pose(const CameraPose& pose)
{
    copy_point(g_current.view_point, pose.view_point);
    copy_point(g_current.interest, pose.interest);
    // Near, far and aspect are not part of a pose and keep their values.
    g_current.fov = pose.fov * kRadToDeg;
    g_current.roll = pose.roll * kRadToDeg;
}

void camera_get_pose(CameraPose* out)
{
    camera_get_view_point(out->view_point);
    camera_get_interest(out->interest);
    out->fov = g_current.fov * kDegToRad;
    out->roll = g_current.roll * kDegToRad;
}

void camera_pose_init(CameraPose* out)
{
    *out = CameraPose{{0.0f, 1.0f, 6.0f}, {0.0f, 1.0f, 0.0f}, 0.6108652f, 0.0f};
}

void camera_pose_mirror_x(CameraPose* pose)
{
    pose->view_point[0] = -pose->view_point[0];
    pose->interest[0] = -pose->interest[0];
    // A mirror reverses the sense of rotation, so the roll changes sign; the field of view is
    // unaffected.
    pose->roll = -pose->roll;
}

// ---- override ----

void camera_push_override()
{
    // Brings the angles and view matrix up to date first, so that the copies match the stored
    // pose.
    g_current.update_view();
    if (g_override_depth == 0) g_saved = g_current;
    ++g_override_depth;
    // Each push starts again from the current camera, dropping values that the override setters
    // stored earlier.
    g_override = g_current;
}

void camera_pop_override()
{
    // A pop without a push is ignored, so the depth cannot fall below zero.
    if (g_override_depth > 0) --g_override_depth;
}

void camera_override_set_view_point(const float* point) { copy_point(g_override.view_point, point); }
void camera_override_set_interest(const float* point) { copy_point(g_override.interest, point); }
void camera_override_set_roll(float degrees) { g_override.roll = degrees; }
void camera_override_set_fov(float degrees) { g_override.fov = degrees; }
void camera_override_set_near(float value) { g_override.near = value; }
void camera_override_set_aspect(double aspect) { g_override.aspect = aspect; }
bool camera_is_alt_projection() { return g_override_depth > 0 && g_override_flag != 0; }
