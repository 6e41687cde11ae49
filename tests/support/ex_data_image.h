// Object data images for the spring-bone store and the cloth: blobs laid out in one byte array
// with self-relative offsets between them (the relocated form), and a copy of the array in the
// module heap, where the store's records may point into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arcade/src/cloth/osage_param.h"
#include "arcade/src/objset/objset.h"

class ExDataImage {
public:
    // Appends bytes (aligned to 4) and returns their position.
    size_t put(const void* data, size_t size);
    size_t put_text(const std::string& text);
    size_t reserve(size_t size);
    // Stores target - field at the field (self-relative); a target of 0 clears it.
    void link(size_t field, size_t target);
    void put_u32(size_t at, uint32_t v);
    void put_f32(size_t at, float v);

    // An extension data with these blocks: each "OSG" or "CLS" (or another tag) with its name
    // and, when `param` is given, an embedded record (its collision list follows it).
    struct Block {
        std::string tag;
        std::string name;
        const OsageParam* param = nullptr;
        std::vector<OsageColi> shapes;  // the embedded record's list, ended by kind 0
        std::string param_name;
    };
    // Returns the header's position.
    size_t put_ex_data(const std::vector<Block>& blocks);

    std::vector<uint8_t> bytes;
};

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
