// Placeholders of the console system data until it exists.
#include "cs/system_data.h"
#include "port/mode_steps.h"
#include "cs/cs_systems.h"

#define KOVRA_PENDING_STEPS(name) \
    bool name##_init() { return true; } \
    bool name##_ctrl() { return true; } \
    bool name##_dest() { return true; }


// PENDING(cs): not built yet; nothing is created.
void create_sync_io_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_sync_io_task() {}


#include "cs/sync_io.h"

// PENDING(cs): no online input exchange yet.
void sync_io_input_hook() {}

#include "cs/cs_state.h"

#include "cs/system_data.h"


#include "cs/licence_challenge.h"

#include "cs/sync_io.h"

// PENDING(cs): the lock-step exchange is not built yet; it never runs.
bool sync_io_alive() { return false; }
bool sync_io_is_active() { return false; }
int32_t sync_io_get_input(int32_t) { return 0; }

// PENDING(cs): the lock-step exchange is not built yet; nothing opens or closes and it never
// fails.
void sync_io_open(int32_t, int32_t) {}
void sync_io_close() {}
void sync_io_finish() {}
bool sync_io_failed() { return false; }
bool sync_io_closing() { return false; }
