// The sound layer over the host's sound engine.
#pragma once

#include <cstdint>

// 1 pauses, 0 resumes every busy voice through the media interface.
void sound_pause_voices(uint8_t pause);
// The sound system's start-up: the engine's 20 players; once at game initialisation.
void init_sound();
// Per-frame housekeeping of the sound layer.
void idle_sound();
// The sound layer's teardown.
void sound_shutdown();
// Queues a cue on a sound port; the request id.
int32_t play_sound_port(int32_t port, const char* cue_name);
// Queues a cue on port 1 unless the same cue is already queued there; the request id.
int32_t play_sound(const char* cue_name);
// The sound level of a category in tenths of a decibel (0 full level, -960 silence).
int32_t get_sound_level(int32_t category);
// Plays a stream file on stream port 0 to 2; false when the port is off or the layer not ready.
bool play_sound_stream(int32_t port, const char* file_name, bool start_paused);
// Starts loading a cue sheet into a free slot; false when it cannot start.
bool load_sound_cuesheet(const char* name);
// True while the named cue sheet is still being read.
bool load_sound_cuesheet_wait(const char* name);
// Releases the slot that holds the name; false when no slot holds it.
bool release_sound_cuesheet(const char* name);
// Stops every request and player of sound ports 1 to 4.
void stop_sound_ports_1_4();
// Requests the end of a stream port's stream (0 to 2) while the sound system is on.
void stop_sound_stream(int32_t port);
// True once the sound layer can play cues.
bool sound_is_ready();
