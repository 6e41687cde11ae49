// The fighters' common motion table file: each input is taken as the archive
// "rob_mot_tbl.bin", its two members checked and relocated, and every lookup of the tables that
// were accepted run over their whole range and just beyond it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/rob/rob_mot_tbl.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();  // the archive index takes its entries from the module heap
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loaded file lies in aligned heap memory, as the file layer leaves it, in a block of
    // exactly its size.
    const fuzz::Block block(data, size);
    RobMotTables tables;
    rob_mot_tbl_read(block.as<uint32_t>(), size, &tables);
    volatile int64_t sink = 0;
    if (const CmnMotTbl* cmn = tables.cmn) {
        const int32_t charas = int32_t(std::min<uint32_t>(cmn->chara_count, 32));
        const int32_t kinds = int32_t(std::min<uint32_t>(cmn->kinds, 64));
        for (int32_t c = -1; c <= charas; ++c) {
            const int32_t stances = std::min(cmn_mottbl_kamae_count(cmn, c), 16);
            for (int32_t s = -1; s <= stances; ++s)
                for (int32_t k = -1; k <= kinds; ++k) sink = sink + cmn_mottbl_motion(cmn, c, s, k);
        }
    }
    if (const YarareHeader* y = tables.yarare) {
        for (int32_t t = -1; t <= 108; ++t) {
            if (const int32_t* entry = yarare_entry_of(y, t, 0))
                for (uint32_t w = 0; w < kYarareRecordWords; ++w) sink = sink + entry[w];
            if (const YarareType* type = yarare_type_of(y, t)) sink = sink + type->value;
        }
        int32_t variants[kYarareSituations];
        const int32_t count = int32_t(std::min<uint32_t>(y->variant_count, 256));
        for (int32_t v = -1; v <= count; ++v) {
            for (int32_t& n : variants) n = v;
            for (int32_t situation = 0; situation < kYarareSituations; ++situation) {
                for (float value : {-1.0f, 0.5f, 12.7f, 1e9f}) {
                    if (const int32_t* record = yarare_variant_of(y, tables.pair_counts, variants, situation, value))
                        sink = sink + record[kYarareRecordWords - 1];
                }
            }
        }
    }
    return 0;
}
