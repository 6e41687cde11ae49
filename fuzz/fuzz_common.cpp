#include "fuzz/fuzz_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "arcade/src/match/trace_data.h"
#include "port/module_heap.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_shared_state.h"

namespace fuzz {

void library_up()
{
    static const bool up = [] {
        qel::sl::init_param_t param;
        param.handle_capacity = 4096;
        param.file_handles = 16;
        param.pool_blocks = 0;
        if (qel::sl::initialize(&param) != 0) std::abort();
        // A failed check goes on, as under the stand-in host.
        qel::sl::current_debug()->break_callback = [] { return false; };
        // Ended as a host ends it, so that the library's own blocks are not taken for leaks.
        std::atexit([] { qel::sl::finalize(); });
        return true;
    }();
    (void)up;
}

void module_heap_up()
{
    if (!module_heap_exists()) module_heap_create();
}

const std::string& scratch_dir()
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/kovra_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
    }();
    return dir;
}

bool write_file(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> resealed_trace(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    if (size >= 7200) {
        const uint32_t crc = trace_crc(copy.data(), int64_t(size), 7200);
        const auto length = static_cast<uint32_t>(size);
        std::memcpy(&copy[300], &crc, 4);
        std::memcpy(&copy[304], &length, 4);
    }
    return copy;
}

}  // namespace fuzz
