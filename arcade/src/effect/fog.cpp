// The three fog slots and their hand-over to the GL layer.
#include "arcade/src/effect/fog.h"

#include <cmath>
#include <limits>

#include "arcade/src/effect/effect_systems.h"
#include "port/gl/ktgl.h"

namespace {

constexpr FogSlot kFreshSlot = {0, 0.0f, 20.0f, 1000.0f, 0, {1.0f, 1.0f, 1.0f, 0.0f}};
FogSlot fog_slots[kFogSlotCount] = {kFreshSlot, kFreshSlot, kFreshSlot};

// The distance kept between start and end when a setter corrects one of them. Where the step is
// lost to rounding (far distances such as 1e9 come from light files) the next representable
// value is taken, so start stays strictly below end and 1 / (end - start) finite.
float below(float end)
{
    const float v = end - 0.01f;
    return v < end ? v : std::nextafter(end, -std::numeric_limits<float>::infinity());
}
float above(float start)
{
    const float v = start + 0.01f;
    return v > start ? v : std::nextafter(start, std::numeric_limits<float>::infinity());
}

}  // namespace

void static_objects_fog_settings()
{
    for (FogSlot& s : fog_slots) s = kFreshSlot;
}

FogSlot* fog_get_slot(int32_t index)
{
    if (index < 0 || index >= kFogSlotCount) return nullptr;
    return &fog_slots[index];
}

void fog_set_mode(FogSlot* slot, int32_t mode) { slot->mode = mode; }
int32_t fog_get_mode(const FogSlot* slot) { return slot->mode; }
void fog_set_density(FogSlot* slot, float value) { slot->density = value; }
float fog_get_density(const FogSlot* slot) { return slot->density; }

void fog_set_start(FogSlot* slot, float value)
{
    slot->start = value;
    if (value >= slot->end) slot->start = below(slot->end);
}

void fog_set_end(FogSlot* slot, float value)
{
    slot->end = value;
    if (value <= slot->start) slot->end = above(slot->start);
}

float fog_get_start(const FogSlot* slot) { return slot->start; }
float fog_get_end(const FogSlot* slot) { return slot->end; }
void fog_set_index(FogSlot* slot, int32_t value) { slot->index = value; }
int32_t fog_get_index(const FogSlot* slot) { return slot->index; }

void fog_set_color(FogSlot* slot, float red, float green, float blue, float alpha)
{
    slot->color[0] = red;
    slot->color[1] = green;
    slot->color[2] = blue;
    slot->color[3] = alpha;
}

void fog_get_color(const FogSlot* slot, float* red, float* green, float* blue, float* alpha)
{
    if (red) *red = slot->color[0];
    if (green) *green = slot->color[1];
    if (blue) *blue = slot->color[2];
    if (alpha) *alpha = slot->color[3];
}

void fog_program_params(const FogSlot* slot, float out[4])
{
    out[0] = slot->density;
    out[1] = slot->start;
    out[2] = slot->end;
    out[3] = 1.0f / (slot->end - slot->start);
}

void fog_apply(int32_t index)
{
    const FogSlot* slot = fog_get_slot(index);
    if (!slot) return;
    if (slot->mode == 0) {
        // Any off slot switches the fixed-function fog off, whichever slot it is.
        glDisable(GL_FOG);
        return;
    }
    const float* c = slot->color;
    float params[4];
    switch (index) {
    case 0:
        switch (slot->mode) {
        case 1: glFogi(GL_FOG_MODE, GL_LINEAR); break;
        case 2: glFogi(GL_FOG_MODE, GL_EXP); break;
        case 3: glFogi(GL_FOG_MODE, GL_EXP2); break;
        default: break;
        }
        glFogf(GL_FOG_DENSITY, slot->density);
        glFogf(GL_FOG_START, slot->start);
        glFogf(GL_FOG_END, slot->end);
        glFogi(GL_FOG_INDEX, slot->index);
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 4, c[0], c[1], c[2], c[3]);
        {
            // The fixed-function colour is an eighth of the programs' colour.
            const float dim[4] = {c[0] * 0.125f, c[1] * 0.125f, c[2] * 0.125f, c[3] * 0.125f};
            glFogfv(GL_FOG_COLOR, dim);
        }
        glEnable(GL_FOG);
        break;
    case 1:
        fog_program_params(slot, params);
        glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 14, params[0], params[1], params[2], params[3]);
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 11, c[0], c[1], c[2], c[3]);
        break;
    default:
        fog_program_params(slot, params);
        glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 19, params[0], params[1], params[2], params[3]);
        break;
    }
}

void fog_disable() { glDisable(GL_FOG); }

void fog_init_default()
{
    fog_set_mode(&fog_slots[0], 1);
    fog_set_density(&fog_slots[0], 0.0f);
}
