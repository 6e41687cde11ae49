// The start-up mode: the flow from the resident data to the title and on to the menu, the
// title's start press, its demo, the card tasks by start-up kind and the console interrupts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/main/startup_mode.h"
#include "cs/system_data.h"
#include "gs/qel_gs.h"
#include "host/host_session.h"
#include "host/pad_script.h"
#include "port/cs_pad.h"
#include "port/frame_timer.h"
#include "port/information.h"
#include "port/mode.h"
#include "port/module_entry.h"
#include "port/pad.h"
#include "port/task.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/support/boot_root.h"
#include "tests/support/build_paths.h"
#include "tests/support/in_process_module.h"

namespace {

// Console requests allowed, none pending.
void reset_requests()
{
    CsSystemData& data = *get_system_data();
    data.interrupt_allowed = 1;
    data.soft_reset_pending = data.invite_pending = 0;
}

constexpr uint32_t kHostStart = 1u << 8;  // pad bit 9, the start button
constexpr uint32_t kHostDecide = 1u << 0;  // pad bit 2, the decide button
constexpr uint64_t kHomeOptions = uint64_t{1} << 40;
constexpr uint32_t kTitleFlags = FRAME_FLAG_START_ACCEPTED | FRAME_FLAG_START_TITLE;
constexpr uint32_t kOutputFlags = kTitleFlags | FRAME_FLAG_START_REFUSED;

bool task_alive(const char* name)
{
    for (size_t i = 0; Task* t = get_task_at(i); ++i) {
        if (std::strcmp(get_task_name(t), name) == 0 && is_task_alive(t)) return true;
    }
    return false;
}

// The module started once per suite with the suite's option word; every test starts the
// mode manager afresh on an empty task list and drives its frames directly.
class StartupModeTest : public ::testing::Test {
protected:
    static void start_module(uint64_t options)
    {
        module_ = new BootModule;
        ASSERT_EQ(module_->start(options), 0);
    }
    static void stop_module()
    {
        delete module_;
        module_ = nullptr;
    }

    void SetUp() override
    {
        current_frame_record = &frame_;
        // A frame of one control step, so that multi-step tasks (the authored-scene task) end too.
        frame_timer_begin();
        kill_all_tasks();
        for (int i = 0; i < 3; ++i) ctrl_task();
        ASSERT_EQ(get_task_count(), 0u);
        reset_requests();
        pad_adapter_init(get_pad_adapter());
        pad_layer_init();
        *get_mode_state() = ModeState{};
        start_mode_manager(-1, -1);
    }
    void TearDown() override
    {
        qel::sl::shared_state* sdk = qel::sl::current_state();
        sdk->pad_count = saved_pad_count_;
        sdk->pads = saved_pads_;
        current_frame_record = nullptr;
    }

    // One frame as the game runs it: the host's pads and flags, the pad layer, the mode
    // manager and the task control pass. The host clears the output flags before each frame.
    void frame(uint32_t host_buttons = 0)
    {
        frame_.flags = flags_in_;
        frame_.pad[0].buttons = host_buttons;
        pad_layer_update();
        ctrl_mode();
        ctrl_task();
        BootModule::settle_files();
    }
    // Frames until the mode runs the sub-mode's ctrl step; the sub-modes passed on the way. The
    // notice "WARNING" is confirmed with decide presses on the way.
    std::vector<int32_t> run_to(int32_t mode, int32_t sub_mode, int limit = 600)
    {
        std::vector<int32_t> seen;
        const ModeState& s = *get_mode_state();
        for (int i = 0; i < limit; ++i) {
            if (seen.empty() || seen.back() != s.sub_mode) seen.push_back(s.sub_mode);
            if (s.mode == mode && s.sub_mode == sub_mode && s.sub_phase == 1) return seen;
            frame(s.sub_mode == SUB_WARNING && i % 2 ? kHostDecide : 0);
        }
        ADD_FAILURE() << "mode " << mode << " sub-mode " << sub_mode << " not reached; at " << get_cur_mode_name()
                      << "/" << get_cur_sub_mode_name();
        return seen;
    }
    // Player 0's SDK pad record with the given second flags word.
    void set_sdk_pad0_flags2(uint32_t word)
    {
        qel::sl::shared_state* sdk = qel::sl::current_state();
        sdk_pad_[1] = word;
        sdk->pad_count = 1;
        sdk->pads = sdk_pad_;
    }

    static BootModule* module_;
    FrameRecord frame_{};
    uint32_t flags_in_ = 0;
    uint32_t sdk_pad_[96] = {};
    uint32_t saved_pad_count_ = qel::sl::current_state()->pad_count;
    void* saved_pads_ = qel::sl::current_state()->pads;
};

BootModule* StartupModeTest::module_ = nullptr;

class StartupArcade : public StartupModeTest {
protected:
    static void SetUpTestSuite() { start_module(0); }
    static void TearDownTestSuite() { stop_module(); }
};

class StartupHome : public StartupModeTest {
protected:
    static void SetUpTestSuite() { start_module(kHomeOptions); }
    static void TearDownTestSuite() { stop_module(); }
};

TEST_F(StartupArcade, TitleThenAStartPressLeadsToTheMenu)
{
    const std::vector<int32_t> to_title = run_to(MODE_STARTUP, SUB_CS_TITLE);
    EXPECT_EQ(to_title, (std::vector<int32_t>{SUB_DATA_INITIALIZE, SUB_SYSTEM_STARTUP, SUB_CS_TITLE}));
    EXPECT_TRUE(task_alive("INFORMATION"));
    EXPECT_FALSE(task_alive("SYSTEM_STARTUP"));  // killed when its sub-mode ended
    EXPECT_EQ(information_task()->display_kind, 1);
    EXPECT_TRUE(interrupt_allowed());

    // The arcade title waits for a start press: no demo, and the SDK's demo request is not read.
    set_sdk_pad0_flags2(0x400);
    get_startup_mode_state()->title_stamp = 0u - 5000u;
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(get_mode_state()->sub_mode, SUB_CS_TITLE);
    EXPECT_EQ(get_startup_mode_state()->demo, 0);
    EXPECT_EQ(frame_.flags & kOutputFlags, 0u);

    frame(kHostStart);
    EXPECT_EQ(frame_.flags & kOutputFlags, kTitleFlags);
    EXPECT_EQ(get_mode_state()->sub_phase, 2);

    bool warned = false;
    std::vector<int32_t> after;
    const ModeState& s = *get_mode_state();
    int waited = 0;  // frames the notice stood without a decide press
    for (int i = 0; i < 100 && s.mode == MODE_STARTUP; ++i) {
        if (after.empty() || after.back() != s.sub_mode) after.push_back(s.sub_mode);
        const bool press = s.sub_mode == SUB_WARNING && ++waited > 20;
        frame(press && waited % 2 ? kHostDecide : 0);
        warned = warned || task_alive("WARNING");
    }
    EXPECT_GT(waited, 20);  // the notice waits for decide
    EXPECT_EQ(after, (std::vector<int32_t>{SUB_CS_TITLE, SUB_CS_SIGNIN, SUB_WARNING, SUB_CS_AUTOLOAD}));
    EXPECT_TRUE(warned);
    run_to(MODE_MENU, SUB_MENU_MAIN);
    EXPECT_EQ(s.prev_mode, MODE_STARTUP);
    EXPECT_EQ(information_task()->display_kind, 0);
}

TEST_F(StartupArcade, HostFramesWithScriptedPadsReachTheMenuAfterTheTitle)
{
    PadScript pads;
    std::string error;
    // Start on the title, then decide for the notice "WARNING".
    ASSERT_TRUE(pads.load_text("60 0 0x100\n61 0 0\n100 0 0x1\n101 0 0\n140 0 0x1\n141 0 0\n", &error)) << error;
    for (uint64_t f = 0; f < 200; ++f) {
        frame_.flags = 0;
        pads.apply(f, frame_.pad);
        ASSERT_EQ(module_->frame(&frame_), 0) << "frame " << f;
        EXPECT_EQ(frame_.flags & kOutputFlags, f == 60 ? kTitleFlags : 0u) << "frame " << f;
    }
    EXPECT_EQ(get_mode_state()->mode, MODE_MENU);
    EXPECT_EQ(get_mode_state()->sub_mode, SUB_MENU_MAIN);
}

TEST_F(StartupArcade, CardTasksByStartUpKind)
{
    const struct {
        int32_t kind;
        bool first;
        bool second;
    } cases[] = {{0, true, true}, {1, false, false}, {2, false, false}, {3, true, false}, {4, true, true}};
    for (const auto& c : cases) {
        // A frame of one control step, so that multi-step tasks (the authored-scene task) end too.
        frame_timer_begin();
        kill_all_tasks();
        for (int i = 0; i < 3; ++i) ctrl_task();
        start_card_tasks(c.kind);
        ctrl_task();
        EXPECT_EQ(task_alive("ICRW_1P"), c.first) << "kind " << c.kind;
        EXPECT_EQ(task_alive("ICRW_2P"), c.second) << "kind " << c.kind;
    }
}

TEST_F(StartupArcade, SoftResetAndInviteDuringTheNoticeAndTheLoadReturnToTheTitle)
{
    const struct {
        int32_t sub_mode;
        bool soft_reset;
    } cases[] = {{SUB_WARNING, true}, {SUB_WARNING, false}, {SUB_CS_AUTOLOAD, true}, {SUB_CS_AUTOLOAD, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.soft_reset ? "soft reset in " : "invite in ") +
                     (c.sub_mode == SUB_WARNING ? "WARNING" : "CS_AUTOLOAD"));
        *get_mode_state() = ModeState{};
        start_mode_manager(-1, -1);
        run_to(MODE_STARTUP, SUB_CS_TITLE);
        frame(kHostStart);
        run_to(MODE_STARTUP, c.sub_mode);
        CsSystemData& data = *get_system_data();
        (c.soft_reset ? data.soft_reset_pending : data.invite_pending) = 1;
        frame();
        EXPECT_EQ(data.soft_reset_pending | data.invite_pending, 0);
        run_to(MODE_STARTUP, SUB_CS_TITLE);
        EXPECT_EQ(get_mode_state()->prev_sub_mode, c.sub_mode);
    }
}

TEST_F(StartupArcade, TitleHoldsRequestsWhileItLoadsThenTakesAndIgnoresThem)
{
    const ModeState& s = *get_mode_state();
    for (int i = 0; i < 600 && !(s.sub_mode == SUB_CS_TITLE && s.sub_step == 2); ++i) frame();
    ASSERT_EQ(s.sub_step, 2);
    EXPECT_FALSE(interrupt_allowed());
    get_system_data()->soft_reset_pending = 1;
    frame();  // held: the title allows requests again only after its sets have loaded
    EXPECT_EQ(get_system_data()->soft_reset_pending, 1);
    EXPECT_TRUE(interrupt_allowed());
    frame();  // taken by the mode, and ignored on the title
    EXPECT_EQ(get_system_data()->soft_reset_pending, 0);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(s.sub_mode, SUB_CS_TITLE);
    EXPECT_EQ(s.sub_phase, 1);
}

TEST_F(StartupHome, StartPressCountsOnlyWhileTheHostAllowsIt)
{
    run_to(MODE_STARTUP, SUB_CS_TITLE);
    frame(kHostStart);
    EXPECT_EQ(frame_.flags & kOutputFlags, uint32_t{FRAME_FLAG_START_REFUSED});
    EXPECT_EQ(get_mode_state()->sub_phase, 1);

    flags_in_ = FRAME_FLAG_START_ALLOWED;
    frame();
    frame(kHostStart);
    EXPECT_EQ(frame_.flags & kOutputFlags, kTitleFlags);
    EXPECT_EQ(get_mode_state()->sub_phase, 2);
}

TEST_F(StartupHome, TitleTimesOutIntoTheDemoAfterMoreThan1500Frames)
{
    // Nothing presents here: the stamp sets the frames passed.
    run_to(MODE_STARTUP, SUB_CS_TITLE);
    const uint32_t now = qel::gs::get_frame_count();
    get_startup_mode_state()->title_stamp = now - 1500u;
    frame();
    EXPECT_EQ(get_startup_mode_state()->demo, 0);
    EXPECT_EQ(get_mode_state()->sub_mode_change_pending, 0);

    get_startup_mode_state()->title_stamp = now - 1501u;
    frame();
    EXPECT_EQ(get_startup_mode_state()->demo, 1);
    run_to(MODE_STARTUP, SUB_CS_DEMO);
    EXPECT_EQ(get_startup_mode_state()->demo, 0);
}

TEST_F(StartupHome, DemoEndsBackAtTheTitleOrOnAStartPress)
{
    // Without a media interface the movie ends in its first step and is still ending one
    // frame later: that frame is the demo's one chance for a press.
    const struct {
        const char* name;
        uint32_t buttons;
        uint32_t allowed;
        uint32_t sdk_flags2;
        uint32_t flags;
        int32_t phase;  // of the demo after the frame
        bool title;     // back to the title afterwards
    } cases[] = {
        {"movie ends", 0, 0, 0, 0, 1, true},
        {"SDK end bit", 0, 0, 0x800, 0, 2, true},
        {"start press", kHostStart, FRAME_FLAG_START_ALLOWED, 0, kTitleFlags, 2, false},
        {"start press refused", kHostStart, 0, 0, FRAME_FLAG_START_REFUSED, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *get_mode_state() = ModeState{};
        start_mode_manager(-1, -1);
        flags_in_ = 0;
        set_sdk_pad0_flags2(0x400);  // the host asks the title for its demo
        run_to(MODE_STARTUP, SUB_CS_DEMO);
        set_sdk_pad0_flags2(c.sdk_flags2);
        flags_in_ = c.allowed;
        frame(c.buttons);
        EXPECT_EQ(frame_.flags & kOutputFlags, c.flags);
        EXPECT_EQ(get_mode_state()->sub_phase, c.phase);

        const ModeState& s = *get_mode_state();
        for (int i = 0; i < 20 && s.mode == MODE_STARTUP && s.sub_mode == SUB_CS_DEMO; ++i) frame();
        EXPECT_EQ(s.mode == MODE_STARTUP && s.sub_mode == SUB_CS_TITLE, c.title)
            << get_cur_mode_name() << "/" << get_cur_sub_mode_name();
    }
}

// The module loaded from its file and driven by the host's session: a start press before the
// title is not taken, the first one on the title is reported in the frame record, and later
// presses find the title left. The boot's reads take as long as the machine makes them, so
// start is pressed every 120 frames until the title takes it.
TEST(StartupHost, TitleReportsTheStartPressAndIsLeft)
{
    PadScript pads;
    std::string error;
    std::string script = "2 0 0x100\n3 0 0\n";
    for (int f = 120; f <= 2400; f += 120) script += std::to_string(f) + " 0 0x100\n" + std::to_string(f + 1) + " 0 0\n";
    ASSERT_TRUE(pads.load_text(script, &error)) << error;
    ::testing::internal::CaptureStdout();  // the SDK's log of the session and the module
    HostSession session;
    const BootRoot root;
    const bool loaded = session.load(test_module_path(), &error);
    const int32_t started = loaded ? session.start(root.path(), 0) : -1;
    if (started != 0) ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(started, 0);
    FrameRecord& frame = session.frame_record();
    std::vector<uint64_t> reported;
    uint64_t frames = 0;
    // Two more presses after the one the title took.
    for (; frames < 2500 && (reported.empty() || frames <= reported[0] + 240); ++frames) {
        frame.flags = 0;
        pads.apply(frames, frame.pad);
        if (session.frame() != 0) break;
        if (frame.flags & kOutputFlags) {
            reported.push_back(frames);
            EXPECT_EQ(frame.flags & kOutputFlags, kTitleFlags);
        }
    }
    EXPECT_EQ(session.stop(), 0);
    session.unload();
    const uint64_t leaks = session.end_sdk();
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(reported.size(), 1u) << out;
    EXPECT_EQ(reported[0] % 120, 0u);
    EXPECT_EQ(frames, reported[0] + 241);
    EXPECT_EQ(leaks, 0u) << out;
}

}  // namespace
