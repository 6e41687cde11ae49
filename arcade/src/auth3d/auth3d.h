// The authored-animation database and its categories.
#pragma once

#include <cstdint>

namespace a3d {

// Starts the authored-animation task "AUTH_3D".
void start_auth3d_task();

// Starts the loads of the database and the settings file.
void db_load_start();
// True while either file is loading; closes both requests once they have finished.
bool db_is_loading();

// Categories by name, reference-counted.
void category_load_req(const char* name);
// True when the category has loaded; true also for a null or unknown name.
bool category_load_is_done(const char* name);
void category_free(const char* name);

}  // namespace a3d

namespace a3d {

// Playback handles of authored scenes: -1 none.
namespace Handle {
int32_t create(int32_t uid);
void release(int32_t handle);
}  // namespace Handle

namespace Auth3dManager {
void uid_load_req(int32_t handle);
int32_t find_uid_by_name(const char* name);
const char* get_uid_name(int32_t uid);
}  // namespace Auth3dManager

bool handle_is_valid(int32_t handle);
bool handle_is_loaded(int32_t handle);
bool handle_get_ended(int32_t handle);
float handle_get_last_frame(int32_t handle);
void handle_set_enable(int32_t handle, bool on);
void handle_set_repeat(int32_t handle, bool on);
void handle_set_loop_begin(int32_t handle, float frame);
void handle_set_disable_at_end(int32_t handle, bool on);
void handle_set_paused(int32_t handle, bool on);
void handle_set_matrix(int32_t handle, const float* matrix);
void handle_set_side_flag(int32_t handle, uint8_t flag);
// Jumps to the frame at the next update.
void handle_set_frame(int32_t handle, float frame);
float handle_get_frame(int32_t handle);
bool handle_is_paused(int32_t handle);
// The root transform (16 floats); the identity for a bad handle.
void handle_get_matrix(int32_t handle, float* out);
float handle_get_loop_begin(int32_t handle);
float handle_get_loop_end(int32_t handle);
int32_t handle_get_uid(int32_t handle);
// The loop end becomes the last frame.
void handle_reset_loop_end(int32_t handle);
// True for a bad handle.
bool handle_get_enable(int32_t handle);
void handle_set_flag2(int32_t handle, uint8_t flag);
void handle_set_alpha_flag(int32_t handle, uint8_t flag);
void handle_set_color(int32_t handle, float r, float g, float b);
// Scale of the scene, default 1.
void handle_set_scale(int32_t handle, float scale);
}  // namespace a3d

class FrameRateControl;

namespace a3d {
// Null means the system frame rate.
void handle_set_frame_rate(int32_t handle, FrameRateControl* rate);
int32_t get_category_value(int32_t uid);
// The root matrix (16 floats, row-major) of a scene on a stage.
void scene_stage_matrix(float* out, int32_t uid, const char* stage_code, uint8_t side_flag);

namespace Scene {
void chara_bind_rob(int32_t handle, int32_t chara_index, int32_t side);
}  // namespace Scene

}  // namespace a3d
