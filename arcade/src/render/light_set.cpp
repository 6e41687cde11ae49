// The light set of the scene and its loading into the GL layer.
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/render_systems.h"
#include "port/gl/ktgl.h"

namespace {

// Initialised at compile time, so code that runs during static initialisation already finds valid
// lights here.
constinit LightSet g_light_sets[1];

void copy4(float* dst, const float* src) { std::memcpy(dst, src, 4 * sizeof(float)); }
void set4(float* dst, float a, float b, float c, float d)
{
    dst[0] = a;
    dst[1] = b;
    dst[2] = c;
    dst[3] = d;
}
void get4(const float* src, float* out)
{
    if (out) copy4(out, src);
}
// Reads only the elements that have an out-pointer. With a null fourth pointer a three-float
// source such as spot_direction is therefore not read past its end.
void get_each(const float* src, float* r, float* g, float* b, float* a)
{
    if (r) *r = src[0];
    if (g) *g = src[1];
    if (b) *b = src[2];
    if (a) *a = src[3];
}

// The source the getters use for a null light or set, which makes it read as zero without a branch
// of its own.
const float kZero4[4] = {0, 0, 0, 0};

// The vector normalised; the fallback when its length is at most 1e-6.
void unit_or(float* v, float fx, float fy, float fz)
{
    // For example (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). The threshold keeps a
    // near-zero length out of the divisions.
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len <= 1e-6f) {
        v[0] = fx;
        v[1] = fy;
        v[2] = fz;
        return;
    }
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

// Multiplies component by component, alpha included, so s scales the alpha as well.
void mul4(float* out, const float* a, const float* b, float s)
{
    for (int i = 0; i < 4; ++i) out[i] = a[i] * b[i] * s;
}

void env(uint32_t target, uint32_t index, const float* v)
{
    glProgramEnvParameter4fARB(target, index, v[0], v[1], v[2], v[3]);
}

}  // namespace

LightSet* get_light_set(int32_t n) { return n == 0 ? &g_light_sets[0] : nullptr; }

// Accepts the null that get_light_set returns for an unknown set, so the two calls can be chained
// and one test of the result is enough.
Light* get_light(LightSet* set, int32_t i) { return set && i >= 0 && i < 8 ? &set->lights[i] : nullptr; }

// Puts every field back to its default, including those light_set_reset leaves alone: all lights
// off, light 0 with white diffuse and specular, irradiance zero.
void light_set_construct() { g_light_sets[0] = LightSet(); }

void static_objects_lighting() { light_set_construct(); }

// Writes only part of the set: lights 2, 3, 4 and 7, the lit colours, the irradiance and the spot
// angles keep what they hold. For a full return to the defaults light_set_construct has to run
// first.
void light_set_reset()
{
    LightSet& s = g_light_sets[0];
    set4(s.global_ambient, 0, 0, 0, 1);
    Light& l0 = s.lights[0];
    // The type is stored directly, not through light_set_type, so the position's w must be given
    // to match it: 0 for these directional lights, 1 for the spots below.
    l0.type = 1;
    set4(l0.ambient, 0, 0, 0, 1);
    set4(l0.diffuse, 0.5f, 0.5f, 0.5f, 1);
    set4(l0.specular, 0.2f, 0.2f, 0.2f, 1);
    set4(l0.position, 0, 1, 0, 0);
    Light& l1 = s.lights[1];
    l1.type = 1;
    set4(l1.ambient, 0, 0, 0, 1);
    set4(l1.diffuse, 1, 1, 1, 1);
    set4(l1.specular, 1, 1, 1, 1);
    set4(l1.position, 0, 50, 0, 0);
    // Two spot lights at the origin pointing up. Their black diffuse colour means they add no
    // diffuse light until one is set.
    for (int i : {5, 6}) {
        Light& l = s.lights[i];
        l.type = 3;
        set4(l.position, 0, 0, 0, 1);
        l.spot_direction[0] = 0;
        l.spot_direction[1] = 1;
        l.spot_direction[2] = 0;
        l.spot_exponent = 1;
        l.constant_attenuation = 1;
        l.linear_attenuation = 0;
        l.quadratic_attenuation = 0;
        set4(l.diffuse, 0, 0, 0, 0);
    }
}

// ---- setters ----

void light_set_type(Light* light, int32_t type)
{
    if (!light) return;
    light->type = type;
    // Keeps w in step with the type, because GL reads w 0 as a direction and any other w as a
    // point.
    light->position[3] = (type == 2 || type == 3) ? 1.0f : 0.0f;
}
void light_set_ambient(Light* light, float r, float g, float b, float a)
{
    if (light) set4(light->ambient, r, g, b, a);
}
void light_set_diffuse(Light* light, float r, float g, float b, float a)
{
    if (light) set4(light->diffuse, r, g, b, a);
}
void light_set_specular(Light* light, float r, float g, float b, float a)
{
    if (light) set4(light->specular, r, g, b, a);
}
void light_set_ambient_rgba(Light* light, const float* rgba)
{
    if (light && rgba) copy4(light->ambient, rgba);
}
void light_set_diffuse_rgba(Light* light, const float* rgba)
{
    if (light && rgba) copy4(light->diffuse, rgba);
}
void light_set_specular_rgba(Light* light, const float* rgba)
{
    if (light && rgba) copy4(light->specular, rgba);
}
void light_set_position(Light* light, float x, float y, float z)
{
    if (!light) return;
    light->position[0] = x;
    light->position[1] = y;
    light->position[2] = z;
}
void light_set_position4(Light* light, const float* xyzw)
{
    if (light && xyzw) copy4(light->position, xyzw);
}
void light_set_spot_direction(Light* light, float x, float y, float z)
{
    if (!light) return;
    light->spot_direction[0] = x;
    light->spot_direction[1] = y;
    light->spot_direction[2] = z;
}
void light_set_spot_direction_v(Light* light, const float* xyz)
{
    // Only the array is tested here; the null light is handled by the call.
    if (xyz) light_set_spot_direction(light, xyz[0], xyz[1], xyz[2]);
}
void light_set_spot_exponent(Light* light, float value)
{
    if (light) light->spot_exponent = value;
}
void light_set_spot_angle(Light* light, float degrees)
{
    if (light) light->spot_angle = degrees;
}
void light_set_attenuation(Light* light, float constant, float linear, float quadratic)
{
    if (!light) return;
    light->constant_attenuation = constant;
    light->linear_attenuation = linear;
    light->quadratic_attenuation = quadratic;
}
void light_set_lit_color(Light* light, const float* rgba)
{
    if (light && rgba) copy4(light->lit_color, rgba);
}
void light_set_lit_color2(Light* light, const float* rgba)
{
    if (light && rgba) copy4(light->lit_color2, rgba);
}
void light_set_global_ambient(LightSet* set, float r, float g, float b, float a)
{
    if (set) set4(set->global_ambient, r, g, b, a);
}
// The three matrices are independent: a null pointer leaves its own matrix unchanged. Each source
// must hold 16 floats.
void light_set_irradiance(LightSet* set, const float* red, const float* green, const float* blue)
{
    if (!set) return;
    const float* src[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i)
        if (src[i]) std::memcpy(set->irradiance[i], src[i], sizeof set->irradiance[i]);
}

// ---- getters ----

int32_t light_get_type(const Light* light) { return light ? light->type : 0; }
void light_get_ambient(const Light* light, float* out) { get4(light ? light->ambient : kZero4, out); }
void light_get_diffuse(const Light* light, float* out) { get4(light ? light->diffuse : kZero4, out); }
void light_get_specular(const Light* light, float* out) { get4(light ? light->specular : kZero4, out); }
void light_get_position4(const Light* light, float* out) { get4(light ? light->position : kZero4, out); }
void light_get_lit_color(const Light* light, float* out) { get4(light ? light->lit_color : kZero4, out); }
void light_get_lit_color2(const Light* light, float* out) { get4(light ? light->lit_color2 : kZero4, out); }
void light_get_ambient4(const Light* light, float* r, float* g, float* b, float* a)
{
    get_each(light ? light->ambient : kZero4, r, g, b, a);
}
void light_get_diffuse4(const Light* light, float* r, float* g, float* b, float* a)
{
    get_each(light ? light->diffuse : kZero4, r, g, b, a);
}
void light_get_specular4(const Light* light, float* r, float* g, float* b, float* a)
{
    get_each(light ? light->specular : kZero4, r, g, b, a);
}
void light_get_global_ambient(const LightSet* set, float* r, float* g, float* b, float* a)
{
    get_each(set ? set->global_ambient : kZero4, r, g, b, a);
}
void light_get_position(const Light* light, float* out)
{
    if (out) light_get_position(light, &out[0], &out[1], &out[2]);
}
void light_get_position(const Light* light, float* x, float* y, float* z)
{
    get_each(light ? light->position : kZero4, x, y, z, nullptr);
}
void light_get_spot_direction(const Light* light, float* x, float* y, float* z)
{
    // The direction has only three floats, so the fourth pointer must stay null here.
    get_each(light ? light->spot_direction : kZero4, x, y, z, nullptr);
}
void light_get_attenuation(const Light* light, float* constant, float* linear, float* quadratic)
{
    const float zero[4] = {0, 0, 0, 0};
    // The three separate fields are gathered into one array so that get_each can do the null
    // tests.
    const float v[4] = {light ? light->constant_attenuation : 0, light ? light->linear_attenuation : 0,
                        light ? light->quadratic_attenuation : 0, 0};
    get_each(light ? v : zero, constant, linear, quadratic, nullptr);
}
float light_get_spot_exponent(const Light* light) { return light ? light->spot_exponent : 0.0f; }
float light_get_cone_angle(const Light* light)
{
    // GL accepts a cut-off of 0 to 90 or exactly 180, which means no cone. A spot of 120 degrees
    // gives 90, one of 30 gives 30, and a directional light gives 180 whatever angle it stores.
    if (!light || light->type != 3) return 180.0f;
    return std::fmin(light->spot_angle, 90.0f);
}
void light_get_irradiance(LightSet* set, float** red, float** green, float** blue)
{
    // These point into the set itself and are not copies, so writing through them changes the
    // lighting that the next light_set_apply loads.
    if (red) *red = set ? set->irradiance[0] : nullptr;
    if (green) *green = set ? set->irradiance[1] : nullptr;
    if (blue) *blue = set ? set->irradiance[2] : nullptr;
}

// ---- GL ----

void light_apply(const Light* light, int32_t i)
{
    // Does not enable the light; light_set_apply does that from the type.
    if (!light || i < 0 || i > 7) return;
    const uint32_t gl = GL_LIGHT0 + uint32_t(i);
    glLightfv(gl, GL_AMBIENT, light->ambient);
    glLightfv(gl, GL_SPECULAR, light->specular);
    float diffuse[4];
    copy4(diffuse, light->diffuse);
    // Only the GL copy of light 0 is brightened: a stored diffuse of 0.5 is loaded as 2.0, while
    // the program parameters in light_set_apply use the stored value.
    if (i == 0)
        for (float& c : diffuse) c *= 4.0f;
    glLightfv(gl, GL_DIFFUSE, diffuse);
    float position[4];
    copy4(position, light->position);
    // Directional lights are loaded at unit length: (0, 50, 0, 0) becomes (0, 1, 0, 0). Point and
    // spot positions must keep their distance and are passed as they are.
    if (light->type == 1) {
        const float len = std::sqrt(position[0] * position[0] + position[1] * position[1] +
                                    position[2] * position[2] + position[3] * position[3]);
        // A zero vector is loaded unchanged instead of being divided by zero.
        if (len != 0.0f)
            for (float& c : position) c /= len;
    }
    // GL transforms the position and the spot direction by the modelview matrix current at this
    // call, so the caller has to have the wanted matrix loaded first.
    glLightfv(gl, GL_POSITION, position);
    glLightfv(gl, GL_SPOT_DIRECTION, light->spot_direction);
    glLightf(gl, GL_SPOT_EXPONENT, light->spot_exponent);
    glLightf(gl, GL_SPOT_CUTOFF, light_get_cone_angle(light));
    glLightf(gl, GL_CONSTANT_ATTENUATION, light->constant_attenuation);
    glLightf(gl, GL_LINEAR_ATTENUATION, light->linear_attenuation);
    glLightf(gl, GL_QUADRATIC_ATTENUATION, light->quadratic_attenuation);
}

// Loads the same lights twice: as fixed-function state through light_apply, and as environment
// parameters and matrices for the vertex and fragment programs. The values are copied into GL, so
// a later change to the set has no effect until this runs again.
void light_set_apply(int32_t n, bool with_specular)
{
    const LightSet* set = get_light_set(n);
    if (!set) return;
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, set->global_ambient);
    for (int32_t i = 0; i < 8; ++i) {
        light_apply(&set->lights[i], i);
        if (set->lights[i].type != 0)
            glEnable(GL_LIGHT0 + uint32_t(i));
        else
            glDisable(GL_LIGHT0 + uint32_t(i));
    }
    glEnable(GL_LIGHTING);

    const float pi = 3.14159265358979f;
    // About 20.4 with specular. Without it the factor is 0, which blanks the three specular
    // parameters (vertex 7, 9 and 12) while still writing them, so no old values remain.
    const float s = with_specular ? 1.0f / (1.0f - std::cos(pi / 10.0f)) : 0.0f;
    // About 3.41, the same formula at 45 degrees instead of 18.
    const float r = 1.0f / (1.0f - std::cos(pi / 4.0f));
    const Light& l0 = set->lights[0];
    const Light& l1 = set->lights[1];
    const float one[4] = {1, 1, 1, 1};
    float v[4];
    const uint32_t V = GL_VERTEX_PROGRAM_ARB;
    const uint32_t F = GL_FRAGMENT_PROGRAM_ARB;

    // Light 0 uses the same indices, 5 to 9, in both program types. The direction is passed at its
    // stored length with w 0.
    set4(v, l0.position[0], l0.position[1], l0.position[2], 0);
    env(V, 5, v);
    env(F, 5, v);
    mul4(v, l0.diffuse, l0.lit_color, 1.0f);
    env(V, 6, v);
    env(F, 6, v);
    mul4(v, l0.specular, l0.lit_color, s);
    env(V, 7, v);
    env(F, 7, v);
    // Multiplying by one passes the lit colour itself, scaled by r.
    mul4(v, l0.lit_color, one, r);
    env(V, 8, v);
    env(F, 8, v);
    // The second specular term of light 0: the same specular colour and factor as index 7, but
    // with lit_color2.
    mul4(v, l0.specular, l0.lit_color2, s);
    env(V, 9, v);
    env(F, 9, v);
    set4(v, l1.position[0], l1.position[1], l1.position[2], 0);
    env(V, 10, v);
    // Light 1 has different indices in the two program types: vertex 10, 11, 12 and 17 correspond
    // to fragment 14, 16, 17 and 15. A change to one must be made to its partner.
    env(F, 14, v);
    mul4(v, l1.diffuse, l1.lit_color, 1.0f);
    env(V, 11, v);
    env(F, 16, v);
    mul4(v, l1.specular, l1.lit_color, s);
    env(V, 12, v);
    env(F, 17, v);

    // The half vector of the eye direction and light 1.
    float eye[3] = {0, 0, 0};
    camera_get_view_point(eye);
    float light1[3] = {l1.position[0], l1.position[1], l1.position[2]};
    // Normalised as a vector from the world origin, so this is the eye's direction seen from
    // there, one for the whole scene and not per vertex.
    unit_or(eye, 0, 0, 1);
    unit_or(light1, 0, 0, 1);
    // Adding two unit vectors gives the direction halfway between them: (0, 0, 1) and (0, 1, 0)
    // lead to about (0, 0.71, 0.71). Opposite vectors cancel out, and the fallback (0, 0, 1) is
    // used.
    float h[3] = {eye[0] + light1[0], eye[1] + light1[1], eye[2] + light1[2]};
    unit_or(h, 0, 0, 1);
    set4(v, h[0], h[1], h[2], 0);
    env(V, 17, v);
    env(F, 15, v);

    // The normal of the shadow light.
    float nrm[3] = {l0.position[0], l0.position[1], l0.position[2]};
    // Tests each component, which is wider than the length test in unit_or: three components of
    // 1e-6 have length 1.7e-6 and would pass there as a direction.
    if (std::fabs(nrm[0]) <= 1e-6f && std::fabs(nrm[1]) <= 1e-6f && std::fabs(nrm[2]) <= 1e-6f) {
        nrm[0] = 0;
        nrm[1] = 1;
        nrm[2] = 0;
    }
    unit_or(nrm, 0, 1, 0);
    set4(v, nrm[0], nrm[1], nrm[2], 1);
    env(V, 15, v);
    // The opposite direction goes into the next index, with w 1 in both.
    set4(v, -nrm[0], -nrm[1], -nrm[2], 1);
    env(V, 16, v);

    // Program matrices 1, 2 and 3 take red, green and blue, in the order of LightSet::irradiance.
    for (int i = 0; i < 3; ++i) ktgl_set_program_matrix(uint32_t(1 + i), set->irradiance[i]);
    // Leaves the modelview matrix selected, whatever mode was current before the call.
    glMatrixMode(GL_MODELVIEW);
}

// Only switches GL state off. The light set and the program parameters stay as they are, and the
// next light_set_apply turns the lights with a non-zero type on again.
void lights_disable()
{
    for (uint32_t i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    glDisable(GL_LIGHTING);
}
