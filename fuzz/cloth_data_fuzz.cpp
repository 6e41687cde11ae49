// The secondary-motion data of an object: each input is an object data image with the position
// of a cloth data block and of the skin's extension data in front. The cloth is built from the
// block and run as the cloth node runs it (settle, steps, frames, vertex fill); the parameter
// store takes its records from the extension data.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/cloth/cloth.h"
#include "arcade/src/cloth/cloth_systems.h"
#include "arcade/src/cloth/osage_param.h"
#include "fuzz/fuzz_common.h"
#include "port/module_heap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    create_osage_param_store();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    fuzz::Input in{bytes, size};
    const uint32_t block_at = in.take_u32();
    const uint32_t header_at = in.take_u32();
    // The object data lies in the module heap, as the object-set loader leaves it (the
    // parameter store's records point into it): a block of exactly its size.
    auto* data = static_cast<uint8_t*>(module_heap_alloc(1, in.size ? in.size : 1, "fuzz", 16));
    if (!data) return 0;
    if (in.size) std::memcpy(data, in.data, in.size);
    const ObjDataSpan span{data, in.size};

    static MotMat4 matrices[4];
    static Node bones[4];
    for (int i = 0; i < 4; ++i) {
        matrices[i].set_identity();
        bones[i].matrix = &matrices[i];
    }
    RobCloth cloth;
    if (block_at < in.size &&
        cloth.build(data + block_at, span, ClothMeshStreams(), [](const char* name) -> Node* {
            const size_t n = std::strlen(name);
            return n ? &bones[uint8_t(name[n - 1]) % 4] : nullptr;
        })) {
        cloth.set_radius(0.05f);
        cloth.set_friction(0.5f);
        cloth.settle();
        MotMat4 identity;
        identity.set_identity();
        for (int i = 0; i < 3; ++i) {
            cloth.step(identity, 1.0f);
            cloth.upload();
        }
        if (cloth.front_table) {
            uint16_t count;
            std::memcpy(&count, cloth.front_table, 2);
            std::vector<uint16_t> table(count);
            if (count) std::memcpy(table.data(), cloth.front_table + 2, 2 * size_t(count));
            std::vector<float> out(size_t(count) * 10);
            cloth.fill_vertices(reinterpret_cast<uint8_t*>(out.data()), 40, count, 0x7, table.data(), count, 1.0f, 0);
        }
    }
    if (header_at < in.size) osage_param_slots_from(reinterpret_cast<const ExDataHeader*>(data + header_at), span);
    module_heap_free(1, data);
    return 0;
}
