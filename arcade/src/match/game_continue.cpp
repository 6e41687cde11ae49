// The continue countdown "CONTINUE" and its display "DISP_CONTINUE".
#include "arcade/src/match/game_continue.h"

#include <new>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/print.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/render/screen_mode.h"
#include "port/input.h"
#include "port/static_objects.h"

namespace {

// One short of 600, so the first number shown is 9 (599 / 60) and not 10.
constexpr int32_t kCountdownStart = 599;
// From 599 it takes 180 ticks to get to 419, the first value at which a press counts.
constexpr int32_t kButtonLock = 420;  // the buttons work once the countdown is below this
constexpr int32_t kPressCooldown = 5;

// Has no object until static_objects_continue builds it; until then get_continue_task answers
// null.
StaticObject<TaskContinue> g_continue_task;
ContinueHandle* g_handle = nullptr;

TaskContinue* task_of(ContinueHandle* handle) { return handle ? handle->task : nullptr; }

void end_countdown_task()
{
    if (TaskContinue* t = get_continue_task()) kill_task(t);
}

// restore_defaults leaves the state alone, so it is set here, before the kill.
void reset_and_end(TaskContinue* t)
{
    if (!t) return;
    t->restore_defaults();
    t->state = 0;
    end_countdown_task();
}

bool countdown_alive(const TaskContinue* t) { return t && is_task_alive(t); }

}  // namespace

void static_objects_continue()
{
    g_continue_task.construct();
    g_continue_task->restore_defaults();
}

TaskContinue* get_continue_task() { return g_continue_task.built() ? g_continue_task.ptr() : nullptr; }

TaskContinue::TaskContinue() = default;

// Puts back the values that the getters also answer for a null handle, and the full countdown. The
// state is left to the caller.
void TaskContinue::restore_defaults()
{
    side = 2;
    chara = 21;
    costume = -1;
    color = -1;
    option = -1;
    kind = 5;
    cooldown = 0;
    init();
}

// Touches only the time, which is why continue_restart and the display can call it without losing
// the selection.
bool TaskContinue::init()
{
    countdown = kCountdownStart;
    seconds = countdown / 60;
    return true;
}

bool TaskContinue::ctrl()
{
    // While an upload is alive the state stays 1, and disp2 holds the countdown in that state, so
    // the player loses no time.
    if (replay_upload_is_alive()) return false;
    state = 2;
    const InputState* in = get_input(side);
    const bool pressed = input_pressed(in, ACTION_BUTTON_3) || input_pressed(in, ACTION_BUTTON_1) ||
                         input_pressed(in, ACTION_BUTTON_2) || input_pressed(in, ACTION_BUTTON_5);
    // A press jumps to the next lower number: at countdown 400 seconds is 6, which sets 359 and
    // shows 5. At 0 seconds it sets 0 and ends the countdown. The cooldown spaces the presses by 5
    // ticks of disp2.
    if (countdown < kButtonLock && kind == 0 && pressed && cooldown == 0) {
        continue_set_seconds(this, seconds);
        cooldown = kPressCooldown;
    }
    return countdown == 0;
}

bool TaskContinue::dest()
{
    // An accepted continue keeps side and selection, because the getters are read after the task
    // has ended.
    if (state == 4) return true;
    restore_defaults();
    state = 3;
    return true;
}

// The versus kind's countdown on the loser's half of the screen; side 1's text is aligned to the
// right of its cursor by the leading control byte.
void TaskContinue::disp()
{
    if (state == 1 || kind != 1) return;
    // Print font 3 of the global printer (selecting it resets colour and priority).
    print_set_font(3);
    print_set_color(0xFFFFFF00u);
    print_set_priority(25);
    const ScreenMode* mode = get_screen_mode();
    // A screen that is not wide moves the text 55 inwards: side 1 to 1065, side 0 to 215. No
    // screen mode counts as not wide.
    const float w = mode && mode->wide ? 0.0f : 55.0f;
    print_locate(side == 1 ? 1120.0f - w : 160.0f + w, 52.0f, 9);
    if (side == 1) print_printf("\x03" "CONTINUE? %d", seconds);
    else print_printf("CONTINUE? %d", seconds);
    // The printer is shared, so its colour goes back to white.
    print_set_color(0xFFFFFFFFu);
}

// The only place where countdown and cooldown tick. State 1 holds both until ctrl has set 2.
void TaskContinue::disp2()
{
    if (state == 1) return;
    if (cooldown > 0) --cooldown;
    if (countdown > 0) --countdown;
    seconds = countdown / 60;
}

// Sets the last tick of the second below n: 6 gives 359, which shows 5. Zero or less ends the
// countdown.
void continue_set_seconds(TaskContinue* t, int32_t n)
{
    if (!t) return;
    t->countdown = n > 0 ? n * 60 - 1 : 0;
    t->seconds = t->countdown / 60;
}

// The handle only points to the static task, so deleting it leaves the task in place. The result
// may be null; the handle functions accept that.
ContinueHandle* continue_create()
{
    TaskContinue* t = get_continue_task();
    reset_and_end(t);
    delete g_handle;
    g_handle = new (std::nothrow) ContinueHandle{t};
    return g_handle;
}

void continue_destroy()
{
    reset_and_end(get_continue_task());
    delete g_handle;
    g_handle = nullptr;
}

ContinueHandle* get_continue() { return g_handle; }

// State 1 is set before the task starts, so the time holds until the first ctrl. Kind 1 starts
// here, while other kinds wait for continue_open or the display.
void continue_setup(ContinueHandle* handle, int32_t side, int32_t chara, int32_t costume, int32_t color,
                    int32_t option, int32_t kind)
{
    TaskContinue* t = task_of(handle);
    if (!t) return;
    t->restore_defaults();
    t->side = side;
    t->chara = chara;
    t->costume = costume;
    t->color = color;
    t->option = option;
    t->kind = kind;
    t->state = 1;
    if (kind == 1) start_task_ex(t, nullptr, "CONTINUE", 2);
}

void continue_open(ContinueHandle* handle)
{
    if (TaskContinue* t = task_of(handle)) start_task_ex(t, nullptr, "CONTINUE", 2);
}

void continue_restart(ContinueHandle* handle)
{
    if (TaskContinue* t = task_of(handle)) t->init();
}

// State 4 has to be set before the kill, or dest would wipe the selection. True only says that a
// task exists: a countdown not in state 2 is ended without being accepted.
bool continue_accept(ContinueHandle* handle)
{
    TaskContinue* t = task_of(handle);
    if (!t) return false;
    if (t->state == 2) t->state = 4;
    end_countdown_task();
    return true;
}

void continue_close(ContinueHandle* handle) { reset_and_end(task_of(handle)); }

bool continue_is_counting(ContinueHandle* handle)
{
    const TaskContinue* t = task_of(handle);
    return countdown_alive(t) && t->state == 2;
}
bool continue_is_waiting(ContinueHandle* handle)
{
    const TaskContinue* t = task_of(handle);
    return countdown_alive(t) && t->state == 1;
}
bool continue_is_offered(ContinueHandle* handle)
{
    const TaskContinue* t = task_of(handle);
    return t && t->kind == 0 && t->state == 1;
}
// Does not ask whether the task is alive, since accepting has just killed it.
bool continue_is_accepted(ContinueHandle* handle)
{
    const TaskContinue* t = task_of(handle);
    return t && t->state == 4;
}
bool continue_is_accepted_single(ContinueHandle* handle)
{
    const TaskContinue* t = task_of(handle);
    return t && t->state == 4 && t->kind == 0;
}
bool continue_is_counting_versus(ContinueHandle* handle)
{
    const TaskContinue* t = task_of(handle);
    return t && t->kind == 1 && t->state == 2;
}
bool continue_has_join(ContinueHandle* handle) { return continue_is_accepted(handle); }
bool continue_waiting() { return continue_is_counting(get_continue()); }

int32_t continue_get_side(ContinueHandle* handle) { return task_of(handle) ? handle->task->side : 2; }
int32_t continue_get_chara(ContinueHandle* handle) { return task_of(handle) ? handle->task->chara : 21; }
int32_t continue_get_costume(ContinueHandle* handle) { return task_of(handle) ? handle->task->costume : -1; }
int32_t continue_get_color(ContinueHandle* handle) { return task_of(handle) ? handle->task->color : -1; }
int32_t continue_get_option(ContinueHandle* handle) { return task_of(handle) ? handle->task->option : -1; }
int32_t continue_get_kind(ContinueHandle* handle) { return task_of(handle) ? handle->task->kind : 5; }
int32_t continue_get_seconds(ContinueHandle* handle) { return task_of(handle) ? handle->task->seconds : 0; }
int32_t continue_get_elapsed(ContinueHandle* handle)
{
    return task_of(handle) ? kCountdownStart - handle->task->countdown : 0;
}

// ---- the display -------------------------------------------------------------------------

namespace {
constexpr uint32_t kSceneMatch = 280;
constexpr int32_t kContinuePriority = 5;
constexpr int32_t kHoldLastFrame = 0x20000;
}  // namespace

// Starts the countdown and fills its time. last_shown -1 equals no shown second, so the first ctrl
// builds the object anew and plays the cue.
bool TaskGameContinue::init()
{
    handle = get_continue();
    TaskContinue* t = task_of(handle);
    if (t) {
        start_task_ex(t, nullptr, "CONTINUE", 2);
        t->init();
    }
    object = aet_create_object_simple(kSceneMatch, "continue", kContinuePriority, kHoldLastFrame, nullptr, nullptr);
    last_shown = -1;
    return true;
}

bool TaskGameContinue::ctrl()
{
    TaskContinue* t = task_of(handle);
    // A state other than 2 closes the display, so the countdown's own ctrl must have run before
    // this one.
    if (!countdown_alive(t) || t->state != 2) return true;
    // Once per shown second the animation is rebuilt at the elapsed frame, such as 599 - 359 =
    // 240, so it follows jumps made by button presses.
    if (t->seconds != last_shown) {
        aet_free_object(object);
        object = aet_create_object_simple(kSceneMatch, "continue", kContinuePriority, kHoldLastFrame, nullptr, nullptr);
        aet_set_object_frame(object, static_cast<float>(kCountdownStart - t->countdown));
        vs_world()->play_cue("sy_xqxse_continue_count");
        last_shown = t->seconds;
    }
    return false;
}

// Clearing the id leaves no stale object behind.
bool TaskGameContinue::dest()
{
    aet_free_object(object);
    object = 0;
    return true;
}
