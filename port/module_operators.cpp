// The module's global allocation operators: every allocation goes through the current
// handler pair (the module heap between module_start and module_stop). Linked into the
// module library only, where the version script keeps them inside the module.
//
// The handler's null is what the no-throw forms answer, for the callers that check for it. The
// other forms have callers that construct or store on what they get: a null there ends the run
// with the out-of-memory line (module_out_of_memory), never a crash.
#include <cstddef>
#include <new>

#include "port/module_heap.h"

namespace {

void* allocate_or_stop(size_t size, size_t alignment)
{
    void* block = alloc_handler_call(size, alignment);
    if (!block) module_out_of_memory(size);
    return block;
}

}  // namespace

void* operator new(size_t size) { return allocate_or_stop(size, 0); }
void* operator new[](size_t size) { return allocate_or_stop(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return allocate_or_stop(size, static_cast<size_t>(a)); }
void* operator new[](size_t size, std::align_val_t a) { return allocate_or_stop(size, static_cast<size_t>(a)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return alloc_handler_call(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return alloc_handler_call(size, 0); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return alloc_handler_call(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return alloc_handler_call(size, static_cast<size_t>(a));
}

void operator delete(void* block) noexcept { free_handler_call(block); }
void operator delete[](void* block) noexcept { free_handler_call(block); }
void operator delete(void* block, size_t) noexcept { free_handler_call(block); }
void operator delete[](void* block, size_t) noexcept { free_handler_call(block); }
void operator delete(void* block, std::align_val_t) noexcept { free_handler_call(block); }
void operator delete[](void* block, std::align_val_t) noexcept { free_handler_call(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { free_handler_call(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { free_handler_call(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free_handler_call(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free_handler_call(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { free_handler_call(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { free_handler_call(block); }

// The C++ library linked into the module keeps an emergency pool for exceptions, allocated
// when the module is loaded; it goes with the module.
namespace __gnu_cxx {
void __freeres();
}
__attribute__((destructor)) static void release_cxx_library_pool() { __gnu_cxx::__freeres(); }
