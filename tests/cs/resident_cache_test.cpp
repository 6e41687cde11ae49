// The resident archive: loaded whole, its members served by file name from memory.
#include <gtest/gtest.h>

#include <vector>

#include "cs/system_data.h"
#include "port/file.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/farc_writer.h"

namespace {

class ResidentCache : public ::testing::Test {
protected:
    void TearDown() override { system_data_release(); }
    // Starts the module on a root with the archive's bytes (none: no archive) and loads it;
    // what the load printed.
    std::string load(const std::vector<uint8_t>* archive)
    {
        if (archive) root_.put("rom/resident.farc", *archive);
        EXPECT_TRUE(root_.start());
        resident_cache_request();
        MotionRoot::settle([] { return resident_cache_loading(); });
        resident_cache_loading();
        return MotionRoot::output();
    }
    MotionRoot root_;
};

TEST_F(ResidentCache, MembersByFileNameFromMemory)
{
    const std::vector<uint8_t> plain = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> packed(300, 7);
    const auto image = test_support::farc_image({{"a.bin", plain, false}, {"b.bin", packed, true}});
    EXPECT_EQ(load(&image.bytes), "MEM CACHE CLEAR\n");
    EXPECT_TRUE(resident_cache_has("a.bin"));
    EXPECT_TRUE(resident_cache_has("./rom/objset/a.bin"));
    EXPECT_TRUE(resident_cache_has("c:\\data\\b.bin"));
    EXPECT_FALSE(resident_cache_has("rom/a.bin/"));  // an empty name
    EXPECT_FALSE(resident_cache_has("c.bin"));
    EXPECT_FALSE(resident_cache_has(nullptr));
    EXPECT_EQ(resident_cache_open_hook("rom/a.bin"), 5u);
    EXPECT_EQ(resident_cache_open_hook("rom/b.bin"), 300u);  // its original size
    EXPECT_EQ(resident_cache_open_hook("rom/c.bin"), 0u);

    std::vector<uint8_t> out(300, 0);
    EXPECT_FALSE(resident_cache_wait_hook("b.bin", out.data(), 299));
    ASSERT_TRUE(resident_cache_wait_hook("b.bin", out.data(), out.size()));
    EXPECT_EQ(out, packed);
    ASSERT_TRUE(resident_cache_wait_hook("a.bin", out.data(), 5));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 5), plain);
    // The copy cache has no memory: it declines every file.
    EXPECT_FALSE(resident_cache_begin("x.bin", 10, 0));
    EXPECT_FALSE(resident_cache_store("x.bin", out.data(), 10, -1));
}

TEST_F(ResidentCache, MissingOrDamagedArchiveLeavesAnEmptyIndex)
{
    EXPECT_EQ(load(nullptr), "File::load(): not found(rom/resident.farc).\n");
    EXPECT_FALSE(resident_cache_loading());
    EXPECT_FALSE(resident_cache_has("a.bin"));
    system_data_release();
    root_.stop();

    std::vector<uint8_t> damaged = test_support::farc_image({{"a.bin", {1, 2}, false}}).bytes;
    damaged.resize(10);
    EXPECT_NE(load(&damaged).find("rom/resident.farc: broken data"), std::string::npos);
    EXPECT_FALSE(resident_cache_has("a.bin"));
}

// The index is checked against the file's size at load: a member whose stored bytes run past
// the end (a size of 0xFFFFFFFF, an archive cut short inside its last member, an offset past
// the end), or whose original size its stored bytes cannot make, refuses the archive with its
// line, and no member is served.
TEST_F(ResidentCache, AMemberPastTheEndOfTheFileRefusesTheArchive)
{
    const auto image = test_support::farc_image({{"a.bin", {1, 2, 3, 4}, false}, {"b.bin", std::vector<uint8_t>(64, 9), true}});
    // The header fields of a member: behind its name, offset then size (big-endian).
    const size_t b_fields = 12 + 6 + 12 + 6;
    const struct {
        const char* name;
        void (*edit)(std::vector<uint8_t>&, size_t);
    } cases[] = {
        {"a size of 0xFFFFFFFF", [](std::vector<uint8_t>& b, size_t at) { test_support::put_be32(b, at + 4, 0xFFFFFFFFu); }},
        {"cut inside the last member", [](std::vector<uint8_t>& b, size_t) { b.resize(b.size() - 3); }},
        {"an offset past the end", [](std::vector<uint8_t>& b, size_t at) { test_support::put_be32(b, at, uint32_t(b.size())); }},
        // The file layer would ask for a buffer of the announced size.
        {"an original size of 0x7FFFFFFF",
         [](std::vector<uint8_t>& b, size_t at) { test_support::put_be32(b, at + 8, 0x7FFFFFFFu); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = image.bytes;
        c.edit(bytes, b_fields);
        EXPECT_EQ(load(&bytes), "rom/resident.farc: broken data, not an archive that fits the file\nMEM CACHE CLEAR\n");
        EXPECT_FALSE(resident_cache_has("a.bin"));
        EXPECT_FALSE(resident_cache_has("b.bin"));
        EXPECT_EQ(resident_cache_open_hook("b.bin"), 0u);
        system_data_release();
        root_.stop();
    }
}

// A packed member that does not inflate to its size (its compressed bytes damaged) refuses the
// archive at load, with its line: its files are read from the data path, not asked of the cache.
TEST_F(ResidentCache, AMemberThatDoesNotInflateRefusesTheArchive)
{
    auto image = test_support::farc_image({{"a.bin", {1, 2, 3, 4}, false}, {"b.bin", std::vector<uint8_t>(300, 7), true}});
    // The deflate bytes behind the gzip header, set to a block type that does not exist.
    for (size_t i = image.offsets[1] + 10; i < image.offsets[1] + image.sizes[1] - 8; ++i) image.bytes[i] = 0xFF;
    root_.put("rom/b.bin", {5, 6, 7});
    EXPECT_EQ(load(&image.bytes), "rom/resident.farc: broken data, not an archive that fits the file\nMEM CACHE CLEAR\n");
    EXPECT_FALSE(resident_cache_has("rom/a.bin"));
    EXPECT_FALSE(resident_cache_has("rom/b.bin"));
    File f;
    ASSERT_TRUE(f.load_file("rom/b.bin", 0));
    MotionRoot::settle([&] { return f.is_busy() && !f.is_waiting(); });
    ASSERT_EQ(f.get_size(), 3u);
    const auto* data = static_cast<const uint8_t*>(f.get_data());
    EXPECT_EQ(std::vector<uint8_t>(data, data + 3), (std::vector<uint8_t>{5, 6, 7}));
    f.close(true);
}

}  // namespace
