// SDK collision library: binding of the host's collision state.
#pragma once

#include "platform/kovra_platform.h"

namespace qel {
namespace ct {

// A 16-byte block whose state's word at byte 8 is 48 is adopted (0); else E_FAIL.
HRESULT bind(const void* collision_block);
// Drops the adopted state; E_FAIL when none.
HRESULT unbind();

}  // namespace ct
}  // namespace qel
