// The stage collision file as the stage task loads it: the module started once on a scratch
// root, then per input the bytes written as "rom/STGTST_COLI.000.bin", asked for with
// field_coli_request_load and polled with field_coli_check_loaded through the file layer until
// the field is built (the empty-file and version checks, the relocation, the polygon table), then
// asked what a match asks of it around each polygon's own corners: floors by every variant,
// segment, sphere and wall hits, the breakable walls through a hit, a save, a rewind and a
// restore, the field's state switches; then unloaded.
#include <cstdint>
#include <string>

#include "arcade/src/cloth/field_coli.h"
#include "fuzz/fuzz_common.h"
#include "port/file.h"
#include "port/platform_system.h"

namespace {

constexpr const char* kAsked = "rom/STGTST_COLI.000.bin";
std::string g_path;

// One frame of the file layer: its control pass, then the workers' completions.
void frame() { (file_layer()->last_frame = -1, ctrl_file(), fuzz::drain_file_work()); }

void query_at(const float p[3], const float q[3], volatile float& sink)
{
    float out[3] = {};
    float distance = 0;
    int32_t index = -1;
    sink = sink + float(field_coli_hit_segment(out, &distance, p, q, 0.5f, 0xffffffff));
    sink = sink + float(field_coli_hit_segment(out, &distance, p, q, 0.0f, 0x1));
    sink = sink + float(field_coli_nearest_wall(out, p, q, 0xffffffff));
    sink = sink + field_coli_floor_height(p, &index, 0xffffffff, out);
    sink = sink + field_coli_floor_height_plus(p, 0.5f) + field_coli_floor_height_in(q, 1.0f, 0x2);
    sink = sink + field_coli_floor_height_idx(p, 0.25f, &index, 0xffffffff);
    sink = sink + field_coli_floor_height_ex(q, 0.0f, &index, 0xffffffff, out);
    sink = sink + field_coli_floor_height_any(p, 2.0f, &index) + float(index);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    g_path = fuzz::module_up() + "/kovra_data/" + kAsked;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::write_file(g_path, data, size)) __builtin_trap();
    field_coli_request_load(kAsked);
    for (int i = 0; i < 200 && field_coli_check_loaded(); ++i) frame();
    // A refused or empty file is the fatal data error: taken back, so that the layer goes on.
    platform_data_error_clear();
    file_layer()->stopped = 0;

    volatile float sink = float(field_coli_is_loaded());
    const float fixed[][3] = {{0, 1, 0}, {5, 2, -3}, {-4, 0.5f, 7}};
    for (const auto& p : fixed)
        for (const auto& q : fixed) query_at(p, q, sink);
    const int32_t count = field_coli_polygon_count();
    for (int32_t n = 0; n < count && n < 64; ++n) {
        const prj::FieldCollision* p = field_coli_get_polygon(n);
        // Above and below the polygon's first corner, and across to its third.
        const float above[3] = {p->vertices[0][0], p->vertices[0][1] + 1.0f, p->vertices[0][2]};
        const float below[3] = {p->vertices[2][0], p->vertices[2][1] - 1.0f, p->vertices[2][2]};
        query_at(above, below, sink);
        float out[3] = {};
        float depth = 0;
        sink = sink + float(field_coli_hit_polygon(out, &depth, above, below, 1.0f, 0xffffffff, n));
        sink = sink + float(prj::FieldCollision::hit_sphere_sweep(p, out, above, below, 0.5f));
        sink = sink + float(field_coli_wall_slot(n) + field_coli_wall_hits(n));
        sink = sink + float(field_coli_hit_wall(n, n, 2) + field_coli_wall_is_broken(p->wall));
    }
    FieldWallState saved[kFieldWallCount];
    field_coli_save_state(saved);
    for (int32_t n = 0; n < count && n < 64; ++n) sink = sink + float(field_coli_hit_wall(n, 100 + n, 3));
    field_coli_rewind_walls(50);
    field_coli_restore_walls();
    field_coli_restore_state(saved);
    field_coli_set_state(0);
    sink = sink + float(field_coli_state_switched_off() + field_coli_get_prev_state());
    field_coli_set_state(1);
    sink = sink + float(field_coli_state_switched_on() + field_coli_get_state());
    field_coli_reset_walls();
    field_coli_unload();
    frame();
    return 0;
}
