// The ring-out splash effect.
#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/effect/effect_scene.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_sound.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/vecmath/matrix4f.h"

namespace {

// One row per stage with a splash. The height offset is added to the point of impact, so stage 10
// plays its scene 0.3 below the hit.
constexpr RingoutSplashRow kRows[4] = {
    {8, 1258, 1259, 17.0f, "fd_xqv_landing_water", 0.0f},
    {10, 1932, 1933, 17.0f, "fd_xqv_landing_water", -0.3f},
    {9, 1244, 1245, 17.0f, "fd_xqv_landing_water", 0.0f},
    {23, 1951, 1952, 17.0f, "fd_xqv_landing_water", 0.0f},
};

// Kind and bone of the three trackers of a fighter.
constexpr int32_t kPattern[3][2] = {{0, 0}, {1, 131}, {1, 131}};

constexpr uint32_t kWaterMask = 0x2000;

}  // namespace

// The result points into the static table and needs no release.
const RingoutSplashRow* ringout_splash_row(int32_t stage)
{
    for (const RingoutSplashRow& r : kRows)
        if (r.stage == stage) return &r;
    return nullptr;
}

// Frees only the array; the scenes are given back by release_trackers, which dest calls.
TaskEffectRingoutSplash::~TaskEffectRingoutSplash() { delete[] trackers; }

// Scenes go before the array that holds their handles. The pointer and count are reset, so a
// repeated call does nothing.
void TaskEffectRingoutSplash::release_trackers()
{
    for (int32_t i = 0; trackers && i < count; ++i) effect_scene_release(trackers[i].scene);
    delete[] trackers;
    trackers = nullptr;
    count = 0;
}

// Drops the trackers of an earlier stage first, then builds six, three per fighter. On a stage
// without a row they keep scene -1.
void TaskEffectRingoutSplash::pre_init(int32_t stage)
{
    release_trackers();
    count = kRingoutSplashTrackers;
    trackers = new RingoutSplashTracker[kRingoutSplashTrackers];
    // Index 4 gives fighter 1 and pattern 1, which is kind 1 on bone 131.
    for (int32_t i = 0; i < kRingoutSplashTrackers; ++i)
        trackers[i] = RingoutSplashTracker{i / 3, 0, kPattern[i % 3][0], kPattern[i % 3][1], -1, {}, 0.0f, "", 0.0f};
    if (const RingoutSplashRow* row = ringout_splash_row(stage)) {
        for (int32_t i = 0; i < count; ++i) {
            RingoutSplashTracker& t = trackers[i];
            t.ring_size = row->ring_size;
            t.height_offset = row->height_offset;
            // Only kind 0 carries the row's sound, so a fighter whose trackers all fire does not
            // play it three times.
            if (t.kind == 0) t.sound = row->sound;
            t.scene = effect_scene_create(t.kind == 0 ? row->scene_a : row->scene_b, true, false);
        }
    }
    prj::print("TaskEffectRingoutSplash::pre_init()\n");
}

bool TaskEffectRingoutSplash::init()
{
    // A tracker without a scene still fires (without a splash); it does not hold the stage.
    for (int32_t i = 0; i < count; ++i)
        if (a3d::handle_is_valid(trackers[i].scene) && !a3d::handle_is_loaded(trackers[i].scene)) return false;
    prj::print("TaskEffectRingoutSplash::init()\n");
    return true;
}

bool TaskEffectRingoutSplash::ctrl()
{
    ringout_splash_update(this);
    return false;
}

bool TaskEffectRingoutSplash::dest()
{
    release_trackers();
    prj::print("TaskEffectRingoutSplash::dest()\n");
    return true;
}

// Clearing and a new round both only rearm; the loaded scenes stay for reuse.
void TaskEffectRingoutSplash::clear() { ringout_splash_rearm(this); }
void TaskEffectRingoutSplash::round_reset() { ringout_splash_rearm(this); }

// The sound depends on the scene: a tracker without a valid one stays silent too.
void ringout_splash_play(RingoutSplashTracker* t, const float* position, float scale)
{
    if (a3d::handle_is_valid(t->scene)) {
        prj::vecmath::Matrix4f m;
        m.set_identity();
        m.translate(position[0], position[1], position[2]);
        m.scale(scale, scale, scale);
        effect_scene_play(t->scene, m.m);
        if (t->sound && t->sound[0]) play_rob_se(t->sound);
    }
}

void ringout_splash_set_offset(RingoutSplashTracker* t, float value) { t->height_offset = value; }

bool ringout_splash_in_ring(const RingoutSplashTracker* t, const float* p, float margin)
{
    const float half = t->ring_size * 0.5f;
    return p[0] + margin <= half && p[0] - margin >= -half && p[2] + margin <= half && p[2] - margin >= -half;
}

// Tests the path of each tracked bone since the last frame against the surfaces chosen by
// kWaterMask, and plays the tracker's scene at the first hit.
void ringout_splash_update(TaskEffectRingoutSplash* task)
{
    RobManagement* manager = get_rob_management();
    for (int32_t i = 0; manager && i < task->count; ++i) {
        RingoutSplashTracker& t = task->trackers[i];
        // A tracker fires once and then rests until ringout_splash_rearm.
        if (t.triggered) continue;
        Motion* motion = manager->get_motion(t.fighter);
        const MotMat4* bone = motion ? motion->get_bone_matrix(uint64_t(t.bone)) : nullptr;
        if (!bone) continue;
        // The bone's translation sits in the fourth column of the row-ordered matrix.
        const float p[3] = {bone->m[3], bone->m[7], bone->m[11]};
        float hit[3];
        float distance = 0.0f;
        // Testing the segment from the last position to this one, not just the point, catches a
        // bone that passes through the surface within one frame. A negative result means no hit.
        if (manager->is_rob_busy(t.fighter) && field_coli_hit_segment(hit, &distance, p, t.previous, 0.1f, kWaterMask) >= 0) {
            const float scale = gamecam_is_near_ring_edge() ? 0.5f : 0.8f;
            const float at[3] = {hit[0], hit[1] + t.height_offset, hit[2]};
            ringout_splash_play(&t, at, scale);
            // Set even if no scene could be played, so the hit is used up either way.
            t.triggered = 1;
        }
        // Reached only by trackers that had not fired when the pass began; a frame without a bone
        // matrix leaves the old position standing.
        t.previous[0] = p[0], t.previous[1] = p[1], t.previous[2] = p[2];
    }
}

void ringout_splash_rearm(TaskEffectRingoutSplash* task)
{
    for (int32_t i = 0; i < task->count; ++i) {
        RingoutSplashTracker& t = task->trackers[i];
        // Disabled, not released, so the same handle can serve the next splash.
        effect_scene_disable(t.scene);
        t.triggered = 0;
        t.previous[0] = t.previous[1] = t.previous[2] = 0.0f;
    }
}
