// The frame timer: control steps per frame, frame counter, exit request and pause mode.
#pragma once

#include <cstdint>

// The control steps of this frame.
uint32_t get_frame_steps();
