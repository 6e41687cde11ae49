// Placeholders of the cut-scene animation and cameras until it exists.
#include "arcade/src/auth3d/auth3d_systems.h"

// PENDING(auth3d): not built yet; nothing is created.
void create_auth3d_manager() {}
// PENDING(auth3d): not built yet; nothing to destroy.
void destroy_auth3d_manager() {}

// PENDING(auth3d): not built yet; nothing is created.
void create_camera_slots() {}
// PENDING(auth3d): not built yet; nothing to destroy.
void destroy_camera_slots() {}

// PENDING(auth3d): not built yet; nothing is created.
void create_game_camera() {}
// PENDING(auth3d): not built yet; nothing to destroy.
void destroy_game_camera() {}

#include "arcade/src/auth3d/camera.h"
#include "fw/prj/vecmath/prj_vecmath.h"

// PENDING(auth3d): no camera yet; every point projects to (0, 0, 0) with size 0.
float camera_world_to_screen_size(prj::vecmath::Vector3<float>* out, const prj::vecmath::Vector3<float>*, float, bool)
{
    if (out) out->set(0.0f, 0.0f, 0.0f);
    return 0.0f;
}
