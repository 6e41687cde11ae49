// The scene passes of the render pass driver: shadow maps, reflection and refraction textures,
// and the object drawing of the 3D pass (also used by the environment cube map).
#include <cmath>
#include <cstring>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/effect/effect.h"
#include "arcade/src/effect/fog.h"
#include "arcade/src/render/gpu_event.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/shadow.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/vecmath/prj_vecmath.h"
#include "port/gl/gl_check.h"
#include "fw/prj/prj_assert.h"
#include "port/gl/ktgl.h"

namespace {

// Fills the shadow maps and the reflection and refraction textures from numbered object lists,
// then draws the main object lists that sample them. The passes need the lists filled beforehand,
// and the shadow, reflection and refraction passes have to come before rndpass_draw_objects, which
// binds their results. Everything is steered by the flags of the RenderPass record, while the GL
// state (clear colour, viewport, blending, active texture unit) is shared, so a pass puts back
// what it changes. The only state kept here between frames is the memory of the last light
// position of no length, which limits a repeated assertion.
constexpr int32_t kReflectionCharaId = 20;

// An empty list never reaches disp_object, so callers can name lists without checking them.
void draw_list(int32_t list)
{
    if (object_list_count(list) > 0) disp_object(list, 0, 0);
}

bool lists_empty(std::initializer_list<int32_t> lists)
{
    for (int32_t list : lists)
        if (object_list_count(list) > 0) return false;
    return true;
}

// Clears a pass texture's colour to transparent black, keeping the clear colour.
void clear_pass_texture(RenderTexture* rt, const char* error)
{
    // A missing texture is skipped without a message; only a failed begin_render prints the error
    // text.
    if (!rt) return;
    if (rt->begin_render(0) < 0) prj::print("%s", error);
    // The clear colour is global to the GL context, so it is read back and restored; otherwise
    // later clears would use transparent black. No viewport is needed, as glClear ignores it.
    float saved[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
    RenderTexture::end_render();
}

// The debug display of a pass texture as a sprite.
void show_texture(RenderTexture* rt)
{
    if (!rt || !rt->color_texture) return;
    SprArgs args;
    args.texture = rt->color_texture;
    args.flags = 0x20000000;
    spr_put(args);
}

bool reflection_chara_present()
{
    const RobManagement* rm = get_rob_management();
    if (!rm) return false;
    // Only slots 0 and 1 are looked at, and a slot's character id counts only while the slot is in
    // use.
    for (int32_t slot = 0; slot < 2; ++slot)
        if (rm->is_slot_used(slot) && rm->get_chara_id(slot) == kReflectionCharaId) return true;
    return false;
}

// Pushes the viewport state before changing it, so the caller must match it with one glPopAttrib.
// Without a colour texture the viewport becomes 0 by 0.
void viewport_to(RenderTexture* rt)
{
    glPushAttrib(GL_VIEWPORT_BIT);
    const TEXTURE* t = rt ? rt->color_texture : nullptr;
    glViewport(0, 0, t ? t->get_width(0) : 0, t ? t->get_height(0) : 0);
}

// The light position whose direction was last found of no length: the normalize's assertion
// for it has been given. A light of no length stays so frame after frame; its line comes once,
// and again only when the light has had a length or another position of no length since, or
// after shadow_light_reset.
bool g_zero_light_told = false;
// Compared byte for byte with the next position of no length, so 0.0 and -0.0 count as different
// positions.
float g_zero_light_position[3] = {};

// Light 0's position, negated and normalised; a position of no length gives the zero vector,
// with the framework's assertion once for that position.
void shadow_light_direction(const float* position, float* out)
{
    // The vector points from the light towards the origin: a light at (0, 10, 0) gives (0, -10,
    // 0), which normalises to (0, -1, 0).
    prj::vecmath::Vector3<float> dir(-position[0], -position[1], -position[2]);
    if (dir.length() == 0) {
        // Here normalize is called only for its assertion; its result is dropped. In the second
        // frame with the same position the flag is set and the bytes match, so the call is left
        // out.
        if (!g_zero_light_told || std::memcmp(g_zero_light_position, position, sizeof g_zero_light_position) != 0)
            dir.normalize();
        g_zero_light_told = true;
        std::memcpy(g_zero_light_position, position, sizeof g_zero_light_position);
        // The output is not written on this path. The zero vector comes from the caller, which
        // must pass an array already set to zero, as pass_shadow does.
        return;
    }
    g_zero_light_told = false;
    dir.normalize();
    out[0] = dir.x;
    out[1] = dir.y;
    out[2] = dir.z;
}

}  // namespace

// With the flag down, the next light of no length gives its assertion again even at the same
// position as before.
void shadow_light_reset()
{
    g_zero_light_told = false;
    std::memset(g_zero_light_position, 0, sizeof g_zero_light_position);
}

// Works from fresh caster flags: group i casts when list 4 + i holds objects. With casters it
// draws one silhouette map per casting group and one self-shadow map for both; with none, or with
// shadows off, it clears the maps instead. Either way end_pass closes the work.
void pass_shadow(RenderPass* rp)
{
    GpuEvent event("pass_shadow");
    Shadow* shadow = rp->shadow;
    if (shadow) {
        shadow->clear_casters();
        if (rp->shadow_enable) {
            prj::vecmath::Matrix4f view;
            camera_get_view_matrix(&view);
            shadow->set_view_matrix(view);
            float position[3] = {0, 0, 0};
            light_get_position(get_light(get_light_set(0), 0), position);
            float d[3] = {0, 0, 0};
            shadow_light_direction(position, d);
            shadow->set_light_dir(d);
            for (int32_t i = 0; i < 2; ++i)
                if (object_list_count(4 + i) > 0) shadow->caster[i] = 1;
            // Comes after the view matrix, light direction and caster flags are set, so that the
            // light cameras are worked out from this frame's values.
            shadow->update_light_cameras();
            if (shadow->caster[0] || shadow->caster[1]) {
                {
                    GpuEvent silhouettes("make silhouette map");
                    for (int32_t i = 0; i < 2; ++i) {
                        if (!shadow->caster[i]) continue;
                        shadow->begin_make_silhouette_map(i);
                        disp_object(4 + i, 0, 0);
                        // List 8 + i is drawn with colour writes off, so it cannot alter the
                        // silhouette colours just drawn. The mask must be opened again before
                        // anything else is drawn or cleared, as glClear obeys it too.
                        glColorMask(false, false, false, false);
                        disp_object(8 + i, 0, 0);
                        glColorMask(true, true, true, true);
                        shadow->end_make_silhouette_map(i);
                    }
                }
                // The inner braces above end the silhouette event before this one starts. Both
                // groups go into the same self-shadow map, whichever of them has casters.
                GpuEvent self("make self shadow map");
                shadow->begin_make_self_shadow();
                disp_object(4, 0, 0);
                disp_object(5, 0, 0);
                shadow->end_make_self_shadow();
            } else {
                shadow->clear_maps();
            }
        } else {
            // The flags were cleared above and not set again, so the cameras are updated here with
            // no casters.
            shadow->update_light_cameras();
            shadow->clear_maps();
        }
        shadow->end_pass();
    }
    if (rp->check_gl_state) gl_check_state();
    rndpass_check_gl(__LINE__);
}

// Draws lists 13, 15 and 14 into render pass texture 0, adds lists 10, 12 and 11 in reflection
// mode 2, then blurs the result. When all six lists are empty the texture is only cleared, so the
// main pass does not sample an old reflection.
void pass_reflect(RenderPass* rp)
{
    RenderTexture* rt = rndpass_get_texture(0);
    if (lists_empty({13, 15, 14, 10, 12, 11})) {
        clear_pass_texture(rt, "rt_reflect->begin_render() error.\n");
        return;
    }
    GpuEvent event("pass_reflect");
    if (!rt || rt->begin_render(0) < 0) prj::print("rt_reflect->begin_render() error.\n");
    viewport_to(rt);
    camera_apply();
    light_set_apply(0, true);
    fog_apply(0);
    fog_apply(1);
    // Only depth is cleared here; pass_refract clears colour as well.
    glClear(GL_DEPTH_BUFFER_BIT);
    if (rt) rt->resolve(1, 0);
    set_object_shader("S_REFL");
    set_shader_param(25, 1);
    // The first lists get y = -1 with w = -0.8 in stage 10 and 1000 elsewhere; the second group
    // gets y = 1 and w = 0, with parameter 25 back at 0.
    const float w = get_stage_number() == 10 ? -0.8f : 1000.0f;
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 22, 0.0f, -1.0f, 0.0f, w);
    for (int32_t list : {13, 15, 14}) draw_list(list);
    if (rp->reflection_mode == 2) {
        if (reflection_chara_present()) {
            rp->textures[1].bind_texture(15);
            // The copy writes to the texture bound on the active unit, so unit 15 must be selected
            // first. It takes 512 by 256 pixels from the lower left corner, before the second
            // group of lists is drawn.
            glActiveTexture(GL_TEXTURE15);
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 512, 256);
            glActiveTexture(GL_TEXTURE0);
        }
        set_shader_param(25, 0);
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 22, 0.0f, 1.0f, 0.0f, 0.0f);
        for (int32_t list : {10, 12, 11}) draw_list(list);
    }
    set_shader_param(25, 0);
    set_object_shader(nullptr);
    lights_disable();
    fog_disable();
    // Matches the push made in viewport_to.
    glPopAttrib();
    RenderTexture::end_render();
    const float scale[2] = {1.0f, 1.0f};
    // Source and destination are the same texture, so the passes add up: a count of 3 filters the
    // image three times, and 0 leaves it sharp.
    for (int32_t i = 0; i < rp->reflection_blur_count; ++i)
        imgf_box_filter_rt_plain(rt, 0, rt, 0, rp->reflection_blur_param, scale);
    if (rp->debug_show_textures) show_texture(rt);
    if (rp->check_gl_state) gl_check_state();
    rndpass_check_gl(__LINE__);
}

// Follows the course of pass_reflect for render pass texture 1 and lists 16, 18 and 17, without a
// second group of lists or a blur.
void pass_refract(RenderPass* rp)
{
    RenderTexture* rt = rndpass_get_texture(1);
    if (lists_empty({16, 18, 17})) {
        clear_pass_texture(rt, "rt_refract->begin_render() error.\n");
        return;
    }
    GpuEvent event("pass_refract");
    if (!rt || rt->begin_render(0) < 0) prj::print("rt_refract->begin_render() error.\n");
    viewport_to(rt);
    camera_apply();
    light_set_apply(0, true);
    fog_apply(0);
    fog_apply(1);
    float saved[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    // Areas that no object covers keep alpha 0. The clear colour is restored straight after the
    // clear.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
    set_object_shader("S_REFR");
    for (int32_t list : {16, 18, 17}) draw_list(list);
    set_object_shader(nullptr);
    lights_disable();
    fog_disable();
    glPopAttrib();
    RenderTexture::end_render();
    if (rp->debug_show_textures) show_texture(rt);
    if (rp->check_gl_state) gl_check_state();
    rndpass_check_gl(__LINE__);
}

// Binds the pass results, sorts, then draws opaque, punch and alpha lists in that order and undoes
// the bindings. With envmap set, the shadow, reflection and refraction set-up is skipped and
// shader parameters 43 to 45 keep their values.
void rndpass_draw_objects(bool envmap)
{
    RenderPass* rp = get_render_pass();
    if (!rp) return;
    light_set_apply(0, !envmap);
    fog_apply(0);
    fog_apply(1);
    fog_apply(2);
    RenderTexture* reflection = nullptr;
    RenderTexture* refraction = nullptr;
    if (!envmap) {
        if (rp->shadow_enable && rp->shadow)
            rp->shadow->set_draw_state();
        else
            shadow_clear_draw_state();
        if (rp->pass_enable[2] && rp->use_reflection_texture) {
            reflection = rndpass_get_texture(0);
            if (reflection) reflection->bind_texture(15);
            set_shader_param(43, 1);
        } else {
            set_shader_param(43, 0);
        }
        // Both start at 0, so a disabled refraction pass leaves no old setting. Parameter 45
        // follows the pass being enabled, parameter 44 the use of its texture.
        set_shader_param(44, 0);
        set_shader_param(45, 0);
        if (rp->pass_enable[3]) {
            set_shader_param(45, 1);
            if (rp->use_refraction_texture) {
                refraction = rndpass_get_texture(1);
                if (refraction) refraction->bind_texture(14);
                set_shader_param(44, 1);
            }
        }
    }
    // Unit 14 is also the one given to the refraction texture; this later binding replaces it when
    // both have the same target.
    if (const TEXTURE* extra = rp->extra_texture) {
        glActiveTexture(GL_TEXTURE14);
        glBindTexture(extra->target, extra->gl_name);
        glActiveTexture(GL_TEXTURE0);
    }
    // Sorting has to precede drawing, since the lists are drawn in the order they hold.
    if (rp->sort_alpha) {
        disp_object_zsort(1, 1);
        disp_object_zsort(2, 2);
    }
    if (rp->sort_opaque) disp_object_zsort(0, 3);
    {
        GpuEvent event("disp_object:opaque Z prepass");
        if (rp->depth_prepass_opaque) draw_list(6);
    }
    {
        GpuEvent event("disp_object:OPAQUE");
        if (rp->draw_opaque) draw_list(0);
    }
    // Mode 1 draws these lists straight into the view; in mode 2 pass_reflect draws them into the
    // reflection texture instead.
    if (rp->reflection_mode == 1)
        for (int32_t list : {10, 12, 11}) draw_list(list);
    {
        GpuEvent event("disp_object:PUNCH");
        if (rp->draw_punch) draw_list(3);
    }
    {
        GpuEvent event("disp_object:alpha Z prepass");
        if (rp->depth_prepass_alpha) draw_list(7);
    }
    if (PostProcess* pp = get_post_process()) pp->measure_sun();
    effect_disp_before_alpha();
    {
        GpuEvent event("disp_object:ALPHA");
        if (rp->draw_alpha && (object_list_count(2) > 0 || object_list_count(1) > 0)) {
            // Blending is on for these two lists only and is off again before the later effects
            // run.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
            disp_object(2, 0, 0);
            disp_object(1, 0, 0);
            glDisable(GL_BLEND);
        }
    }
    effect_disp_after_alpha();
    if (const TEXTURE* extra = rp->extra_texture) {
        glActiveTexture(GL_TEXTURE14);
        glBindTexture(extra->target, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    if (refraction) refraction->unbind_texture();
    if (reflection) reflection->unbind_texture();
    if (rp->shadow_enable) shadow_clear_draw_state();
    unbind_shader();
    if (rp->check_gl_state) gl_check_state();
    rndpass_check_gl(__LINE__);
}
