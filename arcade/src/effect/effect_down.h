// The down and move effects: a short authored scene, chosen by stage, where a fighter goes down
// and where the fighter core reports certain movements. Included by effect_task.h.
#pragma once

#include <cstdint>

// Down event (0, replayed as 1): the fighter slot and the point.
struct EffectDownRecord {
    int32_t slot;
    float position[3];
};

// Position snapshot of a fighter (events 39 and 40, and 43).
struct EffectMoveRecord {
    int32_t kind;
    uint8_t slot;
    float position[3];
    float facing;  // degrees
};
static_assert(sizeof(EffectMoveRecord) == 24);

class TaskEffectDown : public TaskEffect {
public:
    TaskEffectDown();
    bool init() override;
    bool dest() override;
    void pre_init(int32_t stage) override;
    void replay_seek(int32_t frame) override;
    void set_enable(uint8_t enable) override;
    void clear() override;
    void spawn(int32_t kind, const void* record) override;
    // Plays the scene at a point on the next handle.
    void down(const float* position);

    int32_t uid;
    int32_t handles[2];
    int32_t next_handle;
    uint8_t enable;
};

class TaskEffectMove : public TaskEffect {
public:
    TaskEffectMove();
    bool init() override;
    bool dest() override;
    void pre_init(int32_t stage) override;
    void replay_seek(int32_t frame) override;
    void set_enable(uint8_t enable) override;
    void clear() override;
    void move(const EffectMoveRecord& record);

    int32_t uid;
    int32_t handles[2];
};

// The scene uid of a stage, -1 when none.
int32_t effect_down_uid(int32_t stage);
int32_t effect_move_uid(int32_t stage);
// The root transform of a move scene; false for a kind that shows nothing.
bool effect_move_matrix(float* out, int32_t kind, const float* position, float facing);
