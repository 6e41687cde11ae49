// The draw settings that object drawing and the material state read.
#include <cstring>

#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/shader.h"

namespace {

struct DrawSettings {
    uint8_t switches[8];
    int32_t object_shader;
    int32_t draw_filter;
    uint8_t material_shaders_enabled;
    int32_t texture_size_mode;
    float specular_override[5];
};

DrawSettings g_settings = {{1, 0, 0, 0, 0, 0, 0, 0}, kShaderNone, -1, 1, 0, {1.0f, 1.0f, 1.0f, 0.1f, 0.1f}};

}  // namespace

void init_draw_settings()
{
    std::memset(g_settings.switches, 0, sizeof(g_settings.switches));
    g_settings.switches[0] = 1;
    g_settings.object_shader = kShaderNone;
    g_settings.draw_filter = -1;
    g_settings.texture_size_mode = 0;
    const float specular[5] = {1.0f, 1.0f, 1.0f, 0.1f, 0.1f};
    std::memcpy(g_settings.specular_override, specular, sizeof(specular));
}

void set_object_shader(const char* name) { g_settings.object_shader = name ? find_shader_id(name) : kShaderNone; }
int32_t get_object_shader() { return g_settings.object_shader; }

void set_draw_switch(int32_t index, uint8_t on)
{
    if (index >= 0 && index < 8) g_settings.switches[index] = on;
}
uint8_t get_draw_switch(int32_t index) { return index >= 0 && index < 8 ? g_settings.switches[index] : 0; }

void set_draw_filter(int32_t mask) { g_settings.draw_filter = mask; }
int32_t get_draw_filter() { return g_settings.draw_filter; }

uint8_t set_material_shaders_enabled(uint8_t on)
{
    const uint8_t previous = g_settings.material_shaders_enabled;
    g_settings.material_shaders_enabled = on;
    return previous;
}
uint8_t get_material_shaders_enabled() { return g_settings.material_shaders_enabled; }

void set_texture_size_mode(int32_t mode) { g_settings.texture_size_mode = mode; }
int32_t get_texture_size_mode() { return g_settings.texture_size_mode; }

void get_specular_override(float* out)
{
    if (out) std::memcpy(out, g_settings.specular_override, sizeof(g_settings.specular_override));
}
