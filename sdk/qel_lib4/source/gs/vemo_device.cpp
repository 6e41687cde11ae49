// The device layer: device globals, device creation with its window and swap chain, the
// frame end, border colours, clear values and gamma.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "gs/qel_gs_context.h"
#include "gs/qel_gs_debug.h"
#include "gs/qel_gs_state.h"
#include "gs/vemo_query.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_thread.h"

namespace vemo {

namespace {

// The one copy of the device globals in this module. cdevice::create and destroy fill and clear
// its device pointers, set_globals replaces all of it, and the rest of the device layer reads it
// through device_binding.
device_binding_t g_binding{};
// Used by end_frame when there is no state record; set_sync_interval keeps it up to date in either
// case.
uint32_t g_sync_interval = 1;


// The monotonic clock does not jump when the wall clock is set, which the pacing loop in end_frame
// relies on. 2 s and 5,000,000 ns give 2,005,000.
uint64_t now_us()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000ull + uint64_t(t.tv_nsec) / 1000;
}

// Nulling the pointer makes a repeated release harmless, so destroy can run on a partly built
// device.
template <class T>
void release(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// The SDK's packed format word of a DXGI colour format, and the words of the depth codes.
constexpr uint32_t kColorWords[2] = {0x8110CD9C, 0x8110ED57};                         // R8G8B8A8, B8G8R8A8
// The index is the depth code from bits 25 to 27 of a size_format word. resize looks the code up
// again from the stored word, so the entries have to stay distinct.
constexpr uint32_t kDepthWords[5] = {0, 0x0612162D, 0x06214994, 0x021093A8, 0x0208DAB7};  // none, D24S8, D32FS8, D32F, D16

// Indexed by bit 24 of size_format, so the order must stay in step with kColorWords.
const DXGI_FORMAT kColorFormats[2] = {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM};

}  // namespace

// Without a debugger this does nothing and execution goes on, so callers still have to return or
// handle the bad case themselves.
void debug_break()
{
    if (IsDebuggerPresent()) DebugBreak();
}

// This implementation hands out no memory, so whoever calls it has to cope with null.
void* cdevice_allocator::allocate(uint64_t, uint64_t, uint64_t)
{
    debug_break();
    return nullptr;
}

void cdevice_allocator::free(void*, uint64_t, uint64_t) { debug_break(); }

cdevice_allocator::~cdevice_allocator() = default;

void get_globals(device_binding_t* binding)
{
    if (!binding) {
        debug_break();
        return;
    }
    *binding = g_binding;
}

// Overwrites the whole set, pointers included, without taking references on the objects behind
// them.
void set_globals(const device_binding_t* binding)
{
    if (!binding) {
        debug_break();
        return;
    }
    g_binding = *binding;
}

// Returns the live globals, so a reference that is kept shows later changes; get_globals makes a
// copy instead.
const device_binding_t& device_binding() { return g_binding; }

// Takes the first top-level window created with the executable's instance handle. If there is none
// it falls back to the foreground window, which may belong to another process or be null.
HWND find_host_window()
{
    struct search_t {
        HINSTANCE instance;
        HWND found;
    } search{GetModuleHandleW(nullptr), nullptr};
    EnumWindows(
        [](HWND window, LPARAM value) -> BOOL {
            auto* s = reinterpret_cast<search_t*>(value);
            if (reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) != s->instance) return 1;
            s->found = window;
            // Returning 0 ends the enumeration, so the first match is kept.
            return 0;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found ? search.found : GetForegroundWindow();
}

// Picks an output and looks for a mode of about 60 Hz on it. The return value tells whether such a
// mode was found, and refresh is written just in that case. origin and adapter_desc_ are filled as
// soon as an output exists, even when no mode matches.
bool cdevice::choose_output(uint32_t width, uint32_t height, uint32_t format, bool windowed, uint32_t preferred,
                            DXGI_RATIONAL* refresh, RECT* origin)
{
    IDXGIFactory1* factory = nullptr;
    if (CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)) != S_OK) return false;
    if (!factory->IsCurrent()) {
        factory->Release();
        return false;
    }
    // Every output attached to the desktop, with the adapter it belongs to.
    struct found_t {
        IDXGIAdapter1* adapter;
        IDXGIOutput* output;
    };
    // The two loops below stop at 4 adapters and 16 outputs each, which is the size of this array.
    found_t outputs[4 * 16];
    uint32_t count = 0;
    for (UINT a = 0; a < 4; ++a) {
        IDXGIAdapter1* adapter = nullptr;
        if (factory->EnumAdapters1(a, &adapter) != S_OK) break;
        for (UINT o = 0; o < 16; ++o) {
            IDXGIOutput* output = nullptr;
            if (adapter->EnumOutputs(o, &output) != S_OK) break;
            DXGI_OUTPUT_DESC desc{};
            if (output->GetDesc(&desc) == S_OK && desc.AttachedToDesktop) {
                // Each stored output carries its own adapter reference, so the enumeration's
                // reference can be dropped after the inner loop and the clean-up can release the
                // entries in pairs.
                adapter->AddRef();
                outputs[count++] = found_t{adapter, output};
            } else {
                output->Release();
            }
        }
        adapter->Release();
    }
    bool matched = false;
    if (count) {
        // A preferred index past the end selects the last output: 3 with two outputs gives index
        // 1. count is at least 1 here, so the subtraction cannot wrap.
        const found_t& pick = outputs[preferred < count ? preferred : count - 1];
        DXGI_MODE_DESC modes[128];
        UINT n = 128;
        if (pick.output->GetDisplayModeList(DXGI_FORMAT(format), 0, &n, modes) < 0 && n == 0) n = 0;
        // First pass 60 Hz, second pass 59.94 Hz; the size must match unless windowed.
        const double wanted[2] = {60.0, 60000.0 / 1001.0};
        // The whole mode list is searched for 60 Hz before 59.94 Hz is tried, so an exact 60 Hz
        // mode wins wherever it stands in the list.
        for (double hz : wanted) {
            for (UINT i = 0; i < n && !matched; ++i) {
                const DXGI_MODE_DESC& m = modes[i];
                if (!m.RefreshRate.Denominator) continue;
                const double rate = double(m.RefreshRate.Numerator) / double(m.RefreshRate.Denominator);
                // The two rates are about 0.06 apart, so a tolerance of 0.001 keeps them separate
                // while absorbing rounding of the fraction.
                if (std::fabs(rate - hz) > 0.001) continue;
                if (!windowed && (m.Width != width || m.Height != height)) continue;
                *refresh = m.RefreshRate;
                matched = true;
            }
            if (matched) break;
        }
        DXGI_OUTPUT_DESC desc{};
        pick.output->GetDesc(&desc);
        *origin = desc.DesktopCoordinates;
        pick.adapter->GetDesc1(&adapter_desc_);
    }
    for (uint32_t i = 0; i < count; ++i) {
        outputs[i].output->Release();
        outputs[i].adapter->Release();
    }
    factory->Release();
    return matched;
}

// Builds everything that depends on the back buffer's size: its view, the optional depth buffer,
// their descriptions and the event query. It reads the size from chain_desc_ and overwrites its
// pointers without releasing them, so resize releases the old objects first. After a failure the
// objects made so far stay in the members.
HRESULT cdevice::create_views(uint32_t depth_code)
{
    ID3D11Device* device = g_binding.device;
    ID3D11Texture2D* back = nullptr;
    HRESULT r = swap_chain_->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back));
    if (r != S_OK) return r;
    r = device->CreateRenderTargetView(back, nullptr, &back_rtv_);
    // The view keeps the texture alive by itself. A reference left over here would make a later
    // ResizeBuffers fail.
    back->Release();
    if (r != S_OK) return r;
    const uint32_t width = chain_desc_.BufferDesc.Width;
    const uint32_t height = chain_desc_.BufferDesc.Height;
    // Width and height are stored minus one, as width_of and height_of expect: 1920 by 1080
    // becomes 1919 | 1079 << 14.
    back_desc_ = target_desc_t{(width - 1) | (height - 1) << 14, color_format_, 1, 1, 1.0f, 0};
    if (depth_code) {
        // The depth texture in its typeless format, viewed in the depth format.
        const uint32_t word = kDepthWords[depth_code];
        // Bits 7 to 13 of the word are the typeless format and bits 0 to 6 the view format. For
        // the D24S8 word these are 44, R24G8_TYPELESS, and 45, D24_UNORM_S8_UINT.
        D3D11_TEXTURE2D_DESC d{width, height, 1, 1, DXGI_FORMAT((word >> 7) & 0x7F), {1, 0}, D3D11_USAGE_DEFAULT,
                               D3D11_BIND_DEPTH_STENCIL, 0, 0};
        r = device->CreateTexture2D(&d, nullptr, &depth_texture_);
        if (r != S_OK) return r;
        D3D11_DEPTH_STENCIL_VIEW_DESC v{};
        v.Format = DXGI_FORMAT(word & 0x7F);
        v.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
        r = device->CreateDepthStencilView(depth_texture_, &v, &depth_dsv_);
        if (r != S_OK) return r;
        depth_desc_ = target_desc_t{(width - 1) | (height - 1) << 14, word, 1, 1, 1.0f, 0};
    }
    // wait_idle uses this query and returns at once without it, so nothing can wait for the GPU
    // before this point.
    const D3D11_QUERY_DESC q{D3D11_QUERY_EVENT, 0};
    return device->CreateQuery(&q, &event_query_);
}

// Finds the GPU timestamp frequency by running a disjoint query around real work and presents. It
// needs the back-buffer view and the event query, so create_views must have succeeded.
// timer_frequency_ stays 0 when no usable answer arrives.
void cdevice::measure_timer()
{
    ID3D11Device* device = g_binding.device;
    ID3D11Query* disjoint = nullptr;
    const D3D11_QUERY_DESC q{D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
    if (device->CreateQuery(&q, &disjoint) != S_OK) return;
    const float black[4] = {0, 0, 0, 0};
    // One group is normally enough; a further one runs when the previous group got no result
    // within its polls.
    for (int group = 0; group < 20 && !timer_frequency_; ++group) {
        context_->Begin(disjoint);
        for (int frame = 0; frame < 4; ++frame) {
            context_->ClearRenderTargetView(back_rtv_, black);
            // The query covers just the first clear of a group; the remaining presents push the
            // work through.
            if (frame == 0) context_->End(disjoint);
            swap_chain_->Present(0, 0);
            wait_idle();
        }
        D3D11_QUERY_DATA_TIMESTAMP_DISJOINT data{};
        // Twenty polls of 16 ms limit the wait for one group to roughly a third of a second.
        for (int poll = 0; poll < 20; ++poll) {
            if (context_->GetData(disjoint, &data, sizeof data, 0) == S_OK) {
                // A disjoint interval means the counter was disturbed, so its frequency is not
                // stored.
                if (!data.Disjoint) timer_frequency_ = data.Frequency;
                break;
            }
            Sleep(16);
        }
        if (data.Frequency && data.Disjoint) break;
    }
    disjoint->Release();
}

// Creates the device, immediate context and swap chain, then the views, and afterwards publishes
// this object in the globals. Null params select the defaults. Later steps build on earlier ones:
// create_views reads g_binding.device, measure_timer needs the views, and the context's record is
// filled from the depth view.
HRESULT cdevice::create(const create_params_t* params, allocator_t* allocator)
{
    if (swap_chain_ || context_) {
        debug_break();
        return CO_E_ALREADYINITIALIZED;
    }
    timer_frequency_ = 0;
    present_slot_ = 0;
    // With these words the default is a windowed 960x540 chain in R8G8B8A8 with a D24S8 depth
    // buffer.
    const create_params_t defaults{(959u) | (539u << 12) | (1u << 25), 0x100, nullptr, 0, 60, 1, 0};
    const create_params_t p = params ? *params : defaults;
    // Width and height are stored minus one in 12 bits each, so they range from 1 to 4096: 959
    // means 960.
    const uint32_t width = (p.size_format & 0xFFF) + 1;
    const uint32_t height = ((p.size_format >> 12) & 0xFFF) + 1;
    const uint32_t color = (p.size_format >> 24) & 1;
    const uint32_t depth_code = (p.size_format >> 25) & 7;
    // The three-bit field can hold 5 to 7, which would read past the end of kDepthWords.
    if (depth_code > 4) {
        debug_break();
        return E_INVALIDARG;
    }
    const bool windowed = (p.flags & 0x100) != 0;
    window_.window = p.window ? p.window : find_host_window();
    // A null allocator keeps the one already in the globals.
    if (allocator) g_binding.allocator = allocator;
    flags_ = p.flags;
    color_format_ = kColorWords[color];
    depth_format_ = kDepthWords[depth_code];

    DXGI_RATIONAL refresh{p.refresh_numerator, p.refresh_denominator};
    DXGI_SWAP_EFFECT effect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    // Without bit 25 the output is chosen here and the window is fitted to it. With the bit, the
    // window and the requested refresh rate are taken as given.
    if (!(p.flags & (1u << 25))) {
        RECT origin{};
        const bool matched = choose_output(width, height, kColorFormats[color], windowed, p.output, &refresh, &origin);
        // The client area becomes width x height: resized when windowed, moved to the output when full screen.
        if (window_.window) {
            const DWORD style = DWORD(GetWindowLongPtrW(window_.window, GWL_STYLE));
            const DWORD ex_style = DWORD(GetWindowLongPtrW(window_.window, GWL_EXSTYLE));
            RECT r{0, 0, LONG(width), LONG(height)};
            // The client rectangle grows by frame and menu, so r.right - r.left is the outer width
            // that SetWindowPos expects.
            AdjustWindowRectEx(&r, style, GetMenu(window_.window) != nullptr, ex_style);
            if (windowed)
                SetWindowPos(window_.window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            else
                SetWindowPos(window_.window, nullptr, origin.left, origin.top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (!matched && windowed) {
            // The fallback rate of 30 Hz also reaches end_frame: refresh_ is then below 59, so
            // frames are paced by the clock there.
            refresh = DXGI_RATIONAL{30, 1};
            effect = DXGI_SWAP_EFFECT_SEQUENTIAL;
        }
    }
    if (effect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL) {
        // The flip model needs version 6.2 or later; the check fails on anything older and the
        // blit-model effect is used instead.
        OSVERSIONINFOEXW version{};
        version.dwOSVersionInfoSize = sizeof version;
        version.dwMajorVersion = 6;
        version.dwMinorVersion = 2;
        uint64_t mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
        mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
        mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
        if (!VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask))
            effect = DXGI_SWAP_EFFECT_SEQUENTIAL;
    }
    // Bit 24 forces the blit model whatever was chosen above.
    if (p.flags & (1u << 24)) effect = DXGI_SWAP_EFFECT_SEQUENTIAL;

    chain_desc_ = DXGI_SWAP_CHAIN_DESC{};
    chain_desc_.BufferDesc = DXGI_MODE_DESC{width, height, refresh, kColorFormats[color], 0, 0};
    chain_desc_.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    chain_desc_.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    chain_desc_.BufferCount = 3;
    chain_desc_.OutputWindow = window_.window;
    chain_desc_.Windowed = windowed ? 1 : 0;
    chain_desc_.SwapEffect = effect;
    // ResizeBuffers in resize passes the same flag, so the two places have to be changed together.
    chain_desc_.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;

    // With bit 25 the given adapter, enumerated from a new factory.
    IDXGIAdapter1* adapter = nullptr;
    if (p.flags & (1u << 25)) {
        IDXGIFactory1* factory = nullptr;
        if (CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)) == S_OK) {
            // The adapter keeps its own reference after the factory is released; it is given back
            // once the device exists or creation has failed.
            if (factory->EnumAdapters1(p.adapter, &adapter) == S_OK) adapter->GetDesc1(&adapter_desc_);
            factory->Release();
        }
    }
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    D3D_FEATURE_LEVEL obtained{};
    ID3D11Device* device = nullptr;
    HRESULT r = E_FAIL;
    // The rate is tried as it is, then as the same ratio with both parts scaled, 60/1 becoming
    // 60000/1000, and finally as 0/0, which leaves the choice to DXGI.
    const DXGI_RATIONAL tries[3] = {refresh, {refresh.Numerator * 1000, refresh.Denominator * 1000}, {0, 0}};
    for (const DXGI_RATIONAL& rate : tries) {
        chain_desc_.BufferDesc.RefreshRate = rate;
        // Direct3D rejects an explicit adapter combined with the hardware driver type, hence
        // UNKNOWN in that case. The low six bits of the flags go through as device creation flags.
        r = D3D11CreateDeviceAndSwapChain(adapter, adapter ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                          p.flags & 0x3F, &level, 1, D3D11_SDK_VERSION, &chain_desc_, &swap_chain_,
                                          &device, &obtained, &context_);
        if (r == S_OK) break;
    }
    release(adapter);
    if (r != S_OK) return r;
    if (obtained < D3D_FEATURE_LEVEL_11_0) {
        debug_break();
        release(context_);
        release(swap_chain_);
        device->Release();
        return E_FAIL;
    }
    feature_level_ = obtained;
    // end_frame decides from this rate whether DXGI or the clock paces the frames. A 0/0 rate
    // counts as 0 there.
    refresh_ = chain_desc_.BufferDesc.RefreshRate;
    buffer_count_ = uint8_t(chain_desc_.BufferCount);
    swap_effect_ = uint8_t(effect);
    // Has to be set before create_views and measure_timer, which take the device from the globals.
    g_binding.device = device;

    D3D11_FEATURE_DATA_THREADING threading{};
    device->CheckFeatureSupport(D3D11_FEATURE_THREADING, &threading, sizeof threading);
    // Bit 0 records that the driver supports command lists natively.
    g_binding.capabilities = threading.DriverCommandLists ? 1 : 0;

    association_ = (p.flags >> 16) & 7;
    IDXGIFactory1* factory = nullptr;
    if (CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)) == S_OK) {
        factory->MakeWindowAssociation(window_.window, association_);
        factory->Release();
    }
    ID3D11InfoQueue* queue = nullptr;
    // The info queue exists when the debug layer is active; otherwise the query fails and the
    // filter is skipped.
    if (device->QueryInterface(IID_ID3D11InfoQueue, reinterpret_cast<void**>(&queue)) == S_OK) {
        D3D11_MESSAGE_ID hidden[1] = {410};
        D3D11_INFO_QUEUE_FILTER filter{};
        filter.DenyList.NumIDs = 1;
        filter.DenyList.pIDList = hidden;
        queue->AddStorageFilterEntries(&filter);
        queue->Release();
    }

    if (create_views(depth_code) != S_OK) {
        debug_break();
        return E_FAIL;
    }
    // The first three border colours are fixed: transparent black, opaque black and opaque white.
    // set_border_color refuses these indices.
    border_colors_[0][0] = border_colors_[0][1] = border_colors_[0][2] = border_colors_[0][3] = 0.0f;
    border_colors_[1][0] = border_colors_[1][1] = border_colors_[1][2] = 0.0f;
    border_colors_[1][3] = 1.0f;
    for (int c = 0; c < 4; ++c) border_colors_[2][c] = 1.0f;
    // The remaining slots hold NaN until set_border_color writes them, so reading an unset slot
    // yields NaN.
    for (uint32_t i = 3; i < kBorderColorCount; ++i)
        for (int c = 0; c < 4; ++c) border_colors_[i][c] = std::numeric_limits<float>::quiet_NaN();
    measure_timer();

    // Published after the views exist, so code that goes through g_binding.current finds a device
    // that can be bound and cleared.
    g_binding.current = this;
    g_binding.main = this;
    const float default_clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    set_clear_color(default_clear);
    // resize compares the window with these styles and puts them back if they have changed.
    window_.style = uint32_t(GetWindowLongPtrW(window_.window, GWL_STYLE));
    window_.ex_style = uint32_t(GetWindowLongPtrW(window_.window, GWL_EXSTYLE));
    window_.client_width = chain_desc_.BufferDesc.Width;
    window_.client_height = chain_desc_.BufferDesc.Height;
    frame_count_ = 0;
    // This value stays if DXGI cannot be asked. present counts its slots modulo this number.
    max_latency_ = 3;
    IDXGIDevice1* dxgi = nullptr;
    if (device->QueryInterface(IID_IDXGIDevice1, reinterpret_cast<void**>(&dxgi)) == S_OK) {
        UINT latency = 0;
        if (dxgi->GetMaximumFrameLatency(&latency) == S_OK) max_latency_ = latency;
        dxgi->Release();
    }
    // The target record of the immediate context, emptied before each of three presents.
    if (!targets_ && g_binding.allocator)
        targets_ = static_cast<context_targets_t*>(g_binding.allocator->allocate(sizeof(context_targets_t), 16, 0));
    // Stores the pointer in the form get_targets reads. Without an allocator there is no record,
    // and the clear_bound functions find nothing on this context.
    if (targets_) context_->SetPrivateData(kTargetsGuid, sizeof targets_, &targets_);
    for (int i = 0; i < 3; ++i) {
        if (targets_)
            init_targets(targets_, depth_dsv_, clear_depth_, chain_desc_.BufferDesc.Width, chain_desc_.BufferDesc.Height);
        swap_chain_->Present(0, 0);
    }
    // The sizes go into the state record just when the device embedded in it is this object.
    if (qel::gs::shared_state* state = qel::gs::current_state(); state && &state->device == this) {
        state->back_buffer_width = chain_desc_.BufferDesc.Width;
        state->back_buffer_height = chain_desc_.BufferDesc.Height;
    }
    // Gives the first end_frame a time to measure its pacing from.
    last_present_us_ = now_us();
    return S_OK;
}

namespace {
// Marks the device object of an additional swap chain in its flags word.
constexpr uint32_t kAdditionalChain = 1u << 31;
}  // namespace

// Adds a swap chain for another window on the existing device. It shares the immediate context,
// takes the refresh rate and latency from the main device if there is one, and leaves
// g_binding.current and g_binding.main as they are. The object must be fresh or destroyed.
HRESULT cdevice::create_swap_chain(HWND window, uint32_t size_format, uint32_t flags)
{
    ID3D11Device* device = g_binding.device;
    const uint32_t depth_code = (size_format >> 25) & 7;
    if (!device || !window || depth_code > 4) {
        debug_break();
        return E_INVALIDARG;
    }
    if (swap_chain_ || context_) {
        debug_break();
        return CO_E_ALREADYINITIALIZED;
    }
    const uint32_t color = (size_format >> 24) & 1;
    // Bit 31 is set here whatever the caller passed; destroy uses it to leave the shared context's
    // state alone.
    flags_ = (flags & ~kAdditionalChain) | kAdditionalChain;
    color_format_ = kColorWords[color];
    depth_format_ = kDepthWords[depth_code];
    const cdevice* main = g_binding.main;
    chain_desc_ = DXGI_SWAP_CHAIN_DESC{};
    chain_desc_.BufferDesc = DXGI_MODE_DESC{(size_format & 0xFFF) + 1, ((size_format >> 12) & 0xFFF) + 1,
                                            main ? main->refresh_ : DXGI_RATIONAL{60, 1}, kColorFormats[color], 0, 0};
    chain_desc_.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    chain_desc_.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    chain_desc_.BufferCount = 3;
    chain_desc_.OutputWindow = window;
    chain_desc_.Windowed = (flags & 0x100) ? 1 : 0;
    chain_desc_.SwapEffect = (flags & (1u << 24)) ? DXGI_SWAP_EFFECT_SEQUENTIAL : DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    chain_desc_.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    IDXGIFactory1* factory = nullptr;
    HRESULT r = CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory));
    if (r != S_OK) return r;
    r = factory->CreateSwapChain(device, &chain_desc_, &swap_chain_);
    factory->Release();
    if (r != S_OK) return r;
    // This adds a reference to the shared context, which destroy gives back for this object.
    device->GetImmediateContext(&context_);
    if ((r = create_views(depth_code)) != S_OK) {
        destroy();
        return r;
    }
    refresh_ = chain_desc_.BufferDesc.RefreshRate;
    buffer_count_ = uint8_t(chain_desc_.BufferCount);
    swap_effect_ = uint8_t(chain_desc_.SwapEffect);
    present_slot_ = 0;
    max_latency_ = main ? main->max_latency_ : 3;
    window_.window = window;
    window_.client_width = chain_desc_.BufferDesc.Width;
    window_.client_height = chain_desc_.BufferDesc.Height;
    const float default_clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    set_clear_color(default_clear);
    if (g_binding.swap_chain_count) ++*g_binding.swap_chain_count;
    return S_OK;
}

// Presents once and advances present_slot_. DXGI accepts sync intervals from 0 to 4.
HRESULT cdevice::present(uint32_t sync_interval)
{
    if (!swap_chain_ || sync_interval > 4) {
        debug_break();
        return E_INVALIDARG;
    }
    const HRESULT r = swap_chain_->Present(sync_interval, 0);
    // With a latency of 3 the slot runs 0, 1, 2, 0. A latency of 0 counts as 1 to avoid a division
    // by zero. The slot advances even when Present fails.
    present_slot_ = (present_slot_ + 1) % (max_latency_ ? max_latency_ : 1);
    return r;
}

namespace {

// The GPU timer ring of the debug table: 32 pairs of timestamps, a frame's start and end.
constexpr uint32_t kTimerPairs = 32;
constexpr uint64_t kStatisticsWindowUs = 1000000;

// Frame statistics of the state record: one-second windows of frames and draws, and the
// immediate context's counters of the last frame (counts: draws, vertex- and index-buffer
// binds, shader binds of the six stages, target bindings, constant-buffer binds, uniform
// uploads, upload discards; values: primitives and the texture binds of the six stages;
// times: GPU frame ms, frame-to-frame ms, frames per second of the last window, uniform and
// upload KiB).
void frame_statistics_update(qel::gs::frame_statistics_t& f, qel::cgs_device_context* context, uint64_t now)
{
    // Zero stands for a window that has not been started, so the first call opens it.
    if (f.window_start == 0) f.window_start = now;
    // The first frame has no predecessor and reports 0 instead of the time since the clock's
    // origin.
    const uint64_t frame_us = f.last_present ? now - f.last_present : 0;
    f.last_present = now;
    ++f.window_frames;
    if (context) {
        // The immediate context's counters of this frame are copied, then cleared.
        const auto& c = context->stats;
        f.last_frame_counter = c.draws;
        f.context_counter += c.draws;
        uint32_t* counts = f.context_counts;
        counts[0] = c.draws;
        counts[1] = c.vb_binds;
        counts[2] = c.ib_binds;
        for (int i = 0; i < 6; ++i) counts[3 + i] = c.shader_binds[i];
        counts[9] = c.target_bindings;
        counts[10] = c.cb_binds;
        counts[11] = c.uniform_uploads;
        counts[12] = c.upload_discards;
        f.context_values[0] = float(c.primitive_count);
        for (int i = 0; i < 6; ++i) f.context_values[1 + i] = float(c.texture_binds[i]);
        f.context_times[3] = float(c.uniform_bytes) / 1024.0f;
        f.context_times[4] = float(c.upload_bytes) / 1024.0f;
        context->stats = {};
    }
    f.context_times[1] = float(frame_us) / 1000.0f;
    const uint64_t spent = now - f.window_start;
    // The window closes at the first frame that reaches one second, so it usually runs slightly
    // longer.
    if (spent >= kStatisticsWindowUs) {
        f.last_window_frames = f.window_frames;
        f.last_window_counter = f.context_counter;
        // Dividing by the measured time instead of one second keeps the rate right: 61 frames in
        // 1,010,000 us give about 60.4.
        f.context_times[2] = float(double(f.window_frames) * 1e6 / double(spent));
        f.window_frames = 0;
        f.context_counter = 0;
        f.window_start = now;
    }
}

// Closes the current frame's pair and reads the oldest one. Results are therefore 31 frames old,
// which gives the GPU time to finish them. f may be null, in which case the time is dropped.
void gpu_timer_end(qel::gs::debug_table* d, qel::gs::frame_statistics_t* f)
{
    auto* ring = static_cast<cquery_pool*>(d->timer_queries);
    if (!ring || ring->count < 2 * kTimerPairs || !g_binding.current) return;
    ID3D11DeviceContext* context = g_binding.current->context();
    const uint32_t i = d->timer_index % kTimerPairs;
    // This frame's pair gets its end when its start was given.
    if (ring->entries[2 * i].state != cquery_pool::kIdle) ring->end_fresh(context, 2 * i + 1, 2);
    // The oldest pair, about to be reused, gives the GPU frame time once both ends are there.
    const uint32_t o = (i + 1) % kTimerPairs;
    // In the first frames, before the ring has gone round, this pair has no end yet.
    if (ring->entries[2 * o + 1].state == cquery_pool::kIdle) return;
    const uint64_t start = ring->result64(2 * o);
    const uint64_t end = ring->result64(2 * o + 1);
    // All bits set is treated as no result, and an end before its start cannot be a duration; the
    // previous time then stays in place.
    if (start == ~uint64_t(0) || end == ~uint64_t(0) || end < start) return;
    // An unknown frequency of 0 becomes 1 so that the division stays defined.
    const uint64_t frequency = d->timer_frequency < 2 ? 1 : d->timer_frequency;
    // At 25,000,000 ticks per second, 400,000 ticks are 16,000 us, stored below as 16 ms.
    const uint64_t us = uint64_t(double(end - start) * 1000000.0 / double(frequency));
    if (f) {
        // The limit is applied before narrowing, so a huge value saturates instead of wrapping.
        f->gpu_frame_us = uint32_t(std::min<uint64_t>(us, 0xFFFFFFFFu));
        f->context_times[0] = float(us) / 1000.0f;
    }
}

// Moves to the next pair and writes its start stamp. gpu_timer_end must have read that pair
// before, because its old result is lost here.
void gpu_timer_begin(qel::gs::debug_table* d)
{
    auto* ring = static_cast<cquery_pool*>(d->timer_queries);
    if (!ring || ring->count < 2 * kTimerPairs || !g_binding.current) return;
    d->timer_index = (d->timer_index + 1) % kTimerPairs;
    // The end of the previous round is marked idle first, so it cannot be paired with the new
    // start.
    ring->entries[2 * d->timer_index + 1].state = cquery_pool::kIdle;
    ring->end_fresh(g_binding.current->context(), 2 * d->timer_index, 2);
}

}  // namespace

// Finishes a frame in a fixed order: queued debug text, statistics, the GPU timer's end, the
// present with its pacing, the collection of query results, and the start of the next GPU timing.
// Both the state record and the debug table may be missing; their steps are then skipped.
void cdevice::end_frame()
{
    qel::gs::shared_state* state = qel::gs::current_state();
    qel::gs::debug_table* debug = qel::gs::current_debug();
    // Debug text still queued is drawn over the back buffer.
    if (state && state->debug_text_count && state->immediate_context && context_) {
        // This goes through ClearState, so whatever the application had bound on the immediate
        // context is gone after a frame with debug text.
        set_render_target(context_, back_buffer(), back_buffer());
        qel::gs::dbg_print_flush();
    }
    const uint64_t now = now_us();
    if (state) frame_statistics_update(state->frame_statistics, static_cast<qel::cgs_device_context*>(state->immediate_context), now);
    // Runs before the present, so time spent waiting for the display does not fall between the two
    // stamps.
    if (debug) gpu_timer_end(debug, state ? &state->frame_statistics : nullptr);
    const uint32_t n = state ? state->present_interval : g_sync_interval;
    // The sync interval and pacing of the present.
    const uint64_t period_us = 16666;
    // A zero denominator gives rate 0 and thereby selects pacing by the clock.
    const double rate = refresh_.Denominator ? double(refresh_.Numerator) / double(refresh_.Denominator) : 0.0;
    // Presents without waiting for the display, then yields until n periods have passed since the
    // last present: n = 2 waits for more than 33,332 us. With n = 0 there is no wait.
    const auto pace = [&] {
        present(0);
        if (n) {
            while (now_us() - last_present_us_ <= n * period_us) qel::sl::thread_yield();
        }
    };
    // Bit 25 leaves all timing to DXGI.
    if (flags_ & (1u << 25)) {
        present(n);
    } else if (rate >= 59.0) {
        // The flip model uses DXGI's own interval. With the blit model and n = 1, a frame that is
        // already a full period late is presented at once instead of waiting for another refresh.
        if (swap_effect_ == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL) present(n);
        else if (n == 1) present(now_us() - last_present_us_ >= period_us ? 0 : 1);
        else pace();
    } else {
        pace();
    }
    // Taken after the pacing wait, so the next frame is measured from the moment this one was
    // done.
    last_present_us_ = now_us();
    if (state) {
        // The registered occlusion queries collect what the GPU has finished.
        state->occlusion_query_lock.lock();
        auto** queries = static_cast<qel::cgs_occlusion_query**>(state->occlusion_query_list.entries);
        for (uint32_t i = 0; i < state->occlusion_query_list.count; ++i) queries[i]->poll();
        state->occlusion_query_lock.unlock();
        qel::gs::deferred_release_flush();
    }
    if (debug) gpu_timer_begin(debug);
    ++frame_count_;
    // The increment is atomic but relaxed: other threads can read the number, yet it does not
    // order any other data.
    if (state) __atomic_add_fetch(&state->frame_counter, 1, __ATOMIC_RELAXED);
}

// Stores the value without clearing anything. A binding made earlier keeps the copy in its record,
// so the new colour takes effect with the next binding or with clear_target on the back buffer.
HRESULT cdevice::set_clear_color(const float color[4])
{
    if (!color) {
        debug_break();
        return E_INVALIDARG;
    }
    std::memcpy(clear_color_, color, sizeof clear_color_);
    return S_OK;
}

void cdevice::get_clear_color(float color[4]) const
{
    if (color) std::memcpy(color, clear_color_, sizeof clear_color_);
}

HRESULT cdevice::set_clear_depth(float depth)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected as
    // well.
    if (!(depth >= 0.0f && depth <= 1.0f)) {
        debug_break();
        return E_INVALIDARG;
    }
    clear_depth_ = depth;
    return S_OK;
}

// Resizes the chain's buffers and rebuilds everything made from them. Views of the old back buffer
// or depth buffer that were obtained earlier are invalid afterwards and must be fetched again.
HRESULT cdevice::resize(uint32_t width, uint32_t height, uint32_t flags)
{
    if (!swap_chain_) {
        debug_break();
        return E_INVALIDARG;
    }
    // A zero size, as a minimised window reports, becomes 1.
    width = width < 2 ? 1 : width;
    height = height < 2 ? 1 : height;
    qel::gs::shared_state* state = qel::gs::current_state();
    const uint32_t old_flags = state ? state->resize_word : 0;
    // Nothing happens when size and flags are all unchanged. Without a state record the old flags
    // count as 0.
    if (width == chain_desc_.BufferDesc.Width && height == chain_desc_.BufferDesc.Height && flags == old_flags)
        return S_OK;
    // The window keeps the style it was created with.
    if (window_.window && (uint32_t(GetWindowLongPtrW(window_.window, GWL_STYLE)) != window_.style ||
                           uint32_t(GetWindowLongPtrW(window_.window, GWL_EXSTYLE)) != window_.ex_style)) {
        SetWindowLongW(window_.window, GWL_STYLE, LONG(window_.style));
        SetWindowLongW(window_.window, GWL_EXSTYLE, LONG(window_.ex_style));
    }
    // The GPU has to finish with the buffers first, and the event query this relies on is released
    // just below.
    wait_idle();
    release(depth_dsv_);
    release(depth_texture_);
    // ResizeBuffers fails while references to the back buffer are held. The query goes too,
    // because create_views makes a new one.
    release(back_rtv_);
    release(event_query_);
    HRESULT r = swap_chain_->ResizeBuffers(chain_desc_.BufferCount, width, height, chain_desc_.BufferDesc.Format,
                                           DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
    if (r != S_OK) {
        debug_break();
        return r;
    }
    // Reads back the actual description, since create_views takes its width and height from
    // chain_desc_.
    swap_chain_->GetDesc(&chain_desc_);
    uint32_t depth_code = 0;
    // Recovers the depth code from the stored format word. A chain without depth has word 0,
    // matches nothing and keeps code 0.
    for (uint32_t i = 1; i < 5; ++i)
        if (kDepthWords[i] == depth_format_) depth_code = i;
    r = create_views(depth_code);
    if (r != S_OK) debug_break();
    // The record still names released views, so it is emptied and given the new depth view; colour
    // targets have to be bound again.
    if (targets_) init_targets(targets_, depth_dsv_, clear_depth_, width, height);
    window_.client_width = width;
    window_.client_height = height;
    if (state) {
        state->resize_word = flags;
        state->back_buffer_width = width;
        state->back_buffer_height = height;
    }
    return r;
}

// Asks the swap chain for its state instead of keeping a flag, because DXGI can leave full screen
// without a call from here.
HRESULT cdevice::toggle_fullscreen()
{
    if (!swap_chain_) return E_INVALIDARG;
    BOOL full = 0;
    swap_chain_->GetFullscreenState(&full, nullptr);
    return set_fullscreen(!full);
}

// Blocks until the GPU has passed an event placed behind all work issued so far on this context.
// Without a context or query it returns at once.
void cdevice::wait_idle()
{
    if (!context_ || !event_query_) return;
    context_->End(event_query_);
    // Submits the event right away; until it is submitted, the loop below has nothing to wait for.
    context_->Flush();
    BOOL done = 0;
    while (context_->GetData(event_query_, &done, sizeof done, 0) != S_OK || !done) Sleep(0);
}

// Also serves objects that were only partly built, since each member is tested before use. The GPU
// is drained while the event query still exists, and the record is detached from the context
// before its memory is freed.
void cdevice::destroy()
{
    // An additional swap chain shares the immediate context: its state stays as it is.
    if (context_ && !(flags_ & kAdditionalChain)) {
        // Unbinding everything drops the context's own references to the views released below.
        context_->ClearState();
        wait_idle();
        context_->SetPrivateData(kTargetsGuid, 0, nullptr);
    }
    if (targets_ && g_binding.allocator) g_binding.allocator->free(targets_, 0, 0);
    targets_ = nullptr;
    release(event_query_);
    release(sync_query_);
    release(depth_dsv_);
    release(depth_texture_);
    release(back_rtv_);
    if (swap_chain_) {
        BOOL full = 0;
        swap_chain_->GetFullscreenState(&full, nullptr);
        // DXGI does not allow a swap chain to be released in full-screen mode, so it is switched
        // to windowed first.
        if (full) {
            swap_chain_->SetFullscreenState(0, nullptr);
            Sleep(20);
        }
    }
    release(swap_chain_);
    release(context_);
    if ((flags_ & kAdditionalChain) && g_binding.swap_chain_count && *g_binding.swap_chain_count) --*g_binding.swap_chain_count;
    flags_ &= ~kAdditionalChain;
    // Just the current device object tears down the Direct3D device and the globals; destroying an
    // additional chain leaves them working.
    if (g_binding.current == this) {
        // Released until the count reaches zero: nothing of the device stays behind.
        if (ID3D11Device* device = g_binding.device) {
            while (device->Release() != 0) {
            }
        }
        g_binding.device = nullptr;
        g_binding.current = nullptr;
        g_binding.main = nullptr;
    }
}

namespace {

// For callers that require a device. They still have to test for null, because the debug break
// does not stop the program without a debugger.
cdevice* current_device()
{
    if (!g_binding.current) debug_break();
    return g_binding.current;
}

}  // namespace

// Switches the current device's chain and prints both results. A failure of ResizeTarget is just
// printed; the return value comes from the switch itself or, if that succeeded, from resize.
HRESULT set_fullscreen(bool fullscreen)
{
    cdevice* d = current_device();
    if (!d || !d->swap_chain()) return E_INVALIDARG;
    const HRESULT r = d->swap_chain()->SetFullscreenState(fullscreen ? 1 : 0, nullptr);
    qel::sl::print("SetFullscreenState(%s) result=0x%08x\n", fullscreen ? "true" : "false", uint32_t(r));
    const DXGI_SWAP_CHAIN_DESC& desc = d->swap_chain_desc();
    DXGI_MODE_DESC mode{desc.BufferDesc.Width, desc.BufferDesc.Height, desc.BufferDesc.RefreshRate,
                        DXGI_FORMAT_B8G8R8A8_UNORM, 0, 0};
    const HRESULT target = d->swap_chain()->ResizeTarget(&mode);
    qel::sl::print("ResizeTarget() result0=0x%08x\n", uint32_t(target));
    if (r != S_OK) return r;
    qel::gs::shared_state* state = qel::gs::current_state();
    return d->resize(desc.BufferDesc.Width, desc.BufferDesc.Height, state ? state->resize_word : 0);
}

// Reports false when there is no device or chain, and does so without a debug break, so it can be
// asked at any time.
bool get_fullscreen()
{
    cdevice* d = g_binding.current;
    BOOL full = 0;
    if (d && d->swap_chain()) d->swap_chain()->GetFullscreenState(&full, nullptr);
    return full != 0;
}

// Describes the output that DXGI considers to contain the window. desc is left unwritten when
// there is no device, chain or output.
HRESULT get_output_desc(DXGI_OUTPUT_DESC* desc)
{
    cdevice* d = current_device();
    if (!d || !d->swap_chain() || !desc) return E_INVALIDARG;
    IDXGIOutput* output = nullptr;
    HRESULT r = d->swap_chain()->GetContainingOutput(&output);
    if (r != S_OK) return r;
    r = output->GetDesc(desc);
    output->Release();
    return r;
}

// Index 3 is the first that may be written; the three below it keep the constants set in create.
HRESULT set_border_color(uint32_t index, const float color[4])
{
    cdevice* d = current_device();
    if (!d || !color || index < 3 || index >= kBorderColorCount) {
        debug_break();
        return E_INVALIDARG;
    }
    std::memcpy(d->border_color(index), color, 4 * sizeof(float));
    return S_OK;
}

// All slots can be read, the fixed ones included. A slot that was not set since create returns
// NaN.
HRESULT get_border_color(uint32_t index, float color[4])
{
    cdevice* d = current_device();
    if (!d || !color || index >= kBorderColorCount) {
        debug_break();
        return E_INVALIDARG;
    }
    std::memcpy(color, d->border_color(index), 4 * sizeof(float));
    return S_OK;
}

// Returns the interval that was in force before. A value above 4 changes nothing, because present
// would refuse it.
uint32_t set_sync_interval(uint32_t interval)
{
    if (interval > 4) {
        debug_break();
        return g_sync_interval;
    }
    qel::gs::shared_state* state = qel::gs::current_state();
    const uint32_t old = state ? state->present_interval : g_sync_interval;
    // Both copies are written, so end_frame finds the same interval with or without a state
    // record.
    if (state) state->present_interval = interval;
    g_sync_interval = interval;
    return old;
}

// Applies a power curve to the output showing the window. DXGI offers gamma control in full-screen
// mode, so a windowed chain returns E_ABORT.
HRESULT set_gamma(float exponent)
{
    cdevice* d = g_binding.current;
    if (!d || !d->swap_chain()) return E_ABORT;
    BOOL full = 0;
    d->swap_chain()->GetFullscreenState(&full, nullptr);
    if (!full) return E_ABORT;
    IDXGIOutput* output = nullptr;
    if (d->swap_chain()->GetContainingOutput(&output) != S_OK) return E_FAIL;
    // These large tables live in static storage rather than on the stack and are shared by all
    // calls, so two threads must not set the gamma at the same time.
    static DXGI_GAMMA_CONTROL_CAPABILITIES caps;
    static DXGI_GAMMA_CONTROL ramp;
    HRESULT r = output->GetGammaControlCapabilities(&caps);
    if (r == S_OK) {
        // An exponent of 5 becomes 2, and 0 becomes 0.1.
        const float e = std::clamp(exponent, 0.1f, 2.0f);
        ramp = DXGI_GAMMA_CONTROL{};
        ramp.Scale = DXGI_RGB{1, 1, 1};
        // The output decides how many control points it uses; 1025 is the length of the array in
        // the DXGI structure.
        for (UINT i = 0; i < caps.NumGammaControlPoints && i < 1025; ++i) {
            // Each point is its position raised to the exponent, so at exponent 2 the position 0.5
            // maps to 0.25. Red, green and blue share the curve, which keeps greys neutral.
            const float v = std::pow(caps.ControlPointPositions[i], e);
            ramp.GammaCurve[i] = DXGI_RGB{v, v, v};
        }
        r = output->SetGammaControl(&ramp);
    }
    output->Release();
    return r;
}

}  // namespace vemo
