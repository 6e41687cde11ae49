// The graphics library's shader containers: the first byte picks the reader (0 vertex,
// 1 pixel, 2 geometry, 3 hull, 4 domain, 5 effect), the rest is the container. Whatever is
// made is released again, so that every input starts from empty registries.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_common.h"
#include "gs/qel_gs_shader.h"


extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::graphics_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t kind = data[0] % 6;
    // The container in a block of its own size, aligned as a loaded buffer is.
    const fuzz::Block storage(data + 1, size - 1);
    const void* c = storage.data();
    const uint64_t n = size - 1;
    switch (kind) {
    case 0:
        if (uint32_t h = qel::gs::vs_create(c, n)) {
            qel::program_desc_t d;
            qel::gs::program_get_desc(&d, h);
            qel::gs::vs_release(h);
        }
        break;
    case 1:
        if (uint32_t h = qel::gs::ps_create(c, n)) qel::gs::ps_release(h);
        break;
    case 2:
        if (uint64_t h = qel::gs::gs_create(c, n)) qel::gs::gs_release(h);
        break;
    case 3:
        if (uint64_t h = qel::gs::hs_create(c, n)) qel::gs::hs_release(h);
        break;
    case 4:
        if (uint64_t h = qel::gs::ds_create(c, n)) qel::gs::ds_release(h);
        break;
    default:
        if (uint64_t h = qel::gs::fx_create(c, n)) {
            qel::gs::dbg_fx_reload(c, n);
            qel::gs::fx_release(h);
        }
        break;
    }
    fuzz::graphics_settle();
    return 0;
}
