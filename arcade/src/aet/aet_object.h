// Objects of the 2D layout player, by object id.
#pragma once

#include <cstdint>

// Schedules the object for deletion; nothing for an unknown id.
void aet_free_object(uint32_t id);
void aet_set_object_frame(uint32_t id, float frame);
void aet_set_object_visible(uint32_t id, bool visible);
void aet_set_object_position(uint32_t id, float x, float y, float z);

// Makes the layout manager's set entries, one per set of the layout database.
void aet_open();
// Layout sets, by database set id: one more or one less reference; true while loading.
void aet_load_set(uint32_t set_id);
void aet_unload_set(uint32_t set_id);
bool aet_is_set_loading(uint32_t set_id);
// Frees every object of the set.
void aet_free_set_objects(uint32_t set_id);

// The object's current frame; 0 for an unknown id.
float aet_get_object_frame(uint32_t id);
// True when the object has stopped on its last frame (and for every id while the manager is not running).
bool aet_get_object_end(uint32_t id);
void aet_set_object_speed(uint32_t id, float speed);

// The 2D layout database "./rom/2d/aet_db.bin": its load at boot and its release.
void aet_db_load();
void aet_db_clear();

// Creates an object from a database scene's layer; the object id, 0 when none.
uint32_t aet_create_object_simple(uint32_t scene, const char* layer, int32_t flags, int32_t priority,
                                  const char* start_marker, const char* end_marker);
// True while the object plays.
bool aet_is_object_playing(uint32_t id);
