// Placeholders of the fighter simulation until it exists.
#include "arcade/src/rob/rob_systems.h"

// PENDING(rob): not built yet; nothing is created.
void create_short_replay_store() {}
// PENDING(rob): not built yet; nothing to destroy.
void destroy_short_replay_store() {}

// PENDING(rob): not built yet; nothing is created.
void create_short_replay() {}
// PENDING(rob): not built yet; nothing to destroy.
void destroy_short_replay() {}

// PENDING(rob): nothing constructed at load yet; to build: the two colours of the fighter display.
void static_objects_rob_display() {}

#include "arcade/src/rob/rob_sound.h"
#include "arcade/src/sound/sound.h"

// PENDING(rob): the fighter sound is not built yet; this one line is already its whole behaviour.
uint32_t play_rob_se(const char* cue_name) { return play_sound_port(2, cue_name); }
