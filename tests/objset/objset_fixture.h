// Fixtures of the object-set tests: the module started in-process on a root holding object-set
// files, and loaded object files placed in the module heap as the file layer leaves them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/objset_systems.h"
#include "platform/kovra_platform.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"
#include "tests/support/boot_root.h"
#include "tests/support/module_heap_suite.h"
#include "tools/datagen/objset_writers.h"
#include "tools/datagen/render_writers.h"
#include "arcade/src/render/texture.h"

// What the module printed since the last call.
inline std::string objset_output()
{
    std::string s(kp_debug_output_size(), '\0');
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    kp_debug_output_clear();
    return s;
}

class ObjsetRoot : public BootModule {
public:
    ObjsetRoot() : BootModule(false) {}

    // Requests the texture database and waits for it, a file pass between polls, by time (at most
    // 30 seconds): a set makes its textures only once the database is there, and a count of passes
    // ran out on a busy machine before the read had come in. Whether it loaded.
    static bool load_texture_database()
    {
        texdb_request();
        pass_while([] { return texdb_poll(); });
        return texdb_get_data() != nullptr;
    }

    // A file under "rom/objset/".
    void put(const std::string& name, const datagen::Bytes& bytes) const { root().put("rom/objset/" + name, bytes); }
    // Starts the module with a texture database (what the boot reads before any set) and the
    // texture manager of the first frame, which these tests do not run; false unless the
    // database loaded.
    bool start()
    {
        // The texture ids of the tests' sets.
        put("tex_db.bin",
            datagen::tex_db_image({{0x10, "OBJSET_TEST_TEX"}, {0x123, "OBJSET_TEST_A"}, {0x456, "OBJSET_TEST_B"}}));
        bool started = BootModule::start() == 0;
        if (started) {
            init_texture_manager();
            started = load_texture_database();
        }
        objset_output();
        return started;
    }
    // Polls the set as its requester does, a file pass between polls; false when it did not
    // report done within 30 seconds (the reads run on the file layer's threads, which a busy
    // machine may hold back for many passes).
    static bool poll(uint32_t id, bool release = false)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (!check_objset_loaded(id, release)) return true;
            file_pass();
            std::this_thread::yield();
        }
        return false;
    }
};

// An object file in module-heap memory, as a finished load hands it over.
class LoadedFile {
public:
    explicit LoadedFile(const datagen::Bytes& bytes) : size_(bytes.size())
    {
        data_ = static_cast<uint8_t*>(module_heap_alloc(1, bytes.size() + 16, "test", 16));
        if (data_) std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~LoadedFile() { module_heap_free(1, data_); }
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;
    uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }
    ObjsetFileHeader* header() const { return reinterpret_cast<ObjsetFileHeader*>(data_); }

private:
    uint8_t* data_;
    uint64_t size_;
};

// A suite with the module heap and the shrink's vertex map.
class ObjsetHeapSuite : public ModuleHeapSuite {
protected:
    void SetUp() override
    {
        create_vertex_map();
        objset_output();
    }
    void TearDown() override { destroy_vertex_map(); }
};

template <class T>
T* rel(int32_t& field)
{
    return static_cast<T*>(qel::sl::relative_ptr_get(&field));
}
template <class T>
const T* rel(const int32_t& field)
{
    return static_cast<const T*>(qel::sl::relative_ptr_get(&field));
}

inline datagen::ExParamIn objset_param(const char* name, float value48)
{
    datagen::ExParamIn p;
    p.name = name;
    p.value48 = value48;
    p.collision_types = {1, 2};
    return p;
}

inline datagen::ExNodeIn objset_node(const char* tag, const char* parent)
{
    datagen::ExNodeIn n;
    n.tag = tag;
    n.parent_name = parent;
    return n;
}

// One skinned object with extension data of every node kind (three osage chains, a cloth,
// an expression, two constraints, a null node and one of no known tag).
inline datagen::ObjFileIn objset_skinned_file(std::vector<int32_t> bone_ids)
{
    datagen::ObjFileIn file = datagen::obj_simple_file(0, 3);
    datagen::ObjSkinIn skin;
    skin.bone_ids = std::move(bone_ids);
    for (size_t i = 0; i < skin.bone_ids.size(); ++i) {
        skin.inverse_bind.push_back({1, 0, 0, float(i), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        skin.bone_names.push_back("bone" + std::to_string(i));
    }
    datagen::ExDataIn ex;
    ex.bone_names = {"ex_a", "ex_b", "ex_c"};
    datagen::ExNodeIn opa = objset_node("OSG", "kl_head");
    opa.children = {{0x8001, 0.5f}};
    opa.params = objset_param("hair_c_opa_l", 0.0f);
    datagen::ExNodeIn hair = objset_node("OSG", "kl_head");
    hair.params = objset_param("hair", 0.0f);
    datagen::ExNodeIn kept = objset_node("OSG", "kl_neck");
    kept.params = objset_param("hair_c_opa", 0.25f);
    datagen::ExNodeIn cloth = objset_node("CLS", "skirt");
    cloth.roots = {{"kl_kosi", "", "", ""}};
    cloth.vertex_map = {0, 1, 2};
    cloth.params = objset_param("", 0.0f);
    datagen::ExNodeIn exp = objset_node("EXP", "kl_mune");
    exp.own_name = "ex_a";
    exp.names = {"= 1 2 +"};
    datagen::ExNodeIn orient = objset_node("CNS", "kl_te");
    orient.type_name = "Orientation";
    orient.own_name = "ex_b";
    orient.names = {"kl_ude"};
    orient.second_name = "not relocated";
    datagen::ExNodeIn aim = objset_node("CNS", "kl_te");
    aim.type_name = "Direction";
    aim.own_name = "ex_c";
    aim.names = {"kl_ude"};
    aim.second_name = "kl_up";
    ex.nodes = {opa, hair, kept, cloth, exp, orient, aim, objset_node("ITM", "kl_hand"), objset_node("XYZ", "unknown")};
    ex.links = {{0x8001, 0x8002, 7}};
    skin.ex_data = ex;
    file.objects[0].meshes[0].submeshes[0].bone_indices = {0, 1};
    file.objects[0].skin = skin;
    return file;
}

