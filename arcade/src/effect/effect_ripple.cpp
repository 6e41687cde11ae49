// The water ripple: its module-wide state, the emits of bones, drops and rain, the ripple pass
// and the task that drives them on the water stages.
#include "arcade/src/effect/effect_ripple.h"

#include <cmath>
#include <new>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/effect/effect_gpu_event.h"
#include "arcade/src/effect/effect_systems.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_round.h"
#include "port/crt_rand.h"
#include "port/fade.h"
#include "port/gl/ktgl.h"
#include "port/random_stream.h"

// ripple_setup scans the whole table and keeps the last match, so a stage should have just one
// row.
const RippleParam ripple_params[kRippleParamCount] = {
    {4, 0, 0.4f, 0.8f, 0.02f, 0.164339f, 0.56f, 1.0f, -1, 0, 1.0f},
    {15, 0, 0.4f, 0.8f, 0.1f, 0.190476f, 0.505f, 1.0f, 9207, 1, 4.0f},
};

namespace {

// Owned by ripple_create and ripple_destroy. It is null before creation and after a failed
// allocation, which is why the functions here test it.
RippleState* ripple_state = nullptr;

// The tracked bones of both fighters: skeleton bone and radius.
constexpr struct {
    int32_t bone;
    // Radius of the sphere around the bone; the bone counts as touching the water when the lowest
    // point of that sphere is below the surface.
    float radius;
} kTrackedBones[kRippleBoneCount] = {
    {5, 0.22f},   {10, 0.2f},   {71, 0.12f},  {100, 0.12f}, {72, 0.1f},   {101, 0.1f},  {73, 0.08f},
    {102, 0.08f}, {133, 0.12f}, {139, 0.12f}, {131, 0.12f}, {137, 0.12f}, {132, 0.08f}, {138, 0.08f},
};

// ripple_disp counts these down in rain mode. The first of them seeds the surface, and
// ripple_filter_params uses other values while any remain.
constexpr int32_t kWarmUpFrames = 60;
constexpr float kAddEmitTolerance = 0.05f;

// Writes without a bounds check, so callers must compare the count with the capacity of the arrays
// first. Each point takes three floats and one packed colour.
void append(RippleEmitList* list, float x, float y, float z, uint32_t color)
{
    float* p = &list->positions[list->count * 3];
    p[0] = x;
    p[1] = y;
    p[2] = z;
    list->colors[list->count++] = color;
}

// A random point of the field, from -1 to 1 in x and z.
float field_coordinate(int32_t r) { return float(r % 1000) * 0.001f * 2.0f - 1.0f; }

// Each mode has three consecutive pass textures: 2 to 4 for rain and 5 to 7 otherwise.
int32_t pass_texture_base(const RippleState* s) { return s->rain_mode ? 2 : 5; }

// Brings the state to a dry stage: without a water height ripple_disp returns at once, and the
// empty lists queue nothing.
void reset_settings(RippleState* s)
{
    s->updated = 0;
    s->drops = 0;
    s->drop_min = 0.0f;
    s->drop_max = 0.0f;
    s->water_height = kNoWater;
    s->scale = 0.0f;
    s->texture = -1;
    s->rain_mode = 0;
    s->warm_up = 0;
    s->point_size = 1.0f;
    s->field_index = 0;
    s->filter[0] = 0.56f;
    s->filter[1] = 1.0f;
    s->filter[2] = 0.0005f;
    s->filter[3] = 0.9f;
    for (RippleEmitList* l : {&s->list_a, &s->list_b, &s->list_c, &s->list_d}) {
        l->count = 0;
        l->selector_a = 0;
        l->selector_b = 0;
        l->point_size = 1.0f;
    }
    // Only list_a needs its arrays set again, because ripple_disp points it at the seed arrays for
    // one frame.
    s->list_a.positions = s->a_positions;
    s->list_a.colors = s->a_colors;
}

}  // namespace

// --- module state ---

void ripple_create()
{
    // Repeated calls keep the existing state.
    if (ripple_state) return;
    ripple_state = new (std::nothrow) RippleState();
    if (!ripple_state) return;
    RippleState* s = ripple_state;
    // Lists b, c and d keep these arrays for the life of the state; reset_settings supplies those
    // of list_a.
    s->list_b.positions = s->b_positions;
    s->list_b.colors = s->b_colors;
    s->list_c.positions = s->c_positions;
    s->list_c.colors = s->c_colors;
    s->list_d.positions = s->d_positions;
    s->list_d.colors = s->d_colors;
    reset_settings(s);
    s->texture = 0;
    s->point_size = 0.0f;
}

void ripple_destroy()
{
    if (!ripple_state) return;
    ripple_state->water_height = kNoWater;
    // The tracks are separate allocations, so they must be freed before the state that points to
    // them.
    ripple_free_tracks(ripple_state);
    delete ripple_state;
    ripple_state = nullptr;
}

void create_effect_store() { ripple_create(); }
void destroy_effect_store() { ripple_destroy(); }

RippleState* ripple_get_state() { return ripple_state; }
float effect_ripple_get_water_level() { return ripple_state ? ripple_state->water_height : kNoWater; }
float ripple_get_scale() { return ripple_state ? ripple_state->scale : 0.0f; }

void ripple_free_tracks(RippleState* s)
{
    // Taken by reference so that the stored pointers become null and a second call has nothing to
    // free.
    for (RippleBoneTrack*& t : s->tracks) {
        delete[] t;
        t = nullptr;
    }
    s->bone_count = 0;
}

// --- set-up and clearing ---

void ripple_setup(RippleState* s, int32_t stage)
{
    if (!s) return;
    // Nothing of an earlier stage stays: a stage without a row has no water and emits nothing.
    ripple_free_tracks(s);
    reset_settings(s);
    const RippleParam* row = nullptr;
    for (const RippleParam& r : ripple_params)
        if (r.stage == stage) row = &r;
    // Returns before the pass is enabled, so a dry stage does no ripple work.
    if (!row) return;
    s->filter[0] = row->filter_a;
    s->filter[1] = row->filter_b;
    s->drops = row->drops;
    s->drop_min = row->drop_min;
    s->drop_max = row->drop_max;
    s->water_height = row->water_height;
    s->scale = row->scale;
    s->texture = row->texture;
    s->rain_mode = row->rain_mode;
    s->point_size = row->point_size;
    s->field_index = 0;
    // The pass and its callback are registered as a pair, and the task's dest undoes both.
    set_render_pass_enable(4, 1);
    rendpass_register_callback(0, ripple_pass, s);
    for (RippleBoneTrack*& tracks : s->tracks) {
        tracks = new (std::nothrow) RippleBoneTrack[kRippleBoneCount];
        if (!tracks) continue;  // that fighter's bones stay out of the water
        for (int32_t i = 0; i < kRippleBoneCount; ++i)
            tracks[i] = RippleBoneTrack{kTrackedBones[i].bone, kTrackedBones[i].radius, {0.0f, 0.0f, 0.0f}};
    }
    s->bone_count = kRippleBoneCount;
    s->updated = 0;
    s->warm_up = kWarmUpFrames;
    // Comes after rain_mode is set, because the mode decides which textures are cleared and to
    // what value.
    ripple_clear_fields(s);
}

void ripple_clear_fields(RippleState* s)
{
    if (!s) return;
    float saved[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The clear colour is global state, so it is saved here and restored after the loop.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    const int32_t base = pass_texture_base(s);
    for (int32_t i = 0; i < 3; ++i) {
        // The emits write only alpha, so alpha holds the surface and this is its rest level: 0 for
        // rain, 0.5 otherwise.
        glClearColor(0.0f, 0.0f, 0.0f, s->rain_mode ? 0.0f : 0.5f);
        RenderTexture* t = rndpass_get_texture(base + i);
        if (!t) continue;
        if (t->begin_render(0) < 0) prj::print("rtex_ripple->begin_render() error.\n");
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        t->end_render();
    }
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
    // Emits from outside that have not been drawn yet are dropped with the old surface.
    ripple_reset_external();
}

// --- emits ---

void ripple_trail(RippleState* s, const float* p, const float* prev, float radius, RippleEmitList* a,
                  RippleEmitList* b)
{
    const float dx = prev[0] - p[0];
    const float dy = prev[1] - p[1];
    const float dz = prev[2] - p[2];
    // How far the sphere's lowest point is under water, at most one radius.
    const float depth = std::fmin(s->water_height - (p[1] - radius), radius);
    // The product is negative, so subtracting k below adds to both values: a depth of 0.11 gives k
    // = -3, g = 7 and h = 4.
    const int32_t k = prj::saturating_trunc_int32(-30.0f * depth);
    int32_t g = 4 - k;
    const int32_t h = 1 - k;
    const float planar = std::sqrt(dx * dx + dz * dz);
    float o = 0.8f * planar;
    // Sideways movement of less than 0.0375 in a frame makes no wake by itself.
    if (o < 0.03f) o = 0.0f;
    if (s->water_height < prev[1] - radius) {  // the sphere was above the water last frame
        // A bone that has just entered adds its fall: a drop of 0.12 adds 3 to g and 0.36 to o,
        // which the limit below then cuts to 0.2.
        g += prj::saturating_trunc_int32(dy * 30.0f);
        o += 3.0f * dy;
    }
    // The limit makes the strength fit one byte, as 0.2 times 1275 is 255.
    o = std::fmin(o, 0.2f);
    float r = planar;
    float u = 0.0f, t = 0.0f;
    // Below this distance the direction stays zero, which avoids dividing by almost nothing.
    if (!(r < 0.01f)) {
        u = dx / r;
        t = dz / r;
    }
    // More than half a unit in one frame is taken as a change of place, not a movement. The short
    // length leaves a single dent at the new position, and no wake.
    if (r > 0.5f) {  // a jump
        r = 0.01f;
        o = 0.0f;
    }
    // The product is negative again, so longer movement raises g: 0.26 adds 5.
    g -= prj::saturating_trunc_int32(r * -20.0f);
    // The limit grows with the bone: a radius of 0.12 allows at most 7.
    const int32_t cap = prj::saturating_trunc_int32(radius * 60.0f);
    const uint32_t v = uint32_t(cap < g ? cap : g);
    // The low byte carries the limited g and the top byte the wake strength.
    const uint32_t wake = v | (uint32_t(prj::saturating_trunc_int32(o * 1275.0f)) << 24);
    const float sc = s->scale;
    // Walks from the current position back towards the previous one in steps of 0.03, so a
    // distance of 0.1 gives four points. A bone that has not moved sideways emits nothing.
    for (float w = 0.0f; w < r; w += 0.03f) {
        // The direction points backwards, so subtracting 0.2 of it puts the wake ahead of the
        // bone.
        if (o > 0.0f && b->count < kRippleListSmall)
            append(b, (p[0] - 0.2f * u + w * u) * sc, 0.0f, (p[2] - 0.2f * t + w * t) * sc, wake);
        if (a->count < kRippleListSmall) append(a, (p[0] + w * u) * sc, 0.0f, (p[2] + w * t) * sc, uint32_t(h));
    }
}

// Rebuilds lists a and b from the tracked bones of both fighters and queues them. Rain mode draws
// trails, while the other mode places one point per touching bone.
void ripple_bone_emits(RippleState* s)
{
    RippleEmitList* a = &s->list_a;
    RippleEmitList* b = &s->list_b;
    // ripple_disp may have left the list on the seed arrays.
    a->positions = s->a_positions;
    a->colors = s->a_colors;
    a->count = 0;
    a->point_size = s->point_size;
    b->count = 0;
    b->point_size = s->point_size;
    uint8_t effect = 0;
    // With the stage's effect flag at zero the bones are skipped, but the lists are still reset
    // and queued.
    get_stage_effect_flags(&effect);
    RobManagement* robs = get_rob_management();
    for (int32_t slot = 0; slot < 2 && robs && effect; ++slot) {
        RippleBoneTrack* tracks = s->tracks[slot];
        if (!tracks || !robs->get_rob(slot) || !robs->is_rob_active(slot)) continue;
        Motion* motion = robs->get_motion(slot);
        for (int32_t i = 0; i < s->bone_count && motion; ++i) {
            RippleBoneTrack& track = tracks[i];
            const MotMat4* m = track.bone >= 0 ? motion->get_bone_matrix(uint64_t(track.bone)) : nullptr;
            if (!m) continue;
            const float p[3] = {m->m[3], m->m[7], m->m[11]};
            const float* prev = track.prev_position;
            if (track.radius > p[1] - s->water_height) {
                if (s->rain_mode) {
                    ripple_trail(s, p, prev, track.radius, a, b);
                } else if (a->count < kRippleListSmall) {
                    // Vertical movement counts double. The strength is capped at 0.1, so at most
                    // 25 of 255 reaches the top byte.
                    const float ex = 2.0f * (p[1] - prev[1]), ey = p[0] - prev[0], ez = p[2] - prev[2];
                    const float strength = std::fmin(std::sqrt(ex * ex + ey * ey + ez * ez), 0.1f);
                    append(a, s->scale * p[0], p[1], s->scale * p[2], uint32_t(prj::saturating_trunc_int32(strength * 255.0f)) << 24);
                }
            }
            // Also stored for bones above the water, since ripple_trail needs the last position to
            // notice that a bone has just entered. A frame without a matrix keeps the old one.
            for (int32_t k = 0; k < 3; ++k) track.prev_position[k] = p[k];
        }
    }
    // Outside rain mode about one frame in ten adds a very faint point at a random place, so the
    // surface moves even with nobody in it.
    if (!s->rain_mode && a->count < kRippleListSmall && crt_rand() % 10 == 0) {
        const int32_t r1 = crt_rand();
        const int32_t r2 = crt_rand();
        append(a, field_coordinate(r1), 0.0f, field_coordinate(r2), 0x01000000u);
    }
    a->selector_a = s->rain_mode ? 1 : 0;
    a->selector_b = 0;
    if (s->rain_mode) {
        b->selector_a = 1;
        b->selector_b = 1;
        ripple_queue_emits(s, b);
    }
    ripple_queue_emits(s, a);
}

// Fills the emit lists for this frame and queues them; ripple_pass draws them later when it
// displays list 22.
void ripple_disp(RippleState* s)
{
    if (!s || s->water_height <= kNoWater) return;
    if (s->rain_mode) {
        // True for a single frame after ripple_setup, when random points seed the whole surface in
        // place of the bone emits.
        if (s->warm_up == kWarmUpFrames) {
            RippleEmitList* a = &s->list_a;
            a->positions = s->seed_positions;
            a->colors = s->seed_colors;
            a->count = 0;
            for (int32_t i = 0; i < kRippleSeedCount; ++i) {
                // Stays within 0.9 of the centre, clear of the edge of the field.
                const float x = random_float(0) * 1.8f - 0.9f;
                const float z = random_float(0) * 1.8f - 0.9f;
                const uint32_t strength = random_range(32, 160, 0) << 24;
                append(a, x, 0.0f, z, strength | random_range(3, 7, 0));
            }
            a->selector_a = 1;
            ripple_queue_emits(s, a);
        } else {
            ripple_bone_emits(s);
        }
        if (s->warm_up > 0) --s->warm_up;
    } else {
        ripple_bone_emits(s);
        RippleEmitList* c = &s->list_c;
        c->count = 0;
        // With drop_min 0.4 and drop_max 0.8 both lo and span become 50, so the strengths run from
        // 127 - 49 - 50 = 28 to 77.
        const int32_t lo = prj::saturating_trunc_int32(127.0f * s->drop_min);
        const int32_t span = prj::saturating_trunc_int32(127.0f * s->drop_max - 127.0f * s->drop_min);
        // These two limits keep the strength from going negative and the remainder below from
        // dividing by zero.
        const int32_t lo2 = lo < 126 ? lo : 126;
        const int32_t span2 = span > 1 ? span : 1;
        for (int32_t i = 0; i < s->drops && c->count < kRippleListLarge; ++i) {
            const int32_t r1 = crt_rand();
            const int32_t r2 = crt_rand();
            const int32_t r3 = crt_rand();
            append(c, field_coordinate(r1), 0.0f, field_coordinate(r2), uint32_t(127 - r3 % span2 - lo2) << 24);
        }
        c->selector_a = s->rain_mode;
        c->selector_b = 0;
        c->point_size = 1.0f;
        ripple_queue_emits(s, c);
    }
    // Points added from outside through ripple_add_emit are queued in both modes.
    ripple_queue_emits(s, &s->list_d);
}

void ripple_queue_emits(RippleState*, RippleEmitList* list)
{
    // The entry refers to the list itself, so its arrays must stay unchanged until the draw.
    if (list && list->count > 0) entry_object_func(ripple_draw_emits, list, 22);
}

void ripple_add_emit(const float* position, float strength)
{
    ripple_add_emit_near(position, strength, kAddEmitTolerance);
}

void ripple_add_emit_near(const float* position, float strength, float tolerance)
{
    RippleState* s = ripple_state;
    if (!s || !position) return;
    // Written as a negated test so that a NaN also becomes 0.
    if (!(strength > 0.0f)) strength = 0.0f;
    if (strength > 1.0f) strength = 1.0f;
    RippleEmitList* d = &s->list_d;
    // Points too far above or below the surface, or beyond the list's capacity, are ignored. With
    // water at 0.02 and a tolerance of 0.05, a height of 0.06 passes and 0.08 does not.
    if (d->count < kRippleListLarge && std::fabs(position[1] - s->water_height) < tolerance)
        append(d, s->scale * position[0], 0.0f, s->scale * position[2], uint32_t(prj::saturating_trunc_int32(strength * 255.0f)));
}

void ripple_reset_external()
{
    if (!ripple_state) return;
    ripple_state->list_d.count = 0;
    ripple_state->list_d.point_size = 1.0f;
}

// --- drawing ---

void ripple_draw_emits(void* data)
{
    const RippleEmitList* list = static_cast<const RippleEmitList*>(data);
    if (!list || list->count <= 0) return;
    const bool rain = ripple_state && ripple_state->rain_mode;
    // Limits the draw to the alpha channel that holds the surface; the mask is global and must be
    // opened again at the end.
    glColorMask(false, false, false, true);
    // Constant attenuation, so the point size does not depend on distance.
    const float attenuation[3] = {1.0f, 0.0f, 0.0f};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, int32_t(GL_UPPER_LEFT));
    glPointParameterf(GL_POINT_SIZE_MIN, 0.0f);
    glPointParameterf(GL_POINT_SIZE_MAX, 1.0f);
    glPointSize(1.0f);
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glEnable(GL_POINT_SPRITE);
    shader_set_selectors(list->selector_a, list->selector_b);
    bind_shader_by_name("RIPEMIT");
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 1.0f / 256.0f, 1.0f / 256.0f, 0.0f, 0.0f);
    ktgl_program_flush();
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, list->positions);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, list->colors);
    // In rain mode the vertex program sets the size of each point; otherwise the whole list shares
    // one size.
    if (rain)
        glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    else
        glPointSize(list->point_size);
    glDrawArrays(GL_POINTS, 0, list->count);
    if (rain)
        glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    else
        glPointSize(1.0f);
    glPopClientAttrib();
    ktgl_program_post_draw();
    glColorMask(true, true, true, true);
    unbind_shader();
}

// The same texture that ripple_pass calls next, so readers get the newest field. In rain mode a
// field_index of 1 gives texture 2.
int32_t ripple_published_texture(const RippleState* s) { return pass_texture_base(s) + (s->field_index + 2) % 3; }

void ripple_filter_params(const RippleState* s, float* out)
{
    out[0] = s->filter[0];
    out[1] = s->filter[1];
    // During warm-up the last two filter values differ from the steady ones, which lets the seeded
    // surface develop first.
    out[2] = s->warm_up > 0 ? 0.00005f : 0.0005f;
    out[3] = s->warm_up > 0 ? 0.999f : 0.97f;
}

// Advances the surface by one step: draws the emits into the current field, filters current and
// previous into next, then publishes the result.
void ripple_pass(void* data)
{
    RippleState* s = static_cast<RippleState*>(data);
    if (!s) return;
    const int32_t base = pass_texture_base(s);
    RenderTexture* t[3] = {rndpass_get_texture(base), rndpass_get_texture(base + 1), rndpass_get_texture(base + 2)};
    // ctrl raises this flag and the end of the pass clears it, so a pass without a new ctrl only
    // publishes the last field again.
    const bool event = s->updated != 0;
    if (event) {
        // The roles rotate without copying. With n = 1, previous, current and next are textures 1,
        // 2 and 0; with n = 2 they are 2, 0 and 1, so the field just computed becomes the current
        // one.
        const int32_t n = s->field_index = (s->field_index + 1) % 3;
        effect_gpu_event_begin("pass_ripple");
        RenderTexture* previous = t[n % 3];
        RenderTexture* current = t[(n + 1) % 3];
        RenderTexture* next = t[(n + 2) % 3];
        if (previous && current && next) {
            if (current->begin_render(0) < 0) prj::print("rt_ripple->begin_render() error.\n");
            const int32_t w = t[0]->get_width(), h = t[0]->get_height();
            glPushAttrib(GL_ENABLE_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT);
            glViewport(0, 0, w, h);
            glEnable(GL_SCISSOR_TEST);
            glScissor(1, 1, w - 2, h - 2);  // the one-texel border stays untouched
            camera_apply();
            glClear(GL_DEPTH_BUFFER_BIT);
            if (object_list_count(22) > 0) {
                // The emit draw reads the previous field from unit 7, as it cannot sample the
                // texture it is drawing into. Unit 0 is made active again for later code.
                glActiveTexture(GL_TEXTURE0 + 7);
                glBindTexture(GL_TEXTURE_2D, previous->get_texture_name());
                disp_object(22, 0, 0);
                glBindTexture(GL_TEXTURE_2D, 0);
                glActiveTexture(GL_TEXTURE0);
            }
            glPopAttrib();
            current->end_render();

            glPushAttrib(GL_ENABLE_BIT | GL_SCISSOR_BIT);
            glEnable(GL_SCISSOR_TEST);
            glScissor(1, 1, w - 2, h - 2);
            float f[4];
            ripple_filter_params(s, f);
            imgf_ripple_filter_sub_rt(next, current, previous, f);
            glPopAttrib();

            // A texture of -1 means that the stage wants no copy of the field.
            TEXTURE* copy = s->texture != -1 ? get_texture(uint32_t(s->texture)) : nullptr;
            if (copy) {
                s->copy_target.bind_texture_level(copy->gl_name, 0, 0);
                s->copy_target.begin_render(0);
                const uint32_t name = next->get_texture_name();
                // The flag is changed only for the copy and then restored, because the texture
                // goes on serving the ripple steps.
                const bool flag = ktgl_texture_test_flag(name, 0);
                ktgl_texture_set_flag(name, 0, true);
                const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                imgf_no_filter_sub(copy->gl_name, 0, name, 0, white);
                ktgl_texture_set_flag(name, 0, flag);
                s->copy_target.end_render();
            }
        }
    }
    // Done even without a step, so the texture stays available each time the pass runs.
    RenderTexture* published = rndpass_get_texture(ripple_published_texture(s));
    rndpass_set_extra_texture(published ? published->get_texture() : nullptr);
    s->updated = 0;
    if (event) effect_gpu_event_end();
}

// --- task ---

bool TaskEffectRipple::init()
{
    set_frame_rate(nullptr);
    ripple_setup(ripple_state, stage);
    prj::print("TaskEffectRipple::init()\n");
    return true;
}

// Only requests a step; the work happens in ripple_pass.
bool TaskEffectRipple::ctrl()
{
    if (ripple_state) ripple_state->updated = 1;
    return false;
}

// Ends the stage's use of the state but does not delete it. The callback is removed because it
// holds the state's pointer, and the water height is cleared so that ripple_disp and the level
// query report no water.
bool TaskEffectRipple::dest()
{
    if (ripple_state) ripple_free_tracks(ripple_state);
    set_render_pass_enable(4, 0);
    rendpass_unregister_callback(0);
    if (ripple_state) ripple_state->water_height = kNoWater;
    prj::print("TaskEffectRipple::dest()\n");
    return true;
}

void TaskEffectRipple::disp() { ripple_disp(ripple_state); }

void TaskEffectRipple::pre_init(int32_t stage_number) { stage = stage_number; }

void TaskEffectRipple::set_frame_rate(FrameRateControl* control)
{
    frame_rate = control ? control : get_sys_frame_rate();
}

void TaskEffectRipple::round_reset()
{
    // Rain mode keeps its surface across rounds, since the seeding happens only after ripple_setup
    // and a cleared field would not be seeded again.
    if (ripple_state && !ripple_state->rain_mode) ripple_clear_fields(ripple_state);
}
