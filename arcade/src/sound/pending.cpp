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

// PENDING(sound): no cue plays yet; no request is made.
int32_t play_sound_port(int32_t, const char*) { return -1; }
// PENDING(sound): no cue plays yet; no request is made.
int32_t play_sound(const char*) { return -1; }
// PENDING(sound): no sound levels yet; every category reads full level.
int32_t get_sound_level(int32_t) { return 0; }
