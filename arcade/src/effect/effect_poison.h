// The poison effect: a burst of eight coloured puffs from bone 38 of a fighter whenever its motion
// asks for one. Included by effect_task.h.
#pragma once

#include <cstdint>

class FrameRateControl;

struct PoisonPuff {
    uint8_t in_use;
    uint8_t live;
    int32_t slot;
    int32_t handle;
    float velocity[3];
    float speed_scale;
};

constexpr int32_t kPoisonPuffCount = 8;
constexpr int32_t kPoisonSceneUid = 3331;

class TaskEffectPoison : public TaskEffect {
public:
    TaskEffectPoison();
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void set_frame_rate(FrameRateControl* rate) override;
    void clear() override;
    void round_reset() override {}
    // Starts a fighter's burst from its first step; slots other than 0 and 1 are ignored.
    void start(int32_t slot);

    uint8_t enable;
    int32_t stage;
    float burst_timer[2];
    int32_t next_puff[2];
    const float* color[2];  // rgb rows of the colour table
    FrameRateControl* rate;
    PoisonPuff puffs[2][kPoisonPuffCount];

private:
    void release(int32_t slot, int32_t step);
};

// The poison colour (r, g, b) of a character on a stage.
const float* poison_color(int32_t chara, int32_t stage);
// Starts a poison burst of the running poison task, as event 42 does.
void poison_start(int32_t slot);
