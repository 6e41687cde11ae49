// The snow effect: flakes in a box over the ring drift in a gusty wind, burst into floor bits on
// the ring and fade; a static cloud of points fills a larger box and moves only on the GPU.
#include "arcade/src/effect/effect_snow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/stage/stage_task.h"
#include "port/fade.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "port/random_stream.h"

// Simulates falling snow for the stages in this table and draws it as point sprites. pre_init
// picks the stage's row and allocates the arrays, init seeds them through snow_reset, ctrl
// advances them with snow_update, and snow_draw sends them to the GPU. They share the single
// g_snow, whose row pointer doubles as the active flag: while it is null, reset, update and draw
// return at once. The row's mode chooses between paired flakes whose bits lie still and fade (2)
// and single flakes with trails and drifting bits.
const SnowParam snow_params[3] = {
    {16, 15553, 2, 6144, 32768, 0.075f, {0.6f, 0.6f, 0.6f, 1.0f}, {12.0f, 12.0f, 12.0f}, {100.0f, 45.0f, 100.0f},
     {0.0f, -0.025f, 0.0f}, {0.03f, 0.035f, 0.03f}},
    {21, 15648, 2, 6144, 32768, 0.075f, {0.8f, 0.8f, 0.8f, 1.0f}, {12.0f, 10.0f, 12.0f}, {50.0f, 45.0f, 50.0f},
     {0.0f, -0.025f, 0.0f}, {0.03f, 0.035f, 0.03f}},
    {-1, 0, 0, 0, 0, 0.0f, {}, {}, {}, {}, {}},
};

namespace {

SnowState g_snow{};

constexpr float kDegToRad = 0.017453292f;

// The formulas here treat the result as 0 to 1, so u() - 0.5f is centred on zero and 2.0f * u() -
// 1.0f spans -1 to 1.
float u() { return random_float(0); }

// Size 0 is what marks a slot as free. The position below the floor matters because snow_draw
// submits free slots too. bit_count is left alone, so a caller that frees a live bit must
// decrement it.
void free_bit(SnowPoint& b)
{
    std::memset(&b, 0, sizeof b);
    b.position[1] = -10.0f;
    b.position[3] = 1.0f;
    b.alpha = 1.0f;
}

// Mode 2: back to the spawn height with a fresh wind.
void snow_respawn(SnowState& s, SnowPoint& f)
{
    const SnowParam& p = *s.row;
    f.position[0] = (u() - 0.5f) * 2.0f * p.flake_box[0];
    f.position[1] = p.flake_box[1];
    f.position[2] = (u() - 0.5f) * 2.0f * p.flake_box[2];
    // With 1 here the next update_pairs counts down to 0 and picks a new acceleration at once.
    f.countdown = 1;
    for (int32_t k = 0; k < 3; ++k) {
        // The random part is centred on the wind: spread 0.03 with wind 0 gives -0.015 to 0.015
        // before the gust scales it.
        f.velocity[k] = ((u() - 0.5f) * p.spread[k] + p.wind[k]) * s.gust;
        f.acceleration[k] = 0.0f;
    }
    f.acceleration[3] = 0.0f;
}

// Mode 1: a new flake blown in from the side.
void respawn_single_flake(SnowState& s, SnowPoint& f)
{
    const SnowParam& p = *s.row;
    auto wave = [] {
        const float a = 2.0f * u() - 1.0f;
        // Keeps the range -1 to 1 but crowds values towards 0: a = 0.5 becomes 0.3125.
        return (a * a * a + a) * 0.5f;
    };
    // Entry is near the negative x side and swings with the sway: with a box of 12, sway 0 gives
    // -12 to -11 and sway -1 gives -20 to -19.
    f.position[0] = 8.0f * s.sway + u() - p.flake_box[0];
    f.position[1] = std::fabs(wave()) * p.flake_box[1] + 4.0f - 2.0f * s.sway;
    f.position[2] = (wave() + 0.2f) * p.flake_box[2];
    for (int32_t k = 0; k < 3; ++k) f.velocity[k] = ((u() - 0.5f) * p.spread[k] + p.wind[k]) * s.gust;
}

// Fills the static buffer with four floats per point, x, y, z and size, the layout snow_draw
// relies on with its stride of 16 and size offset of 12. The heap block is only a staging copy,
// since glBufferData takes the data over before it is freed.
void upload_static_points(SnowState& s)
{
    const SnowParam& p = *s.row;
    const int32_t n = p.static_count;
    float* points = static_cast<float*>(module_heap_alloc(1, size_t(n) * 16, "a_malloc", 16));
    if (!points) return;  // no cloud this time
    for (int32_t i = 0; i < n; ++i) {
        float* q = points + 4 * i;
        // Rejected points are drawn again. In mode 2 static_box must therefore reach beyond
        // flake_box in x or z, or the loop would never end. Height is not tested, so the whole
        // column over the flake box stays empty.
        do {
            q[0] = (2.0f * u() - 1.0f) * p.static_box[0];
            q[1] = u() * (5.0f + p.static_box[1]) - 5.0f;
            q[2] = (2.0f * u() - 1.0f) * p.static_box[2];
            q[3] = (u() * 0.5f + 0.4f) * s.largest_flake_size;
            // The cloud leaves the flake box to the simulated flakes.
        } while (p.mode == 2 && std::fabs(q[0]) <= p.flake_box[0] && std::fabs(q[2]) <= p.flake_box[2]);
    }
    glBindBuffer(GL_ARRAY_BUFFER, s.static_buffer);
    glBufferData(GL_ARRAY_BUFFER, intptr_t(n) * 16, points, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    module_heap_free(1, points);
}

// Turns a landed flake into up to six bits, fewer when the pool is full, and sends the flake back
// up in either case. The respawn has to come last because the bits are placed from the flake's
// landing position.
void make_landing_bits(SnowState& s, SnowPoint& flake)
{
    for (int32_t n = 0; n < 6; ++n) {
        const int32_t i = snow_alloc_bit();
        if (i < 0) break;
        SnowPoint& b = s.bits[i];
        std::memset(&b, 0, sizeof b);
        b.position[0] = flake.position[0] + (u() - 0.5f) * 0.1f;
        b.position[1] = 0.03f;
        b.position[2] = flake.position[2] + (u() - 0.5f) * 0.1f;
        b.position[3] = 1.0f;
        b.size = (u() * 0.5f + 0.2f) * flake.size;
        b.alpha = 0.6f * flake.alpha;
    }
    snow_respawn(s, flake);
}

// Advances mode 2. The even flake of each pair is simulated and the odd one hangs at a constant
// offset, which is kept in its velocity member. With an odd flake_count the last flake is left
// out.
void update_pairs(SnowState& s, float r, float h)
{
    const SnowParam& p = *s.row;
    for (int32_t i = 0; i + 1 < p.flake_count; i += 2) {
        SnowPoint& a = s.flakes[i];
        SnowPoint& b = s.flakes[i + 1];
        if (--a.countdown < 1) {
            a.countdown = int32_t(random_range(15, 35, 0));
            // The factor balances the 0.97 damping below: a constant acceleration settles at 0.97
            // / 0.03 times its value, so at r = 1 the flake drifts towards about 0.97 of the
            // random wind target instead of speeding up without end.
            for (int32_t k = 0; k < 3; ++k) a.acceleration[k] = 0.029999971f * ((u() - 0.5f) * p.spread[k] + p.wind[k]);
            a.acceleration[3] = 0.0f;
        }
        // The fourth component runs along harmlessly: its velocity and acceleration are zero, so
        // position[3] stays 1.
        for (int32_t k = 0; k < 4; ++k) {
            a.velocity[k] = (a.acceleration[k] * r + a.velocity[k]) * 0.97f;
            a.position[k] += a.velocity[k] * r;
        }
        if (a.position[1] < 0.0f) {
            if (a.position[1] < -1.0f)
                snow_respawn(s, a);
            else if (std::fabs(a.position[0]) <= h && std::fabs(a.position[2]) <= h)
                make_landing_bits(s, a);
            // Outside the ring it falls on to -1.
        }
        // Done after the floor test, so the partner jumps along in the same update when its leader
        // respawns.
        for (int32_t k = 0; k < 4; ++k) b.position[k] = a.position[k] + b.velocity[k];
    }
    for (int32_t i = 0; i < kSnowBitCapacity; ++i) {
        SnowPoint& bit = s.bits[i];
        if (bit.size == 0.0f) continue;
        // The fade is per update and ignores r. A bit starting at alpha 0.54 drops below 0.02 and
        // is freed on the 65th update.
        bit.alpha *= 0.95f;
        if (bit.alpha < 0.02f) {
            free_bit(bit);
            --s.bit_count;
        }
    }
}

// Advances mode 1. Flakes fly straight until they come within the ring's x range at a height of -1
// to 4; there they leave trail points, or end on the floor if z is inside the ring as well. Bits
// are moved afterwards, including those made in this same pass.
void update_single(SnowState& s, float r, float h)
{
    const SnowParam& p = *s.row;
    for (int32_t i = 0; i < p.flake_count; ++i) {
        SnowPoint& f = s.flakes[i];
        for (int32_t k = 0; k < 3; ++k) f.position[k] += f.velocity[k] * r;
        const float x = f.position[0], y = f.position[1], z = f.position[2];
        if (std::fabs(x) <= h && y >= -1.0f && y <= 4.0f) {
            if (std::fabs(z) <= h && y < 0.0f) {
                // Only a flake that has just crossed the floor bursts. One found deeper, say at
                // -0.3, respawns without bits.
                if (y > -0.05f) {
                    for (int32_t n = 0; n < 8; ++n) {
                        const int32_t bi = snow_alloc_bit();
                        if (bi < 0) break;
                        SnowPoint& b = s.bits[bi];
                        std::memset(&b, 0, sizeof b);
                        b.position[0] = x, b.position[1] = 0.02f, b.position[2] = z, b.position[3] = 1.0f;
                        b.size = (u() * 0.6f + 0.3f) * f.size;
                        b.alpha = f.alpha;
                        b.velocity[0] = (u() - 0.5f) * 0.04f + 0.5f * f.velocity[0];
                        b.velocity[2] = (u() - 0.5f) * 0.02f + 0.5f * f.velocity[2];
                    }
                }
                respawn_single_flake(s, f);
            } else {
                // Trail points are added in threes or not at all, which keeps trail_count within
                // the array.
                if (s.trail_count + 3 <= kSnowTrailCapacity) {
                    const float scale[3] = {-1.0f, 1.0f, 2.0f};
                    const float alpha[3] = {0.5f, 0.75f, 0.4f};
                    for (int32_t n = 0; n < 3; ++n) {
                        SnowPoint& t = s.trail[s.trail_count++];
                        std::memset(&t, 0, sizeof t);
                        // The three points lie along the flight path: scale -1 puts one 0.21 of
                        // the velocity ahead, 1 puts one 0.21 behind and 2 puts one 0.42 behind.
                        for (int32_t k = 0; k < 3; ++k) t.position[k] = f.position[k] + scale[n] * -0.21f * f.velocity[k];
                        t.position[3] = 1.0f;
                        t.size = f.size;
                        t.alpha = alpha[n] * f.alpha;
                    }
                }
                // A slight lift slows the fall while the flake is in this zone.
                f.velocity[1] += r * 0.00064f;
            }
        } else if (x < -1000.0f || x > p.flake_box[0] || y < -1.0f || y > 1000.0f) {
            respawn_single_flake(s, f);
        }
    }
    const float largest = s.largest_flake_size;
    for (int32_t i = 0; i < kSnowBitCapacity; ++i) {
        SnowPoint& b = s.bits[i];
        if (b.size == 0.0f) continue;
        // A bit that sank through the floor is put back just above it with its fall stopped,
        // before this update's motion is added.
        if (b.position[1] < 0.0f) {
            b.position[1] = 0.02f;
            b.velocity[1] = 0.0f;
        }
        float acc[3] = {0.001f, 0.0002f, -0.0002f};
        float damp[3] = {1.0f, 0.98f, 1.0f};
        // Large bits sink, slow down and shrink by 1% per update; from 0.9 of the largest size it
        // takes 110 updates to get under 0.3. From then on they keep their size and drift towards
        // positive x with a faint lift.
        if (b.size > 0.3f * largest) {
            b.size *= 0.99f;
            acc[1] = -0.004f;
            damp[0] = 0.97f, damp[1] = 0.9f, damp[2] = 0.97f;
        }
        for (int32_t k = 0; k < 3; ++k) {
            b.velocity[k] = (acc[k] * r + b.velocity[k]) * damp[k];
            b.position[k] += b.velocity[k] * r;
        }
        // In this mode bits do not fade, so leaving the ring square is what returns their slot to
        // the pool.
        if (std::fabs(b.position[0]) > h || std::fabs(b.position[2]) > h) {
            free_bit(b);
            --s.bit_count;
        }
    }
}

// Clears each pointer after freeing it, so it can run again or on a partly allocated set, as
// pre_init does after a failed allocation.
void free_arrays(SnowState& s)
{
    for (SnowPoint** a : {&s.flakes, &s.trail, &s.bits}) {
        if (*a) module_heap_free(1, *a);
        *a = nullptr;
    }
}

}  // namespace

SnowState* get_snow_state() { return &g_snow; }

// Scales point sizes from a 576-line reference: height 720 gives a minimum of 1.25 and a largest
// flake of 38.75. The drawn maximum stops at 63, which takes effect above about 1170 lines, while
// largest_flake_size itself keeps growing.
void snow_set_size_limits(SnowState* s, float render_height)
{
    s->min_point_size = render_height / 576.0f;
    s->largest_flake_size = 31.0f * render_height / 576.0f;
    s->max_point_size = std::min(s->largest_flake_size, 63.0f);
}

// Hands out the index of a free slot in g_snow.bits, or -1 when there is none. The search resumes
// where the last one stopped, so it seldom rescans used slots. The slot is already counted in
// bit_count but still has size 0, so the caller must give it a nonzero size or it will be handed
// out again.
int32_t snow_alloc_bit()
{
    SnowState& s = g_snow;
    if (s.bit_count >= kSnowBitCapacity) return -1;
    for (int32_t n = 0; n < kSnowBitCapacity; ++n) {
        const int32_t i = s.bit_cursor;
        s.bit_cursor = (s.bit_cursor + 1) % kSnowBitCapacity;
        if (s.bits[i].size == 0.0f) {
            ++s.bit_count;
            return i;
        }
    }
    return -1;
}

// Seeds the whole effect afresh for the current row. The size limits come first because flake
// sizes and the static cloud are both scaled by largest_flake_size.
void snow_reset()
{
    SnowState& s = g_snow;
    if (!s.row || !s.flakes) return;
    const SnowParam& p = *s.row;
    // Before the renderer has sized its targets there is no render height: the display's 720.
    const PostProcess* pp = get_post_process();
    const int32_t render_height = pp ? pp->get_render_height() : 0;
    snow_set_size_limits(&s, float(render_height > 0 ? render_height : 720));
    s.frame_counter = 0;
    s.trail_count = 0;
    s.bit_count = 0;
    s.bit_cursor = 0;
    s.time = 0.0f;
    s.gust = 1.0f;
    s.sway = 0.0f;
    // Also zeroes the accelerations and the fourth velocity component, which the seeding below
    // does not set.
    std::memset(s.flakes, 0, sizeof(SnowPoint) * size_t(p.flake_count));
    if (p.mode == 2) {
        for (int32_t i = 0; i + 1 < p.flake_count; i += 2) {
            SnowPoint& a = s.flakes[i];
            SnowPoint& b = s.flakes[i + 1];
            a.position[0] = (2.0f * u() - 1.0f) * p.flake_box[0];
            a.position[1] = u() * p.flake_box[1];
            a.position[2] = (2.0f * u() - 1.0f) * p.flake_box[2];
            a.position[3] = 1.0f;
            a.size = u() * 0.4f + 0.3f;
            a.alpha = u() * 0.5f + 0.4f;
            a.countdown = 1;
            for (int32_t k = 0; k < 3; ++k) a.velocity[k] = (u() - 0.5f) * p.spread[k] + p.wind[k];
            b.size = (u() * 0.5f + 0.3f) * a.size;
            b.alpha = u() * 0.3f + 0.3f;
            // The offset uses both sizes while they are still fractions, so the scaling to points
            // must stay below. Sizes 0.5 and 0.25 keep the partner within about 0.013 of its
            // leader on each axis.
            for (int32_t k = 0; k < 3; ++k) b.velocity[k] = (a.size + b.size) * ((u() - 0.5f) * 0.035f);
            for (int32_t k = 0; k < 4; ++k) b.position[k] = a.position[k] + b.velocity[k];
            a.size *= s.largest_flake_size;
            b.size *= s.largest_flake_size;
        }
    } else {
        for (int32_t i = 0; i < p.flake_count; ++i) {
            SnowPoint& f = s.flakes[i];
            f.position[0] = (2.0f * u() - 1.0f) * p.flake_box[0];
            f.position[1] = u() * p.flake_box[1];
            f.position[2] = (2.0f * u() - 1.0f) * p.flake_box[2];
            f.position[3] = 1.0f;
            f.size = (u() * 0.5f + 0.5f) * s.largest_flake_size;
            f.alpha = u() * 0.5f + 0.4f;
            for (int32_t k = 0; k < 3; ++k) f.velocity[k] = (u() - 0.5f) * p.spread[k] + p.wind[k];
        }
    }
    for (int32_t i = 0; i < kSnowBitCapacity; ++i) free_bit(s.bits[i]);
    upload_static_points(s);
}

void snow_update()
{
    SnowState& s = g_snow;
    if (!s.row || !s.flakes) return;
    const float r = s.frame_rate;
    if (++s.frame_counter > 360) s.frame_counter = 0;
    // The counter runs from 0 to 360, so phi covers 0 to 540 degrees, one and a half turns. That
    // keeps sway within about -1.3 to 1.3 and gust within about 0.87 to 1.13.
    const float phi = float(s.frame_counter) * kDegToRad * 1.5f;
    s.sway = std::sin(2.0f * phi) * 0.5f + std::sin(phi);
    s.gust = (std::cos(phi) * std::sin(phi) + std::cos(phi)) * 0.1f + 1.0f;
    // Trail points live for one update; update_single fills the list again from the start.
    s.trail_count = 0;
    s.time += r;
    if (s.time > 2000.0f) s.time = 0.0f;
    // Half the ring size, because the floor tests compare it with distances from the centre.
    const float h = get_stage_ring_size(0) * 0.5f;
    if (s.row->mode == 2)
        update_pairs(s, r, h);
    else
        update_single(s, r, h);
}

void snow_draw()
{
    SnowState& s = g_snow;
    if (!s.row || !s.flakes) return;
    const TEXTURE* texture = get_texture(uint32_t(s.row->texture));
    if (!texture || !s.enable) return;
    const SnowParam& p = *s.row;
    camera_apply();
    // Saves the vertex array state, so the pointers and enabled arrays set below are undone by the
    // pop at the end.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    // Flakes are still hidden by the scene through the depth test, but do not write depth, so
    // blended points cannot cut each other out.
    glDepthMask(false);
    glEnable(GL_POINT_SPRITE);
    const float half_fov = camera_get_fov() * kDegToRad * 0.5f;
    const float a = (std::tan(half_fov) * 3.4f) * (std::tan(half_fov) * 3.4f);
    // With only the quadratic term set, GL's attenuation formula makes size fall in proportion to
    // distance, and a wider field of view shrinks the points as well.
    const float attenuation[3] = {0.0f, 0.0f, 0.1f * a};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    glPointParameterf(GL_POINT_SIZE_MIN, s.min_point_size);
    glPointParameterf(GL_POINT_SIZE_MAX, s.max_point_size);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, int32_t(GL_LOWER_LEFT));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, 1);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);

    set_shader_param(33, 0);  // "SNOW_PT" variant 0: the simulated points
    bind_shader(28);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, p.color[0], p.color[1], p.color[2], p.color[3]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableVertexAttribArray(14);
    auto draw_points = [](const SnowPoint* points, int32_t count) {
        glVertexPointer(3, GL_FLOAT, sizeof(SnowPoint), points[0].position);
        // Two floats are read from size onwards, so the member that follows size in SnowPoint is
        // shader input too and their order matters.
        glVertexAttribPointer(14, 2, int32_t(GL_FLOAT), false, sizeof(SnowPoint), &points[0].size);
        ktgl_program_flush();
        glDrawArrays(GL_POINTS, 0, count);
        ktgl_program_post_draw();
    };
    draw_points(s.flakes, p.flake_count);
    if (s.trail_count > 0) draw_points(s.trail, s.trail_count);
    // Live bits are scattered over the pool, so all slots are drawn rather than the first
    // bit_count.
    draw_points(s.bits, kSnowBitCapacity);

    // Variant 1: the static cloud wraps through its box in the vertex program.
    set_shader_param(33, 1);
    bind_shader(28);
    const float t = s.time;
    const float w = p.static_box[0], hgt = p.static_box[1], d = p.static_box[2];
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, t * p.wind[0], t * p.wind[1], t * p.wind[2], 0.0f);
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, w, 5.0f, d, 0.0f);
    // These are the inverse edge lengths of the box, whose corner the previous parameter shifts to
    // 0; the next one holds the edge lengths. With w = 50, x from -50 to 50 maps to 0 to 1 by
    // 1/100 and back by 100. The extents must match the ranges in upload_static_points.
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 2, 1.0f / (2.0f * w), 1.0f / (hgt + 5.0f), 1.0f / (2.0f * d), 1.0f);
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 3, 2.0f * w, hgt + 5.0f, 2.0f * d, 1.0f);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, p.color[0], p.color[1], p.color[2], p.color[3]);
    const float static_attenuation[3] = {0.0f, 0.0f, a * p.static_attenuation};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, static_attenuation);
    glPointParameterf(GL_POINT_SIZE_MAX, s.max_point_size * 0.5f);
    glBindBuffer(GL_ARRAY_BUFFER, s.static_buffer);
    // With the buffer bound, the pointer arguments are byte offsets: position at 0, size at 12.
    glVertexPointer(3, GL_FLOAT, 16, nullptr);
    glVertexAttribPointer(14, 1, int32_t(GL_FLOAT), false, 16, reinterpret_cast<const void*>(uintptr_t(12)));
    ktgl_use_array_buffer(true);
    ktgl_program_flush();
    glDrawArrays(GL_POINTS, 0, p.static_count);
    ktgl_program_post_draw();
    ktgl_use_array_buffer(false);
    // The simulated points are drawn from client memory, so a buffer left bound would turn their
    // pointers into offsets on the next draw.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    unbind_shader();

    glBindTexture(GL_TEXTURE_2D, 0);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, 0);
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glDisable(GL_POINT_SPRITE);
    glDepthMask(true);
    glDisable(GL_BLEND);
    glPopClientAttrib();
}

// --- task ---

TaskEffectSnow::~TaskEffectSnow()
{
    free_arrays(g_snow);
    g_snow.row = nullptr;
}

void TaskEffectSnow::pre_init(int32_t stage)
{
    SnowState& s = g_snow;
    // A row left from an earlier stage is torn down first, since the flake array is sized by its
    // row and would otherwise be reused for the new one.
    if (s.row) dest();
    for (const SnowParam& p : snow_params) {
        if (p.stage == -1) break;
        if (p.stage == stage) s.row = &p;
    }
    if (!s.row) return;
    if (!s.flakes) s.flakes = static_cast<SnowPoint*>(module_heap_alloc(1, sizeof(SnowPoint) * size_t(s.row->flake_count), "a_malloc", 16));
    if (!s.trail) s.trail = static_cast<SnowPoint*>(module_heap_alloc(1, sizeof(SnowPoint) * kSnowTrailCapacity, "a_malloc", 16));
    if (!s.bits) s.bits = static_cast<SnowPoint*>(module_heap_alloc(1, sizeof(SnowPoint) * kSnowBitCapacity, "a_malloc", 16));
    if (!s.flakes || !s.trail || !s.bits) {
        // Without its arrays the effect stays inactive.
        free_arrays(s);
        s.row = nullptr;
        return;
    }
    // Generated last, so the failure path above has no buffer to delete.
    KTGLtexture::gen_buffers(1, &s.static_buffer);
}

bool TaskEffectSnow::init()
{
    if (g_snow.row) {
        snow_reset();
        set_frame_rate(nullptr);
    }
    return true;
}

bool TaskEffectSnow::ctrl()
{
    if (g_snow.row) {
        g_snow.frame_rate = frame_rate ? frame_rate->get_rate() : get_sys_frame_rate()->get_rate();
        snow_update();
    }
    return false;
}

// Returns g_snow to its inactive state. Pointers, buffer name and row are all cleared, so a second
// call finds nothing to free.
bool TaskEffectSnow::dest()
{
    SnowState& s = g_snow;
    free_arrays(s);
    if (s.static_buffer != 0 && glIsBuffer(s.static_buffer)) glDeleteBuffers(1, &s.static_buffer);
    s.static_buffer = 0;
    s.row = nullptr;
    s.trail_count = 0;
    s.bit_count = 0;
    return true;
}

// Affects drawing only: snow_update does not look at the flag, so the snow keeps moving while
// hidden.
void TaskEffectSnow::set_enable(uint8_t enable) { g_snow.enable = enable; }

void TaskEffectSnow::set_frame_rate(FrameRateControl* rate) { frame_rate = rate ? rate : get_sys_frame_rate(); }

void TaskEffectSnow::round_reset()
{
    if (g_snow.row) snow_reset();
}
