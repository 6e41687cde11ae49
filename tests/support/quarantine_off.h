// A test of a heap's own placement and merging sees the heap as it is outside the sanitizer
// build: for the span of this object freed blocks are not held back in a quarantine.
#pragma once

#include "sl/qel_sl_poison.h"

struct QuarantineOff {
    QuarantineOff() { qel::sl::quarantine_set_enabled(false); }
    ~QuarantineOff() { qel::sl::quarantine_set_enabled(true); }
    QuarantineOff(const QuarantineOff&) = delete;
    QuarantineOff& operator=(const QuarantineOff&) = delete;
};
