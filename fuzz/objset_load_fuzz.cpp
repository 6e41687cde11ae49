// Object sets through their requests: each input is the object file or the texture set of a set
// of the sample database, put where its request reads it (loose under the object-set folder, or
// a member of the set's archive built around it), requested as the game requests a set, polled
// frame by frame until its load is over, read back through every lookup the game makes, asked
// for a second time and freed as often as asked.
//
// The first byte picks the form: bit 0 the texture set is the input (else the object file),
// bit 1 the archived set (else the loose one), bit 2 compressed members (a compressed texture
// set is streamed to its chunk callbacks), bit 3 the compacting heap kind, bit 4 the object
// file released once the buffers are built, bit 5 the vector buffers built too, bit 6 the file
// layer run without a poll until the texture set's header has come (it then comes before the
// object file is taken in: the set is read again whole), bit 7 the load cancelled after the
// first poll. The rest is the file.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "arcade/src/objset/objset.h"
#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/objset_systems.h"
#include "arcade/src/render/texture.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"
#include "tools/datagen/objset_writers.h"

namespace {

// The sample database's loose set and one of its archived sets.
constexpr uint32_t kLooseSet = 1;
constexpr uint32_t kArchivedSet = 20;

std::vector<uint8_t> g_objects[2];
std::vector<uint8_t> g_textures;

volatile uint64_t g_sink = 0;

void read_object(int32_t object_id)
{
    if (const ObjectRecord* object = objset_get_object(object_id)) g_sink = g_sink + object->mesh_count;
    if (const SkinRecord* skin = objset_get_object_skin(object_id)) g_sink = g_sink + skin->num_bone;
    g_sink = g_sink + (objset_get_skin_ex_data(object_id) != nullptr) + (objset_get_object_extra(object_id) != nullptr);
    if (const float* sphere = objset_get_object_sphere(object_id)) g_sink = g_sink + (sphere[3] > 1.0f);
    for (int32_t set = 0; set < 2; ++set)
        g_sink = g_sink + (objset_get_vertex_buffers(object_id, set) != nullptr) +
                 (objset_get_object_buffer(object_id, set) != nullptr);
    // The writer's mesh name, and one no mesh has.
    for (const char* name : {"mesh", ""}) {
        if (const MeshRecord* mesh = objset_get_mesh(object_id, name)) g_sink = g_sink + mesh->submesh_count;
        g_sink = g_sink + (objset_get_mesh_vertex_buffer(object_id, name) != nullptr);
    }
    g_sink = g_sink + (objset_get_mesh_value_table(object_id) != nullptr);
    if (const char* name = objset_get_object_name(object_id)) g_sink = g_sink + objset_get_object_id_by_name(name);
}

// Every lookup of the game over a set: its objects by the numbers its file lists (and one past
// the largest), its textures by the ids its file lists, its sizes and names.
void read_set(uint32_t id)
{
    const int32_t n = objset_get_db_index(id);
    const uint32_t objects = objset_get_object_count(id);
    for (uint32_t i = 0; i <= objects && i < 64; ++i) {
        const int32_t number = objset_db_get_object_number(uint32_t(n), i);
        g_sink = g_sink + objset_get_object_index(id, number);
        read_object(objset_get_object_id(id, number));
    }
    read_object(objset_get_object_id(id, int32_t(objset_get_max_object_number(id) + 1)));
    const int32_t textures = objset_get_texture_count(id);
    for (int32_t i = 0; i <= textures && i < 64; ++i)
        g_sink = g_sink + objset_get_gl_texture(id, objset_db_get_texture_id(uint32_t(n), uint32_t(i)));
    g_sink = g_sink + (objset_get_textures(id) != nullptr);
    if (TEXTURE** records = objset_get_texture_records(id)) g_sink = g_sink + (records[0] != nullptr);
    if (const ObjsetFileHeader* data = objset_get_data(id)) g_sink = g_sink + data->object_count;
    for (int32_t kind = 0; kind < 4; ++kind)
        if (const char* name = objset_get_file_name(id, kind)) g_sink = g_sink + name[0];
    if (const char* name = objset_get_name(id)) g_sink = g_sink + name[0];
    g_sink = g_sink + objset_get_file_bytes(id) + objset_get_texture_bytes(id) + objset_get_vertex_buffer_bytes(id) +
             objset_get_index_buffer_bytes(id) + objset_is_waiting(id) + objset_get_vector_buffers();
}

// Polls as a requester polls each frame, while the load goes on and the layer runs.
void poll(uint32_t id, bool release_file, bool cancel)
{
    for (int frame = 0; frame < 1000 && !file_layer()->stopped; ++frame) {
        if (!check_objset_loaded(id, release_file)) break;
        if (cancel && frame == 0) objset_cancel_load(id);
        fuzz::file_pass();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::load_path_up();
    // The texture manager as the game's start makes it available.
    init_texture_manager();
    g_objects[0] = datagen::sample_objset_file(kLooseSet);
    g_objects[1] = datagen::sample_objset_file(kArchivedSet);
    g_textures = datagen::sample_texture_set();
    fuzz::put_file("rom/objset/obj_db.bin", datagen::sample_objset_db());
    load_objset_db();
    objset_table_build();
    if (objset_is_unknown(kLooseSet) || objset_is_unknown(kArchivedSet)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    const bool textures = mode & 1, archived = mode & 2;
    const uint32_t id = archived ? kArchivedSet : kLooseSet;
    const std::vector<uint8_t> input(in.data, in.data + in.size);
    const std::vector<uint8_t>& object = textures ? g_objects[archived] : input;
    const std::vector<uint8_t>& texture = textures ? input : g_textures;
    const std::string object_name = objset_get_file_name(id, 0), texture_name = objset_get_file_name(id, 1);
    if (archived) {
        fuzz::put_archive(std::string("rom/objset/") + objset_get_file_name(id, 2),
                          {{object_name, object, (mode & 4) != 0}, {texture_name, texture, (mode & 4) != 0}});
    } else {
        fuzz::put_file("rom/objset/" + object_name, object);
        fuzz::put_file("rom/objset/" + texture_name, texture);
    }
    objset_set_vector_buffers(mode & 0x20);

    if (request_objset(id, (mode & 8) ? 1 : 0) == 0) {
        if (mode & 0x40) {
            // The file layer runs on without a poll until the texture set's header has come
            // (or the set is read), as when the requester's first poll comes late.
            const ObjsetInfo* info = find_objset_info(id);
            for (int pass = 0; pass < 100000 && info->texture_file.is_busy() && !info->texture_reread &&
                               !file_layer()->stopped;
                 ++pass) {
                fuzz::file_pass();
                std::this_thread::yield();
            }
        }
        poll(id, mode & 0x10, mode & 0x80);
        // A second requester of the loaded set only counts; its free only drops the count.
        (void)request_objset(id, 0);
        poll(id, false, false);
        release_objset_file(id);
        read_set(id);
        free_objset(id);
        read_set(id);
        free_objset(id);
    }
    objset_set_vector_buffers(false);
    fuzz::settle_layer();
    return 0;
}
