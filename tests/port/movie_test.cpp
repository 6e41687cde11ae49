// The movie task against the host's stand-in media interface, in a module started on a
// temporary root.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/render/texture.h"
#include "host/host_media.h"
#include "port/media_interface.h"
#include "port/module_entry.h"
#include "port/movie.h"
#include "port/task.h"
#include "sl/qel_sl.h"
#include "tests/support/default_library.h"
#include "tests/support/in_process_module.h"

namespace {

constexpr const char* kDemo = "rom/movie/xq5adv.sfd";

class MovieTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/kovra-movie-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        system_.size = kSystemBlockSize;
        system_.shared_state = state_;
        collision_[0] = kCollisionBlockSize;
        record_.system_block = &system_;
        record_.collision_block = collision_;
        record_.media = &media_;
        record_.root_path = root_.c_str();
        record_.callback_slot = &callback_;
        // The SDK's file system is up, as the host leaves it (the task looks for its files).
        library_ = std::make_unique<DefaultLibraryUp>();
        ASSERT_TRUE(library_->ok);
        ::testing::internal::CaptureStdout();
        const int32_t started = module_start(0, &record_);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0);
        ASSERT_NE(movie_task(), nullptr);
        // The sound layer's stream players hold their blocks for the module's whole run.
        blocks_at_start_ = media_.live_blocks();
    }
    void TearDown() override
    {
        ::testing::internal::CaptureStdout();
        module_stop();
        ::testing::internal::GetCapturedStdout();
        library_.reset();
        std::filesystem::remove_all(root_);
    }

    std::string put_file(const std::string& relative)
    {
        const std::filesystem::path path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::fclose(std::fopen(path.c_str(), "wb"));
        return path.string();
    }

    // The renderer does not exist yet: the fixture stands in for the texture manager and
    // hands the task six texture records after its init.
    void give_textures()
    {
        for (int set = 0; set < 2; ++set)
            for (int plane = 0; plane < 3; ++plane) movie_task()->planes[set][plane] = &textures_[set * 3 + plane];
    }

    // Runs control passes until the movie task is gone (at most limit passes).
    int run_to_end(int limit)
    {
        int passes = 0;
        while (is_movie_playing() && passes < limit) {
            ctrl_task();
            disp_task();
            ++passes;
        }
        return passes;
    }

    // Whether the calls hold these lines in this order (other lines may come between).
    bool calls_in_order(const std::vector<std::string>& lines) const
    {
        const auto& calls = media_.calls();
        auto it = calls.begin();
        for (const std::string& line : lines) {
            it = std::find(it, calls.end(), line);
            if (it == calls.end()) {
                ADD_FAILURE() << "missing in order: " << line;
                return false;
            }
            ++it;
        }
        return true;
    }

    std::string root_;
    HostMedia media_;
    size_t blocks_at_start_ = 0;
    std::unique_ptr<DefaultLibraryUp> library_;
    TEXTURE textures_[6] = {};
    alignas(16) uint8_t state_[64] = {};
    qel::sl::library_record_t system_{};
    uint64_t collision_[2] = {};
    HostRecord record_{};
    ModuleFrameCallback callback_ = nullptr;
};

MovieRequest demo_request()
{
    MovieRequest request;
    request.file_name = kDemo;
    return request;
}

TEST_F(MovieTask, FindsTheUsmFileUnderTheDataPathThenTheMediaPath)
{
    const std::string data = std::string(module_data_path()) + "/rom/movie/xq5adv.usm";
    const std::string media = std::string(module_media_path()) + "/rom/movie/xq5adv.usm";
    EXPECT_EQ(movie_find_file(kDemo), kDemo);  // found nowhere: the name as given
    put_file("kovra_media/rom/movie/xq5adv.usm");
    EXPECT_EQ(movie_find_file(kDemo), media);
    put_file("kovra_data/rom/movie/xq5adv.usm");
    EXPECT_EQ(movie_find_file(kDemo), data);
    // The path ends at the replaced suffix.
    EXPECT_EQ(movie_find_file("rom/movie/xq5adv.sfd.old"), data);
    // Only the ".sfd" file itself does not count.
    put_file("kovra_data/rom/movie/only.sfd");
    EXPECT_EQ(movie_find_file("rom/movie/only.sfd"), "rom/movie/only.sfd");
}

TEST_F(MovieTask, PlaysAMovieFromOpenToClose)
{
    const std::string path = put_file("kovra_data/rom/movie/xq5adv.usm");
    media_.script_movie(path, {64, 32, 3, 2, false});
    const int32_t frame_bytes = 64 * 32 + 2 * 32 * 16;

    ASSERT_TRUE(start_movie(nullptr, demo_request()));
    EXPECT_TRUE(is_movie_playing());
    ctrl_task();  // init and open
    TaskMovie* movie = movie_task();
    EXPECT_EQ(movie->play_phase, MOVIE_PHASE_PREPARING);
    give_textures();

    int sets_seen[2] = {};
    for (int pass = 0; pass < 20 && is_movie_playing(); ++pass) {
        ctrl_task();
        disp_task();
        if (movie->play_phase == MOVIE_PHASE_PLAYING && movie->plane_ready[movie->current_set]) {
            EXPECT_EQ(movie->shown_width, 64);
            EXPECT_EQ(movie->shown_height, 32);
            ++sets_seen[movie->current_set];
        }
    }
    EXPECT_FALSE(is_movie_playing());
    // Three frames went through the two pixel buffers in turn: set 1, set 0, set 1.
    EXPECT_EQ(sets_seen[1], 2);
    EXPECT_EQ(sets_seen[0], 1);
    calls_in_order({
        "media_alloc " + std::to_string(HostMedia::kMovieWorkSize),
        "movie_create",
        "movie_set_file " + path,
        "movie_prepare",
        "media_alloc " + std::to_string(frame_bytes),
        "movie_attach_buffer " + std::to_string(frame_bytes),
        "movie_start",
        "movie_lock_frame 0",
        "movie_unlock_frame 0",
        "movie_lock_frame 1",
        "movie_unlock_frame 1",
        "movie_lock_frame 2",
        "movie_unlock_frame 2",
        "movie_stop",
        "movie_detach_buffer",
        "media_free " + std::to_string(frame_bytes),
        "movie_destroy",
        "media_free " + std::to_string(HostMedia::kMovieWorkSize),
    });
    EXPECT_GT(media_.update_count(), 3u);
    EXPECT_EQ(media_.live_movies(), 0u);
    EXPECT_EQ(media_.live_blocks(), blocks_at_start_);
    EXPECT_EQ(movie->planes[1][2], nullptr);  // released by dest
}

TEST_F(MovieTask, AMissingMovieOpensUnderItsNameAndEnds)
{
    ASSERT_TRUE(start_movie(nullptr, demo_request()));
    EXPECT_LT(run_to_end(10), 10);
    EXPECT_FALSE(is_movie_playing());
    calls_in_order({"movie_set_file rom/movie/xq5adv.sfd", "movie_prepare", "movie_stop", "movie_destroy"});
    EXPECT_EQ(media_.live_blocks(), blocks_at_start_);
}

TEST_F(MovieTask, StartIsRefusedWithoutANameOrWhileAMoviePlays)
{
    EXPECT_FALSE(start_movie(nullptr, MovieRequest{}));
    EXPECT_FALSE(is_movie_playing());
    ASSERT_TRUE(start_movie(nullptr, demo_request()));
    EXPECT_FALSE(start_movie(nullptr, demo_request()));
    ctrl_task();
    EXPECT_TRUE(stop_movie(nullptr));
    EXPECT_LE(run_to_end(3), 2);  // dest closes the player, then the task is gone
    EXPECT_EQ(media_.live_movies(), 0u);
    EXPECT_EQ(media_.live_blocks(), blocks_at_start_);
}

TEST_F(MovieTask, ALargeMovieShowsItsTopLeftPartAndAZeroVolumeSilencesIt)
{
    const std::string path = put_file("kovra_data/rom/movie/xq5adv.usm");
    media_.script_movie(path, {2048, 1024, 2, 1, false});
    ASSERT_TRUE(start_movie(nullptr, demo_request()));
    ctrl_task();
    give_textures();
    set_movie_param(0.0f, 0.0f);
    TaskMovie* movie = movie_task();
    while (is_movie_playing() && movie->play_phase != MOVIE_PHASE_PLAYING) ctrl_task();
    ctrl_task();  // the first frame
    EXPECT_EQ(movie->shown_width, 1280);
    EXPECT_EQ(movie->shown_height, 768);
    EXPECT_TRUE(calls_in_order({"movie_lock_frame 0", "movie_set_volume 0.000000"}));
    run_to_end(10);
    EXPECT_EQ(media_.refused_frames(), 0);  // the host announced a buffer for its planes
}

TEST(MoviePlanes, PlanesThatDoNotFitThePixelBufferAreNotCopied)
{
    std::vector<uint8_t> luminance(8, 0x11);
    std::vector<uint8_t> chroma_b(2, 0x22);
    std::vector<uint8_t> chroma_r(2, 0x33);
    MovieFrame frame{};
    frame.planes[0] = {luminance.data(), 8, 0};
    frame.planes[1] = {chroma_b.data(), 2, 0};
    frame.planes[2] = {chroma_r.data(), 2, 0};

    const struct {
        int32_t buffer_size;
        bool copied[3];
    } cases[] = {
        {12, {true, true, true}},
        {11, {true, true, false}},
        {9, {true, false, false}},
        {7, {false, false, false}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> buffer(12, 0);
        const MoviePlaneLayout layout = movie_copy_planes(buffer.data(), c.buffer_size, frame);
        EXPECT_EQ(layout.offset[1], 8);
        EXPECT_EQ(layout.offset[2], 10);
        for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(layout.copied[plane], c.copied[plane]) << c.buffer_size;
        EXPECT_EQ(buffer[0], c.copied[0] ? 0x11 : 0);
        EXPECT_EQ(buffer[9], c.copied[1] ? 0x22 : 0);
        EXPECT_EQ(buffer[11], c.copied[2] ? 0x33 : 0);
    }
    // Nothing is copied without memory to copy into.
    const MoviePlaneLayout unmapped = movie_copy_planes(nullptr, 12, frame);
    EXPECT_FALSE(unmapped.copied[0]);
}

TEST(MoviePlanes, SpritesFillTheRectangleOrUseTheRequestedScale)
{
    MovieRequest fill;
    fill.width = 1280.0f;
    fill.height = 720.0f;
    MovieRequest fixed = fill;
    fixed.x = 100.0f;
    fixed.scale = 1.5f;
    const struct {
        const MovieRequest* request;
        int32_t plane;
        float scale;
        float rect[4];
        float position[2];
    } cases[] = {
        // 1280 x 768 into 1280 x 720: scale 1, the plane cut to 720 lines, centred.
        {&fill, 0, 1.0f, {0.0f, 24.0f, 1280.0f, 720.0f}, {640.0f, 360.0f}},
        {&fill, 2, 2.0f, {0.0f, 12.0f, 640.0f, 360.0f}, {640.0f, 360.0f}},
        {&fixed, 0, 1.5f, {0.0f, 0.0f, 1280.0f, 768.0f}, {740.0f, 360.0f}},
        {&fixed, 1, 3.0f, {0.0f, 0.0f, 640.0f, 384.0f}, {740.0f, 360.0f}},
    };
    TEXTURE texture{};
    for (const auto& c : cases) {
        SprArgs args;
        movie_plane_sprite(*c.request, c.plane, 1280, 768, &texture, &args);
        EXPECT_EQ(args.scale[0], c.scale);
        EXPECT_EQ(args.scale[1], c.scale);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(args.tex_rect[i], c.rect[i]) << i;
        EXPECT_EQ(args.position[0], c.position[0]);
        EXPECT_EQ(args.position[1], c.position[1]);
        EXPECT_EQ(args.texture, &texture);
        EXPECT_EQ(args.flags, 0x420000u);
        EXPECT_EQ(args.layer, 3);
        EXPECT_EQ(args.shader, 46);
        EXPECT_EQ(args.resolution_mode, 9);
    }
}

}  // namespace
