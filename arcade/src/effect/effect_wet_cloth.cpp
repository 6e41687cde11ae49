// The wet cloth effect.
#include <algorithm>
#include <cmath>

#include "arcade/src/effect/effect_task.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_management.h"
#include "port/hook.h"

namespace {

// Keeps a wetness for two fighters that glides towards a target and writes it to their displays.
// Hook events raise the target through soak and replay_soak, ctrl moves the current value by at
// most kStep per call, and disp hands out what shown returns. Two further copies of the target,
// replay and round, let replay_seek and replay_restore put both values back without a glide.
constexpr float kStep = 0.005f;
constexpr int32_t kShowFrames = 30;

struct SoakRow {
    int32_t stage;
    float step;
    float cap;
};
// On stage 4 the target starts at 0.001 and gains 0.1 per soak, so the eighth soak would give
// 0.801 and is held at 0.8. A stage without a row ignores soak.
constexpr SoakRow kSoakRows[4] = {{4, 0.1f, 0.8f}, {8, 0.1f, 1.0f}, {19, 0.1f, 0.8f}, {21, 0.08f, 0.6f}};

void on_soak(void* object, void* argument)
{
    if (argument) static_cast<TaskEffectWetCloth*>(object)->soak(*static_cast<const int32_t*>(argument));
}
void on_keep_replay(void* object, void*) { static_cast<TaskEffectWetCloth*>(object)->keep_replay_copy(); }
void on_replay_soak(void* object, void*) { static_cast<TaskEffectWetCloth*>(object)->replay_soak(); }

void remove_hooks(TaskEffectWetCloth* task)
{
    hook_remove(0, on_soak, task);
    hook_remove(1, on_soak, task);
    hook_remove(9, on_keep_replay, task);
    hook_remove(10, on_replay_soak, task);
}

void set_all(WetClothValues* values, float v)
{
    for (int32_t i = 0; i < 2; ++i) values[i] = WetClothValues{v, v, v, v};
}

}  // namespace

float wet_cloth_start(int32_t stage) { return stage == 19 ? 0.4f : 0.001f; }

void TaskEffectWetCloth::pre_init(int32_t n) { stage = n; }

bool TaskEffectWetCloth::init()
{
    hook_add(0, on_soak, this, 0);
    hook_add(1, on_soak, this, 0);
    hook_add(9, on_keep_replay, this, 0);
    hook_add(10, on_replay_soak, this, 0);
    set_all(values, wet_cloth_start(stage));
    countdown = kShowFrames;
    return true;
}

bool TaskEffectWetCloth::ctrl()
{
    for (WetClothValues& v : values) {
        // Snapping once the gap is no wider than one step keeps the value from swinging around its
        // target. A rise of 0.1 takes about 20 calls.
        if (std::fabs(v.target - v.current) <= kStep)
            v.current = v.target;
        else
            v.current += v.current < v.target ? kStep : -kStep;
    }
    if (countdown > 0) --countdown;
    return false;
}

bool TaskEffectWetCloth::dest()
{
    remove_hooks(this);
    // With stage at -1 no soak row matches until pre_init sets a stage again.
    set_all(values, 0.001f);
    stage = -1;
    return true;
}

float TaskEffectWetCloth::shown(int32_t fighter) const { return countdown > 0 ? 0.5f : values[fighter].current; }

void TaskEffectWetCloth::disp()
{
    if (!enable) return;
    RobManagement* manager = get_rob_management();
    for (int32_t i = 0; manager && i < 2; ++i)
        if (RobDisp* disp = manager->get_rob_disp(i)) disp->wet = shown(i);
}

void TaskEffectWetCloth::set_enable(uint8_t b) { enable = b; }

void TaskEffectWetCloth::round_reset() { set_all(values, wet_cloth_start(stage)); }

void TaskEffectWetCloth::replay_seek(int32_t)
{
    for (WetClothValues& v : values) v.current = v.target = v.replay;
}

void TaskEffectWetCloth::replay_restore()
{
    for (WetClothValues& v : values) v.current = v.target = v.round;
}

void TaskEffectWetCloth::soak(int32_t fighter)
{
    // Only the two fighters have a wetness.
    if (fighter != 0 && fighter != 1) return;
    for (const SoakRow& row : kSoakRows) {
        if (row.stage != stage) continue;
        WetClothValues& v = values[fighter];
        v.target = std::min(v.target + row.step, row.cap);
        return;
    }
}

void TaskEffectWetCloth::keep_replay_copy()
{
    for (WetClothValues& v : values) v.replay = v.target;
}

void TaskEffectWetCloth::replay_soak()
{
    RobManagement* manager = get_rob_management();
    // Stages 9, 10 and 23 have no soak row, so their wetness rises only here. The limit is 1.0,
    // not the cap of the row.
    const bool water = stage == 8 || stage == 9 || stage == 10 || stage == 23;
    for (int32_t i = 0; i < 2; ++i) {
        if (water && manager && manager->get_state_flag2(i))
            values[i].target = std::min(values[i].target + 0.6f, 1.0f);
        // Taken after the soak above, so replay_restore returns to the raised wetness; the replay
        // copy is left as it was.
        values[i].round = values[i].target;
    }
}
