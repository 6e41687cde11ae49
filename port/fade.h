// The screen fade task and the system frame rate.
#pragma once

#include <cstdint>

#include "port/task.h"

// Drives the post-process fade over a number of frames ("FADE_SCREEN").
class TaskFadeScreen : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    int32_t fade_type = 0;
    int32_t length = 2;
    int32_t step = 0;
    uint8_t finish = 1;
};

// A source of the playback rate of timed players (1.0 is normal speed).
class FrameRateControl {
public:
    virtual ~FrameRateControl() = default;
    virtual float get_rate() = 0;
};

// The game speed of the frame timer.
class SysFrameRate : public FrameRateControl {
public:
    float get_rate() override;
};

void start_fade(int32_t fade_type, int32_t length, bool finish);
void end_fade();
TaskFadeScreen* get_fade_task();
FrameRateControl* get_sys_frame_rate();

// Construct the fade task and the system frame rate at load (two areas of the load order).
void static_objects_fade();
void static_objects_sys_frame_rate();
