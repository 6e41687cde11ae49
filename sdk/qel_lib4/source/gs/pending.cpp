// Placeholders of the graphics layer until it exists.
#include "gs/qel_gs.h"
#include "gs/qel_gs_texture.h"

namespace qel {
namespace gs {
}  // namespace gs
}  // namespace qel
