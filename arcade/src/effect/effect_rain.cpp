// The rain effect: drops spawned over a disc, falling as line streaks until they pass y = -1.
#include "arcade/src/effect/effect_rain.h"

#include <cmath>

#include "arcade/src/effect/effect_systems.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/render_pass.h"
#include "fw/prj/prj_assert.h"
#include "port/fade.h"
#include "port/gl/ktgl.h"
#include "port/random_stream.h"
#include "port/static_objects.h"

namespace {

// Storage that static_objects_fog_rain constructs; rain_get_state returns null until then, which
// is why the task methods test it.
StaticObject<RainState> g_rain;

// One frame at 60 per second; rain_update scales it by the rate.
constexpr float kFrameMilliseconds = 16.666666f;

float u() { return random_float(0); }
float signed_u() { return 2.0f * u() - 1.0f; }

// A value in [-w, w], denser towards the middle.
float spread_around(float w)
{
    // The weights add up to 2 before the final half, so an input of 1 gives exactly w, while 0.5
    // gives only about 0.195 w. Half of the input range therefore lands within a fifth of the
    // width.
    const float a = signed_u();
    return (0.5f * a * a * a * a * a + a * a * a + 0.5f * a) * w * 0.5f;
}

// Runs when the display list is drawn and reads the record at that moment, so the vertices and
// live_count must still match.
void rain_draw(void* data)
{
    const RainState* s = static_cast<const RainState*>(data);
    bind_shader(38);  // "RAIN"
    ktgl_program_flush();
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Position and colour are interleaved, so both pointers start in vertex 0 and share the
    // stride.
    glVertexPointer(3, GL_FLOAT, sizeof(RainVertex), s->vertices[0].position);
    glColorPointer(4, GL_FLOAT, sizeof(RainVertex), s->vertices[0].color);
    glDrawArrays(GL_LINES, 0, s->live_count * 2);
    glPopClientAttrib();
    // Drawing with a colour array leaves the current colour undefined in OpenGL, so it is put back
    // to white for later draws.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    ktgl_program_post_draw();
    unbind_shader();
}

}  // namespace

void static_objects_fog_rain() { g_rain.construct(); }

RainState* rain_get_state() { return g_rain.built() ? g_rain.ptr() : nullptr; }

// Fills free slots from the start of the pool until the frame's share is placed or the pool is
// full; drops that find no slot are given up.
void rain_spawn(RainState* s, float t)
{
    const RainParams& p = s->params;
    // The fraction is cut off and not carried over: 1000 drops per second at 16.67 ms gives 16 per
    // frame, and fewer than 60 per second gives none. A negative time also spawns nothing.
    int32_t n = int32_t(float(p.drops_per_second) * t / 1000.0f);
    if (n <= 0 || s->live_count >= s->capacity) return;
    for (int32_t i = 0; i < s->capacity && n > 0 && s->live_count < s->capacity; ++i) {
        RainDrop& d = s->drops[i];
        if (d.alive) continue;
        float dir[3];
        for (int32_t k = 0; k < 3; ++k) dir[k] = signed_u() * p.direction_spread + p.direction[k];
        const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // A zero vector is kept as it is, which avoids a division by zero.
        for (int32_t k = 0; k < 3; ++k) d.direction[k] = len > 0.0f ? dir[k] / len : dir[k];
        // Speed and length vary evenly on both sides of their base, by at most the spread.
        d.speed = p.speed_base + signed_u() * p.speed_spread;
        d.length = p.length_base + signed_u() * p.length_spread;
        d.position[0] = spread_around(p.spawn_radius) + p.spawn_x;
        d.position[1] = p.spawn_height;
        d.position[2] = spread_around(p.spawn_radius) + p.spawn_z;
        d.alive = 1;
        ++s->live_count;
        --n;
    }
}

void rain_move(RainState* s, float t)
{
    // A copy of the count, because live_count shrinks in the loop as drops die. It lets the scan
    // stop after the last live drop.
    int32_t left = s->live_count;
    for (int32_t i = 0; i < s->capacity && left > 0; ++i) {
        RainDrop& d = s->drops[i];
        if (!d.alive) continue;
        --left;
        // Time is in milliseconds and speed in units per second: speed 12 over 16.67 ms moves a
        // drop 0.2 units.
        const float step = d.speed * t * 0.001f;
        for (int32_t k = 0; k < 3; ++k) d.position[k] += d.direction[k] * step;
        if (d.position[1] < -1.0f) {
            d.alive = 0;
            --s->live_count;
        }
    }
}

// Packs the live drops at the front of the vertex array, two vertices each, so rain_draw can draw
// one unbroken range. live_count must equal the number of drops marked alive.
void rain_build_vertices(RainState* s)
{
    const RainParams& p = s->params;
    int32_t n = 0;
    for (int32_t i = 0; i < s->capacity && n < s->live_count; ++i) {
        const RainDrop& d = s->drops[i];
        if (!d.alive) continue;
        RainVertex& head = s->vertices[2 * n];
        RainVertex& tail = s->vertices[2 * n + 1];
        for (int32_t k = 0; k < 3; ++k) {
            head.position[k] = d.position[k];
            // The tail lies behind the head, against the direction of fall.
            tail.position[k] = d.position[k] - d.direction[k] * d.length;
            // Brightness scales only the colour; alpha is copied unscaled below.
            head.color[k] = p.head_color[k] * p.head_brightness;
            tail.color[k] = p.tail_color[k] * p.tail_brightness;
        }
        head.color[3] = p.head_color[3];
        tail.color[3] = p.tail_color[3];
        ++n;
    }
}

// The order matters: new drops already move in the frame they spawn, and the vertices are built
// last so that drops which have just died are left out.
void rain_update(RainState* s)
{
    const float t = s->rate * kFrameMilliseconds;
    // At rate 0 nothing spawns or moves, but the streaks are still rebuilt and the rain hangs
    // still.
    if (std::fabs(t) > 0.000001f) {
        rain_spawn(s, t);
        rain_move(s, t);
    }
    rain_build_vertices(s);
}

void rain_entry_draw(RainState* s) { entry_object_func(rain_draw, s, 1); }

// --- task ---

bool TaskEffectRain::init()
{
    set_frame_rate(nullptr);
    RainState* s = rain_get_state();
    if (s) {
        s->rate = 1.0f;
        s->capacity = kRainCapacity;
        s->live_count = 0;
        for (RainDrop& d : s->drops) d = RainDrop{0, {0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 1.0f, 1.0f};
        for (RainVertex& v : s->vertices) v = RainVertex{};
        s->params = rain_default_params;
    }
    prj::print("TaskEffectRain::init()\n");
    return true;
}

bool TaskEffectRain::ctrl()
{
    if (RainState* s = rain_get_state()) {
        s->rate = frame_rate->get_rate();
        rain_update(s);
    }
    return false;
}

bool TaskEffectRain::dest()
{
    prj::print("TaskEffectRain::dest()\n");
    return true;
}

void TaskEffectRain::disp()
{
    RainState* s = rain_get_state();
    // With no live drops there is nothing to draw, so no entry is queued.
    if (s && s->enable && s->live_count > 0) rain_entry_draw(s);
}

void TaskEffectRain::set_enable(uint8_t enable)
{
    if (RainState* s = rain_get_state()) s->enable = enable;
}

void TaskEffectRain::set_frame_rate(FrameRateControl* rate) { frame_rate = rate ? rate : get_sys_frame_rate(); }
