// The team-battle enemy data: any bytes through the parse of a completed load; every list the
// store keeps is bounded by the text it came from.
#include <cstdint>

#include "arcade/src/aidata/gm_kot_dat.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GmKotDat store;
    kot_data_parse_bytes(&store, reinterpret_cast<const char*>(data), size);
    const uint32_t lists = store.enemy_count() + store.team_count() + store.area_count() + store.zone_count() +
                           store.wanderer_count() + store.intruder_member_count();
    if (lists > size * 6 + 6) __builtin_trap();
    for (const KotEnemy& e : store.enemies)
        if (e.name && e.name != e.name_text.c_str()) __builtin_trap();
    return 0;
}
