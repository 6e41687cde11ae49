// SDK system layer: binding to the host's shared state and the log print.
// The log and its checks are in qel_sl_log.h, the records in qel_sl_shared_state.h.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/kovra_platform.h"

namespace qel {
namespace sl {

// 32-bit SDK handle: table index in the low 20 bits, generation in the high 12; 0 is none.
using handle_t = uint32_t;

// What the host passes as the SDK system block of its start record.
struct library_record_t {
    uint64_t size;        // 24
    void* shared_state;   // the host's qel::sl::shared_state
    void* debug_table;    // the host's qel::sl::debug_table
};
static_assert(sizeof(library_record_t) == 24);
static_assert(offsetof(library_record_t, shared_state) == 8);
static_assert(offsetof(library_record_t, debug_table) == 16);

// Adopts the host's pair when the record is 24 bytes and its state is 0xF000 bytes;
// otherwise E_FAIL and the module stays on its default pair.
HRESULT attach(const library_record_t* record);
// Returns to the module default pair; E_FAIL when no pair is current.
HRESULT detach();
// The library record inside the current shared state, which a host hands to its modules.
library_record_t* get_library_record();

// printf-style print to the SDK log outputs while the log switch is on. Returns the
// number of bytes of output text written, 0 when the log switch is off.
uint32_t print(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint32_t vprint(const char* format, va_list args);

}  // namespace sl
}  // namespace qel
