// Virtual memory, the process heap and the C runtime's aligned allocation.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/kp_object.h"

namespace {

// Both sizes must stay powers of two, since the rounding below masks with size - 1.
constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kGranularity = 64 * 1024;
// Large reservations start on a huge-page boundary, and large commits ask for transparent
// huge pages: a first touch then faults in 2 MiB at a time instead of 4 KiB (the module heap,
// 160 MiB written whole when it is made, would otherwise take 40960 faults).
constexpr uintptr_t kHugePage = 2 * 1024 * 1024;

// Reservations by base address, with their sizes.
std::mutex g_vm_lock;
// Callers hold g_vm_lock. The map is allocated once and never deleted, so it still works while
// static objects are destroyed at exit.
std::map<uintptr_t, uintptr_t>& reservations()
{
    static auto* map = new std::map<uintptr_t, uintptr_t>();
    return *map;
}

// Returns -1 for a protection that is not offered. PROT_NONE is 0 on Linux, so callers must test
// for a negative value, not for zero.
int protection(DWORD protect)
{
    switch (protect) {
    case PAGE_READWRITE: return PROT_READ | PROT_WRITE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_NOACCESS: return PROT_NONE;
    default: return -1;
    }
}

// The reservation that holds [start, end), or reservations().end().
std::map<uintptr_t, uintptr_t>::iterator reservation_of(uintptr_t start, uintptr_t end)
{
    auto& map = reservations();
    // upper_bound finds the first base above start, so the entry before it is the one candidate.
    // With 0x2000 bytes reserved at 0x10000, the range 0x11000 to 0x12000 is found, while 0x11000
    // to 0x13000 runs past the end and is not.
    auto it = map.upper_bound(start);
    if (it == map.begin()) return map.end();
    --it;
    if (start < it->first || end > it->first + it->second) return map.end();
    return it;
}

// mmap promises page alignment only, so this maps one alignment too much and trims both ends. For
// size 0x3000 and a raw address ending in 0x5000, the span is 0x13000, the head 0xB000 and the
// tail 0x5000. The pages stay PROT_NONE until VirtualAlloc commits them. The caller holds
// g_vm_lock and passes a size in whole pages.
void* reserve(uintptr_t size)
{
    const uintptr_t alignment = size >= kHugePage ? kHugePage : kGranularity;
    const uintptr_t span = size + alignment;
    void* raw = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    // Keep an aligned window (64 KiB, or 2 MiB for a large one) and give the rest back.
    const uintptr_t base = (reinterpret_cast<uintptr_t>(raw) + alignment - 1) & ~(alignment - 1);
    const uintptr_t head = base - reinterpret_cast<uintptr_t>(raw);
    if (head) munmap(raw, head);
    const uintptr_t tail = span - head - size;
    if (tail) munmap(reinterpret_cast<void*>(base + size), tail);
    reservations()[base] = size;
    return reinterpret_cast<void*>(base);
}

// Sits directly before the block handed out. `raw` is the pointer malloc returned and the one that
// free needs; `size` follows each reallocation in place, while `capacity` keeps the size first
// allocated.
struct AlignedHeader {
    void* raw;
    SIZE_T size;
    SIZE_T capacity;
    SIZE_T alignment;
};

AlignedHeader* header_of(void* block) { return static_cast<AlignedHeader*>(block) - 1; }

}  // namespace

KP_API void* VirtualAlloc(void* address, SIZE_T size, DWORD type, DWORD protect)
{
    const int prot = protection(protect);
    // MEM_TOP_DOWN is accepted but has no effect.
    if (size == 0 || prot < 0 || (type & (MEM_COMMIT | MEM_RESERVE)) == 0 ||
        (type & ~(MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_vm_lock);
    uintptr_t start;
    uintptr_t end;
    // A commit without an address reserves as well, so MEM_COMMIT alone with null gives usable
    // memory.
    if (type & MEM_RESERVE || !address) {
        if (address) {  // reserving at a chosen address is not offered
            SetLastError(ERROR_INVALID_ADDRESS);
            return nullptr;
        }
        // Whole pages: 5000 bytes become 8192.
        const uintptr_t rounded = (size + kPage - 1) & ~(kPage - 1);
        void* base = reserve(rounded);
        if (!base) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (!(type & MEM_COMMIT)) return base;
        start = reinterpret_cast<uintptr_t>(base);
        end = start + rounded;
    } else {
        // The start rounds down and the end rounds up, so every page touched is committed: 2 bytes
        // at 0x10FFF cover 0x10000 to 0x12000. The range must lie within a single reservation.
        start = reinterpret_cast<uintptr_t>(address) & ~(kPage - 1);
        end = (reinterpret_cast<uintptr_t>(address) + size + kPage - 1) & ~(kPage - 1);
        if (reservation_of(start, end) == reservations().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return nullptr;
        }
    }
    // Committing is a change of protection; the kernel supplies zeroed pages on first touch. Pages
    // already committed keep their contents.
    if (mprotect(reinterpret_cast<void*>(start), end - start, prot) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Only a hint: without transparent huge pages the range keeps small pages.
    if (end - start >= kHugePage) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    return address ? address : reinterpret_cast<void*>(start);
}

KP_API BOOL VirtualFree(void* address, SIZE_T size, DWORD type)
{
    std::lock_guard<std::mutex> lock(g_vm_lock);
    const uintptr_t base = reinterpret_cast<uintptr_t>(address);
    if (type == MEM_RELEASE) {
        // A release takes the exact base that reserve recorded and a size of 0; the length comes
        // from the map, so munmap must run before the entry is erased.
        auto it = reservations().find(base);
        if (size != 0 || it == reservations().end()) {
            SetLastError(size != 0 ? ERROR_INVALID_PARAMETER : ERROR_INVALID_ADDRESS);
            return 0;
        }
        munmap(address, it->second);
        reservations().erase(it);
        return 1;
    }
    if (type == MEM_DECOMMIT) {
        const uintptr_t start = base & ~(kPage - 1);
        // Looks up the reservation by the first byte alone, because the end for size 0 is known
        // only from the reservation found.
        auto it = reservation_of(start, start + 1);
        if (it == reservations().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return 0;
        }
        // Size 0 decommits to the end of the reservation.
        const uintptr_t end = size ? (base + size + kPage - 1) & ~(kPage - 1) : it->first + it->second;
        if (end > it->first + it->second) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // MADV_DONTNEED drops the contents, so a later commit reads zeros; PROT_NONE then makes an
        // access fault until that commit.
        madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
        mprotect(reinterpret_cast<void*>(start), end - start, PROT_NONE);
        return 1;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

KP_API HANDLE GetProcessHeap()
{
    // Only the address matters: it is a fixed, non-null token that HeapAlloc and HeapFree compare
    // against.
    static int heap_tag;
    return &heap_tag;
}

KP_API void* HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size)
{
    if (heap != GetProcessHeap()) return nullptr;
    // malloc(0) may return null, which a caller would take for a failure, so an empty request gets
    // one byte.
    const size_t n = size ? size : 1;
    return (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, n) : std::malloc(n);
}

KP_API BOOL HeapFree(HANDLE heap, DWORD, void* block)
{
    if (heap != GetProcessHeap()) return 0;
    std::free(block);
    return 1;
}

KP_API void* _aligned_malloc(SIZE_T size, SIZE_T alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    // The header lies right before the block, so the block must be aligned at least as strictly as
    // the header.
    if (alignment < alignof(AlignedHeader)) alignment = alignof(AlignedHeader);
    // Keeps the sum in the malloc call below from wrapping round.
    if (size > SIZE_T(1) << 47) return nullptr;
    void* raw = std::malloc(size + alignment + sizeof(AlignedHeader));
    if (!raw) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + sizeof(AlignedHeader);
    // Rounding up skips at most alignment - 1 bytes, which the extra `alignment` bytes pay for.
    // With raw 0x1010, a 32-byte header and alignment 64, first is 0x1030, the block 0x1040 and
    // its header 0x1020.
    void* block = reinterpret_cast<void*>((first + alignment - 1) & ~(uintptr_t(alignment) - 1));
    *header_of(block) = AlignedHeader{raw, size, size, alignment};
    return block;
}

KP_API void* _aligned_realloc(void* block, SIZE_T size, SIZE_T alignment)
{
    if (!block) return _aligned_malloc(size, alignment);
    if (size == 0) {
        _aligned_free(block);
        return nullptr;
    }
    AlignedHeader* header = header_of(block);
    // A block that still holds the size (and has the alignment) stays where it is.
    if (size <= header->capacity && (reinterpret_cast<uintptr_t>(block) & (alignment - 1)) == 0) {
        // Capacity is left alone, so a block of 100 bytes shrunk to 40 can grow back to 90 without
        // moving.
        header->size = size;
        return block;
    }
    void* moved = _aligned_malloc(size, alignment);
    // On failure the old block is untouched and still belongs to the caller.
    if (!moved) return nullptr;
    // The new size can be the smaller one when the block moves only for its alignment.
    std::memcpy(moved, block, header->size < size ? header->size : size);
    _aligned_free(block);
    return moved;
}

KP_API void _aligned_free(void* block)
{
    if (block) std::free(header_of(block)->raw);
}

KP_API SIZE_T _aligned_msize(void* block, SIZE_T, SIZE_T)
{
    // The size last asked for, not the capacity.
    return block ? header_of(block)->size : static_cast<SIZE_T>(-1);
}
