// Object drawing: the draw state and counters, the model matrix of a drawn record and the
// simple debug shapes' records.
#include "arcade/src/render/object_draw.h"

#include <cstring>

#include "arcade/src/render/object_manager.h"
#include "port/gl/gl_program.h"
#include "port/gl/ktgl.h"

namespace {

struct ObjectDrawState {
    const SubmeshDrawArgs* args;
    uint8_t display_lists_enabled;
    int32_t counters[8];
    int32_t counters_prev[8];
};

ObjectDrawState g_draw = {};

void put_param(EtcObject* shape, int32_t at, const void* value, size_t size)
{
    std::memcpy(shape->params + at, value, size);
}

}  // namespace

void init_object_draw()
{
    init_draw_settings();
    g_draw = {};
}

void object_draw_frame_begin()
{
    std::memcpy(g_draw.counters_prev, g_draw.counters, sizeof(g_draw.counters));
    std::memset(g_draw.counters, 0, sizeof(g_draw.counters));
}

const SubmeshDrawArgs* get_draw_args() { return g_draw.args; }

void get_draw_stats(int32_t* out)
{
    if (out) std::memcpy(out, g_draw.counters_prev, sizeof(g_draw.counters_prev));
}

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

void init_etc_object(EtcObject* shape, int32_t type)
{
    if (!shape) return;
    std::memset(shape, 0, sizeof(*shape));
    shape->type = type;
    shape->color = 0xFFFFFFFFu;
    const float one = 1.0f;
    const int32_t eight = 8;
    switch (type) {
    case 0: put_param(shape, 0, &one, 4); break;
    case 1: {
        const int32_t v[4] = {10, 10, 20, 20};
        put_param(shape, 0, v, sizeof(v));
        break;
    }
    case 3:
        put_param(shape, 0, &one, 4);
        put_param(shape, 4, &eight, 4);
        put_param(shape, 8, &eight, 4);
        break;
    case 4: {
        const int32_t v[2] = {10, 10};
        put_param(shape, 0, v, sizeof(v));
        break;
    }
    case 5:
        put_param(shape, 0, &one, 4);
        put_param(shape, 4, &one, 4);
        put_param(shape, 8, &eight, 4);
        put_param(shape, 12, &eight, 4);
        break;
    case 6: put_param(shape, 20, &one, 4); break;
    case 7: {
        const float tenth = 0.1f;
        put_param(shape, 0, &tenth, 4);
        break;
    }
    default: break;
    }
}

EtcObject* make_etc_object(EtcObject* shape, int32_t type)
{
    init_etc_object(shape, type);
    return shape;
}

void init_etc_sphere(EtcObject* shape) { init_etc_object(shape, 3); }

void obj_draw_nop(void*) {}
