// The light set of the scene: eight fixed-function-style lights, the global ambient colour and
// the three irradiance matrices of the image-based lighting; and the loaders that fill it.
#pragma once

#include <cstddef>
#include <cstdint>

// Start-up: the cube textures and the test stage's ("tst") lighting, loaded synchronously.
void ibl_init();

// One light (132 bytes, every field 32 bits).
struct Light {
    int32_t type = 0;  // 0 off, 1 directional, 2 point, 3 spot
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {};
    float specular[4] = {};
    float position[4] = {0, 0, 1, 0};  // w 0: directional (xyz towards the light), 1: point and spot
    float spot_direction[3] = {0, 0, -1};
    float spot_exponent = 0;
    float spot_angle = 180;  // cut-off in degrees
    float constant_attenuation = 1;
    float linear_attenuation = 0;
    float quadratic_attenuation = 0;
    float lit_color[4] = {};   // colour scale of the image-based lighting
    float lit_color2[4] = {};  // second scale, light 0 only, with its specular term
};
static_assert(sizeof(Light) == 132);
static_assert(offsetof(Light, position) == 52);
static_assert(offsetof(Light, spot_angle) == 84);
static_assert(offsetof(Light, lit_color) == 100);

// Constant-constructed: the light set is a global that the load pass builds.
struct LightSet {
    Light lights[8];
    float global_ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    float irradiance[3][16] = {};  // red, green, blue

    constexpr LightSet()
    {
        for (int i = 0; i < 4; ++i) lights[0].diffuse[i] = lights[0].specular[i] = 1;
    }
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

// The code that names a stage's lighting files (stage 0 to 40), or null.
const char* light_stage_code(int32_t stage);

// Developer tools, called by nothing in the game: move the light's position with player 1's
// mouse while the left (two axes) or right (depth) button is held, scaled by the light's depth
// times 0.0025 (at most 1); a screen marker at its projected position; its debug shapes (a
// sphere, a line and a bone to the origin, and the cone of a spot light below 90 degrees) in
// its diffuse colour.
void light_debug_move(Light* light);
void light_debug_marker(const Light* light);
void light_debug_draw(const Light* light);

// The loader of a stage's lighting: the image-based lighting file and the light, fog, glow, wind
// and environment-map correction texts under "./rom/ibl" and "./rom/light_param", named after the
// stage's three-letter code. One static object; all members are static.
class LightTableProc {
public:
    // Starts loading the files of stage 0 to 40; any other number does nothing.
    static void request_stage(int32_t stage);
    // Releases the requests still busy, formats the six paths of a stage code and marks it requested.
    static void set_stage(const char* code);
    // One loading step (wait: run the file layer until every file is in); true while loading.
    static bool update(bool wait);
    // Non-zero while those files are still loading (update without waiting).
    static int32_t poll();
    // The code of the stage last requested; null before the first.
    static const char* get_stage_code();
    // GL names of the five image-based-lighting cube textures (units 9 to 13).
    static const uint32_t* get_cube_textures();
    // Reads an image-based-lighting file of size bytes (path for messages): uploads the cube
    // textures and writes lights 0 and 1 and the irradiance of set 0; 0, or -1 when refused.
    static int32_t set_ibl_file(const void* data, uint64_t size, const char* path);
    // Developer forms: five names into or out of an array; the five cube textures deleted.
    static void gen_cube_textures(uint32_t* names);
    static void delete_cube_textures(const uint32_t* names);
    static void delete_own_cube_textures();
    // The correction text alone: -1 without data, else 0 after it was read.
    static int32_t load_correction(const void* data, uint64_t size);
};

// Readers of one text each (size bytes, no trailing zero needed): light keys into light set 0,
// fog keys into the fog slots, glow keys into the post-process.
void light_param_read_light(const void* data, uint64_t size);
void light_param_read_fog(const void* data, uint64_t size);
void light_param_read_glow(const void* data, uint64_t size);

// The cube-map uploads of the image-based lighting (half data: 4 half floats per texel, six
// faces of size x size texels one after the other).
void ibl_upload_cube_level(int32_t size, int32_t level, uint32_t internal_format, const uint16_t* half_data,
                           int32_t bytes_per_texel);
void ibl_upload_cube_mips(int32_t size, int32_t extra_levels, const uint16_t* half_data);
// One face of size x size float RGBA texels into (size / 2) x (size / 2); nothing below size 2.
void ibl_downsample_face(float* destination, const float* source, int32_t size);
// A half float as the lighting files store it: subnormals flushed, infinity 65535, NaN 0.
float ibl_half_to_float(uint16_t half);
// The byte encoding of one texel of the mip levels: (R, G, B, scale exponent).
void ibl_encode_texel(float r, float g, float b, uint8_t out[4]);
