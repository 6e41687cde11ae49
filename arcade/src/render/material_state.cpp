// The draw settings that object drawing and the material state read.
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/shader.h"

namespace {
int32_t g_object_shader = kShaderNone;
}  // namespace

void set_object_shader(const char* name) { g_object_shader = name ? find_shader_id(name) : kShaderNone; }

int32_t get_object_shader() { return g_object_shader; }
