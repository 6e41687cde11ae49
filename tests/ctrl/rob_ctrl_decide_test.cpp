// The controller's decision and action steps and the matching of motion commands: idle kinds,
// the guard steps, the stun break, the input-condition and hold tables, command windows and
// the scripts of matched commands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/src/ctrl/mhd_comd.h"
#include "tests/support/ctrl_fixture.h"
#include "tools/datagen/motion_writers.h"

namespace {

namespace op = datagen::sop;

// A control-script image kept aligned, as a loaded file keeps it.
struct DecideImage {
    // The word count is rounded up so the copy fits, and `size` keeps the exact byte length that
    // the machine is told.
    explicit DecideImage(const datagen::Bytes& bytes) : words((bytes.size() + 3) / 4), size(bytes.size())
    {
        std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    const ScriptImage* get() const { return reinterpret_cast<const ScriptImage*>(words.data()); }
    std::vector<uint32_t> words;
    uint64_t size;
};

// Command records and their self-relative offset list in one block, as a motion header holds
// them: the offsets (ended by 0), then the records.
struct CommandList {
    // For n records there are n + 1 offset words and four words per record, 5n + 1 in all.
    // Everything starts as 0, so words[n] is already the end mark.
    explicit CommandList(const std::vector<MhdComd>& list) : words((list.size() + 1) + 4 * list.size(), 0)
    {
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            // Each record has a slot of four words, so MhdComd must be 16 bytes; a larger one
            // would run into the next slot or past the end.
            std::memcpy(&words[n + 1 + 4 * i], &list[i], sizeof(MhdComd));
            // The offset counts bytes from its own word. With n = 3 and i = 1 the record starts at
            // word 8 and the offset sits at word 1, giving 4 * 7 = 28.
            words[i] = int32_t(4 * (n + 1 + 4 * i - i));
        }
    }
    const Unaligned<int32_t>* offsets() const { return reinterpret_cast<const Unaligned<int32_t>*>(words.data()); }
    const MhdComd* record_at(size_t i) const
    {
        // Undoes the 5n + 1 of the constructor: three records make 16 words, and (16 - 1) / 5 = 3.
        const size_t n = (words.size() - 1) / 5;
        return reinterpret_cast<const MhdComd*>(&words[n + 1 + 4 * i]);
    }
    std::vector<int32_t> words;
};

// Builds a record whose frame window runs from `first` to `last`; note that `last` is kept in the
// field `cm_start`. The fields not named here, the hold condition among them, are zero.
MhdComd command(int16_t first, int16_t last, int32_t entry, uint8_t flags = 0, uint8_t a = 0, uint8_t b = 0)
{
    MhdComd c{};
    c.flags = flags;
    c.condition_a = a;
    c.condition_b = b;
    c.cm_first = first;
    c.cm_start = last;
    c.entry = entry;
    return c;
}

// Sets up a second machine with small scripts beside the fixture's own, so that commands can be
// matched and their scripts run without loading files.
class RobCtrlDecideTest : public CtrlFixture {
protected:
    void SetUp() override
    {
        CtrlFixture::SetUp();
        // The first machine serves as the main one; scripts of motion-header file 24 beside it.
        stm_.main = &stm_.machines[0];
        // The same priority that a group gives its main machine in set_main(), which is not used
        // here.
        stm_.main->priority = 30;
        datagen::ScriptAssembler a;
        // The entry constants below are instruction indexes. This `halt` is 0 and "@nothing" is 1;
        // "@set" takes eight instructions from 2 to 9, and "@set_wait" ten from 10 to 19, so
        // "@save" starts at 20. Adding or removing an instruction shifts the constants after it.
        a.op(op::halt);
        a.label("@nothing").op(op::halt);
        // The five pushed values are the arguments and the 5 after them is their count. Command 2
        // posts them as a request, so the first value is what the tests see in request()[0].
        a.label("@set").op(op::pushi, 1).op(op::pushi, 11).op(op::pushi, 22).op(op::pushi, 0).op(op::pushi, 0);
        a.op(op::pushi, 5).op(op::call_pse, 2).op(op::halt);
        a.label("@set_wait").op(op::pushi, 1).op(op::pushi, 33).op(op::pushi, 0).op(op::pushi, 0).op(op::pushi, 0);
        a.op(op::pushi, 5).op(op::call_pse, 2).op(op::pushi, 0).op(op::call_pse, 24).op(op::halt);
        a.label("@save").op(op::pushi, 3).op(op::pushi, 1).op(op::call_pse, 10);
        a.op(op::pushi, 2).op(op::pushi, 0).op(op::pushi, 0).op(op::pushi, 7).op(op::pushi, 0);
        a.op(op::pushi, 5).op(op::call_pse, 2).op(op::halt);
        // Kept as a member so that the program bytes stay alive for the whole test.
        image_ = std::make_unique<DecideImage>(a.image());
        stm_.add_machine(24, image_->get(), image_->size);
        set_pair({0, 0, 0, 1, 0, 1});
    }
    void set_pair(std::vector<int32_t> words)
    {
        // The member keeps the words alive, because the status stores only their address.
        // Replacing the vector may move them, so the address is written again on each call.
        pair_ = std::move(words);
        const int32_t* p = pair_.data();
        std::memcpy(c_.self_status.pair_a, &p, sizeof(p));
    }
    // The number 24 ties the commands to the machine added under that id in SetUp(). The list must
    // stay alive while the node list is in use.
    void list(const CommandList& l) { set_node_list(c_.node_list, 24, l.offsets()); }
    int32_t view_word(int32_t n) const
    {
        int32_t v;
        std::memcpy(&v, c_.self_status.view + 4 * n, 4);
        return v;
    }
    // Entries of the assembled program.
    static constexpr int32_t kNothing = 1, kSet = 2, kSetWait = 10, kSave = 20;

    std::unique_ptr<DecideImage> image_;
    std::vector<int32_t> pair_;
};

TEST_F(RobCtrlDecideTest, IdleKinds)
{
    struct Row {
        const char* what;
        // Setters without captures convert to plain function pointers, which lets the rows be a
        // constant table.
        void (*set)(RobController& c);
        int32_t kind;
    };
    const Row rows[] = {
        {"nothing", [](RobController&) {}, 0},
        {"control mode 3", [](RobController& c) { c.control_mode = 3; }, 8},
        {"action 10", [](RobController& c) { c.self_status.action_state = 10; }, 6},
        {"motion state word", [](RobController& c) { c.self_status.motion_state_word = 4; }, 6},
        {"action 10 with motion bit 2.2",
         [](RobController& c) {
             // Action 10 alone gives kind 6; this bit takes it back to 0.
             c.self_status.action_state = 10;
             c.self_status.motion_bits[2] = 4;
         },
         0},
        {"action 9, head 3",
         [](RobController& c) {
             // Head 3 gives kind 2 and head 4, in the next row, gives 0, so the two rows mark the
             // limit.
             c.self_status.action_state = 9;
             c.self_status.state_head = 3;
         },
         2},
        {"action 9, head 4",
         [](RobController& c) {
             c.self_status.action_state = 9;
             c.self_status.state_head = 4;
         },
         0},
        {"motion bit 0.6", [](RobController& c) { c.self_status.motion_bits[0] = 0x40; }, 2},
        {"action 7, head -1",
         [](RobController& c) {
             c.self_status.action_state = 7;
             // The byte 0xFF is read as a signed value, -1.
             c.self_status.state_head = 0xFF;
         },
         1},
        {"action 3, stance bit",
         [](RobController& c) {
             c.self_status.action_state = 3;
             c.self_status.state_flags[0] = 1;
         },
         5},
        {"motion bit 3.1", [](RobController& c) { c.self_status.motion_bits[3] = 2; }, 3},
        {"motion bit 3.2", [](RobController& c) { c.self_status.motion_bits[3] = 4; }, 4},
        {"stance after a guard post",
         [](RobController& c) {
             c.self_status.action_state = 4;
             c.self_status.state_flags[0] = 8;
             // This flag is the one guard_press_step() sets after a guard in a stance. decide()
             // uses it once and clears it, as the check in the loop shows.
             c.flags = 4;
         },
         7},
        {"stance in a dropped motion",
         [](RobController& c) {
             // The same stance without the motion bit, as in the last row, gives 0; the bit alone
             // makes the difference.
             c.self_status.action_state = 4;
             c.self_status.state_flags[0] = 2;
             c.self_status.motion_bits[0] = 1;
         },
         9},
        {"stance otherwise",
         [](RobController& c) {
             c.self_status.action_state = 4;
             c.self_status.state_flags[0] = 2;
         },
         0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        c_.control_mode = 4;
        c_.flags = 0;
        // No row expects -1, so a decision that forgets to write the kind is noticed.
        c_.idle_kind = -1;
        // The clearing stops before `pair_a`, which holds the pointer written by set_pair().
        // Fields outside that range are reset one by one.
        std::memset(&c_.self_status, 0, offsetof(RobCtrlStatus, pair_a));
        c_.self_status.action_state = 0;
        c_.self_status.motion_state_word = 0;
        std::memset(c_.self_status.motion_bits, 0, 4);
        r.set(c_);
        EXPECT_TRUE(c_.decide());
        EXPECT_EQ(c_.idle_kind, r.kind);
        EXPECT_EQ(c_.flags & 4, 0);  // cleared by every decision
    }
    // With this bit set, decide() returns false and must leave the previous kind alone, hence the
    // 3 planted beforehand.
    c_.self_status.hit_info_bits[0] = 1;
    c_.idle_kind = 3;
    EXPECT_FALSE(c_.decide());
    EXPECT_EQ(c_.idle_kind, 3);
}

TEST_F(RobCtrlDecideTest, GuardWithAButtonSkipsTheGuardSteps)
{
    c_.control_mode = 4;
    // Bit 0 is guard and bit 1 a second button, both newly pressed and held. The step then sets
    // flag 2 and posts nothing.
    map_.cursor_record()->buffered = 0x3;
    map_.cursor_record()->word = 0x3;
    EXPECT_FALSE(c_.guard_press_step());
    EXPECT_EQ(c_.flags & 2, 2);
    EXPECT_EQ(c_.request.pending, 0);
}

TEST_F(RobCtrlDecideTest, GuardHoldPostsAGuardValue)
{
    // `g` is the second word of the request. Outside a stance it is 0 standing and 1 crouching,
    // where 0x20 in the input is down. In a stance it builds on the stance value: 8 + 0x21 = 0x29
    // for the third row, and 2 + 0x100 for the fourth, whose input word is not added.
    struct Row {
        const char* what;
        int32_t action;
        uint32_t flags0;
        int32_t word;
        int32_t g;
        bool stance_flag;
    };
    const Row rows[] = {
        {"standing guard", 0, 0, 0x1, 0, false},
        {"crouching guard", 0, 0, 0x21, 1, false},
        {"guard in stance 8, down", 4, 0x8, 0x21, 8 + 0x21, true},
        {"guard in stance 2 with bit 8, up", 4, 0x102, 0x1, 2 + 0x100, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        c_.control_mode = 4;
        c_.flags = 0;
        c_.request.clear();
        c_.self_status.action_state = r.action;
        c_.self_status.state_flags[0] = r.flags0;
        map_.cursor_record()->word = r.word;
        // Nothing is newly pressed, so the request comes from the held guard alone.
        map_.cursor_record()->buffered = 0;
        EXPECT_TRUE(c_.guard_press_step());
        EXPECT_EQ(request(), (std::vector<int32_t>{5, r.g, 0, 0, 0, 0, 0}));
        EXPECT_EQ((c_.flags & 4) != 0, r.stance_flag);
    }
    // Without a stance record the guard-hold step has nothing to go by.
    const int32_t* none = nullptr;
    // A null pointer is copied in as the record address. ctrl_pair_word() must answer 0 for it,
    // and the input that posted a guard in the last row now posts nothing.
    std::memcpy(c_.self_status.pair_a, &none, sizeof(none));
    EXPECT_EQ(ctrl_pair_word(c_.self_status, 3), 0);
    c_.request.clear();
    EXPECT_FALSE(c_.guard_press_step());
    EXPECT_EQ(c_.request.pending, 0);
}

TEST_F(RobCtrlDecideTest, StunBreakPostsKind11AndMarksUnlessTheLeverAlone)
{
    // 0x10 is a lever direction and 0x2 a button. Both break the stun, but only the button moves
    // `start1` to the head.
    for (const int32_t buffered : {0x10, 0x2}) {
        SCOPED_TRACE(buffered);
        // Adds a new head record on each pass, so that the buffered input written below does not
        // mix with that of the pass before.
        push(0);
        c_.request.clear();
        c_.self_status.motion_bits[2] = 0x10;
        c_.self_status.extra_any = 1;
        map_.ring[map_.get_head()].buffered = buffered;
        const int16_t start1 = map_.start1;
        c_.act();
        EXPECT_EQ(request()[0], 11);
        // Compares two conditions: the mark must be at the head for the button and must not be
        // there for the lever.
        EXPECT_EQ(map_.start1 == map_.get_head(), buffered != 0x10);
        if (buffered == 0x10) {
            EXPECT_EQ(map_.start1, start1);
        }
        EXPECT_EQ(map_.consumed, map_.get_head());
    }
}

TEST_F(RobCtrlDecideTest, InputConditionRows)
{
    // Some rows go by the held word and others by what was newly pressed, so both are given. Row
    // 20 wants guard alone: 0x1 holds, 0x3 does not. Row 49 holds with nothing buffered.
    struct Row {
        int32_t row;
        int32_t word;
        int32_t buffered;
        bool holds;
    };
    const Row rows[] = {
        {0, 0xF, 0xF, true},      {1, 0x2, 0, false},        {1, 0x10, 0, true},
        {2, 0x80, 0, false},      {20, 0x1, 0x1, true},      {20, 0x3, 0x3, false},
        {49, 0x1, 0, true},       {49, 0x5, 0, false},       {36, 0x80, 0x80, true},  // F newly pressed
        {65, 0x40, 0, false},     {65, 0x80, 0, true},       {200, 0xF, 0, true},     // above 75: row 0
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        map_.cursor_record()->word = r.word;
        map_.cursor_record()->buffered = r.buffered;
        EXPECT_EQ(c_.condition_holds(r.row), r.holds);
    }
}

TEST_F(RobCtrlDecideTest, HoldConditionHoldsInTheFrameOfTheRelease)
{
    // Twelve held frames exceed the ten required, and the empty input after them is the release.
    for (int i = 0; i < 12; ++i) push(0x2);
    push(0);
    c_.self_status.motion_value = 5.0f;
    stm_.set_slot_enabled(1, true);
    MhdComd c = command(0, 20, kSet);
    c.hold_condition = 1;
    c.hold_frames = 10;
    // Matching reads from the cursor, so it is set back to the newest record before each attempt.
    map_.cursor_to_head();
    EXPECT_TRUE(c_.match_command(24, c));
    EXPECT_EQ(request()[0], 1);
    // One more empty frame makes the release a frame old, and the same command no longer matches.
    push(0);
    c_.request.clear();
    map_.cursor_to_head();
    EXPECT_FALSE(c_.match_command(24, c));
    c.hold_condition = 16;  // a row above 15 names no hold condition
    map_.cursor_to_head();
    EXPECT_TRUE(c_.match_command(24, c));
}

TEST_F(RobCtrlDecideTest, CommandWindowsAndTheirScripts)
{
    // At 500 the window 0 to 20 is past, while 0 to 9999 and 10 to 9999 are open.
    c_.self_status.motion_value = 500.0f;
    const CommandList l({command(0, 20, kSet), command(0, 9999, kNothing), command(10, 9999, kSetWait)});
    list(l);
    EXPECT_TRUE(c_.in_window(*l.record_at(1)));
    EXPECT_FALSE(c_.in_window(*l.record_at(0)));
    stm_.set_slot_enabled(1, true);
    map_.cursor_to_head();
    // The first command is out of its window; the second runs a script that reports nothing;
    // the third posts and yields, and its machine stays as the last one.
    EXPECT_TRUE(c_.command_step());
    // The 33 appears only in "@set_wait", so the request shows that the third command was reached
    // and not the first, whose script would have posted 11 and 22.
    EXPECT_EQ(request(), (std::vector<int32_t>{1, 33, 0, 0, 0, 0, 0}));
    ASSERT_NE(stm_.last, nullptr);
    EXPECT_EQ(stm_.last->id, 24);
    EXPECT_EQ(stm_.last->priority, 10);
    EXPECT_TRUE(c_.node_list.commands.empty());  // "set" dropped the list
    EXPECT_EQ(c_.flags & 8, 8);
}

TEST_F(RobCtrlDecideTest, EarlyInputsAreFoundWhenTheWindowJustOpened)
{
    push(0);
    push(0x1);  // G pressed: buffered one record later
    // The empty records push the guard press into the past, so the newest input no longer
    // satisfies condition 20.
    for (int i = 0; i < 5; ++i) push(0);
    c_.self_status.motion_value = 10.0f;
    // The window starts at 10, and both the motion value and the frame are there, so it has just
    // opened. Only then does command flag 2 let the earlier press count; the plain command fails
    // on the same input.
    c_.self_status.motion_frame = 10.0f;
    stm_.set_slot_enabled(1, true);
    const CommandList plain({command(10, 30, kSet, 0, 20)});
    list(plain);
    EXPECT_FALSE(c_.command_step());
    const CommandList early({command(10, 30, kSet, 2, 20)});
    list(early);
    EXPECT_TRUE(c_.command_step());
    EXPECT_EQ(request()[0], 1);
    // One frame later the window is no longer opening.
    c_.request.clear();
    c_.self_status.motion_frame = 11.0f;
    // The list is given again because the script of the match before dropped it; with an empty
    // list the step would fail for the wrong reason.
    list(early);
    EXPECT_FALSE(c_.command_step());
}

TEST_F(RobCtrlDecideTest, NodeChoiceRunsTheMainMachineInTheSameFrame)
{
    c_.control_mode = 4;
    c_.self_status.motion_value = 5.0f;
    // "@save" calls command 10 before it posts a request of kind 2, so one act() has to match the
    // command, handle the node choice and run the main machine.
    const CommandList l({command(0, 20, kSave)});
    list(l);
    push(0);
    c_.act();
    EXPECT_EQ(request()[0], 2);
    EXPECT_EQ(view_word(0), 8);
    EXPECT_EQ(view_word(1), 3);
    // The choice is used up within the same act(), so the next frame does not take it again.
    EXPECT_EQ(c_.node_list.choice, -1);
    EXPECT_TRUE(c_.node_list.commands.empty());
}

TEST_F(RobCtrlDecideTest, MovementFallbackStandsWithoutAStanceRecordAndWalks)
{
    // The last word is 0 here and 1 in the usual record. With 0 the fallback posts the standing
    // request, kind 2; with 1 and forward held it posts kind 14.
    set_pair({0, 0, 0, 1, 0, 0});
    c_.idle_move();
    EXPECT_EQ(request(), (std::vector<int32_t>{2, 0, 0, 0, 0, 0, 0}));
    set_pair({0, 0, 0, 1, 0, 1});
    c_.request.clear();
    map_.cursor_record()->word = 0x80;  // forward on side 0
    c_.idle_move();
    EXPECT_EQ(request(), (std::vector<int32_t>{14, 0, 1, 0, 0, 0, 0}));
    c_.request.clear();
    // In action 19 the fallback posts kind 19 instead of a walk. The input 0x90 is up, 0x10,
    // together with forward, 0x80.
    c_.self_status.action_state = 19;
    map_.cursor_record()->word = 0x90;  // up and forward
    c_.idle_move();
    EXPECT_EQ(request(), (std::vector<int32_t>{19, -1, 0, 3, 0, 0, 0}));
}

}  // namespace
