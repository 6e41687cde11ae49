// The platform system layer: host facts and the fixed answers of the absent services.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "port/module_entry.h"
#include "port/platform_system.h"
#include "tests/support/in_process_module.h"
#include "tests/support/sdk_test_pair.h"

namespace {

class PlatformSystem : public ::testing::Test {
protected:
    void start(uint64_t options) { module_.start("/root", options); }
    void stop() { module_.stop(); }
    InProcessModule module_;
};

TEST_F(PlatformSystem, RootPathsEndAfterTheMediaPath)
{
    start(0);
    EXPECT_STREQ(get_root_path(0), "/root/kovra_data");
    EXPECT_STREQ(get_root_path(1), "/root/kovra_media");
    EXPECT_EQ(get_root_path(2), nullptr);
    EXPECT_EQ(get_root_path(-1), nullptr);
    stop();
}

TEST_F(PlatformSystem, LanguageByteAndRegion)
{
    struct Case {
        uint64_t byte6;
        int region;
    } cases[] = {{0, 0}, {1, 2}, {7, 2}, {0xFF, 2}};
    for (const Case& c : cases) {
        start(c.byte6 << 48 | 0x0000FF0000000000ull);
        EXPECT_EQ(get_option_byte6(), c.byte6);
        EXPECT_EQ(get_region_code(), c.region);
        stop();
    }
    EXPECT_EQ(get_cabinet_type_code(), 13);
}

TEST_F(PlatformSystem, ConfirmSwapIsReadFromTheFrameBeingProcessed)
{
    EXPECT_EQ(get_confirm_swap(), 0u);  // outside a frame
    FrameRecord frame{};
    frame.confirm_swap = 1;
    current_frame_record = &frame;
    EXPECT_EQ(get_confirm_swap(), 1u);
    current_frame_record = nullptr;
}

TEST(PlatformSleep, WaitsOnlyForPositiveCounts)
{
    using clock = std::chrono::steady_clock;
    // A count that reached the SDK's unsigned wait would wait over an hour (-5 as unsigned
    // microseconds): a bound of a second tells that from returning at once on a machine however
    // busy, where being scheduled out can take longer than a few milliseconds.
    auto t0 = clock::now();
    platform_sleep(0);
    platform_sleep(-5);
    EXPECT_LT(clock::now() - t0, std::chrono::seconds(1));
    // Without a started clock (the module's own pair) the wait still ends.
    t0 = clock::now();
    platform_sleep(16667);
    EXPECT_GE(clock::now() - t0, std::chrono::microseconds(16667));

    SdkTestPair pair;  // a started clock: the counter-driven wait
    t0 = clock::now();
    EXPECT_GE(platform_wait_microseconds(16667), 16667u);
    EXPECT_GE(clock::now() - t0, std::chrono::microseconds(16667));
}

TEST(PlatformServices, SingleLocalUserNeverOnline)
{
    bool flag = false;
    char name[64] = "keep";
    EXPECT_EQ(get_primary_user(), 0);
    EXPECT_FALSE(is_user_signed_in(-1));
    EXPECT_FALSE(is_user_online(0));
    EXPECT_EQ(platform_get_signin_pad(), -1);
    EXPECT_TRUE(platform_signin_done());
    EXPECT_FALSE(platform_get_user_name(0, name, 64));
    EXPECT_STREQ(name, "keep");
    EXPECT_TRUE(platform_check_online_result(&flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(is_user_data_ready(-1));
    EXPECT_TRUE(platform_storage_ready());
    EXPECT_FALSE(platform_start_upload(1, nullptr, 0, nullptr, 0));
    EXPECT_TRUE(platform_poll_operation(nullptr, nullptr));
    bool allowed = true;
    EXPECT_FALSE(platform_check_parental(&allowed));
    EXPECT_TRUE(allowed);
    EXPECT_STREQ(platform_get_text_input(), "");
}

}  // namespace
