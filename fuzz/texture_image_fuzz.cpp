// Image files through the texture entry points that pick their reader by the file's header:
// the kind probes, the picture switch (BMP, TGA, Softimage PIC, PVRT), a texture made from
// the image in memory and from the image as a file (its mip chain or its DDS preparation and
// the device's texture), the file read by the background loader (the request, the read, the
// completion that makes the texture, the load's end), and a DDS record over a loaded buffer.
// What is made is released, so that every input starts from an empty registry.
//
// The first byte gives the creation flags: bits 0-3 the top mip levels to drop, bits 4-6 the
// conversion code, bit 7 the background load let go while its read may be under way (else
// once it has completed). The rest is the file.
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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
std::string g_async_path;

// The creation flag of a background load.
constexpr uint32_t kLoadAsync = 1u << 25;

void release_all(uint32_t handle)
{
    if (!handle) return;
    while (qel::gs::tex_release(handle) > 0) {
    }
}

// The file read by the background loader, as a mesh asks for its textures: a texture that
// shows the default one until its completion makes it from the bytes. Let go at once (the
// load is stopped or its completion waited for) or after the load has ended.
void load_in_background(const uint8_t* image, uint32_t size, uint32_t flags, bool early)
{
    if (!fuzz::write_file(g_async_path, image, size)) return;
    const uint32_t handle = qel::gs::tex_create_from_file(g_async_path.c_str(), flags | kLoadAsync, 0);
    if (!early) {
        fuzz::drain_file_work();
        while (qel::cgs_async_resource::live_count() != 0) std::this_thread::yield();
    }
    release_all(handle);
    fuzz::drain_file_work();
    while (qel::cgs_async_resource::live_count() != 0) std::this_thread::yield();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::graphics_up();
    g_path = fuzz::scratch_dir() + "/texture_image.bin";
    g_async_path = fuzz::scratch_dir() + "/texture_image_async.bin";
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

    // A picture too large for the capped allocator would be the harness's allocation in the
    // loader's decode too: it is not loaded in the background.
    if (picture || kind == qel::gs::kImageDds || kind == qel::gs::kImageUnknown) load_in_background(image.data(), n, flags, (data[0] & 0x80) != 0);

    if (qel::csl_buffer* buffer = qel::sl::buffer_create(n ? n : 1, 16, nullptr)) {
        if (n) std::memcpy(buffer->data, image.data(), n);
        if (qel::cgs_pic_dds* dds = qel::cgs_pic_dds::create_from_buffer(buffer)) qel::cgs_pic_dds::unref(dds);
        qel::sl::buffer_release(buffer);
    }
    fuzz::graphics_settle();
    return 0;
}
