// Throws: what the throw stages read of a throw motion's header.
#pragma once

#include <cstdint>

// The release frame of a throw motion when its header gives none: the frame of the first
// clear-flag command (frame command 4) of flag 51 before `frame` (truncated), else the truncated
// frame.
float mhd_release_frame(int32_t motion, float frame);
