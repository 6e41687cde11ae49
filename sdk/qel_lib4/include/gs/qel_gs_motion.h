// Motions of "GSGT" files: the runtime form of one motion record.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

namespace qel {

class cgs_motion {
public:
    // Bytes of one key of a format (16 for format 8, whose records lie 20 bytes apart); 0 for
    // a format above 31.
    static uint32_t get_key_size(uint32_t format);
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
