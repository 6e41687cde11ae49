// Placeholders of the collision library until it exists.
#include "ct/qel_ct.h"

namespace qel {
namespace ct {

// PENDING(ct): nothing is adopted yet.
HRESULT bind(const void*) { return E_FAIL; }

// PENDING(ct): nothing was adopted.
HRESULT unbind() { return E_FAIL; }

}  // namespace ct
}  // namespace qel
