// Texture sets of object sets: each input is a texture set for an object file of four texture
// ids, taken in once whole (as a loose or stored set is) and once streamed chunk by chunk the
// way the file layer delivers a packed archive member to the chunk callbacks.
#include <cstdint>
#include <cstring>

#include "arcade/src/objset/objset_info.h"
#include "fuzz/fuzz_common.h"
#include "port/module_heap.h"
#include "tools/datagen/objset_writers.h"

namespace {

std::vector<uint8_t> g_object;

// An ObjsetInfo holding the relocated object file, as the texture phase finds it.
struct Set {
    Set()
    {
        object = static_cast<uint8_t*>(module_heap_alloc(1, g_object.size(), "fuzz", 16));
        std::memcpy(object, g_object.data(), g_object.size());
        objdata_shrink(nullptr, object, g_object.size());
        info.object_data = reinterpret_cast<ObjsetFileHeader*>(object);
    }
    ~Set()
    {
        texset_on_finish(&info, nullptr);
        info.texture_file.close(true);
        module_heap_free(0, info.texture_records);
        module_heap_free(1, object);
    }
    uint8_t* object;
    ObjsetInfo info;
};

void whole(const uint8_t* data, size_t size)
{
    Set set;
    File& file = set.info.texture_file;
    file.kind = kFileKindRead;
    file.alloc_kind = 1;
    file.state = kFileStateDone;
    // The file layer's buffer, of exactly the file's size (the request gives it back).
    file.data = module_heap_alloc(1, size ? size : 1, "fuzz", 16);
    if (size) std::memcpy(file.data, data, size);
    file.size = size;
    objset_create_textures(&set.info);
}

void streamed(const uint8_t* data, size_t size)
{
    Set set;
    File& file = set.info.texture_file;
    file.kind = kFileKindRead;
    file.alloc_kind = 1;
    file.state = kFileStateReading;
    file.full_size = size;
    file.user_size = 16;
    file.size = 16;
    file.data = module_heap_alloc(1, 16, "fuzz", 16);
    file.set_callback(kFileCallbackPiece, texset_on_header, &set.info);
    // The delivery of the file layer: a piece of the request's size into its destination, the
    // chunk callback, then the next piece of the size and into the destination it left.
    size_t at = 0;
    while (file.data && file.size && at + file.size <= size) {
        std::memcpy(file.data, data + at, file.size);
        at += file.size;
        FileCallback callback = file.callback[kFileCallbackPiece];
        if (!callback) break;
        callback(file.callback_user[kFileCallbackPiece], file.data);
        if (file.user_size) file.size = file.user_size;
    }
    texset_on_finish(&set.info, file.data);
    file.state = kFileStateDone;
    objset_create_textures(&set.info);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    datagen::ObjFileIn in = datagen::obj_simple_file(0);
    in.texture_ids = {1, 2, 3, 4};
    g_object = datagen::obj_file_image(in);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    whole(data, size);
    streamed(data, size);
    return 0;
}
