// Placeholders of the sound layer until it exists.
#include "arcade/src/sound/sound.h"
#include "arcade/src/sound/sound_systems.h"

// PENDING(sound): no voice plays yet.
void sound_pause_voices(uint8_t) {}
// PENDING(sound): no sound system yet.
void idle_sound() {}
// PENDING(sound): no sound system yet.
void sound_shutdown() {}

// PENDING(sound): not built yet; nothing is created.
void create_sound_system() {}
// PENDING(sound): not built yet; nothing to destroy.
void destroy_sound_system() {}

// PENDING(sound): not built yet; nothing is created.
void create_sound_cue_slots() {}
// PENDING(sound): not built yet; nothing to destroy.
void destroy_sound_cue_slots() {}
