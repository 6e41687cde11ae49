// The short replay's ring and window: what the recorder keeps of each frame, the window that
// play_last picks, the down-mark cut, the knock-out loop's length and the store built once.
#include <gtest/gtest.h>

#include <cstdint>

#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_systems.h"
#include "arcade/src/rob/short_replay.h"
#include "port/hook.h"

namespace {

// Two bare fighters feed the recorder directly, one ctrl() call to a frame, so a test decides
// exactly how many records the ring holds before it asks for a window.
class ShortReplayRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook registry comes up first and goes down last: the recorder's init and dest run
        // inside its lifetime, and knock_out needs it as well.
        hook_init();
        create_short_replay();
        create_short_replay_store();
        a_.player_index = 0;
        b_.player_index = 1;
        rec_.robs = {&a_, &b_};
        rec_.init();
        short_replay_set_record();
    }
    void TearDown() override
    {
        rec_.dest();
        destroy_short_replay();
        destroy_short_replay_store();
        hook_term();
    }
    // Records n frames; fighter 0's frame carries its running frame number in its motion frame.
    void record(int32_t n)
    {
        // frames_ runs on through later calls and a new recording does not set it back, so
        // motion_frame equals the ring index only in a test's first recording, before the ring
        // wraps.
        for (int32_t i = 0; i < n; ++i) {
            a_.state.results.rsr.motion_frame = float(frames_++);
            rec_.ctrl();
        }
    }
    static ShortReplayCursors cursors()
    {
        // ASSERT_TRUE needs a function returning void, so a failed query is only noted here and
        // the caller goes on with what c holds.
        ShortReplayCursors c{};
        EXPECT_TRUE(short_replay_get_cursors(&c));
        return c;
    }
    void knock_out(RobImpl* rob, int32_t flag)
    {
        // The hook takes an untyped pointer, so these two fields must keep the order and sizes
        // that hook 29 expects; the compiler cannot check it.
        struct {
            RobImpl* rob;
            int32_t flag;
        } arg{rob, flag};
        hook_call(29, &arg);
    }

    RobImpl a_;
    RobImpl b_;
    TaskRobShortReplay_Rec rec_;
    int32_t frames_ = 0;
};

TEST_F(ShortReplayRing, PlayLastPicksTheWindow)
{
    struct Case {
        const char* name;
        int32_t recorded;
        int32_t n;
        int32_t start;
        int32_t end;
    };
    // The ring has 720 places and -1 asks for 240 frames. After 1000 frames the cursor is at 1000
    // - 720 = 280, so the last record is 279 and the window starts at 280 - 240 = 40. A request
    // for 5000 is cut to 719: 280 - 719 + 720 = 281.
    const Case cases[] = {
        {"fewer than asked start at 0", 100, -1, 0, 99},
        {"a full ring wraps back from the cursor", 1000, -1, 40, 279},
        {"more than the ring uses 719", 1000, 5000, 281, 279},
        {"exactly n recorded", 240, 240, 0, 239},
    };
    for (const Case& c : cases) {
        // Each case needs the cursor back at 0; without this the 1000 frames would follow the 100
        // of the case before and end elsewhere.
        short_replay_set_record();
        record(c.recorded);
        short_replay_play_last(c.n);
        const ShortReplayCursors k = cursors();
        EXPECT_EQ(k.play_start, c.start) << c.name;
        EXPECT_EQ(k.play_end, c.end) << c.name;
        EXPECT_EQ(k.read_cursor, c.start) << c.name;
        EXPECT_EQ(k.mode, 0) << c.name;
        // The length is the distance from first to last index, one less than the frames shown. The
        // wrapped window 281 to 279 gives 279 + 720 - 281 = 718.
        EXPECT_EQ(short_replay_length(), c.end >= c.start ? c.end - c.start : c.end + 720 - c.start) << c.name;
    }
}

TEST_F(ShortReplayRing, RecordingStopsWithThePlayWindow)
{
    record(10);
    short_replay_play_last(-1);
    record(5);  // the judge display goes on stepping the chain
    EXPECT_EQ(cursors().write_cursor, 10);
    EXPECT_EQ(cursors().frames_recorded, 10);
}

TEST_F(ShortReplayRing, TheRecorderResetsTheLiveRecordButKeepsTheTurnAndSide)
{
    RSRData& live = a_.state.results.rsr;
    live.turn_offset = 0x1234;
    live.flags_a = 0x40 | 0x08 | 0x01;
    live.flags_b = 0xFF;
    live.position[0] = 2.5f;
    live.root_scale_y = 0.5f;
    live.look_at_point[1] = 9999.0f;
    live.motion_id = 7;
    // The record is copied before the live one is reset. Of the flags 0x49 only 0x40 survives in
    // the live record, and 0x80 is added, giving 0xC0.
    rec_.ctrl();
    const RSRData* kept = short_replay_get_record(0, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->flags_a, 0x49);
    EXPECT_EQ(kept->position[0], 2.5f);
    EXPECT_EQ(kept->motion_id, 7);
    EXPECT_EQ(live.turn_offset, 0x1234);
    EXPECT_EQ(live.flags_a, 0xC0);
    EXPECT_EQ(live.flags_b, 0);
    EXPECT_EQ(live.position[0], 0.0f);
    EXPECT_EQ(live.root_scale_y, 1.0f);
    EXPECT_EQ(live.look_at_point[1], 0.0f);
    EXPECT_EQ(live.motion_id, -1);
}

TEST_F(ShortReplayRing, ADownMarkCutsTheWindowThirtyFramesLater)
{
    record(150);
    a_.state.results.rsr.flags_a |= 0x20;  // down at ring index 150
    record(50);
    short_replay_play_last(-1);
    EXPECT_EQ(cursors().play_start, 0);
    // The mark at 150 plus 30 frames gives 180, short of the last index 199, so the window ends
    // there.
    EXPECT_EQ(cursors().play_end, 180);

    // A mark closer than 30 frames to the end leaves the window alone.
    short_replay_set_record();
    record(180);
    a_.state.results.rsr.flags_a |= 0x20;
    record(20);
    short_replay_play_last(-1);
    // Here 180 + 30 = 210 lies past the last index 199, so the end is not moved.
    EXPECT_EQ(cursors().play_end, 199);
}

TEST_F(ShortReplayRing, AKnockOutMarksTheLoopAndAddsItsTwoRepeats)
{
    record(290);
    knock_out(&b_, 1);
    EXPECT_EQ(b_.state.results.rsr.flags_a & 0x10, 0x10);
    record(10);
    EXPECT_EQ(short_replay_get_record(1, 290)->flags_a & 0x10, 0x10);
    EXPECT_EQ(short_replay_is_loop_allowed(), 1);
    // With 300 frames recorded the window runs from 60 to 299 and holds the mark at 290.
    short_replay_play_last(-1);
    // The loop is armed when playback reaches the mark; until then the window alone counts.
    EXPECT_EQ(short_replay_length(), 239);

    // Without its flag the knock-out only marks the record.
    short_replay_reset();
    // The new recording starts at index 0 without the loop permission of the first half, or the
    // last check would still read 1.
    short_replay_set_record();
    knock_out(&a_, 0);
    record(1);
    EXPECT_EQ(short_replay_get_record(0, 0)->flags_a & 0x10, 0x10);
    EXPECT_EQ(short_replay_is_loop_allowed(), 0);
}

TEST_F(ShortReplayRing, StartBuildsTheStoreOnce)
{
    record(3);
    const RSRData* first = short_replay_get_record(1, 2);
    short_replay_start(2);
    EXPECT_EQ(short_replay_get_record(1, 2), first);
    EXPECT_EQ(short_replay_get_record(0, 2)->motion_frame, 2.0f);  // not cleared again
    EXPECT_EQ(short_replay_get_record(2, 0), nullptr);
    EXPECT_EQ(short_replay_get_record(0, 720), nullptr);

    // Clearing drops the store itself, so the next start builds a new one whose records read zero.
    short_replay_clear();
    EXPECT_EQ(short_replay_get_record(0, 0), nullptr);
    EXPECT_EQ(short_replay_length(), 0);  // the window is gone with the status
    short_replay_start(2);
    EXPECT_EQ(short_replay_get_record(0, 2)->motion_frame, 0.0f);
}

// No fixture here: the two destroy calls make sure that neither the replay status nor the store
// exists, whatever ran before.
TEST(ShortReplayAbsent, EveryFunctionDoesNothingWithoutItsRecords)
{
    destroy_short_replay();
    destroy_short_replay_store();
    short_replay_start(2);
    short_replay_set_record();
    short_replay_play_last(-1);
    short_replay_set_play_plain();
    short_replay_clear();
    EXPECT_EQ(short_replay_get_state(), 0);
    EXPECT_EQ(short_replay_length(), 0);
    EXPECT_EQ(short_replay_get_record(0, 0), nullptr);
    ShortReplayCursors c{};
    EXPECT_FALSE(short_replay_get_cursors(&c));
    TaskRobShortReplay_Rec rec;
    TaskRobShortReplay play;
    RobImpl a;
    rec.robs = {&a};
    play.robs = {&a};
    EXPECT_FALSE(rec.ctrl());
    EXPECT_FALSE(play.ctrl());
    short_replay_store_extras(nullptr);
}

}  // namespace
