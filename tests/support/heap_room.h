// The module heap (made for the test when there is none) held by blocks so that only a given
// number of bytes stays free: a reader that asks `module_heap_can_give` sees a heap that holds
// no more. The test's own allocations still come from the C runtime.
#pragma once

#include <cstdint>
#include <vector>

#include "port/module_heap.h"

namespace test_support {

class HeapRoom {
public:
    explicit HeapRoom(uint64_t free_bytes) : owns_heap_(!module_heap_exists())
    {
        if (owns_heap_) module_heap_create();
        // The free bytes need not lie in one block: the largest block that goes is taken until
        // no more than `free_bytes` are left (each block's header, 16 bytes, counts as used).
        for (uint64_t total = 0, used = 0; module_heap_status(&total, &used) && total - used > free_bytes + 16;) {
            void* block = nullptr;
            for (uint64_t want = total - used - free_bytes - 16; !block && want >= 16; want /= 2)
                block = module_heap_alloc(0, size_t(want), "test", 0);
            if (!block) break;
            blocks_.push_back(block);
        }
    }
    ~HeapRoom()
    {
        for (void* block : blocks_) module_heap_free(0, block);
        if (owns_heap_) module_heap_destroy();
    }
    HeapRoom(const HeapRoom&) = delete;
    HeapRoom& operator=(const HeapRoom&) = delete;

private:
    bool owns_heap_;
    std::vector<void*> blocks_;
};

}  // namespace test_support
