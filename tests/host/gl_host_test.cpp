// The GL layer in a module run the way the host drives it: the display target exists after
// the start, its handle goes back in every frame record, and repeated starts and stops leave
// nothing behind.
#include <gtest/gtest.h>

#include "gs/qel_gs.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_texture.h"
#include "platform/kovra_d3d11.h"
#include "tests/support/boot_root.h"
#include "tests/support/host_run.h"

namespace {

class GlHost : public HostRun {};

uint32_t find_display_target()
{
    qel::csl_hash key;
    qel::csl_hash::compute(&key, "xq5_display");
    const uint32_t handle = qel::gs::tex_find(&key, 0xF0000000);
    if (handle) qel::gs::tex_release(handle);  // the lookup's own reference
    return handle;
}

TEST_F(GlHost, EveryFrameHandsBackTheDisplayTarget)
{
    const BootRoot root;
    ASSERT_EQ(session.start(root.path(), 0), 0);
    const uint32_t display = find_display_target();
    ASSERT_NE(display, 0u);
    qel::gs_tex_info_t info{};
    ASSERT_EQ(qel::gs::tex_get_info(&info, display), 0);
    EXPECT_EQ(info.width, 1280u);
    EXPECT_EQ(info.height, 720u);
    EXPECT_EQ(info.format, 0x8110ED57u);  // 8-bit BGRA

    for (int frame = 0; frame < 30; ++frame) {
        session.frame_record().display_target = 0;
        ASSERT_EQ(session.frame(), 0) << "frame " << frame;
        EXPECT_EQ(session.frame_record().display_target, display) << "frame " << frame;
    }
    EXPECT_EQ(session.stop(), 0);
    EXPECT_EQ(find_display_target(), 0u);
}

TEST_F(GlHost, TenStartsAndStopsLeaveNothingAllocated)
{
    const BootRoot root;
    const uint64_t blocks = session.sdk_live_blocks();
    // The SDK caches the blend, sampler, rasterizer and depth states it makes for the device's
    // life (they go at its end), so the device's objects are counted from the first stop on.
    uint64_t objects = 0;
    for (int cycle = 0; cycle < 10; ++cycle) {
        ASSERT_EQ(session.start(root.path(), 0), 0) << "cycle " << cycle;
        for (int frame = 0; frame < 3; ++frame) session.frame();
        EXPECT_EQ(session.stop(), 0);
        EXPECT_EQ(session.sdk_live_blocks(), blocks) << "cycle " << cycle;
        if (cycle == 0) objects = kp_d3d11_live_objects();
        EXPECT_EQ(kp_d3d11_live_objects(), objects) << "cycle " << cycle;
    }
}

}  // namespace

namespace {

// A host session initialises the graphics library on the process's built-in record and
// finalises it at its end; the record and its debug table then read as before the session, so
// a later suite of the same process finds them as constructed.
TEST(GlHostRecord, ASessionGivesTheBuiltInRecordBackAsItFoundIt)
{
    const GsRecordSettings before = GsRecordSettings::take();
    {
        HostSession session;
        EXPECT_NE(qel::gs::builtin_state()->resource_allocator, before.allocators[2]);
        EXPECT_EQ(session.end_sdk(), 0u);
    }
    const GsRecordSettings after = GsRecordSettings::take();
    EXPECT_EQ(after.allocators[2], before.allocators[2]);
    EXPECT_EQ(after.allocators[0], before.allocators[0]);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.debug, before.debug);
    EXPECT_EQ(after.device, before.device);
}

}  // namespace
