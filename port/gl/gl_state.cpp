// Server state: every capability and value the GL state calls set. Each call stores into the
// context's attribute block and marks its attribute group; where the SDK device context has a
// matching pipeline field and a frame is running, the field is written at once so that the
// context's next state flush sends it to the device.
#include <cmath>
#include <cstring>

#include "gs/qel_gs_context.h"
#include "port/gl/gl_internal.h"
#include "port/gl/ktgl.h"
#include "sl/qel_sl_log.h"

namespace {


// Depth modes: code of the function | 1 without writes; each selects bits 0-5 of the
// depth-stencil descriptor (bit 0 depth enable, bit 1 write, bits 2-5 the comparison).
constexpr uint8_t kDepthBits[16] = {0x13, 0x11, 0x23, 0x20, 0x1F, 0x1D, 0x17, 0x15,
                                    0x0B, 0x09, 0x07, 0x05, 0x0F, 0x0D, 0x1B, 0x19};
// The code of GL_ALWAYS with the no-write bit, 2 | 1. Its entry 0x20 has the enable and write bits
// clear. Choosing GL_ALWAYS with the mask off arrives at the same mode, which draws the same: all
// pass and no depth is written.
constexpr uint32_t kDepthOff = 3;

// Device cull mode by front-face row and cull index (0 back, 1 front, 2 none).
constexpr uint32_t kCullModes[2][4] = {{3, 2, 1, 0}, {2, 3, 1, 0}};

// Null without a current context, in which case the setters do nothing. The block exists outside a
// frame too, so most values can be set there and are stored without touching the device.
KtglAttribBlock* block()
{
    KtglContext* gl = ktgl_current();
    return gl ? &gl->server.block : nullptr;
}

// Null without a context and also outside a frame; the device helpers return early then, and the
// value stays in the block alone.
qel::cgs_device_context* device()
{
    KtglContext* gl = ktgl_current();
    return gl ? gl->device_context : nullptr;
}

uint32_t depth_code(uint32_t func)
{
    // The codes are even so that bit 0 stays free for the no-write flag which depth_changed adds.
    // An unknown function is treated like GL_ALWAYS.
    switch (func) {
    case GL_LEQUAL: return 0;
    case GL_ALWAYS: return 2;
    case GL_GEQUAL: return 4;
    case GL_GREATER: return 6;
    case GL_LESS: return 8;
    case GL_NEVER: return 10;
    case GL_EQUAL: return 12;
    case GL_NOTEQUAL: return 14;
    default: return 2;
    }
}

uint8_t blend_factor(uint32_t f)
{
    // Factors without a code of their own end as 2, the code of GL_ONE, so a stored code is never
    // 0. The constant factors also call the break hook on the way.
    switch (f) {
    case GL_ZERO: return 1;
    case GL_ONE: return 2;
    case GL_SRC_COLOR: return 3;
    case GL_ONE_MINUS_SRC_COLOR: return 4;
    case GL_SRC_ALPHA: return 5;
    case GL_ONE_MINUS_SRC_ALPHA: return 6;
    case GL_DST_ALPHA: return 7;
    case GL_ONE_MINUS_DST_ALPHA: return 8;
    case GL_DST_COLOR: return 9;
    case GL_ONE_MINUS_DST_COLOR: return 10;
    case GL_SRC_ALPHA_SATURATE:
    case GL_CONSTANT_COLOR:
    case GL_ONE_MINUS_CONSTANT_COLOR:
    case GL_CONSTANT_ALPHA:
    case GL_ONE_MINUS_CONSTANT_ALPHA:
        // The device blend has no constant factors here.
        ktgl_break_hook();
        return 2;
    default: return 2;
    }
}

uint8_t blend_operation(uint32_t mode)
{
    // GL_FUNC_ADD has no case of its own: it takes the default 1, as does an unknown mode.
    switch (mode) {
    case GL_FUNC_SUBTRACT: return 2;
    case GL_FUNC_REVERSE_SUBTRACT: return 3;
    case GL_MIN: return 4;
    case GL_MAX: return 5;
    default: return 1;
    }
}

// The device blend from the stored codes while blending is on, off otherwise.
void device_blend(const KtglAttribBlock* b)
{
    qel::cgs_device_context* c = device();
    if (!c) return;
    c->dirty[0] |= 2;
    // The blend key also carries the colour write mask in bits 4 to 7, which glColorMask owns; the
    // masks below leave those four bits alone in both branches.
    uint64_t key = c->state.blend_key;
    if (b->blend) {
        // Per-target blend layouts cannot take one explicit setting.
        if ((key >> 57) & 3) qel::sl::check_failed(qel::sl::check_kind::ASSERT, kGsPrivatePath, 444);
        key = (key & ~uint64_t(0x00FFFFFFFFFFFF0F)) | 0xE;
        // Byte 1 takes the colour equation, byte 2 the alpha equation, bytes 3 to 6 the factors.
        // Adding with GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA has the codes 1, 1, 5, 6, 5, 6, so
        // bits 8 to 55 read 0x060506050101.
        for (uint32_t i = 0; i < 6; ++i) key |= uint64_t(b->blend_codes[i]) << (8 * (i + 1));
    } else {
        // The six bytes are reset only when the key held an explicit setting, marked by 0xE in the
        // low four bits. With another low value they are kept, and just the low bits are cleared.
        if ((key & 0xF) == 0xE) {
            key &= ~uint64_t(0x00FFFFFFFFFFFF00);
            for (uint32_t i = 0; i < 6; ++i) key |= uint64_t(0xF0) << (8 * (i + 1));
        }
        key &= ~uint64_t(0xF);
    }
    c->state.blend_key = key;
}

// Writes a depth mode to the device (the test is on): the bound depth target decides.
void device_depth_mode(uint32_t mode)
{
    qel::cgs_device_context* c = device();
    if (!c) return;
    c->dirty[0] |= 4;
    // Without a depth target the requested mode is replaced altogether. With a read-only target
    // the comparison stays and the no-write bit is added: mode 8 becomes 9.
    if (!(c->depth_flags & 0x170000)) mode = kDepthOff;
    else if (c->depth_flags & 0x100000) mode |= 1;
    c->state.depth_mode = mode;
    // Only bits 0 to 5 are replaced, so the rest of the descriptor stays as
    // device_depth_from_record last left it.
    c->state.depth_key = (c->state.depth_key & ~uint64_t(0x3F)) | kDepthBits[mode];
}

// The record's descriptor and mode onto the device with the depth-target rules: no depth
// target turns depth off, a read-only one drops the writes, and a target without stencil gets
// the SDK's stencil defaults (stencil off).
void device_depth_from_record(const KtglAttribBlock* b)
{
    qel::cgs_device_context* c = device();
    if (!c) return;
    // Works on copies: the rules for the bound target change what the device gets, while the
    // record keeps what the program asked for and can be applied again to another target.
    uint32_t low = b->depth_desc[0], high = b->depth_desc[1];
    uint32_t mode = b->depth_mode;
    if (!(c->depth_flags & 0x170000)) {
        low = (low & ~0x3Fu) | 0x20;
        mode = kDepthOff;
    } else if (c->depth_flags & 0x100000) {
        low &= ~0x2u;
    }
    if (!(c->depth_flags & 0x80000)) {
        // Bits 7 to 23 are replaced, with bit 7 left clear and bits 8 to 23 set. The depth bits 0
        // to 5 settled above survive, so this step does not disturb the earlier ones.
        low = (low & 0xFF00007Fu) | 0xFFFF00u;
        high = 0x81118111;
    }
    c->state.depth_key = uint64_t(high) << 32 | low;
    c->state.depth_mode = mode;
    c->dirty[0] |= 4;
}

void device_cull(const KtglAttribBlock* b, uint32_t cull_index)
{
    qel::cgs_device_context* c = device();
    if (!c) return;
    // Any mode other than GL_CCW takes the second row. The winding reaches the device through this
    // choice: the second row swaps the modes for back and front.
    const uint32_t row = b->front_face == GL_CCW ? 0 : 1;
    c->dirty[0] |= 1;
    c->state.raster_param[0] = row;
    c->state.raster_param[1] = cull_index;
    // The mode sits in bits 2 and 3. With GL_CCW and back faces culled, row 0 and index 0 give 3,
    // stored as 0xC; with the other winding the same index gives 2, stored as 0x8. The mask on the
    // index keeps the lookup inside the row.
    c->state.raster_key = (c->state.raster_key & ~uint64_t(0xC)) | uint64_t(kCullModes[row][cull_index & 3]) << 2;
}

uint32_t float_bits(float f)
{
    // Copying the bytes gives the bit pattern without breaking the aliasing rules, as a pointer
    // cast would.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

void device_polygon_offset(const KtglAttribBlock* b)
{
    qel::cgs_device_context* c = device();
    if (!c) return;
    // Both offset fields are cleared first, so with the capability off the key is left with no
    // offset at all.
    uint64_t key = c->state.raster_key & ~(uint64_t(0xFFFFFF) << 8) & ~(uint64_t(0xFFFF) << 48);
    if (b->polygon_offset_fill) {
        // The units lose their fraction towards zero, and the low 24 bits are stored in two's
        // complement: -1.5 becomes -1 and is stored as 0xFFFFFF.
        const int32_t bias = int32_t(b->polygon_offset_units);
        key |= uint64_t(uint32_t(bias) & 0xFFFFFF) << 8;
        // Only the upper half of the float's bits fits: a factor of 1.0, 0x3F800000, is stored as
        // 0x3F80, and finer mantissa bits are lost.
        key |= uint64_t(float_bits(b->polygon_offset_factor) >> 16) << 48;
    }
    c->state.raster_key = key;
    c->dirty[0] |= 1;
}

// A NaN fails both comparisons and comes back unchanged, so a caller that needs a number has to
// test for it first, as glClearColor does.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void copy4(float* dst, const float* src) { std::memcpy(dst, src, 16); }

void product(float* out, const float* a, const float* b)
{
    for (int i = 0; i < 4; ++i) out[i] = a[i] * b[i];
}

// Product kind k (0 ambient, 1 diffuse, 2 specular) of light l with both materials.
void light_products(KtglAttribBlock* b, uint32_t l, uint32_t k)
{
    KtglLight& light = b->lights[l];
    const float* light_value = k == 0 ? light.ambient : (k == 1 ? light.diffuse : light.specular);
    for (uint32_t face = 0; face < 2; ++face) {
        const KtglMaterial& m = b->materials[face];
        const float* material_value = k == 0 ? m.ambient : (k == 1 ? m.diffuse : m.specular);
        // Six products per light: 0 to 2 for the front material, 3 to 5 for the back one. The back
        // specular product is 3 * 1 + 2 = 5.
        product(light.products[3 * face + k], light_value, material_value);
    }
}

// A light value of kind k (0 ambient, 1 diffuse, 2 specular) stored with its products. The
// server-state reset writes the defaults into the block and then hands the block's own values
// to the setter to compute the products: a value given from its own storage is always
// multiplied again.
inline void store_light_value(KtglAttribBlock* b, uint32_t l, float* value, const float* v, uint32_t k)
{
    if (value != v && std::memcmp(value, v, 16) == 0) return;
    copy4(value, v);
    light_products(b, l, k);
}

const float* modelview_top()
{
    KtglContext* gl = ktgl_current();
    // Null when there is no context or the stack has no top; light then stores positions and
    // directions as they are given.
    return gl && gl->matrices.stacks[0].top ? gl->matrices.stacks[0].top : nullptr;
}

// Fog and point parameters read their value block as words: floats where the parameter is a
// float, integers where it is one.
float word_as_float(const void* words)
{
    float f;
    std::memcpy(&f, words, 4);
    return f;
}
int32_t word_as_int(const void* words)
{
    int32_t i;
    std::memcpy(&i, words, 4);
    return i;
}

void fog(uint32_t pname, const void* params)
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    KtglAttribBlock* b = &gl->server.block;
    // The marks are set before the parameters are looked at, so a null pointer or an unknown name
    // still counts as a change.
    b->changed |= GL_FOG_BIT;
    gl->programs.fog_changed[0] = gl->programs.fog_changed[1] = 1;
    if (!params) return;
    switch (pname) {
    case GL_FOG_INDEX: b->fog_index = float(word_as_int(params)); break;
    case GL_FOG_DENSITY: b->fog_density = word_as_float(params); break;
    case GL_FOG_START:
    case GL_FOG_END: {
        (pname == GL_FOG_START ? b->fog_start : b->fog_end) = word_as_float(params);
        const float range = b->fog_end - b->fog_start;
        // A range close to zero gives scale 0 instead of a division by zero. Start 10 and end 60
        // give 1 / 50 = 0.02. Both names recompute it, so the order in which start and end are set
        // does not matter.
        b->fog_scale = std::fabs(range) < 5e-6f ? 0.0f : 1.0f / range;
        break;
    }
    case GL_FOG_MODE: b->fog_mode = uint32_t(word_as_int(params)); break;
    // Four words are read, so the caller's array must hold a whole colour.
    case GL_FOG_COLOR: std::memcpy(b->fog_color, params, 16); break;
    default: break;
    }
}

void point_parameter(uint32_t pname, const void* params)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->changed |= GL_POINT_BIT;
    if (!params) return;
    switch (pname) {
    case GL_POINT_SIZE_MIN:
    case GL_POINT_SIZE_MAX:
    case GL_POINT_FADE_THRESHOLD_SIZE: {
        const float v = word_as_float(params);
        // A negative size is ignored and the earlier value stays, although the point group has
        // already been marked.
        if (v < 0.0f) break;
        (pname == GL_POINT_SIZE_MIN ? b->point_size_min : pname == GL_POINT_SIZE_MAX ? b->point_size_max : b->point_fade) = v;
        break;
    }
    case GL_POINT_DISTANCE_ATTENUATION: std::memcpy(b->point_attenuation, params, 12); break;
    case GL_POINT_SPRITE_COORD_ORIGIN: {
        const uint32_t v = uint32_t(word_as_int(params));
        // Only the two known origins are stored; another value leaves the earlier one in place.
        if (v == GL_LOWER_LEFT || v == GL_UPPER_LEFT) b->point_origin = v;
        break;
    }
    case GL_POINT_SPRITE_R_MODE_NV: {
        const uint32_t v = uint32_t(word_as_int(params));
        if (v == 0 || v == GL_S || v == GL_R) b->point_r_mode = v;
        break;
    }
    default: break;
    }
}

void light(uint32_t id, uint32_t pname, const float* v)
{
    KtglContext* gl = ktgl_current();
    // The id is checked before it becomes an index, since eight lights exist and the subtraction
    // below would wrap for a smaller id.
    if (!gl || id < GL_LIGHT0 || id > GL_LIGHT7) return;
    const uint32_t l = id - GL_LIGHT0;
    KtglAttribBlock* b = &gl->server.block;
    KtglLight& li = b->lights[l];
    b->changed |= GL_LIGHTING_BIT;
    // Both flags of this light are raised even when the pointer is null or the bits turn out to be
    // the same.
    gl->programs.light_changed[l][0] = gl->programs.light_changed[l][1] = 1;
    if (!v) return;
    switch (pname) {
    // The products of a kind are the light's and the materials' values multiplied, and every
    // store into either that changes its bits recomputes them: while the light's value keeps
    // its bits the products already hold what a recomputation would give.
    case GL_AMBIENT: store_light_value(b, l, li.ambient, v, 0); break;
    case GL_DIFFUSE: store_light_value(b, l, li.diffuse, v, 1); break;
    case GL_SPECULAR: store_light_value(b, l, li.specular, v, 2); break;
    case GL_POSITION: {
        // The modelview matrix of this moment is applied and just the result is kept, so later
        // matrix changes do not move the light. With a translation of (0, 0, -5) in elements 12 to
        // 14, the point (1, 2, 3, 1) is stored as (1, 2, -2, 1).
        const float* m = modelview_top();
        if (v[3] != 0.0f && m) {
            // A point light moves into eye space; a directional one is kept as given.
            for (int i = 0; i < 3; ++i) li.position[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i];
        } else {
            for (int i = 0; i < 3; ++i) li.position[i] = v[i];
        }
        // The fourth value is stored as given, so a zero still tells a directional light from a
        // point light.
        li.position[3] = v[3];
        break;
    }
    case GL_SPOT_DIRECTION: {
        const float* m = modelview_top();
        // Elements 12 to 14 are left out, as a direction must turn with the matrix but not shift
        // with its translation.
        for (int i = 0; i < 3; ++i)
            li.spot_direction[i] = m ? m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] : v[i];
        break;
    }
    case GL_SPOT_EXPONENT: li.spot_exponent = v[0]; break;
    case GL_CONSTANT_ATTENUATION: li.attenuation[0] = v[0]; break;
    case GL_LINEAR_ATTENUATION: li.attenuation[1] = v[0]; break;
    case GL_QUADRATIC_ATTENUATION: li.attenuation[2] = v[0]; break;
    // The angle comes in degrees and is stored as its cosine: 60 gives about 0.5 and 180 gives -1.
    case GL_SPOT_CUTOFF: li.spot_cos_cutoff = std::cos(v[0] * 0.017453292f); break;
    default: break;
    }
}

void material(uint32_t face, uint32_t pname, const float* v)
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    KtglAttribBlock* b = &gl->server.block;
    b->changed |= GL_LIGHTING_BIT;
    gl->programs.material_changed[0] = gl->programs.material_changed[1] = 1;
    const bool front = face == GL_FRONT || face == GL_FRONT_AND_BACK;
    const bool back = face == GL_BACK || face == GL_FRONT_AND_BACK;
    // An unknown face or a null pointer ends here, after the marks were set but before a value is
    // written.
    if ((!front && !back) || !v) return;
    // One flag serves both faces: if either one changed, the products of that kind are computed
    // again for both, since light_products handles the two together.
    bool changed = false;
    for (uint32_t f = 0; f < 2; ++f) {
        if (!(f == 0 ? front : back)) continue;
        KtglMaterial& m = b->materials[f];
        float* value = nullptr;
        switch (pname) {
        case GL_AMBIENT: value = m.ambient; break;
        case GL_DIFFUSE: value = m.diffuse; break;
        case GL_SPECULAR: value = m.specular; break;
        // Emission is written directly and leaves the flag alone, because no light product
        // contains it. The same holds for shininess.
        case GL_EMISSION: copy4(m.emission, v); break;
        case GL_SHININESS:
            // The single value is repeated in each element of the array.
            for (float& s : m.shininess) std::memcpy(&s, v, 4);
            break;
        default: break;
        }
        // The bits are compared, not the numbers, so 0.0 and -0.0 count as different and lead to a
        // new computation.
        if (value && std::memcmp(value, v, 16) != 0) {
            copy4(value, v);
            changed = true;
        }
    }
    // The products of a kind are the light's and the materials' values multiplied, and every
    // store into either recomputes them; while the material values keep their bits the
    // products already hold what a recomputation would give.
    const uint32_t kind = pname == GL_AMBIENT ? 0 : pname == GL_DIFFUSE ? 1 : pname == GL_SPECULAR ? 2 : 3;
    if (kind < 3 && changed)
        for (uint32_t l = 0; l < 8; ++l) light_products(b, l, kind);
}

// The byte of a capability in the block, or null.
uint8_t* capability_byte(KtglContext* gl, uint32_t cap)
{
    KtglAttribBlock* b = &gl->server.block;
    switch (cap) {
    case GL_CULL_FACE: return &b->cull_face;
    case GL_LIGHTING: return &b->lighting;
    case GL_COLOR_MATERIAL: return &b->color_material;
    case GL_FOG: return &b->fog;
    case GL_DEPTH_TEST: return &b->depth_test;
    case GL_NORMALIZE: return &b->normalize;
    case GL_ALPHA_TEST: return &b->alpha_test;
    case GL_DITHER: return &b->dither;
    case GL_BLEND: return &b->blend;
    case GL_COLOR_LOGIC_OP: return &b->color_logic_op;
    case GL_SCISSOR_TEST: return &b->scissor_test;
    case GL_POLYGON_OFFSET_FILL: return &b->polygon_offset_fill;
    case GL_POINT_SPRITE: return &b->point_sprite;
    // These two switches live in the server state beside the attribute block, not inside it.
    case GL_VERTEX_PROGRAM_ARB: return &gl->server.vertex_program_enabled;
    case GL_FRAGMENT_PROGRAM_ARB: return &gl->server.fragment_program_enabled;
    default:
        if (cap >= GL_LIGHT0 && cap <= GL_LIGHT7) return &b->lights[cap - GL_LIGHT0].enabled;
        // Null covers the texture targets and unknown capabilities: capability then stores
        // nothing, and glIsEnabled answers 0.
        return nullptr;
    }
}

// A capability's byte (capability_byte), then the groups its change marks and its device
// effect. The texture targets keep no byte: a change marks their groups only.
void capability(uint32_t cap, bool on)
{
    KtglContext* gl = ktgl_current();
    // Outside a frame the switch does nothing at all.
    if (!gl || !gl->device_context) return;
    KtglAttribBlock* b = &gl->server.block;
    uint8_t* byte = capability_byte(gl, cap);
    // The byte has to be written before the switch, because device_blend and device_polygon_offset
    // read it back from the block to choose between on and off.
    if (byte) *byte = on ? 1 : 0;
    const auto mark = [b](uint32_t group) { b->changed |= GL_ENABLE_BIT | group; };
    switch (cap) {
    case GL_CULL_FACE:
        mark(GL_POLYGON_BIT);
        // Enabling uses the cull mode and front face stored so far, which is how a glCullFace made
        // while culling was off takes effect. Disabling passes index 2, which maps to the same
        // device mode in both rows.
        device_cull(b, on ? (b->cull_mode == GL_BACK ? 0 : 1) : 2);
        return;
    case GL_LIGHTING:
    case GL_COLOR_MATERIAL: mark(GL_LIGHTING_BIT); return;
    case GL_FOG: mark(GL_FOG_BIT); return;
    case GL_DEPTH_TEST:
        mark(GL_DEPTH_BUFFER_BIT);
        if (on) {
            // Function and mask changes made while the test was off reached only the record, so
            // the whole descriptor is taken from there.
            device_depth_from_record(b);
        } else {
            qel::cgs_device_context* c = gl->device_context;
            c->dirty[0] |= 4;
            c->state.depth_mode = kDepthOff;
            // Only the device is switched off. The record keeps its function and mask for the next
            // time the test is enabled.
            c->state.depth_key = (c->state.depth_key & ~uint64_t(0x3F)) | kDepthBits[kDepthOff];
        }
        return;
    case GL_NORMALIZE: mark(GL_TRANSFORM_BIT); return;
    case GL_ALPHA_TEST:
        mark(GL_COLOR_BUFFER_BIT);
        // The stored function and reference go along, so values set with glAlphaFunc while the
        // test was off apply now.
        ktgl_set_alpha_test(on, b->alpha_func, b->alpha_ref);
        return;
    case GL_DITHER:
    case GL_COLOR_LOGIC_OP: mark(GL_COLOR_BUFFER_BIT); return;
    case GL_BLEND:
        mark(GL_COLOR_BUFFER_BIT);
        device_blend(b);
        return;
    case GL_SCISSOR_TEST: mark(GL_SCISSOR_BIT); return;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_3D:
    case GL_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_RECTANGLE_ARB: mark(GL_TEXTURE_BIT); return;
    case GL_POLYGON_OFFSET_FILL:
        mark(GL_POLYGON_BIT);
        device_polygon_offset(b);
        return;
    case GL_POINT_SPRITE: mark(GL_POINT_BIT); return;
    default:
        if (cap >= GL_LIGHT0 && cap <= GL_LIGHT7) mark(GL_LIGHTING_BIT);
        return;
    }
}

void depth_changed(KtglAttribBlock* b)
{
    b->changed |= GL_DEPTH_BUFFER_BIT;
    // GL_LESS with the mask off gives 8 | 1 = 9, so the descriptor gets 0x09: bit 0 is set and bit
    // 1 clear, meaning the test runs without writes. With the mask on, mode 8 gives 0x0B.
    const uint32_t mode = depth_code(b->depth_func) | (b->depth_mask ? 0u : 1u);
    b->depth_mode = mode;
    b->depth_desc[0] = (b->depth_desc[0] & ~0x3Fu) | kDepthBits[mode];
    // While the test is off the device must stay at kDepthOff, so just the record is updated;
    // enabling the test later applies it.
    if (b->depth_test) device_depth_mode(mode);
}

}  // namespace

// ---- capabilities and queries ----

void glEnable(uint32_t cap) { capability(cap, true); }
void glDisable(uint32_t cap) { capability(cap, false); }

uint8_t glIsEnabled(uint32_t cap)
{
    KtglContext* gl = ktgl_current();
    const uint8_t* byte = gl ? capability_byte(gl, cap) : nullptr;
    return byte ? *byte : 0;
}

void glGetBooleanv(uint32_t name, uint8_t* out)
{
    // The answer comes from glIsEnabled, so this covers capabilities only. One byte is written,
    // and a name that is no capability gives 0.
    if (out) *out = glIsEnabled(name);
}

void glGetIntegerv(uint32_t name, int32_t* out)
{
    KtglContext* gl = ktgl_current();
    if (!out || !gl) return;
    const KtglAttribBlock* b = &gl->server.block;
    // A buffer's name is its position in the record array plus one, so the first record is 1 and 0
    // remains for nothing bound. Textures carry their name in the record instead.
    const auto buffer_name = [gl](const KtglBuffer* r) { return r ? int32_t(r - gl->buffers.records) + 1 : 0; };
    const auto texture_name = [](const KtglTexture* t) { return t ? int32_t(t->name) : 0; };
    switch (name) {
    case GL_CULL_FACE_MODE: *out = int32_t(b->cull_mode); break;
    case GL_FRONT_FACE: *out = int32_t(b->front_face); break;
    // Four integers are written here, as for the colour mask below, so the caller's array needs
    // room for them.
    case GL_VIEWPORT: std::memcpy(out, b->viewport, 16); break;
    case GL_BLEND_DST:
    case GL_BLEND_DST_RGB: *out = int32_t(b->blend_dst_rgb); break;
    case GL_BLEND_SRC:
    case GL_BLEND_SRC_RGB: *out = int32_t(b->blend_src_rgb); break;
    case GL_BLEND_DST_ALPHA: *out = int32_t(b->blend_dst_alpha); break;
    case GL_BLEND_SRC_ALPHA: *out = int32_t(b->blend_src_alpha); break;
    case GL_COLOR_WRITEMASK:
        for (int i = 0; i < 4; ++i) out[i] = b->color_mask[i];
        break;
    case GL_TEXTURE_BINDING_2D: *out = texture_name(gl->textures.current[KTGL_SLOT_2D]); break;
    case GL_TEXTURE_BINDING_CUBE_MAP: *out = texture_name(gl->textures.current[KTGL_SLOT_CUBE]); break;
    case GL_ACTIVE_TEXTURE: *out = int32_t(GL_TEXTURE0 + gl->textures.active_unit); break;
    case GL_ARRAY_BUFFER_BINDING: *out = buffer_name(gl->buffers.bound[KTGL_BIND_ARRAY]); break;
    case GL_ELEMENT_ARRAY_BUFFER_BINDING: *out = buffer_name(gl->buffers.bound[KTGL_BIND_ELEMENT]); break;
    // An unknown name is logged, and the output keeps whatever it held before.
    default: qel::sl::print("FIXME:glGetIntegerv:%d under construction\n", int(name)); break;
    }
}

void glGetFloatv(uint32_t name, float* out)
{
    KtglContext* gl = ktgl_current();
    if (!out || !gl) return;
    const KtglAttribBlock* b = &gl->server.block;
    const KtglMatrixStack* stacks = gl->matrices.stacks;
    const float* m = nullptr;
    bool transpose = false;
    switch (name) {
    // The transposed names set the flag and fall through, so both forms share the same choice of
    // matrix.
    case GL_TRANSPOSE_MODELVIEW_MATRIX: transpose = true; [[fallthrough]];
    case GL_MODELVIEW_MATRIX: m = stacks[0].top; break;
    case GL_TRANSPOSE_PROJECTION_MATRIX: transpose = true; [[fallthrough]];
    case GL_PROJECTION_MATRIX: m = stacks[1].top; break;
    case GL_TRANSPOSE_TEXTURE_MATRIX: transpose = true; [[fallthrough]];
    // The texture stacks start at index 3, one for each unit; with unit 2 active this reads stack
    // 5.
    case GL_TEXTURE_MATRIX: m = stacks[3 + gl->textures.active_unit].top; break;
    case GL_CURRENT_MATRIX_ARB: m = gl->matrices.current ? gl->matrices.current->top : nullptr; break;
    case GL_COLOR_CLEAR_VALUE: copy4(out, b->clear_color); return;
    case GL_POLYGON_OFFSET_UNITS: *out = b->polygon_offset_units; return;
    case GL_POLYGON_OFFSET_FACTOR: *out = b->polygon_offset_factor; return;
    default: qel::sl::print("FIXME:glGetFloatv:%d under construction\n", int(name)); return;
    }
    // A stack without a top leaves the output untouched.
    if (!m) return;
    if (!transpose) {
        std::memcpy(out, m, 64);
        return;
    }
    // Swaps rows and columns: for i = 1 the source index is 1 * 4 + 0 = 4, and for i = 4 it is 0 *
    // 4 + 1 = 1.
    for (int i = 0; i < 16; ++i) out[i] = m[(i & 3) * 4 + (i >> 2)];
}

void glGetMaterialfv(uint32_t face, uint32_t pname, float* out)
{
    const KtglAttribBlock* b = block();
    // One face at a time: GL_FRONT_AND_BACK is refused, since the two materials may differ.
    if (!b || !out || (face != GL_FRONT && face != GL_BACK)) return;
    const KtglMaterial& m = b->materials[face == GL_FRONT ? 0 : 1];
    switch (pname) {
    case GL_AMBIENT: copy4(out, m.ambient); break;
    case GL_DIFFUSE: copy4(out, m.diffuse); break;
    case GL_SPECULAR: copy4(out, m.specular); break;
    case GL_EMISSION: copy4(out, m.emission); break;
    case GL_SHININESS: copy4(out, m.shininess); break;
    default: break;
    }
}

// ---- colour buffer ----

void glAlphaFunc(uint32_t func, float ref)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->alpha_func = func;
    b->alpha_ref = ref;
    b->changed |= GL_COLOR_BUFFER_BIT;
    // Passed on even while the test is off, with the current switch, so the call never turns the
    // test on by itself.
    ktgl_set_alpha_test(b->alpha_test != 0, func, ref);
}

void glBlendColor(float r, float g, float bl, float a)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    const float v[4] = {r, g, bl, a};
    // Stored and marked only. The constant factors that would use this colour have no device code
    // in blend_factor.
    copy4(b->blend_color, v);
    b->changed |= GL_COLOR_BUFFER_BIT;
}

void glBlendEquationSeparate(uint32_t rgb, uint32_t alpha)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->blend_eq_rgb = rgb;
    b->blend_eq_alpha = alpha;
    // Codes 0 and 1 belong to the equations and 2 to 5 to the factors set in glBlendFuncSeparate.
    // device_blend packs them by position, so the order must agree in all three places.
    b->blend_codes[0] = blend_operation(rgb);
    b->blend_codes[1] = blend_operation(alpha);
    b->changed |= GL_COLOR_BUFFER_BIT;
    // Called with blending off as well; device_blend then leaves the device blend off, and the
    // codes wait in the block until GL_BLEND is enabled.
    device_blend(b);
}

void glBlendEquation(uint32_t mode) { glBlendEquationSeparate(mode, mode); }

void glBlendFuncSeparate(uint32_t src_rgb, uint32_t dst_rgb, uint32_t src_alpha, uint32_t dst_alpha)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->blend_src_rgb = src_rgb;
    b->blend_dst_rgb = dst_rgb;
    b->blend_src_alpha = src_alpha;
    b->blend_dst_alpha = dst_alpha;
    // The GL names are kept for glGetIntegerv and the codes for the device, so the two sets have
    // to be updated together.
    b->blend_codes[2] = blend_factor(src_rgb);
    b->blend_codes[3] = blend_factor(dst_rgb);
    b->blend_codes[4] = blend_factor(src_alpha);
    b->blend_codes[5] = blend_factor(dst_alpha);
    b->changed |= GL_COLOR_BUFFER_BIT;
    device_blend(b);
}

void glBlendFunc(uint32_t source, uint32_t destination) { glBlendFuncSeparate(source, destination, source, destination); }

void glClearColor(float r, float g, float bl, float a)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    const float v[4] = {r, g, bl, a};
    // Each channel clamped to 0..1; a NaN becomes 1.
    for (int i = 0; i < 4; ++i) b->clear_color[i] = std::isnan(v[i]) ? 1.0f : clamp01(v[i]);
    b->changed |= GL_COLOR_BUFFER_BIT;
}

void glColorMask(bool r, bool g, bool bl, bool a)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->color_mask[0] = r;
    b->color_mask[1] = g;
    b->color_mask[2] = bl;
    b->color_mask[3] = a;
    b->changed |= GL_COLOR_BUFFER_BIT;
    if (qel::cgs_device_context* c = device()) {
        // Red is bit 0 and alpha bit 3, placed at bits 4 to 7 of the blend key. Red and alpha
        // alone give 9, stored as 0x90. The blend settings in the other bits stay as they are.
        const uint64_t mask = (r ? 1u : 0u) | (g ? 2u : 0u) | (bl ? 4u : 0u) | (a ? 8u : 0u);
        c->state.blend_key = (c->state.blend_key & ~uint64_t(0xF0)) | mask << 4;
        c->dirty[0] |= 2;
    }
}

void glLogicOp(uint32_t op)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->logic_op = op;
    b->changed |= GL_COLOR_BUFFER_BIT;
}

// ---- clear values ----

void glClearDepth(double depth) { glClearDepthf(float(depth)); }

void glClearDepthf(float depth)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->depth_clear = depth;
    b->changed |= GL_DEPTH_BUFFER_BIT;
}

void glClearStencil(int32_t s)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->stencil_clear = s;
    b->changed |= GL_STENCIL_BUFFER_BIT;
}

// ---- polygons ----

void glCullFace(uint32_t mode)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->cull_mode = mode;
    b->changed |= GL_POLYGON_BIT;
    // With culling off the mode is just stored; writing it to the device now would switch culling
    // on.
    if (b->cull_face) device_cull(b, mode == GL_BACK ? 0 : 1);
}

void glFrontFace(uint32_t mode)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->front_face = mode;
    b->changed |= GL_POLYGON_BIT;
    // The device cull mode depends on the winding as well, so it has to be derived again when the
    // front face changes.
    if (b->cull_face) device_cull(b, b->cull_mode == GL_BACK ? 0 : 1);
}

void glPolygonMode(uint32_t face, uint32_t mode)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) b->polygon_mode[0] = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) b->polygon_mode[1] = mode;
    b->changed |= GL_POLYGON_BIT;
    qel::cgs_device_context* c = device();
    if (!c) return;
    // The device has a single fill mode for both faces, so the last call decides it whichever face
    // it names. The block still records the faces separately.
    uint32_t fill = 3;
    if (mode == GL_LINE) fill = 2;
    else if (mode == GL_POINT) ktgl_break_hook();  // no point fill on the device
    c->state.raster_key = (c->state.raster_key & ~uint64_t(3)) | fill;
    c->dirty[0] |= 1;
}

void glPolygonOffset(float factor, float units)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->polygon_offset_factor = factor;
    b->polygon_offset_units = units;
    b->changed |= GL_POLYGON_BIT;
    // The capability is checked inside: while it is off, this call writes an empty offset.
    device_polygon_offset(b);
}

// ---- depth ----

void glDepthFunc(uint32_t func)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->depth_func = func;
    depth_changed(b);
}

void glDepthMask(bool on)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->depth_mask = on ? 1 : 0;
    depth_changed(b);
}

void glDepthRangef(float near_value, float far_value)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    // Only the record and its group mark change here; no device field is written.
    b->depth_range[0] = clamp01(near_value);
    b->depth_range[1] = clamp01(far_value);
    b->changed |= GL_VIEWPORT_BIT;
}

void glDepthRange(double near_value, double far_value) { glDepthRangef(float(near_value), float(far_value)); }

void ktgl_rederive_depth_stencil()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    // Outside a frame the device step is skipped, but the programs and all 32 texture unit bits
    // are still marked for the next flush.
    if (gl->device_context) device_depth_from_record(&gl->server.block);
    ktgl_mark_programs_dirty();
    gl->textures.dirty_units = 0xFFFFFFFFu;
}

// ---- fog, lights, materials, points, lines ----

void glFogf(uint32_t pname, float param) { fog(pname, KtglParamBlock(param).words); }
// The float and the integer array forms pass the same untyped words on; fog decides by the
// parameter name how to read them.
void glFogfv(uint32_t pname, const float* params) { fog(pname, params); }
void glFogi(uint32_t pname, int32_t param) { fog(pname, KtglParamBlock(param).words); }
void glFogiv(uint32_t pname, const int32_t* params) { fog(pname, params); }

void glLightf(uint32_t id, uint32_t pname, float param) { light(id, pname, KtglParamBlock(param).words); }
void glLightfv(uint32_t id, uint32_t pname, const float* params) { light(id, pname, params); }

void glLightModelfv(uint32_t pname, const float* params)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->changed |= GL_LIGHTING_BIT;
    // Ambient is the one light model value kept. Other names just mark the lighting group.
    if (pname == GL_LIGHT_MODEL_AMBIENT && params) copy4(b->light_model_ambient, params);
}

void glLightModelf(uint32_t pname, float param)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->changed |= GL_LIGHTING_BIT;
    // One value for a colour: it goes to red, green and blue; alpha is kept.
    if (pname == GL_LIGHT_MODEL_AMBIENT)
        for (int i = 0; i < 3; ++i) b->light_model_ambient[i] = param;
}

void glMaterialf(uint32_t face, uint32_t pname, float param) { material(face, pname, KtglParamBlock(param).words); }
void glMaterialfv(uint32_t face, uint32_t pname, const float* params) { material(face, pname, params); }

void glShadeModel(uint32_t mode)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->shade_model = mode;
    b->changed |= GL_LIGHTING_BIT;
}

void glLineWidth(float width)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->line_width = width;
    b->changed |= GL_LINE_BIT;
}

void glPointSize(float size)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    b->point_size = size;
    b->changed |= GL_POINT_BIT;
}

void glPointParameterf(uint32_t pname, float value) { point_parameter(pname, KtglParamBlock(value).words); }
void glPointParameterfv(uint32_t pname, const float* values) { point_parameter(pname, values); }
void glPointParameteri(uint32_t pname, int32_t value) { point_parameter(pname, KtglParamBlock(value).words); }
void glPointParameteriv(uint32_t pname, const int32_t* values) { point_parameter(pname, values); }

// ---- viewport and scissor ----

void glViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    const int32_t v[4] = {x, y, width, height};
    std::memcpy(b->viewport, v, 16);
    b->changed |= GL_VIEWPORT_BIT;
    qel::cgs_device_context* c = device();
    // An empty or negative size is recorded and marked but not passed to the device, which keeps
    // its earlier viewport.
    if (!c || width <= 0 || height <= 0) return;
    // The device call takes edges, not sizes: x 10, y 20, width 100 and height 50 become 10, 20,
    // 110, 70.
    const int32_t rect[1][4] = {{x, y, x + width, y + height}};
    int32_t scissor[1][4];
    // set_viewport takes viewport and scissor together, so the current scissor is read out and
    // handed back to keep it unchanged.
    std::memcpy(scissor[0], c->scissors[0], 16);
    qel::cgs_device_context::set_viewport(c, rect, scissor, nullptr, 1);
}

void glScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    KtglAttribBlock* b = block();
    if (!b) return;
    const int32_t v[4] = {x, y, width, height};
    std::memcpy(b->scissor, v, 16);
    b->changed |= GL_SCISSOR_BIT;
    qel::cgs_device_context* c = device();
    if (!c) return;
    int32_t view[1][4];
    // The mirror of glViewport: here the device's current viewport is handed back so that only the
    // scissor changes.
    std::memcpy(view[0], c->viewports[0], 16);
    const int32_t rect[1][4] = {{x, y, x + width, y + height}};
    qel::cgs_device_context::set_viewport(c, view, rect, nullptr, 1);
}

// ---- calls without effect ----

void glStencilFunc(uint32_t, int32_t, uint32_t) {}
// The stencil calls drop their arguments, so they neither change the stored descriptor nor mark an
// attribute group.
void glStencilFuncSeparate(uint32_t, uint32_t, int32_t, uint32_t) {}
void glStencilMask(uint32_t) {}
void glStencilMaskSeparate(uint32_t, uint32_t) {}
void glStencilOp(uint32_t, uint32_t, uint32_t) {}
void glStencilOpSeparate(uint32_t, uint32_t, uint32_t, uint32_t) {}
void ktgl_state_noop(int32_t) {}
