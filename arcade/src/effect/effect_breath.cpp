// The breath effect.
#include <cmath>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/effect/effect_scene.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_management.h"
#include "fw/prj/prj_assert.h"
#include "port/fade.h"
#include "port/random_stream.h"

namespace {

// One row per stage that shows breath; a stage without a row gets no puffs at all.
struct BreathStageRow {
    int32_t stage;
    uint8_t enable;
    int32_t bone;
    int32_t uid;
    float period;
};

constexpr BreathStageRow kBreathStages[3] = {
    {16, 1, 38, 1296, 2.3f},
    {18, 1, 38, 1168, 2.3f},
    {21, 1, 38, 2087, 2.3f},
};

// Six of the 12 slots per fighter are filled; the rest keep in_use 0 and handle -1.
constexpr int32_t kBreathPuffsUsed = 6;
constexpr float kAxisOffset = 0.05f;
constexpr float kDownOffset = 0.01f;
constexpr float kStartSpeed = 2.0f;
constexpr float kDrift = 0.3f;
constexpr float kSpread = 1.0f;
constexpr float kBias = -1.0f;

// Set by init once the scenes are loaded and cleared by dest, so the breath_ functions at the end
// of the file answer null or 0 outside that span.
TaskEffectBreath* running_breath = nullptr;

}  // namespace

// The matrix is row-major, so a column is read in steps of four: 3, 7, 11 for the translation and
// 2, 6, 10 for the axis. On false neither output has been written.
bool effect_rob_bone(int32_t slot, int32_t bone, float position[3], float axis[3])
{
    RobManagement* manager = get_rob_management();
    Motion* motion = manager ? manager->get_motion(slot) : nullptr;
    if (!motion) return false;
    const MotMat4* m = motion->get_bone_matrix(uint64_t(bone));
    if (!m) return false;
    position[0] = m->m[3], position[1] = m->m[7], position[2] = m->m[11];
    axis[0] = m->m[2], axis[1] = m->m[6], axis[2] = m->m[10];
    return true;
}

void effect_puff_drift(int32_t handle, float* velocity, float dt, float scale)
{
    float m[16];
    const float* current = a3d::handle_get_matrix(handle)->data();
    for (int32_t i = 0; i < 16; ++i) m[i] = current[i];
    m[3] += velocity[0] * dt * scale;
    m[7] += velocity[1] * dt * scale;
    m[11] += velocity[2] * dt * scale;
    a3d::handle_set_matrix(handle, m);
    for (int32_t i = 0; i < 3; ++i) velocity[i] *= 0.95f;
}

TaskEffectBreath::TaskEffectBreath() : enable(0), stage(-1), rate(nullptr), puff_count(0), puffs{}
{
    // puffs{} leaves the handles at 0, which could pass for a real handle, so each is set to -1.
    for (auto& fighter : puffs)
        for (BreathPuff& p : fighter) p.handle = -1;
}

void TaskEffectBreath::pre_init(int32_t n)
{
    stage = n;
    const BreathStageRow* row = nullptr;
    for (const BreathStageRow& r : kBreathStages)
        if (r.stage == n) row = &r;
    // Without a row puff_count stays 0, so the loops in ctrl have nothing to do.
    if (!row) return;
    set_frame_rate(nullptr);
    set_enable(row->enable);
    puff_count = kBreathPuffsUsed;
    for (int32_t i = 0; i < 2; ++i) {
        for (int32_t j = 0; j < kBreathPuffsUsed; ++j) {
            BreathPuff& p = puffs[i][j];
            p.slot = i;
            p.bone = row->bone;
            p.period = row->period;
            p.velocity[0] = p.velocity[1] = p.velocity[2] = 0.0f;
            p.live = 1;
            p.handle = effect_scene_create(row->uid, true, false);
            p.in_use = 1;
            // The staggered start spreads the releases. Fighter 0's puff 5 starts at 0.5 s and is
            // released after 1.8 s of the 2.3 s period, puff 0 last after 2.3 s; fighter 1 runs
            // 0.3 s ahead.
            p.timer = float(j) * 0.1f + float(i) * 0.3f;
        }
    }
}

bool TaskEffectBreath::init()
{
    // A puff whose handle could not be made stays without a scene; it does not hold the stage.
    for (auto& fighter : puffs)
        for (BreathPuff& p : fighter)
            if (p.in_use && a3d::handle_is_valid(p.handle) && !a3d::handle_is_loaded(p.handle)) return false;
    running_breath = this;
    prj::print("TaskEffectBreath::init()\n");
    return true;
}

bool TaskEffectBreath::ctrl()
{
    if (!enable) return false;
    const float dt = (rate ? rate->get_rate() : 1.0f) * (1.0f / 60.0f);
    for (int32_t i = 0; i < 2; ++i) {
        for (int32_t j = 0; j < puff_count && j < kBreathPuffSlots; ++j) {
            BreathPuff& p = puffs[i][j];
            // With time stopped the puff is skipped whole, since effect_puff_drift would damp the
            // velocity even though nothing moves.
            if (!p.in_use || std::fabs(dt) <= 0.000001f) continue;
            p.timer += dt;
            if (p.timer > p.period) {
                release_puff(p);
                // The timer restarts even when release_puff gave up early, so a fighter who is
                // absent now is tried again one full period later.
                p.timer = 0.0f;
            }
            // effect_puff_drift reads through the handle's matrix pointer without a test, so the
            // handle must be valid here.
            if (a3d::handle_is_valid(p.handle) && a3d::handle_get_enable(p.handle))
                effect_puff_drift(p.handle, p.velocity, dt, kDrift);
        }
    }
    return false;
}

void TaskEffectBreath::release_puff(BreathPuff& p)
{
    RobManagement* manager = get_rob_management();
    // Character 20 shows no breath. Any early return leaves the puff's velocity and scene as they
    // were.
    if (!manager || !manager->get_rob(p.slot) || !manager->is_rob_active(p.slot) || manager->get_chara_id(p.slot) == 20)
        return;
    float pos[3], axis[3];
    if (!effect_rob_bone(p.slot, p.bone, pos, axis)) return;
    // One statement per component keeps the random draws in the order x, y, z. The bias of -1 on y
    // makes the breath sink.
    p.velocity[0] = axis[0] * kStartSpeed + random_float(0) * kSpread;
    p.velocity[1] = axis[1] * kStartSpeed + random_float(0) * kSpread + kBias;
    p.velocity[2] = axis[2] * kStartSpeed + random_float(0) * kSpread;
    float m[16];
    // The puff starts 0.05 along the bone's axis and 0.01 below it.
    effect_matrix_at(m, pos[0] + axis[0] * kAxisOffset, pos[1] + axis[1] * kAxisOffset - kDownOffset,
                     pos[2] + axis[2] * kAxisOffset, 0.0f);
    effect_scene_play(p.handle, m);
}

bool TaskEffectBreath::dest()
{
    for (auto& fighter : puffs)
        for (BreathPuff& p : fighter) {
            if (p.in_use) effect_scene_release(p.handle);
            // Clearing in_use keeps a second dest from releasing the same handle again.
            p.in_use = 0;
        }
    puff_count = 0;
    running_breath = nullptr;
    prj::print("TaskEffectBreath::dest()\n");
    return true;
}

void TaskEffectBreath::set_enable(uint8_t b) { enable = b; }

void TaskEffectBreath::set_frame_rate(FrameRateControl* r) { rate = r ? r : get_sys_frame_rate(); }

BreathPuff* breath_get_puff(int32_t fighter, int32_t puff)
{
    // All 12 slots are in range here, so the record returned may be one that is not in use.
    if (!running_breath || fighter < 0 || fighter > 1 || puff < 0 || puff >= kBreathPuffSlots) return nullptr;
    return &running_breath->puffs[fighter][puff];
}

uint8_t breath_get_enable() { return running_breath ? running_breath->enable : 0; }

void breath_set_enable(uint8_t b)
{
    if (running_breath) running_breath->set_enable(b);
}
