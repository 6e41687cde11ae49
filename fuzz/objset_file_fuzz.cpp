// Object files: each input is taken in as the object phase of a set's load takes its file
// (checked whole, relocated in place, or compacted into a copy), and an accepted file is then
// read as the game reads it: its buffers, boxes and material binding built, every skin's
// palette computed, its extension data walked and a skinned display built over it and run,
// and all of it released.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/objset_systems.h"
#include "arcade/src/objset/skin_disp.h"
#include "arcade/src/objset/skin_ex_data.h"
#include "arcade/src/objset/skin_palette.h"
#include "fuzz/fuzz_common.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

void read_skin(const SkinRecord* skin)
{
    if (!skin) return;
    static prj::vecmath::Matrix4f palette[SKIN_MAX_NUM_BONE];
    static prj::vecmath::Matrix4f bones[4];
    skin_calc_matrix_palette(skin, bones, 4, bones, 4, palette);
    const auto* ex = qel::sl::relative_ptr_get<const ExDataHeader>(&skin->ex_data);
    if (!ex) return;
    const auto* names = qel::sl::relative_ptr_get<const int32_t>(&ex->bone_names);
    for (uint32_t i = 0; names && i < ex->bone_name_count; ++i)
        if (const char* name = qel::sl::relative_ptr_get<const char>(&names[i])) (void)std::strlen(name);
    for (const auto* e = qel::sl::relative_ptr_get<const ExNodeEntry>(&ex->nodes); e && e->tag; ++e) {
        const auto* record = qel::sl::relative_ptr_get<const ExNodeRecord>(&e->record);
        (void)ex_node_tag(qel::sl::relative_ptr_get<const char>(&e->tag));
        if (record && record->parent_name) (void)std::strlen(qel::sl::relative_ptr_get<const char>(&record->parent_name));
    }
    // The skinned display built over it on a small skeleton, stepped and settled.
    static prj::vecmath::Matrix4f matrices[4];
    static Node nodes[4];
    for (int i = 0; i < 4; ++i) {
        matrices[i].set_identity();
        nodes[i] = Node{};
        nodes[i].matrix = nodes[i].matrix_unscaled = &matrices[i];
    }
    SkinDisp disp;
    disp.build_from(-1, ex, nodes, 4, 4);
    disp.update();
    disp.settle();
    disp.clear();
}

void take(const uint8_t* data, size_t size, bool compacting)
{
    // In the module heap, as the file layer leaves it (a compacting load gives it back there):
    // a block of exactly the file's size.
    auto* loaded = static_cast<uint8_t*>(module_heap_alloc(1, size ? size : 1, "fuzz", 16));
    if (!loaded) return;
    if (size) std::memcpy(loaded, data, size);
    ObjsetFileHeader* out = nullptr;
    if (objdata_shrink(compacting ? &out : nullptr, loaded, size)) {
        ObjsetInfo info;
        info.object_data = compacting ? out : reinterpret_cast<ObjsetFileHeader*>(loaded);
        const auto* ids = qel::sl::relative_ptr_get<const uint32_t>(&info.object_data->texture_ids);
        for (uint32_t i = 0; i < info.object_data->texture_count; ++i) info.texture_index.emplace_back(int32_t(ids[i]), int32_t(i));
        if (objset_build_vertex_buffers(&info) && objset_build_index_buffers(&info)) objset_build_boxes(&info);
        auto* objects = qel::sl::relative_ptr_get<int32_t>(&info.object_data->objects);
        const auto* skins = qel::sl::relative_ptr_get<const int32_t>(&info.object_data->skins);
        for (uint32_t i = 0; i < info.object_data->object_count; ++i) {
            auto* object = qel::sl::relative_ptr_get<ObjectRecord>(&objects[i]);
            object_bind_materials(&info, object);
            (void)object_find_mesh(object, "body");
            if (skins) read_skin(qel::sl::relative_ptr_get<const SkinRecord>(&skins[i]));
        }
        objset_free_buffers(&info);
        if (compacting && reinterpret_cast<uint8_t*>(out) != loaded) module_heap_free(0, out);
    }
    module_heap_free(1, loaded);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    create_vertex_map();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    take(data, size, false);
    take(data, size, true);
    return 0;
}
