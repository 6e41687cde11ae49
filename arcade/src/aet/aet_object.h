// The 2D layout player's functions: sets by database set id, scenes by database scene id and
// objects by object id (0: none). Unknown ids do nothing or give a neutral answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- sets ----

// Makes the layout manager's set entries, one per set of the layout database.
void aet_open();
void aet_close();
// One more or one less reference; true while loading.
void aet_load_set(uint32_t set_id);
void aet_unload_set(uint32_t set_id);
bool aet_is_set_loading(uint32_t set_id);
// Checks the set's file as soon as its read has ended (AetSet::check_read); called every frame by
// a screen that polls the set only after other loads.
void aet_check_set_read(uint32_t set_id);
bool aet_get_set_ready(uint32_t set_id);
uint32_t aet_get_scene_count(uint32_t set_id);
// The sprite set the set's layers draw from; -1 for an unknown set.
uint32_t aet_get_sprite_set_id(uint32_t set_id);
// Frees every object of the set.
void aet_free_set_objects(uint32_t set_id);

// The 2D layout database "./rom/2d/aet_db.bin": its load at boot and its release.
void aet_db_load();
void aet_db_clear();

// ---- scenes ----

// The database set id of the scene's set; -1 when unknown.
uint32_t aet_get_scene_set_id(int32_t scene_id);
const char* aet_get_scene_name(int32_t scene_id);
float aet_get_scene_start_frame(int32_t scene_id);
float aet_get_scene_last_frame(int32_t scene_id);
float aet_get_layer_start_frame(int32_t scene_id, const char* layer_name);
float aet_get_layer_last_frame(int32_t scene_id, const char* layer_name);
float aet_get_marker_frame(int32_t scene_id, const char* layer_name, const char* marker_name);
void aet_get_layer_names(std::vector<std::string>* names, int32_t scene_id);
void aet_get_marker_names(std::vector<std::string>* names, int32_t scene_id, const char* layer_name);

// ---- objects ----

// Creates an object of a database scene's layer; the object id, 0 when none.
uint32_t aet_create_object_simple(int32_t scene_id, const char* layer_name, int32_t priority, uint32_t flags,
                                  const char* start_marker, const char* end_marker);
// Schedules the object for deletion; nothing for an unknown id.
void aet_free_object(uint32_t id);
void aet_free_all_objects();
// False for an unknown id and while the manager is not running.
bool aet_get_object_visible(uint32_t id);
// True when the object has stopped on its last frame (and for every id while the manager is not running).
bool aet_get_object_end(uint32_t id);
// What every wait on an object's end asks: true once the object is gone or has ended, and at
// once for art whose end its rate can never reach (a still scene, a rate that plays away from
// the end, an end that is no number); art that ends is waited for however long it plays. The
// object's own end flag (aet_get_object_end) is left as it is.
bool aet_object_wait_over(uint32_t id);
// The object's current frame; 0 for an unknown id.
float aet_get_object_frame(uint32_t id);
// True while the object plays.
bool aet_get_object_playing(uint32_t id);
void aet_set_object_visible(uint32_t id, bool visible);
void aet_set_object_play(uint32_t id, bool play);
void aet_set_object_frame(uint32_t id, float frame);
void aet_set_object_alpha(uint32_t id, float alpha);
void aet_set_object_speed(uint32_t id, float speed);
void aet_set_object_priority(uint32_t id, int32_t priority);
void aet_set_object_color(uint32_t id, float red, float green, float blue, float alpha);
void aet_set_object_position(uint32_t id, float x, float y, float z);
void aet_set_object_rotation(uint32_t id, float x, float y, float z);
void aet_set_object_scale(uint32_t id, float x, float y, float z);
// Whether the manager's steps run on every control step of a slowed or accelerated frame.
void aet_set_multi_step(bool on);
