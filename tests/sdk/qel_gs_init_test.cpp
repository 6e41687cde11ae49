// The graphics library's initialisation and finalisation on the stand-in's device: table
// sizes, the built-in textures and the font after them, the free lists, display modes,
// refused settings and the leak report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_init.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_texture.h"
#include "host/host_session.h"
#include "platform/kovra_d3d11.h"
#include "sl/qel_sl_thread.h"
#include "sdk/qel_lib4/source/gs/qel_gs_internal.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tests/support/region_access.h"

namespace {

class GsInit : public ::testing::Test {
protected:
    void SetUp() override
    {
        live_ = kp_d3d11_live_objects();
        vemo::get_globals(&saved_binding_);
        qel::gs::detach();
        // Finalisation leaves the statistics and display fields of the built-in record as
        // they were; the other suites expect them as constructed.
        saved_ = GsRecordSettings::take();
        log_.clear();
    }
    void TearDown() override
    {
        qel::gs::finalize();
        vemo::set_globals(&saved_binding_);
        qel::gs::detach();
        saved_.put();
        EXPECT_EQ(kp_d3d11_live_objects(), live_);
    }
    static uint32_t list_length(uint64_t* list, uint32_t link)
    {
        std::vector<void*> held;
        while (void* p = qel::gs::free_list_pop(list, link)) held.push_back(p);
        for (auto it = held.rbegin(); it != held.rend(); ++it) qel::gs::free_list_push(list, *it, link);
        return uint32_t(held.size());
    }

    GsRecordSettings saved_;
    uint64_t live_ = 0;
    vemo::device_binding_t saved_binding_{};
    sdk_test::LogCapture log_;
};

TEST_F(GsInit, DefaultsSizeTablesAndMakeTheBuiltInObjects)
{
    ASSERT_GE(qel::gs::initialize(nullptr), 0);
    qel::gs::shared_state* s = qel::gs::current_state();
    ASSERT_EQ(s, qel::gs::builtin_state());
    EXPECT_EQ(s->handle_tables[0].capacity, 4096u);
    EXPECT_EQ(s->handle_tables[1].capacity, 16384u);
    EXPECT_EQ(s->handle_tables[1].bitmap_words, 256u);
    EXPECT_EQ(s->handle_tables[7].capacity, 1024u);
    // Textures 1-51, then the font.
    const char* names[6] = {"dummy_white", "dummy_black", "dummy_nmap", "<error_white>", "<error_black>", "dummy_depth"};
    for (uint32_t h = 1; h <= 6; ++h) {
        ASSERT_NE(qel::gs::tex_get(h), nullptr) << h;
        EXPECT_STREQ(qel::gs::tex_get(h)->key.name, names[h - 1]);
        EXPECT_EQ(qel::gs::tex_get(h)->usage, qel::kTexUsageFile);
    }
    EXPECT_EQ(qel::gs::tex_get(6)->format, 0x811093A9u);
    EXPECT_EQ(qel::gs::tex_get(7)->category(), 1u);
    EXPECT_STREQ(qel::gs::tex_get(9)->key.name, "dummy_nmap");
    EXPECT_EQ(qel::gs::tex_get(51)->category(), 15u);
    EXPECT_EQ(s->debug_text_font, 52u);
    EXPECT_EQ(s->debug_text_capacity, 8192u);
    // Two elements were made per list; the immediate context holds one of each.
    ASSERT_NE(s->immediate_context, nullptr);
    EXPECT_EQ(list_length(&s->command_block_free, 0), 1u);
    EXPECT_EQ(list_length(&s->upload_pool_free, offsetof(qel::cgs_up_pool, link)), 1u);
    EXPECT_EQ(list_length(&s->context_state_free, 0), 1u);
    EXPECT_EQ(s->back_buffer_mode, 0xC0000u);
    EXPECT_NE(s->default_constant_buffer, nullptr);
    EXPECT_EQ(s->configured_count, 3u);
    EXPECT_NE(s->pool_heap, nullptr);
    EXPECT_EQ(qel::gs::current_debug()->render_sid, qel::sl::thread_sid_current_impl());
    EXPECT_NE(qel::gs::current_debug()->timer_queries, nullptr);
    EXPECT_EQ(qel::gs::handle_table_bytes(16384), 8u * (16384 + 256));

    EXPECT_EQ(qel::gs::finalize(), 0);
    EXPECT_EQ(qel::gs::current_state(), nullptr);
    EXPECT_EQ(log_.text().find("not free"), std::string::npos) << log_.text();
    EXPECT_EQ(log_.text().find("release system reserved"), std::string::npos);
    // Without a record nothing happens.
    EXPECT_EQ(qel::gs::finalize(), 1);
}

TEST_F(GsInit, DisplayModesGiveTheirModeBits)
{
    qel::gs::init_param_t p;
    p.display_mode = 0x7000000;
    ASSERT_GE(qel::gs::initialize(&p), 0);
    EXPECT_EQ(qel::gs::current_state()->back_buffer_mode, 0x40000u);
    qel::gs::finalize();
    p.display_mode = 0x3000000;
    p.small_block_pool = 0;
    log_.clear();
    qel::gs::initialize(&p);
    EXPECT_EQ(qel::gs::current_state()->back_buffer_mode, 0x40000u);  // left as it was
    EXPECT_NE(log_.text().find("sdk/qel_lib4/source/gs/qel_gs_lib(559): (DEBUG_BREAK)"), std::string::npos);
    EXPECT_EQ(qel::gs::current_state()->pool_heap, nullptr);
    uint32_t bits = 7;
    EXPECT_TRUE(qel::gs::display_mode_bits(0x1000000, &bits));
    EXPECT_EQ(bits, 0u);
}

TEST_F(GsInit, SizesOutsideTheDescriptorAndEndlessContextsAreRefused)
{
    struct Case {
        const char* what;
        uint32_t width, height, extra;
    } cases[] = {
        {"width 4097", 4097, 16, 1},
        {"height 4097", 16, 4097, 1},
        {"extra contexts 0xFFFFFFFF", 16, 16, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        qel::gs::init_param_t p;
        p.width = c.width;
        p.height = c.height;
        p.extra_contexts = c.extra;
        EXPECT_EQ(qel::gs::initialize(&p), E_INVALIDARG) << c.what;
        EXPECT_EQ(qel::gs::current_state(), nullptr) << c.what;
    }
    // The size taken from a window of its own is checked too: the desktop is wider than the
    // descriptor holds when the window size is not used.
    qel::gs::init_param_t given;
    given.width = 4096;
    given.height = 2;
    given.small_block_pool = 0;
    EXPECT_GE(qel::gs::initialize(&given), 0);
    EXPECT_EQ(qel::gs::current_state()->back_buffer_width, 4096u);
}

TEST_F(GsInit, FinalizeListsTexturesStillAlive)
{
    ASSERT_GE(qel::gs::initialize(nullptr), 0);
    qel::gs::shared_state* s = qel::gs::current_state();
    // Two records left in the table (they own nothing, so nothing else leaks).
    qel::cgs_tex leaky, full;
    leaky.key = qel::csl_hash("leaky");
    leaky.flags = 0x30000000u;
    qel::csl_hash::set_const(&full.key, "abcdefghijklmnopqrstuvwxyz0123");
    ASSERT_EQ(qel::gs::table_take(&s->handle_tables[1], &leaky, 0xFFFF), 53u);
    ASSERT_EQ(qel::gs::table_take(&s->handle_tables[1], &full, 0xFFFF), 54u);
    log_.clear();
    EXPECT_EQ(qel::gs::finalize(), 0);
    const std::string text = log_.text();
    EXPECT_NE(text.find("[!qel_lib         !]qel::gs::finalize() tex not free tex_id:[53] p_tex:["), std::string::npos)
        << text;
    EXPECT_NE(text.find("] layer:[3] name:[leaky] \n"), std::string::npos) << text;
    EXPECT_NE(text.find("tex_id:[54]"), std::string::npos);
    EXPECT_NE(text.find("layer:[0] name:[abcdefghijklmnopqrstuvwxyz0123] \n"), std::string::npos) << text;
    EXPECT_LT(text.find("tex_id:[53]"), text.find("tex_id:[54]"));
    // The font (52) and the built-in textures were given back.
    EXPECT_EQ(text.find("tex_id:[52]"), std::string::npos);
}

// A slot given back to an instance table is poisoned: a read through a stale pointer to it is
// reported, while lookups through the table find nothing there.
TEST(GsInstanceTableDeathTest, AReadOfASlotGivenBackIsReported)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* slots[64] = {};
            uint64_t bitmap[1] = {~uint64_t(0)};
            qel::gs::handle_table_t table{};
            table.slots = slots;
            table.free_bitmap = bitmap;
            table.flags = 1;
            table.capacity = 64;
            table.bitmap_words = 1;
            qel::gs::table_close_all(&table);
            int record = 0;
            const uint32_t h = qel::gs::table_take(&table, &record, 0xFFFF);
            checked_read_byte(&slots[h - 1]);
            qel::gs::table_give_back(&table, h, &record);
            if (qel::gs::table_get(&table, h) != nullptr) std::abort();
            checked_read_byte(&slots[h - 1]);
        },
        kPoisonedRead);
}

}  // namespace
