// Placeholders of the effects until it exists.
#include "arcade/src/effect/effect_systems.h"

// PENDING(effect): not built yet; nothing is created.
void create_effect_tasks() {}
// PENDING(effect): not built yet; nothing to destroy.
void destroy_effect_tasks() {}

// PENDING(effect): not built yet; nothing is created.
void create_effect_store() {}
// PENDING(effect): not built yet; nothing to destroy.
void destroy_effect_store() {}

#include "arcade/src/effect/fog.h"

// PENDING(effect): no fog slots yet.
void fog_init_default() {}

// PENDING(effect): nothing constructed at load yet; to build: the rain drop array of the fog and rain effects.
void static_objects_fog_rain() {}
// PENDING(effect): nothing constructed at load yet; to build: the leaf effect's buffer-name references, record and offsets.
void static_objects_leaf() {}
// PENDING(effect): nothing constructed at load yet; to build: the particle colour or scale vector.
void static_objects_particle() {}
// PENDING(effect): nothing constructed at load yet; to build: the three effect buffers of the wall and thunder effects.
void static_objects_wall_thunder() {}
// PENDING(effect): nothing constructed at load yet; to build: the three fog slots.
void static_objects_fog_settings() {}

#include "arcade/src/effect/effect.h"

// PENDING(effect): no effect tasks yet.
void effect_clear_all() {}
// PENDING(effect): no effect tasks yet.
void effect_command_by_id(int32_t, int32_t, int32_t) {}
// PENDING(effect): no effect tasks yet.
void effect_replay_notify_all(int32_t) {}
// PENDING(effect): no effect tasks yet.
void effect_match_start_all() {}
