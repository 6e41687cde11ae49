// The bone database as the boot loads it: the module started once on a scratch root, then per
// input the bytes written as "rom/bone_data.bin", asked for with request_load_bone_data and
// polled through the file layer with check_bone_data_loaded until it is ready or refused (the
// check, the relocation and the name indexes), then every skeleton read through the accessors
// and looked up by the names it carries, and the database released.
#include <cstdint>
#include <string>

#include "arcade/src/motion/bone_data.h"
#include "fuzz/fuzz_common.h"
#include "port/file.h"
#include "port/platform_system.h"

namespace {

std::string g_path;

// One frame of the file layer: its control pass, then the workers' completions.
void frame() { (file_layer()->last_frame = -1, ctrl_file(), fuzz::drain_file_work()); }

// A refused database is the fatal data error: taken back, so that the layer goes on.
void take_data_error()
{
    platform_data_error_clear();
    file_layer()->stopped = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    g_path = fuzz::module_up() + "/kovra_data/rom/bone_data.bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::write_file(g_path, data, size)) __builtin_trap();
    (void)request_load_bone_data();
    // The boot's poll, once a frame until the database is ready; a refused one closes its
    // request, which leaves the layer's list at the next frame, and is polled no further.
    for (int i = 0; i < 200 && check_bone_data_loaded() && (i == 0 || !file_layer()->list.empty()); ++i) frame();
    volatile float sink = 0;
    const BoneDataSkeleton* skeleton = nullptr;
    for (int32_t s = 0; (skeleton = get_skeleton(s)) != nullptr && s < 64; ++s) {
        sink = sink + get_skeleton_height_offset(s);
        const Unaligned<float>* positions = get_skeleton_positions(s);
        if (positions) sink = sink + float(positions[0]);
        const char* first_block = nullptr;
        for (const BoneDataBlock* b = get_skeleton_blocks(s); b && b->type != kBoneBlockEnd; ++b)
            if (!first_block && b->name != 0) first_block = rel_target<char>(b->name);
        if (first_block) sink = sink + float(find_block_index(s, first_block));
        const int32_t bones = get_skeleton_object_bone_count(s);
        const Unaligned<int32_t>* bone_names = get_skeleton_object_bone_names(s);
        if (bones > 0 && bone_names && bone_names[bones - 1] != 0)
            sink = sink + float(find_bone_index(s, rel_target<char>(bone_names[bones - 1])));
        const Unaligned<int32_t>* node_names = get_skeleton_node_names(s);
        const Unaligned<int16_t>* parents = get_skeleton_node_parents(s);
        const int32_t nodes = int32_t(skeleton->node_count);
        if (nodes > 0 && node_names && node_names[0] != 0)
            sink = sink + float(find_bone_index_b(s, rel_target<char>(node_names[0])));
        if (nodes > 0 && parents) sink = sink + float(parents[nodes - 1]);
    }
    (void)find_block_index_in("no such skeleton", "n_hara");
    // The indexes by skeleton name, each skeleton's names looked up by the first of them.
    for (const SkeletonNameIndex* index : {get_block_name_index(), get_object_bone_name_index(), get_node_name_index()})
        sink = sink + float(index ? index->size() : 0);
    sink = sink + float(get_bone_data_generation() & 1);
    release_bone_data();
    take_data_error();
    frame();
    return 0;
}
