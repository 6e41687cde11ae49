// SDK graphics layer: adoption of the host's graphics state and the device context.
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"

namespace qel {

// The SDK device context of one frame, drawn into by the game.
class cgs_device_context {
public:
    // Binds the colour targets (8-byte entries) and the depth argument when they differ
    // from the bound ones.
    static HRESULT set_render_targets(cgs_device_context* context, const uint64_t* targets,
                                      uint32_t count, int64_t depth, uint32_t flags);
    // A named GPU event (UTF-8 name) around a region of the frame, for graphics debuggers.
    static void begin_event(cgs_device_context* context, const char* name);
    static void end_event(cgs_device_context* context);
};

namespace gs {

// Null block: built-in default state, result 1. A block of 96 bytes whose state is
// 0x202240 bytes is adopted (result 0); anything else gives E_FAIL.
HRESULT attach(const void* graphics_block);
// Drops the adopted state; E_FAIL when none is attached.
HRESULT detach();
// The frame counter of the graphics state, advanced once per frame by the present.
uint32_t get_frame_count();

}  // namespace gs
}  // namespace qel
