// The graphics library's shader containers: the first byte picks the reader (0 vertex,
// 1 pixel, 2 geometry, 3 hull, 4 domain, 5 effect), the rest is the container. Whatever is
// made is released again, so that every input starts from empty registries.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "gs/qel_gs_shader.h"
#include "platform/kovra_d3d11.h"

namespace {

constexpr uint32_t kCapacity = 256;
std::vector<void*> g_slots[10];
std::vector<uint64_t> g_bitmap[10];

void graphics_up()
{
    static const bool up = [] {
        qel::gs::attach(nullptr);
        ID3D11Device* device = nullptr;
        if (D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                          nullptr, nullptr, &device, nullptr, nullptr) != S_OK)
            std::abort();
        vemo::device_binding_t b{};
        b.device = device;
        b.allocator = qel::cqel_vemo_allocator::instance();
        vemo::set_globals(&b);
        // Instance tables as a host's initialisation sizes them (kept for the process).
        for (uint32_t t = 2; t < 10; ++t) {
            g_slots[t].assign(kCapacity, nullptr);
            g_bitmap[t].assign(kCapacity / 64, ~uint64_t(0));
            qel::gs::current_state()->handle_tables[t] =
                qel::gs::handle_table_t{g_slots[t].data(), g_bitmap[t].data(), 1, kCapacity, 0, kCapacity / 64};
        }
        return true;
    }();
    (void)up;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    graphics_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t kind = data[0] % 6;
    // The container in memory of its own, aligned as a loaded buffer is.
    std::vector<uint64_t> storage((size - 1 + 7) / 8 + 1);
    std::memcpy(storage.data(), data + 1, size - 1);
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
    return 0;
}
