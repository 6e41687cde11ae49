// The stand-in's DXGI: one factory view of one adapter with one output, swap chains whose
// back buffer is a texture of the device, and the window and system calls of device creation.
#include <algorithm>
#include <cmath>

#include "platform/d3d11_internal.h"
#include "platform/kp_window.h"

namespace kp3d {
namespace {

// Guards g_modes, g_vendor and g_fullscreen, and also each Output's gamma_. g_presents is atomic,
// so Present counts without taking it.
std::mutex g_lock;
std::vector<DXGI_MODE_DESC> g_modes;  // empty: the defaults
UINT g_vendor = 0x10DE;
std::atomic<uint64_t> g_presents{0};
// The swap chain that is full screen on the output, if any.
IDXGISwapChain* g_fullscreen = nullptr;

// IUnknown and, when given, one more identifier name the object itself.
template <class I, class Self>
HRESULT query_self(Self* self, const IID& iid, void** out, const IID* also = nullptr)
{
    // Answers IUnknown and the one identifier in `also`. Output, Adapter and SwapChain pass none,
    // so a query for their own interface's identifier ends in E_NOINTERFACE.
    if (!out) return E_POINTER;
    if (!guid_is(iid, IID_IUnknown) && !(also && guid_is(iid, *also))) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The reference is counted before the pointer goes out, since the receiver will release it.
    // The cast to I* matters because `out` is untyped: what is stored must be the interface
    // pointer, not the address of the implementing object.
    self->AddRef();
    *out = static_cast<I*>(self);
    return S_OK;
}

// Returns a copy made under the lock, so a caller can walk the list while
// kp_dxgi_set_display_modes replaces it. The defaults are four sizes in each of two formats, eight
// entries in all, each at 60/1 Hz.
std::vector<DXGI_MODE_DESC> modes()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_modes.empty()) return g_modes;
    std::vector<DXGI_MODE_DESC> list;
    const UINT sizes[][2] = {{640, 480}, {960, 540}, {1280, 720}, {1920, 1080}};
    for (DXGI_FORMAT f : {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM})
        for (const auto& s : sizes) list.push_back(DXGI_MODE_DESC{s[0], s[1], {60, 1}, f, 0, 0});
    return list;
}

class Output final : public ComObject<Output, IDXGIOutput> {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override { return query_self<IDXGIOutput>(this, iid, out); }
    HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) override
    {
        if (!desc) return DXGI_ERROR_INVALID_CALL;
        *desc = DXGI_OUTPUT_DESC{};
        // The array's end lies past its terminating 0, so the copy ends the name too: 12
        // characters and the 0 make 13 elements.
        const char16_t name[] = u"\\\\.\\DISPLAY1";
        std::copy(std::begin(name), std::end(name), desc->DeviceName);
        desc->DesktopCoordinates = RECT{0, 0, 1920, 1080};
        desc->AttachedToDesktop = 1;
        desc->Rotation = 1;
        return S_OK;
    }
    // Works in two calls: with a null `list` it stores how many modes have the format, with a list
    // it fills up to *count entries and stores how many it wrote. The flags are not looked at.
    HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT, UINT* count, DXGI_MODE_DESC* list) override
    {
        if (!count) return DXGI_ERROR_INVALID_CALL;
        std::vector<DXGI_MODE_DESC> found;
        for (const DXGI_MODE_DESC& m : modes())
            if (m.Format == format) found.push_back(m);
        if (!list) {
            *count = UINT(found.size());
            return S_OK;
        }
        // With room for 2 and 4 matches, 2 entries are copied, *count stays 2 and the result is
        // the more-data code, so the caller can tell a cut list from a complete one.
        const UINT n = std::min<UINT>(*count, UINT(found.size()));
        std::copy(found.begin(), found.begin() + n, list);
        // Worked out before *count is overwritten; afterwards the caller's room would be lost and
        // the comparison meaningless.
        const bool short_list = *count < found.size();
        *count = n;
        return short_list ? static_cast<HRESULT>(0x887A0003u) : S_OK;  // DXGI_ERROR_MORE_DATA
    }
    HRESULT GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES* caps) override
    {
        if (!caps) return DXGI_ERROR_INVALID_CALL;
        *caps = DXGI_GAMMA_CONTROL_CAPABILITIES{};
        caps->MaxConvertedValue = 1.0f;
        caps->NumGammaControlPoints = 1025;
        // Spreads the points evenly over 0 to 1 with both ends included: index 0 gives 0, index
        // 512 gives 0.5 and index 1024 gives 1.
        for (UINT i = 0; i < 1025; ++i) caps->ControlPointPositions[i] = float(i) / 1024.0f;
        return S_OK;
    }
    HRESULT SetGammaControl(const DXGI_GAMMA_CONTROL* control) override
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Gamma belongs to full-screen use, so both calls fail until some swap chain holds the
        // output. Which chain holds it makes no difference here.
        if (!control || !g_fullscreen) return DXGI_ERROR_INVALID_CALL;
        gamma_ = *control;
        return S_OK;
    }
    HRESULT GetGammaControl(DXGI_GAMMA_CONTROL* control) override
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!control || !g_fullscreen) return DXGI_ERROR_INVALID_CALL;
        *control = gamma_;
        return S_OK;
    }

private:
    // Held per object. EnumOutputs and the swap chain calls make a new Output each time, so a
    // curve is read back only through the object it was set on.
    DXGI_GAMMA_CONTROL gamma_{};
};

class Adapter final : public ComObject<Adapter, IDXGIAdapter1> {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override { return query_self<IDXGIAdapter1>(this, iid, out); }
    HRESULT EnumOutputs(UINT index, IDXGIOutput** output) override
    {
        if (!output) return DXGI_ERROR_INVALID_CALL;
        *output = nullptr;
        // There is one output, so an enumeration loop that counts up from 0 ends at index 1 with
        // DXGI_ERROR_NOT_FOUND.
        if (index != 0) return DXGI_ERROR_NOT_FOUND;
        *output = new Output();
        return S_OK;
    }
    HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) override
    {
        if (!desc) return DXGI_ERROR_INVALID_CALL;
        *desc = DXGI_ADAPTER_DESC1{};
        const char16_t name[] = u"Kovra stand-in adapter";
        std::copy(std::begin(name), std::end(name), desc->Description);
        // The vendor can be changed by kp_dxgi_set_vendor_id from another thread, so it is read
        // under the same lock.
        std::lock_guard<std::mutex> lock(g_lock);
        desc->VendorId = g_vendor;
        desc->DeviceId = 1;
        desc->DedicatedVideoMemory = 512ull << 20;
        desc->SharedSystemMemory = 1024ull << 20;
        desc->AdapterLuid = LUID{1, 0};
        return S_OK;
    }
};

class Factory final : public ComObject<Factory, IDXGIFactory1> {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override { return query_self<IDXGIFactory1>(this, iid, out, &IID_IDXGIFactory1); }
    HRESULT EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override
    {
        if (!adapter) return DXGI_ERROR_INVALID_CALL;
        *adapter = nullptr;
        if (index != 0) return DXGI_ERROR_NOT_FOUND;
        *adapter = new Adapter();
        return S_OK;
    }
    HRESULT MakeWindowAssociation(HWND window, UINT flags) override
    {
        // A flag outside these three fails the call before window_ changes, so the earlier
        // association stays.
        if (flags & ~UINT(DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_PRINT_SCREEN))
            return DXGI_ERROR_INVALID_CALL;
        // The window is only remembered for GetWindowAssociation. The flags are checked and then
        // dropped, so they change no behaviour here.
        window_ = window;
        return S_OK;
    }
    HRESULT GetWindowAssociation(HWND* window) override
    {
        if (!window) return DXGI_ERROR_INVALID_CALL;
        *window = window_;
        return S_OK;
    }
    BOOL IsCurrent() override { return 1; }
    HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swap_chain) override;

private:
    HWND window_ = nullptr;
};

// Presents one texture, whatever BufferCount says. Both creation paths construct the object and
// then call make_buffer, and hand the chain out only if that succeeded, because the other methods
// use buffer_ without a null check.
class SwapChain final : public ComObject<SwapChain, IDXGISwapChain> {
public:
    SwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC& desc) : device_(device), desc_(desc)
    {
        // The chain keeps its own reference, so the device lives at least as long as the chain
        // even after the application has released it.
        device_->AddRef();
    }
    ~SwapChain()
    {
        {
            // g_fullscreen holds no reference, so a chain that dies full screen must clear it, or
            // the next SetFullscreenState would compare with a dead object. The inner block drops
            // the lock before the buffer and the device are released.
            std::lock_guard<std::mutex> lock(g_lock);
            if (g_fullscreen == this) g_fullscreen = nullptr;
        }
        if (buffer_) buffer_->Release();
        device_->Release();
    }
    HRESULT make_buffer()
    {
        if (buffer_) buffer_->Release();
        // Cleared before the new texture is requested. If creation fails without storing one, the
        // destructor then finds null instead of releasing the old texture a second time.
        buffer_ = nullptr;
        return create_back_buffer(device_, desc_.BufferDesc.Width, desc_.BufferDesc.Height, desc_.BufferDesc.Format,
                                  desc_.SampleDesc, &buffer_);
    }
    HRESULT QueryInterface(const IID& iid, void** out) override { return query_self<IDXGISwapChain>(this, iid, out); }
    HRESULT Present(UINT sync_interval, UINT) override
    {
        // Intervals 0 to 4 are accepted, but none of them causes a wait here. A refused call
        // neither flushes nor counts.
        if (sync_interval > 4) return DXGI_ERROR_INVALID_CALL;
        flush_device(device_);
        ++g_presents;
        return S_OK;
    }
    HRESULT GetBuffer(UINT index, const IID& iid, void** surface) override
    {
        if (!surface) return DXGI_ERROR_INVALID_CALL;
        *surface = nullptr;
        // Under the flip effect only buffer 0 can be had. Under the other effects each index below
        // BufferCount yields the same texture, as there is just one.
        if (index != 0 && desc_.SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL) return DXGI_ERROR_INVALID_CALL;
        if (index >= desc_.BufferCount) return DXGI_ERROR_INVALID_CALL;
        return buffer_->QueryInterface(iid, surface);
    }
    HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput*) override
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (fullscreen) {
            // Only one chain can hold the output: a second is refused until the first leaves or is
            // destroyed. Asking again for a state the chain is already in succeeds.
            if (g_fullscreen && g_fullscreen != this) return DXGI_ERROR_INVALID_CALL;
            g_fullscreen = this;
        } else if (g_fullscreen == this) {
            g_fullscreen = nullptr;
        }
        // GetFullscreenState answers from this flag, so it has to change together with
        // g_fullscreen.
        desc_.Windowed = fullscreen ? 0 : 1;
        return S_OK;
    }
    HRESULT GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target) override
    {
        // Either pointer may be null when the caller wants one answer only. A full-screen chain
        // gives out a new Output that the caller must release; a windowed one gives null.
        if (fullscreen) *fullscreen = desc_.Windowed ? 0 : 1;
        if (target) *target = desc_.Windowed ? nullptr : new Output();
        return S_OK;
    }
    HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override
    {
        if (!desc) return DXGI_ERROR_INVALID_CALL;
        *desc = desc_;
        return S_OK;
    }
    HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) override
    {
        // The back buffer may be held by nobody but the swap chain.
        buffer_->AddRef();
        // Release returns the count that is left, so this pair reads it without changing it. 1
        // means only the chain holds the texture; a GetBuffer result that was not released makes
        // it 2 and the resize is refused before desc_ changes.
        const ULONG held = buffer_->Release();
        if (held != 1) {
            device_message(device_, "ResizeBuffers: a back buffer is still referenced");
            return DXGI_ERROR_INVALID_CALL;
        }
        // Zero for the count, a size or the format keeps the present value, so ResizeBuffers(0,
        // 1280, 720, 0, 0) changes only the size. The flags have no such rule and are always
        // replaced.
        if (count) desc_.BufferCount = count;
        if (width) desc_.BufferDesc.Width = width;
        if (height) desc_.BufferDesc.Height = height;
        if (format) desc_.BufferDesc.Format = format;
        desc_.Flags = flags;
        return make_buffer();
    }
    HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) override
    {
        if (!mode) return DXGI_ERROR_INVALID_CALL;
        if (desc_.OutputWindow && IsWindow(desc_.OutputWindow)) {
            // The mode gives the client size, and AdjustWindowRectEx grows the rectangle by the
            // frame. With a border of 8 on each side a width of 1280 becomes left -8 and right
            // 1288, so the window width is the difference, 1296.
            RECT r{0, 0, LONG(mode->Width), LONG(mode->Height)};
            AdjustWindowRectEx(&r, DWORD(GetWindowLongW(desc_.OutputWindow, GWL_STYLE)), 0,
                               DWORD(GetWindowLongW(desc_.OutputWindow, GWL_EXSTYLE)));
            // SWP_NOMOVE makes the zero position ignored. The back buffer is untouched; its size
            // changes only through ResizeBuffers.
            SetWindowPos(desc_.OutputWindow, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                         SWP_NOMOVE | SWP_NOZORDER);
        }
        return S_OK;
    }
    HRESULT GetContainingOutput(IDXGIOutput** output) override
    {
        if (!output) return DXGI_ERROR_INVALID_CALL;
        *output = new Output();
        return S_OK;
    }

private:
    ID3D11Device* device_;
    DXGI_SWAP_CHAIN_DESC desc_;
    ID3D11Texture2D* buffer_ = nullptr;
};

// What a swap chain description must satisfy; an empty string when it does.
const char* swap_chain_fault(const DXGI_SWAP_CHAIN_DESC& d)
{
    // The tests run in order and the first failure is the one returned. Callers look at the first
    // character of the result at once, so no path may return null.
    if (!d.OutputWindow || !IsWindow(d.OutputWindow)) return "the output window does not exist";
    if (d.BufferDesc.Width == 0 || d.BufferDesc.Height == 0 || d.BufferDesc.Width > 16384 || d.BufferDesc.Height > 16384)
        return "the buffer size is out of range";
    if (!(format_support_bits(d.BufferDesc.Format) & D3D11_FORMAT_SUPPORT_DISPLAY)) return "the format cannot be shown";
    if (!(d.BufferUsage & DXGI_USAGE_RENDER_TARGET_OUTPUT)) return "the buffers are not render-target output";
    if (d.BufferCount < 1 || d.BufferCount > 16) return "the buffer count is out of range";
    if (d.SampleDesc.Count < 1 || d.SampleDesc.Count > 8) return "bad sample count";
    // This narrows the general ranges above: flipping needs a second buffer to flip to, and
    // multisampled buffers cannot be flipped.
    if (d.SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL && (d.BufferCount < 2 || d.SampleDesc.Count != 1))
        return "the flip effect needs two buffers and one sample";
    if (d.SwapEffect != DXGI_SWAP_EFFECT_DISCARD && d.SwapEffect != DXGI_SWAP_EFFECT_SEQUENTIAL &&
        d.SwapEffect != DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL)
        return "unknown swap effect";
    return "";
}

}  // namespace
}  // namespace kp3d

using namespace kp3d;

KP_API HRESULT CreateDXGIFactory1(const IID& iid, void** factory)
{
    if (!factory) return DXGI_ERROR_INVALID_CALL;
    *factory = nullptr;
    if (!guid_is(iid, IID_IDXGIFactory1) && !guid_is(iid, IID_IUnknown)) return E_NOINTERFACE;
    *factory = static_cast<IDXGIFactory1*>(new Factory());
    return S_OK;
}

// Clears the outputs, checks the arguments, makes the device and context, and then the swap chain
// if one is wanted. The pointers are handed over only at the end, so a failure leaves those three
// outputs null and `level` unwritten.
KP_API HRESULT D3D11CreateDeviceAndSwapChain(IDXGIAdapter1* adapter, D3D_DRIVER_TYPE driver_type, void* software,
                                             UINT flags, const D3D_FEATURE_LEVEL* levels, UINT level_count,
                                             UINT sdk_version, const DXGI_SWAP_CHAIN_DESC* swap_chain_desc,
                                             IDXGISwapChain** swap_chain, ID3D11Device** device,
                                             D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context)
{
    if (swap_chain) *swap_chain = nullptr;
    if (device) *device = nullptr;
    if (context) *context = nullptr;
    if (sdk_version != D3D11_SDK_VERSION || software) return E_INVALIDARG;
    // A given adapter already decides the driver, so the type must then be UNKNOWN; without an
    // adapter only HARDWARE is accepted.
    if (adapter ? driver_type != D3D_DRIVER_TYPE_UNKNOWN : driver_type != D3D_DRIVER_TYPE_HARDWARE) return E_INVALIDARG;
    if (flags & ~UINT(0x3F)) return E_INVALIDARG;
    // The list and its length must be given together or left out together.
    if ((levels == nullptr) != (level_count == 0)) return E_INVALIDARG;
    D3D_FEATURE_LEVEL chosen = D3D_FEATURE_LEVEL_11_0;
    if (levels) {
        bool found = false;
        // The caller's order is the order of preference, and the first level known here wins:
        // {10_1, 11_0} gives 10_1. Unknown entries are skipped, and a list of nothing else fails.
        for (UINT i = 0; i < level_count && !found; ++i) {
            if (levels[i] == D3D_FEATURE_LEVEL_11_0 || levels[i] == D3D_FEATURE_LEVEL_10_1 ||
                levels[i] == D3D_FEATURE_LEVEL_10_0) {
                chosen = levels[i];
                found = true;
            }
        }
        if (!found) return E_INVALIDARG;
    }
    // A description without a place for the swap chain is allowed; it is still checked below, but
    // no chain is made.
    if (swap_chain && !swap_chain_desc) return E_INVALIDARG;
    if (swap_chain_desc && *swap_chain_fault(*swap_chain_desc)) return DXGI_ERROR_INVALID_CALL;

    ID3D11Device* dev = nullptr;
    ID3D11DeviceContext* ctx = nullptr;
    create_device(flags, &dev, &ctx);
    if (swap_chain) {
        auto* sc = new SwapChain(dev, *swap_chain_desc);
        const HRESULT r = sc->make_buffer();
        if (r != S_OK) {
            // The chain goes first because it holds its own reference to the device; then the two
            // references from create_device are given back.
            sc->Release();
            ctx->Release();
            dev->Release();
            return r;
        }
        *swap_chain = sc;
    }
    if (level) *level = chosen;
    // The local references pass to the caller, or are dropped where no pointer was given. The
    // device still survives if a swap chain was made, through the chain's reference.
    if (context) *context = ctx;
    else ctx->Release();
    if (device) *device = dev;
    else dev->Release();
    return S_OK;
}

HRESULT Factory::CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swap_chain)
{
    if (swap_chain) *swap_chain = nullptr;
    if (!device || !desc || !swap_chain) return DXGI_ERROR_INVALID_CALL;
    if (*swap_chain_fault(*desc)) return DXGI_ERROR_INVALID_CALL;
    ID3D11Device* dev = nullptr;
    // `device` arrives as a bare IUnknown, so the query both checks that it is a device and takes
    // a reference.
    if (device->QueryInterface(IID_ID3D11Device, reinterpret_cast<void**>(&dev)) != S_OK || !dev)
        return DXGI_ERROR_INVALID_CALL;
    auto* sc = new SwapChain(dev, *desc);
    // The constructor has taken its own reference by now, so the one from the query can go
    // whatever make_buffer returns.
    dev->Release();
    const HRESULT r = sc->make_buffer();
    if (r != S_OK) {
        sc->Release();
        return r;
    }
    *swap_chain = sc;
    return S_OK;
}

// ---- window and system calls -------------------------------------------------------------------------

KP_API intptr_t GetWindowLongPtrW(HWND window, int index)
{
    // Styles are 32-bit signed values, so one with the top bit set, such as WS_POPUP, comes back
    // sign-extended.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) return intptr_t(GetWindowLongW(window, index));
    auto w = kp_window_find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index != GWLP_HINSTANCE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    return reinterpret_cast<intptr_t>(w->instance);
}

KP_API LONG SetWindowLongW(HWND window, int index, LONG value)
{
    auto w = kp_window_find(window);
    if (!w || (index != GWL_STYLE && index != GWL_EXSTYLE)) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    // One reference serves the read and the write, so the exchange happens under a single lock. A
    // result of 0 may also be a real old value, and success leaves the last error alone.
    DWORD& word = index == GWL_STYLE ? w->style : w->ex_style;
    const LONG old = LONG(word);
    word = DWORD(value);
    return old;
}

namespace {
// The executable's module handle: a fixed value no other module has on this platform.
char g_executable_module;
}  // namespace

KP_API HMODULE GetModuleHandleW(const char16_t* name)
{
    if (name) return nullptr;
    return reinterpret_cast<HMODULE>(&g_executable_module);
}

KP_API HWND GetForegroundWindow()
{
    // Climbs from the focus window to its topmost ancestor. The lock covers only the read of the
    // parent, not the next lookup.
    HWND focus = GetFocus();
    while (focus) {
        auto w = kp_window_find(focus);
        if (!w) break;
        HWND parent;
        {
            std::lock_guard<std::mutex> lock(g_kp_window_lock);
            parent = w->parent;
        }
        if (!parent) return focus;
        focus = parent;
    }
    HWND newest = nullptr;
    EnumWindows(
        [](HWND window, LPARAM value) -> BOOL {
            // The callback always continues, so each visible window overwrites the last and the
            // final one reported is returned; null when none is visible.
            if (DWORD(GetWindowLongW(window, GWL_STYLE)) & WS_VISIBLE) *reinterpret_cast<HWND*>(value) = window;
            return 1;
        },
        reinterpret_cast<LPARAM>(&newest));
    return newest;
}

KP_API uint64_t VerSetConditionMask(uint64_t mask, DWORD type, BYTE condition)
{
    // Each type bit owns a 3-bit field: bit 0 uses bits 0 to 2, bit 1 bits 3 to 5. With type 3 and
    // condition 3 the result is 3 | 3 << 3 = 27. Fields are ORed in, so earlier calls' conditions
    // remain.
    for (int bit = 0; bit < 8; ++bit)
        if (type & (1u << bit)) mask |= uint64_t(condition & 7) << (bit * 3);
    return mask;
}

KP_API BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* info, DWORD type, uint64_t mask)
{
    if (!info) return 0;
    // This platform is version 6.2, service pack 0; only "greater or equal" is answered.
    const uint64_t have[3] = {6, 2, 0};
    const uint64_t want[3] = {info->dwMajorVersion, info->dwMinorVersion, info->wServicePackMajor};
    const DWORD bits[3] = {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR};
    (void)mask;
    // Compares from the major number down, and the first requested part that differs decides:
    // wanting 5.9 succeeds on the major number alone, 6.1 succeeds on the minor and 6.3 fails
    // there. Parts not requested are skipped.
    for (int i = 0; i < 3; ++i) {
        if (!(type & bits[i])) continue;
        if (have[i] != want[i]) {
            SetLastError(1150);  // ERROR_OLD_WIN_VERSION
            return have[i] > want[i] ? 1 : 0;
        }
    }
    return 1;
}

// ---- controls ----------------------------------------------------------------------------------------

KP_API void kp_dxgi_set_display_modes(const DXGI_MODE_DESC* list, UINT count)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // A null list or a count of 0 leaves g_modes empty, which brings the defaults back.
    g_modes.assign(list, list ? list + count : list);
}

KP_API void kp_dxgi_set_vendor_id(UINT vendor)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_vendor = vendor;
}

KP_API uint64_t kp_dxgi_present_count() { return g_presents.load(); }
