// Placeholders of the fighter simulation until it exists.
#include "arcade/src/rob/rob_impl.h"

// PENDING(rob): the throw's placement matrix is not built yet; there is none.
const prj::vecmath::Matrix4f* RobImpl::get_shadow_record() const { return nullptr; }
