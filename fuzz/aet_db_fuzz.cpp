// The 2D layout database: each input is read as the boot reads "aet_db.bin", and the tables it
// accepts are looked up by every id and name they hold and by some they do not.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/aet/aet_db.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file in a block of exactly its size.
    const fuzz::Block block(data, size);
    AetDb db;
    if (!db.read(block.as<uint32_t>(), size)) return 0;
    const auto* header = reinterpret_cast<const AetDbHeader*>(block.as<uint32_t>());
    const AetDbSceneEntry* scenes = rel_target<AetDbSceneEntry>(header->scenes);
    volatile uint32_t sink = 0;
    for (uint32_t i = 0; i < header->scene_count && i < 64; ++i) {
        const AetDb::Table& t = db.find_scene(scenes[i].id);
        sink = sink + t.key + db.find_scene_by_name(t.name.data()).id;
        const AetDb::Set& set = db.find_set_by_index(t.key >> 16);
        sink = sink + db.find_scene_in_set(set.id, t.key & 0xFFFF).id + db.find_set(set.id).sprite_set_id;
    }
    sink = sink + db.find_set(0xFFFFFFFF).index + db.find_scene_by_name("").key;
    return 0;
}
