// An allocator that passes every call on to another and keeps the largest size asked for, so a
// test can tell whether a reader asked for the block its header names.
#pragma once

#include <algorithm>
#include <cstdint>

#include "sl/qel_sl_memory.h"

namespace test_support {

class LargestRequest : public qel::isl_allocator {
public:
    explicit LargestRequest(qel::isl_allocator* next) : next_(next) {}
    void* allocate(uint32_t size, uint32_t alignment) override
    {
        largest = std::max(largest, size);
        return next_->allocate(size, alignment);
    }
    void* reallocate(void* block, uint32_t size, uint32_t alignment) override
    {
        largest = std::max(largest, size);
        return next_->reallocate(block, size, alignment);
    }
    void free(void* block) override { next_->free(block); }
    uint32_t largest = 0;

private:
    qel::isl_allocator* next_;
};

}  // namespace test_support
