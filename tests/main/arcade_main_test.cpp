// The arcade main: the command line, the keys of the control step and one in-process run of
// the game's frames from the first poll to the Escape key.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "arcade/src/main/arcade_main.h"
#include "port/app.h"
#include "port/frame_timer.h"
#include "port/input.h"
#include "port/keyboard.h"
#include "port/mode.h"
#include "port/module_entry.h"
#include "port/task.h"
#include "sl/qel_sl_memory.h"
#include "tests/support/boot_root.h"
#include "tests/support/in_process_module.h"

namespace {

// ---- options ---------------------------------------------------------------------------

std::string describe(const ArcadeOptions& o)
{
    return "debug=" + std::to_string(o.debug) + " m=" + std::to_string(o.start_mode) +
           " s=" + std::to_string(o.start_sub_mode_index) + " kind=" + std::to_string(o.start_up_kind) +
           " ve=" + std::to_string(o.vsync_emulation) + " fs=" + std::to_string(o.full_screen) +
           " screen=" + std::to_string(o.screen_mode) + " aa=" + std::to_string(o.anti_alias) +
           " scaled=" + std::to_string(o.wxga_scaled) + " ss=" + std::to_string(o.screenshot) +
           " 4x=" + std::to_string(o.screenshot_4x) + " base=" + o.screenshot_base +
           " shots=" + std::to_string(o.shot_count) + " format=" + std::to_string(o.screenshot_format);
}

class ArcadeOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(get_arcade_options(), nullptr);
        create_arcade_options();
        ASSERT_NE(get_arcade_options(), nullptr);
        reset_arcade_options();
    }
    void TearDown() override { destroy_arcade_options(); }

    // Parses "kovra" followed by the words.
    void parse(const std::vector<const char*>& words)
    {
        std::vector<char*> argv{const_cast<char*>("kovra")};
        for (const char* w : words) argv.push_back(const_cast<char*>(w));
        argv.push_back(nullptr);
        parse_options(static_cast<int>(argv.size()) - 1, argv.data());
    }
    // The options as the module runs them without a command line.
    static ArcadeOptions module_defaults()
    {
        ArcadeOptions o;
        o.screen_mode = 13;
        return o;
    }
};

TEST_F(ArcadeOptionsTest, CommandLines)
{
    struct Case {
        std::vector<const char*> words;
        void (*expect)(ArcadeOptions&);  // changes from the module's defaults
    } cases[] = {
        {{}, [](ArcadeOptions&) {}},
        // Flags take no further word: the 0 is an ordinary word and is skipped.
        {{"-ve", "0"}, [](ArcadeOptions& o) { o.vsync_emulation = 1; }},
        {{"-fs", "-debug"}, [](ArcadeOptions& o) { o.full_screen = 1, o.debug = 1; }},
        // Words without "-", unknown options and the usage's "-wxga2" are ignored.
        {{"vga", "-wxga2", "-M", "--debug"}, [](ArcadeOptions&) {}},
        {{"-qvga"}, [](ArcadeOptions& o) { o.screen_mode = 0; }},
        {{"-svga", "-vga"}, [](ArcadeOptions& o) { o.screen_mode = 1; }},
        {{"-xga"}, [](ArcadeOptions& o) { o.screen_mode = 3; }},
        {{"-uxga"}, [](ArcadeOptions& o) { o.screen_mode = 6; }},
        {{"-wvga"}, [](ArcadeOptions& o) { o.screen_mode = 7; }},
        {{"-wuxga"}, [](ArcadeOptions& o) { o.screen_mode = 11; }},
        {{"-wqxga"}, [](ArcadeOptions& o) { o.screen_mode = 12; }},
        {{"-wxga"}, [](ArcadeOptions& o) { o.screen_mode = 9, o.wxga_scaled = 1; }},
        {{"-wxga_dbd"}, [](ArcadeOptions& o) { o.screen_mode = 9; }},
        // Anti-aliasing or screenshots clear the scaling after the walk.
        {{"-wxga", "-aa"}, [](ArcadeOptions& o) { o.screen_mode = 9, o.anti_alias = 1; }},
        {{"-wxga", "-ss", "a"}, [](ArcadeOptions& o) { o.screen_mode = 9, o.screenshot = 1, o.screenshot_base = "a"; }},
        {{"-m", "4", "-s", "2"}, [](ArcadeOptions& o) { o.start_mode = 4, o.start_sub_mode_index = 2; }},
        // C library conversion: no number gives 0, a too large one saturates at 32 bits.
        {{"-m", "x", "-s", "99999999999"},
         [](ArcadeOptions& o) { o.start_mode = 0, o.start_sub_mode_index = 2147483647; }},
        // The next word is taken whatever it is.
        {{"-m", "-s", "3"}, [](ArcadeOptions& o) { o.start_mode = 0; }},
        {{"-sm", "server"}, [](ArcadeOptions& o) { o.start_up_kind = 1; }},
        {{"-sm", "tv"}, [](ArcadeOptions& o) { o.start_up_kind = 2; }},
        {{"--start-up-mode", "terminal"}, [](ArcadeOptions& o) { o.start_up_kind = 3; }},
        {{"-sm", "satellite"}, [](ArcadeOptions& o) { o.start_up_kind = 0; }},
        {{"-sm", "mars"}, [](ArcadeOptions& o) { o.start_up_kind = 0; }},
        {{"-ss", "shot"}, [](ArcadeOptions& o) { o.screenshot = 1, o.screenshot_base = "shot"; }},
        {{"-ss4x", "big"},
         [](ArcadeOptions& o) { o.screenshot = 1, o.screenshot_4x = 1, o.anti_alias = 1, o.screenshot_base = "big"; }},
        {{"-ssformat", "bmp"}, [](ArcadeOptions& o) { o.screenshot_format = 1; }},
        {{"-ssformat", "jpg", "-ssformat", "png"}, [](ArcadeOptions& o) { o.screenshot_format = 4; }},
        // A missing last word ends the walk; what came before stays.
        {{"-ss"}, [](ArcadeOptions&) {}},
        {{"-m", "4", "-ssformat"}, [](ArcadeOptions& o) { o.start_mode = 4; }},
        {{"-fs", "-sm", "-aa"}, [](ArcadeOptions& o) { o.full_screen = 1, o.start_up_kind = 0; }},
    };
    for (const Case& c : cases) {
        reset_arcade_options();
        parse(c.words);
        ArcadeOptions expected = module_defaults();
        c.expect(expected);
        std::string line;
        for (const char* w : c.words) line += std::string(w) + " ";
        EXPECT_EQ(describe(*get_arcade_options()), describe(expected)) << line;
    }
}

TEST_F(ArcadeOptionsTest, HelpPrintsTheUsageAndParsingGoesOn)
{
    ::testing::internal::CaptureStderr();
    parse({"--help", "-m", "4"});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Usage: kovra [option]...\n\t--help     Disp Usage\n\t-debug     Debug Mode(use gdb)\n", 0), 0u)
        << err;
    const std::string last = "\t-wxga_dbd  WXGA(1280x768) dot by dot Mode\n\t-wxga2     WXGA(1360x768) Mode\n";
    ASSERT_GE(err.size(), last.size());
    EXPECT_EQ(err.substr(err.size() - last.size()), last);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 18);
    EXPECT_EQ(get_arcade_options()->start_mode, 4);
}

TEST_F(ArcadeOptionsTest, NoArgumentVectorLeavesTheDefaults)
{
    ::testing::internal::CaptureStderr();
    parse_options(3, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(describe(*get_arcade_options()), describe(module_defaults()));
    EXPECT_EQ(is_screenshot_enabled(), 0);
    EXPECT_EQ(get_start_up_kind(), -1);
}

// ---- keys of the control step -------------------------------------------------------------

constexpr int32_t kF2 = ACTION_KEY_F1 + 1;
constexpr int32_t kF3 = ACTION_KEY_F1 + 2;
constexpr int32_t kF4 = ACTION_KEY_F1 + 3;
constexpr int32_t kF12 = ACTION_KEY_F1 + 11;

// An input record with these actions pressed (and held) and these held only.
InputState input(std::initializer_list<int32_t> pressed, std::initializer_list<int32_t> held = {})
{
    InputState s{};
    for (int32_t a : pressed) s.pressed.set(a), s.held.set(a);
    for (int32_t a : held) s.held.set(a);
    return s;
}

void reset_frame_timer()
{
    ::testing::internal::CaptureStdout();
    frame_timer_init();
    ::testing::internal::GetCapturedStdout();
}

TEST(ArcadeMainKeys, EscapeWithoutModifiersRequestsTheExit)
{
    struct Case {
        InputState p0;
        bool exit;
    } cases[] = {
        {input({ACTION_KEY_ESCAPE}), true},
        {input({ACTION_KEY_ESCAPE}, {ACTION_KEY_SHIFT}), false},
        {input({ACTION_KEY_ESCAPE}, {ACTION_KEY_CTRL}), false},
        {input({ACTION_KEY_ESCAPE}, {ACTION_KEY_ALT}), false},
        {input({}, {ACTION_KEY_ESCAPE}), false},  // held from an earlier frame
        {input({ACTION_KEY_F1}), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        reset_frame_timer();
        ::testing::internal::CaptureStdout();
        main_ctrl_exit_key(&cases[i].p0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(is_exit_requested(), cases[i].exit) << "case " << i;
        EXPECT_EQ(out, cases[i].exit ? "ESC key pressed.\n" : "") << "case " << i;
    }
    reset_frame_timer();
}

TEST(ArcadeMainKeys, ScreenshotKeysSwitchCaptureAndCountShots)
{
    create_arcade_options();
    reset_arcade_options();
    ArcadeOptions* o = get_arcade_options();

    // Screenshots off: the keys do nothing.
    InputState shot = input({kF2}, {ACTION_KEY_F1});
    main_ctrl_screenshot_keys(&shot);
    EXPECT_EQ(o->shot_count, 0);

    o->screenshot = 1;
    o->screenshot_base = "shot";
    struct Step {
        InputState p0;
        uint8_t continuous;
        int32_t shots;
    } steps[] = {
        {input({kF2}, {ACTION_KEY_F1}), 0, 1},
        {input({kF2}), 0, 1},  // F2 counts only while F1 is held
        {input({kF3}), 0, 1},  // so does F3
        {input({kF3}, {ACTION_KEY_F1}), 1, 1},
        {input({kF2}, {ACTION_KEY_F1}), 1, 1},  // continuous capture takes the frame's shot
        {input({}), 1, 1},
        {input({kF3, kF4}, {ACTION_KEY_F1}), 0, 1},  // F4 is tested after F3
        {input({kF2, ACTION_KEY_F1}), 0, 2},
        {input({kF3}, {ACTION_KEY_F1}), 1, 2},
        {input({kF4}, {ACTION_KEY_F1}), 0, 2},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        main_ctrl_screenshot_keys(&steps[i].p0);
        EXPECT_EQ(o->continuous_capture, steps[i].continuous) << "step " << i;
        EXPECT_EQ(o->shot_count, steps[i].shots) << "step " << i;
    }
    destroy_arcade_options();
}

TEST(ArcadeMainKeys, PauseKeysToggleOnceUntilReleased)
{
    const InputState none{};
    const InputState pair = input({}, {13, 14});
    const InputState only13 = input({}, {13});
    const InputState only14 = input({}, {14});
    const InputState f12 = input({kF12});
    const InputState f12_held = input({}, {kF12});
    main_ctrl_pause_keys(&none, &none);  // armed from here on
    set_pause_mode(2);

    struct Step {
        const InputState* p0;
        const InputState* p1;
        int32_t mode;
    } steps[] = {
        {&none, &pair, 0},    // held pair on player 1: 2 -> 0
        {&none, &pair, 0},    // still held: no second toggle
        {&none, &only13, 0},  // one of them still held: not armed again
        {&none, &none, 0},    // released: armed again
        {&only13, &only14, 0},  // split over the players: no pair
        {&none, &none, 0},
        {&pair, &none, 2},    // player 0's pair: 0 -> 2
        {&none, &none, 2},
        {&f12, &none, 1},     // F12: 2 -> 1
        {&f12_held, &none, 1},  // F12 still held: not armed again
        {&none, &none, 1},
        {&f12, &none, 2},  // F12 from any mode but 2 gives 2
        {&none, &none, 2},
        {&none, &f12, 2},  // F12 counts on player 0 only
        {&none, &none, 2},
        {&f12, &pair, 1},  // both in one frame: F12 wins (the pair would give 0)
        {&none, &none, 1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        main_ctrl_pause_keys(steps[i].p0, steps[i].p1);
        EXPECT_EQ(get_pause_mode(), steps[i].mode) << "step " << i;
    }
    set_pause_mode(2);
}

// ---- one run of the game's frames --------------------------------------------------------

// A task that counts its steps.
class ProbeTask : public Task {
public:
    bool ctrl() override
    {
        ++ctrls;
        return false;
    }
    void disp() override { ++disps; }
    void disp2() override { ++disp2s; }
    int ctrls = 0;
    int disps = 0;
    int disp2s = 0;
};

constexpr uint32_t kHostStart = 1u << 8;

TEST(ArcadeMainRun, FramesFromTheFirstPollToTheEscapeKey)
{
    qel::sl::mem_stats_t memory_before{};
    qel::sl::mem_get_stats(&memory_before);
    ProbeTask probe;
    FrameRecord frame{};
    {
        // A root with the boot files: a file the game needs that is missing would end the run
        // (the shader archive at the first bind).
        BootModule module;
        ASSERT_EQ(module.start(), 0);
        // The application's init ran the arcade main: arcade_init waits for the first poll.
        EXPECT_EQ(get_idle_func(), &arcade_init);
        ASSERT_NE(get_arcade_options(), nullptr);
        EXPECT_EQ(get_arcade_options()->screen_mode, 13);

        // The first frame initialises the game and enters STARTUP; the control step and the
        // display work run in the same frame.
        ASSERT_EQ(module.frame(&frame), 0);
        EXPECT_EQ(get_idle_func(), &idle_func);
        EXPECT_EQ(get_display_func(), &display_func);
        EXPECT_EQ(get_mode_state()->mode, MODE_STARTUP);
        EXPECT_EQ(get_mode_state()->mode_frames, 1);
        EXPECT_EQ(get_frame_count(), 1u);

        // Tasks run their control and both display steps every frame; pads reach the hub.
        ASSERT_TRUE(start_task(&probe, "ARCMAIN_PROBE"));
        frame.pad[0].buttons = kHostStart;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(module.frame(&frame), 0);
        EXPECT_EQ(get_frame_count(), 4u);
        EXPECT_GE(probe.ctrls, 2);
        EXPECT_EQ(probe.disps, probe.disp2s);
        EXPECT_GE(probe.disps, 2);
        EXPECT_TRUE(input_held(get_input(0), ACTION_START));
        EXPECT_FALSE(input_held(get_input(1), ACTION_START));
        frame.pad[0].buttons = 0;

        // Under the debug pause the second display pass stands still, and so do the modes and
        // tasks unless the current sub-mode keeps running.
        frame_timer_pause_on();
        const bool stops = sub_mode_stops_on_pause() != 0;
        const int32_t mode_frames = get_mode_state()->mode_frames;
        const int ctrls = probe.ctrls;
        const int disps = probe.disps;
        const int disp2s = probe.disp2s;
        ASSERT_EQ(module.frame(&frame), 0);
        frame_timer_pause_off();
        EXPECT_EQ(probe.disps, disps + 1);
        EXPECT_EQ(probe.disp2s, disp2s);
        if (stops) {
            EXPECT_EQ(probe.ctrls, ctrls);
            EXPECT_EQ(get_mode_state()->mode_frames, mode_frames);
        } else {
            EXPECT_GT(probe.ctrls, ctrls);
        }

        // Escape on the keyboard: the exit is requested, the next frame is still drawn, and
        // the frame after it ends the game.
        // (With the SDK library up, the module's log goes to the library's output, not to the
        // test's standard output, so the "ESC key pressed." line is not read here.)
        key_event(27, true);
        const int32_t escape_frame = module.frame(&frame);
        key_event(27, false);
        EXPECT_EQ(escape_frame, 0);
        EXPECT_TRUE(is_exit_requested());
        const uint32_t drawn = get_frame_count();
        EXPECT_EQ(module.frame(&frame), 0);
        EXPECT_EQ(get_frame_count(), drawn + 1);
        EXPECT_EQ(get_idle_func(), &exit_idle_func);
        EXPECT_EQ(module.frame(&frame), -1);
        EXPECT_EQ(frame.result, -1);
        EXPECT_EQ(get_frame_count(), drawn + 1);
        EXPECT_EQ(get_idle_func(), nullptr);

        module.stop();
        EXPECT_EQ(get_arcade_options(), nullptr);
    }
    set_display_func(nullptr);
    set_idle_func(nullptr);
    qel::sl::mem_stats_t memory_after{};
    qel::sl::mem_get_stats(&memory_after);
    EXPECT_EQ(memory_after.count, memory_before.count);
    EXPECT_EQ(memory_after.bytes, memory_before.bytes);
}

}  // namespace
