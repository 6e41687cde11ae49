// The light set and the image-based lighting of the scene renderer.
#pragma once

// Start-up values of the light set, before the first lighting files are read.
void light_set_reset();
// Start-up: the cube textures and the test stage's ("tst") lighting, loaded synchronously.
void ibl_init();

#include <cstdint>

struct Light;
struct LightSet;

// Light set n (eight lights); null when there is none.
LightSet* get_light_set(int32_t n);
// Light i (0 to 7) of a set; null for a null set.
Light* get_light(LightSet* set, int32_t i);
void light_set_diffuse(Light* light, float r, float g, float b, float a);
void light_set_specular(Light* light, float r, float g, float b, float a);
// 2 makes a point light (position w = 1).
void light_set_type(Light* light, int32_t type);
void light_set_position(Light* light, float x, float y, float z);
void light_set_attenuation(Light* light, float constant, float linear, float quadratic);
// The light's position (three floats); zero for a null light.
void light_get_position(const Light* light, float* out);
// The direction a spot light points in.
void light_set_spot_direction(Light* light, float x, float y, float z);

// The loader of a stage's light, fog, glow, wind and environment-map correction files.
class LightTableProc {
public:
    // Starts loading the files of stage 0 to 40.
    static void request_stage(int32_t stage);
    // Non-zero while those files are still loading.
    static int32_t poll();
};

// The light's ambient, diffuse and specular colours as four floats (RGBA).
void light_get_ambient(const Light* light, float* out);
void light_get_diffuse(const Light* light, float* out);
void light_get_specular(const Light* light, float* out);
void light_set_ambient_rgba(Light* light, const float* rgba);
void light_set_diffuse_rgba(Light* light, const float* rgba);
void light_set_specular_rgba(Light* light, const float* rgba);
