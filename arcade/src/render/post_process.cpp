// The post-process object: its targets and their sizes, the scene bracket, the output viewport,
// the jittered projection and the parameters other parts of the game set.
#include "arcade/src/render/post_process.h"

#include <cmath>
#include <new>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/texture.h"
#include "port/gl/ktgl.h"

namespace {

constexpr uint32_t kPostTextureId = 0x25000000;

PostProcess* g_post_process = nullptr;
PostQuadDraw g_quad_draw = nullptr;

void clamp_to_border(uint32_t name)
{
    static const float kBorder[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kBorder);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(GL_CLAMP_TO_BORDER));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GL_CLAMP_TO_BORDER));
}

int32_t ceil_to(float v, int32_t g) { return int32_t(std::ceil(v / float(g))) * g; }

void set3(float* out, float a, float b, float c)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
}

}  // namespace

// ---- life ----

PostProcess::PostProcess() = default;

PostProcess::~PostProcess() = default;

PostProcess* get_post_process() { return g_post_process; }

void post_process_create()
{
    if (g_post_process) return;
    g_post_process = new (std::nothrow) PostProcess;
}

void post_process_destroy()
{
    if (!g_post_process) return;
    g_post_process->release_targets();
    // The sun's occlusion queries outlive a release of the targets, not the object.
    glDeleteQueries(4, g_post_process->sun_queries_inner);
    glDeleteQueries(4, g_post_process->sun_queries_outer);
    delete g_post_process;
    g_post_process = nullptr;
}

void post_process_set_quad_draw(PostQuadDraw draw) { g_quad_draw = draw; }

void post_process_draw_quad(const float corners[4][3], const float coordinates[][4][2], int32_t count)
{
    if (g_quad_draw) {
        g_quad_draw(corners, coordinates, count);
    } else {
        spr_draw_multi_texture(corners, coordinates, count);
    }
}

// ---- sizes and targets ----

void PostProcess::compute_sizes(int32_t keep)
{
    const int32_t g = supersample ? 1 : 16;
    if (dot_by_dot && viewport_h > 682) {
        used_width[0] = 960;
        used_height[0] = 544;
        if (keep) {
            render_width = 960;
            render_height = 544;
        }
    } else if (render_height >= 2400) {
        used_width[0] = render_width;
        used_height[0] = render_height;
    } else {
        float w;
        float h;
        if (dot_by_dot) {
            w = float(viewport_w < 896 ? viewport_w : 896);
            h = float(viewport_h < 512 ? viewport_h : 512);
        } else {
            w = init_width ? float(render_width) * float(viewport_w) / float(init_width) : 0.0f;
            h = init_height ? float(render_height) * float(viewport_h) / float(init_height) : 0.0f;
        }
        used_width[0] = ceil_to(w, g);
        used_height[0] = ceil_to(h, g);
    }
    for (int32_t i = 1; i <= level_count && i < 9; ++i) {
        const int32_t w = (used_width[i - 1] + 1) >> 1;
        const int32_t h = (used_height[i - 1] + 1) >> 1;
        used_width[i] = w > 2 ? w : 2;
        used_height[i] = h > 2 ? h : 2;
    }
    const float size[4] = {used_width[0] ? 1.0f / float(used_width[0]) : 0.0f,
                           used_height[0] ? 1.0f / float(used_height[0]) : 0.0f, float(used_width[0]),
                           float(used_height[0])};
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, size[0], size[1], size[2], size[3]);
    blend_weight = -1.0f;
}

void PostProcess::init(int32_t width, int32_t height, int32_t supersample_on, int32_t dot_by_dot_on)
{
    supersample = supersample_on;
    dot_by_dot = dot_by_dot_on;
    temporal_count = 1;
    magnify_mode = dot_by_dot ? 4 : 1;
    init_width = width;
    init_height = height;
    level_count = supersample ? 8 : 7;
    render_width = supersample ? 2 * width : width;
    render_height = supersample ? 2 * height : height;
    glow_level = level_count - 4;
    viewport_x = 0;
    viewport_y = 0;
    viewport_w = width;
    viewport_h = height;
    compute_sizes(1);
    for (int32_t i = 0; i <= level_count; ++i) {
        alloc_width[i] = used_width[i];
        alloc_height[i] = used_height[i];
    }
    const int32_t aw = alloc_width[0];
    const int32_t ah = alloc_height[0];
    chain[0].set_render_target(aw, ah, 0, GL_RGBA16F, GL_DEPTH_COMPONENT24, 1);
    output_depth = create_texture_2d(kPostTextureId | uint32_t(texture_counter++), GL_DEPTH_COMPONENT24, aw, ah, 0,
                                     nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        output_textures[i] =
            create_texture_2d(kPostTextureId | uint32_t(texture_counter++), GL_RGBA8, aw, ah, 0, nullptr);
        output_names[i] = output_textures[i] ? output_textures[i]->gl_name : 0;
        output[i].bind_texture_level(output_names[i], 0, output_depth ? output_depth->gl_name : 0);
    }
    for (int32_t i = 1; i < glow_level; ++i)
        chain[i].set_render_target(alloc_width[i], alloc_height[i], 0, GL_RGBA16F, 0, 1);
    for (int32_t k = 0; k < 3; ++k) {
        glow_a[k].set_render_target(alloc_width[glow_level + k], alloc_height[glow_level + k], 0, GL_RGBA16F, 0, 1);
        glow_a_names[k] = glow_a[k].get_texture_name();
    }
    for (int32_t i = 0; i < glow_level; ++i) {
        chain_names[i] = chain[i].get_texture_name();
        clamp_to_border(chain_names[i]);
    }
    for (int32_t k = 0; k < 3; ++k) clamp_to_border(glow_a_names[k]);
    glow_source.set_render_target(512, 256, 0, GL_RGBA8, 0, 1);
    glow_source_name = glow_source.get_texture_name();
    glBindTexture(GL_TEXTURE_2D, glow_source_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(GL_MIRRORED_REPEAT));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GL_MIRRORED_REPEAT));
    snapshot.set_render_target(512, 256, 0, GL_RGBA8, 0, 1);
    snapshot_name = snapshot.get_texture_name();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void PostProcess::init_low_levels()
{
    for (int32_t i = glow_level; i <= level_count; ++i) {
        chain[i].set_render_target(alloc_width[i], alloc_height[i], 0, GL_RGBA16F, 0, 1);
        chain_names[i] = chain[i].get_texture_name();
        clamp_to_border(chain_names[i]);
    }
    history_texture = create_texture_2d(kPostTextureId | uint32_t(texture_counter++), GL_RGBA16F, 32, 2, 0, nullptr);
    history_name = history_texture ? history_texture->gl_name : 0;
    for (int32_t k = 0; k < 3; ++k) {
        glow_b[k].set_render_target(alloc_width[glow_level + k], alloc_height[glow_level + k], 0, GL_RGBA16F, 0, 1);
        glow_b_names[k] = glow_b[k].get_texture_name();
        clamp_to_border(glow_b_names[k]);
    }
    KTGLtexture::gen_textures(1, &luminance_name);
    glBindTexture(GL_TEXTURE_2D, luminance_name);
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA16F), 2, 2, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, int32_t(GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, int32_t(GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(GL_CLAMP_TO_EDGE));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GL_CLAMP_TO_EDGE));
    luminance_target.bind_texture_level(luminance_name, 0, 0);
    KTGLtexture::gen_textures(1, &tone_curve_name);
    glBindTexture(GL_TEXTURE_1D, tone_curve_name);
    glTexImage1D(GL_TEXTURE_1D, 0, int32_t(GL_LUMINANCE_ALPHA16F_ARB), 512, 0, GL_LUMINANCE_ALPHA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, int32_t(GL_LINEAR));
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, int32_t(GL_LINEAR));
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, int32_t(GL_CLAMP_TO_EDGE));
    glBindTexture(GL_TEXTURE_1D, 0);
    glGenQueries(4, sun_queries_inner);
    glGenQueries(4, sun_queries_outer);
    for (int32_t i = 0; i < 4; ++i) {
        sun_samples_inner[i] = -1;
        sun_samples_outer[i] = -1;
    }
}

void PostProcess::set_viewport(int32_t x, int32_t y, int32_t w, int32_t h)
{
    viewport_x = x;
    viewport_y = y;
    viewport_w = w < init_width ? w : init_width;
    viewport_h = h < init_height ? h : init_height;
    compute_sizes(0);
}

void PostProcess::release_targets()
{
    for (int32_t i = 0; i <= level_count && i < 9; ++i) chain[i].release();
    for (RenderTexture& rt : output) rt.release();
    for (RenderTexture& rt : glow_a) rt.release();
    for (RenderTexture& rt : glow_b) rt.release();
    luminance_target.release();
    glow_source.release();
    snapshot.release();
    for (RenderTexture& rt : capture_targets) rt.release();
    auto drop = [this](TEXTURE*& t) {
        if (!t) return;
        release_texture(t);
        t = nullptr;
        --texture_counter;
    };
    for (TEXTURE*& t : output_textures) drop(t);
    drop(output_depth);
    drop(history_texture);
    for (uint32_t& n : chain_names) n = 0;
    for (uint32_t& n : glow_a_names) n = 0;
    for (uint32_t& n : glow_b_names) n = 0;
    for (uint32_t& n : output_names) n = 0;
    history_name = 0;
    glow_source_name = 0;
    snapshot_name = 0;
    if (luminance_name) glDeleteTextures(1, &luminance_name);
    if (tone_curve_name) glDeleteTextures(1, &tone_curve_name);
    luminance_name = 0;
    tone_curve_name = 0;
}

// ---- the scene ----

void PostProcess::begin_scene()
{
    chain[0].begin_render(0);
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(0, 0, used_width[0], used_height[0]);
}

void PostProcess::end_scene() { glPopAttrib(); }

void PostProcess::mult_jittered_perspective(double fovy, double aspect, double n, double f)
{
    double top = std::tan(fovy * 3.141592653589793 / 360.0) * n;
    double bottom = -top;
    double right = top * aspect;
    double left = -right;
    if (temporal_count != 0) {
        const double o = temporal_index == 1 ? -0.25 : 0.25;
        const double dy = used_height[0] ? (top - bottom) * o / used_height[0] : 0.0;
        const double dx = used_width[0] ? (right - left) * o / used_width[0] : 0.0;
        top += dy;
        bottom += dy;
        left += dx;
        right += dx;
    }
    float m[16] = {};
    m[0] = float(2.0 * n / (right - left));
    m[5] = float(2.0 * n / (top - bottom));
    m[8] = float((right + left) / (right - left));
    m[9] = float((top + bottom) / (top - bottom));
    m[10] = float(-f / (f - n));
    m[11] = -1.0f;
    m[14] = float(-n * f / (f - n));
    glMultMatrixf(m);
}

void PostProcess::get_scene_size(float* w, float* h) const
{
    if (w) *w = float(used_width[0]);
    if (h) *h = float(used_height[0]);
}

// ---- parameters ----

void PostProcess::set_gamma(float value)
{
    gamma = value;
    tone_dirty = 1;
}

void PostProcess::set_saturate_power(int32_t value)
{
    saturate_power = value;
    tone_dirty = 1;
}

void PostProcess::set_flare(float a, float b, float c) { set3(flare, a, b, c); }

void PostProcess::set_sigma(float r, float g, float b) { set3(sigma, r, g, b); }

void PostProcess::set_intensity(float r, float g, float b) { set3(intensity, r, g, b); }

void PostProcess::set_gamma_rate(float value)
{
    gamma_rate = value;
    tone_dirty = 1;
}

void PostProcess::set_saturate(float value)
{
    saturate = value;
    tone_dirty = 1;
}

void PostProcess::set_fade_color(float r, float g, float b, float a)
{
    set3(fade_color, r, g, b);
    fade_color[3] = a;
}

void PostProcess::clear_fade_color() { set_fade_color(0.0f, 0.0f, 0.0f, 0.0f); }

void PostProcess::set_fade_rgb(float r, float g, float b) { set3(fade_color, r, g, b); }

void PostProcess::set_fade_type(uint32_t type) { fade_type = type > 5 ? 0 : int32_t(type); }

void PostProcess::set_temporal_count(int32_t count)
{
    temporal_count = count;
    blend_weight = -1.0f;
}

int32_t PostProcess::add_capture(TEXTURE* texture)
{
    if (!texture) return -1;
    for (int32_t i = 0; i < 4; ++i) {
        if (captures[i]) continue;
        captures[i] = texture;
        capture_targets[i].bind_texture_level(texture->gl_name, 0, 0);
        return i;
    }
    return -1;
}

void PostProcess::remove_capture(TEXTURE* texture)
{
    if (!texture) return;
    for (int32_t i = 0; i < 4; ++i) {
        if (captures[i] != texture) continue;
        capture_targets[i].release();
        captures[i] = nullptr;
        return;
    }
}

// ---- quads ----

void PostProcess::setup_2d()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDepthMask(false);
    glDisable(GL_CULL_FACE);
}

void PostProcess::draw_quad(float tw, float th, float extent, float p, int32_t flip)
{
    const float itw = tw != 0.0f ? 1.0f / tw : 0.0f;
    const float ith = th != 0.0f ? 1.0f / th : 0.0f;
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, itw, ith, 0.0f, p);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, itw, ith, 0.0f, p);
    const float u = alloc_width[0] ? float(used_width[0]) / float(alloc_width[0]) : 0.0f;
    const float v = alloc_height[0] ? float(used_height[0]) / float(alloc_height[0]) : 0.0f;
    const float corners[4][3] = {{0.0f, extent, 0.0f}, {0.0f, 0.0f, 0.0f}, {extent, 0.0f, 0.0f}, {extent, extent, 0.0f}};
    float uv[1][4][2];
    if (flip == 0) {
        const float c[4][2] = {{0.0f, 0.0f}, {0.0f, v}, {u, v}, {u, 0.0f}};
        for (int i = 0; i < 4; ++i) uv[0][i][0] = c[i][0], uv[0][i][1] = c[i][1];
    } else {
        const float c[4][2] = {{0.0f, v}, {0.0f, 0.0f}, {u, 0.0f}, {u, v}};
        for (int i = 0; i < 4; ++i) uv[0][i][0] = c[i][0], uv[0][i][1] = c[i][1];
    }
    post_process_draw_quad(corners, uv, 1);
}

void PostProcess::draw_quad2(float tw, float th, float a)
{
    const float itw = tw != 0.0f ? 1.0f / tw : 0.0f;
    const float ith = th != 0.0f ? 1.0f / th : 0.0f;
    for (uint32_t target : {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB}) {
        glProgramLocalParameter4fARB(target, 0, itw, ith, tw, th);
        glProgramLocalParameter4fARB(target, 3, 1.0f, 1.0f, 1.0f, a);
    }
    const float u = alloc_width[0] ? float(used_width[0]) / float(alloc_width[0]) : 0.0f;
    const float v = alloc_height[0] ? float(used_height[0]) / float(alloc_height[0]) : 0.0f;
    const float r = init_width ? float(init_height) / float(init_width) : 0.0f;
    const float corners[4][3] = {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    const float uv[2][4][2] = {{{0.0f, 0.0f}, {0.0f, v}, {u, v}, {u, 0.0f}},
                               {{0.0f, r}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, r}}};
    post_process_draw_quad(corners, uv, 2);
}

void PostProcess::draw_plain_quad(float a)
{
    for (uint32_t target : {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB})
        glProgramLocalParameter4fARB(target, 3, 1.0f, 1.0f, 1.0f, a);
    const float u = alloc_width[0] ? float(used_width[0]) / float(alloc_width[0]) : 0.0f;
    const float v = alloc_height[0] ? float(used_height[0]) / float(alloc_height[0]) : 0.0f;
    const float corners[4][3] = {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    const float uv[1][4][2] = {{{0.0f, 0.0f}, {0.0f, v}, {u, v}, {u, 0.0f}}};
    post_process_draw_quad(corners, uv, 1);
}
