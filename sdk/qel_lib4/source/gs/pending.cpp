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

// PENDING(gs): the query's ring of device queries does not exist yet; nothing is collected.
void cgs_occlusion_query::poll() {}

namespace gs {

// PENDING(gs): no release thread is ever started here, so nothing is queued to hand over.
void deferred_release_flush() {}

}  // namespace gs

}  // namespace qel
