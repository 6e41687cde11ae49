// The splash of the shallow-water stages: the stage's spray parameters around a particle manager.
#pragma once

#include <cstdint>

#include "arcade/src/effect/effect_splash_particle.h"

struct SplashParam {
    int32_t stage;
    uint8_t enable;
    int32_t texture;
    int32_t object;  // -1: no second pool
    float size;
    int32_t rate;
    float decay;
    float inherit;
    float ripple_alpha;
    float color[4];
    uint8_t low_splash;
    uint8_t flicker;
};

constexpr int32_t kSplashParamCount = 2;
extern const SplashParam splash_params[kSplashParamCount];

class EffectSplash {
public:
    // Builds the manager from the stage's row; without a row (or when the manager cannot be
    // made) the splash stays uninitialised and does nothing.
    void init(int32_t stage);
    void release();
    void ctrl(float dt);

    void set_color(const float* rgba);
    void set_size(float size);
    void set_rate(int32_t rate);
    void set_decay(float decay);
    void set_inherit(float inherit);
    void set_ripple_alpha(float alpha);

    int32_t initialised = 0;
    int32_t stage = -1;
    uint8_t enable = 1;
    ParticleManager m_particle_manager;
};

// The running splash; null when none.
EffectSplash* get_particle_system();
// Empties the splash's pool and re-reads its emitters' bones.
void particle_system_reset(EffectSplash* splash);
