// Placeholders of the graphics layer until it exists.
#include "gs/qel_gs.h"
#include "gs/qel_gs_texture.h"

namespace qel {

// PENDING(gs): no device is driven yet; nothing is bound.
HRESULT cgs_device_context::set_render_targets(cgs_device_context*, const uint64_t*, uint32_t, int64_t,
                                               uint32_t)
{
    return E_FAIL;
}


// PENDING(gs): the query's ring of device queries does not exist yet; nothing is collected.
void cgs_occlusion_query::poll() {}

namespace gs {

// PENDING(gs): no release thread is ever started here, so nothing is queued to hand over.
void deferred_release_flush() {}

// PENDING(gs): no release thread yet; every object is released at once by its caller.
bool deferred_release_push(void*, uint32_t) { return false; }

// PENDING(gs): no render targets or depth buffers are made yet, so no texture has an extension.
void tex_extension_destroy(cgs_tex*) {}

// PENDING(gs): no render-target or depth extension reports a size yet.
uint64_t tex_extension_memory_size(const cgs_tex*) { return 0; }

// PENDING(gs): no overlap render targets or depth slices exist yet.
uint32_t tex_extension_subresource(const cgs_tex*) { return 0; }

}  // namespace gs

}  // namespace qel
