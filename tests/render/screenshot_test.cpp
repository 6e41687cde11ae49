// Screenshots: requests and their names, and the PPM and BMP files written from a frame.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/screenshot.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_suite.h"
#include "tests/support/no_file_growth.h"

namespace {

namespace fs = std::filesystem;

class Screenshot : public ModuleHeapSuite {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovra_shot_XXXXXX";
        dir_ = mkdtemp(pattern);
        create_screenshot_writer();
        screen_mode_set(13);
    }
    void TearDown() override
    {
        destroy_screenshot_writer();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string prefix() const { return dir_ + "/shot"; }
    static std::vector<uint8_t> read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A capture of width x height from the screen record, and a frame whose pixel (x, y) is
    // {unread, red = x, green = y, blue = 0x80 + x}.
    static std::vector<uint8_t> frame(int32_t width, int32_t height, int32_t pitch)
    {
        std::vector<uint8_t> f(size_t(pitch) * size_t(height), 0xEE);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = f.data() + size_t(y) * size_t(pitch) + size_t(x) * 4;
                p[1] = uint8_t(x);
                p[2] = uint8_t(y);
                p[3] = uint8_t(0x80 + x);
            }
        return f;
    }
    void capture_size(int32_t width, int32_t height)
    {
        // The capture takes the screen size at initialisation.
        *const_cast<ScreenMode*>(get_screen_mode()) = ScreenMode{13, 0, 0, width, height, 1.0, 1};
        ASSERT_TRUE(screenshot_init(0));
    }
    std::string dir_;
};

TEST_F(Screenshot, PpmIsWrittenUnderATemporaryNameThenRenamed)
{
    capture_size(3, 2);
    screenshot_set_format(0);
    ASSERT_TRUE(screenshot_request_numbered(prefix().c_str(), 7));
    EXPECT_FALSE(screenshot_request_numbered(prefix().c_str(), 8));  // one shot waits at a time
    const std::vector<uint8_t> f = frame(3, 2, 16);
    screenshot_write_frame(f.data(), 16);
    EXPECT_FALSE(fs::exists(prefix() + ".00007.ppm.tmp"));
    const std::vector<uint8_t> file = read(prefix() + ".00007.ppm");
    const std::string header = "P6\n3 2\n255\n";
    ASSERT_EQ(file.size(), header.size() + 18);
    EXPECT_EQ(std::string(file.begin(), file.begin() + long(header.size())), header);
    // Top row first, red, green, blue.
    const uint8_t pixels[18] = {0, 0, 0x80, 1, 0, 0x81, 2, 0, 0x82, 0, 1, 0x80, 1, 1, 0x81, 2, 1, 0x82};
    EXPECT_TRUE(std::equal(std::begin(pixels), std::end(pixels), file.begin() + long(header.size())));

    // The request is done: the next one is taken, and a wide number keeps all its digits.
    EXPECT_TRUE(screenshot_request_numbered(prefix().c_str(), 123456));
    screenshot_write_frame(f.data(), 16);
    EXPECT_TRUE(fs::exists(prefix() + ".123456.ppm"));
}

// Whatever stands at the temporary name, the frame goes on: a FIFO there (which an open for
// writing would wait on for a reader for ever) drops the shot at once.
TEST_F(Screenshot, AFifoAtTheTemporaryNameDropsTheShotAtOnce)
{
    capture_size(3, 2);
    screenshot_set_format(0);
    ASSERT_EQ(mkfifo((prefix() + ".00001.ppm.tmp").c_str(), 0600), 0);
    ASSERT_TRUE(screenshot_request_numbered(prefix().c_str(), 1));
    const std::vector<uint8_t> f = frame(3, 2, 16);
    screenshot_write_frame(f.data(), 16);
    EXPECT_FALSE(fs::exists(prefix() + ".00001.ppm"));
    EXPECT_TRUE(screenshot_request_numbered(prefix().c_str(), 2));  // the dropped request is done
}

TEST_F(Screenshot, BmpRowsArePaddedAndStoredBottomRowFirst)
{
    capture_size(2, 2);
    screenshot_set_format(1);
    ASSERT_TRUE(screenshot_request_numbered(prefix().c_str(), 1));
    const std::vector<uint8_t> f = frame(2, 2, 8);
    screenshot_write_frame(f.data(), 8);
    const std::vector<uint8_t> file = read(prefix() + ".00001.bmp");
    ASSERT_EQ(file.size(), 70u);
    const uint8_t header[54] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                                1, 0, 24, 0};
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), file.begin()));
    // Bottom row (y = 1) first, blue, green, red, then two zero bytes.
    const uint8_t rows[16] = {0x80, 1, 0, 0x81, 1, 1, 0, 0, 0x80, 0, 0, 0x81, 0, 1, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(rows), std::end(rows), file.begin() + 54));

    capture_size(4, 1);
    ASSERT_TRUE(screenshot_request_numbered(prefix().c_str(), 2));
    const std::vector<uint8_t> g = frame(4, 1, 16);
    screenshot_write_frame(g.data(), 16);
    EXPECT_EQ(read(prefix() + ".00002.bmp").size(), 54u + 12u);  // 12 bytes a row, no padding
}

// A shot whose writes fail (a file that may not grow, as on a full disk) leaves nothing at its
// name, not even the temporary file, and is named once with the cause. A small shot fails only at
// the close, a larger one at its writes.
TEST_F(Screenshot, AShotWhoseWritesFailLeavesNoFileAndIsNamed)
{
    const struct {
        int32_t format;
        int32_t width, height;
        const char* extension;
    } cases[] = {{0, 3, 2, ".ppm"}, {1, 3, 2, ".bmp"}, {0, 64, 64, ".ppm"}, {1, 64, 64, ".bmp"}};
    int32_t number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.width));
        capture_size(c.width, c.height);
        screenshot_set_format(c.format);
        ASSERT_TRUE(screenshot_request_numbered(prefix().c_str(), ++number));
        const std::vector<uint8_t> f = frame(c.width, c.height, c.width * 4);
        const std::string name = prefix() + ".0000" + std::to_string(number) + c.extension;
        MotionRoot::output();
        {
            NoFileGrowth full;
            screenshot_write_frame(f.data(), c.width * 4);
        }
        const std::string out = MotionRoot::output();
        EXPECT_EQ(out, "ERROR: can't write " + name + ": file too large\n");
        EXPECT_FALSE(fs::exists(name));
        EXPECT_FALSE(fs::exists(name + ".tmp"));
        EXPECT_TRUE(screenshot_request_numbered(prefix().c_str(), 99));  // the shot is done with
        screenshot_write_frame(f.data(), c.width * 4);
        EXPECT_TRUE(fs::exists(prefix() + ".00099" + c.extension));
        fs::remove(prefix() + ".00099" + c.extension);
    }
}

TEST_F(Screenshot, ShotsWithoutPixelsOrAWrittenFormatAreDropped)
{
    capture_size(2, 2);
    screenshot_set_format(1);
    EXPECT_FALSE(screenshot_request_numbered("", 1));
    EXPECT_FALSE(screenshot_request(""));
    // The GL layer's read-back gives no pixels: the shot is dropped without a file.
    ASSERT_TRUE(screenshot_request_numbered(prefix().c_str(), 3));
    screenshot_process();
    EXPECT_FALSE(fs::exists(prefix() + ".00003.bmp"));
    EXPECT_FALSE(fs::exists(prefix() + ".00003.bmp.tmp"));
    // A pitch too small for a row is not read either.
    ASSERT_TRUE(screenshot_request_numbered(prefix().c_str(), 4));
    const std::vector<uint8_t> f = frame(2, 2, 8);
    screenshot_write_frame(f.data(), 4);
    EXPECT_FALSE(fs::exists(prefix() + ".00004.bmp"));

    screenshot_set_format(2);  // TGA: taken, then dropped
    ASSERT_TRUE(screenshot_request(prefix().c_str()));
    screenshot_write_frame(f.data(), 8);
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_TRUE(screenshot_request(prefix().c_str()));
}

}  // namespace
