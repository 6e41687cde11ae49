// Texture sets: each input is taken as a whole set (entries under ids of their own) and as one
// entry held by itself, and the textures made of it are released again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/texture.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    create_texture_manager();
    init_texture_manager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file in a block of exactly its size.
    const fuzz::Block block(data, size);
    // As many ids as the set could name.
    std::vector<uint32_t> ids(size / 4 + 1);
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = 0x1000 + uint32_t(i);
    TEXTURE** list = nullptr;
    if (create_textures_from_txhd(block.as<uint32_t>(), size, &list, ids.data())) release_texture_list(list);
    list = nullptr;
    if (create_textures_from_txhd(block.as<uint32_t>(), size, &list, nullptr)) release_texture_list(list);
    TEXTURE* one = create_texture_from_txhd_entry(block.as<uint32_t>(), size, 0x30000000);
    if (one) {
        (void)one->get_level_size(one->max_level);
        release_texture(one);
    }
    return 0;
}
