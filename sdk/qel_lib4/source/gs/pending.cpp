// Placeholders of the graphics layer until it exists.
#include "gs/qel_gs.h"
#include "gs/qel_gs_texture.h"

namespace qel {
namespace gs {
}  // namespace gs
}  // namespace qel

#include "gs/qel_gs_primitive.h"

namespace qel {
namespace gs {

// PENDING(gs): the system shaders are not built yet; nothing is created.
bool system_shaders_create(uint32_t) { return true; }

// PENDING(gs): nothing was created.
void system_shaders_release() {}

// PENDING(gs): the primitive buffers are not built yet; nothing is created.
bool primitive_buffers_create() { return true; }

// PENDING(gs): nothing was created.
void primitive_buffers_release() {}

}  // namespace gs
}  // namespace qel
