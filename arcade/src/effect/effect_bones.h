// Where the weather effects read the fighters' bones.
#pragma once

#include <cstdint>

// The world matrix (16 floats, row-major, translation in elements 3, 7 and 11) of bone n of the
// fighter in a slot; null when the slot is free or inactive, the fighter has no motion, or the
// skeleton lacks the bone.
const float* effect_fighter_bone_matrix(int32_t slot, int32_t bone);
// A source of bone matrices: the fighters' own, or a test's.
using EffectBoneSource = const float* (*)(int32_t slot, int32_t bone);
