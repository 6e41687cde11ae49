// The two records of the SDK system layer that a host shares with its modules: the shared
// state and the debug table. Both are wire formats: every field listed stays at its offset
// and width, in a host's pair as in the module default pair. Stretches named after their
// owner (file system, file cache, handle table) are laid out by that owner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/implement/qel_sl_debug_memory_tracker.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_memory.h"

namespace put {
class ctty;
}

namespace qel {
namespace sl {

constexpr uint32_t kSharedStateMagic = 0x6C73424C;  // "LBsl"
constexpr uint32_t kLibraryVersion = 0x40602;
constexpr uint32_t kSharedStateSize = 0xF000;
constexpr uint32_t kThreadSlots = 4096;

// A lock word alone on its 64-byte line.
template <class L>
struct alignas(64) lock_line_t {
    L lock;
};

struct alignas(64) shared_state {
    shared_state();
    ~shared_state() = default;
    shared_state(const shared_state&) = delete;
    shared_state& operator=(const shared_state&) = delete;
    csl_allocator* plain_allocator();

    uint32_t magic;                      // 0x000 "LBsl"
    uint32_t version;                    // 0x004
    uint32_t size;                       // 0x008
    uint32_t reserved_00c;
    library_record_t library_record;     // 0x010 filled by the library's initialisation
    uint32_t processor_count;            // 0x028
    uint32_t reserved_02c;
    uint64_t init_thread_id;             // 0x030
    uint64_t process_affinity;           // 0x038
    void* temp_work_address;             // 0x040
    uint64_t temp_work_size;             // 0x048
    uint64_t performance_frequency;      // 0x050
    double milliseconds_per_count;       // 0x058
    double microseconds_per_count;       // 0x060
    double nanoseconds_per_count;        // 0x068
    double units_3000_per_count;         // 0x070
    void* handle_entries;                // 0x078
    uint32_t handle_capacity;            // 0x080
    uint8_t file_system_084[4];          // 0x084
    uint32_t thread_stack_size;          // 0x088
    uint8_t file_system_08c[0x0A8 - 0x08C];  // 0x08C (0x098: the OS file access object)
    uint8_t file_cache_0a8[0x130 - 0x0A8];   // 0x0A8
    // 0x130 the plain allocator object (qel::csl_allocator), built in place by the constructor
    alignas(8) uint8_t plain_allocator_object[8];
    uint8_t allocator_with_pool[32];     // 0x138 qel::csl_allocator_with_pool
    void* pool_heap;                     // 0x158
    isl_allocator* base_allocator;       // 0x160
    isl_allocator* allocator;            // 0x168 the allocator in use
    mem_alloc_hook_t alloc_hook;         // 0x170
    mem_realloc_hook_t realloc_hook;     // 0x178
    mem_free_hook_t free_hook;           // 0x180
    mem_size_hook_t size_hook;           // 0x188
    void* archive_registry;              // 0x190
    void* kernel_memory_root;            // 0x198 root link of the kernel memory registry
    uint8_t file_system_1a0[0x250 - 0x1A0];  // 0x1A0
    uint32_t log_switch;                 // 0x250
    uint32_t pad_count;                  // 0x254
    void* pads;                          // 0x258 384 bytes each
    uint64_t reserved_260;               // 0x260 (1)
    uint32_t reserved_268;               // 0x268 (1)
    uint8_t reserved_26c[0x27C - 0x26C];
    uint32_t reserved_27c;               // 0x27C (1)
    uint32_t reserved_280;
    uint32_t reserved_284;               // 0x284 (2)
    uint32_t reserved_288;               // 0x288 (1)
    uint32_t init_thread_sid;            // 0x28C
    uint32_t last_sid;                   // 0x290
    uint32_t thread_count;               // 0x294
    uint32_t wide_path;                  // 0x298
    uint32_t file_system_29c;            // 0x29C
    char current_directory[1040];        // 0x2A0
    uint8_t reserved_6b0[0x6C0 - 0x6B0];
    uint8_t handle_free_list[0x6D8 - 0x6C0];  // 0x6C0
    uint8_t reserved_6d8[0x700 - 0x6D8];
    uint8_t file_callback_thread[0x758 - 0x700];  // 0x700
    uint8_t reserved_758[0x780 - 0x758];
    uint8_t file_cache_780[0x7C4 - 0x780];  // 0x780
    uint8_t reserved_7c4[0x800 - 0x7C4];
    char handle_type_names[256][16];     // 0x800
    uint32_t handle_created[256];        // 0x1800
    uint8_t file_system_1c00[0x20];      // 0x1C00
    lock_line_t<spinlock_t> archive_registry_lock;  // 0x1C40
    lock_line_t<spinlock_t> kernel_memory_lock;     // 0x1C80
    lock_line_t<recursive_rwspinlock_t> file_cache_data_lock;  // 0x1CC0
    lock_line_t<recursive_rwspinlock_t> file_cache_name_lock;  // 0x1D00
    lock_line_t<spinlock_t> thread_registry_lock;   // 0x1D40
    lock_line_t<recursive_spinlock_t> notification_lock;  // 0x1D80
    spinlock_t handle_stripes[64];                  // 0x1DC0
    recursive_rwspinlock_t buffer_stripes[64];      // 0x1EC0
    uint64_t thread_slots_used[64];      // 0x1FC0 bit i of word j: slot 64j + i
    uint8_t reserved_21c0[0x2FC8 - 0x21C0];
    uint64_t thread_ids[kThreadSlots];   // 0x2FC8: sid s at 0x2FC0 + 8s
    uint32_t reserved_afc8;
    uint32_t thread_counts[kThreadSlots];  // 0xAFCC: sid s at 0xAFC8 + 4s
    uint8_t reserved_efcc[0xF000 - 0xEFCC];
};

static_assert(sizeof(shared_state) == 0xF000);
static_assert(offsetof(shared_state, magic) == 0x000);
static_assert(offsetof(shared_state, version) == 0x004);
static_assert(offsetof(shared_state, size) == 0x008);
static_assert(offsetof(shared_state, library_record) == 0x010);
static_assert(offsetof(shared_state, processor_count) == 0x028);
static_assert(offsetof(shared_state, init_thread_id) == 0x030);
static_assert(offsetof(shared_state, process_affinity) == 0x038);
static_assert(offsetof(shared_state, temp_work_address) == 0x040);
static_assert(offsetof(shared_state, temp_work_size) == 0x048);
static_assert(offsetof(shared_state, performance_frequency) == 0x050);
static_assert(offsetof(shared_state, milliseconds_per_count) == 0x058);
static_assert(offsetof(shared_state, microseconds_per_count) == 0x060);
static_assert(offsetof(shared_state, nanoseconds_per_count) == 0x068);
static_assert(offsetof(shared_state, units_3000_per_count) == 0x070);
static_assert(offsetof(shared_state, handle_entries) == 0x078);
static_assert(offsetof(shared_state, handle_capacity) == 0x080);
static_assert(offsetof(shared_state, thread_stack_size) == 0x088);
static_assert(offsetof(shared_state, plain_allocator_object) == 0x130);
static_assert(offsetof(shared_state, allocator_with_pool) == 0x138);
static_assert(offsetof(shared_state, pool_heap) == 0x158);
static_assert(offsetof(shared_state, base_allocator) == 0x160);
static_assert(offsetof(shared_state, allocator) == 0x168);
static_assert(offsetof(shared_state, alloc_hook) == 0x170);
static_assert(offsetof(shared_state, realloc_hook) == 0x178);
static_assert(offsetof(shared_state, free_hook) == 0x180);
static_assert(offsetof(shared_state, size_hook) == 0x188);
static_assert(offsetof(shared_state, archive_registry) == 0x190);
static_assert(offsetof(shared_state, kernel_memory_root) == 0x198);
static_assert(offsetof(shared_state, log_switch) == 0x250);
static_assert(offsetof(shared_state, pad_count) == 0x254);
static_assert(offsetof(shared_state, pads) == 0x258);
static_assert(offsetof(shared_state, reserved_260) == 0x260);
static_assert(offsetof(shared_state, reserved_268) == 0x268);
static_assert(offsetof(shared_state, reserved_27c) == 0x27C);
static_assert(offsetof(shared_state, reserved_284) == 0x284);
static_assert(offsetof(shared_state, reserved_288) == 0x288);
static_assert(offsetof(shared_state, init_thread_sid) == 0x28C);
static_assert(offsetof(shared_state, last_sid) == 0x290);
static_assert(offsetof(shared_state, thread_count) == 0x294);
static_assert(offsetof(shared_state, wide_path) == 0x298);
static_assert(offsetof(shared_state, current_directory) == 0x2A0);
static_assert(offsetof(shared_state, handle_free_list) == 0x6C0);
static_assert(offsetof(shared_state, file_callback_thread) == 0x700);
static_assert(offsetof(shared_state, file_cache_780) == 0x780);
static_assert(offsetof(shared_state, handle_type_names) == 0x800);
static_assert(offsetof(shared_state, handle_created) == 0x1800);
static_assert(offsetof(shared_state, file_system_1c00) == 0x1C00);
static_assert(offsetof(shared_state, archive_registry_lock) == 0x1C40);
static_assert(offsetof(shared_state, kernel_memory_lock) == 0x1C80);
static_assert(offsetof(shared_state, file_cache_data_lock) == 0x1CC0);
static_assert(offsetof(shared_state, file_cache_name_lock) == 0x1D00);
static_assert(offsetof(shared_state, thread_registry_lock) == 0x1D40);
static_assert(offsetof(shared_state, notification_lock) == 0x1D80);
static_assert(offsetof(shared_state, handle_stripes) == 0x1DC0);
static_assert(offsetof(shared_state, buffer_stripes) == 0x1EC0);
static_assert(offsetof(shared_state, thread_slots_used) == 0x1FC0);
static_assert(offsetof(shared_state, thread_ids) == 0x2FC0 + 8);
static_assert(offsetof(shared_state, thread_counts) == 0xAFC8 + 4);

// Host break callback: true stops in the debugger, false lets execution go on.
using break_callback_t = bool (*)();

// The hardware data watchpoints of the debug table.
struct watchpoints_t {
    uint64_t address[4];
    uint64_t control;          // the processor's debug control register layout
    spinlock_t lock;
    uint32_t thread_count;
    HANDLE init_thread;        // duplicated handle of the initialising thread
    HANDLE threads[kThreadSlots + 1];
};
static_assert(sizeof(watchpoints_t) == 0x88E0 - 0x8A0);

struct alignas(64) debug_table {
    debug_table();
    ~debug_table() = default;
    debug_table(const debug_table&) = delete;
    debug_table& operator=(const debug_table&) = delete;
    // The table is large (the allocation tracker alone is 2 MiB): it lives on fresh OS pages.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    uint32_t keep_log_file;              // 0x000
    uint32_t break_happened;             // 0x004
    uint32_t file_log_switch;            // 0x008
    uint32_t cache_log_switch;           // 0x00C
    void* log_file;                      // 0x010 a file box of the file utilities
    uint32_t read_rate;                  // 0x018 bytes per second, 0 for no limit
    spinlock_t debugger_output_lock;     // 0x01C
    spinlock_t log_file_lock;            // 0x020
    uint32_t reserved_024;
    put::ctty* log_window;               // 0x028
    HANDLE console;                      // 0x030
    uint64_t reserved_038;
    uint32_t temp_work_lock;             // 0x040
    uint8_t reserved_044[0x80 - 0x44];
    uint32_t live_handles[256];          // 0x080
    uint8_t file_cache_480[0x898 - 0x480];  // 0x480
    uint8_t no_thread_names;             // 0x898
    uint8_t reserved_899[0x8A0 - 0x899];
    watchpoints_t watchpoints;           // 0x8A0
    uint8_t reserved_88e0[0x8900 - 0x88E0];
    kernel_tracker_t kernel_tracker;     // 0x8900
    uint8_t reserved_9178[0x9180 - 0x9178];
    alloc_tracker_t alloc_tracker;       // 0x9180
    uint8_t reserved_2091f8[0x209200 - 0x2091F8];
    uint64_t file_log_callback[4];       // 0x209200
    break_callback_t break_callback;     // 0x209220
};

static_assert(offsetof(debug_table, keep_log_file) == 0x000);
static_assert(offsetof(debug_table, break_happened) == 0x004);
static_assert(offsetof(debug_table, file_log_switch) == 0x008);
static_assert(offsetof(debug_table, cache_log_switch) == 0x00C);
static_assert(offsetof(debug_table, log_file) == 0x010);
static_assert(offsetof(debug_table, read_rate) == 0x018);
static_assert(offsetof(debug_table, debugger_output_lock) == 0x01C);
static_assert(offsetof(debug_table, log_file_lock) == 0x020);
static_assert(offsetof(debug_table, log_window) == 0x028);
static_assert(offsetof(debug_table, console) == 0x030);
static_assert(offsetof(debug_table, temp_work_lock) == 0x040);
static_assert(offsetof(debug_table, live_handles) == 0x080);
static_assert(offsetof(debug_table, file_cache_480) == 0x480);
static_assert(offsetof(debug_table, no_thread_names) == 0x898);
static_assert(offsetof(debug_table, watchpoints) == 0x8A0);
static_assert(offsetof(debug_table, watchpoints) + offsetof(watchpoints_t, init_thread) == 0x8D0);
static_assert(offsetof(debug_table, kernel_tracker) == 0x8900);
static_assert(offsetof(debug_table, alloc_tracker) == 0x9180);
static_assert(offsetof(debug_table, file_log_callback) == 0x209200);
static_assert(offsetof(debug_table, break_callback) == 0x209220);

// The pair in use. Every SDK operation reads these afresh.
shared_state* current_state();
debug_table* current_debug();
// The module default pair, made at load.
shared_state* default_state();
debug_table* default_debug();

}  // namespace sl
}  // namespace qel
