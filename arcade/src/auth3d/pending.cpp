// Placeholders of the cut-scene animation and cameras until it exists.
#include "arcade/src/auth3d/auth3d_systems.h"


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


#include "arcade/src/auth3d/auth3d.h"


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

// PENDING(auth3d): no scene database yet; no category value.
int32_t a3d::get_category_value(int32_t) { return 0; }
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
void a3d::handle_set_alpha_flag(int32_t, uint8_t) {}
// PENDING(auth3d): no fight camera yet; nobody stands near the edge.
bool gamecam_is_near_ring_edge() { return false; }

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

#include "arcade/src/auth3d/auth3d_scene.h"

// PENDING(auth3d): the events are not built yet; no event is made.
a3d::Event* a3d::create_event(CanonicalProperties&, KeyBuilder) { return nullptr; }
// PENDING(auth3d): the events are not built yet; every kind is unknown.
const char* a3d::event_type_name(int32_t) { return "(unknown)"; }
// PENDING(auth3d): the scene display is not built yet; nothing is drawn.
void a3d::Scene::disp() {}
