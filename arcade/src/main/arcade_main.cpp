/*
 * Runs the game's start-up and its per-frame work through idle and display callbacks. arcade_main
 * resets the options record, reads the command line into it, sets the screen mode and enters the
 * main loop with arcade_init as idle callback. arcade_init sets up the game systems and then
 * installs idle_func and display_func, so it replaces itself. display_func runs the control step
 * main_ctrl first and draws the frame afterwards, while idle_func polls the input and hands over
 * to exit_idle_func once an exit is requested. The options record is shared by these steps and may
 * be absent, so its readers test it for null.
 */
#include "arcade/src/main/arcade_main.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "arcade/src/aet/debug_text.h"
#include "arcade/src/aet/font_image.h"
#include "arcade/src/aet/print.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/card/backup_ram.h"
#include "arcade/src/card/backup_records.h"
#include "arcade/src/effect/fog.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/screenshot.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/select/selector.h"
#include "arcade/src/sound/sound.h"
#include "cs/system_data.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_strto.h"
#include "gs/qel_gs.h"
#include "port/app.h"
#include "port/arcade_stubs.h"
#include "port/credit.h"
#include "port/debug_print.h"
#include "port/file.h"
#include "port/frame_timer.h"
#include "port/gl/ktgl.h"
#include "port/input.h"
#include "port/mode.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "port/task.h"

namespace {

ArcadeOptions* g_options = nullptr;

// main_ctrl's state: the pause keys are armed until they change the pause mode and armed
// again once all of them are let go; the paused frames make the "PAUSE" text blink.
uint8_t g_pause_armed = 1;
uint8_t g_paused_frames = 0;

// Source name printed with GL errors.
const char kSourceName[] = "arcade/src/main";

// The cabinet network's broadcast address handed to the platform's network set-up.
const char kCabinetBroadcastAddress[] = "192.168.0.255";

// Keys of player 0's input.
constexpr int32_t kKeyF2 = ACTION_KEY_F1 + 1;
// These keys are found by their distance from F1, which holds only while the actions of the
// function keys are numbered consecutively.
constexpr int32_t kKeyF3 = ACTION_KEY_F1 + 2;
constexpr int32_t kKeyF4 = ACTION_KEY_F1 + 3;
constexpr int32_t kKeyF12 = ACTION_KEY_F1 + 11;
// The pad buttons held together for the debug pause.
constexpr int32_t kPauseActionA = 13;
constexpr int32_t kPauseActionB = 14;

// ---- options ---------------------------------------------------------------------------

enum class Option {
    help,
    debug,
    test_mode,
    mode,
    sub_mode,
    start_up_kind,
    vsync_emulation,
    full_screen,
    anti_alias,
    screen_mode,
    // Selects a mode like screen_mode but also turns wxga_scaled on. "-wxga" uses it, while
    // "-wxga_dbd" picks the same mode 9 without the scaling.
    screen_mode_scaled,
    screenshot,
    screenshot_format,
    screenshot_4x,
};

// One accepted spelling of an option. Several rows may share an Option, as "-sm" and
// "--start-up-mode" do, or the resolution words, which differ only in screen_mode.
struct OptionRow {
    const char* word;
    Option option;
    bool takes_word;     // the next word is the option's value
    int32_t screen_mode; // resolution options
};

// Words are compared whole, so "-s", "-sm", "-ss" and "-ss4x" do not shadow one another and the
// order of the rows is free.
constexpr OptionRow kOptions[] = {
    {"--help", Option::help, false, 0},
    {"-debug", Option::debug, false, 0},
    {"-t", Option::test_mode, false, 0},
    {"-m", Option::mode, true, 0},
    {"-s", Option::sub_mode, true, 0},
    {"-sm", Option::start_up_kind, true, 0},
    {"--start-up-mode", Option::start_up_kind, true, 0},
    {"-ve", Option::vsync_emulation, false, 0},
    {"-fs", Option::full_screen, false, 0},
    {"-aa", Option::anti_alias, false, 0},
    {"-qvga", Option::screen_mode, false, 0},
    {"-vga", Option::screen_mode, false, 1},
    {"-wvga", Option::screen_mode, false, 7},
    {"-svga", Option::screen_mode, false, 2},
    {"-xga", Option::screen_mode, false, 3},
    {"-wxga", Option::screen_mode_scaled, false, 9},
    {"-wxga_dbd", Option::screen_mode, false, 9},
    {"-uxga", Option::screen_mode, false, 6},
    {"-wuxga", Option::screen_mode, false, 11},
    {"-wqxga", Option::screen_mode, false, 12},
    {"-ss", Option::screenshot, true, 0},
    {"-ssformat", Option::screenshot_format, true, 0},
    {"-ss4x", Option::screenshot_4x, true, 0},
};

struct WordValue {
    const char* word;
    int32_t value;
};

constexpr WordValue kStartUpKinds[] = {{"server", 1}, {"tv", 2}, {"terminal", 3}};
constexpr WordValue kScreenshotFormats[] = {{"ppm", 0}, {"bmp", 1}, {"tga", 2}, {"yuy2", 3}, {"jpg", 4}};

// Looks a word up by exact, case-sensitive comparison and returns the fallback for a word that is
// not listed. "-sm tv" gives 2 and "-sm other" gives 0, which still differs from the -1 of an
// option that was not given.
template <size_t N>
int32_t word_value(const WordValue (&table)[N], const char* word, int32_t otherwise)
{
    for (const WordValue& row : table) {
        if (std::strcmp(row.word, word) == 0) return row.value;
    }
    return otherwise;
}

const char* const kUsageLines[] = {
    "\t--help     Disp Usage\n",
    "\t-debug     Debug Mode(use gdb)\n",
    "\t-t         Test Mode Start\n",
    "\t-m <no>    Mode No\n",
    "\t-s <no>    Sub Mode No\n",
    "\t-sm <server|tv|terminal|satellite>    Sub Mode No\n",
    "\t-ss <base> Screen Shot\n",
    "\t-ss4x <base> Screen Shot (4x screen size)\n",
    "\t-ssformat <ppm|bmp|tga|yuy2|jpg> Screen Shot file format\n",
    "\t-ve <0|1>  Use Vsync Emulation\n",
    "\t-fs        Full Screen Mode\n",
    "\t-aa        Enable Anti-Alias\n",
    "\t-vga       VGA(640x480) Mode\n",
    "\t-xga       XGA(1024x768) Mode\n",
    "\t-wxga      WXGA(1280x768) Mode\n",
    "\t-wxga_dbd  WXGA(1280x768) dot by dot Mode\n",
    "\t-wxga2     WXGA(1360x768) Mode\n",
};

// The option row of a word; null for a word that is no option (or does not begin with "-").
const OptionRow* find_option(const char* word)
{
    // This also turns away an empty word, whose first character is the terminating null.
    if (word[0] != '-') return nullptr;
    for (const OptionRow& row : kOptions) {
        if (std::strcmp(row.word, word) == 0) return &row;
    }
    return nullptr;
}

void print_usage(const char* program)
{
    std::fprintf(stderr, "Usage: %s [option]...\n", program);
    for (const char* line : kUsageLines) std::fputs(line, stderr);
}

// Applies one option; value is the option's further word (null for options without one).
// Returns true when the usage was requested.
bool apply_option(ArcadeOptions* o, const OptionRow& row, const char* value)
{
    // Rows that take a word reach this switch only after parse_options has found one, so value is
    // not null in the cases that read it.
    switch (row.option) {
    case Option::help: return true;
    case Option::debug: o->debug = 1; break;
    // The test-mode request goes to the backup memory's state and not into the options record.
    case Option::test_mode: backup_set_test_mode_start(1); break;
    case Option::mode: o->start_mode = prj::strtol(value, nullptr, 10); break;
    case Option::sub_mode: o->start_sub_mode_index = prj::strtol(value, nullptr, 10); break;
    case Option::start_up_kind: o->start_up_kind = word_value(kStartUpKinds, value, 0); break;
    case Option::vsync_emulation: o->vsync_emulation = 1; break;
    case Option::full_screen: o->full_screen = 1; break;
    case Option::anti_alias: o->anti_alias = 1; break;
    case Option::screen_mode: o->screen_mode = row.screen_mode; break;
    case Option::screen_mode_scaled:
        o->screen_mode = row.screen_mode;
        o->wxga_scaled = 1;
        break;
    // A 4x shot is a screenshot with two more settings, so it falls through to take the base name
    // and reset the counter as "-ss" does.
    case Option::screenshot_4x:
        o->screenshot_4x = 1;
        o->anti_alias = 1;
        [[fallthrough]];
    case Option::screenshot:
        // The string member copies the characters, so the record does not depend on argv after
        // parsing.
        o->screenshot_base = value;
        o->screenshot = 1;
        o->shot_count = 0;
        break;
    case Option::screenshot_format:
        // The current format is passed as the fallback, so an unknown format word leaves the
        // earlier choice in place; at first that is 2, tga.
        o->screenshot_format = word_value(kScreenshotFormats, value, o->screenshot_format);
        break;
    }
    return false;
}

// ---- start-up --------------------------------------------------------------------------

// Prints the GL layer's pending error, if any, with this unit's name and the line.
void check_gl_error(int line)
{
    // glGetError hands out one recorded error and clears it, so an error printed here was raised
    // somewhere since the previous check, not necessarily by the call just before it.
    const uint32_t error = glGetError();
    if (error != GL_NO_ERROR) prj::print("** OpenGL ERROR:%s:%d: %s\n", kSourceName, line, gluErrorString(error));
}

// The window-size callback: the camera's viewport and projection for the new size.
void reshape_func() { camera_update(); }

void set_default_gl_state()
{
    glClearDepth(1.0);
    glClearStencil(0);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    // With less-or-equal, a surface drawn again at the same depth still passes the test; a plain
    // less would reject the second pass.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    // Rows of uploaded images are taken as tightly packed. A row of 5 three-byte pixels is 15
    // bytes long; with GL's default alignment of 4 it would be read as 16 and each following row
    // would be shifted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

qel::cgs_device_context* frame_device_context()
{
    KtglContext* context = ktgl_get_context();
    return context ? context->device_context : nullptr;
}

// Both buttons have to be down on the same player's record; one button from each player does not
// count.
bool held_pair(const InputState* record)
{
    return input_held(record, kPauseActionA) && input_held(record, kPauseActionB);
}

// Either button alone counts here. main_ctrl_pause_keys uses this looser test for re-arming, so
// letting go of only one button of the pair is not enough.
bool holds_pause_action(const InputState* record)
{
    return input_held(record, kPauseActionA) || input_held(record, kPauseActionB);
}

}  // namespace

// ---- the options record ----------------------------------------------------------------

ArcadeOptions* get_arcade_options() { return g_options; }

// A second call keeps the existing record and its values. When the allocation fails the pointer
// stays null and the start-up continues on defaults.
void create_arcade_options()
{
    if (!g_options) g_options = new (std::nothrow) ArcadeOptions();
}

// Clearing the pointer makes the getters fall back to their defaults afterwards and lets
// create_arcade_options make a new record.
void destroy_arcade_options()
{
    delete g_options;
    g_options = nullptr;
}

uint8_t is_screenshot_enabled() { return g_options ? g_options->screenshot : 0; }

int32_t get_start_up_kind() { return g_options ? g_options->start_up_kind : -1; }

void reset_arcade_options()
{
    ArcadeOptions* o = g_options;
    if (!o) return;
    *o = ArcadeOptions{};
    // The cabinet type code is used directly as a screen-mode index, so this default has to be set
    // before the command line can override it.
    o->screen_mode = get_cabinet_type_code();
    if (o->screen_mode == 9) o->wxga_scaled = 1;
}

// Words that match no option are skipped and parsing goes on behind them. Later options overwrite
// earlier ones: "-vga -xga" ends with screen mode 3.
void parse_options(int argc, char** argv)
{
    ArcadeOptions* o = g_options;
    if (!argv || !o) return;
    bool usage = false;
    // The words after the program name, up to the count or the vector's terminating null.
    for (int i = 1; i < argc && argv[i]; ++i) {
        const OptionRow* row = find_option(argv[i]);
        if (!row) continue;
        const char* value = nullptr;
        if (row->takes_word) {
            // An option that needs a further word and stands last ends the walk.
            if (i + 1 >= argc || !argv[i + 1]) break;
            // The further word is consumed whatever it looks like, so it is not examined as an
            // option of its own.
            value = argv[++i];
        }
        // The result is accumulated, so "--help" anywhere on the line prints the usage once, after
        // the remaining options have been applied.
        usage |= apply_option(o, *row, value);
    }
    screenshot_set_format(o->screenshot_format);
    // Anti-aliasing and screenshots exclude the scaled mode, and the check stands after the loop
    // so that the order of the words does not matter. "-wxga -aa" and "-aa -wxga" both end with
    // screen mode 9 and wxga_scaled 0.
    if (o->anti_alias || o->screenshot) o->wxga_scaled = 0;
    // The usage goes to standard error and the module goes on: it never ends its host process.
    if (usage) print_usage(argc > 0 && argv[0] ? argv[0] : "");
}

int arcade_main(int argc, char** argv)
{
    ArcadeOptions* o = g_options;
    // The defaults must be in place before parse_options, which writes only the fields whose
    // options were given.
    reset_arcade_options();
    module_heap_create();
    frame_timer_init();
    parse_options(argc, argv);

    screen_mode_set(o ? o->screen_mode : get_cabinet_type_code());
    set_pacing(o ? o->vsync_emulation : 0);
    frame_timer_screen_hook();
    frame_timer_screen_hook();

    // An incomplete framebuffer is only reported; the start-up goes on.
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        prj::print("Check FBO:Failure.\n");
    }
    check_gl_error(__LINE__);

    // The callback has to be registered before the loop is entered, because the rest of the
    // initialisation happens in its first idle call.
    set_idle_func(arcade_init);
    enter_main_loop();
    return 0;
}

void arcade_init()
{
    ArcadeOptions* o = g_options;
    const ArcadeOptions defaults;
    // This refers to the live record when there is one; the local defaults stand in for a missing
    // record, so the code below needs no null tests to read options.
    const ArcadeOptions& options = o ? *o : defaults;

    file_set_option(options.debug == 0);
    input_init();
    (void)credit_init();
    init_texture_manager();
    print_init();
    dprint_clear();
    init_object_draw();
    init_object_manager();
    init_sound();
    apply_user_volume();
    font_image_reset();
    load_backup_records();
    camera_reset();
    light_set_reset();
    fog_init_default();

    start_mode_manager(options.start_mode, options.start_sub_mode_index);

    for (int32_t step = 0; step < 6; ++step) arcade_startup_note(step);
    sys_net_setup(nullptr, misc_get_net_setting(), kCabinetBroadcastAddress);

    rndpass_create(options.anti_alias, options.wxga_scaled);
    if (options.screenshot) {
        // The temporal screen filter would blend earlier frames into the captured ones.
        if (PostProcess* post = get_post_process()) post->set_temporal_count(0);
    }

    set_default_gl_state();
    reset_shader_state();
    init_shader_table();
    check_gl_error(__LINE__);
    ibl_init();
    check_gl_error(__LINE__);

    if (options.screenshot) (void)screenshot_init(options.screenshot_4x ? 1 : 0);
    // Capture starts switched off even with screenshots enabled; F1 with F3 turns it on.
    if (o) o->continuous_capture = 0;

    arcade_init_hook();
    // From here on the idle callback is no longer arcade_init, which keeps the initialisation from
    // running again.
    set_idle_func(idle_func);
    set_display_func(display_func);
    set_reshape_func(reshape_func);
    check_gl_error(__LINE__);
}

void idle_func()
{
    // The exit is taken one poll later, so this frame is still drawn.
    if (is_exit_requested()) set_idle_func(exit_idle_func);
    frame_timer_idle();
    input_poll();
}

void exit_idle_func() { set_idle_func(nullptr); }

// ---- the control step ------------------------------------------------------------------

void main_ctrl_exit_key(const InputState* p0)
{
    if (!input_pressed(p0, ACTION_KEY_ESCAPE)) return;
    if (input_held(p0, ACTION_KEY_SHIFT) || input_held(p0, ACTION_KEY_CTRL) || input_held(p0, ACTION_KEY_ALT)) return;
    prj::print("ESC key pressed.\n");
    request_exit();
}

void main_ctrl_screenshot_keys(const InputState* p0)
{
    ArcadeOptions* o = g_options;
    if (!o || !o->screenshot) return;
    const char* base = o->screenshot_base.c_str();
    const int32_t frame = static_cast<int32_t>(get_frame_count());
    if (input_held(p0, ACTION_KEY_F1)) {
        // Both keys are tested in this order, so F4 wins when the two are pressed in the same
        // frame.
        if (input_pressed(p0, kKeyF3)) o->continuous_capture = 1;
        if (input_pressed(p0, kKeyF4)) o->continuous_capture = 0;
        // While continuous capture runs, each frame is requested under its frame number and F2 is
        // ignored, so shot_count does not move.
        if (o->continuous_capture) {
            (void)screenshot_request_numbered(base, frame);
        } else if (input_pressed(p0, kKeyF2)) {
            (void)screenshot_request_numbered(base, o->shot_count);
            // The count goes up whether or not the request succeeded. The first single shot is
            // number 0, the next number 1.
            ++o->shot_count;
        }
    } else if (o->continuous_capture) {
        (void)screenshot_request_numbered(base, frame);
    }
}

void main_ctrl_pause_keys(const InputState* p0, const InputState* p1)
{
    // The button pair is tested as held, not as newly pressed, so without this latch the pause
    // mode would flip on each frame the pair stays down.
    if (g_pause_armed) {
        if (input_pressed(p0, kKeyF12)) {
            // F12 moves between modes 2 and 1 and does not return to 0: starting from 0, repeated
            // presses give 2, 1, 2.
            set_pause_mode(get_pause_mode() == 2 ? 1 : 2);
            g_pause_armed = 0;
        } else if (held_pair(p0) || held_pair(p1)) {
            // The pair leaves any pause mode for 0 and enters mode 2 from 0, so it also ends a
            // pause that F12 started.
            set_pause_mode(get_pause_mode() == 0 ? 2 : 0);
            g_pause_armed = 0;
        }
    } else if (!holds_pause_action(p0) && !holds_pause_action(p1) && !input_held(p0, kKeyF12)) {
        g_pause_armed = 1;
    }
}

void main_ctrl()
{
    frame_timer_begin();
    frame_timer_stats();
    input_update();
    arcade_frame_hook();
    const InputState* p0 = get_input(0);
    const InputState* p1 = get_input(1);

    main_ctrl_exit_key(p0);
    main_ctrl_screenshot_keys(p0);
    ctrl_file();
    main_ctrl_pause_keys(p0, p1);

    const bool paused = is_debug_paused();
    if (paused) {
        // Blinks 16 frames on, 16 off.
        const uint8_t before = g_paused_frames++;
        // Bit 4 of the counter selects the text: counts 0 to 15 show nothing and 16 to 31 show it.
        // The 8-bit counter wraps at 256, a multiple of 32, so the rhythm has no jump. It is not
        // reset between pauses.
        if ((before & 0x10) != 0 && get_pause_mode() != 0) {
            dbg_text_locate(1, 1);
            dbg_text_set_color(static_cast<int32_t>(0xFFFF0000u));
            dbg_text_printf("PAUSE");
            // The text colour is set a second time so that later debug text is not drawn in the
            // colour of the pause text.
            dbg_text_set_color(static_cast<int32_t>(0xFFFFFFFFu));
        }
    }
    // A sub-mode whose row says so keeps running under the pause, with all tasks.
    if (!paused || !sub_mode_stops_on_pause()) {
        ctrl_mode();
        ctrl_task();
    }

    idle_sound();
    frame_timer_ctrl_end();
}

// ---- the display work ------------------------------------------------------------------

void display_func()
{
    // The control step runs before the object lists and sprites are cleared, so the drawing below
    // shows the state of this same frame.
    main_ctrl();

    qel::cgs_device_context* context = frame_device_context();
    qel::cgs_device_context::begin_event(context, "display_func");
    frame_timer_disp_begin();
    reset_object_lists();
    object_draw_frame_begin();
    spr_clear_all();
    camera_update();

    qel::cgs_device_context::begin_event(context, "disp_task");
    disp_task();
    qel::cgs_device_context::end_event(context);

    qel::cgs_device_context::begin_event(context, "rendpass_render_all_pass");
    rendpass_render_all_pass();
    qel::cgs_device_context::end_event(context);

    // This second display step is left out under the debug pause, while disp_task and the render
    // passes still run.
    if (!is_debug_paused()) disp2_task();

    frame_timer_end();
    frame_timer_end_hook();
    if (is_screenshot_enabled()) screenshot_process();
    qel::cgs_device_context::end_event(context);
}
