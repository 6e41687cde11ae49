// The shadow maps of the two fighters: silhouettes from the shadow light, the self-shadow mask
// from the main camera, and their binding for the scene draw.
#include <cmath>
#include <new>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/render/gpu_event.h"
#include "arcade/src/render/image_filter.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/shadow.h"
#include "fw/prj/prj_assert.h"
#include "port/gl/ktgl.h"

using prj::vecmath::Matrix4f;

namespace {

// The single shadow object. It stays null until init_shadow succeeds and becomes null again in
// destroy_shadow, so the free functions below that read its members test it first.
Shadow* g_shadow = nullptr;

// Neutral weight for the image filters, with kZero as the neutral addition. It is also the white
// border colour, so a lookup outside a silhouette map reads as unshadowed.
const float kOne[4] = {1, 1, 1, 1};
const float kZero[4] = {0, 0, 0, 0};

// One render target's size and formats. A format of 0 stands for an attachment the target does not
// get from its own row. The rows with levels 4 are the 256 maps, whose levels 0 to 4 run 256, 128,
// 64, 32, 16.
struct TargetRow {
    int32_t size, levels;
    uint32_t color, depth;
};
// Targets 1 and 5 borrow target 0's colour and target 4's depth after creation.
const TargetRow kTargets[7] = {
    {1024, 0, GL_LUMINANCE8, GL_DEPTH_COMPONENT24}, {1024, 0, 0, GL_DEPTH_COMPONENT24},
    {256, 4, GL_LUMINANCE8, 0},                     {256, 4, GL_LUMINANCE8, 0},
    {512, 0, GL_LUMINANCE8, GL_DEPTH_COMPONENT24},  {512, 0, GL_LUMINANCE8, 0},
    {256, 0, GL_LUMINANCE8, 0},
};

void set3(float* v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// The current matrix of the modelview stack, row-major, built by f on an identity and popped.
template <class F>
void build_on_modelview(Matrix4f* out, F f)
{
    // The matrix mode is left at GL_MODELVIEW, whatever it was before. Callers must therefore
    // build their matrices first and select GL_TEXTURE or a program matrix afterwards.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    f();
    // Reading the transposed matrix turns GL's column-major storage into the row-major layout that
    // transform_point and glLoadTransposeMatrixf expect.
    glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, out->m);
    glPopMatrix();
}

// Treats p as a point with w = 1, so the translation in elements 3, 7 and 11 is added. The fourth
// row is ignored, which suits affine matrices such as the light view but not a perspective
// projection.
void transform_point(const Matrix4f& m, const float* p, float* out)
{
    for (int r = 0; r < 3; ++r) out[r] = m.m[r * 4] * p[0] + m.m[r * 4 + 1] * p[1] + m.m[r * 4 + 2] * p[2] + m.m[r * 4 + 3];
}

// A null border or a negative max_level leaves that texture setting untouched. The texture is
// bound on whichever unit is active, and that unit ends with no 2D texture bound.
void tex_params(const TEXTURE* t, uint32_t wrap, uint32_t min_filter, const float* border, int32_t max_level,
                bool compare)
{
    if (!t) return;
    glBindTexture(GL_TEXTURE_2D, t->gl_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(wrap));
    if (border) glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, int32_t(min_filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, int32_t(GL_LINEAR));
    if (max_level >= 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, max_level);
    if (compare) {
        // With GL_GEQUAL a lookup yields 1 where the tested depth is at or behind the stored one,
        // that is where something nearer the light covers the point.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, int32_t(GL_COMPARE_R_TO_TEXTURE));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, int32_t(GL_GEQUAL));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void flag_target(const RenderTexture& rt)
{
    if (rt.color_texture) ktgl_texture_set_flag(rt.color_texture->gl_name, 0, true);
    if (rt.depth_texture) ktgl_texture_set_flag(rt.depth_texture->gl_name, 0, true);
}

void clear_level(RenderTexture& rt, int32_t level, float r, float g, float b, float a)
{
    // A level that cannot be made the draw target is skipped, so the clear does not land on
    // whatever target was bound before.
    if (rt.begin_render(level) < 0) return;
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    RenderTexture::end_render();
}

// Level 0 of a target becomes the draw target with its attributes saved, viewport and scissor
// over it and the scissor and depth tests on; colour (grey level, alpha 1) and depth cleared.
void begin_cleared_target(RenderTexture& rt, float grey, const char* marker)
{
    rt.begin_render(0);
    const int32_t w = rt.get_width(), h = rt.get_height();
    // The matching glPopAttrib is in end_make_silhouette_map and end_make_self_shadow, so every
    // begin needs its end or the attribute stack keeps growing.
    glPushAttrib(GL_SCISSOR_BIT | GL_ENABLE_BIT | GL_VIEWPORT_BIT);
    glViewport(0, 0, w, h);
    // glClear obeys the scissor rectangle, so it has to cover the whole target before the clear
    // below.
    glScissor(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glClearColor(grey, grey, grey, 1.0f);
    GpuEvent event(marker);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool cull_caster(int32_t i, const float* sphere)
{
    const Shadow* s = g_shadow;
    // Without a shadow object or a sphere nothing can be tested, so the object counts as visible.
    if (!s || !sphere) return true;
    Matrix4f modelview, view;
    glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, modelview.m);
    s->light_view(i, &view);
    float world[3], p[3];
    // The centre goes through the current modelview matrix first and then through the light view
    // of caster i; the modelview is read afresh on each call.
    transform_point(modelview, sphere, world);
    transform_point(view, world, p);
    const float r = sphere[3];
    const float half = s->extent * 0.5f;
    // The light looks down its negative z axis, so visible depths lie between -far and -near. A
    // sphere is dropped only when it lies wholly outside that range.
    if (p[2] - r > -s->near || p[2] + r < -s->far) return false;
    // With extent 2.5 the half width is 1.25. A centre at x = -1.5 with radius 0.3 reaches -1.2
    // and is kept; with radius 0.2 it reaches -1.3 and is culled.
    if (p[0] + r < -half || p[0] - r > half) return false;
    if (p[1] - r > half || p[1] + r < -half) return false;
    return true;
}

}  // namespace

// Sets the per-frame state that reset_params leaves alone: positions, offsets, caster flags,
// averages and view matrices. A later reset_params therefore keeps the casters where they are.
Shadow::Shadow()
{
    for (RenderTexture*& t : target_list) t = nullptr;
    for (int i = 0; i < 2; ++i) {
        set3(chara_position[i], 0, 0, 0);
        caster_offset[i] = 0;
        caster[i] = 0;
    }
    set3(eye_average, 0, 0, 0);
    set3(target_average, 0, 0, 0);
    caster_count = 0;
    view_matrix.set_identity();
    view_matrix_inverse.set_identity();
    reset_params();
}

Shadow::~Shadow()
{
    // These two textures belong to targets 0 and 4. Dropping the borrowed pointers before the loop
    // leaves each shared texture to be released through its owner alone.
    targets[1].color_texture = nullptr;
    targets[5].depth_texture = nullptr;
    for (RenderTexture& t : targets) t.release();
    reset_params();
}

void Shadow::reset_params()
{
    current_mask = 0;
    extent = 2.5f;
    for (int i = 0; i < 2; ++i) {
        set3(eye[i], 1, 1, 1);
        set3(target[i], 0, 0, 0);
    }
    // The light camera stands this far from the caster against light_dir, so the distance must
    // stay between near and far or the caster falls outside the light's depth range.
    light_distance = 1000.0f;
    set3(light_dir, 0.0f, -0.70711f, -0.70711f);
    silhouette_blur_passes = 1;
    silhouette_blur_kind = 1;
    mip_debug_kind = 2;
    dist_attn = 1.7f;
    stage_param = 0.4f;
    mask_blur_passes = 2;
    mask_first_kind = 2;
    mask_first_scale = 2.0f;
    mask_first_offset = 2.0f;
    mask_last_kind = 2;
    mask_last_offset = 0.5f;
    near = 0.1f;
    far = 10000.0f;
    polygon_offset_factor = 1.4f;
    polygon_offset_units = 100.0f;
    filter_mode = 0;
    texel_scale = 1.0f;
    default_level = 0.4f;
    debug = 0;
    use_self_shadow = 1;
}

int32_t Shadow::create_targets()
{
    for (int32_t i = 0; i < 7; ++i) {
        const TargetRow& row = kTargets[i];
        // A failure returns at once, before any texture is shared or given its parameters, so the
        // maps must not be used after -1.
        if (targets[i].set_render_target(row.size, row.size, row.levels, row.color, row.depth, 1) < 0) return -1;
    }
    // Both casters draw their silhouette into the same colour texture but keep separate depth maps
    // for the self-shadow pass. Caster 0's silhouette must therefore be filtered by
    // end_make_silhouette_map before caster 1's begin clears it.
    targets[1].attach_textures(GL_TEXTURE_2D, targets[0].color_texture, 0, targets[1].depth_texture);
    // The two mask targets swap roles through current_mask. Sharing one depth buffer lets either
    // of them serve as the target of the depth-tested mask draw.
    targets[5].attach_textures(GL_TEXTURE_2D, targets[5].color_texture, 0, targets[4].depth_texture);
    // The maximum level of 0 makes the texture complete with its single level, although the
    // minifying filter asks for mipmaps.
    tex_params(targets[0].color_texture, GL_CLAMP_TO_BORDER, GL_LINEAR_MIPMAP_LINEAR, kOne, 0, false);
    tex_params(targets[0].depth_texture, GL_CLAMP_TO_EDGE, GL_LINEAR, nullptr, -1, true);
    tex_params(targets[1].depth_texture, GL_CLAMP_TO_EDGE, GL_LINEAR, nullptr, -1, true);
    for (int32_t i : {2, 3}) tex_params(targets[i].color_texture, GL_CLAMP_TO_BORDER, GL_LINEAR_MIPMAP_LINEAR, kOne, 4, false);
    for (int32_t i : {4, 5, 6}) tex_params(targets[i].color_texture, GL_CLAMP, GL_LINEAR, nullptr, -1, false);
    return 0;
}

// ---- per frame ----

void Shadow::clear_casters() { caster[0] = caster[1] = 0; }

void Shadow::set_view_matrix(const Matrix4f& view)
{
    view_matrix = view;
    view_matrix_inverse = view;
    // A rigid inverse holds for rotation and translation only, so view must carry no scale or
    // projection.
    view_matrix_inverse.invert_rigid();
}

void Shadow::set_light_dir(const float* dir) { set3(light_dir, dir[0], dir[1], dir[2]); }

// Call this after the caster flags, positions and light direction are set and before the begin
// functions, which use the eyes and the count worked out here. An inactive caster keeps its old
// eye and target, and with no caster the averages keep their old values.
void Shadow::update_light_cameras()
{
    caster_count = (caster[0] ? 1 : 0) + (caster[1] ? 1 : 0);
    for (int32_t i = 0; i < 2; ++i) {
        if (!caster[i]) continue;
        for (int k = 0; k < 3; ++k) {
            // With the default direction and distance, a caster at the origin gets an eye at about
            // (0, 707.11, 707.11), looking back at the origin.
            eye[i][k] = chara_position[i][k] - light_dir[k] * light_distance;
            target[i][k] = chara_position[i][k];
        }
    }
    if (caster_count > 0) {
        set3(eye_average, 0, 0, 0);
        set3(target_average, 0, 0, 0);
        for (int32_t i = 0; i < 2; ++i) {
            if (!caster[i]) continue;
            for (int k = 0; k < 3; ++k) {
                eye_average[k] += eye[i][k] / float(caster_count);
                target_average[k] += target[i][k] / float(caster_count);
            }
        }
    }
    // The pointers refer to members of this object, so they hold only as long as it lives at the
    // same address.
    for (int32_t k = 0; k < 7; ++k) target_list[k] = &targets[k];
}

void Shadow::light_projection(Matrix4f* out) const
{
    // An orthographic box extent units wide and high, centred on the caster: the default 2.5 gives
    // -1.25 to 1.25 on both axes.
    const double h = extent * 0.5;
    build_on_modelview(out, [&] { glOrtho(-h, h, -h, h, near, far); });
}

void Shadow::light_view(int32_t i, Matrix4f* out) const
{
    build_on_modelview(out, [&] {
        // The up vector is the y axis, so the light direction must not be vertical; gluLookAt
        // could not form a side axis from two parallel vectors.
        gluLookAt(eye[i][0], eye[i][1], eye[i][2], target[i][0], target[i][1], target[i][2], 0.0, 1.0, 0.0);
    });
}

void Shadow::make_texture_matrix(int32_t i, bool flip, Matrix4f* out) const
{
    const double h = extent * 0.5;
    build_on_modelview(out, [&] {
        // GL applies the last call first: light view, projection, scale, then shift. A point 1.25
        // to the side at extent 2.5 projects to 1 and ends at 0.5 * 1 + 0.5 = 1.0. With flip, y =
        // 1 ends at 0.0 instead. z keeps its -1 to 1 range.
        glTranslatef(0.5f, 0.5f, 0.0f);
        glScalef(0.5f, flip ? -0.5f : 0.5f, 1.0f);
        glOrtho(-h, h, -h, h, near, far);
        gluLookAt(eye[i][0], eye[i][1], eye[i][2], target[i][0], target[i][1], target[i][2], 0.0, 1.0, 0.0);
    });
}

void Shadow::get_polygon_offset(float* factor, float* units) const
{
    if (factor) *factor = polygon_offset_factor;
    if (units) *units = polygon_offset_units;
}

void Shadow::set_polygon_offset(float factor, float units)
{
    polygon_offset_factor = factor;
    polygon_offset_units = units;
}

void Shadow::load_light_camera(const float* eye_point, const float* target_point) const
{
    const double half = extent * 0.5;
    // Both matrices are overwritten without being saved, and glPopAttrib does not bring them back,
    // so a later pass has to load its own camera.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-half, half, -half, half, near, far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye_point[0], eye_point[1], eye_point[2], target_point[0], target_point[1], target_point[2], 0.0, 1.0,
              0.0);
}

float Shadow::caster_radius() const
{
    // Both positions count whatever the caster flags say. The start value keeps the result at 1.5
    // or more; a caster at (3, 0, 4) is 5 away and gives 7.5.
    float radius = 1.0f;
    for (int32_t i = 0; i < 2; ++i) {
        const float* p = chara_position[i];
        radius = std::fmax(radius, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    }
    return radius * 1.5f;
}

// i must be 0 or 1: it picks the target, the eye and, in the end function, the map at targets[2 +
// i].
void Shadow::begin_make_silhouette_map(int32_t i)
{
    RenderTexture& rt = targets[i];
    begin_cleared_target(rt, 1.0f, "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)");
    // Narrowing the scissor after the clear keeps a one-pixel white frame, so a silhouette cut off
    // by the edge does not smear outwards. For 1024 the drawable area is 1022 by 1022.
    glScissor(1, 1, rt.get_width() - 2, rt.get_height() - 2);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    // A positive offset stores depths slightly farther from the light, so a surface tested later
    // against its own depth does not shadow itself.
    glPolygonOffset(polygon_offset_factor, polygon_offset_units);
    glEnable(GL_POLYGON_OFFSET_FILL);
    load_light_camera(eye[i], target[i]);
    set_object_shader("SIL");
}

void Shadow::end_make_silhouette_map(int32_t i)
{
    GpuEvent event("end_make_silhouette_map()");
    glCullFace(GL_BACK);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The attributes saved in begin_cleared_target include the offset's enable flag but not its
    // values or the culled face, so those are set back by hand.
    glPolygonOffset(0.0f, 0.0f);
    glPopAttrib();
    set_object_shader(nullptr);
    flag_target(targets[i]);

    GpuEvent blur("imgf_blur_filter()");
    RenderTexture& map = targets[2 + i];
    const float first[2] = {2.0f, 2.0f};
    const float unit[2] = {1.0f, 1.0f};
    // Shrinks the 1024 silhouette into level 0 of this caster's own 256 map, which frees the
    // shared colour texture for the other caster.
    imgf_box_filter_rt(&map, 0, &targets[i], 0, silhouette_blur_kind, first, kOne, kZero);
    // Further passes go through the scratch target, so no pass reads the level it writes.
    for (int32_t p = 0; p < silhouette_blur_passes; ++p) {
        imgf_box_filter_rt(&targets[6], 0, &map, 0, silhouette_blur_kind, unit, kOne, kZero);
        imgf_no_filter_sub_rt(&map, 0, &targets[6], 0, kOne);
    }
    if (!debug) {
        // Each level is filtered from the one before it, so the order matters: 256 to 128, then
        // 64, then 32.
        for (int32_t level = 1; level <= 3; ++level)
            imgf_box_filter_rt(&map, level, &map, level - 1, 2, unit, kOne, kZero);
    } else {
        // In debug mode levels 1 to 4 are tinted red, green, blue and yellow, each taken straight
        // from level 0, so the level being sampled shows in the picture.
        const float colors[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
        for (int32_t level = 1; level <= 4; ++level)
            imgf_box_filter_rt(&map, level, &map, 0, mip_debug_kind, unit, colors[level - 1], kZero);
    }
}

void Shadow::begin_make_self_shadow()
{
    GpuEvent event("begin_make_self_shadow");
    // The mask starts black, meaning no shadow at this stage; end_make_self_shadow inverts it so
    // that white means lit.
    begin_cleared_target(targets[4 + current_mask], 0.0f, "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT) self");
    for (int32_t i = 0; i < 2; ++i) {
        if (!caster[i]) continue;
        Matrix4f texture_matrix, view;
        make_texture_matrix(i, true, &texture_matrix);
        light_view(i, &view);
        // The texture matrix mode acts on the active unit, so the unit must be chosen first.
        // Caster i uses unit 6 + i and program matrix 4 + i.
        glActiveTexture(GL_TEXTURE6 + uint32_t(i));
        glMatrixMode(GL_TEXTURE);
        glLoadTransposeMatrixf(texture_matrix.m);
        glMatrixMode(GL_MATRIX4_ARB + uint32_t(i));
        glLoadTransposeMatrixf(view.m);
        glBindTexture(GL_TEXTURE_2D, targets[i].depth_texture ? targets[i].depth_texture->gl_name : 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
    // Parameter 24 is one of those that select the SHDMAP program: 1 when both casters are active,
    // otherwise 0.
    set_shader_param(24, caster_count == 2 ? 1 : 0);
    // The cast turns a negative mode into a huge number, so one test covers both ends. The limit 5
    // matches SHDMAP's largest digit for parameter 29; outside it the previous setting stays.
    if (uint32_t(filter_mode) <= 5) {
        const int32_t width = targets[0].get_width();
        // The step of one shadow map texel in texture coordinates, 1 / 1024 by default; a width of
        // 0 gives 0 instead of a division by zero.
        const float t = width > 0 ? texel_scale / float(width) : 0.0f;
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 10, t, t, t, t);
        set_shader_param(29, filter_mode);
    }
    set_object_shader("SHDMAP");
    // The silhouette passes left the light's camera in the matrices, whereas the mask is drawn
    // from the main camera.
    camera_apply();
}

void Shadow::end_make_self_shadow()
{
    GpuEvent event("end_make_self_shadow");
    glPopAttrib();
    set_object_shader(nullptr);
    glMatrixMode(GL_TEXTURE);
    // Clears the flipped texture matrices that the begin function loaded on units 6 and 7, leaving
    // unit 0 active.
    for (uint32_t unit : {6u, 7u}) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
    glActiveTexture(GL_TEXTURE0);
    flag_target(targets[4 + current_mask]);

    const float first_offset[2] = {mask_first_offset, mask_first_offset};
    const float first_scale[4] = {mask_first_scale, mask_first_scale, mask_first_scale, 1.0f};
    const float last_offset[2] = {mask_last_offset, mask_last_offset};
    const float unit[2] = {1.0f, 1.0f};
    // Weight -1 and addition 1 turn a value v into 1 - v, so 0.25 becomes 0.75, while alpha is
    // kept.
    const float invert_weight[4] = {-1, -1, -1, 1};
    const float invert_add[4] = {1, 1, 1, 0};
    // With the default two passes and current_mask 0, pass 0 filters target 4 into the scratch
    // target 6. Pass 1 switches current_mask to 1 and writes the inverted result into target 5,
    // which set_draw_state then binds and the next mask draw starts from.
    for (int32_t p = 0; p < mask_blur_passes; ++p) {
        if (p == 0) {
            RenderTexture* mask = &targets[4 + current_mask];
            imgf_box_add_filter_rt(&targets[6], 0, mask, 0, mask, 0, mask_first_kind, first_offset, first_scale);
            continue;
        }
        RenderTexture* previous = &targets[4 + current_mask];
        current_mask ^= 1;
        RenderTexture* next = &targets[4 + current_mask];
        if (p == mask_blur_passes - 1)
            imgf_box_filter_rt(next, 0, &targets[6], 0, mask_last_kind, last_offset, invert_weight, invert_add);
        else
            imgf_box_filter_rt(next, 0, previous, 0, 2, unit, kOne, kZero);
    }
}

void Shadow::clear_maps()
{
    // White means no shadow in the finished maps, so a draw that reads them after this is not
    // darkened.
    clear_level(targets[4 + current_mask], 0, 1, 1, 1, 1);
    for (int32_t i : {2, 3})
        for (int32_t level = 0; level <= 4; ++level) clear_level(targets[i], level, 1, 1, 1, 1);
}

void Shadow::end_pass() { glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0); }

void Shadow::set_draw_state()
{
    bool mask_bound = false;
    if (use_self_shadow) {
        targets[4 + current_mask].bind_texture(8);
        mask_bound = true;
    }
    // Draw switch 3 reports whether the mask is bound on unit 8, and switch 2 below whether there
    // are casters; shadow_clear_draw_state turns both off after the draw.
    set_draw_switch(3, mask_bound ? 1 : 0);
    if (caster_count == 0) {
        set_draw_switch(2, 0);
        // With no caster both maps are still bound, but the vertex constants are zero and the
        // fragment pair is 1 and 0.
        targets[2].bind_texture(6);
        targets[3].bind_texture(7);
        for (uint32_t k = 0; k < 3; ++k) glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, k, 0, 0, 0, 0);
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 12, 1, 1, 1, 1);
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 13, 0, 0, 0, 0);
        return;
    }
    set_draw_switch(2, 1);
    for (int32_t i = 0; i < 2; ++i) {
        if (!caster[i]) continue;
        Matrix4f texture_matrix, view;
        make_texture_matrix(i, false, &texture_matrix);
        light_view(i, &view);
        glActiveTexture(GL_TEXTURE6 + uint32_t(i));
        glMatrixMode(GL_TEXTURE);
        glLoadTransposeMatrixf(texture_matrix.m);
        glMatrixMode(GL_MATRIX4_ARB + uint32_t(i));
        glLoadTransposeMatrixf(view.m);
        glMatrixMode(GL_MODELVIEW);
        targets[2 + i].bind_texture(6 + i);
        float p[3];
        // The caster is also the light camera's target, so after update_light_cameras this gives
        // about (0, 0, -1000) at the default distance.
        transform_point(view, chara_position[i], p);
        glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, uint32_t(i), p[0], p[1], p[2], caster_offset[i]);
    }
    glActiveTexture(GL_TEXTURE0);
    // The division is why dist_attn must not be zero; the default 1.7 gives about 1.76.
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 2, 3.0f / dist_attn, stage_param, 3.0f, 0.0f);
    float c[3] = {default_level, default_level, default_level};
    const Light* light4 = get_light(get_light_set(0), 4);
    // The ambient colour of light 4 in set 0 replaces the default level when that light has type
    // 1.
    if (light_get_type(light4) == 1) set3(c, light4->ambient[0], light4->ambient[1], light4->ambient[2]);
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 12, c[0], c[1], c[2], 1.0f);
    // Constants 12 and 13 add up to 1 in every channel, as in the branch without casters: the
    // default level gives 0.4 and 0.6.
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 13, 1.0f - c[0], 1.0f - c[1], 1.0f - c[2], 0.0f);
}

void Shadow::draw_debug_maps()
{
    if (!debug) return;
    struct Item {
        const TEXTURE* texture;
        int32_t level;
    };
    const Item items[] = {
        {targets[0].depth_texture, 0}, {targets[1].depth_texture, 0}, {targets[4 + current_mask].color_texture, 0},
        {targets[2].color_texture, 1}, {targets[2].color_texture, 2}, {targets[2].color_texture, 3},
        {targets[3].color_texture, 1}, {targets[3].color_texture, 2}, {targets[3].color_texture, 3},
    };
    const float coordinates[1][4][2] = {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}};
    float x = 0.0f;
    for (const Item& item : items) {
        if (!item.texture) continue;
        // The row starts again at 512 for the mask, which fills 512 to 1024. Levels 1 to 3 of the
        // first map follow at 1024, 1152 and 1216, and the second map starts at 1248.
        if (item.texture == targets[4 + current_mask].color_texture) x = 512.0f;
        const float w = float(item.texture->get_width(item.level));
        const float h = float(item.texture->get_height(item.level));
        glBindTexture(GL_TEXTURE_2D, item.texture->gl_name);
        // Raising the base level makes the wanted mip level the one drawn. It must go back to 0
        // afterwards, or later draws would lose the finer levels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, item.level);
        const float corners[4][3] = {{x, h, 0}, {x, 0, 0}, {x + w, 0, 0}, {x + w, h, 0}};
        spr_draw_multi_texture(corners, coordinates, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        x += w;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Shadow::set_dist_attn(Shadow* shadow, float value)
{
    if (!shadow) return;
    if (std::fabs(value) <= 1e-6f) {
        prj::print("Shadow::set_dist_attn() : invalid param. dist_attn=%f\n", double(value));
        value = 1.0f;
    }
    shadow->dist_attn = value;
}

void Shadow::set_chara_position(int32_t i, const float* point)
{
    if (i < 0 || i > 1 || !point) return;
    set3(chara_position[i], point[0], point[1], point[2]);
}

void Shadow::set_caster_offset(int32_t i, float value)
{
    if (i >= 0 && i <= 1) caster_offset[i] = value;
}

// ---- life cycle and free functions ----

void init_shadow()
{
    if (g_shadow) {
        prj::print("init_shadow() : It is already initialized.\n");
        destroy_shadow();
    }
    // A failed allocation leaves the pointer null, and get_shadow then returns null. The render
    // targets are not made here; create_targets has to be called separately.
    g_shadow = new (std::nothrow) Shadow();
    if (!g_shadow) prj::print("init_shadow() : can't create shadow.\n");
}

Shadow* get_shadow() { return g_shadow; }

void destroy_shadow()
{
    delete g_shadow;
    // Clearing the pointer keeps an installed cull function valid: cull_caster finds no shadow and
    // reports everything as visible.
    g_shadow = nullptr;
}

void shadow_clear_draw_state()
{
    glMatrixMode(GL_TEXTURE);
    glActiveTexture(GL_TEXTURE8);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (uint32_t unit : {6u, 7u}) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Resets the texture matrix of units 6 and 7 only, since set_draw_state loads no matrix
        // for the mask on unit 8.
        glLoadIdentity();
    }
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
    set_draw_switch(2, 0);
    set_draw_switch(3, 0);
}

bool shadow_cull_caster0(const float* sphere) { return cull_caster(0, sphere); }
bool shadow_cull_caster1(const float* sphere) { return cull_caster(1, sphere); }

void shadow_set_cull_func(int32_t i)
{
    // Any other index leaves the installed cull function as it is.
    if (i == 0) set_object_cull_func(shadow_cull_caster0);
    if (i == 1) set_object_cull_func(shadow_cull_caster1);
}

void shadow_set_self_shadow(bool on)
{
    // Ignored while there is no shadow object. A new object or reset_params switches
    // self-shadowing on again, so the choice must be repeated after either.
    if (g_shadow) g_shadow->use_self_shadow = on ? 1 : 0;
}
