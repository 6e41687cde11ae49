// The poison effect.
#include <cmath>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/effect/effect_scene.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/rob/rob_management.h"
#include "port/fade.h"
#include "port/hook.h"

namespace {

// Release times in seconds after a burst starts. ctrl tests only the next entry, so they must
// ascend. At 1/60 s per frame the timer reads 0.0333 on the third pass and 0.0667 on the fifth, so
// one puff leaves every second frame.
constexpr float kStepTimes[kPoisonPuffCount] = {0.0f, 0.032f, 0.064f, 0.096f, 0.128f, 0.16f, 0.192f, 0.224f};
constexpr float kStepSpeed = 2.0f;
constexpr int32_t kPoisonBone = 38;
constexpr float kAxisOffset = 0.05f;
constexpr float kDownOffset = 0.01f;
constexpr float kStartSpeed = 2.0f;

// One colour rule; poison_color takes the first row that fits, so row order is part of the data.
struct PoisonColorRow {
    int32_t chara;
    int32_t stages[9];  // -1 ends the list; an empty list is any stage
    float color[3];
};

// A character's row with a stage list must stand before its any-stage row, which would otherwise
// hide it. Character 16 gets red on stage 8 and green on stage 3; character 3 gets orange on stage
// 9 and white on stage 12.
constexpr PoisonColorRow kPoisonColors[4] = {
    {16, {12, 20, 5, 17, 8, 15, 14, 4, 21}, {1.0f, 0.0f, 0.0f}},
    {16, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {0.0f, 1.0f, 0.0f}},
    {3, {8, 9, 20, 16, -1, -1, -1, -1, -1}, {1.0f, 0.4f, 0.0f}},
    {3, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {1.0f, 1.0f, 1.0f}},
};
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};

// Set once init has succeeded and cleared by dest, so poison_start does nothing outside that span.
TaskEffectPoison* running_poison = nullptr;

// The object is the task given to hook_add, and the argument points to the fighter slot; a null
// argument is ignored.
void on_poison(void* object, void* argument)
{
    if (argument) static_cast<TaskEffectPoison*>(object)->start(*static_cast<const int32_t*>(argument));
}

}  // namespace

// The result points into static tables, so callers may keep it and must not free it. A character
// without a fitting row gets white.
const float* poison_color(int32_t chara, int32_t stage)
{
    for (const PoisonColorRow& row : kPoisonColors) {
        if (row.chara != chara) continue;
        if (row.stages[0] == -1) return row.color;
        for (int32_t s : row.stages)
            if (s == stage) return row.color;
    }
    return kWhite;
}

void poison_start(int32_t slot)
{
    if (running_poison) running_poison->start(slot);
}

// A timer of -1 together with a next puff of -1 is the idle state that ctrl recognises.
TaskEffectPoison::TaskEffectPoison()
    : enable(0), stage(-1), burst_timer{-1.0f, -1.0f}, next_puff{-1, -1}, color{}, rate(nullptr), puffs{}
{
    for (auto& fighter : puffs)
        for (PoisonPuff& p : fighter) p.handle = -1;
}

// Requests one scene for each puff of both fighters ahead of time, so a burst only has to place
// and play them. init then waits for the loads.
void TaskEffectPoison::pre_init(int32_t n)
{
    set_frame_rate(nullptr);
    set_enable(1);
    stage = n;
    for (int32_t i = 0; i < 2; ++i) {
        burst_timer[i] = -1.0f;
        next_puff[i] = -1;
        color[i] = nullptr;
        for (PoisonPuff& p : puffs[i]) {
            p.slot = i;
            p.live = 1;
            p.velocity[0] = p.velocity[1] = p.velocity[2] = 0.0f;
            p.speed_scale = 0.0f;
            p.handle = effect_scene_create(kPoisonSceneUid, true, false);
            p.in_use = 1;
        }
    }
}

bool TaskEffectPoison::init()
{
    // A puff whose handle could not be made stays without a scene; it does not hold the stage.
    for (auto& fighter : puffs)
        for (PoisonPuff& p : fighter)
            if (a3d::handle_is_valid(p.handle) && !a3d::handle_is_loaded(p.handle)) return false;
    // Registered after the wait above, so calls that return false leave no hook behind.
    hook_add(42, on_poison, this, 0);
    running_poison = this;
    return true;
}

// Starting again during a burst begins again at puff 0, and puffs that are still playing are
// placed anew when their step comes.
void TaskEffectPoison::start(int32_t slot)
{
    if (slot != 0 && slot != 1) return;
    burst_timer[slot] = 0.0f;
    next_puff[slot] = 0;
}

// Each pass releases the puffs that are due, drifts those still playing, then advances the timer.
bool TaskEffectPoison::ctrl()
{
    // Timers stand still while the task is disabled, so a burst under way continues from the same
    // step afterwards.
    if (!enable) return false;
    const float dt = (rate ? rate->get_rate() : 1.0f) * (1.0f / 60.0f);
    for (int32_t i = 0; i < 2; ++i) {
        // A loop, because one long frame can pass several release times: with a rate of 4 the
        // timer goes from 0 to 0.0667 and puffs 1 and 2 leave together. The index tests come first
        // to keep the table read in range.
        while (next_puff[i] >= 0 && next_puff[i] < kPoisonPuffCount && burst_timer[i] >= kStepTimes[next_puff[i]]) {
            release(i, next_puff[i]);
            if (++next_puff[i] == kPoisonPuffCount) {
                next_puff[i] = -1;
                burst_timer[i] = -1.0f;
            }
        }
        for (PoisonPuff& p : puffs[i])
            if (p.in_use && a3d::handle_is_valid(p.handle) && a3d::handle_get_enable(p.handle) &&
                !a3d::handle_get_ended(p.handle))
                effect_puff_drift(p.handle, p.velocity, dt, p.speed_scale);
        // Advanced after the release test, so puff 0 leaves at time 0 in the first pass after
        // start. An idle timer stays negative.
        if (burst_timer[i] >= 0.0f) burst_timer[i] += dt;
    }
    return false;
}

void TaskEffectPoison::release(int32_t slot, int32_t step)
{
    PoisonPuff& p = puffs[slot][step];
    RobManagement* manager = get_rob_management();
    // A puff without an active fighter or a bone is skipped, not postponed, since ctrl moves on to
    // the next step regardless.
    if (!manager || !manager->get_rob(slot) || !manager->is_rob_active(slot)) return;
    float pos[3], axis[3];
    if (!effect_rob_bone(slot, kPoisonBone, pos, axis)) return;
    for (int32_t k = 0; k < 3; ++k) p.velocity[k] = axis[k] * kStartSpeed;
    // The puff starts 0.05 along the bone's axis and 0.01 lower: a bone at height 1.2 with a level
    // axis gives 1.19.
    float m[16];
    effect_matrix_at(m, pos[0] + axis[0] * kAxisOffset, pos[1] + axis[1] * kAxisOffset - kDownOffset,
                     pos[2] + axis[2] * kAxisOffset, 0.0f);
    color[slot] = poison_color(manager->get_chara_id(slot), stage);
    if (a3d::handle_is_valid(p.handle)) {
        a3d::handle_set_matrix(p.handle, m);
        a3d::handle_set_color(p.handle, color[slot][0], color[slot][1], color[slot][2]);
        a3d::handle_set_alpha(p.handle, 1.0f);
        effect_scene_play(p.handle, nullptr);
    }
    p.speed_scale = kStepSpeed;
}

// Unhooks first, then releases the scenes; clearing in_use keeps a second call from releasing them
// again.
bool TaskEffectPoison::dest()
{
    hook_remove(42, on_poison, this);
    for (auto& fighter : puffs)
        for (PoisonPuff& p : fighter) {
            if (p.in_use) effect_scene_release(p.handle);
            p.in_use = 0;
        }
    for (int32_t i = 0; i < 2; ++i) {
        burst_timer[i] = -1.0f;
        next_puff[i] = -1;
        color[i] = nullptr;
    }
    running_poison = nullptr;
    return true;
}

// Stops the bursts and switches the scenes off, but keeps the handles and the hook, so a later
// start needs no reload.
void TaskEffectPoison::clear()
{
    for (int32_t i = 0; i < 2; ++i) {
        burst_timer[i] = -1.0f;
        next_puff[i] = -1;
        for (PoisonPuff& p : puffs[i])
            if (a3d::handle_is_valid(p.handle) && a3d::handle_get_enable(p.handle)) a3d::handle_set_enable(p.handle, false);
    }
}

void TaskEffectPoison::set_enable(uint8_t b) { enable = b; }

void TaskEffectPoison::set_frame_rate(FrameRateControl* r) { rate = r ? r : get_sys_frame_rate(); }
