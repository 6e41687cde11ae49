// The three fog slots of the scene: slot 0 is the fixed-function fog of the GL layer (its colour
// also goes to the fragment programs), slots 1 and 2 are fog parameters of the shader programs.
#pragma once

#include <cstdint>

struct FogSlot {
    int32_t mode;  // 0 off, 1 linear, 2 exponential, 3 squared exponential
    float density;
    float start;  // kept below end by the setters
    float end;
    int32_t index;
    float color[4];
};

constexpr int32_t kFogSlotCount = 3;

// Slot 0 to 2; null for any other index.
FogSlot* fog_get_slot(int32_t index);

void fog_set_mode(FogSlot* slot, int32_t mode);
int32_t fog_get_mode(const FogSlot* slot);
void fog_set_density(FogSlot* slot, float value);
float fog_get_density(const FogSlot* slot);
// Start and end keep start below end: a start at or past the end becomes just below it, an end
// at or before the start just above it.
void fog_set_start(FogSlot* slot, float value);
void fog_set_end(FogSlot* slot, float value);
float fog_get_start(const FogSlot* slot);
float fog_get_end(const FogSlot* slot);
void fog_set_index(FogSlot* slot, int32_t value);
int32_t fog_get_index(const FogSlot* slot);
void fog_set_color(FogSlot* slot, float red, float green, float blue, float alpha);
// Each out pointer may be null.
void fog_get_color(const FogSlot* slot, float* red, float* green, float* blue, float* alpha);

// The program parameter of slots 1 and 2: (density, start, end, 1 / (end - start)).
void fog_program_params(const FogSlot* slot, float out[4]);

// Sends slot `index` to the GL layer; an off slot turns the GL fog off. Nothing outside 0 to 2.
void fog_apply(int32_t index);
// Turns the GL layer's fog off.
void fog_disable();

// Slot 0 to linear fog with density 0; once at game initialisation.
void fog_init_default();
