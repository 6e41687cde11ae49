// The fighters' sound effects as the stage and effect code play them.
#pragma once

#include <cstdint>

// Plays a sound-effect cue on the fighter sound port (2); the request id, 0 when none.
uint32_t play_rob_se(const char* cue_name);
// Stops the fighters' sound ports.
void stop_rob_sounds();
