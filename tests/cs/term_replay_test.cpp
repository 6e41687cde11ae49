// The terminal replay buffer: what a finished match leaves in it, the descriptions and marks of
// a saved replay, the storage round trip, the upload rule, the file, and the display modes of a
// playback.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "cs/cs_systems.h"
#include "cs/term_replay.h"
#include "port/cs_pad.h"
#include "port/module_entry.h"
#include "port/pad.h"
#include "port/platform_system.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/trace_writer.h"

namespace {

class TermReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.start());
        create_term_replay_buffer();
        platform_user_store_install(true);
        current_frame_record = &frame_;
    }
    void TearDown() override
    {
        destroy_game_sequence();
        destroy_term_replay_buffer();
        platform_user_store_install(false);
        current_frame_record = nullptr;
    }
    // A two-round trace: side 0 won round 1, the last round starts at `wins` and `winner` took it.
    static datagen::Bytes trace(uint8_t wins0, uint8_t wins1, uint8_t winner)
    {
        datagen::TraceFileIn in;
        in.chara[0] = 2;
        in.chara[1] = 5;
        in.winner = winner;
        datagen::TraceRoundIn first;
        first.number = 1;
        first.winner = 0;
        datagen::TraceRoundIn last;
        last.number = 2;
        last.wins[0] = wins0;
        last.wins[1] = wins1;
        last.winner = winner;
        in.rounds = {first, last};
        return datagen::trace_image(in);
    }
    static std::string description()
    {
        char text[128];
        return term_replay_description(text, sizeof text) ? std::string(text) : std::string("(none)");
    }
    MotionRoot root_;
    FrameRecord frame_{};
};

// The recorder's trace is copied whole up to 131072 bytes; a longer one empties the buffer.
TEST_F(TermReplay, AFinishedMatchIsKeptWhenItFits)
{
    ASSERT_TRUE(create_game_sequence(0));
    TraceRecorder* recorder = get_game_sequence()->get_versus_state()->get_trace_recorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(recorder->status, nullptr);
    struct Case {
        int32_t size;
        bool kept;
    } cases[] = {{131072, true}, {131073, false}, {20, true}};
    for (const Case& c : cases) {
        delete[] recorder->status->data;
        recorder->status->data = new uint8_t[size_t(c.size)];
        recorder->status->size = c.size;
        std::fill(recorder->status->data, recorder->status->data + c.size, uint8_t(c.size & 0xFF));
        MotionRoot::output();
        EXPECT_EQ(cs_trace::close_replay_data(), c.kept) << c.size;
        EXPECT_EQ(term_replay_size(), c.kept ? c.size : 0);
        EXPECT_EQ(term_replay_available(), c.kept);
        if (c.kept) {
            EXPECT_EQ(term_replay_data()[c.size - 1], uint8_t(c.size & 0xFF));
        }
        EXPECT_EQ(MotionRoot::output(), c.kept ? "" : "cs_trace::close_replay_data() failed.\n");
    }
    term_replay_reset();
    EXPECT_FALSE(term_replay_available());
}

// The second line: the win mark, the score and the loss mark from side 0's view, the score alone
// when neither side is ahead.
TEST_F(TermReplay, DescriptionsCarryTheScoreAndMarks)
{
    const std::string names = std::string(get_chara_upper_name(2)) + " vs " + get_chara_upper_name(5) + "\n";
    struct Case {
        uint8_t wins0, wins1, winner;
        std::string score;
    } cases[] = {
        {1, 1, 2, "1-1"},
        {1, 2, 1, "\u00D71-3\u25CB"},
        {2, 2, 0, "\u25CB3-2\u00D7"},
    };
    for (const Case& c : cases) {
        const datagen::Bytes image = trace(c.wins0, c.wins1, c.winner);
        ASSERT_TRUE(term_replay_store(image.data(), int32_t(image.size())));
        EXPECT_EQ(description(), names + c.score);
    }

    // Saved with the description; read back into the emptied buffer on the next finished read.
    term_replay_save();
    size_t stored = 0;
    const char* title = nullptr;
    ASSERT_NE(platform_user_store_replay(get_primary_user(), &stored, &title), nullptr);
    EXPECT_EQ(stored, size_t(term_replay_size()));
    EXPECT_EQ(std::string(title), names + "\u25CB3-2\u00D7");
    const std::vector<uint8_t> saved(term_replay_data(), term_replay_data() + term_replay_size());
    term_replay_read();
    EXPECT_EQ(term_replay_size(), 0);
    EXPECT_FALSE(term_replay_load());
    EXPECT_EQ(std::vector<uint8_t>(term_replay_data(), term_replay_data() + term_replay_size()), saved);

    // A buffer that does not parse is neither described nor saved again.
    const std::vector<uint8_t> junk(64, 0x11);
    ASSERT_TRUE(term_replay_store(junk.data(), int32_t(junk.size())));
    EXPECT_EQ(description(), "(none)");
    EXPECT_FALSE(term_replay_send());
}

// A stored replay longer than the buffer is reported with its length: it is not taken.
TEST_F(TermReplay, AReadLongerThanTheBufferIsRefused)
{
    const std::vector<uint8_t> big(kTermReplayCapacity + 1, 3);
    platform_save_replay(get_primary_user(), big.data(), int32_t(big.size()), "big");
    term_replay_read();
    EXPECT_FALSE(term_replay_load());
    EXPECT_EQ(term_replay_size(), 0);
    EXPECT_FALSE(term_replay_load());  // nothing more to finish
}

TEST_F(TermReplay, ATraceMarkedNotToSendIsNeverSent)
{
    datagen::Bytes image = trace(2, 2, 0);
    ASSERT_TRUE(term_replay_store(image.data(), int32_t(image.size())));
    EXPECT_TRUE(term_replay_send());
    EXPECT_EQ(platform_uploads(), 1u);
    datagen::trace_put32(image, 264, 1u << 2);
    datagen::trace_reseal(image);
    ASSERT_TRUE(term_replay_store(image.data(), int32_t(image.size())));
    EXPECT_FALSE(term_replay_send());
    EXPECT_EQ(platform_uploads(), 1u);
    term_replay_reset();
    EXPECT_FALSE(term_replay_send());
}

// The display-mode button steps through the four modes and back to 0; each press applies the
// mode to both players' displays.
TEST_F(TermReplay, TheDisplayModeButtonCyclesFourModes)
{
    pad_adapter_init(get_pad_adapter());
    pad_layer_init();
    create_replay_window_task();
    auto press = [this](uint32_t host) {
        frame_.pad[0].buttons = host;
        pad_layer_update();
        term_replay_play_ctrl();
        frame_.pad[0].buttons = 0;
        pad_layer_update();
        term_replay_play_ctrl();
    };
    if (!get_game_yoke_disp()) static_objects_yoke_disp();
    TaskGameYokeDisp* yoke = get_game_yoke_disp();
    ASSERT_NE(yoke, nullptr);
    std::vector<int32_t> modes;
    std::vector<int32_t> yoke_on;
    // Pad bit 0x8 is host bit 2 (0x4); pad bit 0x1 is host bit 3 (0x8).
    for (int i = 0; i < 4; ++i) {
        press(0x4);
        modes.push_back(term_replay_display_mode());
        yoke_on.push_back(yoke->indicators[0].enabled + yoke->indicators[1].enabled);
    }
    EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(yoke_on, (std::vector<int32_t>{2, 0, 0, 0}));  // both indicators, in mode 1 only
    // The guide button does nothing while the guide window is not up.
    press(0x8);
    EXPECT_TRUE(term_replay_guide_visible());
    EXPECT_EQ(term_replay_display_mode(), 0);
    destroy_replay_window_task();
}

// The file lands in the current directory under the name the message gives. What stands at
// that name but is no file fails at once (a FIFO is not waited on), with the message and the
// cause; a write that fails is told and answered false as well.
TEST_F(TermReplay, TheFileIsWrittenInTheCurrentDirectory)
{
    namespace fs = std::filesystem;
    const fs::path saved = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("kovra_term_replay_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(term_replay_write_file(bytes, 5));
    EXPECT_EQ(fs::file_size(dir / "replay.bin"), 5u);

    // At the file's name, or at its temporary's (the file then stays as it was).
    const struct {
        const char* what;
        const char* name;
        void (*put)(const fs::path&);
        const char* cause;
    } cases[] = {
        {"a directory", "replay.bin", [](const fs::path& p) { fs::create_directory(p); }, "it is a directory"},
        {"a FIFO", "replay.bin", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is a FIFO, not a file"},
        {"a device", "replay.bin", [](const fs::path& p) { fs::create_symlink("/dev/full", p); }, "it is a device, not a file"},
        {"a directory", "replay.bin.tmp", [](const fs::path& p) { fs::create_directory(p); }, "it is a directory"},
        {"a FIFO", "replay.bin.tmp", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is a FIFO, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + c.name);
        fs::remove_all(dir / "replay.bin");
        fs::remove_all(dir / "replay.bin.tmp");
        const bool beside = std::string(c.name) != "replay.bin";
        if (beside) {
            ASSERT_TRUE(term_replay_write_file(bytes, 5));
        }
        c.put(dir / c.name);
        MotionRoot::output();
        EXPECT_FALSE(term_replay_write_file(bytes + 1, 4));
        EXPECT_EQ(MotionRoot::output(), std::string("ERROR: can't open /replay.bin\n") + c.name + ": " + c.cause + "\n");
        if (beside) {
            EXPECT_EQ(fs::file_size(dir / "replay.bin"), 5u);
        }
    }
    fs::remove_all(dir / "replay.bin.tmp");

    // A file that cannot grow: the bytes reach it at the close, which fails, and the replay it
    // was to replace stays as it was.
    fs::remove_all(dir / "replay.bin");
    const uint8_t old_bytes[3] = {9, 8, 7};
    ASSERT_TRUE(term_replay_write_file(old_bytes, 3));
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit none = {0, limit.rlim_max};
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    MotionRoot::output();
    const bool written = term_replay_write_file(bytes, 5);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(MotionRoot::output(), "ERROR: can't write replay.bin: file too large\n");
    std::ifstream kept(dir / "replay.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "\x09\x08\x07");
    EXPECT_FALSE(fs::exists(dir / "replay.bin.tmp"));

    fs::current_path(saved);
    fs::remove_all(dir);
}

}  // namespace
