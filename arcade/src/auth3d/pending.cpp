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
