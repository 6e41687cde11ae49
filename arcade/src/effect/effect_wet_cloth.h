// The wetness of the fighters on the water stages: rises when match events soak a fighter and is
// handed to each fighter's display every frame. Included by effect_task.h.
#pragma once

#include <cstdint>

struct WetClothValues {
    float current;
    float target;
    float replay;  // kept for the round's replay
    float round;   // kept for the return from the replay
};

class TaskEffectWetCloth : public TaskEffect {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void round_reset() override;
    void replay_seek(int32_t frame) override;
    void replay_restore() override;

    // Hook events: 0 and 1 soak the fighter of the record, 9 keeps the replay copy, 10 soaks the
    // fighters that are down at the start of the replay.
    void soak(int32_t fighter);
    void keep_replay_copy();
    void replay_soak();
    // What the fighter's display shows: 0.5 during the countdown, then the current wetness.
    float shown(int32_t fighter) const;

    uint8_t enable = 0;
    int32_t countdown = 0;
    int32_t stage = -1;
    WetClothValues values[2] = {};
};

// The start wetness of a stage.
float wet_cloth_start(int32_t stage);
