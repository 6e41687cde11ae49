// The in-house device layer under the SDK graphics layer: the device globals, the device
// allocator, and the device object with its window, swap chain and frame end. It checks its
// preconditions with plain debug breaks and answers Direct3D result codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kovra_d3d11.h"

namespace vemo {

class cdevice;
struct context_targets_t;

// The device layer's precondition check: a plain debug break that prints nothing.
void debug_break();

// The device allocator: allocate(size, alignment, owner tag) and free(block).
class allocator_t {
public:
    virtual void* allocate(uint64_t size, uint64_t alignment, uint64_t owner) = 0;
    virtual void free(void* block, uint64_t reserved_1, uint64_t reserved_2) = 0;

protected:
    ~allocator_t() = default;
};

// Bases of the device layer's objects; they carry nothing.
class ccommon {};
class cdevice_common {};

// The device layer's own allocator class: it allocates and frees nothing (a debug break);
// derived allocators provide both.
class cdevice_allocator : public allocator_t {
public:
    void* allocate(uint64_t size, uint64_t alignment, uint64_t owner) override;
    void free(void* block, uint64_t reserved_1, uint64_t reserved_2) override;
    virtual ~cdevice_allocator();
};

// The six device globals, in the order the graphics block carries them (48 bytes).
struct device_binding_t {
    ID3D11Device* device;
    cdevice* current;            // the device object
    cdevice* main;               // the device object that serves output queries
    uint32_t capabilities;       // bit 0: the driver supports command lists
    uint32_t reserved;
    uint32_t* swap_chain_count;  // additional swap chains
    allocator_t* allocator;
};
static_assert(sizeof(device_binding_t) == 48);
static_assert(offsetof(device_binding_t, capabilities) == 24);
static_assert(offsetof(device_binding_t, allocator) == 40);

// Copy the globals out of and into a record; a null record is a debug break.
void get_globals(device_binding_t* binding);
void set_globals(const device_binding_t* binding);
// The current globals (null members until set or created).
const device_binding_t& device_binding();

// The top-level window of the process's executable, else the foreground window.
HWND find_host_window();

// Creation parameters (all optional).
struct create_params_t {
    // bits 0-11 width - 1, 12-23 height - 1, 24 colour format (0 R8G8B8A8, 1 B8G8R8A8),
    // 25-27 depth format (0 none, 1 D24S8, 2 D32F S8X24, 3 D32F, 4 D16)
    uint32_t size_format;
    uint32_t flags;  // 0-5 creation flags, 8 windowed, 16-18 window association, 24 sequential, 25 given adapter
    HWND window;
    uint32_t output;
    uint32_t refresh_numerator;
    uint32_t refresh_denominator;
    uint32_t adapter;
};

// The back-buffer and depth descriptor records: packed size, format word, mip and sample
// counts, scale.
struct target_desc_t {
    uint32_t size_word;  // bits 0-13 width - 1, bits 14-27 height - 1
    uint32_t format;     // SDK format word
    uint32_t mips;
    uint32_t samples;
    float scale;
    uint32_t reserved;
};

// The window the device draws into.
struct window_record_t {
    HWND window;
    uint32_t style;
    uint32_t ex_style;
    uint32_t client_width;
    uint32_t client_height;
};

constexpr uint32_t kBorderColorCount = 256;

// The device object: it lives inside the graphics state record (4,880 bytes).
class alignas(16) cdevice {
public:
    // Device, swap chain, views and defaults; the given allocator becomes global 6.
    HRESULT create(const create_params_t* params, allocator_t* allocator);
    // A further swap chain on the existing device for another window (this object is its
    // device object): size-and-format word as create takes it, flags bit 8 windowed, bit 24
    // the sequential swap effect. It counts among the additional swap chains until destroy.
    HRESULT create_swap_chain(HWND window, uint32_t size_format, uint32_t flags);
    // Presents with the sync interval (0-4) and advances the present slot.
    HRESULT present(uint32_t sync_interval);
    // Once per frame on the render thread: present and count the frame.
    void end_frame();
    HRESULT set_clear_color(const float color[4]);
    void get_clear_color(float color[4]) const;
    HRESULT set_clear_depth(float depth);
    float get_clear_depth() const { return clear_depth_; }
    // New back-buffer size (below 2 becomes 1); nothing when size and flags are unchanged.
    HRESULT resize(uint32_t width, uint32_t height, uint32_t flags);
    // Switches the swap chain to the other of windowed and full screen.
    HRESULT toggle_fullscreen();
    // Waits until the GPU has finished all submitted work.
    void wait_idle();
    // Releases everything and the device.
    void destroy();

    // The parameters create settled on (for the host and tests).
    const DXGI_SWAP_CHAIN_DESC& swap_chain_desc() const { return chain_desc_; }
    IDXGISwapChain* swap_chain() const { return swap_chain_; }
    ID3D11DeviceContext* context() const { return context_; }
    ID3D11RenderTargetView* back_buffer_view() const { return back_rtv_; }
    ID3D11DepthStencilView* depth_view() const { return depth_dsv_; }
    ID3D11Texture2D* depth_texture() const { return depth_texture_; }
    const target_desc_t& back_buffer_desc() const { return back_desc_; }
    const target_desc_t& depth_desc() const { return depth_desc_; }
    // The target record attached to the immediate context.
    context_targets_t* targets() const { return targets_; }
    uint32_t color_format() const { return color_format_; }
    uint32_t depth_format() const { return depth_format_; }
    const window_record_t& window() const { return window_; }
    uint32_t max_frame_latency() const { return max_latency_; }
    uint32_t present_slot() const { return present_slot_; }
    uint64_t timer_frequency() const { return timer_frequency_; }
    uint32_t vendor_id() const { return adapter_desc_.VendorId; }
    uint32_t frame_count() const { return frame_count_; }
    float* border_color(uint32_t index) { return border_colors_[index]; }

private:
    // Picks the adapter, output and mode (step 2 of creation); false when nothing was found.
    bool choose_output(uint32_t width, uint32_t height, uint32_t format, bool windowed, uint32_t preferred,
                       DXGI_RATIONAL* refresh, RECT* origin);
    HRESULT create_views(uint32_t depth_code);
    void measure_timer();

    IDXGISwapChain* swap_chain_ = nullptr;
    ID3D11RenderTargetView* back_rtv_ = nullptr;
    ID3D11DepthStencilView* depth_dsv_ = nullptr;
    ID3D11Texture2D* depth_texture_ = nullptr;
    target_desc_t back_desc_{};
    target_desc_t depth_desc_{};
    uint32_t present_slot_ = 0;
    uint8_t buffer_count_ = 0;
    uint8_t swap_effect_ = 0;
    uint16_t reserved_0 = 0;
    uint32_t color_format_ = 0;
    uint32_t depth_format_ = 0;
    window_record_t window_{};
    ID3D11DeviceContext* context_ = nullptr;
    uint32_t feature_level_ = 0;
    uint32_t association_ = 0;
    uint32_t max_latency_ = 0;
    uint32_t flags_ = 0;
    ID3D11Query* sync_query_ = nullptr;
    uint8_t sync_ready_ = 0;
    uint8_t sync_pending_ = 0;
    uint16_t reserved_1 = 0;
    uint32_t frame_count_ = 0;
    ID3D11Query* event_query_ = nullptr;
    uint64_t timer_frequency_ = 0;
    uint64_t last_present_us_ = 0;
    DXGI_RATIONAL refresh_{};
    float clear_color_[4] = {};
    float clear_depth_ = 1.0f;
    uint32_t reserved_2 = 0;
    DXGI_SWAP_CHAIN_DESC chain_desc_{};
    DXGI_ADAPTER_DESC1 adapter_desc_{};
    alignas(16) float border_colors_[kBorderColorCount][4] = {};
    context_targets_t* targets_ = nullptr;
    uint8_t reserved_tail_[168] = {};
};
static_assert(sizeof(cdevice) == 4880);

// Full screen on or off for the current device (logged), and its state.
HRESULT set_fullscreen(bool fullscreen);
bool get_fullscreen();
// The description of the output that holds the current device's swap chain.
HRESULT get_output_desc(DXGI_OUTPUT_DESC* desc);

// Sampler border colours 3-255 may be set; 0-2 are fixed (a debug break, E_INVALIDARG).
HRESULT set_border_color(uint32_t index, const float color[4]);
// The colour of an entry 0-255; E_INVALIDARG and nothing written above 255.
HRESULT get_border_color(uint32_t index, float color[4]);
// The sync interval of the frame end (0-4); the previous one.
uint32_t set_sync_interval(uint32_t interval);
// Builds the output's gamma ramp with the exponent clamped to 0.1-2.0; E_ABORT unless the
// swap chain is full screen.
HRESULT set_gamma(float exponent);

}  // namespace vemo
