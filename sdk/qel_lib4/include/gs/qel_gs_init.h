// The graphics library's initialisation and finalisation for a process that owns the device:
// the built-in state record made active, its tables and allocators sized, the device, the
// per-context free lists, the immediate device context, the built-in shaders, primitive
// buffers, textures 1-51, debug text and default constant buffer, and the render thread.
// The host carries them; the module's Release and Retail copies do not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kovra_window.h"

namespace qel {

class isl_allocator;

namespace gs {

struct init_param_t {
    isl_allocator* base_allocator = nullptr;      // null: the record's built-in allocator
    isl_allocator* resource_allocator = nullptr;  // null: the base allocator
    uint32_t configured_count = 3;
    uint32_t mesh_capacity = 4096;
    uint32_t texture_capacity = 16384;
    uint32_t vs_capacity = 8192;
    uint32_t ps_capacity = 8192;
    uint32_t cs_capacity = 1024;
    uint32_t stage_capacity = 8192;  // geometry, hull, domain, geometry/tessellation sets, effects
    uint32_t upload_pool_size_1 = 32768;
    uint32_t upload_pool_size_2 = 8192;
    uint32_t debug_text_size = 8192;
    uint32_t small_block_pool = 1;
    uint32_t extra_contexts = 1;  // must be below 0xFFFFFFFF
    uint32_t context_extra_bytes = 0;
    uint64_t context_user_word = 0;
    uint32_t use_window_size = 1;
    HWND window = reinterpret_cast<HWND>(~uintptr_t(0));  // all ones: a hidden window of the library's own
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refresh_numerator = 60;
    uint32_t refresh_denominator = 1;
    uint32_t third_mode_word = 0;
    uint32_t display_mode = 0x5000000;  // 0x1000000, 0x5000000 or 0x7000000
    uint32_t load_external_library = 0;
    uint32_t external_library_option = 0;
    uint32_t debug_layer = 1;
    uint32_t device_switch_a = 0;
    uint32_t device_switch_b = 0;
    uint32_t exclusive_mode = 0;
    uint32_t file_loader_switch = 0;
    uint32_t release_thread = 0;
    uint32_t skip_first_effect_set = 0;
};

// The device layer's creation result (negative on failure, after finalize undid the rest);
// E_INVALIDARG for a width or height outside 1-4096 or 0xFFFFFFFF extra contexts.
HRESULT initialize(const init_param_t* param);
// 0; 1 when no record is active.
HRESULT finalize();
LRESULT dummy_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The back-buffer mode bits of a display mode; false (bits untouched) for an unknown mode.
bool display_mode_bits(uint32_t display_mode, uint32_t* bits);
// Bytes of one handle table's region: the slots and the free bitmap, rounded up to 64.
uint64_t handle_table_bytes(uint32_t capacity);

}  // namespace gs
}  // namespace qel
