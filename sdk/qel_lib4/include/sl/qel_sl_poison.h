// What an allocator that carves blocks out of a region of its own tells AddressSanitizer.
// The sanitizer sees such a region as one live allocation, so it would miss a write from one
// block into the next block's header, a read past a block's end or a read of a freed block.
// In the sanitizer build the allocator keeps the bytes it has not handed out poisoned (its
// headers, alignment slack, free space, the region's fill) and unpoisons exactly the bytes of a
// block while the block is live; its own code that reads and writes its bookkeeping inside the
// region is marked QEL_SL_REGION_CODE. Outside the sanitizer build every call here is empty.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_SL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_SL_POISONING 1
#endif
#endif

#if defined(QEL_SL_POISONING)
#include <sanitizer/asan_interface.h>
// Code of an allocator that reads and writes its own bookkeeping among poisoned bytes.
#define QEL_SL_REGION_CODE __attribute__((no_sanitize_address))
#else
#define QEL_SL_REGION_CODE
#endif

namespace qel::sl {

// Whether this build tells the sanitizer which bytes of a region are live.
constexpr bool region_poisoning =
#if defined(QEL_SL_POISONING)
    true;
#else
    false;
#endif

// The bytes [p, p + size) are no longer live: any access to them is reported.
inline void region_poison(const void* p, size_t size)
{
#if defined(QEL_SL_POISONING)
    if (size) __asan_poison_memory_region(p, size);
#else
    (void)p;
    (void)size;
#endif
}

// The bytes [p, p + size) are live.
inline void region_unpoison(const void* p, size_t size)
{
#if defined(QEL_SL_POISONING)
    if (size) __asan_unpoison_memory_region(p, size);
#else
    (void)p;
    (void)size;
#endif
}

// A block of `capacity` bytes at p of which the first `live` are handed out: those are
// unpoisoned, the rest up to the capacity poisoned.
inline void region_expose(const void* p, size_t live, size_t capacity)
{
    if (live > capacity) live = capacity;
    region_unpoison(p, live);
    region_poison(static_cast<const uint8_t*>(p) + live, capacity - live);
}

// How many bytes from p on are live, at most `size`: all of them outside the sanitizer build.
inline size_t region_live_length(const void* p, size_t size)
{
#if defined(QEL_SL_POISONING)
    const void* first = size ? __asan_region_is_poisoned(const_cast<void*>(p), size) : nullptr;
    return first ? static_cast<size_t>(static_cast<const uint8_t*>(first) - static_cast<const uint8_t*>(p)) : size;
#else
    (void)p;
    return size;
#endif
}

}  // namespace qel::sl
