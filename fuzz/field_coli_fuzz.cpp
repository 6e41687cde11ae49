// The stage collision file: each input is taken in as the load poll takes a file (checked,
// relocated in place, the polygon table built), and the table is then asked what the game asks
// of it: floors, walls, segment and sphere hits and the wall records.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/cloth/cloth_systems.h"
#include "arcade/src/cloth/field_coli.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    create_field_coli();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loaded file lies in aligned heap memory, as the file layer leaves it, in a block of
    // exactly its size.
    const fuzz::Block block(data, size);
    field_coli_build(block.as<uint32_t>(), size, "fuzz");
    const float points[][3] = {{0, 1, 0}, {5, 2, -3}, {-4, 0.5f, 7}, {-1, -2, -1}};
    float out[3];
    float distance = 0;
    int32_t index = 0;
    for (const auto& p : points) {
        for (const auto& q : points) {
            (void)field_coli_hit_segment(out, &distance, p, q, 0.5f, 0xffffffff);
            (void)field_coli_nearest_wall(out, p, q, 0xffffffff);
        }
        (void)field_coli_floor_height(p, &index, 0xffffffff, out);
    }
    for (int32_t n = 0; n < field_coli_polygon_count(); ++n) {
        (void)field_coli_wall_slot(n);
        (void)field_coli_hit_wall(n, 1, 3);
        (void)field_coli_hit_polygon(out, &distance, points[0], points[1], 1.0f, 0xffffffff, n);
    }
    field_coli_rewind_walls(0);
    field_coli_unload();
    return 0;
}
