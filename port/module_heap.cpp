#include "port/module_heap.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "fw/prj/prj_assert.h"
#include "port/flpt.h"
#include "port/gl/ktgl.h"
#include "sl/qel_csl_heap.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_memory.h"

namespace {

constexpr uint32_t kHeapFlags = 0x70000040;
constexpr uint32_t kZeroFill = 8;

void* first_use_alloc(size_t size, size_t alignment);
void first_use_free(void* block);

AllocHandler g_alloc = plain_alloc;
FreeHandler g_free = plain_free;
bool g_installed = false;

qel::csl_heap* g_heap = nullptr;
void* g_pages = nullptr;

volatile int32_t g_locks[2];

// The innermost scope of the file the thread reads or parses now (ModuleHeapReading).
thread_local const ModuleHeapReading* t_reading = nullptr;

// `from` (none: "") into `to`, cut to its capacity.
void copy_name(char (&to)[ModuleHeapReading::kNameBytes], const char* from)
{
    const size_t n = from ? strnlen(from, sizeof to - 1) : 0;
    std::memcpy(to, from ? from : "", n);
    to[n] = '\0';
}

std::atomic<bool> g_out_of_memory{false};

// Whether two descriptors write to one file (one terminal, one log).
bool same_file(int a, int b)
{
    struct stat sa {}, sb {};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool in_heap(const void* block)
{
    const auto* p = static_cast<const uint8_t*>(block);
    const auto* base = static_cast<const uint8_t*>(g_pages);
    return g_pages && p >= base && p < base + kModuleHeapSize;
}

void install_module_pair()
{
    if (g_installed) return;
    npl_set_alloc_handler(module_alloc);
    npl_set_free_handler(module_free);
    ktgl_set_allocator(ktgl_heap_alloc, ktgl_heap_free);
    module_heap_create();
    g_installed = true;
}

void* first_use_alloc(size_t size, size_t alignment)
{
    install_module_pair();
    void* block = module_alloc(size, alignment);
    prj::print("1st Alloc Pass\n");
    return block;
}

void first_use_free(void* block)
{
    install_module_pair();
    module_free(block);
    prj::print("1st Free Pass\n");
}

}  // namespace

void* ktgl_heap_alloc(size_t size) { return module_heap_alloc(0, size, "ktgl_allocator", 0); }
void ktgl_heap_free(void* block) { module_heap_free(0, block); }

void* plain_alloc(size_t size, size_t alignment)
{
    if (alignment < 16) alignment = 16;
    // The C runtime's aligned allocation wants a size that is a multiple of the alignment.
    const size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    return std::aligned_alloc(alignment, rounded ? rounded : alignment);
}

void plain_free(void* block) { std::free(block); }

void* module_alloc(size_t size, size_t) { return module_heap_alloc(0, size, "new_operator", 0); }

void module_free(void* block)
{
    if (!block) return;
    // A block allocated before the start came from the C runtime and goes back there.
    if (!in_heap(block)) return plain_free(block);
    module_heap_free(0, block);
}

void* alloc_handler_new(size_t size) { return g_alloc(size, 0); }
void* alloc_handler_call(size_t size, size_t alignment) { return g_alloc(size, alignment); }

void free_handler_call(void* block)
{
    if (block) g_free(block);
}

void npl_set_alloc_handler(AllocHandler handler)
{
    if (!handler) {
        prj::print("npl_set_alloc_handler: handler is NULL\n");
        return;
    }
    g_alloc = handler;
}

void npl_set_free_handler(FreeHandler handler)
{
    if (!handler) {
        prj::print("npl_set_free_handler: handler is NULL\n");
        return;
    }
    g_free = handler;
}

AllocHandler npl_get_alloc_handler() { return g_alloc; }
FreeHandler npl_get_free_handler() { return g_free; }

void alloc_handlers_set_first_use()
{
    g_alloc = first_use_alloc;
    g_free = first_use_free;
}

void alloc_handlers_set_plain()
{
    g_alloc = plain_alloc;
    g_free = plain_free;
    // A later start in the same process installs the module pair (and says so) again.
    g_installed = false;
}

void module_heap_create()
{
    if (g_heap) return;
    g_pages = qel::sl::kernel_memory_alloc(kModuleHeapSize, kZeroFill);
    if (!g_pages) return;
    g_heap = qel::csl_heap::create(kModuleHeapSize, kHeapFlags, g_pages);
    if (!g_heap) {
        qel::sl::kernel_memory_free(g_pages);
        g_pages = nullptr;
    }
}

void module_heap_destroy()
{
    if (g_heap) {
        qel::csl_heap* heap = g_heap;
        g_heap = nullptr;
        delete heap;
    }
    if (g_pages) {
        qel::sl::kernel_memory_free(g_pages);
        g_pages = nullptr;
    }
}

bool module_heap_exists() { return g_heap != nullptr; }

bool module_heap_status(uint64_t* total, uint64_t* used)
{
    qel::csl_heap::status_t status{};
    const bool ok = g_heap && g_heap->get_status(&status) >= 0;
    *total = ok ? status.region_size : 0;
    *used = ok ? status.used_bytes : 0;
    return ok;
}

bool module_heap_can_give(uint64_t bytes)
{
    if (!g_heap) return true;
    // The heap's own count, not the walk of module_heap_status: a reader asks before each list
    // it sizes, and a walk over every block would cost it the heap's length each time.
    const uint64_t total = g_heap->region_size(), used = g_heap->used_bytes();
    return used <= total && bytes <= total - used;
}

bool module_heap_can_give_block(uint64_t bytes)
{
    if (!g_heap) return true;
    if (bytes >= g_heap->region_size()) return false;
    // A block takes its header and its size rounded up to 16. Blocks the sanitizer build holds
    // back after their free count as free: a request that finds no room lets them go first, and
    // they join the free blocks beside them, so a run of such blocks is one stretch.
    const uint64_t need = 16 + (bytes == 0 ? 16 : (bytes + 15) & ~uint64_t(15));
    bool fits = false;
    uint64_t run = 0;
    for (auto* b = g_heap->walk_begin(); b && !fits; b = g_heap->walk_next(b)) {
        run = qel::csl_heap::block_tag(b) == qel::csl_heap::TAG_FREE ? run + qel::csl_heap::block_size(b) : 0;
        fits = run >= need;
    }
    g_heap->walk_end();
    return fits;
}

void* module_heap_alloc(int32_t, size_t size, const char*, size_t)
{
    return g_heap ? g_heap->alloc(size, 0) : nullptr;
}

void module_heap_free(int32_t, void* block)
{
    if (block && g_heap) qel::csl_heap::free(block);
}

ModuleHeapReading::ModuleHeapReading(const char* archive, const char* name) : outer_(t_reading)
{
    copy_name(archive_, archive);
    copy_name(name_, name);
    t_reading = this;
}

ModuleHeapReading::~ModuleHeapReading() { t_reading = outer_; }

size_t module_out_of_memory_line(char* line, size_t capacity, uint64_t size)
{
    const ModuleHeapReading* reading = t_reading;
    const bool named = reading && reading->name()[0];
    const bool member = named && reading->archive()[0];
    const int n = std::snprintf(line, capacity,
                                "Out of memory: %llu bytes were asked of the module heap and not given%s%s%s%s; "
                                "the run stops.\n",
                                static_cast<unsigned long long>(size), named ? ", reading " : "",
                                member ? reading->archive() : "", member ? ":" : "", named ? reading->name() : "");
    if (n <= 0 || capacity == 0) return 0;
    return size_t(n) < capacity ? size_t(n) : capacity - 1;
}

void module_out_of_memory(uint64_t size)
{
    // One line for the run: a thread failing at the same time waits here for the end.
    if (g_out_of_memory.exchange(true)) {
        for (;;) pause();
    }
    char line[1024];
    const size_t n = module_out_of_memory_line(line, sizeof line, size);
    // A log that is off (Retail) or silenced leaves standard error to say it.
    const bool logged = qel::sl::print("%s", line) != 0;
    std::fflush(stdout);
    if (!logged || !same_file(STDOUT_FILENO, STDERR_FILENO)) (void)!write(STDERR_FILENO, line, n);
    // Nothing of the run can go on, and nothing may unwind through the frames that asked: the
    // process ends here, without running the destructors of a run cut in the middle.
    _exit(1);
}

AllocHandlerScope::AllocHandlerScope(bool use_module) : alloc(g_alloc), free(g_free)
{
    if (use_module) {
        g_alloc = module_alloc;
        g_free = module_free;
    } else {
        g_alloc = plain_alloc;
        g_free = plain_free;
    }
}

void AllocHandlerScope::restore()
{
    g_alloc = alloc;
    g_free = free;
}

void heap_locks_init()
{
    g_locks[0] = 0;
    g_locks[1] = 0;
}

void heap_lock_op(int32_t index)
{
    if (index < 0 || index > 3) return;
    volatile int32_t& lock = g_locks[index / 2];
    if (index % 2 == 0) {
        while (__atomic_exchange_n(&lock, 1, __ATOMIC_ACQUIRE) != 0) {
        }
    } else {
        __atomic_store_n(&lock, 0, __ATOMIC_RELEASE);
    }
}

StaticObject<SimpleLock> g_simple_locks[2];

void static_objects_module_heap()
{
    for (StaticObject<SimpleLock>& lock : g_simple_locks) lock.construct();
}
