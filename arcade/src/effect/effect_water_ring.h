// The water ring of stage 15, drawn with its own draw routine. Included by effect_task.h.
#pragma once

#include <cstdint>

class FrameRateControl;

constexpr int32_t kWaterRingObject = 2556014;

class TaskEffectWaterRing : public TaskEffect {
public:
    bool init() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void set_frame_rate(FrameRateControl* rate) override;

    int32_t stage = -1;
    uint8_t enable = 0;
    FrameRateControl* rate = nullptr;
};

// The draw routine of the water ring: the current geometry's mesh; nothing without one.
void water_ring_draw(void* argument, const void* material);
