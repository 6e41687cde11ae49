// The thunder effect: lightning flashes with their thunder at random intervals, bolts at other
// random intervals and directions, and a forced big flash on request. Included by effect_task.h.
#pragma once

#include <cstdint>

constexpr int32_t kThunderHandles = 7;
constexpr int32_t kThunderNone = 7;

class TaskEffectThunder : public TaskEffect {
public:
    TaskEffectThunder();
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void command(int32_t which, int32_t value) override;
    // Hook event 25: with an argument the big flash repeats.
    void request_flash(bool repeat);

    int32_t handles[kThunderHandles];
    int32_t flash_index;
    float next_flash;
    int32_t bolt_index;
    float next_bolt;
    uint8_t enable;
    float clock;  // seconds
    int32_t forced;  // 0 none, 1 without repeat, 2 with repeat
};
