// Object data images of the secondary-motion tests in the module heap, where the parameter
// store's records may point into them (a relative offset reaches only 2 GiB), and the test
// forms of the writers' records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "arcade/src/cloth/osage_param.h"
#include "arcade/src/objset/objset.h"
#include "tools/datagen/cloth_writers.h"

// A copy of bytes in the module heap (the heap must exist).
class ModuleBytes {
public:
    explicit ModuleBytes(const std::vector<uint8_t>& bytes);
    ~ModuleBytes();
    ModuleBytes(const ModuleBytes&) = delete;
    ModuleBytes& operator=(const ModuleBytes&) = delete;
    uint8_t* data() const { return data_; }
    ObjDataSpan span() const { return ObjDataSpan{data_, size_}; }
    template <class T>
    T* at(size_t pos) const
    {
        return reinterpret_cast<T*>(data_ + pos);
    }

private:
    uint8_t* data_;
    size_t size_;
};

// The bytes of a record or of shape entries, for the writer's blocks.
std::vector<uint8_t> param_bytes(const OsageParam& param);
std::vector<uint8_t> shape_bytes(const std::vector<OsageColi>& shapes);
