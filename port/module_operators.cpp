// The module's global allocation operators: every allocation goes through the current
// handler pair (the module heap between module_start and module_stop). Linked into the
// module library only, where the version script keeps them inside the module.
#include <cstddef>
#include <new>

#include "port/module_heap.h"

void* operator new(size_t size) { return alloc_handler_call(size, 0); }
void* operator new[](size_t size) { return alloc_handler_call(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return alloc_handler_call(size, static_cast<size_t>(a)); }
void* operator new[](size_t size, std::align_val_t a) { return alloc_handler_call(size, static_cast<size_t>(a)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return alloc_handler_call(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return alloc_handler_call(size, 0); }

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

// The C++ library linked into the module keeps an emergency pool for exceptions, allocated
// when the module is loaded; it goes with the module.
namespace __gnu_cxx {
void __freeres();
}
__attribute__((destructor)) static void release_cxx_library_pool() { __gnu_cxx::__freeres(); }
