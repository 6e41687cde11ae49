// Fixtures of the object-set tests: the module started in-process on a root holding object-set
// files, and loaded object files placed in the module heap as the file layer leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/objset_systems.h"
#include "platform/kovra_platform.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"
#include "tests/support/boot_root.h"
#include "tests/support/module_heap_suite.h"
#include "tools/datagen/objset_writers.h"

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

    // A file under "rom/objset/".
    void put(const std::string& name, const datagen::Bytes& bytes) const { root().put("rom/objset/" + name, bytes); }
    bool start()
    {
        const bool started = BootModule::start() == 0;
        objset_output();
        return started;
    }
    // Polls the set as its requester does, a file pass between polls; false when it never
    // reported done.
    static bool poll(uint32_t id, bool release = false)
    {
        for (int i = 0; i < 20000; ++i) {
            if (!check_objset_loaded(id, release)) return true;
            file_pass();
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
