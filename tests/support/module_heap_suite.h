// A test suite whose tests allocate from the module heap: the heap is made once for the
// suite (unless one exists already) and destroyed after it.
#pragma once

#include <gtest/gtest.h>

#include "port/module_heap.h"

// Base is the fixture the suite builds on (a GL context fixture, say).
template <class Base>
class WithModuleHeap : public Base {
protected:
    static void SetUpTestSuite()
    {
        owns_heap_ = !module_heap_exists();
        if (owns_heap_) module_heap_create();
    }
    static void TearDownTestSuite()
    {
        if (owns_heap_) module_heap_destroy();
    }
    static inline bool owns_heap_ = false;
};

using ModuleHeapSuite = WithModuleHeap<::testing::Test>;
