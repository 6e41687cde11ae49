// The module heap (made for the test when there is none) held by blocks so that no more than a
// given number of bytes stays free: a reader's check of what the heap can give (`module_heap_can_give`)
// refuses what needs more. The bytes are given back, and the heap destroyed when the hold made it,
// at the end of the scope. The test's own allocations still come from the C runtime.
#pragma once

#include <cstdint>
#include <vector>

#include "port/module_heap.h"

namespace test_support {

class ModuleHeapHold {
public:
    explicit ModuleHeapHold(uint64_t left) : made_(!module_heap_exists())
    {
        if (made_) module_heap_create();
        // The free bytes need not lie in one block: the largest block that goes is taken until
        // no more than `left` are left (each block's header, 16 bytes, counts as used).
        uint64_t total = 0, used = 0;
        while (module_heap_status(&total, &used) && total - used > left + 16) {
            void* block = nullptr;
            for (uint64_t want = total - used - left - 16; !block && want >= 16; want /= 2)
                block = module_heap_alloc(0, size_t(want), "test", 0);
            if (!block) break;
            blocks_.push_back(block);
        }
        held_ = module_heap_status(&total, &used) && total - used <= left + 16;
    }
    ~ModuleHeapHold()
    {
        for (void* block : blocks_) module_heap_free(0, block);
        if (made_) module_heap_destroy();
    }
    ModuleHeapHold(const ModuleHeapHold&) = delete;
    ModuleHeapHold& operator=(const ModuleHeapHold&) = delete;
    // Whether no more than the bytes asked (and a block header) are free now.
    bool held() const { return held_; }

private:
    bool made_;
    bool held_ = false;
    std::vector<void*> blocks_;
};

}  // namespace test_support
