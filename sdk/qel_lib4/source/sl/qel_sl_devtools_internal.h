// What the developer tools' sources share beyond their public header.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

namespace put {

// The version number of a version text: up to four decimal numbers split at spaces and
// periods (a missing one counts 0), packed as first << 24 | second << 16 | third << 8 |
// fourth, the last three cut to 8 bits. The text is split in place.
uint32_t version_from_text(char* text);

}  // namespace put

#endif  // KOVRA_OPTIMIZED
