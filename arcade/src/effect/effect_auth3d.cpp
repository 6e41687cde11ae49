// The stage scene effect.
#include <cmath>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/effect/effect_scene.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/effect/fog.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/frame_timer.h"
#include "port/hook.h"

namespace {

struct StageSceneRow {
    int32_t stage;
    int32_t uids[8];  // -1 ends the list
};

constexpr StageSceneRow kStageScenes[] = {
    {4, {1170, 1171, 3317, -1}},
    {5, {1279, 1282, 1283, 1284, 1285, -1}},
    {6, {1247, 1253, 1250, 1249, -1}},
    {11, {1193, 1191, 1192, -1}},
    {7, {1188, -1}},
    {13, {1199, 2013, -1}},
    {19, {1176, 1181, 1179, 1182, 1184, 1183, 1185, -1}},
    {12, {1290, 1289, 1292, 1291, 1287, 1288, -1}},
    {14, {1160, 1159, -1}},
    {10, {1261, 1934, -1}},
    {17, {1274, 1272, 1273, 1271, -1}},
    {20, {1965, 1912, -1}},
    {8, {1256, 1257, 1255, 3292, -1}},
    {16, {1294, -1}},
    {18, {1165, 1167, -1}},
    {9, {1942, 3348, -1}},
    {15, {1269, 1266, -1}},
    {22, {1963, 3393, -1}},
    {23, {1953, -1}},
    {25, {3365, -1}},
    {39, {1968, 1969, 1967, -1}},
    {40, {2029, 2033, 2036, -1}},
    {-1, {-1}},
};

constexpr int32_t kSwayA = 1256;
constexpr int32_t kSwayB = 1257;
constexpr int32_t kEndScene = 2036;
// This is 512 times 360, a whole number of both sway periods, so going back to 0 causes no jump.
constexpr float kSwayWrap = 184320.0f;
constexpr float kPi = 3.14159265358979f;

bool is_sway(int32_t uid) { return uid == kSwayA || uid == kSwayB; }

// The hook argument serves as a flag: non-null asks for looping.
void on_end_scene(void* object, void* argument) { static_cast<TaskEffectAuth3D*>(object)->on_end_scene(argument != nullptr); }
void on_match_start(void* object, void*) { static_cast<TaskEffectAuth3D*>(object)->on_match_start(); }
void on_entry(void* object, void*) { static_cast<TaskEffectAuth3D*>(object)->on_entry(); }

}  // namespace

// The result points into the static table. An unknown stage gives null and a count of 0.
const int32_t* stage_scene_uids(int32_t stage, int32_t* count)
{
    for (const StageSceneRow* row = kStageScenes; row->stage != -1; ++row) {
        if (row->stage != stage) continue;
        int32_t n = 0;
        while (n < 8 && row->uids[n] != -1) ++n;
        *count = n;
        return row->uids;
    }
    *count = 0;
    return nullptr;
}

float stage_scene_fog_end(float frames)
{
    // The fog end stays at 1000 up to frame 6000, then falls evenly to 400 at frame 12000; frame
    // 9000 gives 700.
    const float c = std::fmin(std::fmax((frames - 6000.0f) / 6000.0f, 0.0f), 1.0f);
    return 1000.0f - c * 600.0f;
}

// The two tilts have periods of 512 and 360 frames, so they drift against each other. At e = 0
// both are zero and just the 0.2 drop remains; at e = 128 the x tilt peaks at 0.015. The output
// needs room for 16 floats.
void stage_scene_sway_matrix(float* out, int32_t e)
{
    prj::vecmath::Matrix4f m;
    m.set_identity();
    m.translate(0.0f, -0.2f, 0.0f);
    m.rotate_x(std::sin(float(e & 511) / 256.0f * kPi) * 0.015f);
    m.rotate_z(std::sin(float(e % 360) / 180.0f * kPi) * 0.015f);
    for (int32_t i = 0; i < 16; ++i) out[i] = m.m[i];
}

float stage_scene_seek_frame(int32_t uid, float f, float loop_begin, float loop_end, float last_frame)
{
    // Past the loop end, a sway scene goes to its loop begin rather than to frame 0. Other scenes
    // wrap over their length: frame 250 of a 100-frame scene gives 50.
    if (is_sway(uid)) return f >= loop_end ? loop_begin : f;
    // A scene without length restarts at frame 0.
    if (last_frame == 0.0f) return 0.0f;
    return std::fmod(f, last_frame);
}

// Scenes are only created here; init waits for them to load. A stage without a row leaves count at
// 0.
void TaskEffectAuth3D::pre_init(int32_t stage)
{
    int32_t n = 0;
    const int32_t* uids = stage_scene_uids(stage, &n);
    if (!uids) return;
    sway_stage = stage == 8;
    end_scene_stage = stage == 40;
    for (int32_t i = 0; i < n; ++i) {
        if (count >= capacity) {
            prj::print("%s: too many uid_table.\n", "TaskEffectAuth3D::pre_init");
            break;
        }
        const int32_t h = effect_scene_create(uids[i], false, true);
        // Invalid handles are skipped, so the first count entries are usable without gaps.
        if (a3d::handle_is_valid(h)) handles[count++] = h;
    }
}

// Nothing is changed until all scenes are loaded, so a call that returns false can be repeated
// without adding hooks twice.
bool TaskEffectAuth3D::init()
{
    for (int32_t i = 0; i < count; ++i)
        if (!a3d::handle_is_loaded(handles[i])) return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t h = handles[i];
        const int32_t uid = a3d::handle_get_uid(h);
        if (is_sway(uid)) {
            // The loop covers the last 240 frames: a scene ending at 1000 loops from 760.
            a3d::handle_set_loop_begin(h, a3d::handle_get_last_frame(h) - 240.0f);
            a3d::handle_reset_loop_end(h);
        }
        // The end scene is parked, paused and disabled, until ctrl handles a request for it.
        const bool end = uid == kEndScene;
        a3d::handle_set_repeat(h, !end);
        a3d::handle_set_paused(h, end);
        a3d::handle_set_enable(h, !end);
    }
    // The leading :: is needed because the member functions of the same names would hide the free
    // callbacks.
    if (end_scene_stage) hook_add(25, ::on_end_scene, this, 0);
    if (sway_stage || end_scene_stage) {
        hook_add(2, ::on_match_start, this, 0);
        hook_add(3, ::on_entry, this, 0);
    }
    return true;
}

// Requests are only noted here and carried out by the next ctrl: 1 plays once, 2 loops and 3
// hides. A later request before that replaces the earlier one.
void TaskEffectAuth3D::on_end_scene(bool looping) { end_scene_request = looping ? 2 : 1; }

void TaskEffectAuth3D::on_match_start()
{
    // A negative timer holds the sway at its rest pose until on_entry starts it from 0, which
    // gives the same pose, so the motion begins smoothly.
    sway_timer = -1.0f;
    end_scene_request = 3;
}

void TaskEffectAuth3D::on_entry() { sway_timer = 0.0f; }

bool TaskEffectAuth3D::ctrl()
{
    if (end_scene_stage && end_scene_request > 0) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t h = handles[i];
            if (a3d::handle_get_uid(h) != kEndScene) continue;
            if (end_scene_request == 3) {
                a3d::handle_set_enable(h, false);
                continue;
            }
            a3d::handle_set_frame(h, 0.0f);
            a3d::handle_set_paused(h, false);
            a3d::handle_set_enable(h, true);
            if (end_scene_request == 1) {
                a3d::handle_set_repeat(h, false);
                a3d::handle_set_disable_at_end(h, true);
            } else {
                a3d::handle_set_repeat(h, true);
            }
        }
        end_scene_request = 0;
    }
    if (sway_stage) {
        const float speed = get_game_speed();
        // The fog timer runs on across match starts; dest sets it back.
        fog_timer += speed;
        fog_set_end(fog_get_slot(0), stage_scene_fog_end(fog_timer));
        int32_t e = 0;
        if (sway_timer >= 0.0f) {
            // The matrix uses the timer's value from before this frame's step, so the first frame
            // after on_entry is still the rest pose.
            e = int32_t(sway_timer);
            sway_timer += speed;
            if (sway_timer > kSwayWrap) sway_timer = 0.0f;
        }
        float m[16];
        stage_scene_sway_matrix(m, e);
        for (int32_t i = 0; i < count; ++i)
            if (is_sway(a3d::handle_get_uid(handles[i]))) a3d::handle_set_matrix(handles[i], m);
        // The stage object gets the same matrix as the sway scenes, so they tilt together.
        set_stage_object_matrix(m);
    }
    return false;
}

bool TaskEffectAuth3D::dest()
{
    // The flags choose which hooks to remove, as they did in init, so they must be cleared only
    // after this.
    if (end_scene_stage) hook_remove(25, ::on_end_scene, this);
    if (sway_stage || end_scene_stage) {
        hook_remove(2, ::on_match_start, this);
        hook_remove(3, ::on_entry, this);
    }
    for (int32_t i = 0; i < count; ++i) effect_scene_release(handles[i]);
    count = 0;
    sway_stage = 0;
    end_scene_stage = 0;
    end_scene_request = 0;
    fog_timer = 0.0f;
    sway_timer = -1.0f;
    return true;
}

// Only the scenes' frames move; the fog and sway timers keep their values.
void TaskEffectAuth3D::replay_seek(int32_t frame)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t h = handles[i];
        a3d::handle_set_frame(h, stage_scene_seek_frame(a3d::handle_get_uid(h), float(frame), a3d::handle_get_loop_begin(h),
                                                         a3d::handle_get_loop_end(h), a3d::handle_get_last_frame(h)));
    }
}

void TaskEffectAuth3D::set_frame_rate(FrameRateControl* rate)
{
    for (int32_t i = 0; i < count; ++i) a3d::handle_set_frame_rate(handles[i], rate);
}

void TaskEffectAuth3D::set_enable(uint8_t b)
{
    // This sets visibility, not the enable state that init and ctrl use to park and start the end
    // scene.
    for (int32_t i = 0; i < count; ++i) a3d::handle_set_visible(handles[i], b);
}
