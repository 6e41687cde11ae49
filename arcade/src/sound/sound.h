// The sound layer over the host's sound engine.
#pragma once

#include <cstdint>

// 1 pauses, 0 resumes every busy voice through the media interface.
void sound_pause_voices(uint8_t pause);
// Per-frame housekeeping of the sound layer.
void idle_sound();
// The sound layer's teardown.
void sound_shutdown();
