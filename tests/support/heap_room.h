// The module heap (made for the test when there is none) held by one block so that only a given
// number of bytes stays free: a reader that asks `module_heap_can_give` sees a heap that holds
// no more. The test's own allocations still come from the C runtime.
#pragma once

#include <cstdint>

#include "port/module_heap.h"

namespace test_support {

class HeapRoom {
public:
    explicit HeapRoom(uint64_t free_bytes) : owns_heap_(!module_heap_exists())
    {
        if (owns_heap_) module_heap_create();
        uint64_t total = 0, used = 0;
        module_heap_status(&total, &used);
        // The block's own header (16 bytes) counts as used as well.
        const uint64_t take = total - used > free_bytes + 16 ? total - used - free_bytes - 16 : 0;
        block_ = take ? module_heap_alloc(0, size_t(take), "test", 0) : nullptr;
    }
    ~HeapRoom()
    {
        module_heap_free(0, block_);
        if (owns_heap_) module_heap_destroy();
    }
    HeapRoom(const HeapRoom&) = delete;
    HeapRoom& operator=(const HeapRoom&) = delete;

private:
    bool owns_heap_;
    void* block_ = nullptr;
};

}  // namespace test_support
