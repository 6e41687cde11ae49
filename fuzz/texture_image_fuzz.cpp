// Image files through the texture entry points that pick their reader by the file's header:
// the kind probes, the picture switch (BMP, TGA, Softimage PIC, PVRT), a texture made from
// the image in memory and from the image as a file (its mip chain or its DDS preparation and
// the device's texture), and a DDS record over a loaded buffer. What is made is released, so
// that every input starts from an empty registry.
//
// The first byte gives the creation flags: bits 0-3 the top mip levels to drop, bits 4-6 the
// conversion code. The rest is the file.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_common.h"
#include "gs/qel_gs_dds.h"
#include "gs/qel_gs_loader.h"
#include "gs/qel_gs_picture.h"
#include "gs/qel_gs_tex_file.h"
#include "gs/qel_gs_texture.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_memory.h"

namespace {

std::string g_path;

void release_all(uint32_t handle)
{
    if (!handle) return;
    while (qel::gs::tex_release(handle) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::graphics_up();
    g_path = fuzz::scratch_dir() + "/texture_image.bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0xFFFFFFFFu) return 0;
    const uint32_t flags = uint32_t(data[0] & 0x0F) << 12 | uint32_t((data[0] >> 4) & 7) << 20;
    const fuzz::Block image(data + 1, size - 1);
    const uint32_t n = uint32_t(size - 1);

    const uint32_t kind = qel::gs::image_kind(image.data(), n);
    // The header probes answer on their own too.
    (void)qel::cgs_pic_bmp::is_file(image.data(), n);
    (void)qel::cgs_pic_tga::is_file(image.data(), n);
    (void)qel::cgs_pic_pic::is_file(image.data(), n);
    (void)qel::cgs_pic_pvr::is_file(image.data(), n);
    bool picture = false;
    if (kind != qel::gs::kImageDds && kind != qel::gs::kImageUnknown) {
        qel::cgs_pic_reader reader;
        picture = reader.create(kind, image.data(), n, fuzz::capped_allocator());
        if (picture) {
            const uint64_t texels = uint64_t(reader.width()) * reader.height();
            volatile uint32_t sink = texels ? reader.texels()[0] + reader.texels()[texels - 1] : 0;
            (void)sink;
            reader.release();
        }
    }
    if (picture || kind == qel::gs::kImageDds) {
        const qel::csl_hash key("fuzz_image");
        release_all(qel::gs::tex_create_from_file_image(&key, image.data(), n, flags));
        if (fuzz::write_file(g_path, image.data(), n)) release_all(qel::gs::tex_create_from_file(g_path.c_str(), flags, 0));
    }

    if (qel::csl_buffer* buffer = qel::sl::buffer_create(n ? n : 1, 16, nullptr)) {
        if (n) std::memcpy(buffer->data, image.data(), n);
        if (qel::cgs_pic_dds* dds = qel::cgs_pic_dds::create_from_buffer(buffer)) qel::cgs_pic_dds::unref(dds);
        qel::sl::buffer_release(buffer);
    }
    fuzz::graphics_settle();
    return 0;
}
