// A module of the tests' own, for what the game module never does, chosen by the option word the
// host hands in: 0, module_start returns 0 but hands back no frame callback; 1, its frame
// callback never returns (a module stuck in a frame), so that only a second stop ends the run.
// Built as a shared library of its own (not part of the test programs).
#include <unistd.h>

#include <cstdint>

#include "port/host_record.h"

namespace {

int32_t frame_that_never_returns(uint64_t, FrameRecord*)
{
    for (;;) pause();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t module_start(uint64_t, HostRecord* record)
{
    if (record->options == 1) *static_cast<ModuleFrameCallback*>(record->callback_slot) = frame_that_never_returns;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t module_stop() { return 0; }
