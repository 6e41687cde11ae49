// SDK memory: the allocation entry points over the memory hooks of the current shared
// state (every block recorded in the allocation tracker of the current debug table), the
// allocator interface and its plain implementation, kernel memory and the temp work area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kovra_platform.h"

namespace qel {

// The SDK allocator interface.
class isl_allocator {
public:
    virtual ~isl_allocator();
    virtual void* allocate(uint32_t size, uint32_t alignment) = 0;
    virtual void* reallocate(void* block, uint32_t size, uint32_t alignment) = 0;
    virtual void free(void* block) = 0;
    // The interface's own version stops in the debugger (host break callback), then returns 0.
    virtual uint32_t get_size(void* block);
    virtual void reserved_1();
    virtual void reserved_2();
};

// The plain allocator: the SDK allocation entry points. Its only field is its table of operations.
class csl_allocator : public isl_allocator {
public:
    void* allocate(uint32_t size, uint32_t alignment) override;
    void* reallocate(void* block, uint32_t size, uint32_t alignment) override;
    void free(void* block) override;
    uint32_t get_size(void* block) override;
};
static_assert(sizeof(csl_allocator) == 8);

namespace sl {

// The four memory hooks of a shared state.
using mem_alloc_hook_t = void* (*)(uint64_t size, uint64_t alignment);
using mem_realloc_hook_t = void* (*)(void* block, uint64_t size, uint64_t alignment);
using mem_free_hook_t = void (*)(void* block);
using mem_size_hook_t = uint64_t (*)(void* block);

// The C runtime's aligned allocation, the hooks of a module default state.
void* default_alloc_hook(uint64_t size, uint64_t alignment);
void* default_realloc_hook(void* block, uint64_t size, uint64_t alignment);
void default_free_hook(void* block);
uint64_t default_size_hook(void* block);

// Blocks through the hooks, alignment raised to at least 16, recorded in the tracker.
void* mem_alloc(uint64_t size, uint64_t alignment);
void* mem_calloc(uint64_t size, uint64_t alignment);
void mem_free(void* block);
void* mem_realloc(void* block, uint64_t size, uint64_t alignment);
uint64_t mem_size(void* block);

// Class allocation operators of SDK classes: 16-byte aligned blocks of mem_alloc.
struct mem_object {
    // No-throw: a refused block is a null result, and no constructor runs on it.
    static void* operator new(size_t size) noexcept { return mem_alloc(size, 16); }
    static void operator delete(void* block) { mem_free(block); }
};

struct mem_stats_t {
    uint64_t count;  // live blocks
    uint64_t bytes;  // their total size
};
void mem_get_stats(mem_stats_t* out);
void kernel_memory_get_stats(mem_stats_t* out);

// Kernel memory: whole pages from the OS, kept in the registry of the shared state.
enum : uint32_t { KERNEL_MEMORY_BORROW = 8 };  // borrow from the file cache; zero-filled
void* kernel_memory_alloc(uint64_t size, uint32_t flags);
// The same without the zero fill of borrowed blocks.
void* kernel_memory_alloc_core(uint64_t size, uint32_t flags);
uint64_t kernel_memory_size(void* address);
void kernel_memory_free(void* address);

// The temp work area: one kernel memory block made at library start.
HRESULT temp_work_initialize(uint32_t size);
void temp_work_finalize();

}  // namespace sl
}  // namespace qel
