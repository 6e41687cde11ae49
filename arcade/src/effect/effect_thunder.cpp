// The thunder effect.
#include <cmath>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/effect/effect_scene.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/stage/stage_sound.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/random_stream.h"

namespace {

// Row 0 serves stage 13 and row 1 stage 24. Columns 0 to 2 are the flash scenes, with 0 kept for
// the forced flash, and 3 to 6 are the bolts; init and ctrl rely on this order.
constexpr int32_t kThunderScenes[2][kThunderHandles] = {
    {1234, 1236, 1235, 1208, 1209, 1210, 1211},
    {1959, 1961, 1960, 1954, 1955, 1956, 1957},
};

// The argument is tested for null and never read, so its presence alone asks for the repeating
// flash.
void on_winner(void* object, void* argument) { static_cast<TaskEffectThunder*>(object)->request_flash(argument != nullptr); }

void turned(float* out, float radians)
{
    prj::vecmath::Matrix4f m;
    m.set_identity();
    m.rotate_y(radians);
    for (int32_t i = 0; i < 16; ++i) out[i] = m.m[i];
}

// Enabled, unpaused, at frame 0, with the repeat setting.
void start(int32_t handle, bool repeat)
{
    if (!a3d::handle_is_valid(handle)) return;
    a3d::handle_set_enable(handle, true);
    a3d::handle_set_paused(handle, false);
    a3d::handle_set_frame(handle, 0.0f);
    a3d::handle_set_repeat(handle, repeat);
}

// A scene's length in seconds, its last frame at 60 a second. A scene whose last frame is not
// above 0 (a negative or NaN size in its file) counts as no length, so the next flash or bolt
// comes at the random wait alone rather than at once, frame after frame, or never.
float scene_seconds(int32_t handle)
{
    const float last = a3d::handle_get_last_frame(handle);
    return last > 0.0f ? last / 60.0f : 0.0f;
}

}  // namespace

// Timers at 9999 seconds stay quiet until init gives them real times.
TaskEffectThunder::TaskEffectThunder()
    : handles{-1, -1, -1, -1, -1, -1, -1},
      flash_index(kThunderNone),
      next_flash(9999.0f),
      bolt_index(kThunderNone),
      next_bolt(9999.0f),
      enable(1),
      clock(0.0f),
      forced(0)
{
}

void TaskEffectThunder::pre_init(int32_t stage)
{
    // Other stages create no scenes, so their handles stay -1.
    const int32_t row = stage == 13 ? 0 : stage == 24 ? 1 : -1;
    if (row < 0) return;
    for (int32_t i = 0; i < kThunderHandles; ++i) handles[i] = effect_scene_create(kThunderScenes[row][i], false, true);
}

bool TaskEffectThunder::init()
{
    // Nothing has been changed before this check, so init can be called again until the scenes are
    // loaded.
    for (int32_t h : handles)
        if (!a3d::handle_is_loaded(h)) return false;
    for (int32_t i = 0; i < kThunderHandles; ++i) {
        const int32_t h = handles[i];
        if (!a3d::handle_is_valid(h)) continue;
        a3d::handle_set_repeat(h, false);
        a3d::handle_set_paused(h, true);
        a3d::handle_set_enable(h, false);
        // Bolts switch themselves off after one play, while a flash stays until ctrl picks
        // another.
        if (i >= 3) a3d::handle_set_disable_at_end(h, true);
    }
    flash_index = 2;
    if (a3d::handle_is_valid(handles[2])) {
        a3d::handle_set_enable(handles[2], true);
        a3d::handle_set_paused(handles[2], false);
        a3d::handle_set_frame(handles[2], 0.0f);
    }
    // A first flash scene ending at frame 120 lasts 2 seconds, so the next flash comes once the
    // clock passes 6.
    next_flash = scene_seconds(handles[2]) + 4.0f;
    next_bolt = 0.5f;
    hook_add(25, on_winner, this, 0);
    return true;
}

bool TaskEffectThunder::ctrl()
{
    // The clock follows game speed and also runs while disabled, so an overdue flash or bolt
    // starts on the first call after enabling.
    clock += get_game_speed() / 60.0f;
    if (!enable) return false;
    // A request skips the wait and uses scene 0, which the random choice below does not pick.
    if (clock > next_flash || forced != 0) {
        if (forced != 0) {
            flash_index = 0;
            effect_scene_disable(handles[1]);
            effect_scene_disable(handles[2]);
            start(handles[3], false);
        } else if (random_float(0) < 0.5f) {
            flash_index = 1;
            effect_scene_disable(handles[0]);
            effect_scene_disable(handles[2]);
        } else {
            flash_index = 2;
            effect_scene_disable(handles[0]);
            effect_scene_disable(handles[1]);
        }
        play_stage_thunder_sound(flash_index == 0 ? 1 : 0);
        // Random flashes repeat as well; a forced value of 1 is the one case that plays once.
        const bool repeat = forced != 1;
        start(handles[flash_index], repeat);
        // This replaces the false given to start above, so with forced at 2 the first bolt scene
        // repeats along with the big flash.
        if (a3d::handle_is_valid(handles[3])) a3d::handle_set_repeat(handles[3], repeat);
        forced = 0;
        // At clock 10, a 2 second scene and a draw of 0.5 put the next flash at 15.5.
        next_flash = clock + scene_seconds(handles[flash_index]) + random_float(0) + 3.0f;
    }
    if (flash_index < kThunderNone && a3d::handle_is_valid(handles[flash_index])) {
        float m[16];
        // The flash scene turns slowly, by 0.01 radians for each second on the clock.
        turned(m, clock * 0.01f);
        a3d::handle_set_matrix(handles[flash_index], m);
    }
    if (clock > next_bolt) {
        // A draw of 0.6 gives 3 + floor(2.4) = 5. The index stays within 3 to 6 as long as the
        // draw is at least 0 and below 1.
        bolt_index = 3 + int32_t(std::floor(4.0f * random_float(0)));
        float m[16];
        // Draws from 0 to 1 cover about 126 to 216 degrees, so bolts keep to one quarter of the
        // circle.
        turned(m, random_float(0) * 1.5707963267948966f + 2.199114820062152f);
        if (a3d::handle_is_valid(handles[bolt_index])) {
            a3d::handle_set_matrix(handles[bolt_index], m);
            start(handles[bolt_index], false);
        }
        next_bolt = clock + scene_seconds(handles[bolt_index]) + random_float(0) * 1.5f + 0.5f;
    }
    return false;
}

bool TaskEffectThunder::dest()
{
    for (int32_t& h : handles) effect_scene_release(h);
    enable = 1;
    clock = 0.0f;
    forced = 0;
    flash_index = kThunderNone;
    bolt_index = kThunderNone;
    next_flash = 9999.0f;
    next_bolt = 9999.0f;
    // Removal names the same event, function and object as the hook_add in init.
    hook_remove(25, on_winner, this);
    return true;
}

void TaskEffectThunder::set_enable(uint8_t b)
{
    for (int32_t h : handles)
        if (a3d::handle_is_valid(h)) a3d::handle_set_visible(h, b);
    enable = b;
}

void TaskEffectThunder::command(int32_t which, int32_t)
{
    if (which == 1) forced = 1;
}

// A newer request replaces a pending one, and ctrl clears it when the flash starts.
void TaskEffectThunder::request_flash(bool repeat) { forced = repeat ? 2 : 1; }
