// Placeholders of the sound layer until it exists.
#include "arcade/src/sound/sound.h"

// PENDING(sound): no voice plays yet.
void sound_pause_voices(uint8_t) {}
// PENDING(sound): no sound system yet.
void idle_sound() {}
// PENDING(sound): no sound system yet.
void sound_shutdown() {}
