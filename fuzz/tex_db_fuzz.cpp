// The texture database: each input is taken in as the loader takes the file (checked,
// relocated in place, indexed), then every entry's id and name is looked up both ways.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/texture.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    create_texture_db_loader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loaded file lies in aligned heap memory, as the file layer leaves it, in a block of
    // exactly its size.
    const fuzz::Block block(data, size);
    std::vector<uint32_t> ids;
    for (size_t at = 8; at + 8 <= size && ids.size() < 64; at += 8) ids.push_back(block.as<uint32_t>()[at / 4]);
    texdb_reset();
    if (!texdb_relocate(block.as<uint32_t>(), size)) return 0;
    for (uint32_t id : ids) {
        const char* name = get_texture_name(id);
        if (name) (void)find_texture_by_name(name);
        (void)get_texture_name(id + 1);
    }
    (void)find_texture_by_name("");
    texdb_reset();
    return 0;
}
