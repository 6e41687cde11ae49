// The match set-up taken from a trace: each input is a choice byte (bit 0 and 1 the slot whose
// fighter names are cleared, bit 2 keep the intro) and then the trace, given to
// setup_match_entries_from_trace as the replay mode gives it; then the same again with the
// trace's CRC and length made right, so that the set-up past the recorder's load is reached.
#include <cstdint>
#include <vector>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/select/play_mode.h"
#include "fuzz/fuzz_common.h"
#include "port/random_stream.h"
#include "port/task.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    task_manager_create();
    random_streams_create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t choice = in.take_u8();
    const int32_t slot = int32_t(choice & 3) - 1;  // -1, 0, 1 or 2 (no slot)
    const int32_t keep_intro = (choice >> 2) & 1;
    for (const std::vector<uint8_t>& trace :
         {std::vector<uint8_t>(in.data, in.data + in.size), fuzz::resealed_trace(in.data, in.size)}) {
        reset_play_mode();
        if (!create_game_sequence(0)) __builtin_trap();
        (void)setup_match_entries_from_trace(get_game_sequence(), trace.data(), int32_t(trace.size()), slot,
                                             keep_intro);
        destroy_game_sequence();
    }
    return 0;
}
