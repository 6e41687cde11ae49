// The sound layer over the host's sound engine.
#pragma once

#include <cstdint>

// 1 pauses, 0 resumes every busy voice through the media interface.
void sound_pause_voices(uint8_t pause);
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
