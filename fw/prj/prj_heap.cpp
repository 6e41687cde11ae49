#include "fw/prj/prj_heap.h"

#if KOVRA_OPTIMIZED

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_printf.h"
#include "port/flpt.h"
#include "sl/qel_sl_poison.h"

namespace prj {
namespace {

constexpr uint64_t kHeader = sizeof(HeapBlock);
const char* const kFreeName = "fREe";
// In the sanitizer build a freed block waits in the heap's quarantine before it is free space
// again: meanwhile its flags are this bit alone (free to the statistics and dumps, which drain
// the quarantine first; neither listed nor merged). Outside that build no block has it.
constexpr uint32_t kHeapHeld = 1u << 3;
QEL_SL_REGION_CODE bool held(const HeapBlock* b) { return qel::sl::region_poisoning && (b->flags & kHeapHeld); }

bool is_pow2(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }
uint64_t round_up(uint64_t v, uint64_t a) { return (v + a - 1) & ~(a - 1); }  // a: power of 2
uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

int size_class(uint64_t size)
{
    if (size < 0x100) return 0;
    if (size < 0x1000) return 1;
    if (size < 0x10000) return 2;
    if (size < 0x100000) return 3;
    return 4;
}

// The size-class counters the two dumps share.
uint32_t g_used_class[5];
uint32_t g_free_class[5];

// Formats with the framework's formatter, so that pointers print the same everywhere.
__attribute__((format(printf, 2, 3))) void stream_print(FILE* stream, const char* format, ...)
{
    char local[256];
    va_list args;
    va_start(args, format);
    int32_t n = vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (n < 0 || !stream) return;
    if (static_cast<size_t>(n) < sizeof local) {
        std::fputs(local, stream);
        return;
    }
    std::string text(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    std::fputs(text.c_str(), stream);
}

void print_class_table(FILE* stream)
{
    static const char* const rows[5] = {"< 0x100:   %4d/%4d\n", "< 0x1000:  %4d/%4d\n",
                                        "< 0x10000: %4d/%4d\n", "< 0x100000:%4d/%4d\n",
                                        ">=0x100000:%4d/%4d\n"};
    uint32_t used = 0;
    uint32_t free_count = 0;
    stream_print(stream, "blk size:  used/free\n");
    for (int i = 0; i < 5; ++i) {
        stream_print(stream, rows[i], static_cast<int>(g_used_class[i]),
                     static_cast<int>(g_free_class[i]));
        used += g_used_class[i];
        free_count += g_free_class[i];
    }
    stream_print(stream, "TOTAL:     %4d/%4d\n", static_cast<int>(used),
                 static_cast<int>(free_count));
}

}  // namespace

QEL_SL_REGION_CODE HeapManager::HeapManager(const HeapConfig& config)
    : m_head(&m_sentinel),
      m_base(nullptr),
      m_size(0),
      m_alignment(config.alignment),
      m_name(config.name ? config.name : ""),
      m_permanent(0),
      m_alloc_count(0),
      m_stat(),
      m_deferred(false),
      m_queued(0),
      m_queue(),
      m_alloc_hook(nullptr),
      m_free_hook(nullptr)
{
    m_sentinel = HeapBlock{&m_sentinel, &m_sentinel, &m_sentinel, &m_sentinel, 0, 0, kFreeName, 0};
    qel::sl::quarantine_drop(this);  // one left by an earlier heap at this address

    // Headers sit 64 bytes below unit-aligned data, so the unit must be a power of two; and
    // the two boundary blocks and the first free block must fit without overlapping.
    uint64_t u = unit();
    bool usable = (m_alignment == 0 || is_pow2(m_alignment)) && u <= UINT64_MAX / 4 &&
                  config.size <= UINT64_MAX - u;
    uint64_t size = usable ? round_up(config.size, u) : 0;
    void* memory = (usable && size >= 3 * u) ? system_mem_alloc(size) : nullptr;
    if (!memory) {
        print("%s:Error: Failed.\n", "prj::HeapManager::HeapManager");
        return;
    }
    std::memset(memory, 0xFF, size);
    m_base = static_cast<uint8_t*>(memory);
    m_size = size;
    // In the sanitizer build nothing of the region is live until a block is handed out: the
    // headers below are written by the heap's own code.
    qel::sl::region_poison(m_base, m_size);

    uint32_t boundary = kHeapPermanent | kHeapBoundary | kHeapUsed |
                        (static_cast<uint32_t>(m_alignment) << 16);
    HeapBlock* first = make_header(m_base + u - kHeader);
    HeapBlock* free_block = make_header(m_base + 2 * u - kHeader);
    HeapBlock* last = make_header(m_base + size - kHeader);
    first->flags = last->flags = boundary;
    first->name = last->name = "internal";
    insert_after(&m_sentinel, first);
    insert_after(first, free_block);
    insert_after(free_block, last);
    insert_free_after(&m_sentinel, free_block);
}

HeapManager::~HeapManager()
{
    qel::sl::quarantine_drop(this);
    if (m_base) qel::sl::region_unpoison(m_base, m_size);
    if (m_base) system_mem_free(m_base);
    m_base = nullptr;
}

uint64_t HeapManager::unit() const { return std::max<uint64_t>(kHeader, m_alignment); }

QEL_SL_REGION_CODE uint64_t HeapManager::block_size(const HeapBlock* b, uint64_t last) const
{
    const HeapBlock* n = b->next;
    return (!n || n == &m_sentinel) ? last : addr(n) - addr(b);
}

QEL_SL_REGION_CODE bool HeapManager::is_free_block(const HeapBlock* b) const
{
    return b != &m_sentinel && !(b->flags & kHeapUsed) && !held(b);
}

QEL_SL_REGION_CODE HeapBlock* HeapManager::used_block_of(const void* p)
{
    uintptr_t a = addr(p);
    uintptr_t lo = addr(m_base);
    if (!m_base || a < lo + kHeader || a >= lo + m_size || (a - lo) % kHeader != 0) return nullptr;
    HeapBlock* h = reinterpret_cast<HeapBlock*>(a - kHeader);
    return (h->flags & kHeapUsed) ? h : nullptr;
}

QEL_SL_REGION_CODE HeapBlock* HeapManager::make_header(uint8_t* at)
{
    HeapBlock* b = reinterpret_cast<HeapBlock*>(at);
    *b = HeapBlock{nullptr, nullptr, nullptr, nullptr, 0, 0, kFreeName, 0};
    return b;
}

QEL_SL_REGION_CODE void HeapManager::insert_after(HeapBlock* at, HeapBlock* b)
{
    b->prev = at;
    b->next = at->next;
    at->next->prev = b;
    at->next = b;
}

QEL_SL_REGION_CODE void HeapManager::insert_free_after(HeapBlock* at, HeapBlock* b)
{
    b->prev_free = at;
    b->next_free = at->next_free;
    at->next_free->prev_free = b;
    at->next_free = b;
}

QEL_SL_REGION_CODE void HeapManager::unlink(HeapBlock* b)
{
    b->prev->next = b->next;
    b->next->prev = b->prev;
}

QEL_SL_REGION_CODE void HeapManager::unlink_free(HeapBlock* b)
{
    b->prev_free->next_free = b->next_free;
    b->next_free->prev_free = b->prev_free;
    b->next_free = b->prev_free = nullptr;
}

QEL_SL_REGION_CODE void HeapManager::link_free_ordered(HeapBlock* from, HeapBlock* h)
{
    HeapBlock* at = from;
    while (at != &m_sentinel && addr(at) < addr(h)) at = at->next_free;
    insert_free_after(at->prev_free, h);
}

QEL_SL_REGION_CODE HeapBlock* HeapManager::merge_neighbours(HeapBlock* h, const char* operation)
{
    HeapBlock* n = h->next;
    if (!n) {
        print("%s: Error: heap->next is NULL. (0x%p)\n", operation, static_cast<void*>(h));
    } else if (is_free_block(n)) {
        unlink(n);
        unlink_free(n);
    }
    HeapBlock* p = h->prev;
    if (p && is_free_block(p)) {
        unlink(h);
        unlink_free(h);
        return p;
    }
    return h;
}

QEL_SL_REGION_CODE HeapBlock* HeapManager::block_after_free(HeapBlock* q, const char* operation)
{
    HeapBlock* r = q->next;
    if (r && r != &m_sentinel && addr(q) < addr(r)) return r;
    print("%s: Fatal: broken heap.(0x%p)\n", operation, static_cast<void*>(q));
    return nullptr;
}

QEL_SL_REGION_CODE void* HeapManager::alloc(uint64_t size, uint32_t flags, const char* name, uint64_t alignment)
{
    if (m_alloc_hook) {
        if (void* p = m_alloc_hook(size)) return p;
    }
    ++m_alloc_count;
    bool upper = flags & 1;
    HeapBlock* h = upper ? alloc_upper(size) : alloc_lower(size, alignment);
    // The quarantine never makes a request fail: what it holds becomes free space, and the
    // request is tried again.
    if (!h && drain_quarantine()) h = upper ? alloc_upper(size) : alloc_lower(size, alignment);
    if (!h) return nullptr;
    uint64_t recorded = upper ? m_alignment : alignment;
    h->flags = kHeapUsed | (upper ? kHeapUpper : 0) | (m_permanent ? kHeapPermanent : 0) |
               (static_cast<uint32_t>(recorded) << 16);
    h->size = size;
    h->name = name;
    h->serial = m_alloc_count;
    void* data = reinterpret_cast<uint8_t*>(h) + kHeader;
    qel::sl::region_unpoison(data, size);
    std::memset(data, 0xCD, size);
    return data;
}

QEL_SL_REGION_CODE HeapBlock* HeapManager::alloc_lower(uint64_t size, uint64_t alignment)
{
    // A size beyond the heap would wrap in the rounding below; an alignment that is not a
    // power of two would put headers where they overlap or sit misaligned.
    if (size > m_size || (alignment != 0 && !is_pow2(alignment))) return nullptr;
    uint64_t u = unit();
    uint64_t d = round_up(size, u) + u;
    for (HeapBlock* q = m_sentinel.next_free; q != &m_sentinel; q = q->next_free) {
        HeapBlock* r = block_after_free(q, "prj::HeapManager::alloc_lower");
        if (!r) return nullptr;
        uintptr_t qa = addr(q);
        uintptr_t ra = addr(r);
        if (ra - qa < d) continue;
        if (ra - qa == d) {
            // Exact fit: taken when its data already has the alignment.
            if (alignment == 0 || (qa + kHeader) % alignment == 0) {
                unlink_free(q);
                return q;
            }
            continue;
        }
        HeapBlock* candidate = q;
        if (alignment != 0) {
            uintptr_t t = round_up(qa, alignment);
            if (t - qa < 2 * kHeader) t += alignment;
            if (t < qa || t + d > ra) continue;
            if (t - qa > kHeader) {
                // q keeps the space below the aligned block and stays free.
                candidate = make_header(reinterpret_cast<uint8_t*>(t - kHeader));
                insert_after(q, candidate);
                insert_free_after(q, candidate);
            }
        }
        HeapBlock* rest = make_header(reinterpret_cast<uint8_t*>(candidate) + d);
        insert_after(candidate, rest);
        insert_free_after(candidate, rest);
        unlink_free(candidate);
        return candidate;
    }
    return nullptr;
}

QEL_SL_REGION_CODE HeapBlock* HeapManager::alloc_upper(uint64_t size)
{
    if (size > m_size) return nullptr;
    uint64_t u = unit();
    uint64_t need = u + round_up(size, u);
    for (HeapBlock* q = m_sentinel.prev_free; q != &m_sentinel; q = q->prev_free) {
        HeapBlock* r = block_after_free(q, "prj::HeapManager::alloc_upper");
        if (!r) return nullptr;
        uint64_t have = addr(r) - addr(q);
        if (have < need) continue;
        if (have == need) {
            unlink_free(q);
            return q;
        }
        // The top of q becomes the block, ending where the next block begins.
        HeapBlock* b = make_header(reinterpret_cast<uint8_t*>(r) - need);
        insert_after(q, b);
        q->flags = 0;
        q->size = 0;
        q->name = kFreeName;
        return b;
    }
    return nullptr;
}

QEL_SL_REGION_CODE bool HeapManager::free(void* p)
{
    if (!p) return true;
    if (m_free_hook && m_free_hook(p)) return true;
    HeapBlock* h = used_block_of(p);
    if (!h) {
        print("Free: 0x%p: not Malloc area\n", p);
        return false;
    }
    if (m_deferred) {
        if (m_queued == kDeferredMax) merge_heap();
        m_queue[m_queued++] = p;
        // Freed for its owner now, merged later.
        qel::sl::region_poison(p, h->size);
        return true;
    }
    if (h->flags & kHeapPermanent) print("Free: Warning: 0x%p: free permanent memory.\n", p);
    uint8_t* data = reinterpret_cast<uint8_t*>(p);
    HeapBlock* n = h->next;
    uint8_t* end = (n && n != &m_sentinel) ? reinterpret_cast<uint8_t*>(n) : m_base + m_size;
    if (end > data) {
        qel::sl::region_unpoison(data, static_cast<size_t>(end - data));
        std::memset(data, 0xDD, static_cast<size_t>(end - data));
        qel::sl::region_poison(data, static_cast<size_t>(end - data));
    }
    retire(h);
    return true;
}

QEL_SL_REGION_CODE void HeapManager::retire(HeapBlock* h)
{
    if (qel::sl::region_poisoning) h->flags = kHeapHeld;
    qel::sl::quarantine_hold(this, h, block_size(h, unit()), [this](void* b) { release(static_cast<HeapBlock*>(b)); });
}

QEL_SL_REGION_CODE void HeapManager::release(HeapBlock* h)
{
    h->flags = 0;
    link_free_ordered(m_sentinel.next_free, h);
    merge_neighbours(h, "prj::HeapManager::free");
}

bool HeapManager::drain_quarantine()
{
    return qel::sl::quarantine_drain(this, [this](void* b) { release(static_cast<HeapBlock*>(b)); });
}

QEL_SL_REGION_CODE void HeapManager::merge_heap()
{
    if (m_queued == 0) return;
    std::sort(m_queue, m_queue + m_queued,
              [](const void* a, const void* b) { return addr(a) < addr(b); });
    HeapBlock* from = m_sentinel.next_free;
    for (uint32_t i = 0; i < m_queued; ++i) {
        // A pointer queued twice, or freed meanwhile, is no used block any more.
        HeapBlock* h = used_block_of(m_queue[i]);
        if (!h) {
            print("Free: 0x%p: not Malloc area\n", m_queue[i]);
            continue;
        }
        if (qel::sl::region_poisoning) {
            // Freed for their owners long ago, but new to the free space: the quarantine first.
            retire(h);
            continue;
        }
        h->flags = 0;
        link_free_ordered(from, h);
        from = merge_neighbours(h, "prj::HeapManager::merge_heap");
    }
    m_queued = 0;
}

void HeapManager::end_deferred_free()
{
    m_deferred = false;
    merge_heap();
}

QEL_SL_REGION_CODE int64_t HeapManager::get_size(const void* p)
{
    if (!p) return 0;
    HeapBlock* h = used_block_of(p);
    return h ? static_cast<int64_t>(h->size) : -1;
}

void HeapManager::set_hooks(HeapAllocHook alloc_hook, HeapFreeHook free_hook)
{
    m_alloc_hook = alloc_hook;
    m_free_hook = free_hook;
}

QEL_SL_REGION_CODE void HeapManager::update_stat()
{
    drain_quarantine();  // its blocks are free: counted as the free space they merge into
    uint64_t peak = m_stat.peak_used_bytes;
    m_stat = HeapStat();
    m_stat.name = m_name;
    m_stat.peak_used_bytes = peak;
    uint64_t free_bytes = 0;
    for (HeapBlock* b = m_sentinel.next; b != &m_sentinel && b->next; b = b->next) {
        if (b->flags & kHeapPermanent) continue;
        uint64_t size = block_size(b, unit());
        int c = size_class(size);
        if (b->flags & kHeapUsed) {
            ++m_stat.used_class[c];
            ++m_stat.used_count;
            m_stat.used_bytes += size;
        } else {
            ++m_stat.free_class[c];
            ++m_stat.free_count;
            free_bytes += size;
            m_stat.largest_free = std::max(m_stat.largest_free, size);
        }
    }
    m_stat.free_bytes = static_cast<uint32_t>(free_bytes);
    m_stat.total_size = m_size;
    m_stat.total_size32 = static_cast<uint32_t>(m_size);
    m_stat.peak_used_bytes = std::max(m_stat.peak_used_bytes, m_stat.used_bytes);
}

QEL_SL_REGION_CODE void HeapManager::walk_classes(FILE* stream, bool skip_permanent, bool map)
{
    std::memset(g_used_class, 0, sizeof g_used_class);
    std::memset(g_free_class, 0, sizeof g_free_class);
    HeapBlock* first = m_sentinel.next;
    uint64_t a = first == &m_sentinel ? kHeader : std::max<uint64_t>(kHeader, first->flags >> 16);
    static const char* const labels[5] = {"FREE BLK<0x100", "FREE BLK<4KB", "FREE BLK<64KB",
                                          "FREE BLK<1MB", "FREE BLK>=1MB"};
    for (HeapBlock* b = first; b != &m_sentinel;) {
        HeapBlock* n = b->next;
        if (!(skip_permanent && (b->flags & kHeapPermanent))) {
            uint64_t size = block_size(b, a);
            int c = size_class(size);
            void* shown = reinterpret_cast<uint8_t*>(b) + a;
            if (b->flags & kHeapUsed) {
                ++g_used_class[c];
                if (map) {
                    stream_print(stream, " 0x%p [0x%08x 0x%08x] 0x%x %c%c %8d %s\n", shown,
                                 static_cast<unsigned>(size), static_cast<unsigned>(b->size),
                                 static_cast<unsigned>(b->flags >> 16),
                                 (b->flags & kHeapPermanent) ? 'P' : '-',
                                 (b->flags & kHeapUpper) ? 'H' : 'L', static_cast<int>(b->serial),
                                 b->name ? b->name : "");
                }
            } else {
                ++g_free_class[c];
                if (map) {
                    const char* name = b->name;
                    bool letter = name && ((*name >= 'A' && *name <= 'Z') ||
                                           (*name >= 'a' && *name <= 'z'));
                    stream_print(stream, " 0x%p [0x%08x           ] -               %s(%s)\n",
                                 shown, static_cast<unsigned>(size), labels[c],
                                 letter ? name : "UNKNOWN");
                }
            }
        }
        if (!n) {
            if (map) {
                print("Error: heap->next == NULL\n");
            } else {
                stream_print(stream, "Error: heap->next == NULL\n");
            }
            break;
        }
        b = n;
    }
}

void HeapManager::dump_map(FILE* stream, bool skip_permanent)
{
    drain_quarantine();
    stream_print(stream, "heap map ---------- <%s>\n", m_name);
    walk_classes(stream, skip_permanent, true);
    stream_print(stream, "end ----------------\n");
    print_class_table(stream);
    stream_print(stream, "\ncurrent_alloc_count:%d\n", static_cast<int>(m_alloc_count));
}

void HeapManager::dump_stat(FILE* stream, bool skip_permanent)
{
    print("heap stat ---------- <%s>\n", m_name);
    update_stat();
    stream_print(stream,
                 "\tTOTAL HEAP SIZE:0x%08x, TOTAL FREE SIZE:0x%08x, MAX FREE BLOCK SIZE:0x%08x\n",
                 m_stat.total_size32, m_stat.free_bytes,
                 static_cast<unsigned>(m_stat.largest_free));
    stream_print(stream, "\tFREE BLOCK NUM:%d, USED BLOCK NUM:%d\n",
                 static_cast<int>(m_stat.free_count), static_cast<int>(m_stat.used_count));
    walk_classes(stream, skip_permanent, false);
    print_class_table(stream);
}

HeapManager* create_heap(const HeapConfig& config)
{
    constexpr int kPool = 64;
    alignas(HeapManager) static unsigned char pool[kPool][sizeof(HeapManager)];
    static int used = 0;
    if (used == kPool) {
        print("%s:Error: Failed.\n", "prj::create_heap");
        return nullptr;
    }
    return new (pool[used++]) HeapManager(config);
}

void HeapDebug::add(const void* p, uint64_t size, uint64_t extra, const char* name)
{
    if (!p) return;
    auto it = m_data.find(addr(p));
    if (it != m_data.end()) m_total -= it->second.size;  // a new record replaces the old
    m_data[addr(p)] = MemData{name ? name : "", size, extra, m_serial, m_flag};
    m_total += size;
    m_peak = std::max(m_peak, m_total);
}

void HeapDebug::remove(const void* p)
{
    auto it = m_data.find(addr(p));
    if (it == m_data.end()) return;
    m_total -= it->second.size;
    m_data.erase(it);
}

int64_t HeapDebug::get_size(const void* p) const
{
    auto it = m_data.find(addr(p));
    return it == m_data.end() ? -1 : static_cast<int64_t>(it->second.size);
}

int64_t HeapDebug::get_extra(const void* p) const
{
    auto it = m_data.find(addr(p));
    return it == m_data.end() ? -1 : static_cast<int64_t>(it->second.extra);
}

void HeapDebug::set_name(const void* p, const char* name)
{
    auto it = m_data.find(addr(p));
    if (it != m_data.end()) it->second.name = name ? name : "";
}

void HeapDebug::dump(bool unflagged_only) const
{
    int index = 0;
    for (const auto& [address, d] : m_data) {
        if (unflagged_only && d.flag) continue;
        print("%4d: 0x%p [0x%08x 0x%08x] %c %8d %s\n", index++,
              reinterpret_cast<void*>(address), static_cast<unsigned>(d.size),
              static_cast<unsigned>(d.extra), d.flag ? 'P' : '-', static_cast<int>(d.serial),
              d.name.c_str());
    }
}

}  // namespace prj

#endif  // KOVRA_OPTIMIZED
