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

// ---- quarantine ----
// A heap that reuses freed blocks holds them back in the sanitizer build, first in, first out:
// a held block stays poisoned, so that a read through a stale pointer is reported even when
// the very next request asks for its size. At most kQuarantineBytes bytes and
// kQuarantineBlocks blocks wait per heap; the oldest leave first, through the heap's
// `release`. The heap keeps a held block out of its free space (free to its statistics, not
// used), drains its quarantine and retries when a request fails, and drops it when its region
// is laid out anew or goes. The quarantines live outside the heaps (a heap's layout is the same
// in every build), one per heap address, under one lock that the release calls run inside.
// Outside the sanitizer build a block is released at once and nothing is kept.
constexpr uint64_t kQuarantineBytes = uint64_t(4) << 20;
constexpr uint32_t kQuarantineBlocks = 1024;

#if defined(QEL_SL_POISONING)
// The held blocks of one heap.
class region_quarantine {
public:
    // Holds `block` (`bytes` bytes of the heap); the oldest blocks leave through release(block)
    // as far as the bounds need.
    template <class Release>
    void hold(void* block, uint64_t bytes, Release& release)
    {
        while (count_ && (count_ == kQuarantineBlocks || bytes_ + bytes > kQuarantineBytes)) release(take_oldest());
        ring_[(first_ + count_) % kQuarantineBlocks] = entry_t{block, bytes};
        ++count_;
        bytes_ += bytes;
    }
    // The oldest block, out of the quarantine; null when it is empty.
    void* take_oldest()
    {
        if (!count_) return nullptr;
        const entry_t e = ring_[first_];
        first_ = (first_ + 1) % kQuarantineBlocks;
        --count_;
        bytes_ -= e.bytes;
        return e.block;
    }

private:
    struct entry_t {
        void* block;
        uint64_t bytes;
    };
    entry_t ring_[kQuarantineBlocks];
    uint32_t first_ = 0;
    uint32_t count_ = 0;
    uint64_t bytes_ = 0;
};

// The quarantine of the heap at `owner` with the quarantines' lock held (made when `make` and
// there is none yet; null when there is none or no room for one); leave releases the lock.
region_quarantine* quarantine_enter(const void* owner, bool make);
void quarantine_leave();
#endif

// The heap at `owner` has freed `block` (`bytes` bytes): held, or given to release(block).
template <class Release>
void quarantine_hold(const void* owner, void* block, uint64_t bytes, Release release)
{
#if defined(QEL_SL_POISONING)
    if (region_quarantine* q = quarantine_enter(owner, true)) {
        q->hold(block, bytes, release);
        quarantine_leave();
        return;
    }
    quarantine_leave();
#else
    (void)owner;
    (void)bytes;
#endif
    release(block);
}

// The oldest block held for `owner`, out of its quarantine; null when none is held.
inline void* quarantine_take_oldest(const void* owner)
{
#if defined(QEL_SL_POISONING)
    region_quarantine* q = quarantine_enter(owner, false);
    void* block = q ? q->take_oldest() : nullptr;
    quarantine_leave();
    return block;
#else
    (void)owner;
    return nullptr;
#endif
}

// Every block held for `owner` leaves through release(block), oldest first; whether any did.
template <class Release>
bool quarantine_drain(const void* owner, Release release)
{
    bool any = false;
    while (void* block = quarantine_take_oldest(owner)) {
        release(block);
        any = true;
    }
    return any;
}

// Whether freed blocks are held back from now on (on at the start; always off outside the
// sanitizer build). Blocks held already stay until they leave. For tests of a heap's own
// placement and merging, which see it as it is outside the sanitizer build.
void quarantine_set_enabled(bool enabled);

// Forgets what is held for `owner`: its region is laid out anew or gone.
#if defined(QEL_SL_POISONING)
void quarantine_drop(const void* owner);
#else
inline void quarantine_drop(const void*) {}
#endif

}  // namespace qel::sl
