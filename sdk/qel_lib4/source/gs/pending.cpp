// Placeholders of the graphics layer until it exists.
#include "gs/qel_gs.h"
#include "gs/qel_gs_texture.h"

namespace qel {


// PENDING(gs): the query's ring of device queries does not exist yet; nothing is collected.
void cgs_occlusion_query::poll() {}

namespace gs {

// PENDING(gs): no release thread is ever started here, so nothing is queued to hand over.
void deferred_release_flush() {}

// PENDING(gs): no release thread yet; every object is released at once by its caller.
bool deferred_release_push(void*, uint32_t) { return false; }

}  // namespace gs

}  // namespace qel
