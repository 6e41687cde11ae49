// The material state of a submesh draw (textures, blend, culling, colours, the shader and its
// parameters) and the draw settings that object drawing and the material state read.
#include <algorithm>
#include <cstring>

#include "arcade/src/objset/objset.h"
#include "arcade/src/render/draw_state.h"
#include "arcade/src/render/gpu_event.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/texture.h"
#include "port/gl/ktgl.h"

namespace {

// Keeps the global draw settings and turns a submesh's material record into GL state, from texture
// bindings and blending to the bound shader and its constants. The settings stay in force from one
// draw to the next until a setter or init_draw_settings changes them. set_material_state works in
// a fixed order: parameters from the material's flags, texture slots that may lower some of them
// again, the shader bind, then the program constants. The cheap variant binds at most one texture
// and takes the object shader whatever the material says. Neither variant undoes its state; that
// is left to the drawing code.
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
    // Only switch 0 starts on; the geometry code reads it to choose buffer objects over
    // client-side streams. material_shaders_enabled is not touched here, so it keeps its value
    // across a repeated call.
    std::memset(g_settings.switches, 0, sizeof(g_settings.switches));
    g_settings.switches[0] = 1;
    g_settings.object_shader = kShaderNone;
    g_settings.draw_filter = -1;
    g_settings.texture_size_mode = 0;
    const float specular[5] = {1.0f, 1.0f, 1.0f, 0.1f, 0.1f};
    std::memcpy(g_settings.specular_override, specular, sizeof(specular));
}

// A null name removes the override, after which set_material_state picks the shader from the
// material again.
void set_object_shader(const char* name) { g_settings.object_shader = name ? find_shader_id(name) : kShaderNone; }
void set_object_shader_id(int32_t id) { g_settings.object_shader = id; }
int32_t get_object_shader() { return g_settings.object_shader; }

void set_draw_switch(int32_t index, uint8_t on)
{
    // Indices outside 0 to 7 are ignored, and the getter answers 0 for them.
    if (index >= 0 && index < 8) g_settings.switches[index] = on;
}
uint8_t get_draw_switch(int32_t index) { return index >= 0 && index < 8 ? g_settings.switches[index] : 0; }

// -1 lets every submesh through. Other values are a set of bits for draw_filter_accepts, and 0
// rejects everything because no bit can match.
void set_draw_filter(int32_t mask) { g_settings.draw_filter = mask; }
int32_t get_draw_filter() { return g_settings.draw_filter; }

uint8_t set_material_shaders_enabled(uint8_t on)
{
    // The old value is returned so that a caller can put it back after a temporary change. While
    // this is 0, set_material_state binds shader 13 even when an object shader is set.
    const uint8_t previous = g_settings.material_shaders_enabled;
    g_settings.material_shaders_enabled = on;
    return previous;
}
uint8_t get_material_shaders_enabled() { return g_settings.material_shaders_enabled; }

// Two packed bytes: the low one turns the size upload on when it is not 0 and becomes parameter
// 30, the next one selects the texture unit. With 0x0103 the selector is 1, hence unit 2, and
// parameter 30 is set to 3.
void set_texture_size_mode(int32_t mode) { g_settings.texture_size_mode = mode; }
int32_t get_texture_size_mode() { return g_settings.texture_size_mode; }

void get_specular_override(float* out)
{
    // The order is the one set_material_lighting_params reads: gloss, reflectivity, the fourth
    // specular component, then the values it uploads as a and c. The destination needs room for
    // five floats.
    if (out) std::memcpy(out, g_settings.specular_override, sizeof(g_settings.specular_override));
}

namespace {

constexpr float kDefaultDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr float kDefaultAmbient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
constexpr float kDefaultBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void copy4(float* out, const float* in)
{
    if (out) std::memcpy(out, in, sizeof(float) * 4);
}

}  // namespace

void get_default_diffuse(float* out) { copy4(out, kDefaultDiffuse); }
void get_default_ambient(float* out) { copy4(out, kDefaultAmbient); }
void get_default_specular(float* out) { copy4(out, kDefaultBlack); }
void get_default_emission(float* out) { copy4(out, kDefaultBlack); }
// Differs from the black defaults in the fourth component, which is 0 here and 1 there.
void get_default_zero(float* out)
{
    if (out) std::fill(out, out + 4, 0.0f);
}

// ---- material state ----

namespace {

// Indexed with a four-bit field of attribute_flags. All 16 entries are present so that no field
// value can run past the table; 11 to 15 give GL_ZERO.
constexpr uint32_t kBlendFactors[16] = {GL_ZERO,          GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
                                        GL_SRC_ALPHA,     GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                        GL_DST_COLOR,     GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE, GL_ZERO,
                                        GL_ZERO,          GL_ZERO,      GL_ZERO,                GL_ZERO};

enum LightingKind { kConstant, kLambert, kBlinn };

LightingKind lighting_kind(const MaterialRecord& m)
{
    // Bits 4 and 5 hold the kind, and both 2 and 3 count as Blinn: options of 0x30 give 3 and
    // therefore kBlinn.
    const uint32_t k = (m.shader_options >> 4) & 3;
    return k == 0 ? kConstant : k == 1 ? kLambert : kBlinn;
}

// The shader parameter a disabled slot of a kind clears, 0 for none.
int32_t slot_param(uint32_t kind)
{
    // The same parameters that set_material_shader_params raises from shader_flags bits 8, 7, 13
    // and 6, in the order of the cases.
    switch (kind) {
    case 2: return 41;
    case 3: return 47;
    case 6: return 40;
    case 7: return 42;
    default: return 0;
    }
}

// The texture unit of a slot kind; -1 for kinds that bind nothing.
int32_t slot_unit(uint32_t kind, uint32_t* colour_slots)
{
    switch (kind) {
    // The first colour slot gets unit 0, the second unit 1 and later ones -1. The condition is
    // evaluated before the result, so the counter has already advanced when 1 is subtracted: 0
    // becomes 1 and the unit is 0.
    case 1: return (*colour_slots)++ < 2 ? int32_t(*colour_slots - 1) : -1;
    case 2: return 2;
    case 3: return 3;
    case 6: return 1;
    case 7: return 4;
    case 8:
    case 9: return 5;
    default: return -1;
    }
}

int32_t coordinate_mode(uint32_t sampler_flags)
{
    // Bits 5 to 9 are compared as a whole. Bit 7 alone gives 2, bits 6 and 7 together give 1, and
    // any further bit in the field gives 0.
    const uint32_t bits = sampler_flags & 0x3E0u;
    return bits == 0x080u ? 2 : bits == 0x0C0u ? 1 : 0;
}

void program_local(uint32_t target, uint32_t index, float x, float y, float z, float w)
{
    glProgramLocalParameter4fARB(target, index, x, y, z, w);
}

}  // namespace

int32_t resolve_texture_name(const SubmeshDrawArgs* args, uint32_t word)
{
    // A texture word holds an id in its low 20 bits and an index into the set's names in the top
    // 12: 0x00300012 is id 0x12 with index 3. The draw's replacement list is searched by id first,
    // and the index is used only when that yields nothing.
    const uint32_t id = word & 0xFFFFFu;
    const int32_t changes = std::clamp(args->texture_change_count, 0, kTextureChangeMax);
    for (int32_t i = 0; i < changes; ++i) {
        // An entry packs the id to be replaced in the low half and the id of its replacement in
        // the high half.
        const uint64_t pair = args->texture_changes[i];
        if (uint32_t(pair) != id) continue;
        if (const TEXTURE* texture = get_texture(uint32_t(pair >> 32))) return int32_t(texture->gl_name);
        // The first entry with a matching id decides. If its replacement cannot be found, later
        // duplicates are not tried and the set's own name is used.
        break;
    }
    // A set index beyond the set's names (an unbound word) has none.
    const uint32_t index = word >> 20;
    if (!args->textures || int64_t(index) >= int64_t(args->texture_count)) return -1;
    return int32_t(args->textures[index]);
}

bool draw_filter_accepts(const SubmeshDrawArgs* args)
{
    const int32_t filter = g_settings.draw_filter;
    // The filter bits are alternatives, so one satisfied bit is enough. A missing material or
    // submesh counts as flags of 0, which still passes filter bit 0.
    if (filter == -1) return true;
    const uint32_t f = uint32_t(filter);
    const uint32_t a = args->material ? args->material->attribute_flags : 0;
    const uint32_t s = args->material ? args->material->shader_flags : 0;
    const uint32_t sub = args->submesh ? args->submesh->submesh_flags : 0;
    const auto all = [](uint32_t word, uint32_t bits) { return (word & bits) == bits; };
    if ((f & 1u) && !(a & 7u)) return true;
    // Attribute bits 2 and 28 exclude a submesh from this test. Attributes of 1 pass here;
    // attributes of 5 do not, but filter bit 2 accepts them on the next line.
    if ((f & 2u) && !(a & ((1u << 2) | (1u << 28))) && ((a & 3u) || (sub & 4u))) return true;
    if ((f & 4u) && (a & 4u)) return true;
    if ((f & 0x100u) && (sub & 1u)) return true;
    if ((f & 0x200u) && (a & (1u << 20))) return true;
    if ((f & 8u) && (s & (1u << 8))) return true;
    if ((f & 0x10u) && (s & (1u << 7))) return true;
    if ((f & 0x20u) && (s & (1u << 6))) return true;
    if ((f & 0x40u) && (all(s, 0x5u) || all(s, 0x14u))) return true;
    if ((f & 0x80u) && (all(s, 0x15u) || all(s, 0x814u))) return true;
    return false;
}

void clear_material_shader_params()
{
    // set_material_shader_params mostly raises values and leaves the rest alone, so without this
    // reset one material's parameters would carry over into the next draw. Parameters 3 and 28 are
    // not in the list; set_material_state rewrites them for each material.
    for (int32_t p : {1, 2, 10, 15, 16, 30, 34, 37, 38, 40, 41, 42, 46, 47, 49}) set_shader_param(p, 0);
}

void set_material_shader_params(const MaterialRecord* material)
{
    if (!material) return;
    const uint32_t flags = material->shader_flags;
    const uint32_t m = flags & 0x15u;
    int32_t lights = 0;
    // Only exact patterns of bits 0, 2 and 4 count: 0 and 2 together give 2, either alone gives 1.
    // Once bit 4 is set the result is 0.
    if (m == 5) {
        set_shader_param(37, 2);
        lights = 3;
    } else if (m == 1 || m == 4) {
        set_shader_param(37, 1);
        lights = 1;
    } else {
        set_shader_param(37, 0);
    }
    if (flags & (1u << 8)) set_shader_param(41, 1);
    if (flags & (1u << 7)) set_shader_param(47, 1);
    if (flags & (1u << 6)) {
        set_shader_param(42, 1);
        lights += 2;
    }
    if (flags & (1u << 13)) {
        set_shader_param(40, 1);
        lights += 2;
    }
    if (flags & (1u << 15)) set_shader_param(38, 1);
    const uint32_t hair = (material->shader_options >> 21) & 3;
    if (hair) set_shader_param(1, int32_t(hair));
    // Flags of 0x141 add 1 for bit 0 and 2 for bit 6, so the sum is 3 and parameter 49 becomes 1.
    // A sum of 0 or above 3 leaves the parameter as it was, which is 0 after
    // clear_material_shader_params.
    if (lights == 1)
        set_shader_param(49, 0);
    else if (lights == 2 || lights == 3)
        set_shader_param(49, 1);
}

void set_material_lighting_params(const MaterialRecord* material)
{
    if (!material) return;
    float g = material->gloss;
    // Runs from 256 at gloss 0 down to 0 at gloss 1, and 1 is added on upload. Gloss 0.75 uploads
    // 65; with switch 5 on, the same gloss is scaled by 64 instead and uploads 17.
    float e = (1.0f - g) * 256.0f;
    float c = 0.1f;
    float d = material->reflectivity;
    float a = 0.1f;
    if (get_draw_switch(5)) {
        const float* o = g_settings.specular_override;
        const float specular[4] = {material->specular[0], material->specular[1], material->specular[2], o[2]};
        glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
        g = o[0];
        e = (1.0f - g) * 64.0f;
        d = o[1];
        c = o[4];
        a = o[3];
    }
    program_local(GL_VERTEX_PROGRAM_ARB, 2, e + 1.0f, g, 0.0f, 0.0f);
    program_local(GL_FRAGMENT_PROGRAM_ARB, 0, e + 1.0f, g, 0.0f, 0.0f);
    program_local(GL_FRAGMENT_PROGRAM_ARB, 1, d, std::max(1.0f, d), 25.5f * d, 1.0f);
    program_local(GL_FRAGMENT_PROGRAM_ARB, 2, c, c, a, a);
    const float n = float((material->shader_options >> 10) & 0xF);
    program_local(GL_FRAGMENT_PROGRAM_ARB, 4, n, n / 10.0f, n, n);
    float light[4] = {};
    // Constant 17 must be loaded before this call. The product goes to 18 and 17 stays as it is,
    // so repeated calls do not accumulate. The fourth component passes through unchanged.
    glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 17, light);
    for (int32_t i = 0; i < 3; ++i) light[i] *= material->specular[i];
    glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 18, light);
}

void set_material_state(const SubmeshDrawArgs* args)
{
    const MaterialRecord* material = args->material;
    // Without a material nothing changes, not even the bound shader.
    if (!material) return;
    GpuEvent event("set_material_state");
    const MaterialRecord& m = *material;
    const LightingKind kind = lighting_kind(m);
    const uint32_t attributes = m.attribute_flags;

    bool standard_blend = true;
    // Attribute bit 2 suppresses blending; otherwise bit 0 or 1 requests it, with the source
    // factor in bits 5 to 8 and the destination in bits 9 to 12. Attributes of 0xA81 give indices
    // 4 and 5, the usual alpha blend. put_submesh repeats this test to restore the default.
    if (!(attributes & 4u) && (attributes & 3u)) {
        const uint32_t src = kBlendFactors[(attributes >> 5) & 0xF];
        const uint32_t dst = kBlendFactors[(attributes >> 9) & 0xF];
        cache_blend_func(src, dst, GL_ONE, GL_ONE);
        standard_blend = dst == GL_ONE_MINUS_SRC_ALPHA;
    }
    // Has to run before the slot loop, because a disabled slot lowers parameters that this call
    // raises.
    set_material_shader_params(material);

    int32_t reflection = 0;
    if (get_draw_switch(2)) {
        if (args->env_reflection_mode == 0)
            reflection = int32_t(args->submesh->submesh_flags & 1u);
        else
            reflection = args->env_reflection_mode == 1 ? 1 : 0;
    }
    set_shader_param(46, reflection);
    set_shader_param(28, get_draw_switch(3) ? 1 : 0);

    const int32_t size_mode = g_settings.texture_size_mode;
    const uint32_t size_selector = (uint32_t(size_mode) >> 8) & 0xFF;
    const uint32_t size_unit = size_selector == 1 ? 2 : size_selector == 2 ? 3 : 0;
    uint32_t colour_slots = 0;
    for (const MaterialTextureSlot& slot : m.slots) {
        if (slot.texture == 0xFFFFFFFFu) continue;
        const int32_t name = resolve_texture_name(args, slot.texture);
        if (name == -1) continue;
        const uint32_t slot_kind = texture_slot_kind(slot);
        const int32_t unit = slot_unit(slot_kind, &colour_slots);
        if (unit < 0) continue;
        // Bit 29 disables the slot: its parameter is cleared and nothing is bound. The colour unit
        // has been counted by then, so a disabled first colour slot still leaves unit 1 to the
        // second.
        if (slot.sampler_flags & (1u << 29)) {
            if (const int32_t p = slot_param(slot_kind)) set_shader_param(p, 0);
            continue;
        }
        cache_active_texture(uint32_t(unit));
        if (slot_kind == 8 || slot_kind == 9) {
            cache_bind_texture_cube(uint32_t(name));
            glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_ANISOTROPY_EXT, 12.0f);
        } else {
            cache_bind_texture_2d(uint32_t(name));
            const uint32_t f = slot.sampler_flags;
            // Mirroring wins when both bits are set, and with neither the texture keeps its wrap
            // mode. These settings belong to the texture object, so they outlast this draw.
            if (f & 4u)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(GL_MIRRORED_REPEAT));
            else if (f & 1u)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(GL_REPEAT));
            if (f & 8u)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GL_MIRRORED_REPEAT));
            else if (f & 2u)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GL_REPEAT));
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 12.0f);
            // The queries read the texture bound just above, so this has to stay inside the loop.
            // The last component is 1 for a texture whose maximum mip level is 0.
            if ((size_mode & 0xFF) && uint32_t(unit) == size_unit) {
                int32_t width = 0, height = 0, max_level = 0;
                glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
                glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max_level);
                glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 19, float(width), float(height), 0.0f,
                                           max_level == 0 ? 1.0f : 0.0f);
                set_shader_param(30, size_mode & 0xFF);
            }
        }
        // Units 0 and 1 share parameter 2, so the last such slot in slot order decides it.
        if (unit == 0 || unit == 1) set_shader_param(2, coordinate_mode(slot.sampler_flags));
    }
    set_shader_param(3, get_draw_switch(4));

    // Bit 3 turns culling off; two-sided mode and parameter 10 follow only when bit 4 is clear.
    if (attributes & 8u) {
        if (cache_cull_face_on()) cache_set_cull_face(false);
        if (!(attributes & 0x10u)) {
            cache_set_two_side(true);
            set_shader_param(10, 1);
        }
    }
    if (!(attributes & (1u << 20)) && standard_blend) {
        // Without attribute bit 27 the value is 1; with it, bit 29 chooses between 2 and 3.
        set_shader_param(15, (attributes & (1u << 27)) ? 2 + int32_t((attributes >> 29) & 1) : 1);
        if (get_draw_switch(6)) set_shader_param(16, 1);
    }

    // A negative first component marks the override as absent.
    glMaterialfv(GL_FRONT, GL_DIFFUSE, args->diffuse_override[0] >= 0.0f ? args->diffuse_override : m.diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, m.ambient);
    const float emission[4] = {m.emission[0], m.emission[1], m.emission[2], 1.0f};
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);

    float gloss = 0.0f;
    if (kind == kBlinn) {
        glMaterialfv(GL_FRONT, GL_SPECULAR, m.specular);
        // A weighted brightness of the specular colour. Black specular with a shade of 0.1 gives
        // strength 0, but with a shade of 0.5 it gives 2. From 0.2 upwards option bit 20 decides
        // between 1 and 2.
        const float l = 0.3f * m.specular[0] + 0.59f * m.specular[1] + 0.11f * m.specular[2];
        const float shade = args->color_params[3];
        int32_t strength;
        if (l < 0.01f && shade < 0.2f)
            strength = 0;
        else if (l < 0.2f)
            strength = 2;
        else
            strength = (m.shader_options & (1u << 20)) ? 1 : 2;
        set_shader_param(34, strength);
        const uint32_t gloss_step = (m.shader_options >> 14) & 0xF;
        if (gloss_step == 0) set_shader_param(40, 0);
        gloss = float(gloss_step) * 0.1f;
        if (!get_draw_switch(3)) gloss *= 0.25f;
    }

    int32_t shader;
    // Precedence runs from the forced shader 13 over the object shader to the material's own id.
    // Id 1 is then split by lighting kind into 15, 16 or 1.
    if (!g_settings.material_shaders_enabled)
        shader = 13;
    else if (g_settings.object_shader != kShaderNone)
        shader = g_settings.object_shader;
    else if (material_shader_id(material) == 1)
        shader = kind == kLambert ? 15 : kind == kConstant ? 16 : 1;
    else
        shader = material_shader_id(material);
    // ARB program locals belong to the program that is bound, so the shader has to be in place
    // before the constants below are written.
    bind_shader(shader);

    if (kind != kConstant) {
        // Maps shininess 16 to 0 and 128 to 1; lower values are clamped to 0.
        glMaterialf(GL_FRONT, GL_SHININESS, std::max(0.0f, (m.shininess - 16.0f) / 112.0f));
        const float n = float(std::min(9u, (m.shader_options >> 10) & 0xF));
        program_local(GL_VERTEX_PROGRAM_ARB, 0, n * 0.0902f, 0.18f, gloss, 0.0f);
        const float power = std::max(1.0f, m.shininess);
        program_local(GL_VERTEX_PROGRAM_ARB, 1, power, 0.0f, 0.0f, 0.0f);
        program_local(GL_FRAGMENT_PROGRAM_ARB, 3, power, 0.0f, 0.0f, 0.0f);
        const float* p = args->color_params;
        // Tests the material's own id, not the shader bound above, so an object shader still
        // receives the constants chosen by the material.
        switch (material_shader_id(material)) {
        case 4:
            program_local(GL_FRAGMENT_PROGRAM_ARB, 5, p[0], p[1], p[2], 0.015f * p[3]);
            program_local(GL_FRAGMENT_PROGRAM_ARB, 6, p[4], p[5], p[6], p[7]);
            program_local(GL_FRAGMENT_PROGRAM_ARB, 7, p[8], p[9], p[10], 0.015f * p[11]);
            program_local(GL_FRAGMENT_PROGRAM_ARB, 8, p[12], p[13], p[14], p[15]);
            break;
        case 6: program_local(GL_FRAGMENT_PROGRAM_ARB, 5, 1.0f - 0.4f * p[3], 0.0f, 0.0f, 0.02f * p[3]); break;
        case 11:
        case 24:
        case 25:
        case 26:
        case 29:
        case 33:
        case 34:
        case 39: set_material_lighting_params(material); break;
        default: break;
        }
    }
}

void set_material_state_cheap(const SubmeshDrawArgs* args)
{
    const MaterialRecord* material = args->material;
    if (material && (material->attribute_flags & 8u) && cache_cull_face_on()) cache_set_cull_face(false);
    int32_t name = 0;
    // Each filled slot overwrites the name, so the last one before the first empty slot decides.
    // If that one does not resolve, the name is 0 and nothing is bound.
    for (int32_t k = 0; material && k < 8 && material->slots[k].texture != 0xFFFFFFFFu; ++k) {
        name = resolve_texture_name(args, material->slots[k].texture);
        if (name == -1) name = 0;
    }
    if (name != 0) {
        cache_active_texture(0);
        cache_bind_texture_2d(uint32_t(name));
    }
    set_material_shader_params(material);
    bind_shader(g_settings.object_shader);
    if (!material) return;
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material->diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, material->ambient);
    glMaterialfv(GL_FRONT, GL_SPECULAR, material->specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, material->emission);
    set_material_lighting_params(material);
}
