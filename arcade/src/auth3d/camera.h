// The global camera's projection.
#pragma once

#include <cstdint>

namespace prj::vecmath {
template <class T>
class Vector3;
}

// The camera's defaults (near 0.2, far 4000) for the current screen mode.
void camera_reset();
// Rebuilds the view and the projections from the values set during the frame.
void camera_update();
// True when a world-space sphere reaches into the camera frustum.
bool camera_cull_sphere(const float* centre, float radius);
// True when a box {centre x, y, z; half extents x, y, z} in the space of the current modelview
// reaches into the camera frustum.
bool camera_cull_box(const float* box);

// Projects a point into screen pixels of the current screen mode (x to the right, y down, z
// the signed view depth); with to_full_screen the viewport's place is added. Returns the
// on-screen size in pixels of a world length at that point.
float camera_world_to_screen_size(prj::vecmath::Vector3<float>* out, const prj::vecmath::Vector3<float>* point,
                                  float length, bool to_full_screen);

// A throw-camera request of the motion headers.
struct GameCamThrowRequest {
    int32_t player;
    int32_t target_player;
    uint32_t word;  // names the throw camera
    uint8_t mirrored;
    uint8_t side;
    uint8_t flag;
    int32_t a;
    int32_t b;
};

// The fight camera's throw-camera request, its three switches and its value.
void gamecam_request_throw(const GameCamThrowRequest* request);
void gamecam_set_flag0(uint8_t on);
void gamecam_set_flag1(uint8_t on);
void gamecam_set_flag2(uint8_t on);
void gamecam_set_param(float value);
// The near plane of the global camera.
void camera_set_near(float value);

// The fight camera.
void gamecam_start(int32_t mode);
void gamecam_update();
// The pattern the fight camera chose for the round; asks for a pattern at the next round.
int16_t gamecam_get_pattern();
void gamecam_request_pattern(int16_t pattern);
void gamecam_set_mode(int32_t mode);
void gamecam_init();
void gamecam_stop_auth3d();
// A fight-camera request of an attack that connected; the camera keeps it pending.
struct GameCamTarget {
    uint8_t flag_a;
    uint8_t flag_b;
    float values[2];
    float point[3];
};
void gamecam_set_target(const GameCamTarget* target);

// The global camera's heading in degrees.
float camera_get_rotation_y();
// The global camera's eye and interest points (3 floats each).
void camera_get_view_point(float* out);
void camera_get_interest(float* out);
// The global camera's row-major 4 x 4 view matrix (16 floats).
void camera_get_view_matrix(float* out);
// Loads the global camera's projection and view into the GL layer.
void camera_apply();
// True when a fighter stands near the ring edge.
bool gamecam_is_near_ring_edge();
// The global camera's vertical field of view in degrees.
float camera_get_fov();
// One fight-camera step framing two points; clearing its history resets the global camera.
void gamecam_follow(const float* a, const float* b, uint8_t flag);
void gamecam_clear(uint8_t flag);
// The global camera's eye and interest points (3 floats each) and field of view in degrees.
void camera_set_view_point(const float* point);
void camera_set_interest(const float* point);
void camera_set_fov(float degrees);
// Asks the global camera to recompute its view.
void camera_request_update();
