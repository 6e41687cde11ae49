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
// PENDING(sound): no sound engine players are made yet.
void init_sound() {}

// PENDING(sound): no stream players yet; nothing plays.
bool play_sound_stream(int32_t, const char*, bool) { return false; }
// PENDING(sound): no cue-sheet slots yet; nothing is loaded.
bool load_sound_cuesheet(const char*) { return false; }
// PENDING(sound): no cue-sheet slots yet; nothing is being read.
bool load_sound_cuesheet_wait(const char*) { return false; }
// PENDING(sound): no cue-sheet slots yet; no slot holds the name.
bool release_sound_cuesheet(const char*) { return false; }

// PENDING(sound): no sound port plays yet; nothing to stop.
void stop_sound_ports_1_4() {}
// PENDING(sound): no stream plays yet; nothing to stop.
void stop_sound_stream(int32_t) {}

#include "arcade/src/sound/sound.h"

// PENDING(sound): the readiness of the sound layer is not reported yet; it never is.
bool sound_is_ready() { return false; }
