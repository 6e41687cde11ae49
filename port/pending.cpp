// Placeholders of the runtime core until the task system, hooks, heap, random streams,
// platform layer, file layer, creation lists and data boot exist.
#include "port/data_init.h"
#include "port/file.h"
#include "port/flpt.h"
#include "port/game_systems.h"
#include "port/module_heap.h"

// PENDING(port): the global operators stay on the C runtime until the module heap exists.
void alloc_handlers_set_first_use() {}
// PENDING(port): the plain pair is the only pair.
void alloc_handlers_set_plain() {}
// PENDING(port): no module heap yet.
void module_heap_create() {}
// PENDING(port): no module heap yet.
void module_heap_destroy() {}

// PENDING(port): no file platform layer yet.
void flpt_init() {}
// PENDING(port): no file platform layer yet.
void flpt_term() {}
// PENDING(port): no debug print yet.
void debug_print_enable() {}

#include <cstdlib>

// PENDING(sdk): the SDK allocator is not built yet; the token comes from the C runtime.
void* game_systems_token_alloc() { return std::aligned_alloc(16, 16); }
// PENDING(sdk): the SDK allocator is not built yet.
void game_systems_token_free(void* token) { std::free(token); }

// PENDING(port): the resident-data boot is not built yet.
void data_init_start() {}

#include <chrono>
#include <thread>

#include "port/platform_system.h"

// PENDING(sdk): until the SDK clock exists, the wait yields on the C++ steady clock.
uint32_t platform_wait_microseconds(uint32_t microseconds)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= microseconds) return static_cast<uint32_t>(elapsed);
        std::this_thread::yield();
    }
}

#include "port/port_stubs.h"

// PENDING(port): the arcade network stubs are not built yet; there is no network text.
const char* net_info_text() { return nullptr; }

// PENDING(port): the game file layer is not built yet.
void file_system_init() {}
// PENDING(port): the game file layer is not built yet.
void file_system_term() {}
