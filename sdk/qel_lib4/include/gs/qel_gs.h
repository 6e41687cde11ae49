// SDK graphics layer: adoption of the host's graphics state and the device context.
#pragma once

#include <cstdint>

#include "gs/qel_gs_state.h"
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

}  // namespace qel
