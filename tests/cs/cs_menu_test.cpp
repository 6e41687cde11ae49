// The console menu base, its window tasks and the framed windows and arrows, run through the
// task manager on the sample console scenes with scripted pads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/aet/aet_object.h"
#include "cs/menu/cs_menu.h"
#include "cs/string_array.h"
#include "tests/support/console_screen.h"
#include "tools/datagen/aet_writers.h"

namespace {

// A menu of rows 0 to `last` that refuses the rows in `refused` and keeps what its handlers saw.
class TestMenu : public TaskCsMenu {
public:
    bool init() override
    {
        TaskCsMenu::init();
        last_row = last;
        wrap_rows = wrap;
        return true;
    }
    bool on_cursor_v(int32_t delta) override
    {
        moves.push_back(delta);
        if (refused.count(row)) return false;
        return TaskCsMenu::on_cursor_v(delta);
    }
    void on_cancel(int32_t pad) override
    {
        cancels.push_back(pad);
        TaskCsMenu::on_cancel(pad);
    }
    void on_decide(int32_t pad) override
    {
        decides.push_back(pad);
        TaskCsMenu::on_decide(pad);
    }
    int32_t last = 4;
    uint8_t wrap = 0;
    std::set<int32_t> refused;
    std::vector<int32_t> moves, cancels, decides;
};

// Starts an unframed help line of the text "help" and runs its first frame.
bool start_unframed_help(TaskWindowExplain& help, ConsoleScreen& screen)
{
    help.reset_text();
    help.framed = 0;
    help.text = "help";
    if (!start_task(&help, "MENU_EXPLAIN")) return false;
    screen.frame();
    return true;
}

class ConsoleMenu : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(screen.start()); }
    void TearDown() override
    {
        kill_task(&menu);
        screen.frames(80);
    }
    // Starts the menu on a row and runs its init frame (with its skipped first step).
    void open(int32_t row)
    {
        menu.row = row;
        ASSERT_TRUE(start_task(&menu, "TEST_MENU"));
        screen.frame();
        menu.moves.clear();
    }
    int count(const std::string& cue) const { return screen.sounded(cue); }
    ConsoleScreen screen;
    TestMenu menu;
};

TEST_F(ConsoleMenu, FirstStepAfterInitSeesNoInput)
{
    menu.row = 2;
    ASSERT_TRUE(start_task(&menu, "TEST_MENU"));
    // The init step and the first control step run in one frame, with the press that opened
    // the menu.
    screen.frame(kHostDown | kHostDecide);
    EXPECT_EQ(menu.skip_frame, 0);
    EXPECT_EQ(menu.row, 2);
    EXPECT_TRUE(menu.decides.empty());
    EXPECT_TRUE(menu.moves.empty());
    // Both window tasks run as its children.
    EXPECT_TRUE(is_task_alive(&menu.explain));
    EXPECT_TRUE(is_task_alive(&menu.control));
    EXPECT_EQ(get_task_parent(&menu.explain), &menu);
}

// Rows 0 to 4 without wrap: a refused row is stepped over in the same frame with one cursor
// sound; at an end nothing moves and the handler is not asked.
TEST_F(ConsoleMenu, RefusedRowsAreSteppedOverAndEndsClamp)
{
    menu.refused = {3};
    open(4);
    screen.frame(kHostUp);
    EXPECT_EQ(menu.row, 2);
    EXPECT_EQ(menu.moves, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(count("button02_09"), 1);
    screen.frame();
    screen.frame(kHostDown);
    EXPECT_EQ(menu.row, 4);  // 3 refused, 4 taken
    EXPECT_EQ(menu.moves.back(), 1);

    menu.row = 0;
    menu.moves.clear();
    screen.frame();
    screen.frame(kHostUp);
    EXPECT_EQ(menu.row, 0);
    EXPECT_TRUE(menu.moves.empty());
    EXPECT_EQ(count("button02_09"), 0);
}

// With wrap and every other row refused, the cursor goes a full circle back where it was,
// silently, and the frame's decide is still handled.
TEST_F(ConsoleMenu, AFullCircleOfRefusedRowsIsSilentAndDecideStillCounts)
{
    menu.wrap = 1;
    menu.refused = {0, 1, 3, 4};
    open(2);
    screen.frame(kHostDown | kHostDecide);
    EXPECT_EQ(menu.row, 2);
    EXPECT_EQ(menu.moves.size(), 4u);
    EXPECT_EQ(count("button02_09"), 0);
    EXPECT_EQ(menu.decides, std::vector<int32_t>{0});
    EXPECT_EQ(menu.decided, 1);
    EXPECT_EQ(count("button05_04"), 1);
}

TEST_F(ConsoleMenu, OneRowAndCancelBeatsDecide)
{
    menu.last = 0;
    open(0);
    screen.frame(kHostUp);
    EXPECT_EQ(menu.row, 0);
    EXPECT_TRUE(menu.moves.empty());
    screen.frame();
    screen.frame(kHostDown, kHostCancel | kHostDecide);
    EXPECT_TRUE(menu.moves.empty());
    EXPECT_EQ(menu.cancels, std::vector<int32_t>{1});
    EXPECT_TRUE(menu.decides.empty());
    EXPECT_EQ(count("button06_05"), 1);
    screen.frame();
    screen.frame(kHostDecide);
    EXPECT_EQ(menu.decides, std::vector<int32_t>{0});
}

// The help and guide texts by id are looked up every frame and printed once the frames are
// open; the menu's dest releases both frames at once and ends the window tasks.
TEST_F(ConsoleMenu, WindowTextsByIdAndTheMenuEnd)
{
    open(0);
    menu.set_explain_id(300);
    menu.set_control_id(301);
    screen.frames(40);
    ASSERT_TRUE(menu.explain.window.is_open());
    ASSERT_EQ(screen.printed("jp 300").size() + screen.printed("en 300").size(), 1u);
    const CsPrintRecord help = screen.prints.front();
    EXPECT_EQ(help.flags, app::kPrintWrap);
    EXPECT_EQ(help.color, kCsColorNormal);
    EXPECT_EQ(help.priority, 20);
    menu.set_explain_text("%s%n");  // printed as it stands
    screen.frame();
    EXPECT_EQ(screen.printed("%s%n").size(), 1u);

    kill_task(&menu);
    screen.frames(3);
    EXPECT_FALSE(is_task_registered(&menu));
    EXPECT_FALSE(menu.windows_busy());
    EXPECT_TRUE(menu.explain.window.is_closed());
    EXPECT_EQ(menu.explain.window.frame_object, 0u);
    EXPECT_EQ(menu.explain_id, kStringArrayNone);
}

// ---- framed windows ----------------------------------------------------------------------

class ConsoleWindow : public ConsoleMenu {
protected:
    // Updates the window once per frame until it reaches the state (bounded); the results.
    std::vector<bool> run_to(CsWindow& w, int32_t state)
    {
        std::vector<bool> results;
        for (int i = 0; i < 100 && w.state != state; ++i) {
            results.push_back(w.update());
            screen.frame();
        }
        return results;
    }
    static const AetObj* object(uint32_t id) { return get_aet_mgr()->get_object(id); }
    static float marker(const char* layer, const char* name) { return aet_get_marker_frame(672, layer, name); }
};

TEST_F(ConsoleWindow, OpensLoopsAndClosesThroughItsPhases)
{
    CsWindow w;
    w.init();
    w.set_offset(10.0f, 20.0f);
    EXPECT_FALSE(w.update());  // closed
    w.open(1);
    EXPECT_EQ(w.state, CS_WINDOW_OPEN_REQUESTED);
    EXPECT_TRUE(w.update());
    EXPECT_EQ(w.state, CS_WINDOW_OPENING);
    const AetObj* opening = object(w.frame_object);
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->start_frame, marker("cmn_win_s_02", "sta_s"));
    EXPECT_EQ(opening->end_frame, marker("cmn_win_s_02", "sta_e"));
    EXPECT_EQ(opening->position[0], 10.0f);
    EXPECT_EQ(opening->sprite_layer, 2);
    EXPECT_NE(w.cursor_object, 0u);  // kind 0, hidden until put
    EXPECT_FALSE(aet_get_object_visible(w.cursor_object));

    std::vector<bool> results = run_to(w, CS_WINDOW_OPEN);
    EXPECT_GT(results.size(), 3u);  // the opening animation takes its frames
    EXPECT_EQ(results, std::vector<bool>(results.size(), true));
    const AetObj* open = object(w.frame_object);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->flags & AET_LOOP);
    EXPECT_EQ(open->start_frame, marker("cmn_win_s_02", "neu_s"));
    CsLayerPos pos{};
    ASSERT_TRUE(w.get_layer_pos(&pos, "p_txt_01_lt", true, nullptr));
    EXPECT_EQ(pos.x, 210.0f);
    EXPECT_EQ(pos.y, 220.0f);
    EXPECT_FALSE(w.get_layer_pos(&pos, "no_such_layer", false, nullptr));

    w.close();
    EXPECT_EQ(w.state, CS_WINDOW_CLOSE_REQUESTED);
    EXPECT_TRUE(w.update());
    EXPECT_EQ(object(w.frame_object)->start_frame, marker("cmn_win_s_02", "end_s"));
    results = run_to(w, CS_WINDOW_CLOSED);
    ASSERT_GT(results.size(), 1u);
    EXPECT_FALSE(results.back());  // the frame in which it closes
    EXPECT_EQ(std::vector<bool>(results.begin(), results.end() - 1), std::vector<bool>(results.size() - 1, true));
    EXPECT_EQ(w.frame_object, 0u);
    EXPECT_EQ(w.cursor_object, 0u);
}

TEST_F(ConsoleWindow, CloseWhileOpeningResetsAtOnce)
{
    CsWindow w;
    w.init();
    w.open(4);
    w.update();
    screen.frame();
    ASSERT_EQ(w.state, CS_WINDOW_OPENING);
    const uint32_t frame = w.frame_object;
    EXPECT_FALSE(w.try_close());
    w.close();
    EXPECT_EQ(w.state, CS_WINDOW_CLOSED);
    EXPECT_EQ(w.frame_object, 0u);
    screen.frame();
    EXPECT_EQ(object(frame), nullptr);
}

TEST_F(ConsoleWindow, CursorShowsOnlyInFramesThatPutIt)
{
    CsWindow w;
    w.init();
    w.open(1);
    run_to(w, CS_WINDOW_OPEN);
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0) w.put_cursor(300.0f, 400.0f);
        w.update();
        screen.frame();
        EXPECT_EQ(aet_get_object_visible(w.cursor_object), i % 2 == 0) << i;
    }
    EXPECT_EQ(object(w.cursor_object)->position[1], 400.0f);
    w.reset();
}

TEST_F(ConsoleWindow, TheNoneRowAndTheRowsWithoutCursor)
{
    CsWindow w;
    w.init();
    CsLayerPos pos{};
    EXPECT_FALSE(w.get_layer_pos(&pos, "p_txt_01_lt", true, "neu_s"));  // row 90
    for (uint32_t row : {11u, 12u}) {
        w.open(row);
        w.update();
        EXPECT_NE(w.frame_object, 0u) << row;
        EXPECT_EQ(w.cursor_object, 0u) << row;
        EXPECT_TRUE(w.get_layer_pos(&pos, "p_sousa_win_02_rb", true, "neu_s")) << row;
        w.reset();
    }
}

// Killed while its frame opens, the help line finishes opening, plays its close animation and
// ends in the frame after that animation reached its end.
TEST_F(ConsoleWindow, AHelpLineKilledWhileOpeningOpensThenCloses)
{
    TaskWindowExplain help;
    help.reset_text();
    help.text = "help";
    ASSERT_TRUE(start_task(&help, "MENU_EXPLAIN"));
    screen.frame();
    ASSERT_EQ(help.window.state, CS_WINDOW_OPENING);
    kill_task(&help);
    std::vector<int32_t> states;
    for (int i = 0; i < 100 && is_task_registered(&help); ++i) {
        screen.frame();
        if (states.empty() || states.back() != help.window.state) states.push_back(help.window.state);
        if (help.window.state == CS_WINDOW_CLOSING) {
            EXPECT_EQ(object(help.window.frame_object)->start_frame, marker("cmn_win_b_01", "end_s"));
        }
    }
    EXPECT_FALSE(is_task_registered(&help));
    // Seen open by the kill's step, it is sent to its close animation in the same frame.
    EXPECT_EQ(states, (std::vector<int32_t>{CS_WINDOW_OPENING, CS_WINDOW_CLOSE_REQUESTED, CS_WINDOW_CLOSING,
                                            CS_WINDOW_CLOSED}));
}

// An unframed help line never makes a frame and shows its text once as many frames have passed
// as a frame would take to open.
TEST_F(ConsoleWindow, AnUnframedHelpLineShowsAfterTheOpeningFrames)
{
    TaskWindowExplain help;
    ASSERT_TRUE(start_unframed_help(help, screen));
    ASSERT_EQ(help.open_frames, int32_t(marker("cmn_win_b_01", "neu_s")));
    ASSERT_GT(help.open_frames, 2);
    int first = -1;
    for (int f = 1; f < 40 && first < 0; ++f) {
        if (!screen.printed("help").empty()) first = help.frame_count;
        EXPECT_EQ(help.window.frame_object, 0u);
        screen.frame();
    }
    EXPECT_EQ(first, help.open_frames);
    EXPECT_EQ(help.text_rect[0], 200.0f);
    EXPECT_EQ(help.text_rect[2], 800.0f);
    help.close_now();
    screen.frames(2);
    EXPECT_FALSE(is_task_registered(&help));
}

// Without the console scenes no frame object is made: the windows pass their openings and a
// menu's frames are open at their next update; killed, the menu ends at once.
TEST(ConsoleWindowNoScenes, AMenuOpensAndClosesAtOnce)
{
    ConsoleScreen screen(false);
    ASSERT_TRUE(screen.start());
    TestMenu menu;
    ASSERT_TRUE(start_task(&menu, "TEST_MENU"));
    screen.frame();
    menu.set_explain_text("help");
    EXPECT_EQ(menu.explain.window.frame_object, 0u);
    screen.frame();
    EXPECT_TRUE(menu.explain.window.is_open());
    EXPECT_TRUE(menu.control.window.is_open());
    EXPECT_EQ(screen.printed("help").size(), 1u);
    kill_task(&menu);
    int frames = 0;
    for (; frames < 10 && (is_task_registered(&menu) || menu.windows_busy()); ++frames) screen.frame();
    EXPECT_LE(frames, 3);  // the kill, the dest step, the task let go: no close animation
}

// The sample common layout set as written, and the places of its records by name.
struct CommonSet {
    CommonSet()
    {
        for (const datagen::SampleAetSetFile& f : datagen::sample_aet_set_files())
            if (f.path == "rom/2d/aet_cmn.bin") bytes = f.write();
    }
    uint32_t u32(size_t at) const
    {
        uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    }
    bool named(size_t name_field, const char* name) const
    {
        return std::string(reinterpret_cast<const char*>(&bytes[u32(name_field)])) == name;
    }
    // The scene of that name (0: none).
    size_t scene(const char* name) const
    {
        for (size_t at = 0; !bytes.empty() && u32(at) != 0; at += 4)
            if (named(u32(at), name)) return u32(at);
        return 0;
    }
    // The frame of the marker of that name of the scene's first layer of that name (0: none).
    size_t marker(size_t scene, const char* layer, const char* marker) const
    {
        for (uint32_t c = 0; c < u32(scene + 32); ++c) {
            const size_t comp = u32(scene + 36) + 8 * size_t(c);
            for (uint32_t i = 0; i < u32(comp); ++i) {
                const size_t l = u32(comp + 4) + 48 * size_t(i);
                if (!named(l, layer)) continue;
                for (uint32_t m = 0; m < u32(l + 32); ++m)
                    if (named(u32(l + 36) + 8 * size_t(m) + 4, marker)) return u32(l + 36) + 8 * size_t(m);
            }
        }
        return 0;
    }
    datagen::Bytes bytes;
};

// A window opens once its frame's art has ended, however long it plays, and at its next update
// when the art's rate can never reach its end. The sample common scene (672, whose frame
// cmn_win_s_02 opens over frames 0 to 8) at a rate that makes the opening take 900 frames, at 0
// and at a negative rate.
TEST(ConsoleWindowArt, AFrameOpensAtItsArtsEndHoweverLongAndAtOnceWhenItCannotEnd)
{
    CommonSet cmn;
    datagen::Bytes& set = cmn.bytes;
    const size_t scene = cmn.scene("cs_cmn");
    ASSERT_NE(scene, 0u);
    const struct {
        float fps;
        int frames;
    } cases[] = {{480.0f / 899.5f, 900}, {0.0f, 1}, {-60.0f, 1}};
    for (const auto& c : cases) {
        std::memcpy(&set[scene + 12], &c.fps, 4);
        ConsoleScreen screen;
        screen.extra_files = {{"rom/2d/aet_cmn.bin", set}};
        ASSERT_TRUE(screen.start());
        CsWindow w;
        w.init();
        w.open(1);
        w.update();
        ASSERT_EQ(w.state, CS_WINDOW_OPENING);
        const uint32_t opening = w.frame_object;
        ASSERT_NE(opening, 0u);
        int frames = 0;
        for (; frames < 2000 && w.state == CS_WINDOW_OPENING; ++frames) {
            screen.frame();
            w.update();
        }
        EXPECT_EQ(frames, c.frames) << c.fps;
        EXPECT_EQ(w.state, CS_WINDOW_OPEN) << c.fps;
        w.reset();
    }
}

// An unframed help line waits the frames of its frame's marker "neu_s", truncated to a count: a
// marker beyond the count's range waits the count's limit, one that is no number counts as no
// marker, 0 frames.
TEST(ConsoleWindowArt, AHelpLineCountsAMarkerBeyondItsRangeAtItsLimitAndOneThatIsNoNumberAsNone)
{
    CommonSet cmn;
    const size_t neu_s = cmn.marker(cmn.scene("cs_cmn"), "cmn_win_b_01", "neu_s");
    ASSERT_NE(neu_s, 0u);
    const struct {
        float frame;
        int32_t frames;
    } cases[] = {{20.5f, 20},
                 {3e9f, INT32_MAX},
                 {-1e20f, INT32_MIN},
                 {-std::numeric_limits<float>::infinity(), INT32_MIN},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        std::memcpy(&cmn.bytes[neu_s], &c.frame, 4);
        ConsoleScreen screen;
        screen.extra_files = {{"rom/2d/aet_cmn.bin", cmn.bytes}};
        ASSERT_TRUE(screen.start());
        TaskWindowExplain help;
        ASSERT_TRUE(start_unframed_help(help, screen));
        EXPECT_EQ(help.open_frames, c.frames) << c.frame;
        EXPECT_EQ(screen.printed("help").empty(), c.frames > 1) << c.frame;
        help.close_now();
        screen.frames(2);
    }
}

// ---- arrows --------------------------------------------------------------------------------

TEST_F(ConsoleWindow, ArrowsStandBesideTheItemByItsAnchor)
{
    struct Case {
        float x;
        int32_t anchor;
    } cases[] = {{100.0f, 1}, {300.0f, 4}, {200.0f, 0}, {200.0f, 2}};
    for (const Case& c : cases) {
        CsCursor arrows;
        arrows.init_lr();
        arrows.update_lr(c.x, 50.0f, c.anchor, 30, 200.0f);
        const AetObj* left = object(arrows.left_object);
        const AetObj* right = object(arrows.right_object);
        ASSERT_TRUE(left && right) << c.anchor;
        EXPECT_EQ(left->position[0], 76.0f) << c.anchor;
        EXPECT_EQ(right->position[0], 324.0f) << c.anchor;
        EXPECT_EQ(left->position[1], 50.0f);
        EXPECT_EQ(left->scale[0], -1.0f);
        EXPECT_EQ(right->scale[0], 1.0f);
        EXPECT_EQ(left->priority, 30);
        arrows.release();
        screen.frame();
    }
}

TEST_F(ConsoleWindow, ArrowMarkersFollowShownAndFlash)
{
    auto range = [&](uint32_t id) {
        const AetObj* o = object(id);
        return o ? std::make_pair(o->start_frame, o->end_frame) : std::make_pair(-1.0f, -1.0f);
    };
    const float sta = marker("newcsr_lr_hit", "sta"), end = marker("newcsr_lr_hit", "end"),
                unact = marker("newcsr_lr_hit", "unact");
    CsCursor arrows;
    arrows.init();
    arrows.set_arrow(-1, false);
    arrows.hit_arrow(-1);
    arrows.update(100.0f, 10.0f, 300.0f, 10.0f, 20, "newcsr_lr_hit", false);
    EXPECT_EQ(range(arrows.left_object), std::make_pair(sta, unact));   // hidden, flashing
    EXPECT_EQ(range(arrows.right_object), std::make_pair(sta, sta));    // shown
    EXPECT_EQ(arrows.hit, 0);

    const uint32_t left = arrows.left_object, right = arrows.right_object;
    arrows.update(100.0f, 10.0f, 300.0f, 10.0f, 20, "newcsr_lr_hit", false);
    EXPECT_EQ(arrows.left_object, left);  // nothing changed: kept
    EXPECT_EQ(arrows.right_object, right);

    arrows.hit_arrow(1);
    arrows.update(100.0f, 10.0f, 300.0f, 10.0f, 20, "newcsr_lr_hit", false);
    EXPECT_EQ(arrows.left_object, left);
    EXPECT_NE(arrows.right_object, right);
    EXPECT_EQ(range(arrows.right_object), std::make_pair(sta, end));    // shown, flashing

    arrows.set_arrow(-1, true);
    arrows.set_arrow(1, false);
    arrows.update(100.0f, 10.0f, 300.0f, 10.0f, 20, "newcsr_lr_hit", true);
    EXPECT_EQ(range(arrows.left_object), std::make_pair(sta, sta));
    EXPECT_EQ(range(arrows.right_object), std::make_pair(unact, unact));
    EXPECT_EQ(object(arrows.right_object)->scale[1], -1.0f);  // vertical: the second mirrored
    arrows.release();
    EXPECT_EQ(arrows.left_object, 0u);
}

}  // namespace
