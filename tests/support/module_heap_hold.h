// The module heap with all but a few of its free bytes taken, so that a reader's check of what
// the heap can give refuses what needs more than those (the heap is made when there is none,
// and the bytes are given back, the heap destroyed when it was made, at the end of the scope).
#pragma once

#include <cstdint>

#include "port/module_heap.h"

namespace test_support {

class ModuleHeapHold {
public:
    explicit ModuleHeapHold(uint64_t left)
    {
        made_ = !module_heap_exists();
        if (made_) module_heap_create();
        uint64_t total = 0, used = 0;
        module_heap_status(&total, &used);
        if (total - used > left) block_ = module_heap_alloc(0, size_t(total - used - left), "test", 0);
    }
    ~ModuleHeapHold()
    {
        module_heap_free(0, block_);
        if (made_) module_heap_destroy();
    }
    ModuleHeapHold(const ModuleHeapHold&) = delete;
    ModuleHeapHold& operator=(const ModuleHeapHold&) = delete;
    bool held() const { return block_ != nullptr; }

private:
    bool made_ = false;
    void* block_ = nullptr;
};

}  // namespace test_support
