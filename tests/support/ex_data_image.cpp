/*
 * Copies test bytes into module heap blocks freed with their owner, and turns records into byte
 * vectors by their in-memory layout.
 */
#include "tests/support/ex_data_image.h"

#include <cstring>

#include "port/module_heap.h"

// Empty input still asks for one byte, while size_ stays 0 and span() reports no bytes.
ModuleBytes::ModuleBytes(const std::vector<uint8_t>& bytes)
    : data_(static_cast<uint8_t*>(module_heap_alloc(1, bytes.size() ? bytes.size() : 1, "test", 16))), size_(bytes.size())
{
    if (data_ && size_) std::memcpy(data_, bytes.data(), size_);
}

ModuleBytes::~ModuleBytes() { module_heap_free(1, data_); }

std::vector<uint8_t> param_bytes(const OsageParam& param)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&param);
    return std::vector<uint8_t>(b, b + sizeof(param));
}

std::vector<uint8_t> shape_bytes(const std::vector<OsageColi>& shapes)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(shapes.data());
    return std::vector<uint8_t>(b, b + shapes.size() * sizeof(OsageColi));
}
