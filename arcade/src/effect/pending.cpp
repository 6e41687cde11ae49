// Placeholders of the effects until it exists.
#include "arcade/src/effect/effect_systems.h"

// PENDING(effect): nothing constructed at load yet; to build: the rain drop array of the fog and rain effects.
void static_objects_fog_rain() {}
// PENDING(effect): nothing constructed at load yet; to build: the leaf effect's buffer-name references, record and offsets.
void static_objects_leaf() {}
// PENDING(effect): nothing constructed at load yet; to build: the three effect buffers of the wall and thunder effects.
void static_objects_wall_thunder() {}

#include "arcade/src/effect/effect_task.h"

// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectLeaf::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectWata::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectSnow::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectYuka::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectRain::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectSnowRing::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectFogRing::init() { return true; }
