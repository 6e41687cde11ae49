// The application objects and the GLUT-style callback registration of the game.
#pragma once

#include <cstdint>

// The generic application skeleton.
class FrameApp {
public:
    FrameApp();
    virtual bool init();
    virtual bool ready();
    virtual bool poll();
    virtual void begin_frame();
    virtual void draw();
    virtual void end_frame();
    virtual bool shutdown();
    virtual ~FrameApp();
    // The stand-alone run loop; the module's frame callback takes its place.
    virtual void run();

protected:
    int32_t value_;  // 6, read by nothing
};

// The game application.
class KOVRAApp : public FrameApp {
public:
    KOVRAApp(int argc, char** argv);
    bool init() override;
    bool poll() override;
    void begin_frame() override;
    void draw() override;
    void end_frame() override;
    bool shutdown() override;
    ~KOVRAApp() override;

private:
    uint64_t reserved_;  // cleared at construction, not used
};

// The module's variant; behaves exactly like KOVRAApp.
class KOVRAAppModule : public KOVRAApp {
public:
    KOVRAAppModule() : KOVRAApp(0, nullptr) {}
    ~KOVRAAppModule() override;
};

// Argument count and vector stored by the KOVRAApp constructor.
int app_argc();
char** app_argv();

// Host-style drivers (the module entry does the same steps itself).
int app_init(FrameApp* app);
int app_run_frame(FrameApp* app);
int app_shutdown(FrameApp* app);

// GLUT-style registration.
using AppVoidFunc = void (*)();
using AppKeyFunc = void (*)(int key);
using AppMouseFunc = void (*)(int button, int state, int x, int y);
using AppMotionFunc = void (*)(int x, int y);

void set_display_func(AppVoidFunc func);
void set_idle_func(AppVoidFunc func);
void set_keyboard_func(AppKeyFunc func);
void set_keyboard_up_func(AppKeyFunc func);
void set_special_func(AppKeyFunc func);
void set_special_up_func(AppKeyFunc func);
void set_mouse_func(AppMouseFunc func);
void set_motion_func(AppMotionFunc func);
void set_passive_motion_func(AppMotionFunc func);
void set_reshape_func(AppVoidFunc func);
void request_redisplay();
void enter_main_loop();
int get_window_value(int query);
int get_modifiers();

constexpr int APP_WINDOW_WIDTH = 102;
constexpr int APP_WINDOW_HEIGHT = 103;

// The registered callbacks, read by the key and mouse dispatch.
AppVoidFunc get_display_func();
AppVoidFunc get_idle_func();
AppKeyFunc get_keyboard_func();
AppKeyFunc get_keyboard_up_func();
AppKeyFunc get_special_func();
AppKeyFunc get_special_up_func();
AppMouseFunc get_mouse_func();
AppMotionFunc get_motion_func();
