// Placeholders of the graphics layer until it exists.
#include "gs/qel_gs.h"
#include "gs/qel_gs_texture.h"

namespace qel {


// PENDING(gs): the query's ring of device queries does not exist yet; nothing is collected.
void cgs_occlusion_query::poll() {}

namespace gs {


}  // namespace gs

}  // namespace qel
