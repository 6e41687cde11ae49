// The trace recorder and player: run-length coding of a unit, rounds, serialization and load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/match/trace_recorder.h"
#include "port/hook.h"
#include "tests/support/boot_root.h"
#include "tools/datagen/trace_writer.h"

namespace {

// Copies the whole capacity, not just the words written, so comparing the result after finish()
// also checks that finish() cut the capacity down to the words in use.
std::vector<uint16_t> unit_words(const TraceUnit& unit)
{
    return std::vector<uint16_t>(unit.words.get(), unit.words.get() + unit.capacity);
}

TEST(TraceUnitCoding, RunsBecomeRepeatWordsAndPlayBack)
{
    // Three 5s become the value word 0x0005 and 0x8002, bit 15 marking a repeat word and the low
    // bits counting the two further frames. The two 0s become 0x0000 and 0x8001, and 0xFFFF ends
    // the stream.
    TraceUnit unit;
    unit.allocate(kTraceUnitWords);
    const int32_t inputs[] = {5, 5, 5, 0, 0};
    for (int32_t f = 1; f <= 5; ++f) unit.record(f, inputs[f - 1], 0);
    unit.finish();
    EXPECT_EQ(unit_words(unit), (std::vector<uint16_t>{0x0005, 0x8002, 0x0000, 0x8001, 0xFFFF}));
    EXPECT_EQ(unit.frames, 5);

    unit.rewind();
    std::vector<int32_t> played;
    // Six frames are asked of a five-frame stream, so the last call reads the end word: it must
    // still write 0 to both outputs and set ended. Starting from -1 and 9 shows that play()
    // overwrites them on each call.
    for (int32_t f = 1; f <= 6; ++f) {
        int32_t in = -1;
        uint8_t facing = 9;
        unit.play(f, &in, &facing);
        played.push_back(in);
        EXPECT_EQ(facing, 0);
    }
    EXPECT_EQ(played, (std::vector<int32_t>{5, 5, 5, 0, 0, 0}));
    EXPECT_EQ(unit.ended, 1);
}

TEST(TraceUnitCoding, OneWordPerFrameAndTheFacingBit)
{
    TraceUnit unit;
    unit.allocate(16);
    unit.record(1, 0x1F3, 1);  // only the low 8 bits of the input, bit 8 the facing
    // Had this call counted, frame 2 would have continued a run and the stream would hold 0x8001
    // after 0x0022.
    unit.record(1, 0x22, 0);   // the same frame again: nothing
    unit.record(2, 0x22, 0);
    unit.finish();
    EXPECT_EQ(unit_words(unit), (std::vector<uint16_t>{0x01F3, 0x0022, 0xFFFF}));
    unit.rewind();
    int32_t in = 0;
    uint8_t facing = 0;
    unit.play(1, &in, &facing);
    EXPECT_EQ(in, 0xF3);
    EXPECT_EQ(facing, 1);
    // The repeated call must not consume a word either, or the play for frame 2 below would miss
    // 0x22.
    unit.play(1, &in, &facing);  // asked twice within the frame: 0 the second time
    EXPECT_EQ(in, 0);
    EXPECT_EQ(facing, 0);
    unit.play(2, &in, &facing);
    EXPECT_EQ(in, 0x22);
}

TEST(TraceUnitCoding, ALongRunSplitsAtTheLargestRepeat)
{
    TraceUnit unit;
    unit.allocate(kTraceUnitWords);
    // Frames start at 0 here, so a freshly allocated unit, and later a rewound one, must take
    // frame 0 as a new frame and not as a repeat of the last one seen.
    for (int32_t f = 0; f < 100000; ++f) unit.record(f, 7, 1);
    unit.finish();
    // Each value word and its 32765 repeats cover 32766 frames: three full runs and 1702 frames.
    const std::vector<uint16_t> words = unit_words(unit);
    ASSERT_EQ(words.size(), 9u);
    // Four value and repeat pairs, then the end word. The full runs store 0x8000 + 32765 = 0xFFFD,
    // which stays below the 0xFFFF end word; the last pair stores 1702 - 1 = 1701 repeats, as the
    // value word itself covers one frame.
    for (size_t i = 0; i + 1 < 8; i += 2) {
        EXPECT_EQ(words[i], 0x107);
        EXPECT_EQ(words[i + 1], i + 2 < 8 ? 0x8000 + 32765 : 0x8000 + (100000 - 3 * 32766 - 1));
    }
    EXPECT_EQ(words.back(), 0xFFFF);
    unit.rewind();
    for (int32_t f = 0; f < 100000; ++f) {
        int32_t in = 0;
        uint8_t facing = 0;
        unit.play(f, &in, &facing);
        ASSERT_EQ(in, 7) << f;
        ASSERT_EQ(facing, 1) << f;
    }
    // One frame past the end gives 0, and a null facing pointer is accepted when only the input is
    // wanted.
    int32_t in = 1;
    unit.play(100000, &in, nullptr);
    EXPECT_EQ(in, 0);
}

TEST(TraceUnitCoding, WordsBeyondTheCapacityAreDropped)
{
    TraceUnit unit;
    unit.allocate(3);
    // Six different inputs need six words. The index stops at 3 while frames keeps counting, so
    // the frame count can exceed what the stream can play back.
    for (int32_t f = 0; f < 6; ++f) unit.record(f, f, 0);
    EXPECT_EQ(unit.index, 3);
    EXPECT_EQ(unit.frames, 6);
    // With the buffer full there is no room for the 0xFFFF end word, so the stream has none and
    // the reader has to stop at the capacity instead.
    unit.finish();
    EXPECT_EQ(unit_words(unit), (std::vector<uint16_t>{0, 1, 2}));
    unit.rewind();
    EXPECT_EQ(unit.read_word(), 0);
    // The next word is a value, not a repeat, so read_repeat() returns 0 and leaves it in place;
    // the read after it still gets 1.
    EXPECT_EQ(unit.read_repeat(), 0);
    EXPECT_EQ(unit.read_word(), 1);
    EXPECT_EQ(unit.read_word(), 2);
    // Reading past the capacity acts like reading an end word: it returns 0xFFFF and sets ended.
    EXPECT_EQ(unit.read_word(), 0xFFFF);
    EXPECT_EQ(unit.ended, 1);
}

// Holds a recorder for two players and ten rounds, and stands in for the match code:
// begin_match(), add_blocks(), then open_round() and frames() for each round, then end_match(),
// after which data() returns the finished image.
class TraceRecorderTest : public testing::Test {
protected:
    void SetUp() override
    {
        hook_init();
        recorder.init(2, 10);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the recorder is released while the hooks are still up.
        recorder.release();
        hook_term();
    }

    // Two fighter blocks and one round record per round started, as the match glue adds them.
    void add_blocks()
    {
        TraceCharaData c;
        std::memset(&c, 0, sizeof(c));
        recorder.header.charas.push_back(c);
        // Only the second block gets a non-zero chara, so a test can find it in the image and tell
        // the two blocks apart.
        c.chara = 3;
        recorder.header.charas.push_back(c);
    }
    // The round record goes in before next_round() opens the units. The seed follows from the
    // number, 1002 for round 2, so a parsed image shows which record it came from.
    void open_round(uint8_t number)
    {
        TraceRoundData r;
        std::memset(&r, 0, sizeof(r));
        r.round_number = number;
        r.seed = 1000u + number;
        recorder.header.rounds.push_back(r);
        recorder.next_round();
    }
    void frames(int32_t n, int32_t input)
    {
        for (int32_t i = 0; i < n; ++i) {
            // The frame must advance before the inputs are recorded, since a unit ignores a second
            // input for the same frame.
            recorder.count_frame();
            trace_record_input(&recorder, 0, input, 0);
            // Player 1 gets input + 1 with facing set, so the two streams differ and an input of 0
            // for player 0 is still a visible 1 for player 1.
            trace_record_input(&recorder, 1, input + 1, 1);
        }
    }
    // Returns a copy, so an image taken earlier can be compared after further calls on the
    // recorder; empty when there is no data.
    std::vector<uint8_t> data() const
    {
        const uint8_t* p = nullptr;
        if (!trace_get_data(&recorder, &p)) return {};
        return std::vector<uint8_t>(p, p + trace_get_data_size(&recorder));
    }
    // Captures what the recorder prints while it closes the match, so a test can require silence.
    std::string end_match()
    {
        testing::internal::CaptureStdout();
        recorder.end_match();
        return testing::internal::GetCapturedStdout();
    }

    TraceRecorder recorder;
};

TEST_F(TraceRecorderTest, WithoutARoundOnlyTheCharaBlocksAreWritten)
{
    recorder.begin_match();
    add_blocks();
    frames(5, 1);  // no unit is open: nothing is recorded
    EXPECT_EQ(end_match(), "");
    const std::vector<uint8_t> image = data();
    // 3808 bytes up to the first chara block plus two blocks of 1696 make 7200; the second block
    // therefore starts at 5504.
    ASSERT_EQ(image.size(), 7200u);
    EXPECT_EQ(datagen::trace_get32(image, 300), 0u);
    EXPECT_EQ(image[25], 0);
    EXPECT_EQ(image[3808 + 1696], 3);
    EXPECT_EQ(trace_get_state(&recorder), 0);
}

TEST_F(TraceRecorderTest, EndMatchInStateZeroAndTwiceLeavesTheData)
{
    recorder.begin_match();
    recorder.end_match();  // ends idle: state 0
    recorder.end_match();
    EXPECT_EQ(trace_get_state(&recorder), 0);
    recorder.begin_match();  // state 0 starts a new recording
    EXPECT_TRUE(trace_is_recording(&recorder));
    add_blocks();
    open_round(1);
    frames(10, 4);
    end_match();
    const std::vector<uint8_t> first = data();
    ASSERT_FALSE(first.empty());
    // The match has already ended, so this call must neither rebuild nor drop the image.
    end_match();
    EXPECT_EQ(data(), first);
}

TEST_F(TraceRecorderTest, ARecordedMatchParsesAndPlaysBackRoundByRound)
{
    recorder.begin_match();
    add_blocks();
    open_round(1);
    frames(3, 5);
    frames(2, 0);
    open_round(2);
    frames(4, 9);
    EXPECT_EQ(end_match(), "");
    const std::vector<uint8_t> image = data();
    // Each round takes 352 bytes and two streams padded to 32. Player 0's first stream is five
    // words, 10 bytes, so it fills one 32-byte step.
    ASSERT_EQ(image.size(), 7200u + 2 * (352 + 32 + 32));
    TraceData parsed;
    ASSERT_TRUE(trace_parse(&parsed, image.data(), int64_t(image.size())));
    EXPECT_EQ(parsed.rounds[0].frames, 5u);
    EXPECT_EQ(parsed.rounds[1].frames, 4u);
    EXPECT_EQ(parsed.rounds[1].seed, 1002u);
    // Frames count once for both players: 5 + 4.
    EXPECT_EQ(parsed.header.total_frames, 9);
    EXPECT_EQ(parsed.header.file_size, int32_t(image.size()));
    EXPECT_EQ(parsed.header.chara_offset[1], 5504u);
    uint16_t words[5];
    // Round 1's first stream follows the 7200 bytes of header and chara blocks and the round's own
    // 352 bytes.
    std::memcpy(words, image.data() + 7200 + 352, sizeof(words));
    EXPECT_EQ(words[0], 0x0005);
    EXPECT_EQ(words[1], 0x8002);
    EXPECT_EQ(words[2], 0x0000);
    EXPECT_EQ(words[3], 0x8001);
    EXPECT_EQ(words[4], 0xFFFF);

    TraceRecorder player;
    player.init(2, 10);
    ASSERT_TRUE(player.load(image.data(), int64_t(image.size())));
    EXPECT_TRUE(trace_is_playing(&player));
    EXPECT_EQ(trace_get_play_round(&player), 0);
    EXPECT_EQ(player.header.rounds.size(), 2u);
    std::vector<int32_t> got;
    for (int32_t round = 0; round < 2; ++round) {
        player.begin_match();  // a playing status keeps its trace
        player.next_round();
        EXPECT_EQ(trace_get_current_round(&player), round);
        // Six frames are asked of rounds with five and four, so playback runs past each end; the
        // call still succeeds there, with input 0 and facing 0.
        for (int32_t f = 0; f < 6; ++f) {
            player.count_frame();
            int32_t in = -1;
            uint8_t facing = 0;
            ASSERT_TRUE(trace_play_input(&player, 1, &in, &facing));
            got.push_back(in);
            EXPECT_EQ(facing, in ? 1 : 0);
        }
    }
    EXPECT_EQ(got, (std::vector<int32_t>{6, 6, 6, 1, 1, 0, 10, 10, 10, 10, 0, 0}));
    // Both rounds have been started, so none is left to play.
    EXPECT_FALSE(trace_has_play_round(&player));
    int32_t in = 0;
    // Two players were set up, so index 2 is out of range and refused.
    EXPECT_FALSE(trace_play_input(&player, 2, &in, nullptr));
    trace_record_input(&player, 0, 3, 0);  // not recording: nothing
    player.release();
}

TEST_F(TraceRecorderTest, AnEleventhRoundRecordsNothing)
{
    recorder.begin_match();
    add_blocks();
    for (uint8_t n = 1; n <= 10; ++n) {
        open_round(n);
        frames(2, n);
    }
    recorder.next_round();  // the glue refuses an eleventh record; no unit opens
    EXPECT_EQ(trace_get_play_round(&recorder), 10);
    frames(3, 0x40);
    EXPECT_EQ(end_match(), "");
    TraceData parsed;
    const std::vector<uint8_t> image = data();
    ASSERT_TRUE(trace_parse(&parsed, image.data(), int64_t(image.size())));
    EXPECT_EQ(parsed.header.rounds, 10);
    // The tenth round's closed stream takes no word of the eleventh.
    const TraceStream& last = parsed.streams[18];
    // Index 18 is the tenth round, 9 * 2 players, plus player 0. Its two frames of input 10 take
    // three words, padded to 32 bytes; an 0x0040 here would have come from the eleventh round.
    ASSERT_EQ(last.size, 32u);
    uint16_t words[3];
    std::memcpy(words, last.data, sizeof(words));
    EXPECT_EQ(words[0], 10);
    EXPECT_EQ(words[1], 0x8001);
    EXPECT_EQ(words[2], 0xFFFF);
}

TEST_F(TraceRecorderTest, AFailedLoadChangesNothing)
{
    recorder.begin_match();
    add_blocks();
    open_round(1);
    frames(3, 2);
    ASSERT_TRUE(trace_is_recording(&recorder));
    // Kept to show that a failed load leaves the same buffers in place, not rebuilt ones.
    TraceRobInfo* before = trace_get_record_rob_info(&recorder, 0);

    // A stream size of 40 passes the reader (its padded 64 bytes are there) but not the load.
    datagen::TraceFileIn file;
    datagen::TraceRoundIn round;
    // Twenty words are 40 bytes, which is not a multiple of 32.
    round.words[0] = std::vector<uint16_t>(20, 0x0001);
    round.stream_size[0] = 40;
    file.rounds = {round, round};
    const datagen::Bytes odd = datagen::trace_image(file);
    TraceData parsed;
    ASSERT_TRUE(trace_parse(&parsed, odd.data(), int64_t(odd.size())));
    EXPECT_FALSE(recorder.load(odd.data(), int64_t(odd.size())));
    EXPECT_TRUE(trace_is_recording(&recorder));
    EXPECT_EQ(trace_get_record_rob_info(&recorder, 0), before);
    EXPECT_EQ(before->units.size(), 1u);
    // Nothing from the refused image may be left behind in the status.
    EXPECT_EQ(recorder.status->trace.charas.size(), 0u);

    const datagen::Bytes bad = {1, 2, 3};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(recorder.load(bad.data(), int64_t(bad.size())));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "trace data error\n");
    EXPECT_TRUE(trace_is_recording(&recorder));

    // The open unit has to go on taking input after both failures: 3 frames before and 2 now make
    // 5.
    frames(2, 2);
    EXPECT_EQ(before->current->frames, 5);
}

TEST_F(TraceRecorderTest, TheRecorderQueriesReadTheHeaderCopy)
{
    EXPECT_TRUE(recorder.is_version_ok());
    const datagen::Bytes image = [] {
        datagen::TraceFileIn file;
        file.version = 0x11071516;
        file.match_flags = kTraceTeamBattle | kTraceSamePlayer;
        file.rounds = {datagen::TraceRoundIn{}};
        file.rounds[0].sudden_death = 1;
        // The copy is made while sudden_death is set, so round two keeps it after round one is
        // cleared below.
        file.rounds.push_back(file.rounds[0]);
        file.rounds[0].sudden_death = 0;
        file.rounds[1].number = 2;
        return datagen::trace_image(file);
    }();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(recorder.load(image.data(), int64_t(image.size())));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(recorder.is_version_ok());
    EXPECT_TRUE(recorder.is_team_battle());
    EXPECT_TRUE(recorder.is_same_player());
    EXPECT_FALSE(recorder.is_platform_category());
    EXPECT_FALSE(recorder.has_video_taker());
    EXPECT_FALSE(recorder.can_upload());
    EXPECT_TRUE(trace_select_last_round(&recorder));
    EXPECT_EQ(trace_get_play_round(&recorder), 0);  // the last round is sudden death
    // A sudden death round is only passed over by the last-round choice; it can still be selected
    // by index.
    EXPECT_TRUE(trace_select_round(&recorder, 1));
    EXPECT_TRUE(trace_has_play_round(&recorder));
    EXPECT_FALSE(trace_select_round(&recorder, -1));

    // The queries must answer without a status: version accepted, -1 for round and frames, no data
    // even with a null output pointer. Beginning and ending a match must simply return.
    TraceRecorder none;  // never initialised: no status
    EXPECT_TRUE(none.is_version_ok());
    EXPECT_EQ(trace_get_play_round(&none), -1);
    EXPECT_EQ(trace_get_current_round_frames(&none), -1);
    EXPECT_FALSE(trace_get_data(&none, nullptr));
    none.begin_match();
    none.end_match();
}

// A trace file loaded by path through the file layer of a started module: the completion keeps
// the file's bytes as they are and plays the recorded inputs back frame for frame.
TEST_F(TraceRecorderTest, ATraceLoadedByPathPlaysBackAsRecorded)
{
    recorder.begin_match();
    add_blocks();
    open_round(1);
    std::vector<int32_t> recorded;
    for (int32_t f = 0; f < 40; ++f) {
        // Every fifth frame is 3 and the others step every six frames, which mixes short runs with
        // single values: frame 10 gives 3, frame 12 gives 12 / 6 % 4 = 2.
        const int32_t input = (f * 7) % 5 == 0 ? 3 : (f / 6) % 4;
        recorder.count_frame();
        trace_record_input(&recorder, 0, input, f % 3 == 0);
        trace_record_input(&recorder, 1, 0, 0);
        // Packs the facing into bit 8, as the unit's words do, so one comparison covers input and
        // facing.
        recorded.push_back(input | (f % 3 == 0 ? 0x100 : 0));
    }
    end_match();
    const std::vector<uint8_t> image = data();
    ASSERT_FALSE(image.empty());

    BootModule module(false);
    ASSERT_EQ(module.start(), 0);
    module.root().put("rom/replay/saved.trc", image);
    TraceRecorder player;
    player.init(2, 10);
    trace_load_file(&player, nullptr);  // no path: nothing
    EXPECT_FALSE(trace_is_file_busy(&player));
    trace_load_file(&player, "rom/replay/saved.trc");
    EXPECT_TRUE(trace_is_file_busy(&player));
    trace_load_file(&player, "rom/replay/other.trc");  // in flight: refused
    // The load completes only here; until then the player stays busy, which is why the second path
    // is refused. The size and bytes checked next are those of the first file.
    BootModule::settle_files();
    EXPECT_FALSE(trace_is_file_busy(&player));
    ASSERT_EQ(trace_get_file_copy_size(&player), int32_t(image.size()));
    const auto* copy = static_cast<const uint8_t*>(trace_get_file_copy(&player));
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + image.size()), image);
    ASSERT_TRUE(trace_is_playing(&player));

    player.begin_match();
    player.next_round();
    std::vector<int32_t> played;
    for (int32_t f = 0; f < 40; ++f) {
        player.count_frame();
        int32_t in = -1;
        uint8_t facing = 0;
        ASSERT_TRUE(trace_play_input(&player, 0, &in, &facing));
        played.push_back(in | (facing ? 0x100 : 0));
    }
    EXPECT_EQ(played, recorded);

    // The status's own data handed back to the layer under a path (writes are refused there).
    trace_attach_file(&recorder, "rom/replay/out.trc");
    EXPECT_FALSE(trace_is_file_busy(&recorder));
    player.release();
    // release() drops the file copy as well, so the copy pointer taken above must not be used
    // after it.
    EXPECT_EQ(trace_get_file_copy(&player), nullptr);
    // Released before the module stops. TearDown releases the same recorder again, so release()
    // has to accept a second call.
    recorder.release();
    module.stop();
}

}  // namespace
