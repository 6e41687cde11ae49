// Placeholders of the effects until it exists.
#include "arcade/src/effect/effect_systems.h"

// PENDING(effect): not built yet; nothing is created.
void create_effect_store() {}
// PENDING(effect): not built yet; nothing to destroy.
void destroy_effect_store() {}

// PENDING(effect): nothing constructed at load yet; to build: the particle colour or scale vector.
void static_objects_particle() {}

#include "arcade/src/effect/effect_task.h"

// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectHit::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectAuth3D::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectWall::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectRipple::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectThunder::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectDown::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectMove::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectRingoutSplash::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectWaterRing::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectSplash::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectWetCloth::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectBreath::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectParticle::init() { return true; }
// PENDING(effect): no behaviour yet; ready at once.
bool TaskEffectPoison::init() { return true; }
