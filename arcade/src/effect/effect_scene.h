// What the effect tasks do with their authored-scene handles.
#pragma once

#include <cstdint>

// Creates a handle for a scene uid. A valid one is disabled when `disable` is set and its scene
// requested; an invalid one prints "Error: a3d::Handle::create failed.\n" when `report` is set.
int32_t effect_scene_create(int32_t uid, bool disable, bool report);
// Plays a valid handle from frame 0: root transform `matrix` when given, enabled, not paused,
// repeat as given, switched off at its end as given. Nothing for an invalid handle.
void effect_scene_play(int32_t handle, const float* matrix, bool repeat = false, bool disable_at_end = true);
// Disables a valid handle.
void effect_scene_disable(int32_t handle);
// Releases a handle and sets it to -1.
void effect_scene_release(int32_t& handle);
// Identity translated to (x, y, z), then turned about y by `radians`.
void effect_matrix_at(float* out, float x, float y, float z, float radians);

constexpr float kEffectDegToRad = 0.017453292f;
