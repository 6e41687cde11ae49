// The ground fog ring of stage 22: drifting points pushed aside by the fighters' fast bones,
// drawn into the fog map the scene shaders read.
#include "arcade/src/effect/effect_fog_ring.h"

#include <algorithm>
#include <cmath>

#include "arcade/src/effect/effect_params.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/effect/effect_bones.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/texture.h"
#include "fw/prj/prj_assert.h"
#include "port/crt_rand.h"
#include "port/fade.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "sdk/qel_lib4/include/gs/qel_gs_context.h"

namespace {

// Set as the last step of a pre_init that got its arrays. dest relies on that to tell whether the
// render pass and callback are to be undone.
FogRingState* g_fog_ring = nullptr;

// Bone 0 is handled apart in fog_ring_track: it pushes when it sinks, the other four when they are
// fast.
constexpr int32_t kTrackBones[kFogRingTrackCount] = {138, 132, 73, 102, 0};
// Bone speeds are in world units per second. Those under the minimum push nothing, and those over
// the cap push no harder than the cap.
constexpr float kMinBoneSpeed = 10.0f;
constexpr float kSpeedCap = 100.0f;
constexpr float kRingRadius = 0.5f;
constexpr float kStrengthFactor = 0.01f;
constexpr float kGroundRingRadius = 2.0f;
constexpr float kGroundRingStrength = 2.2f;
constexpr float kGroundRingHeight = 0.2f;
constexpr float kVelocityDamping = 3.0f;
constexpr float kAlphaFade = 1.0f;
constexpr float kAlphaRecovery = 2.0f;

// One of 10000 steps from 0 to 0.9999; 1 itself is not reached.
float crt_unit() { return float(crt_rand() % 10000) * 0.0001f; }

void add_ring(FogRingState* s, const float* position, float radius, const float* direction, float strength)
{
    // Each track adds at most one ring per step, so two fighters with five tracks just fill the
    // ten places. More tracks would need a larger kFogRingMaxRings, or the extra rings are
    // dropped.
    if (s->ring_count >= kFogRingMaxRings) return;
    FogRing& r = s->rings[s->ring_count++];
    r.kind = 1;
    for (int32_t k = 0; k < 3; ++k) {
        r.position[k] = position[k];
        r.direction[k] = direction[k];
    }
    r.radius = radius;
    r.radius_sq = radius * radius;
    r.strength = strength;
}

void point_draw(void* data)
{
    const FogRingState* s = static_cast<const FogRingState*>(data);
    // Server and client state are both saved and then popped in reverse order, so the point
    // settings do not leak into later draws.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    bind_shader(42);
    glEnable(GL_BLEND);
    glPointSize(s->point_size);
    glEnable(GL_POINT_SPRITE);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    if (const TEXTURE* t = get_texture(uint32_t(s->texture_id))) glBindTexture(GL_TEXTURE_2D, t->gl_name);
    // The pointers lead straight into the vertex array, which must therefore stay allocated until
    // this draw has run. Attribute 14 carries the size of each point.
    glVertexPointer(3, GL_FLOAT, sizeof(FogRingVertex), s->vertices[0].position);
    glColorPointer(4, GL_FLOAT, sizeof(FogRingVertex), s->vertices[0].color);
    glEnableVertexAttribArray(14);
    glVertexAttribPointer(14, 1, int32_t(GL_FLOAT), false, sizeof(FogRingVertex), &s->vertices[0].size);
    ktgl_program_flush();
    glDrawArrays(GL_POINTS, 0, s->drawn_count);
    ktgl_program_post_draw();
    unbind_shader();
    glPopClientAttrib();
    glPopAttrib();
}

void fog_map_pass(void* data)
{
    FogRingState* s = static_cast<FogRingState*>(data);
    // The pass can run while the effect is switched off, so both conditions are tested again here
    // and not only in disp.
    if (!s->enable || !s->points) return;
    KtglContext* gl = ktgl_get_context();
    qel::cgs_device_context* context = gl ? gl->device_context : nullptr;
    qel::cgs_device_context::begin_event(context, "pass_fogmap");
    RenderTexture* fog = rndpass_get_texture(5);
    if (fog) {
        if (fog->begin_render(0) < 0) {
            prj::print("rt_fog->begin_render() error.\n");
        } else {
            glClearColor(s->clear_level, s->clear_level, s->clear_level, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // List 22 is where disp queues point_draw, so this is the call that draws the points
            // into the fog map.
            if (object_list_count(22) > 0) disp_object(22, 0, 0);
            fog->end_render();
        }
        RenderTexture* scene = rndpass_get_texture(2);
        if (scene) {
            const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
            imgf_no_filter_sub_rt(scene, 0, fog, 0, grey);
            // Passed on after end_render, once drawing into the fog map is over. The extra texture
            // is that of render texture 2, not of the fog target itself.
            rndpass_set_extra_texture(scene->get_texture());
        }
    }
    qel::cgs_device_context::end_event(context);
    if (uint32_t error = glGetError(); error != GL_NO_ERROR)
        prj::print("** OpenGL ERROR:%s:%d: %s\n", "arcade/src/effect_fog_ring", 283, gluErrorString(error));
}

}  // namespace

FogRingState* get_fog_ring_state() { return g_fog_ring; }

void fog_ring_clear(FogRingState* s)
{
    if (!s) return;
    for (auto& fighter : s->tracks)
        for (FogRingTrack& t : fighter) t = FogRingTrack{0, {0.0f, 0.0f, 0.0f}};
    // Without this flag the zeroed positions would count as the last ones seen, and the next step
    // would take the distance from the origin as a very fast movement.
    s->reset = 1;
}

// dt must not be 0, as the speeds are divided by it; ctrl makes sure of that. Rings are appended,
// so the caller empties ring_count first.
void fog_ring_track(FogRingState* s, int32_t slot, EffectBoneSource get_matrix, float dt)
{
    for (FogRingTrack& t : s->tracks[slot]) {
        // A skeleton without the bone leaves its track alone.
        const float* m = get_matrix(slot, t.bone);
        if (!m) continue;
        const float p[3] = {m[3], m[7], m[11]};
        if (!s->reset) {
            float v[3];
            for (int32_t k = 0; k < 3; ++k) v[k] = (p[k] - t.previous[k]) / dt;
            const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (t.bone != 0) {
                const float sp = std::min(speed, kSpeedCap);
                if (sp >= kMinBoneSpeed) {
                    // Divided by the uncapped speed, so the direction keeps length 1. The minimum
                    // tested just before rules out a division by 0. A bone that moves 0.5 in 1/60
                    // s has speed 30 and gives strength 0.3.
                    const float dir[3] = {v[0] / speed, v[1] / speed, v[2] / speed};
                    add_ring(s, p, kRingRadius, dir, sp * kStrengthFactor);
                }
            } else if (t.previous[1] >= kGroundRingHeight && p[1] < t.previous[1]) {
                // The body pushes the fog while it sinks from a height of at least 0.2. Going from
                // 0.25 to 0.22 and on to 0.19 adds a ring at both steps; from 0.19 downwards there
                // are none.
                const float up[3] = {0.0f, 1.0f, 0.0f};
                add_ring(s, p, kGroundRingRadius, up, kGroundRingStrength);
            }
        }
        // Recorded on a reset step too, which gives the following step a true position to measure
        // from.
        for (int32_t k = 0; k < 3; ++k) t.previous[k] = p[k];
    }
}

void fog_ring_move_points(FogRingState* s, float dt)
{
    // Points wrap one unit outside the area they were scattered over: an area_size of 20 gives 11.
    const float e = s->area_size * 0.5f + 1.0f;
    for (int32_t i = 0; i < s->point_count; ++i) {
        FogRingPoint& pt = s->points[i];
        for (int32_t r = 0; r < s->ring_count; ++r) {
            const FogRing& ring = s->rings[r];
            const float d[3] = {pt.x - ring.position[0], pt.y - ring.position[1], pt.z - ring.position[2]};
            const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            // The reach goes one unit past the ring's radius: 1.5 for a limb, 3 for the body.
            // Comparing squares spares a root for the points out of reach.
            const float reach = 1.0f + ring.radius;
            if (d2 > reach * reach) continue;
            float push[3];
            if (ring.kind == 0) {
                for (int32_t k = 0; k < 3; ++k) push[k] = ring.direction[k] * ring.strength;
            } else if (d2 < 0.00001f) {
                // At the very centre there is no direction away from it, and dividing by the
                // length would fail, so the push goes along x.
                push[0] = ring.strength, push[1] = 0.0f, push[2] = 0.0f;
            } else {
                const float len = std::sqrt(d2);
                // The push falls with the square of the distance and is capped inside distance 1.
                // Strength 2.2 at distance 2 gives 0.55.
                const float f = std::min(1.0f / d2, 1.0f) * ring.strength;
                for (int32_t k = 0; k < 3; ++k) push[k] = d[k] / len * f;
            }
            // dt times 60 is 1 at normal speed, so a full frame adds the whole push and slow
            // motion a share of it. Pushes of several rings add up.
            pt.velocity_x += push[0] * dt * 60.0f;
            pt.velocity_y += push[1] * dt * 60.0f;
            pt.velocity_z += push[2] * dt * 60.0f;
        }
        pt.x += (pt.velocity_x + pt.drift_x) * dt;
        pt.z += (pt.velocity_z + pt.drift_z) * dt;
        // Points stay at their height. The vertical push is thrown away each step so that it
        // cannot build up.
        pt.velocity_y = 0.0f;
        bool moved = false;
        if (std::fabs(pt.velocity_x) > 0.00001f) {
            // At 1/60 s the velocity loses 5 percent per step.
            pt.velocity_x -= pt.velocity_x * dt * kVelocityDamping;
            moved = true;
        }
        if (std::fabs(pt.velocity_z) > 0.00001f) {
            pt.velocity_z -= pt.velocity_z * dt * kVelocityDamping;
            moved = true;
        }
        // A pushed point fades with the square of its speed: velocity 2 costs about 0.067 per
        // step. It recovers only once both velocities are under the threshold, which from 1 takes
        // about 225 steps, and then needs half a second at most.
        if (moved)
            pt.alpha = std::max(pt.alpha - (pt.velocity_x * pt.velocity_x + pt.velocity_z * pt.velocity_z) * dt * kAlphaFade, 0.0f);
        else
            pt.alpha = std::min(pt.alpha + dt * kAlphaRecovery, 1.0f);
        // A point that leaves on one side comes back exactly at the opposite edge, so the number
        // of points stays constant.
        if (pt.x < -e) pt.x = e;
        else if (pt.x > e) pt.x = -e;
        if (pt.z < -e) pt.z = e;
        else if (pt.z > e) pt.z = -e;
    }
}

// --- task ---

TaskEffectFogRing::TaskEffectFogRing() : state{} { state.enable = 1; }

TaskEffectFogRing::~TaskEffectFogRing()
{
    release_arrays();
    // Cleared only if it still points here, so that destroying one task does not hide the record
    // of another.
    if (g_fog_ring == &state) g_fog_ring = nullptr;
}

void TaskEffectFogRing::pre_init(int32_t stage)
{
    set_frame_rate(nullptr);
    state.enable = 1;
    state.drawn_count = 0;
    state.overlay = 0;
    state.frame_rate = 1.0f;
    state.reset = 1;
    state.ring_count = 0;
    const FogRingStageRow& row = fog_ring_stage_row;
    // On other stages no arrays are made here, and ctrl and disp skip their work while points is
    // null.
    if (stage != row.stage) return;
    state.enable = row.enable;
    state.area_size = row.area_size;
    state.drift_x = row.drift_x;
    state.drift_reserved = row.drift_reserved;
    state.drift_z = row.drift_z;
    state.texture_id = row.texture_id;
    for (int32_t k = 0; k < 4; ++k) state.color[k] = row.color[k];
    state.point_size = row.point_size;
    state.point_capacity = row.count;
    state.point_count = 0;
    state.alpha_scale = row.alpha_scale;
    state.clear_level = row.clear_level;
    for (auto& fighter : state.tracks)
        for (int32_t i = 0; i < kFogRingTrackCount; ++i) fighter[i] = FogRingTrack{kTrackBones[i], {0.0f, 0.0f, 0.0f}};

    // The row's count is capped at 2000. point_count takes the capped value n, which is also the
    // size of both arrays, so loops must run to point_count and not to point_capacity.
    const int32_t n = std::min(row.count, kFogRingPointCount);
    state.points = static_cast<FogRingPoint*>(module_heap_alloc(1, sizeof(FogRingPoint) * size_t(n), "a_malloc", 16));
    state.vertices = static_cast<FogRingVertex*>(module_heap_alloc(1, sizeof(FogRingVertex) * size_t(n), "a_malloc", 16));
    if (!state.points || !state.vertices) {
        // Without its arrays the effect stays empty.
        release_arrays();
        return;
    }
    state.point_count = n;
    const float a = state.area_size;
    for (int32_t i = 0; i < n; ++i) {
        FogRingPoint& p = state.points[i];
        p.y = 0.5f;
        // Scattered from minus half the area up to just under plus half.
        p.x = crt_unit() * a - a * 0.5f;
        p.z = crt_unit() * a - a * 0.5f;
        // Each point drifts at the stage's rate give or take 0.5, so the fog does not slide as one
        // sheet.
        p.drift_x = crt_unit() - 0.5f + state.drift_x;
        p.reserved = 0.0f;
        p.drift_z = crt_unit() - 0.5f + state.drift_z;
        p.velocity_x = p.velocity_y = p.velocity_z = 0.0f;
        // The sizes vary by up to 3 around the stage's point size.
        p.size = state.point_size + crt_unit() * 6.0f - 3.0f;
        p.alpha = 1.0f;
    }
    // The pass is switched on only now that the arrays are filled, since the callback works on
    // this record.
    set_render_pass_enable(4, 1);
    rendpass_register_callback(0, fog_map_pass, &state);
    g_fog_ring = &state;
}

bool TaskEffectFogRing::init()
{
    prj::print("TaskEffectFogRing::init()\n");
    return true;
}

bool TaskEffectFogRing::ctrl()
{
    if (!state.points) return false;
    // rate_control is read without a test; non-null points mean that pre_init has already set it.
    state.frame_rate = state.rate_control->get_rate();
    const float dt = state.frame_rate / 60.0f;
    // With time stopped neither tracks nor points are touched, but the vertices below are still
    // filled, so the fog remains visible.
    if (std::fabs(dt) > 0.000001f) {
        // Rings last for a single step and are rebuilt from the bones each time.
        state.ring_count = 0;
        for (int32_t slot = 0; slot < 2; ++slot) fog_ring_track(&state, slot, effect_fighter_bone_matrix, dt);
        fog_ring_move_points(&state, dt);
    }
    for (int32_t i = 0; i < state.point_count; ++i) {
        const FogRingPoint& p = state.points[i];
        FogRingVertex& v = state.vertices[i];
        // The simulation runs in world units; the draw gets positions at one eighth of that, so x
        // = 4 becomes 0.5.
        v.position[0] = p.x * 0.125f;
        v.position[1] = p.y * 0.125f;
        v.position[2] = p.z * 0.125f;
        for (int32_t k = 0; k < 3; ++k) v.color[k] = state.color[k];
        v.color[3] = state.alpha_scale * p.alpha;
        v.size = p.size;
    }
    // Until the first ctrl this is 0, so the draw never shows vertices that have not been filled.
    state.drawn_count = state.point_count;
    state.reset = 0;
    return false;
}

void TaskEffectFogRing::disp()
{
    // The list keeps a pointer to the record, not a copy, so the task must outlive the drawing of
    // this frame.
    if (state.enable && state.points) entry_object_func(point_draw, &state, 22);
}

void TaskEffectFogRing::release_arrays()
{
    if (state.points) module_heap_free(1, state.points);
    if (state.vertices) module_heap_free(1, state.vertices);
    // Null pointers and zero counts make a second call harmless, which matters because dest and
    // the destructor both come here.
    state.points = nullptr;
    state.vertices = nullptr;
    state.point_count = 0;
    state.drawn_count = 0;
}

bool TaskEffectFogRing::dest()
{
    // True only for a task whose pre_init ran to its end. The callback is removed before the
    // arrays it draws from are freed.
    if (g_fog_ring == &state) {
        set_render_pass_enable(4, 0);
        rendpass_unregister_callback(0);
    }
    release_arrays();
    g_fog_ring = nullptr;
    prj::print("TaskEffectFogRing::dest()\n");
    return true;
}

void TaskEffectFogRing::set_enable(uint8_t enable) { state.enable = enable; }

// Null selects the system's frame rate, so rate_control does not become null by passing no rate.
void TaskEffectFogRing::set_frame_rate(FrameRateControl* rate) { state.rate_control = rate ? rate : get_sys_frame_rate(); }

void TaskEffectFogRing::round_reset() { fog_ring_clear(&state); }
