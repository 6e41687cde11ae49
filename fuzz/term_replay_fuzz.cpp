// The terminal replay as the replay menu takes it from the user's storage: the module started
// once on a scratch root, then per input the trace stored as the primary user's replay, read
// into the terminal buffer (the length the storage reports), described, offered for upload, saved
// back with its description, and set up as a playback's match on a fresh game in progress. The
// first byte: bit 0 the trace's CRC and length are made right first (so that the rounds behind
// those checks are reached), bit 1 the storage is not ready (the read is not taken), bit 2 the
// playback sub-mode's steps run on the match (else its set-up alone); the rest is the trace.
#include <cstdint>
#include <vector>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/select/play_mode.h"
#include "cs/system_data.h"
#include "cs/term_replay.h"
#include "fuzz/fuzz_common.h"
#include "port/platform_system.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    (void)fuzz::module_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    const std::vector<uint8_t> trace =
        mode & 1 ? fuzz::resealed_trace(in.data, in.size) : std::vector<uint8_t>(in.data, in.data + in.size);
    platform_user_store_install(true);
    system_data_poll();
    const int user = get_primary_user();
    if (!trace.empty() && trace.size() <= 0x7FFFFFFF) {
        const fuzz::Block stored(trace.data(), trace.size());
        platform_save_replay(user, stored.data(), int(stored.size()), "fuzz");
    }
    if (mode & 2) platform_user_store_install(false);
    term_replay_read();
    (void)term_replay_load();

    volatile int64_t sink = term_replay_available() + term_replay_size();
    char description[128];
    sink = sink + term_replay_description(description, sizeof description);
    sink = sink + term_replay_send();
    term_replay_save();
    if (create_game_sequence(0)) {
        if (mode & 4) {
            // The playback sub-mode's steps: its match set up from the buffer and started, a frame
            // of its control, its end.
            sink = sink + term_replay_play_init();
            sink = sink + term_replay_play_ctrl() + term_replay_display_mode() + term_replay_guide_visible();
            sink = sink + term_replay_play_dest();
        } else {
            sink = sink + term_replay_setup_match();
        }
        destroy_game_sequence();
    }
    reset_play_mode();
    term_replay_reset();
    // The next input starts from an empty store.
    platform_user_store_install(true);
    return 0;
}
