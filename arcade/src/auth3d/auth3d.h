// The authored-scene player as game code uses it: database loading, categories by name, and
// playback through handles.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/auth3d/auth3d_scene.h"

class FrameRateControl;

namespace a3d {

// Starts the authored-animation task "AUTH_3D".
void start_auth3d_task();

// Starts the loads of the database and the settings file.
void db_load_start();
// True while either file is loading; closes both requests once they have finished.
bool db_is_loading();
// True when the database read leaves scenes out: its reader refused entries of it, or it names
// no scene at all (a text that ends before its uid list).
bool db_is_incomplete();

// Categories by name, reference-counted.
void category_load_req(const char* name);
// True when the category has loaded; true also for a null or unknown name.
bool category_load_is_done(const char* name);
void category_free(const char* name);
// Loads the requested scenes whose category has loaded, as the task "AUTH_3D" does on each of
// its steps: the application's shutdown, which has ended that task, calls it for the tasks
// whose init still waits for a scene.
void load_requested_scenes();

// A playback handle: bits 0-14 the slot, bits 16-30 the generation; -1 none.
class Handle {
public:
    // -1 when the uid is unknown or every slot is taken.
    static int32_t create(Uid uid);
    // Frees the slot of a valid handle; the caller's handle becomes -1.
    static void release(int32_t& handle);
};

bool handle_is_valid(int32_t handle);
int32_t handle_get_uid(int32_t handle);

// Getters: a bad handle prints "Error: bad handle" and gives the neutral value noted.
bool handle_is_loaded(int32_t handle);         // true
bool handle_get_enable(int32_t handle);        // true
bool handle_get_camera_enable(int32_t handle); // true
bool handle_get_visible(int32_t handle);       // true
bool handle_get_repeat(int32_t handle);
bool handle_get_ended(int32_t handle);         // true
bool handle_get_reverse(int32_t handle);
bool handle_get_disable_at_end(int32_t handle);
bool handle_get_color_enable(int32_t handle);  // true
// A shared all-zero matrix for a bad handle.
const prj::vecmath::Matrix4f* handle_get_matrix(int32_t handle);
float handle_get_alpha(int32_t handle);        // 1
bool handle_get_force_entry_flags(int32_t handle);
bool handle_get_entry_mode(int32_t handle);
int32_t handle_get_debug_display(int32_t handle);
float handle_get_frame(int32_t handle);
float handle_get_loop_begin(int32_t handle);
float handle_get_loop_end(int32_t handle);
float handle_get_fov_scale(int32_t handle);    // 1
bool handle_get_paused(int32_t handle);        // true
float handle_get_first_frame(int32_t handle);
float handle_get_last_frame(int32_t handle);
float handle_get_fps(int32_t handle);          // 60

// Setters: a bad handle prints "Error: bad handle" and changes nothing.
void handle_set_enable(int32_t handle, bool on);
void handle_set_camera_enable(int32_t handle, bool on);
void handle_set_visible(int32_t handle, bool on);
void handle_set_repeat(int32_t handle, bool on);
void handle_set_reverse(int32_t handle, bool on);
void handle_set_disable_at_end(int32_t handle, bool on);
void handle_set_paused(int32_t handle, bool on);
// Also switches the colour on.
void handle_set_color(int32_t handle, float r, float g, float b);
void handle_set_alpha(int32_t handle, float alpha);
// The scene's root transform (16 floats, row-major).
void handle_set_matrix(int32_t handle, const float* matrix);
void handle_set_force_entry_flags(int32_t handle, bool on);
void handle_set_entry_mode(int32_t handle, bool on);
void handle_set_debug_display(int32_t handle, int32_t value);
// Jumps to the frame at the next update.
void handle_set_frame(int32_t handle, float frame);
void handle_set_loop_begin(int32_t handle, float frame);
void handle_clear_loop_begin(int32_t handle);
void handle_set_loop_end(int32_t handle, float frame);
// The loop end becomes the last frame.
void handle_reset_loop_end(int32_t handle);
void handle_set_fov_scale(int32_t handle, float scale);
// Null means the system frame rate.
void handle_set_frame_rate(int32_t handle, FrameRateControl* rate);
// The first flag word set for an object id stays.
void handle_set_object_flags(int32_t handle, uint32_t object_id, uint32_t flags);
void handle_set_texture_changes(int32_t handle, const std::vector<ItemTexChange>& changes);
void handle_add_listener(int32_t handle, EventListener* listener);
void handle_remove_listener(int32_t handle, EventListener* listener);

// Elements of the loaded scene; -1 or null for a bad handle.
int32_t handle_get_chara_count(int32_t handle);
int32_t handle_find_chara(int32_t handle, const char* name);
int32_t handle_get_object_count(int32_t handle);
Object* handle_get_object(int32_t handle, int32_t index);
const std::string* handle_get_object_name(int32_t handle, int32_t index);
int32_t handle_get_voice_count(int32_t handle);
const std::string* handle_get_voice_name(int32_t handle, int32_t index);
int32_t handle_find_voice(int32_t handle, const char* name);

// The scene's transparency flag: while it is set the scene's objects are entered with its alpha
// even when that is 1.
void handle_set_alpha_flag(int32_t handle, uint8_t flag);
// The category value of a uid: its database size (the frames of the scene), 0 for a uid that
// is not valid.
float get_category_value(int32_t uid);

}  // namespace a3d
