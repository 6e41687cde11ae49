// The module heap and the allocation handler pairs of the global operators: between
// module_start and module_stop everything the game allocates with the operators comes from
// one 160 MiB heap of the module's own; before and after, from the C runtime.
#pragma once

#include <cstddef>
#include <cstdint>

using AllocHandler = void* (*)(size_t size, size_t alignment);
using FreeHandler = void (*)(void* block);

constexpr uint64_t kModuleHeapSize = 0xA000000;  // 160 MiB

// The operators' entry points: allocation and free through the current pair.
void* alloc_handler_new(size_t size);
void* alloc_handler_call(size_t size, size_t alignment);
void free_handler_call(void* block);

void npl_set_alloc_handler(AllocHandler handler);
void npl_set_free_handler(FreeHandler handler);
AllocHandler npl_get_alloc_handler();
FreeHandler npl_get_free_handler();

// Installs the first-use pair: the first allocation or free after it installs the module pair.
void alloc_handlers_set_first_use();
// Puts the plain (C runtime) pair back; the next start installs the module pair again.
void alloc_handlers_set_plain();
// Creates the module heap unless it exists.
void module_heap_create();
// Destroys the module heap and frees its page memory.
void module_heap_destroy();
bool module_heap_exists();
// The heap's region size and used bytes; false (both 0) without a heap.
bool module_heap_status(uint64_t* total, uint64_t* used);
// Whether the module heap has `bytes` free now, so that a reader can refuse a file whose
// in-memory form the heap cannot hold before it asks for it. A free total is no promise of one
// block that large: a request it lets through may still fail, and the allocation operators
// answer that. Without a module heap (before the start, and in the tests' plain pair) true.
bool module_heap_can_give(uint64_t bytes);
// Whether the module heap can give one block of `bytes` now: a free stretch that large, which a
// free total is not when the free bytes lie in pieces. It walks the heap's blocks, so a reader
// asks it once for each large block its file sizes (an index, a copy, a list's next growth),
// beside module_heap_can_give for the total, never for each entry. True without a module heap.
bool module_heap_can_give_block(uint64_t bytes);
// Room for `count` elements in `list` (a vector, whose growth asks for the new block while the
// old one is still held): true when it has it, or when the module heap can give the one block
// they take, which it then asks for; otherwise false, nothing asked, and `needed` (when given)
// set to the block's bytes.
template <class List>
bool module_heap_reserve(List& list, uint64_t count, uint64_t* needed = nullptr)
{
    constexpr uint64_t each = sizeof(typename List::value_type);
    if (count <= list.capacity()) return true;
    const uint64_t bytes = count <= UINT64_MAX / each ? count * each : UINT64_MAX;
    if (count > list.max_size() || !module_heap_can_give_block(bytes)) {
        if (needed) *needed = bytes;
        return false;
    }
    list.reserve(size_t(count));
    return true;
}

// The file the calling thread reads or parses now, named by the out-of-memory line of the
// allocation operators: the game file layer sets it around each step of a request (its
// callbacks included), a reader around the parse of data it holds. Scopes nest, each thread has
// its own. The scope keeps its own copy of the texts (each cut to kNameBytes - 1 bytes), so
// that a step that frees its request's names (a callback that closes the request) leaves the
// line readable; it allocates nothing. `archive` is null for a plain file.
class ModuleHeapReading {
public:
    static constexpr size_t kNameBytes = 128;
    ModuleHeapReading(const char* archive, const char* name);
    explicit ModuleHeapReading(const char* path) : ModuleHeapReading(nullptr, path) {}
    ~ModuleHeapReading();
    ModuleHeapReading(const ModuleHeapReading&) = delete;
    ModuleHeapReading& operator=(const ModuleHeapReading&) = delete;
    // The copies ("" for none).
    const char* archive() const { return archive_; }
    const char* name() const { return name_; }

private:
    const ModuleHeapReading* outer_;
    char archive_[kNameBytes];
    char name_[kNameBytes];
};

// Ends the run for a block of `size` bytes that the throwing allocation operators could not
// get (nothing may be constructed on a null): one line, "Out of memory: N bytes were asked of
// the module heap and not given, reading FILE; the run stops.", into the log and, when standard
// error is another file (the log silenced, or sent elsewhere), there too; written without
// allocating; then status 1. Of threads that fail at once, one prints; the others wait for the end.
[[noreturn]] void module_out_of_memory(uint64_t size);
// The out-of-memory line for `size` bytes and the current thread's file being read, into
// `line` (cut to `capacity`); its length.
size_t module_out_of_memory_line(char* line, size_t capacity, uint64_t size);

// Blocks of the module heap; kind, owner name and alignment are not used.
void* module_heap_alloc(int32_t kind, size_t size, const char* owner, size_t alignment);
void module_heap_free(int32_t kind, void* block);

// The GL layer's pair over the module heap (owner "ktgl_allocator"), which the first use
// installs with the module pair.
void* ktgl_heap_alloc(size_t size);
void ktgl_heap_free(void* block);

// The three pairs.
void* plain_alloc(size_t size, size_t alignment);
void plain_free(void* block);
void* module_alloc(size_t size, size_t alignment);
void module_free(void* block);

// Stores the current pair and installs the module pair (flag set) or the plain pair.
struct AllocHandlerScope {
    AllocHandler alloc;
    FreeHandler free;
    AllocHandlerScope(bool use_module);
    void restore();
};

// Two simple locks of the file platform layer's kind kept with the heap unit; nothing uses
// them. Index 0 to 3 selects lock index / 2.
void heap_locks_init();
void heap_lock_op(int32_t index);

// Constructs the unit's two simple lock objects (g_simple_locks, port/flpt.h) at load.
void static_objects_module_heap();
