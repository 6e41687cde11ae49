// The UI string table: the member of the host's language loaded through the file layer, the
// conversion of its offsets, the ids that follow the confirm/cancel swap, and damaged members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cs/string_array.h"
#include "port/host_record.h"
#include "port/module_entry.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_suite.h"
#include "tools/datagen/cs_writers.h"
#include "tools/datagen/farc_writer.h"

namespace {

using datagen::Bytes;

std::string text_of(int32_t id)
{
    const char* s = string_array_get(id);
    return s ? s : "(null)";
}

class StringArrayTable : public ModuleHeapSuite {
protected:
    void SetUp() override { current_frame_record = &frame_; }
    void TearDown() override
    {
        string_array_free();
        current_frame_record = nullptr;
    }
    FrameRecord frame_{};
};

TEST_F(StringArrayTable, NullBeforeTheLoadAndOutsideTheIds)
{
    EXPECT_EQ(string_array_get(300), nullptr);
    ASSERT_TRUE(string_array_adopt(datagen::sample_string_array_member("en").data(),
                                   datagen::sample_string_array_member("en").size(), "en"));
    EXPECT_EQ(text_of(23051), "en 23051");
    EXPECT_EQ(string_array_get(kStringArrayNone), nullptr);
    // Callers add offsets to character and preset numbers that may be negative.
    EXPECT_EQ(string_array_get(-1), nullptr);
    EXPECT_EQ(string_array_get(-272), nullptr);
    string_array_free();
    EXPECT_EQ(string_array_get(300), nullptr);
}

TEST_F(StringArrayTable, IdsBelow49FollowTheConfirmSwap)
{
    const Bytes member = datagen::sample_string_array_member("en");
    ASSERT_TRUE(string_array_adopt(member.data(), member.size(), "en"));
    struct Case {
        uint32_t swap;
        int32_t id;
        std::string text;
    } cases[] = {
        {0, 0, "en 49"},   {0, 48, "en 97"},   {0, 49, "en 49"}, {0, 98, "en 98"},   {0, 267, "en 267 yes"},
        {1, 0, "en 0 guide"}, {1, 48, "en 48"}, {1, 49, "en 49"}, {7, 0, "en 0 guide"}, {0, 271, "en 271 ok"},
    };
    for (const Case& c : cases) {
        frame_.confirm_swap = c.swap;
        EXPECT_EQ(text_of(c.id), c.text) << "swap " << c.swap << " id " << c.id;
    }
}

// Members that do not keep their own layout: refused as a whole (the table stays unloaded), or
// single entries without a string.
TEST_F(StringArrayTable, DamagedMembers)
{
    frame_.confirm_swap = 1;
    const Bytes good = datagen::sample_string_array_member("en");
    struct Case {
        const char* name;
        void (*edit)(Bytes&);
    } refused[] = {
        {"cut inside the offsets", [](Bytes& b) { b.resize(4000); }},
        {"cut before the end word", [](Bytes& b) { b.resize(datagen::kStringArrayIds * 4 + 2); }},
        {"no end word", [](Bytes& b) { b[datagen::kStringArrayIds * 4 + 3] = 1; }},
        {"last string unterminated", [](Bytes& b) { b.back() = 'x'; }},
        {"empty", [](Bytes& b) { b.clear(); }},
    };
    for (const Case& c : refused) {
        Bytes b = good;
        c.edit(b);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(string_array_adopt(b.data(), b.size(), "string_array_en.bin")) << c.name;
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("string_array_en.bin: broken data"), std::string::npos) << c.name << out;
        EXPECT_EQ(string_array_get(300), nullptr) << c.name;
    }

    // Offsets of ids 5 and 6 past the end and into the offset list: those ids have no text.
    Bytes b = good;
    test_support::put_be32(b, 5 * 4, uint32_t(b.size()));
    test_support::put_be32(b, 6 * 4, 8);
    ASSERT_TRUE(string_array_adopt(b.data(), b.size(), "en"));
    EXPECT_EQ(string_array_get(5), nullptr);
    EXPECT_EQ(string_array_get(6), nullptr);
    EXPECT_EQ(text_of(7), "en 7");

    // An early zero word ends the list: the entries after it are not converted and give null.
    b = good;
    test_support::put_be32(b, 10 * 4, 0);
    ASSERT_TRUE(string_array_adopt(b.data(), b.size(), "en"));
    EXPECT_EQ(text_of(9), "en 9");
    EXPECT_EQ(string_array_get(10), nullptr);
    EXPECT_EQ(string_array_get(11), nullptr);
    EXPECT_EQ(string_array_get(23051), nullptr);
}

// The load through the file layer picks the member by the language byte of the option word.
class StringArrayLoad : public ::testing::Test {
protected:
    void TearDown() override
    {
        string_array_free();
        current_frame_record = nullptr;
    }
    // Loads the table with the option word's byte 6; what the load printed.
    std::string load(uint32_t language)
    {
        root_.root().put("rom/string_array.farc", datagen::string_array_archive());
        EXPECT_EQ(root_.start(uint64_t(language & 0xFF) << 48), 0);
        MotionRoot::output();
        current_frame_record = &frame_;
        frame_.confirm_swap = 1;
        string_array_request();
        for (int i = 0; i < 100 && string_array_load(); ++i) BootModule::settle_files();
        return MotionRoot::output();
    }
    BootModule root_{false};
    FrameRecord frame_{};
};

TEST_F(StringArrayLoad, LanguageByteChoosesTheMember)
{
    struct Case {
        uint32_t byte;
        const char* text;
    } cases[] = {{0, "jp 300"}, {1, "en 300"}, {5, "en 300"}, {200, "en 300"}};
    for (const Case& c : cases) {
        const std::string out = load(c.byte);
        SCOPED_TRACE(out);
        EXPECT_EQ(text_of(300), c.text) << "byte " << c.byte;
        EXPECT_FALSE(string_array_load());
        string_array_free();
        root_.stop();
    }
}

TEST_F(StringArrayLoad, AMissingArchiveLeavesTheTableUnloaded)
{
    EXPECT_EQ(root_.start(0), 0);
    MotionRoot::output();
    string_array_request();
    EXPECT_FALSE(string_array_load());
    EXPECT_EQ(MotionRoot::output(), "File::load(): not found(rom/string_array.farc).\n");
    EXPECT_EQ(string_array_get(300), nullptr);
}

}  // namespace
