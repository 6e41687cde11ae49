// The debug text overlay: record sizes and links, a full buffer, the flush order and the
// points drawn per line, the font, and the render-thread check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gs/qel_gs_debug.h"
#include "gs/qel_gs_tex_file.h"
#include "sl/qel_sl_lz.h"
#include "sl/qel_sl_thread.h"
#include "tests/sdk/gs_tex_fixture.h"
#include "tools/datagen/debug_font.h"

namespace {

using gs_test::TexFixture;

// Queues debug text through dbg_print and checks the records in the shared buffer, then flushes
// and reads back the point draws that result. Records are packed one after another, each linked to
// the one before, and the shared state keeps the newest record, the count and the bytes used. The
// fixture makes its own thread the render thread and its context the immediate one, because the
// flush draws there.
class GsDebugText : public TexFixture {
protected:
    void SetUp() override
    {
        TexFixture::SetUp();
        s_ = qel::gs::current_state();
        s_->immediate_context = &ctx_;
        // The calling thread is recorded as the render thread and the check is left on, so the
        // tests run with it active.
        qel::gs::current_debug()->render_sid = qel::sl::thread_sid_current_impl();
        qel::gs::current_debug()->skip_thread_check = 0;
    }
    void TearDown() override
    {
        // The overlay is shut down and the context unhooked before the base fixture takes apart
        // what they refer to.
        qel::gs::dbg_print_finalize();
        s_->immediate_context = nullptr;
        TexFixture::TearDown();
    }
    // Returns the vertex count of each recorded draw, in order, and checks that each one is a
    // point list. It reads at most 64 draws.
    std::vector<uint32_t> drawn_points()
    {
        KP_D3D11_DRAW draws[64];
        const UINT n = kp_d3d11_draws(context_, draws, 64);
        std::vector<uint32_t> out;
        for (UINT i = 0; i < n; ++i) {
            EXPECT_EQ(draws[i].topology, D3D11_PRIMITIVE_TOPOLOGY(1));
            out.push_back(draws[i].count);
        }
        return out;
    }
    // Reads the packed word at byte 16 of a record. The low 14 bits name the older record, with
    // 0x3FFF for none, and the 16 bits above them hold the text's place in the buffer in units of
    // 4 bytes.
    uint32_t link(const void* record) const
    {
        uint32_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(record) + 16, 4);
        return v;
    }

    qel::gs::shared_state* s_ = nullptr;
    const qel::gs::gs_text_attr attr_{8.0f, 0xFFFFFFFFu, 3};
};

TEST_F(GsDebugText, RecordsTakeTheirSizeAndLinkToTheOlderOne)
{
    ASSERT_NE(qel::gs::dbg_print_initialize(256), nullptr);
    EXPECT_EQ(s_->debug_text_enabled, 1u);
    qel::gs::dbg_print(&attr_, 1, 2, "%s", "abc");
    // 20 bytes of header and "abc" with its terminator make 24.
    EXPECT_EQ(s_->debug_text_used, 24u);
    const void* first = s_->debug_text_newest;
    EXPECT_EQ(link(first), 0x3FFFu | (20u / 4) << 14 | 3u << 30);
    qel::gs::dbg_print(&attr_, 1, 2, "%d", 1234);
    // "1234" and its terminator take 5 bytes, rounded up to 8, so this record adds 20 + 8 = 28.
    EXPECT_EQ(s_->debug_text_used, 24u + 28u);
    // The older record starts at 0, and this text lies at 24 + 20 = 44, stored as 11.
    EXPECT_EQ(link(s_->debug_text_newest), 0u | (44u / 4) << 14 | 3u << 30);
    EXPECT_STREQ(static_cast<const char*>(s_->debug_text_buffer) + 44, "1234");
    EXPECT_EQ(s_->debug_text_count, 2u);
    // An empty text queues nothing.
    qel::gs::dbg_print(&attr_, 1, 2, "%s", "");
    EXPECT_EQ(s_->debug_text_count, 2u);
}

TEST_F(GsDebugText, AFullBufferDropsTheText)
{
    ASSERT_NE(qel::gs::dbg_print_initialize(58), nullptr);
    // 58 is rounded down to a multiple of 4.
    EXPECT_EQ(s_->debug_text_capacity, 56u);
    qel::gs::dbg_print(&attr_, 0, 0, "%s", "abcdefg");  // 28 bytes
    qel::gs::dbg_print(&attr_, 0, 0, "%s", "abc");      // 24: 4 left
    EXPECT_EQ(s_->debug_text_used, 52u);
    // Even one character needs 20 + 4 bytes and only 4 are left. The text is dropped whole, and
    // count and use stay as they were.
    qel::gs::dbg_print(&attr_, 0, 0, "%s", "a");
    EXPECT_EQ(s_->debug_text_count, 2u);
    EXPECT_EQ(s_->debug_text_used, 52u);
}

TEST_F(GsDebugText, CapacityIsCappedAndNoBufferQueuesNothing)
{
    ASSERT_NE(qel::gs::dbg_print_initialize(1u << 20), nullptr);
    // 65532 bytes are 0x3FFF units of 4, so no position inside the buffer reaches the value that
    // means no older record.
    EXPECT_EQ(s_->debug_text_capacity, 65532u);
    qel::gs::dbg_print_finalize();
    EXPECT_EQ(qel::gs::dbg_print_initialize(0), nullptr);
    // The overlay stays enabled without a buffer, so printing and flushing have to cope with the
    // missing buffer themselves.
    EXPECT_EQ(s_->debug_text_enabled, 1u);
    qel::gs::dbg_print(&attr_, 0, 0, "%s", "abc");
    EXPECT_EQ(s_->debug_text_count, 0u);
    qel::gs::dbg_print_flush();
}

TEST_F(GsDebugText, FlushDrawsOldestFirstAPointPerFourCharacters)
{
    ASSERT_NE(qel::gs::dbg_print_initialize(1024), nullptr);
    qel::gs::dbg_print_flush();  // empty: nothing drawn, nothing changed
    EXPECT_TRUE(drawn_points().empty());
    qel::gs::dbg_print(&attr_, 0, 0, "%s", "abcde");       // 2 points
    qel::gs::dbg_print(&attr_, 0, 0, "%s", "x");           // 1
    qel::gs::dbg_print(&attr_, 0, 0, "%s", "A\n\r\nBBBBB");  // A, nothing, 2 points
    qel::gs::dbg_print(&attr_, 0, 0, "%s", "abcdefgh");    // 2
    qel::gs::dbg_print_flush();
    // The links run from newest to oldest, but the draws must come out in printing order. Five
    // characters need two points, and the line holding only a carriage return draws nothing, so
    // four texts give five draws.
    EXPECT_EQ(drawn_points(), (std::vector<uint32_t>{2, 1, 1, 2, 2}));
    EXPECT_EQ(s_->debug_text_count, 0u);
    EXPECT_EQ(s_->debug_text_used, 0u);
    EXPECT_EQ(s_->debug_text_newest, nullptr);
    EXPECT_EQ(ctx_.texture_handle[1][0], s_->debug_text_font);
    // Disabled: nothing is queued or drawn.
    kp_d3d11_clear_record(context_);
    qel::gs::dbg_print_enable(0);
    qel::gs::dbg_print(&attr_, 0, 0, "%s", "abc");
    EXPECT_EQ(s_->debug_text_count, 0u);
    // The direct draw obeys the switch too, not only the queue.
    qel::cgs_device_context::draw_text(&ctx_, &attr_, 0, 0, "abc");
    EXPECT_TRUE(drawn_points().empty());
}

TEST_F(GsDebugText, TheFontIsTheGeneratorsBc1Image)
{
    uint32_t size = 0;
    const uint8_t* container = qel::gs::debug_font_container(&size);
    const std::vector<uint8_t> generated = datagen::debug_font_container();
    if (const char* path = std::getenv("KOVRA_WRITE_DEBUG_FONT")) {
        // Regenerates the library's copy: KOVRA_WRITE_DEBUG_FONT=<source dir>/.../qel_gs_debug_font.inc
        std::ofstream(path) << datagen::debug_font_source();
    }
    ASSERT_EQ(std::vector<uint8_t>(container, container + size), generated);
    std::vector<uint8_t> image(8192);
    // The target is larger than the 128 + 4096 bytes expected, so the returned size is a real
    // check. The vector is then cut to that size because comparing vectors compares lengths as
    // well.
    ASSERT_EQ(qel::sl::lz_uncompress_to(image.data(), 8192, container, size), 4224);
    image.resize(4224);
    EXPECT_EQ(image, datagen::debug_font_dds());
    // The solid block of cell 95 and the empty last rows.
    const std::vector<uint8_t> bitmap = datagen::debug_font_bitmap();
    // Cells are 8 x 8 with 16 to a row, so cell 95 is row 5, column 15. The index picks a pixel
    // inside it, at 3, 3.
    EXPECT_EQ(bitmap[(5 * 8 + 3) * 128 + 15 * 8 + 3], 1);
    for (uint32_t i = 48 * 128; i < 64 * 128; ++i) ASSERT_EQ(bitmap[i], 0) << i;
    EXPECT_EQ(bitmap[0], 0);  // space

    ASSERT_NE(qel::gs::dbg_print_initialize(64), nullptr);
    qel::gs_tex_info_t info{};
    ASSERT_EQ(qel::gs::tex_get_info(&info, s_->debug_text_font), 0);
    EXPECT_EQ(info.width, 128u);
    EXPECT_EQ(info.height, 64u);
    EXPECT_EQ(info.format, gs_test::kBc1);
    EXPECT_STREQ(info.key.name, "debugfont");
}

TEST_F(GsDebugText, TheRenderThreadCheckHonoursTheSwitchByte)
{
    ASSERT_NE(qel::gs::dbg_print_initialize(64), nullptr);
    qel::gs::dbg_print(&attr_, 0, 0, "%s", "abc");
    log_.clear();
    std::thread([] {
        // The switch is set on the foreign thread, where the next two calls must stay quiet. It is
        // put back to 0 before the last call, which must complain.
        qel::gs::current_debug()->skip_thread_check = 1;
        qel::gs::dbg_print_enable(1);
        qel::gs::assert_render_thread();
        qel::gs::current_debug()->skip_thread_check = 0;
        qel::gs::assert_render_thread();
    }).join();
    // Only the check without the switch byte complained.
    const std::string line = "sdk/qel_lib4/include/gs/implement/qel_gs_debug_implement(35): (NRETAIL_ASSERT)";
    const std::string text = log_.text();
    ASSERT_NE(text.find(line), std::string::npos);
    // First and last match at the same place means the line occurs exactly once.
    EXPECT_EQ(text.find(line), text.rfind(line));
    log_.clear();
    // The same check passes here because SetUp recorded this thread.
    qel::gs::assert_render_thread();
    qel::gs::dbg_print_flush();
    EXPECT_EQ(log_.text().find(line), std::string::npos);
}

}  // namespace
