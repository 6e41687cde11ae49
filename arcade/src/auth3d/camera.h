// The global camera: the one viewer of the 3D scene. Framing code writes its view point,
// interest, roll, field of view and clip distances; once a frame camera_update turns them into
// the view matrix, the 3D projection and the two 2D perspective projections that the render
// passes load. It also projects world points to screen pixels and answers visibility tests.
#pragma once

#include <cstdint>

#include "fw/prj/vecmath/matrix4f.h"
#include "fw/prj/vecmath/prj_vecmath.h"

// One camera record. Angles in degrees in the settable fields, radians in the derived ones;
// (dx, dy, dz) below is always view_point - interest.
struct Camera {
    prj::vecmath::Point3<float> view_point;
    prj::vecmath::Point3<float> interest;
    float roll;    // degrees, about the line of sight
    float fov;     // degrees, vertical view of the 3D projection
    float fov_2d;  // degrees, vertical view of the 2D perspective projections
    double aspect;  // width / height
    float near;
    float far;
    prj::vecmath::Matrix4f view;          // world to view; the view looks down -z
    prj::vecmath::Matrix4f inverse_view;  // view to world
    prj::vecmath::Matrix4f projection;    // 3D perspective, depth 0..1
    prj::vecmath::Matrix4f projection_2d;          // 2D perspective of the game screen mode
    prj::vecmath::Matrix4f projection_2d_current;  // 2D perspective of the current screen mode
    float screen_scale;     // pixels per world unit at view depth 1
    float screen_distance;  // pixels from the 2D eye to the screen plane
    prj::vecmath::Vector3<float> side_planes[4];  // left, right, bottom, top normals in view space
    float distance;
    float pitch;    // atan2(-dy, sqrt(dx^2 + dz^2))
    float heading;  // atan2(dx, dz)
    float roll_radians;
    float tan_half_fov;
    uint8_t quarter_turn;  // the roll term of the view becomes a quarter turn minus the roll
    uint8_t update_requested;
    uint8_t changed;  // the request flag as it stood at the last camera_update

    // The view matrix, its inverse, the angles and the side planes from the values set.
    void update_view();
};

// The compact pose that authored cameras and the customize view exchange with the camera.
struct CameraPose {
    float view_point[3];
    float interest[3];
    float fov;   // radians
    float roll;  // radians
};

// A box given by its centre and half extents.
struct CameraBox {
    prj::vecmath::Vector3<float> centre;
    prj::vecmath::Vector3<float> half;
};

// The current camera record.
Camera* camera_get_current();

// The defaults: eye (2, 2, 2) on the origin, field of view 35, near 0.2, far 4000, the aspect
// of the current screen mode. The matrices keep their values until the next camera_update.
void camera_reset();
// Once a frame before the task display pass: the projections, then the view; the request flag
// becomes the changed flag.
void camera_update();
void camera_build_projections();
// Loads the camera into the GL layer for 3D drawing.
void camera_load_gl_matrices(bool current_screen);

// Projects a world point into screen pixels of the current screen mode (x to the right, y
// down, z the signed view depth: negative in front); with to_full_screen the viewport's place
// is added. The _size form also returns the on-screen size in pixels of a world length there.
void camera_world_to_screen(prj::vecmath::Vector3<float>* out, const prj::vecmath::Vector3<float>* point,
                            bool to_full_screen);
float camera_world_to_screen_size(prj::vecmath::Vector3<float>* out, const prj::vecmath::Vector3<float>* point,
                                  float length, bool to_full_screen);
// A box of the current GL model-view space in camera view space.
void camera_box_to_view(const CameraBox& box, CameraBox* out);
// False when the box (model-view space), sphere or point (world) is surely outside the view.
bool camera_box_visible(const CameraBox& box);
bool camera_sphere_visible(const prj::vecmath::Vector3<float>& centre, float radius);
bool camera_point_visible(const prj::vecmath::Vector3<float>& point);

void camera_set_roll(float degrees);
void camera_set_aspect(double aspect);
float camera_get_roll();
double camera_get_aspect();
void camera_get_view_matrix(prj::vecmath::Matrix4f* out);
void camera_get_inverse_view_matrix(prj::vecmath::Matrix4f* out);
float camera_get_screen_distance();
bool camera_is_changed();

void camera_set_pose(const CameraPose& pose);
void camera_get_pose(CameraPose* out);
void camera_pose_init(CameraPose* out);
// Mirrors the pose across the x = 0 plane.
void camera_pose_mirror_x(CameraPose* pose);

// The override copy: pushing saves the current record (at the first depth) and copies it into
// the override; popping lowers the depth only.
void camera_push_override();
void camera_pop_override();
void camera_override_set_view_point(const float* point);
void camera_override_set_interest(const float* point);
void camera_override_set_roll(float degrees);
void camera_override_set_fov(float degrees);
void camera_override_set_near(float value);
void camera_override_set_aspect(double aspect);
bool camera_is_alt_projection();

// The near plane of the global camera.
void camera_set_near(float value);

// ---- the fight camera ----

// A camera request of a motion's frame command: for `frames` frames the eye stands at the
// offset from the interest (x and z across the line between the fighters, y an absolute
// height), easing back over the last `ease_frames`.
struct CameraRequest {
    uint8_t interest;  // the interest eases to where it was when the request began
    uint8_t hold_eye;  // the eye stays where it is
    float offset[3];
    int32_t frames;
    int32_t ease_frames;
};

// A cut-scene request of a motion's frame command.
struct CutRequest {
    int32_t slot_a;  // the requesting fighter
    int32_t slot_b;  // the fighter the scene is placed on
    int32_t uid;
    uint8_t mirror_bit;
    uint8_t side_bit;
    uint8_t blend;         // the fight camera follows the scene's camera
    float blend_frames;    // frames before the end over which the cut camera fades out
    float fov_frames;      // frames before the end with the field of view at 25
};

// Start: registers the hooks of fighter events and motion shakes; no_intro skips the round-start glide.
void gamecam_start(bool no_intro);
void gamecam_end();
// At each round start: 0 glides in from a start pose, 1 does not.
void gamecam_set_mode(int32_t mode);
// Places the camera at once around the floor point (x, z).
void gamecam_reset_for_round(float x, float z);
void gamecam_update();
void gamecam_stop_auth3d();
void gamecam_set_target(const CameraRequest* request);
void gamecam_request_scene(const CutRequest* request);
void gamecam_set_hold(bool on);
void gamecam_set_ignore_motion_hold(bool on);
void gamecam_set_custom_smoothing(bool on);
void gamecam_set_smoothing(float value);
// The start pose to use at the next round start, and the one used last (the replay keeps it).
void gamecam_set_start_pose(int32_t pose);
int32_t gamecam_get_start_pose();
// True when the camera stands near the ring edge close to both fighters.
bool gamecam_is_near_ring_edge();

// ---- the replay camera ----

void replay_camera_reset(bool continuous);
// One frame with the recorded positions of fighter 0 and fighter 1 (3 floats each).
void replay_camera_update(const float* p0, const float* p1, bool continuous);

// The global camera's heading in degrees.
float camera_get_rotation_y();
// The global camera's eye and interest points (3 floats each).
void camera_get_view_point(float* out);
void camera_get_interest(float* out);
// The global camera's row-major 4 x 4 view matrix (16 floats).
void camera_get_view_matrix(float* out);
// Loads the global camera's projection and view into the GL layer.
void camera_apply();
// The global camera's vertical field of view in degrees.
float camera_get_fov();
// The global camera's eye and interest points (3 floats each) and field of view in degrees.
void camera_set_view_point(const float* point);
void camera_set_interest(const float* point);
void camera_set_fov(float degrees);
// Asks the global camera to recompute its view.
void camera_request_update();
