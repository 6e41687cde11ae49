// The device layer over the platform's Direct3D 11: device creation on a window, the output
// and mode search, the frame end and the border colours.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "gs/qel_gs_state.h"
#include "gs/vemo_query.h"
#include "platform/kovra_d3d11.h"

namespace {

// Runs the device layer on a real window for each test and checks the swap chain, views, mode
// choice, frame counters and border colours that result. SetUp saves the device globals and the
// number of live Direct3D objects before anything is made. Tests then call create with a packed
// size word and flags, where 0x100 asks for a window and 0 for full screen. TearDown destroys the
// device before its window, restores the globals and expects the same number of live objects, so a
// test has to release each reference it takes.
class VemoDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        live_ = kp_d3d11_live_objects();
        vemo::get_globals(&saved_);
        qel::gs::detach();
        qel::gs::attach(nullptr);
        WNDCLASSW c{};
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = u"vemo-test";
        // The result isn't checked: later tests register the same name again, and a class that
        // already exists serves the window just as well.
        RegisterClassW(&c);
        window_ = CreateWindowExW(0, u"vemo-test", u"vemo", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    }
    void TearDown() override
    {
        device_.destroy();
        DestroyWindow(window_);
        // A null list drops the modes a test installed, so they don't steer the mode search of the
        // next one.
        kp_dxgi_set_display_modes(nullptr, 0);
        qel::gs::detach();
        vemo::set_globals(&saved_);
        EXPECT_EQ(kp_d3d11_live_objects(), live_);
    }
    HRESULT create(uint32_t size_format, uint32_t flags = 0x100)
    {
        // The 60 is the wanted refresh rate, which the mode search then tries to meet.
        const vemo::create_params_t p{size_format, flags, window_, 0, 60, 1, 0};
        return device_.create(&p, qel::cqel_vemo_allocator::instance());
    }

    vemo::cdevice device_;
    HWND window_ = nullptr;
    uint64_t live_ = 0;
    vemo::device_binding_t saved_{};
};

TEST_F(VemoDevice, SizeWordGivesSizeColourAndDepth)
{
    // The low 12 bits are width - 1 and the next 12 height - 1: 0x3BF is 959 and 0x21B is 539, so
    // 960x540. The bits above are zero, which gives R8G8B8A8 and no depth buffer.
    ASSERT_EQ(create(0x0021B3BF), S_OK);
    const DXGI_SWAP_CHAIN_DESC& d = device_.swap_chain_desc();
    EXPECT_EQ(d.BufferDesc.Width, 960u);
    EXPECT_EQ(d.BufferDesc.Height, 540u);
    EXPECT_EQ(d.BufferDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(d.BufferCount, 3u);
    EXPECT_EQ(d.SwapEffect, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
    EXPECT_EQ(d.BufferDesc.RefreshRate.Numerator, 60u);
    EXPECT_EQ(d.Windowed, 1);
    EXPECT_EQ(device_.depth_view(), nullptr);  // no depth asked for
    EXPECT_NE(device_.back_buffer_view(), nullptr);
    EXPECT_EQ(device_.color_format(), 0x8110CD9Cu);
    EXPECT_EQ(device_.timer_frequency(), 1000000000u);
    EXPECT_EQ(device_.max_frame_latency(), 3u);
    EXPECT_EQ(device_.vendor_id(), 0x10DEu);
    // The window's client area was sized to the back buffer.
    RECT client{};
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right - client.left, 960);
    EXPECT_EQ(client.bottom - client.top, 540);
    // The device globals name the new device.
    EXPECT_EQ(vemo::device_binding().current, &device_);
    EXPECT_EQ(vemo::device_binding().capabilities, 1u);
    EXPECT_EQ(vemo::device_binding().allocator, qel::cqel_vemo_allocator::instance());
    // A second create on a device that exists is refused.
    EXPECT_EQ(create(0x0021B3BF), CO_E_ALREADYINITIALIZED);
}

TEST_F(VemoDevice, AFurtherSwapChainForAnotherWindowSharesTheDevice)
{
    // The fixture destroys just device_, so this one has to be destroyed in the test, before
    // TearDown counts the live objects.
    alignas(16) static vemo::cdevice other;
    HWND second = CreateWindowExW(0, u"vemo-test", u"second", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(other.create_swap_chain(second, 639u | (359u << 12), 0x100), E_INVALIDARG);  // no device yet
    ASSERT_EQ(create(0x0021B3BF), S_OK);
    uint32_t chains = 0;
    vemo::device_binding_t b{};
    // The current globals are read first so that setting them again changes nothing but the
    // counter pointer.
    vemo::get_globals(&b);
    b.swap_chain_count = &chains;
    vemo::set_globals(&b);
    const uint64_t clears = kp_d3d11_call_count(device_.context(), "ClearState");

    // Bit 25 of the size word asks for a depth buffer, so this chain gets a depth view of its own
    // though it shares the device and context.
    ASSERT_EQ(other.create_swap_chain(second, 639u | (359u << 12) | (1u << 25), 0x100 | (1u << 24)), S_OK);
    EXPECT_EQ(other.swap_chain_desc().BufferDesc.Width, 640u);
    EXPECT_EQ(other.swap_chain_desc().BufferDesc.Height, 360u);
    EXPECT_EQ(other.swap_chain_desc().OutputWindow, second);
    EXPECT_EQ(other.swap_chain_desc().SwapEffect, DXGI_SWAP_EFFECT_SEQUENTIAL);
    EXPECT_NE(other.swap_chain(), device_.swap_chain());
    EXPECT_NE(other.back_buffer_view(), nullptr);
    EXPECT_NE(other.depth_view(), nullptr);
    EXPECT_EQ(other.context(), device_.context());
    EXPECT_EQ(chains, 1u);
    EXPECT_EQ(vemo::device_binding().current, &device_);  // the globals keep the main device
    EXPECT_EQ(other.create_swap_chain(second, 639u | (359u << 12), 0x100), CO_E_ALREADYINITIALIZED);
    EXPECT_EQ(other.present(0), S_OK);

    // Destroyed while the counter is still bound, so that the drop from 1 to 0 can be seen.
    other.destroy();
    EXPECT_EQ(chains, 0u);
    EXPECT_EQ(kp_d3d11_call_count(device_.context(), "ClearState"), clears);  // the shared context is left alone
    EXPECT_NE(vemo::device_binding().device, nullptr);
    // chains is a local variable, so the globals have to let go of its address before the test
    // returns.
    b.swap_chain_count = nullptr;
    vemo::set_globals(&b);
    DestroyWindow(second);
}

TEST_F(VemoDevice, DepthFormatsAndTheirViews)
{
    // 640x480, B8G8R8A8 (bit 24), D32F S8X24 (code 2).
    ASSERT_EQ(create(639u | (479u << 12) | (1u << 24) | (2u << 25)), S_OK);
    EXPECT_EQ(device_.swap_chain_desc().BufferDesc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    ASSERT_NE(device_.depth_view(), nullptr);
    D3D11_DEPTH_STENCIL_VIEW_DESC v{};
    // The view is asked for its format because the texture behind it may be typeless, as the
    // resize test shows for depth code 1; the view has to name the typed format.
    device_.depth_view()->GetDesc(&v);
    EXPECT_EQ(v.Format, DXGI_FORMAT_D32_FLOAT_S8X24_UINT);
    EXPECT_EQ(device_.depth_format(), 0x06214994u);
}

TEST_F(VemoDevice, ModeSearchTakes5994WhenThereIsNo60)
{
    const DXGI_MODE_DESC only5994[] = {{960, 540, {60000, 1001}, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0},
                                       {1920, 1080, {60000, 1001}, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0}};
    // Has to come before create, which is where the modes are searched.
    kp_dxgi_set_display_modes(only5994, 2);
    // Full screen: the size must match as well.
    ASSERT_EQ(create(1919u | (1079u << 12), 0), S_OK);
    // 60000/1001 is about 59.94 Hz. The 960x540 entry comes first in the list with the same rate,
    // so the size is what rules it out, and the fraction is passed on unrounded.
    EXPECT_EQ(device_.swap_chain_desc().BufferDesc.RefreshRate.Numerator, 60000u);
    EXPECT_EQ(device_.swap_chain_desc().BufferDesc.RefreshRate.Denominator, 1001u);
    EXPECT_EQ(device_.swap_chain_desc().SwapEffect, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
}

TEST_F(VemoDevice, NoMatchingModeWhileWindowedFallsBackTo30Sequential)
{
    // The size fits the request, but 75 Hz is neither 60 nor 59.94, so the rate alone makes the
    // search fail.
    const DXGI_MODE_DESC only75[] = {{960, 540, {75, 1}, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0}};
    kp_dxgi_set_display_modes(only75, 1);
    ASSERT_EQ(create(0x0021B3BF), S_OK);
    EXPECT_EQ(device_.swap_chain_desc().BufferDesc.RefreshRate.Numerator, 30u);
    EXPECT_EQ(device_.swap_chain_desc().SwapEffect, DXGI_SWAP_EFFECT_SEQUENTIAL);
}

TEST_F(VemoDevice, FrameEndPresentsAndCountsTheFrame)
{
    ASSERT_EQ(create(0x0021B3BF), S_OK);
    // The totals are compared as differences, because the present count may already include frames
    // of earlier tests; the new device's own count starts at 0.
    const uint32_t before = qel::gs::get_frame_count();
    const uint64_t presents = kp_dxgi_present_count();
    device_.end_frame();
    device_.end_frame();
    EXPECT_EQ(qel::gs::get_frame_count(), before + 2);
    EXPECT_EQ(kp_dxgi_present_count(), presents + 2);
    EXPECT_EQ(device_.frame_count(), 2u);
}

TEST_F(VemoDevice, FrameEndKeepsOneSecondWindowsAndTheGpuTimerRing)
{
    ASSERT_EQ(create(0x0021B3BF), S_OK);
    qel::gs::frame_statistics_t& f = qel::gs::current_state()->frame_statistics;
    // Cleared so that the window count below starts from 0.
    f = {};
    for (int i = 0; i < 3; ++i) device_.end_frame();
    EXPECT_EQ(f.window_frames, 3u);
    EXPECT_NE(f.last_present, 0u);
    // A window older than a second closes with its frame count and opens the next.
    f.window_start = f.last_present - 1500000;
    // Times here are in microseconds, so the window looks 1.5 seconds old. The frame that closes
    // it is still counted in it, giving 3 + 1 = 4, and the next window starts at 0.
    device_.end_frame();
    EXPECT_EQ(f.last_window_frames, 4u);
    EXPECT_EQ(f.window_frames, 0u);
    EXPECT_GT(f.context_times[2], 1.0f);
    EXPECT_LT(f.context_times[2], 4.0f);

    // The ring of 32 timestamp pairs: a pair is read when it comes round again, 32 frames on.
    qel::gs::debug_table* d = qel::gs::current_debug();
    vemo::cquery_pool ring;
    // Each of the 32 pairs takes a start and an end timestamp, hence 64 queries.
    ASSERT_EQ(ring.create_timestamp(64), S_OK);
    d->timer_queries = &ring;
    d->timer_index = 0;
    d->timer_frequency = 1000000000;  // the stand-in's nanosecond timestamps
    // Pair k starts at the end of frame k - 1 and ends in frame k's end; pair 2 is read in
    // frame 33's end.
    for (int i = 0; i < 34; ++i) {
        // The check runs before the frame end, so at i = 31 the first pair has not been read yet
        // and the time is still 0.
        if (i < 32) {
            EXPECT_EQ(f.gpu_frame_us, 0u) << i;
        }
        device_.end_frame();
        // Sleeps between the ends of frames 1 and 2, which is the stretch pair 2 measures. The
        // loop stops at i = 33 so that this pair is the last one read.
        if (i == 1) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_GE(f.gpu_frame_us, 3000u);  // pair 2 spans the sleep
    EXPECT_LT(f.gpu_frame_us, 1000000u);
    // ring is local, so the debug table has to drop the pointer before the queries are released.
    d->timer_queries = nullptr;
    ring.release();
}

TEST_F(VemoDevice, BorderColours)
{
    ASSERT_EQ(create(0x0021B3BF), S_OK);
    float c[4];
    ASSERT_EQ(vemo::get_border_color(1, c), S_OK);
    EXPECT_EQ(c[3], 1.0f);
    ASSERT_EQ(vemo::get_border_color(2, c), S_OK);
    EXPECT_EQ(c[0], 1.0f);
    ASSERT_EQ(vemo::get_border_color(3, c), S_OK);
    // NaN is unequal to itself, so a plain comparison couldn't find it; entry 3 reads this way
    // until it is set.
    EXPECT_TRUE(std::isnan(c[0]));

    const float red[4] = {1, 0, 0, 1};
    EXPECT_EQ(vemo::set_border_color(2, red), E_INVALIDARG);  // fixed entries
    EXPECT_EQ(vemo::set_border_color(3, red), S_OK);
    EXPECT_EQ(vemo::set_border_color(256, red), E_INVALIDARG);
    ASSERT_EQ(vemo::get_border_color(3, c), S_OK);
    EXPECT_EQ(c[0], 1.0f);
    ASSERT_EQ(vemo::get_border_color(2, c), S_OK);
    // Red has 0 in green, so a 1 here shows that the refused write left entry 2 as it was.
    EXPECT_EQ(c[1], 1.0f);

    // Beyond the table nothing is read or written.
    float out[4] = {7, 7, 7, 7};
    EXPECT_EQ(vemo::get_border_color(256, out), E_INVALIDARG);
    EXPECT_EQ(out[0], 7.0f);
}

TEST_F(VemoDevice, ResizeAndFullScreenRemakeTheViews)
{
    ASSERT_EQ(create(0x0021B3BF | (1u << 25)), S_OK);
    // A width of 0 is raised to 1, while the height is taken as given.
    ASSERT_EQ(device_.resize(0, 300, 0), S_OK);
    EXPECT_EQ(device_.swap_chain_desc().BufferDesc.Width, 1u);
    EXPECT_EQ(device_.swap_chain_desc().BufferDesc.Height, 300u);
    ASSERT_NE(device_.depth_view(), nullptr);
    // GetResource adds a reference, which has to be released or the count of live objects in
    // TearDown would be off.
    ID3D11Resource* depth = nullptr;
    device_.depth_view()->GetResource(&depth);
    D3D11_TEXTURE2D_DESC d{};
    static_cast<ID3D11Texture2D*>(depth)->GetDesc(&d);
    depth->Release();
    // The depth buffer has to follow the new size, since it is bound together with the back
    // buffer.
    EXPECT_EQ(d.Height, 300u);
    EXPECT_EQ(d.Format, DXGI_FORMAT_R24G8_TYPELESS);

    EXPECT_FALSE(vemo::get_fullscreen());
    ASSERT_EQ(device_.toggle_fullscreen(), S_OK);
    // The toggle went through the device object and the query through the globals; both have to
    // see the same swap chain.
    EXPECT_TRUE(vemo::get_fullscreen());
    ASSERT_EQ(vemo::set_fullscreen(false), S_OK);
    EXPECT_FALSE(vemo::get_fullscreen());
    DXGI_OUTPUT_DESC out{};
    ASSERT_EQ(vemo::get_output_desc(&out), S_OK);
    EXPECT_EQ(out.AttachedToDesktop, 1);
}

TEST_F(VemoDevice, GammaNeedsFullScreen)
{
    ASSERT_EQ(create(0x0021B3BF), S_OK);
    // DXGI offers gamma control in full screen only, so the windowed device refuses it.
    EXPECT_EQ(vemo::set_gamma(1.2f), E_ABORT);
    // Switched on the swap chain directly, past vemo::set_fullscreen, and set_gamma still has to
    // work.
    ASSERT_EQ(device_.swap_chain()->SetFullscreenState(1, nullptr), S_OK);
    EXPECT_EQ(vemo::set_gamma(1.2f), S_OK);
}

}  // namespace
