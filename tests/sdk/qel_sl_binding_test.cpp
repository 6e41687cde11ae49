// Binding to a host's pair, the module default pair and the statics made at load.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sl/qel_sl_log.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_statics.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using namespace qel::sl;

TEST(QelSlBinding, DefaultPairHoldsTheDocumentedDefaults)
{
    const shared_state* s = default_state();
    EXPECT_EQ(s->magic, 0x6C73424Cu);
    EXPECT_EQ(std::memcmp(&s->magic, "LBsl", 4), 0);
    EXPECT_EQ(s->version, 0x40602u);
    EXPECT_EQ(s->size, 0xF000u);
    EXPECT_EQ(s->log_switch, 1u);
    EXPECT_EQ(s->processor_count, 1u);
    EXPECT_EQ(s->library_record.size, 0u);  // filled only by the library's initialisation
    EXPECT_EQ(s->alloc_hook, &default_alloc_hook);
    EXPECT_EQ(s->size_hook, &default_size_hook);
    EXPECT_EQ(s->allocator, s->base_allocator);
    EXPECT_EQ(static_cast<const void*>(s->allocator), static_cast<const void*>(s->plain_allocator_object));
    const uint32_t reserved[5] = {uint32_t(s->reserved_260), s->reserved_268, s->reserved_27c, s->reserved_284,
                                  s->reserved_288};
    EXPECT_EQ(std::vector<uint32_t>(reserved, reserved + 5), (std::vector<uint32_t>{1, 1, 1, 2, 1}));
    EXPECT_EQ(s->handle_entries, nullptr);
    EXPECT_EQ(s->init_thread_sid, 0u);

    const debug_table* d = default_debug();
    EXPECT_EQ(d->break_callback, nullptr);
    EXPECT_EQ(d->log_file, nullptr);
    EXPECT_EQ(d->alloc_tracker.break_size, 0x7FFFFFFFFFFFFFFFll);
    EXPECT_EQ(d->alloc_tracker.break_serial, ~uint64_t(0));
    EXPECT_EQ(d->alloc_tracker.chunks_used, 1u);
    EXPECT_EQ(d->kernel_tracker.chunks_capacity, 16u);
}

struct AttachCase {
    const char* name;
    uint64_t record_size;
    uint32_t state_size;
    uint32_t magic;
    bool with_debug;
    HRESULT result;
};

TEST(QelSlBinding, AttachAdoptsOnlyARecordOfTheRightSizes)
{
    const AttachCase cases[] = {
        {"right sizes", 24, 0xF000, 0x6C73424C, true, S_OK},
        {"wrong magic is still adopted", 24, 0xF000, 0x12345678, true, S_OK},
        {"record of 16 bytes", 16, 0xF000, 0x6C73424C, true, E_FAIL},
        {"state size word 0xE000", 24, 0xE000, 0x6C73424C, true, E_FAIL},
        {"no debug table", 24, 0xF000, 0x6C73424C, false, E_FAIL},
    };
    for (const AttachCase& c : cases) {
        SCOPED_TRACE(c.name);
        shared_state* state = new shared_state();
        debug_table* debug = new debug_table();
        state->size = c.state_size;
        state->magic = c.magic;
        const library_record_t record{c.record_size, state, c.with_debug ? debug : nullptr};
        ASSERT_EQ(current_state(), default_state());
        EXPECT_EQ(attach(&record), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(current_state(), state);
            EXPECT_EQ(current_debug(), debug);
            EXPECT_EQ(detach(), S_OK);
        } else {
            EXPECT_EQ(current_state(), default_state());
            EXPECT_EQ(current_debug(), default_debug());
        }
        EXPECT_EQ(current_state(), default_state());
        delete state;
        delete debug;
    }
    EXPECT_EQ(attach(nullptr), E_FAIL);
    EXPECT_EQ(current_state(), default_state());
}

TEST(QelSlBinding, AfterARefusedAttachLinesStillReachTheDefaultPair)
{
    const library_record_t short_record{16, default_state(), default_debug()};
    kp_debug_output_clear();
    ASSERT_EQ(attach(&short_record), E_FAIL);
    testing::internal::CaptureStdout();
    EXPECT_EQ(print("still here %d\n", 1), 13u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "still here 1\n");
    std::string debugger(64, '\0');
    debugger.resize(kp_debug_output_copy(debugger.data(), debugger.size()));
    EXPECT_EQ(debugger, "still here 1\n");
}

TEST(QelSlBinding, DetachReturnsToTheDefaultPairAndChangesNothing)
{
    {
        SdkTestPair pair;
        EXPECT_EQ(get_library_record(), &pair.state->library_record);
        EXPECT_EQ(get_library_record()->debug_table, pair.debug);
        print("on the pair\n");
        EXPECT_EQ(pair.console(), "on the pair\n");
        EXPECT_EQ(detach(), S_OK);
        EXPECT_EQ(current_state(), default_state());
        EXPECT_EQ(pair.state->magic, 0x6C73424Cu);
        testing::internal::CaptureStdout();
        print("back home\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "back home\n");
        EXPECT_EQ(pair.console(), "");
        attach(&pair.state->library_record);  // the pair lets go itself
    }
    EXPECT_EQ(current_state(), default_state());
}

TEST(QelSlStatics, PrecomputedRecords)
{
    EXPECT_STREQ(g_unnamed_handle_type, "Uknown");
    EXPECT_EQ(g_unnamed_handle_type[15], 0);
    EXPECT_EQ(g_xorshift128_seed[0], 0x159A55E5075BCD15ull);  // 123456789 and 362436069
    EXPECT_EQ(uint32_t(g_xorshift128_seed[1]), 521288629u);
    EXPECT_EQ(uint32_t(g_xorshift128_seed[1] >> 32), 88675123u);

    uint16_t sum = 0;
    for (const char* p = "center_n"; *p; ++p) sum = uint16_t(sum + uint8_t(*p));
    EXPECT_EQ(g_center_n_key.sum, sum);
    EXPECT_STREQ(g_center_n_key.name, "center_n");
    EXPECT_EQ(g_center_n_key.name[29], 0);
    EXPECT_STREQ(qel::gs::g_unique_key.name, "<unique>");

    const qel::gs::default_library_t* gs = qel::gs::default_library();
    ASSERT_NE(gs, nullptr);
    EXPECT_EQ(std::memcmp(&gs->magic, "LBgs", 4), 0);
    EXPECT_EQ(gs->version, 0x40602u);
    EXPECT_EQ(gs->size, 0x202240u);
    EXPECT_EQ(qel::gs::g_identity_template[3], 1.0f);
    EXPECT_EQ(qel::gs::g_identity_template[2], 0.0f);
    EXPECT_EQ(qel::gs::g_identity_template[7], 1.0f);
}

TEST(QelSlStatics, RotationDequantisationDropsOneLanePerEntry)
{
    // Dropped lane 2: the three fields go to lanes 0, 1 and 3 in order.
    const qel::gs::rotation_dequant_t& e = qel::gs::g_rotation_dequant[2];
    EXPECT_EQ(e.field_mask[0], 0x3FF00000u);
    EXPECT_EQ(e.field_mask[1], 0x000FFC00u);
    EXPECT_EQ(e.field_mask[2], 0u);
    EXPECT_EQ(e.field_mask[3], 0x000003FFu);
    EXPECT_EQ(e.field_scale[0], 0x1p-30f);
    EXPECT_EQ(e.field_scale[1], 0x1p-20f);
    EXPECT_EQ(e.field_scale[3], 0x1p-10f);
    EXPECT_EQ(e.field_scale[2], 0.0f);
    for (uint32_t dropped = 0; dropped < 4; ++dropped) {
        for (uint32_t lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(qel::gs::g_rotation_dequant[dropped].lane_mask[lane], lane == dropped ? 0xFFFFFFFFu : 0u);
        }
    }
    EXPECT_EQ(qel::gs::g_rotation_dequant[0].field_mask[1], 0x3FF00000u);
}

}  // namespace
