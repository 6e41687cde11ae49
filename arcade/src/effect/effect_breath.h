// The breath effect: puffs of breath released from bone 38 of each fighter at a steady rhythm
// on the cold stages. Included by effect_task.h.
#pragma once

#include <cstdint>

class FrameRateControl;

struct BreathPuff {
    uint8_t in_use;
    uint8_t live;
    int32_t slot;
    int32_t bone;
    float timer;   // seconds since the last release
    float period;  // seconds between releases
    int32_t handle;
    float velocity[3];
};

constexpr int32_t kBreathPuffSlots = 12;

class TaskEffectBreath : public TaskEffect {
public:
    TaskEffectBreath();
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void set_frame_rate(FrameRateControl* rate) override;
    void round_reset() override {}
    void release_puff(BreathPuff& puff);

    uint8_t enable;
    int32_t stage;
    FrameRateControl* rate;
    int32_t puff_count;
    BreathPuff puffs[2][kBreathPuffSlots];
};

// Through the running breath task: the puff record (null without a task or out of range), the
// enable byte (0 without a task) and its set_enable.
BreathPuff* breath_get_puff(int32_t fighter, int32_t puff);
uint8_t breath_get_enable();
void breath_set_enable(uint8_t enable);

// The world position (translation) and axis (third column) of bone n of a fighter; false when
// the fighter has no motion or no such bone.
bool effect_rob_bone(int32_t slot, int32_t bone, float position[3], float axis[3]);
// Drifts a valid handle's root transform by velocity x dt x scale, then damps the velocity.
void effect_puff_drift(int32_t handle, float* velocity, float dt, float scale);
