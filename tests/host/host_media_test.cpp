// The host's stand-in media interface: scripted movies, sound players and its memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/host_media.h"
#include "tools/datagen/sound_writers.h"

namespace {

// Looks for a call log entry equal to the whole line, so a partial text does not match. An entry
// from any earlier moment of the same HostMedia counts, which means this shows that something
// happened but not when or how often.
bool logged(const HostMedia& media, const std::string& line)
{
    const auto& calls = media.calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// A movie player of the stand-in, opened on a path and prepared.
struct OpenMovie {
    // Leaves the movie in its preparing state. The caller has to run media_update until the status
    // is prepared before it calls attach_and_start.
    explicit OpenMovie(HostMedia& m, const char* path) : media(m)
    {
        work = media.media_alloc(media.media_work_size(), 16);
        movie = media.movie_create(work, media.media_work_size());
        media.movie_set_file(movie, nullptr, path);
        media.movie_prepare(movie);
    }
    // The order matters: the movie is stopped and gives up the frame buffer before that memory is
    // freed, and it is destroyed before the work memory it was created in goes. Without a call to
    // attach_and_start, buffer is still null here.
    ~OpenMovie()
    {
        media.movie_stop(movie);
        media.movie_detach_buffer(movie);
        media.media_free(buffer);
        media.movie_destroy(movie);
        media.media_free(work);
    }
    // Attaches a buffer of the announced size plus extra bytes and starts.
    int32_t attach_and_start(int32_t extra)
    {
        MovieBufferRecord video{};
        MovieBufferRecord other{};
        media.movie_get_buffer_records(movie, &video, &other);
        // The size comes from the records the movie has just filled in, so it follows the scripted
        // dimensions. An extra of -1 yields a buffer one byte too small for a frame.
        const int32_t size = media.movie_frame_buffer_size(movie, &video, &other) + extra;
        buffer = media.media_alloc(size, 16);
        media.movie_attach_buffer(movie, &video, &other, buffer, size);
        media.movie_start(movie);
        return size;
    }
    // Held by reference and used in the destructor, so the HostMedia must outlive this object; the
    // tests declare it first.
    HostMedia& media;
    void* work = nullptr;
    void* buffer = nullptr;
    MediaHandle movie = nullptr;
};

TEST(HostMedia, PlaysAScriptedMovieFrameByFrame)
{
    HostMedia media;
    // The movie is 64 by 32, needs two updates to become prepared and then delivers two frames.
    media.script_movie("/m/a.usm", {64, 32, 2, 2, false});
    {
        // The inner scope makes the destructor run before the live counts below are read;
        // otherwise the movie and its two blocks would still be counted.
        OpenMovie open(media, "/m/a.usm");
        EXPECT_EQ(media.movie_get_status(open.movie), MOVIE_STATUS_PREPARING);
        media.media_update();
        EXPECT_EQ(media.movie_get_status(open.movie), MOVIE_STATUS_PREPARING);
        media.media_update();
        ASSERT_EQ(media.movie_get_status(open.movie), MOVIE_STATUS_PREPARED);
        // One full plane of 64 * 32 = 2048 bytes and two quarter planes of 32 * 16 = 512 bytes
        // each, 3072 in all.
        EXPECT_EQ(open.attach_and_start(0), 64 * 32 + 2 * 32 * 16);
        EXPECT_EQ(media.movie_get_status(open.movie), MOVIE_STATUS_PLAYING);

        for (int32_t n = 0; n < 2; ++n) {
            // One update makes one frame available. Locking fills in the plane addresses, and
            // after the unlock no frame is offered until the next update.
            media.media_update();
            MovieFrame frame{};
            ASSERT_EQ(media.movie_get_frame_info(open.movie, &frame), 1);
            ASSERT_EQ(media.movie_lock_frame(open.movie, &frame), 1);
            EXPECT_EQ(frame.number, n);
            EXPECT_EQ(frame.width, 64);
            EXPECT_EQ(frame.height, 32);
            // The planes lie one after another in the attached buffer, at the announced sizes.
            const auto* base = static_cast<const uint8_t*>(open.buffer);
            EXPECT_EQ(frame.planes[0].address, base);
            EXPECT_EQ(frame.planes[0].size, 64u * 32u);
            EXPECT_EQ(frame.planes[1].address, base + 64 * 32);
            EXPECT_EQ(frame.planes[2].address, base + 64 * 32 + 32 * 16);
            EXPECT_EQ(frame.planes[2].size, 32u * 16u);
            // The first byte of the first plane carries the frame number, which shows that the
            // buffer is rewritten for each frame. The last byte of the third plane, offset 3071,
            // shows that the writing reaches the end of the buffer.
            EXPECT_EQ(frame.planes[0].address[0], n);
            EXPECT_EQ(frame.planes[2].address[32 * 16 - 1], 0x80);
            media.movie_unlock_frame(open.movie, &frame);
            EXPECT_EQ(media.movie_get_frame_info(open.movie, &frame), 0);
        }
        // Both frames have been consumed, so this third update ends playback instead of offering
        // another frame.
        media.media_update();
        EXPECT_EQ(media.movie_get_status(open.movie), MOVIE_STATUS_PLAY_ENDED);
    }
    EXPECT_EQ(media.live_movies(), 0u);
    EXPECT_EQ(media.live_blocks(), 0u);
    EXPECT_EQ(media.refused_frames(), 0);
}

TEST(HostMedia, RefusesFramesLargerThanTheAttachedBuffer)
{
    HostMedia media;
    media.script_movie("/m/big.usm", {64, 32, 1, 1, false});
    OpenMovie open(media, "/m/big.usm");
    media.media_update();
    // That is 3071 bytes where a frame takes 3072. The start goes through and the frame is still
    // announced; only the lock is refused, and it is counted and logged.
    open.attach_and_start(-1);  // one byte short of the planes
    media.media_update();
    MovieFrame frame{};
    ASSERT_EQ(media.movie_get_frame_info(open.movie, &frame), 1);
    EXPECT_EQ(media.movie_lock_frame(open.movie, &frame), 0);
    EXPECT_EQ(media.refused_frames(), 1);
    EXPECT_TRUE(logged(media, "movie_lock_frame refused 0"));
}

TEST(HostMedia, UnscriptedMoviesFollowTheFile)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/kovra-host-media-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string present = std::string(dir) + "/present.usm";
    std::fclose(std::fopen(present.c_str(), "wb"));

    HostMedia media;
    OpenMovie found(media, present.c_str());
    OpenMovie missing(media, (std::string(dir) + "/missing.usm").c_str());
    // Takes the count from a default script, so the test keeps up if that default changes.
    for (int i = 0; i < HostMedia::MovieScript{}.prepare_updates; ++i) media.media_update();
    EXPECT_EQ(media.movie_get_status(found.movie), MOVIE_STATUS_PREPARED);
    EXPECT_EQ(media.movie_get_status(missing.movie), MOVIE_STATUS_ERROR);
    MovieBufferRecord video{};
    media.movie_get_buffer_records(found.movie, &video, nullptr);
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 720);

    // rmdir removes only empty directories, so the file has to go first.
    std::remove(present.c_str());
    rmdir(dir);
}

TEST(HostMedia, CuePlayersRunThroughTheirStatesAndKeepWhatTheyAreAsked)
{
    HostMedia media;
    SoundPlayerConfig config{0, 1, 0, 8, {}, 1, 0};
    const int32_t work_size = media.sound_player_work_size(&config);
    void* work = media.media_alloc(work_size, 16);
    MediaHandle player = media.sound_player_create(&config, work, work_size);
    ASSERT_NE(player, nullptr);
    // The same config and memory with a size one byte below the requested one gives null, so the
    // size passed in is checked.
    EXPECT_EQ(media.sound_player_create(&config, work, work_size - 1), nullptr);

    const datagen::Bytes sheet_data = datagen::cue_sheet_image({"button02_09", "button05_04"});
    const int32_t sheet_size = int32_t(sheet_data.size());
    void* sheet_work = media.media_alloc(HostMedia::kCuesheetWorkSize, 16);
    // A cue no registered sheet holds does not start.
    media.sound_player_set_cue(player, nullptr, "button05_04");
    media.sound_player_start(player);
    EXPECT_EQ(media.sound_player_get_status(player), SOUND_STATUS_STOPPED);
    EXPECT_TRUE(logged(media, "sound_player_start unknown cue button05_04"));
    EXPECT_EQ(media.sound_cuesheet_work_size(sheet_data.data(), sheet_size, nullptr, 0), HostMedia::kCuesheetWorkSize);
    MediaHandle sheet = media.sound_cuesheet_register(sheet_data.data(), sheet_size, nullptr, 0, sheet_work,
                                                      HostMedia::kCuesheetWorkSize);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(media.holds_cue("button02_09"));
    // Cue names match as a whole; a mere prefix of a registered name is not found.
    EXPECT_FALSE(media.holds_cue("button02"));

    media.sound_player_set_cue(player, nullptr, "button05_04");
    media.sound_player_set_volume(player, 0.5f);
    EXPECT_STREQ(media.sound_player_cue(player), "button05_04");
    EXPECT_EQ(media.sound_player_volume(player), 0.5f);
    media.sound_player_start(player);
    EXPECT_EQ(media.sound_player_get_status(player), SOUND_STATUS_PREPARING);
    media.sound_service();
    EXPECT_EQ(media.sound_player_get_status(player), SOUND_STATUS_PLAYING);

    // A paused player does not advance.
    media.sound_player_pause(player, 1);
    // Twice the length of a cue, so the player would have ended by now if paused services counted.
    for (int i = 0; i < 2 * HostMedia::kCueFrames; ++i) media.sound_service();
    EXPECT_EQ(media.sound_player_is_paused(player), 1);
    EXPECT_EQ(media.sound_player_get_status(player), SOUND_STATUS_PLAYING);
    media.sound_player_pause(player, 0);
    // Exactly one cue length after resuming reaches the end, so the services during the pause
    // added nothing.
    for (int i = 0; i < HostMedia::kCueFrames; ++i) media.sound_service();
    EXPECT_EQ(media.sound_player_get_status(player), SOUND_STATUS_ENDED);

    // A stop takes effect with the next service.
    media.sound_player_start(player);
    media.sound_player_stop(player);
    EXPECT_EQ(media.sound_player_get_status(player), SOUND_STATUS_PREPARING);
    media.sound_service();
    EXPECT_EQ(media.sound_player_get_status(player), SOUND_STATUS_STOPPED);

    // A stream of a missing file does not start.
    media.sound_player_set_file(player, nullptr, "/no/such/file.adx");
    // The cue set earlier is still registered and would bring the player to preparing. Staying
    // stopped shows that the file has replaced it as the source.
    media.sound_player_start(player);
    EXPECT_EQ(media.sound_player_get_status(player), SOUND_STATUS_STOPPED);

    // The sheet and the player are given up before the work memory each was created in is freed.
    media.sound_cuesheet_release(sheet);
    media.sound_player_destroy(player);
    // Destroying the same handle a second time is deliberate: it must end in a log entry.
    media.sound_player_destroy(player);
    EXPECT_TRUE(logged(media, "sound_player_destroy unknown player"));
    media.media_free(sheet_work);
    media.media_free(work);
    EXPECT_EQ(media.live_players(), 0u);
    EXPECT_EQ(media.live_cuesheets(), 0u);
    EXPECT_EQ(media.live_blocks(), 0u);
}

TEST(HostMedia, CueSheetsThatDoNotFitTheirSizeAreRefused)
{
    HostMedia media;
    const datagen::Bytes good = datagen::cue_sheet_image({"a", "bc"});
    // Each case damages a copy of the good image in one place. Bytes 4 to 7 hold the name count,
    // lowest byte first: setting byte 4 to 3 claims one name more than the two present, and
    // setting byte 7 to 0xff turns 2 into 0xff000002, about 4.28 billion.
    const struct {
        const char* name;
        datagen::Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"magic only", {'C', 'U', 'E', 'S'}},
        {"other magic", [&] { auto b = good; b[0] = 'X'; return b; }()},
        {"last name unterminated", [&] { auto b = good; b.pop_back(); return b; }()},
        {"count past the names", [&] { auto b = good; b[4] = 3; return b; }()},
        {"count of four billion", [&] { auto b = good; b[7] = 0xff; return b; }()},
    };
    // Large enough and aligned, so a refusal in the loop can only come from the sheet bytes. The
    // good sheet below registers in the same memory.
    alignas(16) static uint8_t work[HostMedia::kCuesheetWorkSize];
    for (const auto& c : cases) {
        EXPECT_EQ(media.sound_cuesheet_work_size(c.bytes.data(), int32_t(c.bytes.size()), nullptr, 0), 0) << c.name;
        EXPECT_EQ(media.sound_cuesheet_register(c.bytes.data(), int32_t(c.bytes.size()), nullptr, 0, work, sizeof work),
                  nullptr)
            << c.name;
    }
    EXPECT_EQ(media.live_cuesheets(), 0u);
    MediaHandle sheet = media.sound_cuesheet_register(good.data(), int32_t(good.size()), nullptr, 0, work, sizeof work);
    EXPECT_NE(sheet, nullptr);
    EXPECT_TRUE(media.holds_cue("bc"));
    media.sound_cuesheet_release(sheet);
    // Releasing the sheet takes its cues out of the lookup as well.
    EXPECT_FALSE(media.holds_cue("bc"));
}

TEST(HostMedia, MemoryIsAlignedAndOnlyKnownBlocksAreFreed)
{
    HostMedia media;
    void* block = media.media_alloc(100, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    EXPECT_EQ(media.media_alloc(0, 16), nullptr);
    EXPECT_EQ(media.media_alloc(16, 24), nullptr);  // not a power of two
    // The address of a local never came from media_alloc, so freeing it must only leave a log
    // entry and not change the block count.
    int local = 0;
    media.media_free(&local);
    EXPECT_TRUE(logged(media, "media_free unknown block"));
    // Only the first allocation counts; the two that returned null left nothing behind.
    EXPECT_EQ(media.live_blocks(), 1u);
    media.media_free(block);
    EXPECT_EQ(media.live_blocks(), 0u);
}

}  // namespace
