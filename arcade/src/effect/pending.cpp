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
