/*
 * Saves the default pair's settings before initialising it, and on destruction finalises it before
 * putting them back.
 */
#include "tests/support/default_library.h"

#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_shared_state.h"

DefaultLibraryUp::DefaultLibraryUp(uint32_t file_handles, uint64_t file_cache_size)
{
    qel::sl::detach();
    saved_.save(qel::sl::default_state(), qel::sl::default_debug());
    qel::sl::init_param_t param;
    param.handle_capacity = 4096;
    param.file_handles = file_handles;
    param.pool_blocks = 0;
    param.file_cache_size = file_cache_size;
    ok = qel::sl::initialize(&param) == 0;
    qel::sl::current_debug()->break_callback = [] { return false; };
}

DefaultLibraryUp::~DefaultLibraryUp()
{
    // A failed initialise leaves nothing to finalise, but the settings were already saved, so they
    // are restored either way.
    if (ok) qel::sl::finalize();
    saved_.restore(qel::sl::default_state(), qel::sl::default_debug());
}
