// The render pass driver: the render-pass record, its pass textures, switches and pre-process
// callbacks, and the loop over the fourteen passes of a frame.
#include "arcade/src/render/render_pass.h"

#include <new>

#include "arcade/src/aet/debug_text.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/render/gpu_event.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/shadow.h"
#include "fw/prj/prj_assert.h"
#include "port/debug_print.h"
#include "port/gl/gl_check.h"
#include "port/gl/ktgl.h"

namespace {

// Drives a frame as numbered passes over one shared record, g_rndpass. create_render_pass
// allocates the record, rndpass_create then fills in defaults and makes the GL resources, and
// rendpass_render_all_pass runs the passes in rising order. rndpass_render_pass wraps an enabled
// pass in saved GL attributes, timing and error checks, and passes from 5 up go on to
// run_pass_body. Without a record, the setters of its fields do nothing and the getters give 0 or
// null.
constexpr const char* kSourceName = "arcade/src/render_pass";

RenderPass* g_rndpass = nullptr;
uint8_t g_rendpass_flag = 0;

// level is the highest mip level, so 0 means a single level; a depth of 0 means no depth texture.
struct PassTextureRow {
    int32_t width, height, level;
    uint32_t color, depth;
};
const PassTextureRow kPassTextures[kPassTextureCount] = {
    {512, 256, 0, GL_RGBA8, GL_DEPTH_COMPONENT24}, {512, 256, 0, GL_RGBA8, GL_DEPTH_COMPONENT24},
    {256, 256, 0, GL_RGBA8, GL_DEPTH_COMPONENT24}, {256, 256, 0, GL_RGBA16F, 0},
    {256, 256, 0, GL_RGBA16F, 0},                  {256, 256, 0, GL_RGBA16F, 0},
    {256, 256, 0, GL_RGBA8, 0},                    {256, 256, 0, GL_RGBA8, 0},
    {256, 256, 0, GL_RGBA8, 0},                    {256, 256, 0, GL_RGBA8, 0},
};

// Each row maps a group's index 0 to 2 to a slot in the record's textures. Only group 0 has a real
// choice: index 0 gives texture 2 (256x256), while 1 and 2 both give texture 0 (512x256).
const int32_t kTextureGroups[kPassTextureGroupCount][3] = {
    {2, 0, 0}, {1, 1, 1}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}, {9, 9, 9},
};

// Indexed by pass number. Only entries from 5 up are read here, since passes 0 to 4 are dispatched
// before the event is opened.
const char* const kPassEvents[kRenderPassCount] = {
    "pass_shadow",     "",           "pass_reflect",         "pass_refract",   "",
    "pass_clear",      "pass_pre_sprite", "pass_all_3d",   "pass_show_vector", "pass_post_process",
    "pass_sprite_adj_back", "pass_sprite", "pass_sprite_adj", "pass_debug_print",
};

bool pass_in_range(int32_t n) { return n >= 0 && n < kRenderPassCount; }

void flush_sprites(int32_t layer)
{
    if (SprMgr* mgr = get_spr_mgr()) mgr->flush(layer);
}

// The 2D state of the sprite passes around a flush.
void begin_2d()
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}
void end_2d()
{
    // These are fixed values, not the state found by begin_2d; the attribute pop in
    // rndpass_render_pass brings back what was set before the pass.
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// Draws passes 5 to 13; rp must not be null. Without a post-process the same drawing goes to
// whatever framebuffer is bound, which is why each begin_scene and end_scene is guarded.
void run_pass_body(RenderPass* rp, int32_t n)
{
    PostProcess* pp = get_post_process();
    switch (n) {
    case 5:
        if (pp) {
            // Clears the target bound outside the scene target. The switch works for one frame: a
            // caller that sets it to 0 skips this clear once, and the pass then sets it back to 1.
            if (rp->clear_before_post) {
                apply_clear_color();
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            }
            pp->begin_scene();
            apply_clear_color();
            glClearDepth(1.0);
            glClearStencil(0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            rp->clear_before_post = 1;
            pp->end_scene();
        } else {
            if (rp->clear_before_post) {
                apply_clear_color();
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            }
            rp->clear_before_post = 1;
        }
        break;
    case 6:
        if (pp) pp->begin_scene();
        camera_load_gl_matrices(true);
        // These sprites must leave the depth buffer as pass 5 cleared it, or they could hide the
        // objects that pass 7 draws afterwards.
        glDepthMask(false);
        begin_2d();
        flush_sprites(1);
        end_2d();
        glDepthMask(true);
        if (pp) pp->end_scene();
        break;
    case 7:
        if (pp) pp->begin_scene();
        camera_apply();
        rndpass_draw_objects(false);
        if (pp) pp->end_scene();
        break;
    case 8:
        // Leaves before begin_scene, so no end_scene is owed.
        if (rp->show_vector_mask == 0) break;
        if (pp) pp->begin_scene();
        camera_apply();
        glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 20, rp->show_vector_params[0], rp->show_vector_params[1],
                                   0.0f, 0.0f);
        for (int32_t k = 1; k <= 3; ++k) {
            // Bit k - 1 of the mask selects variant k. A mask of 5 (binary 101) draws variants 1
            // and 3 and skips 2.
            if (!(rp->show_vector_mask & (1 << (k - 1)))) continue;
            if (rp->draw_opaque && object_list_count(0) > 0) disp_object(0, 0, k);
            if (rp->draw_punch && object_list_count(3) > 0) disp_object(3, 0, k);
            // The translucent objects are spread over lists 2 and 1, so one non-empty list is
            // enough to draw both, with 2 first.
            if (rp->draw_alpha && (object_list_count(2) > 0 || object_list_count(1) > 0)) {
                disp_object(2, 0, k);
                disp_object(1, 0, k);
            }
        }
        if (pp) pp->end_scene();
        break;
    case 9:
        // A non-empty list 19 is drawn here, before the post-process runs. List 20 is not drawn in
        // this function, but its presence alone still gets light set 0 applied ahead of render().
        if (object_list_count(19) > 0) {
            disp_object_zsort(19, 1);
            light_set_apply(0, true);
        } else if (object_list_count(20) > 0) {
            light_set_apply(0, true);
        }
        if (pp) pp->render();
        lights_disable();
        break;
    case 10:
    case 11:
    case 12:
        camera_load_gl_matrices(false);
        begin_2d();
        // Passes 10, 11 and 12 flush layers 3, 0 and 2, so that is their order on the screen from
        // back to front.
        flush_sprites(n == 10 ? 3 : n == 11 ? 0 : 2);
        end_2d();
        break;
    case 13:
        camera_load_gl_matrices(false);
        begin_2d();
        if (rp->shadow) rp->shadow->draw_debug_maps();
        dbg_text_draw();
        dprint_draw();
        // With the depth test off, later drawing covers earlier drawing, so layer 4 ends up over
        // the shadow maps and the debug text.
        flush_sprites(4);
        end_2d();
        break;
    default: break;
    }
}

}  // namespace

void rndpass_check_gl(int32_t line)
{
    // Takes one pending error and clears it. The printed line is where the error was noticed; the
    // call that raised it may lie anywhere since the last check.
    const uint32_t error = glGetError();
    if (error != GL_NO_ERROR) prj::print("** OpenGL ERROR:%s:%d: %s\n", kSourceName, line, gluErrorString(error));
}

// ---- life cycle ----

void create_render_pass()
{
    if (g_rndpass) return;
    // A failed allocation leaves the pointer null, which the functions below test for instead of
    // crashing.
    g_rndpass = new (std::nothrow) RenderPass{};
}

void destroy_render_pass()
{
    // The shadow and the filter programs were made with the record; they go with it, so that the
    // next module start makes them afresh.
    destroy_shadow();
    while (imgf_get_program_refs() > 0) imgf_release_programs();
    // Deleting the record runs the destructors of its textures, which release GL objects still
    // held. After rndpass_destroy they hold none.
    delete g_rndpass;
    g_rndpass = nullptr;
}

RenderPass* get_render_pass() { return g_rndpass; }

// Can run again on the same record: the settings go back to their defaults and the textures are
// remade, but the registered pre-process callbacks stay. Failures are printed and the set-up goes
// on.
void rndpass_create(int32_t post_scale, int32_t post_variant)
{
    RenderPass* rp = g_rndpass;
    if (!rp) return;
    for (int32_t i = 0; i < kRenderPassCount; ++i) rp->pass_enable[i] = 1;
    // Passes 1 to 4 and 6 start switched off and run only after set_render_pass_enable turns them
    // on; 0, 5 and 7 to 13 start switched on.
    for (int32_t i : {1, 2, 3, 4, 6}) rp->pass_enable[i] = 0;
    rp->use_reflection_texture = 0;
    rp->use_refraction_texture = 0;
    rp->reflection_blur_count = 1;
    rp->reflection_blur_param = 0;
    rp->post_process = get_post_process();
    rp->gpu_timing = 0;
    for (int32_t i = 0; i < kRenderPassCount; ++i) rp->pass_cpu_time[i] = rp->pass_gpu_time[i] = 0;
    rp->pass_timer.reset();
    rp->shadow_enable = 1;
    rp->sort_opaque = 1;
    rp->sort_alpha = 1;
    rp->draw_opaque = 1;
    rp->draw_alpha = 1;
    rp->draw_punch = 1;
    rp->depth_prepass_opaque = 0;
    rp->depth_prepass_alpha = 0;
    rp->debug_show_textures = 0;
    rp->reflection_mode = 1;
    rp->clear_before_post = 1;
    for (int32_t& i : rp->texture_index) i = 0;
    rp->check_gl_state = 0;
    rp->show_vector_mask = 0;
    rp->show_vector_params[0] = 0.05f;
    rp->show_vector_params[1] = 0.0f;
    rp->extra_texture = nullptr;
    rp->current_pass = 0;
    shadow_light_reset();

    PBuffer::module_hook();
    // Must come before the loop that makes the pass textures, so that their ids count from 0
    // again.
    reset_render_texture_ids();
    const ScreenMode* mode = get_screen_mode_cur();
    if (PostProcess* pp = get_post_process()) {
        if (mode) {
            // The last argument needs both conditions: post_variant 1 in mode 9 passes 1, but in
            // any other mode it passes 0.
            pp->init(mode->width, mode->height, post_scale, (post_variant != 0 && mode->mode == 9) ? 1 : 0);
            pp->set_viewport(mode->x, mode->y, mode->width, mode->height);
        }
    }
    for (int32_t i = 0; i < kPassTextureCount; ++i) {
        const PassTextureRow& row = kPassTextures[i];
        const int32_t ret = rp->textures[i].set_render_target(row.width, row.height, row.level, row.color, row.depth, 1);
        if (ret < 0) prj::print("RenderPass : failed rndpass_create_texture(), ret = %d\n", ret);
        if (rp->textures[i].begin_render(0) < 0)
            prj::print("local_instance( rndpass ).rtex[%d]->begin_render() error.\n", i);
        // The textures are created without data, so their contents are undefined until this clear
        // makes them transparent black.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        RenderTexture::end_render();
    }
    if (PostProcess* pp = get_post_process()) pp->init_low_levels();
    init_shadow();
    rp->shadow = get_shadow();
    if (rp->shadow) {
        const int32_t ret = rp->shadow->create_targets();
        if (ret < 0) prj::print("RenderPass : failed rp->shadow->create(), ret = %d\n", ret);
    }
    imgf_create_programs();
    rndpass_check_gl(__LINE__);
}

// Frees the GL side but keeps the record with its settings and callbacks, so rndpass_create can
// fill it again.
void rndpass_destroy()
{
    if (!g_rndpass) return;
    for (RenderTexture& t : g_rndpass->textures) t.release();
    if (PostProcess* pp = get_post_process()) pp->release_targets();
    destroy_shadow();
    // The object is gone, so the pointer is cleared; pass 13 tests it before drawing the shadow
    // maps.
    g_rndpass->shadow = nullptr;
}

// ---- the frame ----

void rndpass_render_pass(int32_t n)
{
    RenderPass* rp = g_rndpass;
    if (!rp || !pass_in_range(n)) return;
    // A disabled pass reports zero times rather than those of the last frame in which it ran. It
    // also leaves current_pass alone.
    if (!rp->pass_enable[n]) {
        rp->pass_cpu_time[n] = 0;
        rp->pass_gpu_time[n] = 0;
        rndpass_check_gl(__LINE__);
        return;
    }
    // Keeps state changes of one pass out of the next. Every path from here must reach the two
    // pops at the end, so the early returns stand above this line. Matrix contents, program
    // parameters and the framebuffer binding are not on these stacks, so a pass cannot count on
    // having them restored.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // Sends off commands queued by earlier work before this pass's clock starts. A flush does not
    // wait for them to finish.
    if (rp->gpu_timing) glFlush();
    // Not reset after the pass, so between frames it holds the number of the last enabled pass.
    rp->current_pass = n;
    prj::TickDuration::clear_ticks(rp->pass_timer.ticks);

    switch (n) {
    case 0: pass_shadow(rp); break;
    case 1: break;
    case 2: pass_reflect(rp); break;
    case 3: pass_refract(rp); break;
    case 4:
        // Callbacks run in the order of registration. The loop walks the vector itself, so a
        // callback must not register or unregister one: that would invalidate the iterators in
        // use.
        for (const PreProcessFunc& f : rp->pre_process_funcs)
            if (f.func) f.func(f.data);
        if (rp->check_gl_state) gl_check_state();
        rndpass_check_gl(__LINE__);
        break;
    default: {
        // Runs ahead of the event and of the clears, so the cube map drawing lies outside
        // "pass_clear" yet counts in the time of pass 5.
        if (n == 5) envmap_update();
        // Lives until the end of this block, so it also spans the state and error checks.
        GpuEvent event(kPassEvents[n]);
        run_pass_body(rp, n);
        if (rp->check_gl_state) gl_check_state();
        rndpass_check_gl(__LINE__);
        break;
    }
    }

    rp->pass_timer.scaled_negated(rp->pass_cpu_time[n]);
    if (rp->gpu_timing) {
        prj::TickDuration gpu{};
        glFlush();
        gpu.scaled_negated(rp->pass_gpu_time[n]);
    } else {
        rp->pass_gpu_time[n] = 0;
    }
    glPopClientAttrib();
    glPopAttrib();
    rndpass_check_gl(__LINE__);
}

void rendpass_render_all_pass()
{
    // The order carries the picture: 5 clears, 7 draws the objects, 9 applies the post-process,
    // and later passes put sprites and debug text on top.
    for (int32_t n = 0; n < kRenderPassCount; ++n) rndpass_render_pass(n);
}

// ---- textures ----

RenderTexture* rndpass_get_texture_at(int32_t group, int32_t index)
{
    if (!g_rndpass || group < 0 || group >= kPassTextureGroupCount || index < 0 || index > 2) return nullptr;
    // Points into the record, so the result is valid only until destroy_render_pass.
    return &g_rndpass->textures[kTextureGroups[group][index]];
}

RenderTexture* rndpass_get_texture(int32_t group)
{
    if (!g_rndpass || group < 0 || group >= kPassTextureGroupCount) return nullptr;
    // With reflection index 1, group 0 reads row {2, 0, 0} at 1 and returns texture 0. The index
    // setters here reach only groups 0 and 1; the others keep the 0 from rndpass_create.
    return rndpass_get_texture_at(group, g_rndpass->texture_index[group]);
}

// ---- callbacks ----

void rendpass_register_callback(int32_t kind, RendPassCallback func, void* data)
{
    // One kind may be registered several times. data is kept as a bare pointer, so it must stay
    // valid until the entry is removed; without a record the call is dropped.
    if (g_rndpass) g_rndpass->pre_process_funcs.push_back({kind, func, data});
}

void rendpass_unregister_callback(int32_t kind)
{
    if (!g_rndpass) return;
    auto& list = g_rndpass->pre_process_funcs;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->kind == kind) {
            // The erase invalidates the iterator, so the function returns at once. Of two entries
            // of a kind the older one goes, and the other needs a second call.
            list.erase(it);
            return;
        }
}

// ---- switches and settings ----

#define RNDPASS_BYTE(setter, getter, field) \
    void setter(uint8_t on) \
    { \
        if (g_rndpass) g_rndpass->field = on; \
    } \
    uint8_t getter() { return g_rndpass ? g_rndpass->field : 0; }

// Each line makes a setter and getter pair for one byte of the record. The value is stored as
// given, not reduced to 0 or 1.
RNDPASS_BYTE(rndpass_set_sort_opaque, rndpass_get_sort_opaque, sort_opaque)
RNDPASS_BYTE(rndpass_set_sort_alpha, rndpass_get_sort_alpha, sort_alpha)
RNDPASS_BYTE(rndpass_set_depth_prepass_opaque, rndpass_get_depth_prepass_opaque, depth_prepass_opaque)
RNDPASS_BYTE(rndpass_set_depth_prepass_alpha, rndpass_get_depth_prepass_alpha, depth_prepass_alpha)
RNDPASS_BYTE(rndpass_set_clear_before_post, rndpass_get_clear_before_post, clear_before_post)
RNDPASS_BYTE(rndpass_set_debug_show_textures, rndpass_get_debug_show_textures, debug_show_textures)
RNDPASS_BYTE(rndpass_set_gpu_timing, rndpass_get_gpu_timing, gpu_timing)
#undef RNDPASS_BYTE

void set_render_pass_enable(int32_t pass, uint8_t on)
{
    if (g_rndpass && pass_in_range(pass)) g_rndpass->pass_enable[pass] = on;
}
uint8_t get_render_pass_enable(int32_t pass)
{
    return g_rndpass && pass_in_range(pass) ? g_rndpass->pass_enable[pass] : 0;
}
void rndpass_shadow_off()
{
    // Only the switch changes; the shadow object and its targets stay allocated.
    if (g_rndpass) g_rndpass->shadow_enable = 0;
}
void rndpass_shadow_on()
{
    if (g_rndpass) g_rndpass->shadow_enable = 1;
}
uint8_t rndpass_get_shadow_enable() { return g_rndpass ? g_rndpass->shadow_enable : 0; }

void rndpass_set_draw_enable(int32_t k, uint8_t on)
{
    if (!g_rndpass) return;
    // The numbering differs from that of the object lists in pass 8, where 0 is opaque, 1 and 2
    // are translucent and 3 is punch-through. Other values of k change nothing.
    if (k == 0) g_rndpass->draw_opaque = on;
    if (k == 1) g_rndpass->draw_alpha = on;
    if (k == 2) g_rndpass->draw_punch = on;
}
uint8_t rndpass_get_draw_enable(int32_t k)
{
    if (!g_rndpass) return 0;
    if (k == 0) return g_rndpass->draw_opaque;
    if (k == 1) return g_rndpass->draw_alpha;
    if (k == 2) return g_rndpass->draw_punch;
    return 0;
}
void rndpass_set_use_reflection_texture(uint8_t on)
{
    if (g_rndpass) g_rndpass->use_reflection_texture = on;
}
void rndpass_set_use_refraction_texture(uint8_t on)
{
    if (g_rndpass) g_rndpass->use_refraction_texture = on;
}
void rndpass_set_reflection_blur(int32_t count, int32_t param)
{
    if (!g_rndpass) return;
    g_rndpass->reflection_blur_count = count;
    g_rndpass->reflection_blur_param = param;
}
void rndpass_get_reflection_blur(int32_t* count, int32_t* param)
{
    if (count) *count = g_rndpass ? g_rndpass->reflection_blur_count : 0;
    if (param) *param = g_rndpass ? g_rndpass->reflection_blur_param : 0;
}
void rndpass_set_reflection_texture_index(int32_t i)
{
    // The index later selects a column of a three-wide row in kTextureGroups, so anything outside
    // 0 to 2 is refused and the old value stays.
    if (g_rndpass && i >= 0 && i <= 2) g_rndpass->texture_index[0] = i;
}
int32_t rndpass_get_reflection_texture_index() { return g_rndpass ? g_rndpass->texture_index[0] : 0; }
void rndpass_set_refraction_texture_index(int32_t i)
{
    // Stored like the reflection index, but row 1 is {1, 1, 1}, so texture 1 is chosen whatever
    // the value.
    if (g_rndpass && i >= 0 && i <= 2) g_rndpass->texture_index[1] = i;
}
int32_t rndpass_get_refraction_texture_index() { return g_rndpass ? g_rndpass->texture_index[1] : 0; }
void rndpass_set_reflection_mode(int32_t mode)
{
    if (g_rndpass) g_rndpass->reflection_mode = mode;
}
int32_t rndpass_get_reflection_mode() { return g_rndpass ? g_rndpass->reflection_mode : 0; }
void rndpass_set_extra_texture(TEXTURE* texture)
{
    // The pointer is borrowed: nothing here releases it, so the owner must clear it before freeing
    // the texture.
    if (g_rndpass) g_rndpass->extra_texture = texture;
}
TEXTURE* rndpass_get_extra_texture() { return g_rndpass ? g_rndpass->extra_texture : nullptr; }
void rndpass_set_check_gl_state(uint8_t on)
{
    if (g_rndpass) g_rndpass->check_gl_state = on;
}
void rndpass_set_show_vector_mask(int32_t mask)
{
    // Three bits are in use, one for each variant of pass 8. So 12 becomes 7, which is all three,
    // and -3 becomes 0, which skips the pass body.
    if (g_rndpass) g_rndpass->show_vector_mask = mask < 0 ? 0 : mask > 7 ? 7 : mask;
}
void rndpass_get_show_vector_mask(int32_t* out)
{
    if (out) *out = g_rndpass ? g_rndpass->show_vector_mask : 0;
}
void rndpass_set_show_vector_params(float a, float b)
{
    if (!g_rndpass) return;
    // The two values are judged apart: (-1.0, -0.2) keeps the old first value and stores the
    // second.
    if (a >= 0.0f) g_rndpass->show_vector_params[0] = a;
    if (b <= 0.0f) g_rndpass->show_vector_params[1] = b;
}
void rndpass_get_show_vector_params(float* a, float* b)
{
    if (a) *a = g_rndpass ? g_rndpass->show_vector_params[0] : 0.0f;
    if (b) *b = g_rndpass ? g_rndpass->show_vector_params[1] : 0.0f;
}
void rndpass_get_pass_time(int32_t n, uint32_t* cpu, uint32_t* gpu)
{
    // A bad pass number or a missing record writes 0 to the outputs rather than leaving them
    // untouched.
    const bool ok = g_rndpass && pass_in_range(n);
    if (cpu) *cpu = ok ? uint32_t(g_rndpass->pass_cpu_time[n]) : 0;
    if (gpu) *gpu = ok ? uint32_t(g_rndpass->pass_gpu_time[n]) : 0;
}
int32_t rndpass_get_current_pass() { return g_rndpass ? g_rndpass->current_pass : 0; }
// Kept outside the record, so it can be set before the record exists and outlives its deletion.
void rendpass_set_flag(uint8_t value) { g_rendpass_flag = value; }
