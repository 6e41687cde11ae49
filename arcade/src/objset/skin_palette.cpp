// The skin matrix palette: one matrix per skin bone taking a bind-pose vertex to view space,
// and the entry of a skinned object with its palette.
#include "arcade/src/objset/skin_palette.h"

#include <new>

#include "arcade/src/render/object_draw.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/gl/ktgl.h"
#include "sl/qel_sl_relative_ptr.h"

using prj::vecmath::Matrix4f;

// Combines the current model-view, each skin bone's matrix and its inverse bind matrix into a
// palette, and enters skinned objects with it. entry_skin_object() fills the one shared palette,
// changes the colour and texture state, enters the object and then puts that state back. The next
// skinned object overwrites the palette from its first matrix on. A null skin or palette, or too
// many bones, leaves the palette as it was.
void skin_calc_matrix_palette(const SkinRecord* skin, const Matrix4f* bones, int32_t bone_count,
                              const Matrix4f* ex_matrices, int32_t ex_count, Matrix4f* palette)
{
    if (!skin || !palette) return;
    if (skin->num_bone > SKIN_MAX_NUM_BONE) {
        prj::print("skin_calc_matrix_palette(): Upper bounds of the number of bones were exceeded. "
                   "skin->num_bone=%d, SKIN_MAX_NUM_BONE=%d.\n",
                   skin->num_bone, SKIN_MAX_NUM_BONE);
        return;
    }
    Matrix4f view;
    view.set_identity();
    // Asking for the transposed matrix turns GL's column-major storage into the row-major layout
    // that Matrix4f uses. The caller must have the wanted model-view current.
    glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, view.data());
    const auto* ids = qel::sl::relative_ptr_get<const int32_t>(&skin->bone_ids);
    const auto* inverse = qel::sl::relative_ptr_get<const Matrix4f>(&skin->inverse_bind_matrices);
    Matrix4f identity;
    identity.set_identity();
    for (int32_t i = 0; ids && inverse && i < skin->num_bone; ++i) {
        const int32_t id = ids[i];
        const Matrix4f* bone = &identity;
        // An id of 0x8003 takes ex_matrices[3]. A negative id such as -1 also has bit 15 set; its
        // index 32767 ends at the identity unless ex_count is larger.
        if (id & 0x8000) {
            if (ex_matrices && (id & 0x7FFF) < ex_count) bone = &ex_matrices[id & 0x7FFF];
        } else if (bones && id >= 0 && id < bone_count) {
            bone = &bones[id];
        }
        Matrix4f view_bone;
        view_bone.mul(view, *bone);
        // Read from the right, a vertex goes from bind pose to bone space, then through the bone's
        // current placement, then to view space.
        palette[i].mul(view_bone, inverse[i]);
    }
}

Matrix4f* skin_palette()
{
    // Allocated on the first call and kept until the program ends. A failed allocation gives null,
    // which skin_calc_matrix_palette() checks for.
    static Matrix4f* const palette = new (std::nothrow) Matrix4f[SKIN_MAX_NUM_BONE]();
    return palette;
}

void entry_skin_object(int32_t object_id, const std::vector<uint64_t>* texture_changes, const SkinColour* colour,
                       const Matrix4f* bones, int32_t bone_count, const Matrix4f* ex_matrices, int32_t ex_count)
{
    const SkinRecord* skin = objset_get_object_skin(object_id);
    if (!skin) return;
    Matrix4f* palette = skin_palette();
    skin_calc_matrix_palette(skin, bones, bone_count, ex_matrices, ex_count, palette);
    float saved[4][4];
    const bool adjust = colour && colour->disabled == 0;
    // The first and third colours are scaled from their present values, so 0.8 with a scale of 0.5
    // becomes 0.4, while the second and fourth are replaced by the offsets. All four are saved
    // first for the restore at the end.
    if (adjust) {
        get_object_color(saved[0]);
        get_object_color2(saved[1]);
        get_object_color3(saved[2]);
        get_object_color4(saved[3]);
        const float c1[4] = {saved[0][0] * colour->scale1[0], saved[0][1] * colour->scale1[1], saved[0][2] * colour->scale1[2], 0};
        const float c2[4] = {colour->offset1[0], colour->offset1[1], colour->offset1[2], 0};
        const float c3[4] = {saved[2][0] * colour->scale2[0], saved[2][1] * colour->scale2[1], saved[2][2] * colour->scale2[2], 0};
        const float c4[4] = {colour->offset2[0], colour->offset2[1], colour->offset2[2], 0};
        set_object_color(c1);
        set_object_color2(c2);
        set_object_color3(c3);
        set_object_color4(c4);
    }
    if (texture_changes && !texture_changes->empty()) {
        set_object_texture_change(int32_t(texture_changes->size()), texture_changes->data());
        entry_object_id_matrix(object_id, palette);
        // Cleared again so that the changes do not carry over to the next object entered.
        set_object_texture_change(0, nullptr);
    } else {
        entry_object_id_matrix(object_id, palette);
    }
    if (adjust) {
        set_object_color(saved[0]);
        set_object_color2(saved[1]);
        set_object_color3(saved[2]);
        set_object_color4(saved[3]);
    }
}
