// The command-training data file: each input is checked and relocated as a loaded file is, and a
// file that passes is read through every offset the readers follow.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/training/trn_cmd_file.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Block block(data, size);
    uint8_t* image = block.data();
    if (!trncmd_check_and_relocate(image, size)) return 0;
    const auto* h = reinterpret_cast<const TrnCmdHeader*>(image);
    volatile int64_t sink = 0;
    const uint64_t* records = trncmd_ptr<uint64_t>(h->records);
    for (int32_t i = 0; records && i < h->record_count; ++i) {
        const TrnCmdRecord* r = trncmd_ptr<TrnCmdRecord>(records[i]);
        if (!r) continue;
        sink = sink + is_trncmd_record_usable(r, i & 1);
        for (const uint64_t field : {r->motion_seqs, r->excluded_motion_seqs})
            for (const uint64_t* list = trncmd_ptr<uint64_t>(field); list && *list; ++list)
                for (const int32_t* m = trncmd_ptr<int32_t>(*list); *m != -1; ++m) sink = sink + *m;
        for (const int32_t* d = trncmd_ptr<int32_t>(r->demo_script); d && d[1] >= 0; d += 2) sink = sink + d[0];
    }
    return 0;
}
