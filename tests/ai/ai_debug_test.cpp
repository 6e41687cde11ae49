// The brain's debug actions, each through the monitor of either brain with the other brain as
// the source (its effect and the message it leaves), the developer save through them, and the accessors of
// the instruction board.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "arcade/src/ai/ai_debug.h"
#include "arcade/src/aidata/ai_file_mng.h"
#include "arcade/src/aidata/aidata_systems.h"
#include "tests/ai/ai_fixture.h"
#include "tests/support/no_file_growth.h"

namespace {

using AiDebugActions = AiPair;

// The smallest record these tests need: one flagged motion and one key held for 3 frames. The
// first motion serves as the combo's name, so lists can be compared by number.
ai_cmb::ComboData combo(int32_t first_motion)
{
    ai_cmb::ComboData c;
    c.add_motion(first_motion, 1);
    c.input = {{0x2, 3}};
    c.cmbcnt = 2;
    return c;
}

// Keeps the order of the learned list, so a comparison checks order as well as content. A combo
// without motions must not be in the list, since front() of an empty motnum is undefined.
std::vector<int32_t> first_motions(const AiBrain& b)
{
    std::vector<int32_t> out;
    for (const ai_cmb::ComboData& c : b.combos.learned) out.push_back(c.motnum.front().motion);
    return out;
}

TEST_F(AiDebugActions, EachActionsEffectAndItsMessage)
{
    // The action receives only a monitor, while the check sees both brains. An empty message means
    // that the action leaves the cleared message as it was.
    struct Row {
        const char* name;
        std::function<void(AiMonitor*)> act;
        std::function<void(AiBrain& self, AiBrain& other, AiMonitor* m)> check;
        std::string message;
    };
    // The rows do not depend on each other: the loop below rebuilds the lists, tables and presets
    // before each one, and the numbers expected here come from that setup.
    const Row rows[] = {
        {"reset", ai_debug_reset,
         [](AiBrain& self, AiBrain&, AiMonitor*) {
             EXPECT_TRUE(self.combos.learned.empty());
             EXPECT_EQ(self.learn.defence.entries[0][0][0].counts[0], 0);
         },
         ""},
        {"append", ai_debug_append_combos,
         [](AiBrain& self, AiBrain& other, AiMonitor*) {
             EXPECT_EQ(first_motions(self), (std::vector<int32_t>{10, 20, 21}));
             EXPECT_EQ(first_motions(other), (std::vector<int32_t>{20, 21}));
         },
         "COMBO APPENDED"},
        {"copy combos", ai_debug_copy_combos,
         [](AiBrain& self, AiBrain&, AiMonitor*) { EXPECT_EQ(first_motions(self), (std::vector<int32_t>{20, 21})); },
         "COMBO COPIED"},
        {"erase", ai_debug_erase_combo,
         [](AiBrain& self, AiBrain&, AiMonitor* m) {
             EXPECT_TRUE(self.combos.learned.empty());
             // The erased combo was the one in view, so the view has to fall back to the monitor's
             // own record; otherwise it would point at a destroyed element.
             EXPECT_EQ(m->combo_view, &m->default_combo);
         },
         "CLEARED"},
        {"combo on", ai_debug_combo_on,
         [](AiBrain& self, AiBrain&, AiMonitor*) { EXPECT_EQ(self.combos.learned.front().cond, 0x9u); }, ""},
        {"combo off", ai_debug_combo_off,
         [](AiBrain& self, AiBrain&, AiMonitor*) { EXPECT_EQ(self.combos.learned.front().cond, 0x1u); }, ""},
        {"copy stand counts", ai_debug_copy_stand_counts,
         [](AiBrain& self, AiBrain&, AiMonitor*) {
             EXPECT_EQ(self.learn.defence.entries[2][1][3].counts[4], 77);
             EXPECT_EQ(self.learn.defence.entries[0][0][0].counts[0], 0);  // the whole table taken over
             EXPECT_EQ(self.learn.rows[1][6].counts[0], 9);
         },
         "STAND COUNT COPIED"},
        {"copy presets", ai_debug_copy_presets,
         [](AiBrain& self, AiBrain&, AiMonitor*) {
             EXPECT_EQ(self.mode_override.return_counter, 30);
             EXPECT_EQ(self.mode_override.three_way[1], 44);
             EXPECT_EQ(self.learn.attack.returns.yes, 30);  // applied again
             // The two answers share 100, so a return counter of 30 leaves 70 for no.
             EXPECT_EQ(self.learn.attack.returns.no, 70);
         },
         ""},
    };
    for (int32_t player = 0; player < 2; ++player)
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " by brain " + std::to_string(player));
        AiBrain& self = brain(player);
        AiBrain& other = brain(1 - player);
        self.reset_learned();
        other.reset_learned();
        self.combos.learned = {combo(10)};
        // Bit 0 is set beforehand to show that the other conditions survive. With condition 3
        // selected, switching on gives 0x1 | 0x8 = 0x9, and switching off leaves 0x1.
        self.combos.learned.front().cond = 0x1;
        // Motions distinct from 10 tell the two transfers apart: appending gives 10, 20, 21,
        // copying gives 20, 21.
        other.combos.learned = {combo(20), combo(21)};
        // The 5 exists only in this brain, the 77 and the 9 below only in the other. After the
        // stand counts are copied, the 5 must read 0 and the other two must have arrived.
        self.learn.defence.entries[0][0][0].counts[0] = 5;
        other.learn.defence.entries[2][1][3].counts[4] = 77;
        other.learn.rows[1][6].counts[0] = 9;
        self.mode_override.active = 1;
        AiMonitor* m = self.monitor;
        ASSERT_EQ(m, get_combo_record(player));
        // Cleared for each row, so that a text left by the previous action cannot satisfy the
        // check.
        m->message = "";
        other.monitor->message = "";
        m->combo_selector = 0;
        // Taken only after the list was assigned, because it points into an element of that list.
        m->combo_view = &self.combos.learned.front();
        m->selected_condition = 3;
        for (int16_t& v : m->preset_values) v = 0;
        for (int i = 7; i < 14; ++i) m->preset_values[i] = -1;  // no defence presets
        m->preset_values[20] = 30;                                // the return counter
        m->preset_values[30] = 44;                                // the second three-way value
        row.act(m);
        row.check(self, other, m);
        EXPECT_EQ(std::string(m->message), row.message);
        EXPECT_EQ(std::string(other.monitor->message), "") << "the other brain's monitor stays";
    }

    // The monitor's own record and a condition bit of 10 or more change nothing.
    AiMonitor* m = brain(0).monitor;
    brain(0).combos.learned = {combo(10)};
    // The selected condition is still 3 from the table, which the row above accepted, so here it
    // is the record in view that holds the action back.
    m->combo_view = &m->default_combo;
    ai_debug_combo_on(m);
    EXPECT_EQ(m->default_combo.cond, 0u);
    m->combo_view = &brain(0).combos.learned.front();
    m->selected_condition = 10;
    ai_debug_combo_on(m);
    EXPECT_EQ(brain(0).combos.learned.front().cond, 0u);
    // Appending stops at 64 learned combos.
    brain(0).combos.learned.assign(63, combo(1));
    ai_debug_append_combos(m);
    EXPECT_EQ(brain(0).combos.learned.size(), 64u);
    // Initialise writes 0xFFFF; a monitor of no brain does nothing.
    int32_t value = 3;
    ai_debug_init(m, &value);
    EXPECT_EQ(value, 0xFFFF);
    // Fetched before the brain lets go of it. The action then finds no brain for this monitor, so
    // "COMBO COPIED" must not appear.
    AiMonitor* stray = get_combo_record(1);
    brain(1).monitor = nullptr;
    stray->message = "";
    ai_debug_copy_combos(stray);
    EXPECT_EQ(std::string(stray->message), "");
}

TEST_F(AiDebugActions, SaveWritesTheSelectedFileOfTheDeveloperDirectory)
{
    create_ai_file_mng();
    // mkdtemp writes the final name into this array, so it must be writable; the clean-up at the
    // end uses the same array.
    char pattern[] = "/tmp/kovra_aidebug_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path old = std::filesystem::current_path();
    // The save path is relative, so the working directory decides where the file lands. It belongs
    // to the whole process and has to be restored before the test ends.
    std::filesystem::current_path(pattern);
    brain(0).combos.learned = {combo(10)};
    AiMonitor* m = brain(0).monitor;
    // The number is padded to three digits in the file name: 12 becomes ai_data_012.txt.
    m->selected_file = 12;
    ::testing::internal::CaptureStdout();
    ai_debug_save(m);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(m->message), "SAVED");
    EXPECT_NE(out.find("* AiFile save:./dev_ram/rob_ai/ai_data_012.txt"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists("dev_ram/rob_ai/ai_data_012.txt"));
    EXPECT_EQ(ai_file_mng_count(), 0);  // the list is cleared again

    // A save that cannot be written (a file that may not grow, as on a full disk) is not told
    // as saved.
    m->message = "";
    {
        // Confined to this block so that the restriction ends with it. The captured output is
        // dropped, as only the message matters here.
        NoFileGrowth full;
        ::testing::internal::CaptureStdout();
        ai_debug_save(m);
        ::testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(std::string(m->message), "SAVE FAILED");
    // The list must be cleared after a failure too, since a file left in it would hold back the
    // next save or load.
    EXPECT_EQ(ai_file_mng_count(), 0);

    // A pending file of the manager holds both actions back.
    ai_file_load_into(1, &brain(1), 3);
    m->message = "";
    ai_debug_save(m);
    ai_debug_load(m);
    EXPECT_EQ(std::string(m->message), "");
    // Still just the file queued for brain 1: the load asked for by brain 0's monitor added
    // nothing, although the pending file belongs to the other brain.
    EXPECT_EQ(ai_file_mng_count(), 1);
    // Leave the temporary directory before deleting it, so the process is not left in a directory
    // that no longer exists.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(pattern);
    destroy_ai_file_mng();
}

TEST_F(AiDebugActions, TheBoardAccessorsForwardToTheBrainsBoard)
{
    ai_brain_board_set_entry(1, 3, 1);  // level 3 up by 25
    EXPECT_FLOAT_EQ(ai_brain_board_entry(1, 3), 0.5f);
    EXPECT_EQ(ai_brain_board_entry_count(1, 3), 1);
    EXPECT_FLOAT_EQ(ai_brain_board_entry(0, 3), 0.0f);  // the other brain's board untouched
    EXPECT_EQ(ai_brain_board_state(1), -1);
    // Written straight into the board to show that the accessor reads the brain's current value.
    brain(1).board.instruction = 6;
    EXPECT_EQ(ai_brain_board_state(1), 6);

    // The test call itself starts the directive, so the order counts: the first call answers true,
    // the second finds it running and answers false.
    EXPECT_TRUE(ai_brain_board_entry_test(0, 1));   // directive 1 starts
    EXPECT_FALSE(ai_brain_board_entry_test(0, 1));  // and runs
    // Starts as true so that the false checked below must have been written by the call.
    bool ended = true;
    EXPECT_FLOAT_EQ(ai_brain_board_entry_value(0, 1, &ended), 1.0f);  // (240 - 120) / 120
    EXPECT_FALSE(ended);
    ai_board_mark(&brain(0).board, 1);
    EXPECT_EQ(ai_brain_board_entry_flag(0, 1), 1);
    EXPECT_EQ(ai_brain_board_entry_flag(0, 1), 0);  // taken
    EXPECT_EQ(ai_brain_board_fight_started(0), 0);
    round_start();
    fight_start();
    EXPECT_EQ(ai_brain_board_fight_started(0), 1);
    // Player 2 is outside the two brains: the state reads -1, as on a board without an
    // instruction, and the entry test answers false.
    EXPECT_EQ(ai_brain_board_state(2), -1);
    EXPECT_FALSE(ai_brain_board_entry_test(2, 0));
}

}  // namespace
