#include "port/app.h"

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/sound/sound.h"
#include "cs/system_data.h"
#include "fw/prj/prj_assert.h"
#include "gs/qel_gs.h"
#include "port/flpt.h"
#include "port/gl/ktgl.h"
#include "port/hook.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "port/random_stream.h"
#include "port/task.h"

namespace {

int g_argc = 0;
char** g_argv = nullptr;

struct Callbacks {
    AppVoidFunc display = nullptr;
    AppVoidFunc idle = nullptr;
    AppKeyFunc key_down = nullptr;
    AppKeyFunc key_up = nullptr;
    AppKeyFunc special_down = nullptr;
    AppKeyFunc special_up = nullptr;
    AppMouseFunc mouse = nullptr;
    AppMotionFunc motion = nullptr;
    int modifiers = 0;
};
Callbacks g_callbacks;

const char kInitError[] = "Error during initialization. Exiting.\n";
const char kShutdownError[] = "Error during shutdown.  Exiting.\n";

// Hooks of this unit that have nothing to do in the module.
void app_init_hook() {}
void app_end_hook() {}

// Some task is still in its init phase, where a kill waits until the init has finished.
bool any_task_in_init()
{
    for (size_t n = 0, count = get_task_count(); n < count; ++n)
        if (const Task* task = get_task_at(n); task && task->phase == TASK_PHASE_INIT) return true;
    return false;
}

}  // namespace

// ---- FrameApp --------------------------------------------------------------------------

FrameApp::FrameApp() : value_(6) {}
FrameApp::~FrameApp() = default;

bool FrameApp::init()
{
    platform_init_hook();
    flpt_init();
    app_init_hook();
    debug_print_enable();
    ktgl_init();
    ktgl_init_programs();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    (void)platform_after_gl_init();
    return true;
}

bool FrameApp::ready() { return true; }

bool FrameApp::poll()
{
    platform_poll();
    return true;
}

void FrameApp::begin_frame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); }

void FrameApp::draw() {}

void FrameApp::end_frame() { ktgl_swap_buffers(); }

bool FrameApp::shutdown()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    ktgl_swap_buffers();
    glFlush();
    shutdown_sound();
    app_end_hook();
    flpt_term();
    platform_term();
    return true;
}

void FrameApp::run()
{
    if (!init()) {
        prj::print(kInitError);
        return;
    }
    while (!ready()) {
    }
    while (poll()) {
        begin_frame();
        draw();
        end_frame();
    }
    if (!shutdown()) prj::print(kShutdownError);
}

// ---- KOVRAApp --------------------------------------------------------------------------

KOVRAApp::KOVRAApp(int argc, char** argv) : reserved_(0)
{
    value_ = 6;
    g_argc = argc;
    g_argv = argv;
}

KOVRAApp::~KOVRAApp() = default;

bool KOVRAApp::init()
{
    if (!FrameApp::init()) return false;
    module_heap_create();
    random_streams_create();
    hook_init();
    system_data_init_users();
    platform_start_game();
    return true;
}

bool KOVRAApp::poll()
{
    FrameApp::poll();
    system_data_poll();
    if (!g_callbacks.idle) return false;
    g_callbacks.idle();
    // An idle callback that unregisters itself ends the game.
    return g_callbacks.idle != nullptr;
}

void KOVRAApp::begin_frame()
{
    if (!g_callbacks.display) FrameApp::begin_frame();
    // Handle 0: the host's display targets, with its depth buffer.
    const qel::cgs_device_context::target_word_t colour_target{0, 0};
    KtglContext* gl = ktgl_get_context();
    if (qel::cgs_device_context* context = gl ? gl->device_context : nullptr)
        qel::cgs_device_context::set_render_targets(context, &colour_target, 1, qel::gs::default_depth_target(), 0);
}

void KOVRAApp::draw()
{
    if (g_callbacks.display) g_callbacks.display();
}

void KOVRAApp::end_frame()
{
    // The game's display callback ends its own frame.
    if (!g_callbacks.display) FrameApp::end_frame();
}

bool KOVRAApp::shutdown()
{
    do {
        kill_all_tasks();
        ctrl_task();
        // The first pass has ended the scene task, which loads the scenes: a task whose init
        // waits for one (an effect task a stage started in the frame of the stop) would hold
        // its kill, and its stage's release, for ever. The scenes it waits for are loaded here.
        if (any_task_in_init()) a3d::load_requested_scenes();
    } while (any_task_ending());
    system_data_unregister_events();
    hook_term();
    random_streams_destroy();
    return FrameApp::shutdown();
}

KOVRAAppModule::~KOVRAAppModule() = default;

int app_argc() { return g_argc; }
char** app_argv() { return g_argv; }

// ---- drivers ---------------------------------------------------------------------------

int app_init(FrameApp* app)
{
    if (!app->init()) {
        prj::print(kInitError);
        return -1;
    }
    while (!app->ready()) {
    }
    return 0;
}

int app_run_frame(FrameApp* app)
{
    if (!app->poll()) return -1;
    app->begin_frame();
    app->draw();
    app->end_frame();
    return 0;
}

int app_shutdown(FrameApp* app)
{
    if (app->shutdown()) return 0;
    prj::print(kShutdownError);
    return -1;
}

// ---- GLUT-style registration -----------------------------------------------------------

void set_display_func(AppVoidFunc func) { g_callbacks.display = func; }
void set_idle_func(AppVoidFunc func) { g_callbacks.idle = func; }
void set_keyboard_func(AppKeyFunc func) { g_callbacks.key_down = func; }
void set_keyboard_up_func(AppKeyFunc func) { g_callbacks.key_up = func; }
void set_special_func(AppKeyFunc func) { g_callbacks.special_down = func; }
void set_special_up_func(AppKeyFunc func) { g_callbacks.special_up = func; }
void set_mouse_func(AppMouseFunc func) { g_callbacks.mouse = func; }
void set_motion_func(AppMotionFunc func) { g_callbacks.motion = func; }
void set_passive_motion_func(AppMotionFunc) {}
void set_reshape_func(AppVoidFunc) {}
void request_redisplay() {}
void enter_main_loop() {}

int get_window_value(int query)
{
    switch (query) {
    case APP_WINDOW_WIDTH: return get_screen_mode()->width;
    case APP_WINDOW_HEIGHT: return get_screen_mode()->height;
    default: return 0;
    }
}

int get_modifiers() { return g_callbacks.modifiers; }

AppVoidFunc get_display_func() { return g_callbacks.display; }
AppVoidFunc get_idle_func() { return g_callbacks.idle; }
AppKeyFunc get_keyboard_func() { return g_callbacks.key_down; }
AppKeyFunc get_keyboard_up_func() { return g_callbacks.key_up; }
AppKeyFunc get_special_func() { return g_callbacks.special_down; }
AppKeyFunc get_special_up_func() { return g_callbacks.special_up; }
AppMouseFunc get_mouse_func() { return g_callbacks.mouse; }
AppMotionFunc get_motion_func() { return g_callbacks.motion; }
