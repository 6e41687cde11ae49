// The host program's global allocation operators (the module has its own, kept inside it): the
// C runtime's allocation, except that a request it cannot meet ends the run at once with one
// line saying how much was asked for. The C++ runtime would throw instead, from wherever the
// host, the platform stand-in or the SDK asked (often inside a call of the module, through whose
// frames nothing may unwind), and end the process without a word on what failed.
//
// Linked into kovra-host alone, outside the sanitized trees: the test programs and a sanitized
// host keep the runtime's operators.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <unistd.h>

#include "host/host_lines.h"

namespace {

void* allocate(size_t size, size_t alignment) noexcept
{
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* allocate_or_stop(size_t size, size_t alignment)
{
    void* block = allocate(size, alignment);
    if (!block) host_out_of_memory(size, nullptr);
    return block;
}

}  // namespace

void* operator new(size_t size) { return allocate_or_stop(size, 0); }
void* operator new[](size_t size) { return allocate_or_stop(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return allocate_or_stop(size, static_cast<size_t>(a)); }
void* operator new[](size_t size, std::align_val_t a) { return allocate_or_stop(size, static_cast<size_t>(a)); }
// The forms that may fail answer null, as their callers expect.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<size_t>(a));
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
