// The splash effect of stages 4 and 15.
#include "arcade/src/effect/effect_splash.h"

#include "arcade/src/effect/effect_task.h"
#include "fw/prj/prj_assert.h"
#include "port/fade.h"

// Connects a stage's spray parameters to a particle manager and runs it as a task. pre_init finds
// the row for the stage and builds the manager, ctrl steps it in seconds, disp queues its drawing
// and dest frees it. The initialised flag gates the steps and the setters, so a stage without a
// row leaves an idle splash. Other code reaches the current splash through the pointer that
// pre_init sets.
const SplashParam splash_params[kSplashParamCount] = {
    {4, 1, 27958, -1, 5.0f, 150, 0.2f, 0.15f, 0.25f, {100.0f, 100.0f, 100.0f, 0.3f}, 0, 1},
    {15, 1, 8712, -1, 5.0f, 400, 0.2f, 0.15f, 0.11f, {100.0f, 100.0f, 100.0f, 0.13f}, 0, 1},
};

namespace {
EffectSplash* running_splash = nullptr;
}  // namespace

EffectSplash* get_particle_system() { return running_splash; }

void particle_system_reset(EffectSplash* splash)
{
    if (splash && splash->initialised) splash->m_particle_manager.reset();
}

void EffectSplash::init(int32_t number)
{
    // Releasing first returns stage to -1 and initialised to 0, which is the state left behind
    // when no row matches.
    release();
    const SplashParam* row = nullptr;
    for (const SplashParam& r : splash_params)
        if (r.stage == number) row = &r;
    if (!row) return;
    stage = row->stage;
    enable = row->enable;
    ParticleManager& m = m_particle_manager;
    if (!m.init(row->texture, row->object, row->low_splash, row->flicker)) {
        prj::print("EffectSplash::init(): failed m_particle_manager.init()\n");
        // stage and enable are already filled in at this point; initialised, still 0, is what
        // keeps the splash idle.
        return;
    }
    // The manager's init ends by setting defaults of its own, such as a rate of 5000, so the row's
    // values have to be applied after it.
    m.set_rate(row->rate);
    m.set_color(row->color);
    m.set_size(row->size);
    m.set_ripple_alpha(row->ripple_alpha);
    m.set_decay(row->decay);
    m.set_inherit(row->inherit);
    initialised = 1;
}

void EffectSplash::release()
{
    m_particle_manager.release();
    initialised = 0;
    enable = 1;
    stage = -1;
}

void EffectSplash::ctrl(float dt)
{
    if (initialised && enable) m_particle_manager.ctrl(dt);
}

void EffectSplash::set_color(const float* rgba)
{
    if (initialised) m_particle_manager.set_color(rgba);
}
void EffectSplash::set_size(float size)
{
    if (initialised) m_particle_manager.set_size(size);
}
void EffectSplash::set_rate(int32_t rate)
{
    if (initialised) m_particle_manager.set_rate(rate);
}
void EffectSplash::set_decay(float decay)
{
    if (initialised) m_particle_manager.set_decay(decay);
}
void EffectSplash::set_inherit(float inherit)
{
    if (initialised) m_particle_manager.set_inherit(inherit);
}
void EffectSplash::set_ripple_alpha(float alpha)
{
    if (initialised) m_particle_manager.set_ripple_alpha(alpha);
}

// --- task ---

bool TaskEffectSplash::init()
{
    set_enable(1);
    prj::print("TaskEffectSplash::init()\n");
    return true;
}

bool TaskEffectSplash::ctrl()
{
    if (!enable) return false;
    // At a rate of 1.0 a call advances 1/60 second, at 2.0 it advances 1/30.
    const float dt = (frame_rate ? frame_rate->get_rate() : 1.0f) * (1.0f / 60.0f);
    splash.ctrl(dt);
    return false;
}

bool TaskEffectSplash::dest()
{
    splash.release();
    // Another task may have published its splash since, and that pointer must survive.
    if (running_splash == &splash) running_splash = nullptr;
    prj::print("TaskEffectSplash::dest()\n");
    return true;
}

void TaskEffectSplash::disp()
{
    if (enable && splash.initialised && splash.enable) splash.m_particle_manager.disp();
}

void TaskEffectSplash::pre_init(int32_t stage)
{
    set_frame_rate(nullptr);
    splash.init(stage);
    // Published even when the stage has no row; callers are covered by the initialised test.
    running_splash = &splash;
    prj::print("TaskEffectSplash::pre_init()\n");
}

void TaskEffectSplash::set_enable(uint8_t value) { enable = value; }

void TaskEffectSplash::set_frame_rate(FrameRateControl* control)
{
    frame_rate = control ? control : get_sys_frame_rate();
}

void TaskEffectSplash::clear() { particle_system_reset(&splash); }
void TaskEffectSplash::round_reset() { particle_system_reset(&splash); }
