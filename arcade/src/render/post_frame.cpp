// The post-process frame (render pass 9): screen-sampling objects, reduction chain, glow,
// brightness adaptation, tone map, objects over the picture, captures, and the magnification of
// the output slot into the host's frame with the temporal blend.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/stage/stage_task.h"
#include "port/gl/ktgl.h"
#include "sdk/qel_lib4/include/mm/qel_mm.h"

namespace {

// Binds a 2D texture on a unit with both filters set.
void bind_unit(int32_t unit, uint32_t name, uint32_t filter)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, int32_t(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, int32_t(filter));
}

void bind_unit(int32_t unit, uint32_t name)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, name);
}

float inverse_or_zero(float v) { return std::fabs(v) <= 1e-6f ? 0.0f : 1.0f / v; }

float distance3(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Action states in which a fighter counts as standing still.
bool is_still_state(int32_t state) { return state == 0 || state == 2 || state == 4 || state == 9 || state == 14; }

bool any_fighter_moving()
{
    RobManagement* robs = get_rob_management();
    if (!robs) return false;
    for (int32_t i = 0; i < 2; ++i) {
        const RobDetail* detail = robs->get_rob_detail(i);
        if (detail && !is_still_state(detail->get_action_state())) return true;
    }
    return false;
}

// The extra texture of the render passes on unit 14 (with its own target).
void bind_extra_texture(const TEXTURE* extra)
{
    if (!extra) return;
    glActiveTexture(GL_TEXTURE0 + 14);
    glBindTexture(extra->target, extra->gl_name);
}

void unbind_extra_texture(const TEXTURE* extra)
{
    if (!extra) return;
    glActiveTexture(GL_TEXTURE0 + 14);
    glBindTexture(extra->target, 0);
}

}  // namespace

void PostProcess::render()
{
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT |
                 GL_TEXTURE_BIT);

    // Objects that sample a reduced copy of the scene (lists 21 and 20).
    if (object_list_count(20) > 0) {
        setup_2d();
        glow_source.begin_render(0);
        set_shader_param(27, 5);
        bind_shader(kPostShaderReduce);
        glViewport(0, 0, 512, 256);
        bind_unit(0, chain_names[0], GL_LINEAR);
        draw_quad2(float(used_width[0]), float(used_height[0]), 0.25f);

        chain[0].begin_render(0);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(true);
        glEnable(GL_CULL_FACE);
        glViewport(0, 0, used_width[0], used_height[0]);
        const float w = float(used_width[0]);
        const float h = float(used_height[0]);
        glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 21, w, h, inverse_or_zero(w), inverse_or_zero(h));
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 24, w, h, inverse_or_zero(w), inverse_or_zero(h));
        const TEXTURE* extra = rndpass_get_extra_texture();
        bind_extra_texture(extra);
        bind_unit(14, glow_source_name);
        bind_unit(15, glow_source_name);
        camera_apply();
        if (object_list_count(21) > 0) disp_object(21, 0, 0);
        bind_unit(15, 0);
        disp_object(20, 0, 0);
        bind_unit(14, 0);
        unbind_extra_texture(extra);
        glActiveTexture(GL_TEXTURE0);
    }

    draw_ghosts();
    setup_2d();
    reduce_chain();
    blur_glow();
    update_luminance();

    output[temporal_index].begin_render(0);
    tone_map();

    // Objects drawn over the picture, depth-tested against the scene (list 19).
    if (object_list_count(19) > 0) {
        camera_apply();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        const TEXTURE* extra = rndpass_get_extra_texture();
        bind_extra_texture(extra);
        disp_object(19, 0, 0);
        unbind_extra_texture(extra);
        glActiveTexture(GL_TEXTURE0);
    }

    setup_2d();
    bind_unit(0, output_names[temporal_index]);

    for (int32_t i = 0; i < 4; ++i) {
        if (!captures[i]) continue;
        capture_targets[i].begin_render(0);
        set_shader_param(27, 3);
        bind_shader(kPostShaderReduce);
        glViewport(0, 0, captures[i]->width, captures[i]->height);
        draw_quad(256.0f, 256.0f, 1.0f, 1.0f, 1);
    }

    if (fade_blend > 1.0f) take_snapshot();

    set_shader_param(36, 0);
    if (temporal_count != 0) {
        if (blend_weight < 0.0f) {
            blend_weight = 1.0f;
            magnify_mode = 1;
        } else {
            update_temporal_weight();
        }
    }
    if (blend_weight >= 0.0f && blend_weight < 1.0f) {
        shown_slot = 2;
        set_shader_param(36, 1);
    } else {
        shown_slot = temporal_index;
    }

    RenderTexture::end_render();

    if (supersample) {
        glViewport(viewport_x, viewport_y, viewport_w, viewport_h);
        // Slot 2 is never drawn into: the current slot is shown.
        bind_unit(0, output_names[temporal_index], GL_LINEAR);
        set_shader_param(27, 0);
        bind_shader(kPostShaderReduce);
        draw_quad2(float(alloc_width[0]), float(alloc_height[0]), 1.0f);
    } else if (magnify_mode != 2 && magnify_mode != 5) {
        glViewport(viewport_x, viewport_y, viewport_w, viewport_h);
        // Unit 1 holds the previous slot, which the weight blends the current one with.
        const int32_t previous = temporal_count == 0 ? temporal_index
                                 : temporal_index == 0 ? temporal_count
                                                       : temporal_index - 1;
        bind_unit(1, output_names[previous], GL_NEAREST);
        bind_unit(0, output_names[temporal_index], GL_NEAREST);
        set_shader_param(17, 0);
        const int32_t variant = magnify_mode == 3 ? 2 : magnify_mode == 4 ? 3 : magnify_mode == 6 ? 4 : magnify_mode == 7 ? 5 : 0;
        set_shader_param(20, variant);
        bind_shader(kPostShaderMagnify);
        draw_quad(float(alloc_width[0]), float(alloc_height[0]), 1.0f, blend_weight, 0);
        bind_unit(1, 0);
        bind_unit(0, 0);
    }

    if (fade_blend >= 0.0f && fade_blend <= 1.0f) draw_transition();

    if (temporal_count != 0 && ++temporal_index > temporal_count) temporal_index = 0;
    sun_glare = 0;
    unbind_shader();
    glPopAttrib();
}

void PostProcess::reduce_chain()
{
    float clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    const bool stage19 = get_stage_number() == 19;
    const float weight[4] = {stage19 ? 0.35f : 1.0f, stage19 ? 0.2f : 1.0f, stage19 ? 0.25f : 1.0f, 0.0f};
    for (int32_t level = 1; level <= level_count; ++level) {
        if (level == level_count - 1) continue;
        const int32_t source = level == level_count ? level - 2 : level - 1;
        chain[level].begin_render(0);
        bind_unit(0, chain_names[source], GL_LINEAR);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, used_width[level], used_height[level]);
        int32_t program = 0;
        if (level < glow_level - 1) {
            program = 2;
        } else if (level == glow_level - 1) {
            program = 4;
        } else if (level == level_count) {
            program = 1;
        }
        set_shader_param(27, program);
        bind_shader(kPostShaderReduce);
        glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, weight[0], weight[1], weight[2], weight[3]);
        draw_quad(float(alloc_width[source]), float(alloc_height[source]), 1.0f, 1.0f, 0);
    }
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

void PostProcess::set_gauss_weights(float x0, float dx, int32_t n)
{
    if (n > 20) return;
    // The glow asks for the same taps every frame: the last ones are kept with the bits of
    // everything they are made of (the three sigmas, x0, dx and n), and made again only when
    // one of those bits differs, so the taps are always those the loop below would give.
    struct TapMemo {
        float key[5];
        int32_t n = -1;
        float taps[20][3];
    };
    static TapMemo memo;
    const float key[5] = {sigma[0], sigma[1], sigma[2], x0, dx};
    if (memo.n != n || std::memcmp(memo.key, key, sizeof key) != 0) {
        float taps[20][3] = {};
        for (int c = 0; c < 3; ++c) {
            const float s = sigma[c];
            const double k = 1.0 / (2.0 * double(s) * double(s));
            const float scale = 1.0f / (2.0f * std::sqrt(s));
            for (int32_t i = 0; i < n; ++i) {
                const float x = x0 + float(i) * dx;
                taps[i][c] = float(std::exp(-double(x) * double(x) * k)) * scale;
            }
        }
        std::memcpy(memo.key, key, sizeof key);
        std::memcpy(memo.taps, taps, sizeof taps);
        memo.n = n;
    }
    const float (&taps)[20][3] = memo.taps;
    for (int32_t i = 0; i < n; ++i)
        glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, uint32_t(4 + i), taps[i][0] * intensity[0] * 0.5f,
                                     taps[i][1] * intensity[1] * 0.5f, taps[i][2] * intensity[2] * 0.5f, 0.0f);
}

void PostProcess::blur_glow()
{
    const int32_t g = glow_level;
    set_shader_param(18, 1);
    bind_shader(kPostShaderGauss);
    set_gauss_weights(0.0f, 1.0f, 7);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 0.0f, 0.0f, 1.0f, 0.0f);
    for (int32_t k = 0; k < 3; ++k) {
        glow_b[k].begin_render(0);
        glViewport(0, 0, used_width[g + k], used_height[g + k]);
        bind_unit(0, chain_names[g + k]);
        draw_quad(float(alloc_width[g + k]), float(alloc_height[g + k]), 1.0f, 1.0f, 0);
    }
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int32_t k = 0; k < 3; ++k) {
        glow_a[k].begin_render(0);
        glViewport(0, 0, used_width[g + k], used_height[g + k]);
        bind_unit(0, glow_b_names[k]);
        draw_quad(float(alloc_width[g + k]), float(alloc_height[g + k]), 1.0f, 1.0f, 0);
    }
    glow_b[0].begin_render(0);
    set_shader_param(27, 7);
    bind_shader(kPostShaderReduce);
    glViewport(0, 0, used_width[g], used_height[g]);
    bind_unit(0, glow_a_names[0]);
    bind_unit(1, glow_a_names[1]);
    bind_unit(2, glow_a_names[2]);
    glActiveTexture(GL_TEXTURE0);
    draw_quad(256.0f, 256.0f, 1.0f, 1.0f, 0);
    // Scratch target for the brightness step.
    glow_a[0].begin_render(0);
}

void PostProcess::update_luminance()
{
    const int32_t n = level_count;
    glViewport(0, 0, 1, 1);
    bind_unit(0, chain_names[n]);
    set_shader_param(27, 8);
    bind_shader(kPostShaderReduce);
    const float a = alloc_width[n] ? float(used_width[n]) * 0.125f / float(alloc_width[n]) : 0.0f;
    const float b = alloc_height[n] ? float(used_height[n]) * 0.125f / float(alloc_height[n]) : 0.0f;
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, a, b, 2.0f * a, 2.0f * b);
    draw_quad(256.0f, 256.0f, 1.0f, 1.0f, 1);

    bind_unit(0, history_name);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, history_index, 0, 0, 0, 1, 1);
    history_index = (history_index + 1) % 32;

    luminance_target.begin_render(0);
    glViewport(0, 0, 1, 1);
    bind_unit(0, history_name);
    set_shader_param(27, 9);
    bind_shader(kPostShaderReduce);
    draw_quad(256.0f, 256.0f, 1.0f, 1.0f, 1);
}

void PostProcess::build_tone_curve()
{
    uint16_t curve[512 * 2];
    curve[0] = 0;
    curve[1] = 0;
    const float power = gamma * gamma_rate * 1.5f;
    // 4 × saturate_power squarings, counted in 64 bits so that no power wraps the count. A
    // value that one more squaring leaves as it is (0, 1, infinity, a NaN) stays so for the
    // rest: every float gets there within a few dozen squarings, so the loop ends there with
    // the bits of the full count, however large the file's power.
    const uint64_t squarings = saturate_power <= 0 ? 0 : uint64_t(saturate_power) * 4u;
    for (int32_t i = 1; i < 512; ++i) {
        const float x = float(i) * 16.0f / 512.0f;
        const float c = std::pow(1.0f - std::exp(-x), power);
        float d = 2.0f * c - 1.0f;
        for (uint64_t k = 0; k < squarings; ++k) {
            const float next = d * d;
            if (std::memcmp(&next, &d, sizeof d) == 0) break;
            d = next;
        }
        curve[i * 2] = qel::mm::float_to_half(c);
        curve[i * 2 + 1] = qel::mm::float_to_half(c * saturate / x * (1.0f - d));
    }
    glTexImage1D(GL_TEXTURE_1D, 0, int32_t(GL_LUMINANCE_ALPHA16F_ARB), 512, 0, GL_LUMINANCE_ALPHA, GL_HALF_FLOAT_ARB,
                 curve);
}

void PostProcess::tone_map()
{
    glViewport(0, 0, used_width[0], used_height[0]);
    bind_unit(0, chain_names[0], GL_NEAREST);
    bind_unit(1, glow_b_names[0]);
    glActiveTexture(GL_TEXTURE0 + 2);
    glBindTexture(GL_TEXTURE_1D, tone_curve_name);
    if (tone_dirty) {
        tone_dirty = 0;
        build_tone_curve();
    }
    bind_unit(3, luminance_name);
    const bool glare2 = bind_glare();

    set_shader_param(35, 0);
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(true);
    set_shader_param(35, 1);
    set_shader_param(17, 0);
    const uint32_t depth_name = chain[0].depth_texture ? chain[0].depth_texture->gl_name : 0;
    bind_unit(6, depth_name, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, int32_t(GL_NONE));

    const bool fading = fade_color[3] > 0.01f;
    set_shader_param(48, tonemap_variant);
    set_shader_param(12, fading ? 1 : 0);
    bind_shader(kPostShaderTonemap);
    const float e = exposure_rate * exposure;
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, e, 0.0625f, e * 0.5f, float(tone_param));
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, sun_visibility * flare[0], flare[1], 0.0f, 0.0f);
    if (fading)
        glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, fade_color[0], fade_color[1], fade_color[2],
                                     fade_color[3]);
    draw_quad2(256.0f, 256.0f, 1.0f);

    unbind_glare(glare2);
    glPopAttrib();
    glActiveTexture(GL_TEXTURE0 + 6);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, int32_t(GL_COMPARE_R_TO_TEXTURE));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

void PostProcess::update_temporal_weight()
{
    float eye[3];
    float target[3];
    camera_get_view_point(eye);
    camera_get_interest(target);
    const float de = distance3(eye, prev_view_point);
    const float dt = distance3(target, prev_interest);
    const float m = de > dt ? de : dt;
    const bool moving = any_fighter_moving();
    magnify_mode = 1;
    if (!game_vs_state_in_8_to_14()) {
        blend_weight = m < 0.002f ? 0.5f : m < 0.03f ? 0.75f : 1.0f;
    } else if (m < 0.001f) {
        blend_weight = moving ? 0.75f : 0.5f;
    } else if (m < 0.005f) {
        blend_weight = moving ? 0.875f : 0.75f;
    } else {
        blend_weight = m < 0.02f ? 0.875f : 1.0f;
    }
    for (int i = 0; i < 3; ++i) {
        prev_view_point[i] = eye[i];
        prev_interest[i] = target[i];
    }
}
