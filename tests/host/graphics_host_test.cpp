// The host's graphics as the module sees them: the module adopts the host's state record at
// start and drops it at stop, and the host's presents advance the frame counter the module
// reads (the title's time-out on the home console counts them).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_context.h"
#include "gs/qel_gs_debug.h"
#include "gs/qel_gs_state.h"
#include "platform/kovra_d3d11.h"
#include "host/host_media.h"
#include "host/pad_script.h"
#include "tests/host/sample_root_dir.h"
#include "tests/support/boot_root.h"
#include "tests/support/build_paths.h"
#include "tests/support/host_run.h"
#include "host/module_symbol.h"

namespace {

class GraphicsHost : public HostRun {};

using CurrentState = qel::gs::shared_state* (*)();

TEST_F(GraphicsHost, TheModuleAdoptsAndDropsTheHostsRecord)
{
    auto module_state = reinterpret_cast<CurrentState>(
        module_symbol(reinterpret_cast<const void*>(session.start_function()), "_ZN3qel2gs13current_stateEv"));
    ASSERT_NE(module_state, nullptr);
    ASSERT_NE(reinterpret_cast<void*>(module_state), reinterpret_cast<void*>(&qel::gs::current_state));
    EXPECT_EQ(module_state(), nullptr);

    ASSERT_EQ(session.start("/nonexistent-root", 0), 0);
    const auto* block = static_cast<const qel::gs::attach_block_t*>(session.host_record().graphics_block);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 96u);
    EXPECT_EQ(block->state, qel::gs::current_state());
    EXPECT_NE(block->binding.device, nullptr);
    EXPECT_EQ(module_state(), qel::gs::current_state());

    const uint32_t before = session.graphics_frame_count();
    for (int i = 0; i < 3; ++i) session.frame();
    EXPECT_EQ(session.graphics_frame_count(), before + 3);

    EXPECT_EQ(session.stop(), 0);
    EXPECT_EQ(module_state(), nullptr);
}

TEST_F(GraphicsHost, AnIdleHomeConsoleTitleTimesOutIntoTheDemo)
{
    // Option byte 5: the home-console presentation.
    const BootRoot root;  // the data boot waits for its files
    ASSERT_EQ(session.start(root.path(), uint64_t(1) << 40), 0);
    auto* media = dynamic_cast<HostMedia*>(session.host_record().media);
    ASSERT_NE(media, nullptr);
    // No pad is touched: the title waits more than 1500 presents, then plays the demo movie.
    uint32_t demo_frame = 0;
    for (uint32_t frame = 1; frame <= 4000 && !demo_frame; ++frame) {
        if (session.frame() != 0) break;
        for (const std::string& call : media->calls())
            if (call.find("xq5adv.sfd") != std::string::npos) demo_frame = frame;
        media->clear_calls();
    }
    EXPECT_GT(demo_frame, 1500u);
    // The start-up before the title lasts as many frames as its reads take on this machine.
    EXPECT_LT(demo_frame, 1500u + 2000u);
    EXPECT_EQ(session.stop(), 0);
}

// Every frame reaches the host's device through the context lent with it, and the display
// marks its regions in nested pairs: the task display pass, then the render passes in their
// order, each pass's drawing inside its own event.
TEST_F(GraphicsHost, EachFrameCarriesTheDisplayMarkersInPairs)
{
    const BootRoot root;
    ASSERT_EQ(session.start(root.path(), 0), 0);
    ID3D11DeviceContext* immediate = qel::gs::current_state()->device.context();
    ASSERT_NE(immediate, nullptr);
    const std::vector<std::u16string> passes = {u"pass_shadow",      u"pass_clear",           u"pass_all_3d",
                                                u"pass_show_vector", u"pass_post_process",    u"pass_sprite_adj_back",
                                                u"pass_sprite",      u"pass_sprite_adj",      u"pass_debug_print"};
    uint32_t marked = 0;
    for (int frame = 0; frame < 120; ++frame) {
        kp_d3d11_clear_record(immediate);
        if (session.frame() != 0) break;
        EXPECT_NE(session.frame_record().device_context, nullptr);
        std::vector<KP_D3D11_MARKER> m(4096);
        m.resize(kp_d3d11_markers(immediate, m.data(), UINT(m.size())));
        if (m.empty()) continue;
        // Depth of every marker, and the names of the events begun at each depth.
        // (The game initialisation of the first frame makes its render textures before the
        // display, with events of their own.)
        int depth = 0;
        std::vector<std::u16string> top, display, all_pass;
        for (const KP_D3D11_MARKER& k : m) {
            if (k.kind == 1) {
                const std::u16string name(k.name);
                if (depth == 0) top.push_back(name);
                const bool in_display = !top.empty() && top.back() == u"display_func";
                if (depth == 1 && in_display) display.push_back(name);
                if (depth == 2 && in_display && display.back() == u"rendpass_render_all_pass") all_pass.push_back(name);
                ++depth;
            } else {
                --depth;
                ASSERT_GE(depth, 0) << "frame " << frame;
            }
        }
        EXPECT_EQ(depth, 0) << "frame " << frame << ": every event ends";
        EXPECT_EQ(std::count(top.begin(), top.end(), u"display_func"), 1) << "frame " << frame;
        EXPECT_EQ(display, (std::vector<std::u16string>{u"disp_task", u"rendpass_render_all_pass"})) << "frame " << frame;
        EXPECT_EQ(all_pass, passes) << "frame " << frame;
        ++marked;
    }
    EXPECT_GT(marked, 0u);
    EXPECT_EQ(session.stop(), 0);
}

// The application's begin-frame binds the host's display targets: the back buffer and its
// depth buffer, with one viewport and scissor covering them, before anything is drawn.
TEST_F(GraphicsHost, EachFrameBindsTheBackBufferWithAFullViewportFirst)
{
    const BootRoot root;
    ASSERT_EQ(session.start(root.path(), 0), 0);
    const vemo::cdevice& device = qel::gs::current_state()->device;
    ID3D11DeviceContext* immediate = device.context();
    ASSERT_NE(immediate, nullptr);
    for (int frame = 0; frame < 60; ++frame) {
        kp_d3d11_clear_record(immediate);
        if (session.frame() != 0) break;
        KP_D3D11_CALL calls[4096];
        const UINT n = kp_d3d11_calls(immediate, calls, 4096);
        UINT first = n;
        // The game's initialisation (the idle step of frame 0) makes the post-process and pass
        // targets before the display binds the back buffer: that frame's first bind is the
        // display's own one with one target.
        for (UINT i = 0; i < n && first == n; ++i)
            if (std::string(calls[i].method) == "OMSetRenderTargets" && (frame > 0 || calls[i].count == 1)) first = i;
        ASSERT_LT(first, n) << "frame " << frame;
        EXPECT_EQ(calls[first].count, 1u);
        ASSERT_LT(first + 2, n);
        EXPECT_EQ(std::string(calls[first + 1].method), "RSSetViewports");
        EXPECT_EQ(calls[first + 1].count, 1u);
        EXPECT_EQ(std::string(calls[first + 2].method), "RSSetScissorRects");
        // The state the frame leaves: the render passes end on the GL layer's own frame target
        // (framebuffer 0, the display target, without a depth buffer), with the viewport the GL
        // layer gave the device, which is sized for the display target (1280 x 720).
        immediate->Draw(3, 0);
        KP_D3D11_DRAW draws[64];
        const UINT d = kp_d3d11_draws(immediate, draws, 64);
        ASSERT_GT(d, 0u);
        {
            const UINT i = d - 1;
            EXPECT_NE(draws[i].targets[0], nullptr) << "frame " << frame;
            EXPECT_NE(draws[i].targets[0], device.back_buffer_view()) << "frame " << frame;
            ASSERT_GE(draws[i].viewport_count, 1u);
            EXPECT_EQ(draws[i].viewports[0].Width, 1280.0f);
            EXPECT_EQ(draws[i].viewports[0].Height, 720.0f);
        }
    }
    EXPECT_EQ(session.stop(), 0);
}

}  // namespace

namespace {

TEST_F(GraphicsHost, TheHostInitialisesTheLibraryAndDrawsQueuedDebugText)
{
    ASSERT_EQ(session.start("/nonexistent-root", 0), 0);
    qel::gs::shared_state* s = qel::gs::current_state();
    ASSERT_NE(s->immediate_context, nullptr);
    EXPECT_EQ(s->handle_tables[1].capacity, 16384u);
    EXPECT_EQ(s->debug_text_font, 52u);
    session.frame();
    auto* context = static_cast<qel::cgs_device_context*>(s->immediate_context);
    kp_d3d11_clear_record(context->d3d_context);
    const qel::gs::gs_text_attr attr{8.0f, 0xFFFFFFFFu, 0};
    qel::gs::dbg_print(&attr, 4, 4, "frame %d", 1);  // 7 characters: 2 points
    ASSERT_EQ(s->debug_text_count, 1u);
    session.frame();
    EXPECT_EQ(s->debug_text_count, 0u);
    KP_D3D11_DRAW draws[64];
    const UINT n = kp_d3d11_draws(context->d3d_context, draws, 64);
    bool drawn = false;
    for (UINT i = 0; i < n; ++i) drawn |= draws[i].topology == D3D11_PRIMITIVE_TOPOLOGY(1) && draws[i].count == 2;
    EXPECT_TRUE(drawn);
    EXPECT_EQ(session.stop(), 0);
    const std::string& out = finish();
    EXPECT_EQ(out.find("not free"), std::string::npos) << out;
}

}  // namespace

namespace {

class SampleRootTextHost : public SampleRootDir {
protected:
    SampleRootTextHost() : SampleRootDir("kovra-text-host-") {}
};

// The sample root holds the fonts' sheets: on the arcade start to the main menu
// (host/run_pads.txt), the texts of the sprite layers (the menus' text print contexts) and of the
// debug print pass (the debug text screen) are cut from their font's texture, and no sprite of
// a flushed layer lacks its texture (which would draw nothing).
TEST_F(SampleRootTextHost, TheArcadeStartsTextsAreDrawnFromTheirFontsTextures)
{
    HostSession session;
    std::string error;
    ASSERT_TRUE(session.load(test_run_module_path(), &error)) << error;
    PadScript pads;
    ASSERT_TRUE(pads.load_file(std::string(test_source_dir()) + "/host/run_pads.txt", &error)) << error;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(session.start(root_path(), 0), 0);
    ID3D11DeviceContext* immediate = qel::gs::current_state()->device.context();
    uint64_t textured = 0, untextured = 0, debug_textured = 0;
    for (uint64_t frame = 0; frame < 900; ++frame) {
        kp_d3d11_clear_record(immediate);
        pads.apply(frame, session.frame_record().pad);
        if (session.frame() != 0) break;
        textured += nested_events(immediate, u"SprMgr::flush()", u"single");
        untextured += nested_events(immediate, u"SprMgr::flush()", u"no tex");
        debug_textured += nested_events(immediate, u"pass_debug_print", u"single");
    }
    EXPECT_EQ(session.sub_mode_name(), "MENU_MAIN");
    EXPECT_EQ(session.stop(), 0);
    session.unload();
    EXPECT_EQ(session.end_sdk(), 0u);
    ::testing::internal::GetCapturedStdout();
    EXPECT_GT(debug_textured, 0u);
    EXPECT_GT(textured, debug_textured);
    EXPECT_EQ(untextured, 0u);
}

// The sample root holds the match HUD's sprites: in a console start's versus fight
// (host/versus_pads.txt), the sprite layer of the fight (the HUD's gauges, timer and digits) is
// drawn from textures; it draws few records without one (the hit flash's filled rectangles).
TEST_F(SampleRootTextHost, TheVersusHudIsDrawnFromItsSpritesTextures)
{
    HostSession session;
    std::string error;
    ASSERT_TRUE(session.load(test_run_module_path(), &error)) << error;
    PadScript pads;
    ASSERT_TRUE(pads.load_file(std::string(test_source_dir()) + "/host/versus_pads.txt", &error)) << error;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(session.start(root_path(), 0x02001E0300C7ull), 0);
    ID3D11DeviceContext* immediate = qel::gs::current_state()->device.context();
    uint64_t textured = 0, untextured = 0, fight_frames = 0;
    for (uint64_t frame = 0; frame < 3000; ++frame) {
        kp_d3d11_clear_record(immediate);
        pads.apply(frame, session.frame_record().pad);
        if (session.frame() != 0) break;
        if (session.sub_mode_name() != "VS") continue;
        ++fight_frames;
        textured += nested_events(immediate, u"pass_sprite", u"single");
        untextured += nested_events(immediate, u"pass_sprite", u"no tex");
    }
    EXPECT_EQ(session.stop(), 0);
    session.unload();
    EXPECT_EQ(session.end_sdk(), 0u);
    ::testing::internal::GetCapturedStdout();
    ASSERT_GT(fight_frames, 600u);
    // Every fight frame puts the two gauges and the four timer digits at least.
    EXPECT_GT(textured, 6 * fight_frames);
    EXPECT_LT(4 * untextured, textured);
}

}  // namespace
