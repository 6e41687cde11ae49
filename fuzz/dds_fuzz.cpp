// DDS images read in place: every surface the record points to is read whole, as the device
// would read it, so a header that sends a surface past the end of the image is caught. The
// image is copied into a block of its own size first. Then the preparation for the device
// reads what it converts.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_common.h"
#include "gs/qel_gs_dds.h"
#include "gs/qel_gs_format.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_tex_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    qel::gs::attach(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) return 0;
    std::unique_ptr<uint8_t[]> image(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(image.get(), data, size);
    qel::cgs_pic_dds* dds = qel::cgs_pic_dds::create(image.get(), uint32_t(size));
    if (!dds) return 0;
    if (dds->mips < 1 || dds->mips > 16 || dds->faces > 6) std::abort();
    volatile uint8_t sink = 0;
    if (dds->descriptor) {
        const bool blocks = qel::gs::tex_format_is_compressed(dds->descriptor);
        const uint32_t least = blocks ? 4 : 1;
        for (uint32_t f = 0; f < dds->faces; ++f) {
            uint32_t w = uint32_t(dds->width), h = uint32_t(dds->height);
            uint32_t d = dds->dimension == 4 ? uint32_t(dds->depth) : 1;
            for (uint32_t l = 0; l < dds->mips; ++l) {
                const uint64_t bytes = qel::gs::tex_format_bytes(dds->descriptor) *
                                       (blocks ? uint64_t((w + 3) / 4) * ((h + 3) / 4) : uint64_t(w) * h) * d;
                const uint8_t* s = dds->surface(f, l);
                if (bytes) sink = sink + s[0] + s[bytes - 1];
                w = w / 2 > least ? w / 2 : least;
                h = h / 2 > least ? h / 2 : least;
                if (dds->dimension == 4) d = d / 2 > least ? d / 2 : least;
            }
        }
    }
    (void)sink;
    qel::cgs_pic_dds::unref(dds);
    // The preparation for the device converts legacy formats and decodes BC4 and normal-map
    // BC3 chains: with and without dropped levels.
    for (uint32_t flags : {0u, 2u << 12}) {
        qel::cgs_pic_dds* held = qel::cgs_pic_dds::create(image.get(), uint32_t(size));
        if (!held) break;
        uint32_t w, h, m, d, t, desc, conv;
        const void* out = qel::gs::dds_prepare(&w, &h, &m, &d, &t, &desc, &held, &conv, flags);
        if (held) qel::cgs_pic_dds::release(&held);
        else qel::gs::free(const_cast<void*>(out));
    }
    return 0;
}
