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

// PENDING(auth3d): no camera yet.
void camera_reset() {}
// PENDING(auth3d): no camera frustum yet; everything is visible.
bool camera_cull_sphere(const float*, float) { return true; }
// PENDING(auth3d): no camera frustum yet; everything is visible.
bool camera_cull_box(const float*) { return true; }
// PENDING(auth3d): no camera yet; the identity.
void camera_get_view_matrix(float* out)
{
    for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
// PENDING(auth3d): no camera yet; nothing to rebuild.
void camera_update() {}

#include "arcade/src/auth3d/auth3d.h"

// PENDING(auth3d): no authored-animation database yet; nothing is requested.
void a3d::db_load_start() {}
// PENDING(auth3d): no authored-animation database yet; nothing is loading.
bool a3d::db_is_loading() { return false; }
// PENDING(auth3d): no categories yet; nothing is requested.
void a3d::category_load_req(const char*) {}
// PENDING(auth3d): no categories yet; an unknown category counts as loaded.
bool a3d::category_load_is_done(const char*) { return true; }
// PENDING(auth3d): no categories yet.
void a3d::category_free(const char*) {}
// PENDING(auth3d): no authored-animation task yet; nothing is started.
void a3d::start_auth3d_task() {}

// PENDING(auth3d): nothing constructed at load yet; to build: the two frame-rate controls a3d::FrameRateTimeStop and a3d::TestFrameRate and the task a3d::TaskAuth3d ("AUTH_3D").
void static_objects_auth3d() {}
// PENDING(auth3d): nothing constructed at load yet; to build: the three Camera records (the global camera and two more).
void static_objects_camera() {}
// PENDING(auth3d): nothing constructed at load yet; to build: the fight-camera control record.
void static_objects_fight_camera() {}

// PENDING(auth3d): the fight camera is not built yet; its requests and switches are dropped.
void gamecam_request_throw(const GameCamThrowRequest*) {}
void gamecam_set_flag0(uint8_t) {}
void gamecam_set_flag1(uint8_t) {}
void gamecam_set_flag2(uint8_t) {}
void gamecam_set_param(float) {}

#include <cstdint>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/camera.h"

// PENDING(auth3d): no authored scenes yet; no handle.
int32_t a3d::Handle::create(int32_t) { return -1; }
// PENDING(auth3d): no authored scenes yet.
void a3d::Handle::release(int32_t) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::Auth3dManager::uid_load_req(int32_t) {}
// PENDING(auth3d): no scene database yet; no uid.
int32_t a3d::Auth3dManager::find_uid_by_name(const char*) { return -1; }
// PENDING(auth3d): no scene database yet; no name.
const char* a3d::Auth3dManager::get_uid_name(int32_t) { return nullptr; }
// PENDING(auth3d): no authored scenes yet; no handle is valid.
bool a3d::handle_is_valid(int32_t) { return false; }
// PENDING(auth3d): no authored scenes yet; a bad handle counts as loaded.
bool a3d::handle_is_loaded(int32_t) { return true; }
// PENDING(auth3d): no authored scenes yet; every scene has ended.
bool a3d::handle_get_ended(int32_t) { return true; }
// PENDING(auth3d): no authored scenes yet.
float a3d::handle_get_last_frame(int32_t) { return -1.0f; }
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_enable(int32_t, bool) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_repeat(int32_t, bool) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_loop_begin(int32_t, float) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_disable_at_end(int32_t, bool) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_paused(int32_t, bool) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_matrix(int32_t, const float*) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_side_flag(int32_t, uint8_t) {}
// PENDING(auth3d): no scene database yet; no category value.
int32_t a3d::get_category_value(int32_t) { return 0; }
// PENDING(auth3d): no stage placements yet; the identity.
void a3d::scene_stage_matrix(float* out, int32_t, const char*, uint8_t)
{
    for (int32_t i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
// PENDING(auth3d): no authored scenes yet.
void a3d::Scene::chara_bind_rob(int32_t, int32_t, int32_t) {}
// PENDING(auth3d): no camera yet.
void camera_set_near(float) {}
// PENDING(auth3d): no fight camera yet.
void gamecam_start(int32_t) {}
// PENDING(auth3d): no fight camera yet.
void gamecam_update() {}
// PENDING(auth3d): no fight camera yet.
void gamecam_set_mode(int32_t) {}
// PENDING(auth3d): no fight camera yet.
void gamecam_init() {}
// PENDING(auth3d): no fight camera yet.
void gamecam_stop_auth3d() {}
// PENDING(auth3d): no fight camera yet; the request is dropped.
void gamecam_set_target(const GameCamTarget*) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_frame(int32_t, float) {}
// PENDING(auth3d): no authored scenes yet.
float a3d::handle_get_frame(int32_t) { return 0.0f; }
// PENDING(auth3d): no authored scenes yet.
float a3d::handle_get_loop_end(int32_t) { return 0.0f; }
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_reset_loop_end(int32_t) {}
// PENDING(auth3d): no authored scenes yet; a bad handle reads as enabled.
bool a3d::handle_get_enable(int32_t) { return true; }
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_flag2(int32_t, uint8_t) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_alpha_flag(int32_t, uint8_t) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_color(int32_t, float, float, float) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_scale(int32_t, float) {}
// PENDING(auth3d): no authored scenes yet.
void a3d::handle_set_frame_rate(int32_t, FrameRateControl*) {}
// PENDING(auth3d): no camera yet; heading 0.
float camera_get_rotation_y() { return 0.0f; }
// PENDING(auth3d): no camera yet; the origin.
void camera_get_view_point(float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
}
// PENDING(auth3d): no camera yet; the origin.
void camera_get_interest(float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
}
// PENDING(auth3d): no camera yet.
void camera_apply() {}
// PENDING(auth3d): no fight camera yet; nobody stands near the edge.
bool gamecam_is_near_ring_edge() { return false; }
// PENDING(auth3d): no authored scenes yet; the identity.
void a3d::handle_get_matrix(int32_t, float* out)
{
    for (int32_t i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
// PENDING(auth3d): no authored scenes yet.
float a3d::handle_get_loop_begin(int32_t) { return 0.0f; }
// PENDING(auth3d): no authored scenes yet; no uid.
int32_t a3d::handle_get_uid(int32_t) { return -1; }
// PENDING(auth3d): no authored scenes yet.
bool a3d::handle_is_paused(int32_t) { return false; }
// PENDING(auth3d): no camera yet; the default field of view.
float camera_get_fov() { return 45.0f; }

#include "arcade/src/auth3d/camera.h"

// PENDING(auth3d): the fight camera's patterns are not built yet; none was chosen.
int16_t gamecam_get_pattern() { return 0; }
// PENDING(auth3d): the fight camera's patterns are not built yet; nothing is asked.
void gamecam_request_pattern(int16_t) {}

#include "arcade/src/auth3d/camera.h"

// PENDING(auth3d): no fight camera yet; nothing is framed.
void gamecam_follow(const float*, const float*, uint8_t) {}
// PENDING(auth3d): no fight camera yet; no history to clear.
void gamecam_clear(uint8_t) {}
// PENDING(auth3d): no camera yet; the point is dropped.
void camera_set_view_point(const float*) {}
// PENDING(auth3d): no camera yet; the point is dropped.
void camera_set_interest(const float*) {}
// PENDING(auth3d): no camera yet; the angle is dropped.
void camera_set_fov(float) {}
// PENDING(auth3d): no camera yet; nothing to recompute.
void camera_request_update() {}
