// The command list window on the sample console scenes: its guide texts, cursor moves without
// wrap, repeat, browse-only, demonstrations of unusable entries, the visible range of at most 14
// lines, what it prints, reopening on the last entries, and a player without text tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/training/trn_cmd_file.h"
#include "arcade/src/training/trn_cmd_list.h"
#include "cs/string_array.h"
#include "tests/support/console_screen.h"
#include "tools/datagen/cs_writers.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/trn_cmd_writers.h"

namespace {

// Character 0's texts: entry m of its first category is named by 15378 + m and noted by
// 15494 + m.
constexpr int32_t kCmdListNameId = 15378;
constexpr int32_t kCmdListNotationId = 15494;
constexpr uint32_t kHostMask1 = 0x8;  // pad button mask 0x1
constexpr uint32_t kHostMask8 = 0x4;  // pad button mask 0x8

// Entries 3 to 9 have a name and a notation of two lines each.
bool cmd_list_wraps(uint32_t id)
{
    return (id >= kCmdListNameId + 3 && id <= kCmdListNameId + 9) ||
           (id >= kCmdListNotationId + 3 && id <= kCmdListNotationId + 9);
}

datagen::Bytes cmd_list_strings()
{
    std::vector<test_support::FarcInput> members;
    for (const char* language : {"jp", "en"}) {
        std::vector<std::string> texts;
        for (uint32_t id = 0; id < datagen::kStringArrayIds; ++id) {
            std::string t = datagen::sample_string_text(language, id);
            if (cmd_list_wraps(id)) t += "\nsecond line";
            texts.push_back(t);
        }
        members.push_back({std::string("string_array_") + language + ".bin", datagen::string_array_member(texts), false});
    }
    return test_support::farc_image(members, false).bytes;
}

// Commands 0 usable, 1 usable with a demonstration, 2 unusable with one, 3 unusable.
datagen::Bytes cmd_list_file()
{
    datagen::TrnCmdFileIn in;
    for (uint16_t k = 0; k < 4; ++k) {
        datagen::TrnCmdRecordIn r;
        r.text_index = k;
        r.group_pos = k;
        if (k < 2) r.motion_seqs = {{0x10}};
        if (k == 1 || k == 2) r.demo = {{0x100, 10}};
        in.records.push_back(r);
    }
    return datagen::trn_cmd_file_image(in);
}

class TrnCmdListWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.extra_files = {{"rom/string_array.farc", cmd_list_strings()},
                              {"rom/training/trn_cmd_TOR.bin", cmd_list_file()}};
        ASSERT_TRUE(screen.start());
        request_trncmd_file_pair(0, 0);
        request_load_trncmd_file(0, 0);
        MotionRoot::settle([] { return is_trncmd_file_loading(); });
        ASSERT_NE(get_trncmd_data(0), nullptr);
        list.reset();
        list.setup(0);
        list.browse_only = 0;
    }
    void TearDown() override
    {
        kill_task(&list);
        screen.frames(80);
        clear_trncmd_files();
    }
    // Starts the list and runs it until it takes input.
    void open()
    {
        ASSERT_TRUE(start_task(&list, "TRN_CMD_LIST"));
        for (int i = 0; i < 200 && list.state != 3; ++i) screen.frame();
        ASSERT_EQ(list.state, 3u);
        screen.frame();
    }
    // Presses on one frame; then runs until the list has gone (bounded).
    void press(uint32_t pad0, uint32_t pad1 = 0)
    {
        screen.frame(pad0, pad1);
        screen.frame();
    }
    void run_out()
    {
        for (int i = 0; i < 200 && is_task_registered(&list); ++i) screen.frame();
    }
    std::string text(int32_t id) const { return string_array_get(id); }

    ConsoleScreen screen;
    TrnCmdList list;
};

TEST_F(TrnCmdListWindow, GuideTextByUseRepeatAndDemonstration)
{
    struct Case {
        uint32_t browse_only;
        uint8_t repeat;
        int32_t entry;
        int32_t guide;
    } cases[] = {
        {1, 0, 1, 6},  {0, 0, 1, 43}, {0, 0, 0, 42}, {0, 0, 2, 46},
        {0, 0, 3, 6},  {0, 1, 1, 45}, {0, 1, 0, 44},
    };
    for (const Case& c : cases) {
        list.browse_only = c.browse_only;
        list.repeat = c.repeat;
        list.entry_per_category[0] = c.entry;
        EXPECT_EQ(list.guide_text(), c.guide) << c.browse_only << " " << int(c.repeat) << " " << c.entry;
    }
    list.repeat = 0;
    open();
    list.entry_per_category[0] = 1;
    screen.frame();
    EXPECT_EQ(std::string(list.guide.text), text(43));
}

TEST_F(TrnCmdListWindow, MovesStopAtTheEndsAndDecideChooses)
{
    ASSERT_EQ(list.category_count, 9);
    open();
    screen.frame(kHostUp);
    screen.frame(kHostLeft);
    EXPECT_EQ(list.current_entry(), 0);
    EXPECT_EQ(list.category, 0);
    EXPECT_EQ(screen.sounded("button02_09"), 0);
    press(kHostDown);
    EXPECT_EQ(list.current_entry(), 1);
    for (int i = 0; i < 10; ++i) press(kHostRight);
    EXPECT_EQ(list.category, 8);
    EXPECT_EQ(list.current_entry(), 0);  // each category keeps its own entry
    press(kHostLeft);
    for (int i = 0; i < 10; ++i) press(kHostLeft);
    EXPECT_EQ(list.category, 0);
    EXPECT_EQ(list.current_entry(), 1);
    for (int i = 0; i < 70; ++i) press(kHostDown);
    EXPECT_EQ(list.current_entry(), 66);  // the last of 67, no wrap

    // Back at command 0: decide chooses it.
    list.entry_per_category[0] = 0;
    list.layout_valid = 0;
    screen.frame(kHostDecide);
    EXPECT_EQ(screen.sounded("button05_04"), 1);
    run_out();
    EXPECT_EQ(list.exit_kind, uint32_t(TRN_CMD_LIST_CHOSEN));
    EXPECT_EQ(list.chosen_command(), 0);
    EXPECT_EQ(list.repeat, 0);
}

TEST_F(TrnCmdListWindow, RepeatBlocksMovesAndMaskEightLeavesWithItOff)
{
    list.repeat = 1;
    list.entry_per_category[0] = 0;
    open();
    screen.frame(kHostDown);
    screen.frame(kHostRight);
    screen.frame(kHostDecide);  // decide does not choose while repeating
    EXPECT_EQ(list.current_entry(), 0);
    EXPECT_EQ(list.category, 0);
    EXPECT_EQ(list.state, 3u);
    EXPECT_FALSE(list.arrow_down || list.arrow_right);
    screen.frame(kHostMask8);
    run_out();
    EXPECT_EQ(list.exit_kind, uint32_t(TRN_CMD_LIST_CHOSEN));
    EXPECT_EQ(list.repeat, 0);
    EXPECT_EQ(list.chosen_command(), 0);

    // From repeat off, mask 8 turns it on and chooses.
    open();
    screen.frame(kHostMask8);
    run_out();
    EXPECT_EQ(list.repeat, 1);
    EXPECT_EQ(list.exit_kind, uint32_t(TRN_CMD_LIST_CHOSEN));
}

TEST_F(TrnCmdListWindow, BrowseOnlyTakesOnlyCancel)
{
    list.browse_only = 1;
    list.entry_per_category[0] = 1;  // usable, with a demonstration
    open();
    for (uint32_t pad : {kHostDecide, kHostMask1, kHostMask8}) {
        press(pad);
        EXPECT_EQ(list.state, 3u) << pad;
    }
    EXPECT_EQ(std::string(list.guide.text), text(6));
    screen.frame(kHostCancel);
    EXPECT_EQ(screen.sounded("button06_05"), 1);
    run_out();
    EXPECT_FALSE(is_task_registered(&list.guide));
    EXPECT_EQ(list.exit_kind, uint32_t(TRN_CMD_LIST_CANCELLED));
    EXPECT_EQ(list.repeat, 0);
}

TEST_F(TrnCmdListWindow, AnUnusableEntryStillAsksItsDemonstration)
{
    list.entry_per_category[0] = 2;
    open();
    press(kHostDecide);
    press(kHostMask8);
    EXPECT_EQ(list.state, 3u);
    screen.frame(kHostMask1);
    run_out();
    EXPECT_EQ(list.exit_kind, uint32_t(TRN_CMD_LIST_DEMO));
    EXPECT_EQ(list.chosen_command(), 2);

    // Reopening shows the last entry of each category.
    open();
    EXPECT_EQ(list.current_entry(), 2);
    ASSERT_FALSE(list.visible.empty());
    EXPECT_EQ(std::string(list.visible[size_t(2 - list.first_visible)]->name), text(kCmdListNameId + 2));
}

// Entries 0 to 2 take two lines, 3 to 9 four: from entry 3 the range grows to 0..4, 14 lines.
TEST_F(TrnCmdListWindow, TheWindowHoldsAtMostFourteenLines)
{
    EXPECT_EQ(list.entry_lines(0, 0), 2);
    EXPECT_EQ(list.entry_lines(3, 0), 4);
    EXPECT_EQ(list.entry_lines(3, 10), 4);
    EXPECT_EQ(list.entry_lines(3, 11), 0);
    EXPECT_EQ(list.entry_lines(67, 0), 0);
    EXPECT_EQ(list.entry_lines(-1, 0), 0);

    list.entry_per_category[0] = 3;
    open();
    EXPECT_EQ(list.first_visible, 0);
    EXPECT_EQ(list.last_visible, 4);
    ASSERT_EQ(list.visible.size(), 5u);
    EXPECT_EQ(list.visible[3]->name_lines + list.visible[3]->notation_lines, 4);
    const float pitch = (list.visible[1]->y - list.visible[0]->y) / 2.0f;
    EXPECT_FLOAT_EQ(pitch, 26.0f);  // glyph 24 + 2
    EXPECT_FLOAT_EQ(list.visible[4]->y - list.visible[0]->y, 10.0f * pitch);
    EXPECT_TRUE(list.arrow_down);
    EXPECT_FALSE(list.arrow_up);
    EXPECT_FALSE(list.arrow_left);
    EXPECT_TRUE(list.arrow_right);

    // Down to the last entry of the category: it stays in the window.
    for (int i = 0; i < 70; ++i) press(kHostDown);
    EXPECT_EQ(list.last_visible, 66);
    EXPECT_FALSE(list.arrow_down);
    EXPECT_TRUE(list.arrow_up);
}

TEST_F(TrnCmdListWindow, PrintsTitleCategoryNamesNotationsAndMarks)
{
    std::vector<SprArgs> marks;
    list.capture_sprites = &marks;
    list.repeat = 1;
    list.entry_per_category[0] = 1;
    open();
    marks.clear();
    screen.frame();
    const std::string title = std::string(get_trncmd_title(0)) + text(664);
    ASSERT_EQ(screen.printed(title).size(), 1u);
    EXPECT_EQ(screen.printed(title)[0].flags, app::kPrintCentreCursor);
    EXPECT_EQ(screen.printed(title)[0].color & 0xFFFFFF, kCsColorTitle & 0xFFFFFF);
    EXPECT_EQ(screen.printed(text(get_trncmd_group(0, 0)->name_id)).size(), 1u);

    const std::vector<CsPrintRecord> current = screen.printed(text(kCmdListNameId + 1));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].color & 0xFFFFFF, kCsColorSelected & 0xFFFFFF);
    const std::vector<CsPrintRecord> other = screen.printed(text(kCmdListNameId));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].color & 0xFFFFFF, kCsColorNormal & 0xFFFFFF);
    EXPECT_LT(other[0].color >> 24, current[0].color >> 24);  // dimmed while repeating
    const std::vector<CsPrintRecord> notation = screen.printed(text(kCmdListNotationId + 1));
    ASSERT_EQ(notation.size(), 1u);
    EXPECT_EQ(notation[0].flags, app::kPrintRight);
    EXPECT_FLOAT_EQ(notation[0].y, current[0].y + 26.0f);

    // Demonstration marks at commands 1 and 2, the repeat mark at the current entry.
    std::vector<int32_t> ids;
    for (const SprArgs& s : marks) ids.push_back(s.id);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 54495), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 54497), 1);
}

// A player without text tables has no category: moves do nothing, only cancel leaves. The list
// takes the player's own pad.
TEST_F(TrnCmdListWindow, APlayerWithoutTextsCanOnlyCancel)
{
    list.reset();
    list.setup(1);
    list.browse_only = 0;
    EXPECT_EQ(list.category_count, 0);
    open();
    for (uint32_t pad : {kHostDown, kHostUp, kHostRight, kHostLeft, kHostDecide, kHostMask1, kHostMask8}) {
        press(0, pad);
        EXPECT_EQ(list.category, 0);
        EXPECT_EQ(list.current_entry(), 0);
        EXPECT_EQ(list.state, 3u);
    }
    EXPECT_TRUE(list.visible.empty());
    EXPECT_EQ(list.chosen_command(), 0);
    press(kHostCancel);
    EXPECT_EQ(list.state, 3u);
    screen.frame(0, kHostCancel);
    run_out();
    EXPECT_EQ(list.exit_kind, uint32_t(TRN_CMD_LIST_CANCELLED));
}

}  // namespace
