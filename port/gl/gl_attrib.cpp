// Attribute stacks: glPushAttrib/glPopAttrib over the server state's attribute block and
// glPushClientAttrib/glPopClientAttrib over the client arrays, 16 levels each. A pop restores
// the groups changed since its push through the same setters the GL calls use, so every
// device and program side effect happens again; the server-state reset runs the same restores.
#include <cstring>

#include "port/gl/gl_internal.h"
#include "port/gl/ktgl.h"

namespace {

// Group bits in the order the pop restores them.
constexpr uint32_t kRestoreOrder[] = {GL_ENABLE_BIT,     GL_POINT_BIT,   GL_LINE_BIT,           GL_POLYGON_BIT,
                                      GL_LIGHTING_BIT,   GL_FOG_BIT,     GL_DEPTH_BUFFER_BIT,   GL_STENCIL_BUFFER_BIT,
                                      GL_VIEWPORT_BIT,   GL_TRANSFORM_BIT, GL_COLOR_BUFFER_BIT, GL_SCISSOR_BIT};

// Takes both sides by reference, so an array keeps its full type and one call copies all of it:
// for lights, sizeof(T) covers all 8 lights, not a pointer. Both sides must have the same type,
// which makes a mismatched field pair a compile error. The bytes are copied raw, so the fields
// have to be trivially copyable.
template <class T>
void take(T& dst, const T& src)
{
    std::memcpy(static_cast<void*>(&dst), static_cast<const void*>(&src), sizeof(T));
}

// Copies the fields of one group from src into dst.
void copy_group(KtglAttribBlock& d, const KtglAttribBlock& s, uint32_t bit)
{
    // Handles exactly one bit per call; a mask of two bits would match no case and copy nothing,
    // so glPushAttrib splits its mask first. Some fields belong to two groups, such as depth_test,
    // which is in the enable group and the depth group, so that either group can be saved on its
    // own.
    switch (bit) {
    case GL_ENABLE_BIT:
        take(d.alpha_test, s.alpha_test);
        take(d.blend, s.blend);
        take(d.dither, s.dither);
        take(d.color_logic_op, s.color_logic_op);
        take(d.depth_test, s.depth_test);
        take(d.cull_face, s.cull_face);
        take(d.polygon_offset_fill, s.polygon_offset_fill);
        // Only the on/off switch of each light belongs to the enable group; the lighting group
        // copies the whole light records.
        for (int i = 0; i < 8; ++i) take(d.lights[i].enabled, s.lights[i].enabled);
        take(d.lighting, s.lighting);
        take(d.color_material, s.color_material);
        take(d.point_sprite, s.point_sprite);
        take(d.scissor_test, s.scissor_test);
        take(d.normalize, s.normalize);
        take(d.fog, s.fog);
        break;
    case GL_POINT_BIT:
        take(d.point_size, s.point_size);
        take(d.point_attenuation, s.point_attenuation);
        take(d.point_size_min, s.point_size_min);
        take(d.point_size_max, s.point_size_max);
        take(d.point_fade, s.point_fade);
        take(d.point_sprite, s.point_sprite);
        take(d.coord_replace, s.coord_replace);
        take(d.point_r_mode, s.point_r_mode);
        take(d.point_origin, s.point_origin);
        break;
    case GL_LINE_BIT: take(d.line_width, s.line_width); break;
    case GL_POLYGON_BIT:
        take(d.front_face, s.front_face);
        take(d.polygon_mode, s.polygon_mode);
        take(d.cull_face, s.cull_face);
        take(d.cull_mode, s.cull_mode);
        take(d.polygon_offset_fill, s.polygon_offset_fill);
        take(d.polygon_offset_factor, s.polygon_offset_factor);
        take(d.polygon_offset_units, s.polygon_offset_units);
        break;
    case GL_LIGHTING_BIT:
        take(d.lights, s.lights);
        take(d.light_model_ambient, s.light_model_ambient);
        take(d.materials, s.materials);
        take(d.lighting, s.lighting);
        take(d.shade_model, s.shade_model);
        take(d.color_material, s.color_material);
        take(d.color_material_face, s.color_material_face);
        take(d.color_material_param, s.color_material_param);
        break;
    case GL_FOG_BIT:
        take(d.fog, s.fog);
        take(d.fog_color, s.fog_color);
        take(d.fog_density, s.fog_density);
        take(d.fog_start, s.fog_start);
        take(d.fog_end, s.fog_end);
        take(d.fog_scale, s.fog_scale);
        take(d.fog_index, s.fog_index);
        take(d.fog_mode, s.fog_mode);
        break;
    case GL_DEPTH_BUFFER_BIT:
        take(d.depth_func, s.depth_func);
        take(d.depth_clear, s.depth_clear);
        take(d.depth_test, s.depth_test);
        take(d.depth_mask, s.depth_mask);
        take(d.depth_spare, s.depth_spare);
        take(d.depth_desc, s.depth_desc);
        take(d.depth_mode, s.depth_mode);
        break;
    case GL_STENCIL_BUFFER_BIT: take(d.stencil_clear, s.stencil_clear); break;
    case GL_VIEWPORT_BIT:
        take(d.viewport, s.viewport);
        take(d.depth_range, s.depth_range);
        break;
    case GL_TRANSFORM_BIT:
        take(d.matrix_mode, s.matrix_mode);
        take(d.normalize, s.normalize);
        break;
    case GL_COLOR_BUFFER_BIT:
        take(d.clear_color, s.clear_color);
        take(d.color_mask, s.color_mask);
        take(d.alpha_test, s.alpha_test);
        take(d.alpha_func, s.alpha_func);
        take(d.alpha_ref, s.alpha_ref);
        take(d.logic_op, s.logic_op);
        take(d.color_logic_op, s.color_logic_op);
        take(d.dither, s.dither);
        take(d.color_spare, s.color_spare);
        take(d.blend, s.blend);
        take(d.blend_color, s.blend_color);
        take(d.blend_src_rgb, s.blend_src_rgb);
        take(d.blend_eq_rgb, s.blend_eq_rgb);
        take(d.blend_dst_rgb, s.blend_dst_rgb);
        take(d.blend_src_alpha, s.blend_src_alpha);
        take(d.blend_eq_alpha, s.blend_eq_alpha);
        take(d.blend_dst_alpha, s.blend_dst_alpha);
        take(d.blend_codes, s.blend_codes);
        break;
    case GL_TEXTURE_BIT: take(d.texture_word, s.texture_word); break;
    case GL_SCISSOR_BIT:
        take(d.scissor_test, s.scissor_test);
        take(d.scissor, s.scissor);
        break;
    default: break;
    }
}

// Turns a stored switch byte back into a GL call; any value other than 0 means on.
void enable(uint32_t cap, uint8_t on)
{
    if (on) glEnable(cap);
    else glDisable(cap);
}

// The spare bytes go to operations without effect.
void spare_byte(uint8_t) {}

// Restores one group from the record r through the setters.
void restore_group(const KtglAttribBlock& r, uint32_t bit)
{
    switch (bit) {
    case GL_ENABLE_BIT:
        enable(GL_ALPHA_TEST, r.alpha_test);
        enable(GL_BLEND, r.blend);
        enable(GL_DITHER, r.dither);
        enable(GL_COLOR_LOGIC_OP, r.color_logic_op);
        enable(GL_DEPTH_TEST, r.depth_test);
        enable(GL_CULL_FACE, r.cull_face);
        enable(GL_POLYGON_OFFSET_FILL, r.polygon_offset_fill);
        // The GL light names are consecutive, so light i is GL_LIGHT0 + i.
        for (uint32_t i = 0; i < 8; ++i) enable(GL_LIGHT0 + i, r.lights[i].enabled);
        enable(GL_LIGHTING, r.lighting);
        enable(GL_COLOR_MATERIAL, r.color_material);
        enable(GL_POINT_SPRITE, r.point_sprite);
        enable(GL_SCISSOR_TEST, r.scissor_test);
        enable(GL_NORMALIZE, r.normalize);
        enable(GL_FOG, r.fog);
        break;
    case GL_POINT_BIT:
        enable(GL_POINT_SPRITE, r.point_sprite);
        glPointSize(r.point_size);
        // The vector form reads three floats: the constant, linear and quadratic factors.
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, r.point_attenuation);
        glPointParameterf(GL_POINT_SIZE_MIN, r.point_size_min);
        glPointParameterf(GL_POINT_SIZE_MAX, r.point_size_max);
        glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, r.point_fade);
        glPointParameteri(GL_POINT_SPRITE_R_MODE_NV, int32_t(r.point_r_mode));
        glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, int32_t(r.point_origin));
        break;
    case GL_LINE_BIT: glLineWidth(r.line_width); break;
    case GL_POLYGON_BIT:
        enable(GL_CULL_FACE, r.cull_face);
        enable(GL_POLYGON_OFFSET_FILL, r.polygon_offset_fill);
        glFrontFace(r.front_face);
        glCullFace(r.cull_mode);
        // Element 0 holds the front mode and element 1 the back mode, so each face is set by its
        // own call.
        glPolygonMode(GL_FRONT, r.polygon_mode[0]);
        glPolygonMode(GL_BACK, r.polygon_mode[1]);
        glPolygonOffset(r.polygon_offset_factor, r.polygon_offset_units);
        break;
    case GL_LIGHTING_BIT: {
        KtglContext* gl = ktgl_current();
        for (uint32_t i = 0; i < 8; ++i) {
            const uint32_t id = GL_LIGHT0 + i;
            const KtglLight& l = r.lights[i];
            enable(id, l.enabled);
            glLightfv(id, GL_AMBIENT, l.ambient);
            glLightfv(id, GL_DIFFUSE, l.diffuse);
            glLightfv(id, GL_SPECULAR, l.specular);
            glLightfv(id, GL_CONSTANT_ATTENUATION, &l.attenuation[0]);
            glLightfv(id, GL_LINEAR_ATTENUATION, &l.attenuation[1]);
            glLightfv(id, GL_QUADRATIC_ATTENUATION, &l.attenuation[2]);
            // glLightfv takes a pointer, so a single value is passed by its address.
            glLightfv(id, GL_SPOT_EXPONENT, &l.spot_exponent);
            // The position and spot direction are kept in eye space and the cutoff as its
            // cosine: they go back as stored, not through the setters, which would transform
            // them again (and take the cosine of a cosine).
            if (gl) {
                // A cutoff of 60 degrees is stored as 0.5, for instance; sent through the setter,
                // 0.5 would be read as half a degree and the spot would shrink to almost nothing.
                // The values are therefore written straight into the live block, which needs a
                // current context.
                KtglLight& live = gl->server.block.lights[i];
                std::memcpy(live.position, l.position, sizeof l.position);
                std::memcpy(live.spot_direction, l.spot_direction, sizeof l.spot_direction);
                live.spot_cos_cutoff = l.spot_cos_cutoff;
            }
        }
        enable(GL_LIGHTING, r.lighting);
        enable(GL_COLOR_MATERIAL, r.color_material);
        glShadeModel(r.shade_model);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, r.light_model_ambient);
        // Record 0 is the front material and record 1 the back; each is sent to its own face,
        // because GL_FRONT_AND_BACK would give both the same values.
        for (uint32_t f = 0; f < 2; ++f) {
            const uint32_t face = f == 0 ? GL_FRONT : GL_BACK;
            const KtglMaterial& m = r.materials[f];
            glMaterialfv(face, GL_AMBIENT, m.ambient);
            glMaterialfv(face, GL_DIFFUSE, m.diffuse);
            glMaterialfv(face, GL_SPECULAR, m.specular);
            glMaterialfv(face, GL_EMISSION, m.emission);
            glMaterialfv(face, GL_SHININESS, m.shininess);
        }
        break;
    }
    case GL_FOG_BIT:
        enable(GL_FOG, r.fog);
        glFogi(GL_FOG_MODE, int32_t(r.fog_mode));
        glFogf(GL_FOG_DENSITY, r.fog_density);
        glFogf(GL_FOG_START, r.fog_start);
        glFogf(GL_FOG_END, r.fog_end);
        glFogi(GL_FOG_INDEX, int32_t(r.fog_index));
        glFogfv(GL_FOG_COLOR, r.fog_color);
        break;
    case GL_DEPTH_BUFFER_BIT:
        enable(GL_DEPTH_TEST, r.depth_test);
        glClearDepthf(r.depth_clear);
        glDepthFunc(r.depth_func);
        glDepthMask(r.depth_mask != 0);
        spare_byte(r.depth_spare);
        break;
    case GL_STENCIL_BUFFER_BIT: glClearStencil(r.stencil_clear); break;
    case GL_VIEWPORT_BIT:
        glDepthRangef(r.depth_range[0], r.depth_range[1]);
        glViewport(r.viewport[0], r.viewport[1], r.viewport[2], r.viewport[3]);
        break;
    case GL_TRANSFORM_BIT: enable(GL_NORMALIZE, r.normalize); break;
    case GL_COLOR_BUFFER_BIT:
        enable(GL_ALPHA_TEST, r.alpha_test);
        enable(GL_DITHER, r.dither);
        enable(GL_COLOR_LOGIC_OP, r.color_logic_op);
        glClearColor(r.clear_color[0], r.clear_color[1], r.clear_color[2], r.clear_color[3]);
        glColorMask(r.color_mask[0] != 0, r.color_mask[1] != 0, r.color_mask[2] != 0, r.color_mask[3] != 0);
        glLogicOp(r.logic_op);
        glAlphaFunc(r.alpha_func, r.alpha_ref);
        spare_byte(r.color_spare);
        enable(GL_BLEND, r.blend);
        glBlendColor(r.blend_color[0], r.blend_color[1], r.blend_color[2], r.blend_color[3]);
        // The setter takes both RGB factors first and then both alpha factors, an order that
        // differs from the one in which copy_group lists the fields.
        glBlendFuncSeparate(r.blend_src_rgb, r.blend_dst_rgb, r.blend_src_alpha, r.blend_dst_alpha);
        glBlendEquationSeparate(r.blend_eq_rgb, r.blend_eq_alpha);
        break;
    case GL_SCISSOR_BIT:
        enable(GL_SCISSOR_TEST, r.scissor_test);
        glScissor(r.scissor[0], r.scissor[1], r.scissor[2], r.scissor[3]);
        break;
    default: break;
    }
}

// The restore order is the enable group, then the others by ascending bit.
constexpr uint32_t kRestoredGroups = [] {
    uint32_t all = 0;
    uint32_t previous = 0;
    for (uint32_t bit : kRestoreOrder) {
        // A throw reached during constant evaluation stops the build. Putting GL_LINE_BIT (0x4)
        // before GL_POINT_BIT (0x2) would fail here, as would listing a group twice; the enable
        // bit (0x2000) is exempt because it is restored first.
        if (bit != GL_ENABLE_BIT && bit <= previous) throw "the groups after the enables go by ascending bit";
        if (bit != GL_ENABLE_BIT) previous = bit;
        all |= bit;
    }
    return all;
}();

// Restores every group of `groups` from r, in the fixed order. The setters write the live
// block only: a stack record is read in place, the live block itself from a copy.
void restore_in_order(const KtglAttribBlock& r, uint32_t groups)
{
    // Drops the bits that have no restore, so callers can pass a wide mask such as ~GL_ENABLE_BIT.
    groups &= kRestoredGroups;
    if (groups & GL_ENABLE_BIT) restore_group(r, GL_ENABLE_BIT);
    // rest & (~rest + 1) isolates the lowest set bit and rest &= rest - 1 clears it. For 0x4100
    // the first pass restores 0x100, the depth group, the second 0x4000, the colour group, and
    // then rest is 0 and the loop ends.
    for (uint32_t rest = groups & ~GL_ENABLE_BIT; rest; rest &= rest - 1) restore_group(r, rest & (~rest + 1));
}

void restore_groups(const KtglAttribBlock& r, uint32_t groups)
{
    KtglContext* gl = ktgl_current();
    // Tells the two kinds of source apart by address. The setters write to the live block while
    // the restore is still reading, so reading it in place could pick up values already altered by
    // an earlier call; a stack record does not change and needs no copy.
    if (gl && &r == &gl->server.block) {
        const KtglAttribBlock copy = r;
        restore_in_order(copy, groups);
        return;
    }
    restore_in_order(r, groups);
}

void set4(float* v, float a, float b, float c, float d)
{
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
}

}  // namespace

// Saves the chosen groups and starts a new count of changes. With no context or a full stack it
// returns without saving anything, so that push has no record for its pop to take; pushes must not
// nest deeper than KTGL_ATTRIB_STACK_DEPTH.
void glPushAttrib(uint32_t mask)
{
    KtglContext* gl = ktgl_current();
    if (!gl || gl->server_stack.depth >= int32_t(KTGL_ATTRIB_STACK_DEPTH)) return;
    KtglAttribBlock& live = gl->server.block;
    // depth is the number of records in use: the first push fills record 0 and leaves depth at 1,
    // and glPopAttrib lowers depth before it reads.
    KtglAttribBlock& record = gl->server_stack.records[gl->server_stack.depth++];
    if (mask == GL_ALL_ATTRIB_BITS) {
        // Also copies the fields that belong to no group, along with the live changed mask, which
        // is overwritten below.
        record = live;
    } else {
        // The groups of the set bits, lowest first.
        for (uint32_t rest = mask; rest; rest &= rest - 1) copy_group(record, live, rest & (~rest + 1));
    }
    // These three writes must follow the copy, because a whole-block copy overwrites the record's
    // own fields. The change mask of the enclosing level is put aside, the record's changed field
    // is reused for the pushed mask, and the live mask restarts at 0 so that it collects only what
    // changes after this push.
    record.saved_changed = live.changed;
    record.changed = mask;
    live.changed = 0;
}

// Restores what was both pushed and changed since, and does nothing on an empty stack or without a
// context.
void glPopAttrib()
{
    KtglContext* gl = ktgl_current();
    if (!gl || gl->server_stack.depth <= 0) return;
    const KtglAttribBlock& record = gl->server_stack.records[--gl->server_stack.depth];
    // If the depth and colour groups were pushed (0x4100) and only the depth group changed
    // (0x100), just 0x100 is restored and the colour setters are not called.
    uint32_t groups = record.changed & gl->server.block.changed;
    // A whole-block push restores each group's own enables.
    if (record.changed == GL_ALL_ATTRIB_BITS) groups &= ~GL_ENABLE_BIT;
    restore_groups(record, groups);
    // Comes after the restore, because the setters mark groups as changed while they run. It hands
    // the enclosing push its own change mask back.
    gl->server.block.changed = record.saved_changed;
}

// Works like glPushAttrib on a separate stack with its own depth, so the two kinds of push may be
// interleaved freely.
void glPushClientAttrib(uint32_t mask)
{
    KtglContext* gl = ktgl_current();
    if (!gl || gl->client_stack.depth >= int32_t(KTGL_ATTRIB_STACK_DEPTH)) return;
    KtglClientArrays& record = gl->client_stack.records[gl->client_stack.depth++];
    // The arrays are copied only when their bit is set, but a record is used up either way, so
    // every push that fits has its matching pop.
    if (mask & GL_CLIENT_VERTEX_ARRAY_BIT) record = gl->client;
    // Set after the copy, which would otherwise overwrite it with the mask field of the live
    // record.
    record.mask = mask;
}

void glPopClientAttrib()
{
    KtglContext* gl = ktgl_current();
    if (!gl || gl->client_stack.depth < 1) return;
    // Restoring writes the live record only, so the stack record is read in place.
    const KtglClientArrays& record = gl->client_stack.records[--gl->client_stack.depth];
    // The mask kept by the push decides whether the arrays go back; a record pushed without the
    // bit is just dropped.
    if (record.mask & GL_CLIENT_VERTEX_ARRAY_BIT) ktgl_restore_client_arrays(record);
}

// Sends the current values of the live block through the setters again, so that the device matches
// the block.
void ktgl_apply_server_state()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    // The enable group can be left out because each of its switches also belongs to another group
    // and is sent with it, as GL_DEPTH_TEST is with the depth group.
    restore_groups(gl->server.block, ~GL_ENABLE_BIT);
    // The values are the same as before, so the marks left by the setters must not count as
    // changes for a later pop.
    gl->server.block.changed = 0;
}

void ktgl_reset_server_state()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    // Discards all saved server records, so a glPopAttrib for an earlier push does nothing after
    // the reset. The client stack is left alone.
    gl->server_stack.depth = 0;
    // Everything starts at 0, so the code below writes mainly the defaults that differ from 0;
    // blending, fog, the depth test and the other switches not named below stay off.
    std::memset(static_cast<void*>(&gl->server.block), 0, sizeof(KtglAttribBlock));
    std::memset(static_cast<void*>(gl->server_stack.records), 0, sizeof gl->server_stack.records);
    KtglAttribBlock& b = gl->server.block;
    b.depth_desc[0] = 0xFFFF13;
    b.depth_desc[1] = 0x81118111;
    b.depth_mode = 0;
    const int32_t w = int32_t(gl->width), h = int32_t(gl->height);

    // The defaults go into the block first (the switches of the capabilities only act inside
    // a frame), then each group is applied through its setters.
    b.point_size = 1.0f;
    // With the linear and quadratic factors at 0, the point size does not depend on distance.
    b.point_attenuation[0] = 1.0f;
    b.point_size_min = 1.0f;
    b.point_size_max = 64.0f;
    b.point_fade = 1.0f;
    b.point_sprite = 1;
    b.point_origin = GL_UPPER_LEFT;
    b.line_width = 1.0f;
    b.front_face = GL_CCW;
    b.polygon_mode[0] = b.polygon_mode[1] = GL_FILL;
    b.cull_mode = GL_BACK;
    for (uint32_t i = 0; i < 8; ++i) {
        KtglLight& l = b.lights[i];
        // Light 0 alone starts with white diffuse and specular colours; the other seven start at
        // zero.
        const float on = i == 0 ? 1.0f : 0.0f;
        set4(l.ambient, 0, 0, 0, 1);
        set4(l.diffuse, on, on, on, on);
        set4(l.specular, on, on, on, on);
        // The last component of 0 makes this a directional light shining from +z, with no position
        // in space.
        set4(l.position, 0, 0, 1, 0);
        l.attenuation[0] = 1.0f;
        l.spot_direction[2] = -1.0f;
        l.spot_cos_cutoff = -1.0f;  // a cutoff of 180 degrees
    }
    set4(b.light_model_ambient, 0.2f, 0.2f, 0.2f, 1.0f);
    for (KtglMaterial& m : b.materials) {
        set4(m.ambient, 0.2f, 0.2f, 0.2f, 1.0f);
        set4(m.diffuse, 0.8f, 0.8f, 0.8f, 1.0f);
        set4(m.specular, 0, 0, 0, 1);
        set4(m.emission, 0, 0, 0, 1);
    }
    b.shade_model = GL_SMOOTH;
    b.color_material_face = GL_FRONT_AND_BACK;
    b.color_material_param = GL_AMBIENT_AND_DIFFUSE;
    b.fog_density = 1.0f;
    b.fog_end = 1.0f;
    b.fog_mode = GL_EXP;
    b.depth_func = GL_LESS;
    b.depth_clear = 1.0f;
    b.depth_mask = 1;
    b.depth_spare = 1;
    const int32_t full[4] = {0, 0, w, h};
    std::memcpy(b.viewport, full, sizeof full);
    // The near end of the range stays at 0 from the clearing above, which gives the range 0 to 1.
    b.depth_range[1] = 1.0f;
    b.matrix_mode = GL_MODELVIEW;
    for (uint8_t& m : b.color_mask) m = 1;
    b.alpha_func = GL_ALWAYS;
    b.logic_op = GL_COPY;
    b.dither = 1;
    b.color_spare = 1;
    // With factors one and zero and the add equation, the source replaces the destination, so
    // turning blending on by itself changes nothing in the picture.
    b.blend_src_rgb = b.blend_src_alpha = GL_ONE;
    b.blend_dst_rgb = b.blend_dst_alpha = GL_ZERO;
    b.blend_eq_rgb = b.blend_eq_alpha = GL_FUNC_ADD;
    const uint8_t codes[6] = {1, 1, 2, 1, 2, 1};
    std::memcpy(b.blend_codes, codes, sizeof codes);
    std::memcpy(b.scissor, full, sizeof full);
    // The light defaults go through the light setter too, so the products are computed.
    for (uint32_t i = 0; i < 8; ++i) {
        glLightfv(GL_LIGHT0 + i, GL_AMBIENT, b.lights[i].ambient);
        glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, b.lights[i].diffuse);
        glLightfv(GL_LIGHT0 + i, GL_SPECULAR, b.lights[i].specular);
    }
    // b is the live block, so restore_groups reads from a copy while the setters write to it.
    restore_groups(b, ~GL_ENABLE_BIT);
    b.changed = 0;
}
