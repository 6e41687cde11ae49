// The AI files: any bytes are restored into a brain as a completed load is (text, number only or
// binary record, by content).
#include <cstdint>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/aidata/ai_file_mng.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AiBrain brain;
    AiFile entry(&brain, "rom/rob_ai/ai_data_000.txt", 0);
    entry.restore_bytes(data, size);
    // Whatever was read stays inside the brain's seven stances and bounded lists.
    for (const auto& row : brain.learn.lists.near)
        for (const AiAttackList& list : row)
            if (list.size() > 176) __builtin_trap();
    if (brain.combos.learned.size() > 64) __builtin_trap();
    return 0;
}
