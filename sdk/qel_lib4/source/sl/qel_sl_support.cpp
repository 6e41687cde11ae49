// Bridges of the containers, strings and math kernels to the log, check and memory layer.
#include "qel_sl_support.h"

#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"

namespace qel {
namespace sl {
namespace support {

void check(check_kind kind, const char* path, int line)
{
    const sl::check_kind k = kind == nretail_assert ? sl::check_kind::NRETAIL_ASSERT : sl::check_kind::NRETAIL_BREAK;
    if (sl::check_enabled(k)) sl::check_failed(k, path, line);
}

void debug_stop() { sl::break_to_debugger(); }

void* mem_alloc(uint64_t size, uint64_t alignment) { return sl::mem_alloc(size, alignment); }

void mem_free(void* p) { sl::mem_free(p); }

}  // namespace support
}  // namespace sl
}  // namespace qel
