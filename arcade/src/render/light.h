// The light set of the scene: eight fixed-function-style lights, the global ambient colour and
// the three irradiance matrices of the image-based lighting; and the loaders that fill it.
#pragma once

#include <cstddef>
#include <cstdint>

// Start-up: the cube textures and the test stage's ("tst") lighting, loaded synchronously.
void ibl_init();

// One light (132 bytes, every field 32 bits).
struct Light {
    int32_t type;  // 0 off, 1 directional, 2 point, 3 spot
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float position[4];  // w 0: directional (xyz towards the light), 1: point and spot
    float spot_direction[3];
    float spot_exponent;
    float spot_angle;  // cut-off in degrees
    float constant_attenuation;
    float linear_attenuation;
    float quadratic_attenuation;
    float lit_color[4];   // colour scale of the image-based lighting
    float lit_color2[4];  // second scale, light 0 only, with its specular term

    Light();
};
static_assert(sizeof(Light) == 132);
static_assert(offsetof(Light, position) == 52);
static_assert(offsetof(Light, spot_angle) == 84);
static_assert(offsetof(Light, lit_color) == 100);

struct LightSet {
    Light lights[8];
    float global_ambient[4];
    float irradiance[3][16];  // red, green, blue

    LightSet();
};
static_assert(sizeof(LightSet) == 1264);
static_assert(offsetof(LightSet, global_ambient) == 1056);
static_assert(offsetof(LightSet, irradiance) == 1072);

// Set n of the one-element array; null for any other n.
LightSet* get_light_set(int32_t n);
// Light i (0 to 7) of a set; null for a null set or another i.
Light* get_light(LightSet* set, int32_t i);
// Start-up values of the light set, before the first lighting files are read.
void light_set_reset();
// Constructs the light set in place (the start-up list's static objects).
void light_set_construct();

// Setters: every one does nothing for a null light.
void light_set_type(Light* light, int32_t type);
void light_set_ambient(Light* light, float r, float g, float b, float a);
void light_set_diffuse(Light* light, float r, float g, float b, float a);
void light_set_specular(Light* light, float r, float g, float b, float a);
void light_set_ambient_rgba(Light* light, const float* rgba);
void light_set_diffuse_rgba(Light* light, const float* rgba);
void light_set_specular_rgba(Light* light, const float* rgba);
// x, y and z of the position; w stays.
void light_set_position(Light* light, float x, float y, float z);
void light_set_position4(Light* light, const float* xyzw);
void light_set_spot_direction(Light* light, float x, float y, float z);
void light_set_spot_direction_v(Light* light, const float* xyz);
void light_set_spot_exponent(Light* light, float value);
void light_set_spot_angle(Light* light, float degrees);
void light_set_attenuation(Light* light, float constant, float linear, float quadratic);
void light_set_lit_color(Light* light, const float* rgba);
void light_set_lit_color2(Light* light, const float* rgba);
void light_set_global_ambient(LightSet* set, float r, float g, float b, float a);
void light_set_irradiance(LightSet* set, const float* red, const float* green, const float* blue);

// Getters: a null out-pointer is skipped; a null light reads as zero.
int32_t light_get_type(const Light* light);
void light_get_ambient(const Light* light, float* out);
void light_get_diffuse(const Light* light, float* out);
void light_get_specular(const Light* light, float* out);
void light_get_position4(const Light* light, float* out);
void light_get_lit_color(const Light* light, float* out);
void light_get_lit_color2(const Light* light, float* out);
void light_get_ambient4(const Light* light, float* r, float* g, float* b, float* a);
void light_get_diffuse4(const Light* light, float* r, float* g, float* b, float* a);
void light_get_specular4(const Light* light, float* r, float* g, float* b, float* a);
void light_get_global_ambient(const LightSet* set, float* r, float* g, float* b, float* a);
// The position's x, y, z into one three-float record.
void light_get_position(const Light* light, float* out);
void light_get_position(const Light* light, float* x, float* y, float* z);
void light_get_spot_direction(const Light* light, float* x, float* y, float* z);
void light_get_attenuation(const Light* light, float* constant, float* linear, float* quadratic);
float light_get_spot_exponent(const Light* light);
// 180 unless a spot light; then the smaller of its angle and 90.
float light_get_cone_angle(const Light* light);
void light_get_irradiance(LightSet* set, float** red, float** green, float** blue);

// Loads one light into GL light i.
void light_apply(const Light* light, int32_t i);
// Loads set n into the GL layer: lights, lighting on, the program parameters of the shaders.
void light_set_apply(int32_t n, bool with_specular);
// GL lights 0 to 7 and lighting off.
void lights_disable();

// The loader of a stage's light, fog, glow, wind and environment-map correction files.
class LightTableProc {
public:
    // Starts loading the files of stage 0 to 40.
    static void request_stage(int32_t stage);
    // Non-zero while those files are still loading.
    static int32_t poll();
};
