// Placeholders of the graphics layer until it exists.
#include "gs/qel_gs.h"

namespace qel {

// PENDING(gs): no device is driven yet; nothing is bound.
HRESULT cgs_device_context::set_render_targets(cgs_device_context*, const uint64_t*, uint32_t, int64_t,
                                               uint32_t)
{
    return E_FAIL;
}

// PENDING(gs): no device annotation yet; the event is not marked.
void cgs_device_context::begin_event(cgs_device_context*, const char*) {}
// PENDING(gs): no device annotation yet.
void cgs_device_context::end_event(cgs_device_context*) {}

namespace gs {

// PENDING(gs): the layer stays on its built-in state.
HRESULT attach(const void*) { return E_FAIL; }

// PENDING(gs): nothing was adopted.
HRESULT detach() { return E_FAIL; }
// PENDING(gs): no graphics state yet; no frame is ever presented.
uint32_t get_frame_count() { return 0; }

}  // namespace gs
}  // namespace qel
