// The resident archive: loaded whole, its members served by file name from memory.
#include <gtest/gtest.h>

#include <vector>

#include "cs/system_data.h"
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
// the end) refuses the archive with its line, and no member is served.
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

}  // namespace
