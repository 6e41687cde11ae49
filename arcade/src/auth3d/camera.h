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

// Projects a point into screen pixels of the current screen mode (x to the right, y down, z
// the signed view depth); with to_full_screen the viewport's place is added. Returns the
// on-screen size in pixels of a world length at that point.
float camera_world_to_screen_size(prj::vecmath::Vector3<float>* out, const prj::vecmath::Vector3<float>* point,
                                  float length, bool to_full_screen);

// The near plane of the global camera.
void camera_set_near(float value);

// The fight camera.
void gamecam_start(int32_t mode);
void gamecam_update();
void gamecam_set_mode(int32_t mode);
void gamecam_init();
void gamecam_stop_auth3d();
