// The licence challenge data: each input is parsed as "rom/licence_challenge.bin" and every
// parsed step of every challenge is read.
#include <cstdint>

#include "cs/licence/lc_data.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lc::DB::CLicenceChallengeData parsed;
    parsed.parse_bytes(data, size);
    volatile int64_t sink = 0;
    if (parsed.challenges)
        for (const auto& [id, challenge] : *parsed.challenges)
            for (const lc::DB::SParameter& step : challenge.steps) sink = sink + id + step.stage + step.condition;
    return 0;
}
