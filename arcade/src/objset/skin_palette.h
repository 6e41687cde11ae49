// The matrix palette of a skinned object and its entry into the display lists.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/objset/objset.h"

namespace prj::vecmath {
class Matrix4f;
}

// The largest bone count for which a palette is computed.
constexpr int32_t SKIN_MAX_NUM_BONE = 256;

// The colour adjustment of a skinned object: disabled nonzero means none.
struct SkinColour {
    int32_t disabled;
    float scale1[3];
    float offset1[3];
    float scale2[3];
    float offset2[3];
};

// Entries 0 to num_bone - 1 of the palette: the model-view times the bone's matrix (an
// extension matrix for an id with bit 15 set) times its inverse bind matrix. The two arrays
// hold bone_count and ex_count matrices; an id beyond its array takes the identity.
void skin_calc_matrix_palette(const SkinRecord* skin, const prj::vecmath::Matrix4f* bones, int32_t bone_count,
                              const prj::vecmath::Matrix4f* ex_matrices, int32_t ex_count,
                              prj::vecmath::Matrix4f* palette);
// The program-wide palette of SKIN_MAX_NUM_BONE matrices.
prj::vecmath::Matrix4f* skin_palette();
// Enters a skinned object with its palette, colour adjustment and texture changes; nothing for
// an object without a skin.
void entry_skin_object(int32_t object_id, const std::vector<uint64_t>* texture_changes, const SkinColour* colour,
                       const prj::vecmath::Matrix4f* bones, int32_t bone_count,
                       const prj::vecmath::Matrix4f* ex_matrices, int32_t ex_count);
