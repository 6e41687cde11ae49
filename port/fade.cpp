/*
 * Fades the screen by writing one post-process blend value per ctrl call. start_fade sets the
 * parameters and rewinds step, ctrl counts up to length, and finish decides whether the task then
 * ends or holds at blend 0.
 */
#include "port/fade.h"

#include "arcade/src/render/post_process.h"
#include "port/frame_timer.h"
#include "port/static_objects.h"

namespace {

StaticObject<TaskFadeScreen> g_fade;
StaticObject<SysFrameRate> g_sys_frame_rate;

void set_blend(float blend)
{
    if (PostProcess* pp = get_post_process()) pp->set_fade_blend(blend);
}

}  // namespace

bool TaskFadeScreen::init() { return true; }

bool TaskFadeScreen::ctrl()
{
    ++step;
    if (step == 0) {
        set_blend(2.0f);
        if (PostProcess* pp = get_post_process()) pp->set_fade_type(static_cast<uint32_t>(fade_type));
        return false;
    }
    // With length 4 successive calls write 2.0, 0.75, 0.5, 0.25 and 0.0.
    if (step >= length) {
        step = length;
        set_blend(0.0f);
        return finish != 0;
    }
    set_blend(static_cast<float>(length - step) / static_cast<float>(length));
    return false;
}

bool TaskFadeScreen::dest()
{
    set_blend(-1.0f);
    length = 2;
    step = 0;
    return true;
}

float SysFrameRate::get_rate() { return get_game_speed(); }

void start_fade(int32_t fade_type, int32_t length, bool finish)
{
    g_fade->fade_type = fade_type;
    // At least 2, so the division in ctrl never meets zero.
    g_fade->length = length > 2 ? length : 2;
    // The first ctrl call raises this to 0, the step that applies fade_type; a running task is
    // restarted this way too.
    g_fade->step = -1;
    g_fade->finish = finish ? 1 : 0;
    if (!is_task_alive(g_fade.ptr())) start_task(g_fade.ptr(), "FADE_SCREEN");
}

void end_fade() { kill_task(g_fade.ptr()); }

TaskFadeScreen* get_fade_task() { return g_fade.ptr(); }

FrameRateControl* get_sys_frame_rate() { return g_sys_frame_rate.ptr(); }

void static_objects_fade() { g_fade.construct(); }

void static_objects_sys_frame_rate() { g_sys_frame_rate.construct(); }
