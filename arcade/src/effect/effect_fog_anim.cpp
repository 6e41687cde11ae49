// The colour animation of the lights and fog on stages 13 and 14.
#include <cmath>

#include "arcade/src/effect/effect_params.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/effect/fog.h"
#include "arcade/src/render/light.h"
#include "fw/prj/prj_assert.h"

namespace {

// Points into the task from pre_init until dest, null otherwise; callers of fog_anim_get_state
// must allow for null.
FogAnimState* fog_anim_state = nullptr;

constexpr float kDegToRad = 0.017453292f;

void reset_idle(FogAnimState& s)
{
    // The values are matched to the members by position, so a change in the order of
    // FogAnimState's members must be followed here.
    s = FogAnimState{0, -1, 1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
}

// Diffuse and specular of lights 0 and 1 of light set 0.
void set_first_lights(float r, float g, float b)
{
    LightSet* set = get_light_set(0);
    for (int32_t i = 0; i < 2; ++i) {
        Light* light = get_light(set, i);
        light_set_diffuse(light, r, g, b, 1.0f);
        light_set_specular(light, r, g, b, 1.0f);
    }
}

}  // namespace

FogAnimState* fog_anim_get_state() { return fog_anim_state; }

TaskEffectFogAnim::TaskEffectFogAnim() { reset_idle(state); }

void TaskEffectFogAnim::pre_init(int32_t stage)
{
    // Done before the search, so a stage without a row does not inherit the previous stage's
    // colours or angles.
    reset_idle(state);
    for (const FogAnimStageRow& row : fog_anim_stage_rows) {
        if (row.stage != stage) continue;
        state.enable = row.enable;
        for (int32_t i = 0; i < 4; ++i) {
            state.base[i] = row.base[i];
            state.amplitude[i] = row.amplitude[i];
        }
        for (int32_t i = 0; i < 3; ++i) state.speed[i] = row.speed[i];
        state.stage = stage;
        state.active = 1;
        break;
    }
    fog_anim_state = &state;
    prj::print("TaskEffectFogAnim::pre_init()\n");
}

bool TaskEffectFogAnim::init()
{
    prj::print("TaskEffectFogAnim::init()\n");
    return true;
}

bool TaskEffectFogAnim::ctrl()
{
    if (!state.active || !state.enable) return false;
    for (int32_t i = 0; i < 3; ++i) {
        // The speeds are degrees per call, with no frame rate applied. Wrapping keeps the angles
        // small: 359 plus 2 becomes 1.
        state.angle[i] += state.speed[i];
        if (state.angle[i] > 360.0f) state.angle[i] = std::fmod(state.angle[i], 360.0f);
    }
    const float g = state.angle[0] * kDegToRad;
    const float amp = state.amplitude[0];
    const float base = state.base[0];
    if (state.stage == 13) {
        // Flicker of the lights; the fog stays as it is.
        const float v = 1.0f + amp * (0.5f * std::sin(std::sin(17.0f * g) + 2.0f * g) + 0.5f * std::sin(22.0f * g));
        // Only red flickers. The two sine terms weigh 0.5 each, so v stays within amp of 1.
        set_first_lights(v, 1.0f, 1.0f);
        return false;
    }
    // A ring of hues through the colour-difference plane.
    float m = (std::sin(g - 1.5f) + 1.0f) * 0.5f + base;
    // The cap comes before the scaling, so amp sets the largest radius of the ring. With base 0
    // the radius is almost 0 at angle 0 and peaks near 176 degrees.
    if (m > 1.0f) m = 1.0f;
    m *= amp;
    const float cb = m * std::sin(g);
    const float cr = m * std::cos(g);
    // Colour difference to RGB at brightness 1. Only the lower end is clipped: cr = 1 with cb = 0
    // gives red 2.4022 and green 0.2855.
    const float r = std::fmax(1.0f + 1.4022f * cr, 0.0f);
    const float gr = std::fmax(1.0f - 0.345686f * cb - 0.714486f * cr, 0.0f);
    const float b = std::fmax(1.0f + 1.771f * cb, 0.0f);
    fog_set_color(fog_get_slot(0), r, gr, b, 1.0f);
    // The lights take 40 percent of the tint over a floor of 0.6, so a channel at 0 still lights
    // at 0.6 and one at 1 stays at 1.
    set_first_lights(r * 0.4f + 0.6f, gr * 0.4f + 0.6f, b * 0.4f + 0.6f);
    return false;
}

bool TaskEffectFogAnim::dest()
{
    reset_idle(state);
    fog_anim_state = nullptr;
    prj::print("TaskEffectFogAnim::dest()\n");
    return true;
}

void TaskEffectFogAnim::round_reset()
{
    if (!state.active) return;
    // Only the phase goes back to the start; stage, speeds and colours stay for the next round.
    for (float& a : state.angle) a = 0.0f;
}
