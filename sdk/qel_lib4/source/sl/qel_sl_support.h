// What the containers, strings and math kernels need of the log, check and memory layer,
// gathered in one place.
#pragma once

#include <cstdint>

namespace qel {
namespace sl {
namespace support {

enum check_kind : int { nretail_assert, nretail_break };

// A failed check of the given kind at an SDK source path and line.
void check(check_kind kind, const char* path, int line);
// Stops in the debugger when the host asks for it (a null output address of the kernels).
void debug_stop();
// Memory from the shared state's plain allocator.
void* mem_alloc(uint64_t size, uint64_t alignment);
void mem_free(void* p);

}  // namespace support
}  // namespace sl
}  // namespace qel
