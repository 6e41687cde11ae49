// Picture files through the four readers (TGA, BMP, Softimage PIC, PVRT), each read pixel
// touched, then the mip chain built over what a reader made: from the bytes in memory (copied
// into a block of their own size first), and from a file that each reader loads through the
// library's load buffers with the flags the texture loader gives (an "SLLZ" container
// unpacked).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_common.h"
#include "gs/qel_gs_picture.h"
#include "gs/qel_gs_state.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_memory.h"

namespace {

// The load flags of a texture file: 16-byte aligned, an "SLLZ" container unpacked, no name
// behind the data.
constexpr uint32_t kLoadFlags = 0x90000010u;

std::string g_path;

template <class R>
void touch(R* r)
{
    if (!r) return;
    const uint32_t* p = r->get_pixels();
    volatile uint32_t sink = 0;
    for (uint64_t i = 0; i < uint64_t(r->get_width()) * r->get_height(); ++i) sink = sink + p[i];
    (void)sink;
    uint32_t levels = 0;
    if (qel::csl_buffer* chain = qel::gs::pic_build_mips(&levels, p, r->get_width(), r->get_height(), fuzz::capped_allocator()))
        qel::sl::buffer_release(chain);
    r->release();
}

template <class R>
void read(const uint8_t* image, uint32_t size)
{
    touch(R::create_from_memory(image, size, fuzz::capped_allocator()));
    touch(R::create_from_file(g_path.c_str(), kLoadFlags, fuzz::capped_allocator()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    qel::gs::attach(nullptr);
    g_path = fuzz::scratch_dir() + "/picture.bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) return 0;
    std::unique_ptr<uint8_t[]> image(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(image.get(), data, size);
    if (!fuzz::write_file(g_path, data, size)) std::abort();
    read<qel::cgs_pic_tga>(image.get(), uint32_t(size));
    read<qel::cgs_pic_bmp>(image.get(), uint32_t(size));
    read<qel::cgs_pic_pic>(image.get(), uint32_t(size));
    read<qel::cgs_pic_pvr>(image.get(), uint32_t(size));
    return 0;
}
