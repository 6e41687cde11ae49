// Object drawing: the model matrix of a drawn record.
#include "arcade/src/render/object_draw.h"

#include "port/gl/gl_program.h"
#include "port/gl/ktgl.h"

void set_object_matrix(const float* m)
{
    // The program sees the transpose (column-major) of the row-major matrix.
    static float transposed[16] = {};
    glMultTransposeMatrixf(m);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c) transposed[c * 4 + r] = m[r * 4 + c];
    ktgl_set_program_matrix(6, transposed);
    glMatrixMode(GL_MODELVIEW);
}
