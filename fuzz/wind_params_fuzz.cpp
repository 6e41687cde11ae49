// The wind text: each input is parsed into a wind record as the light loader hands a stage's
// wind file over, and the record's series is then evaluated as the wind task does.
#include <cstdint>
#include <sstream>
#include <string>

#include "arcade/src/cloth/wind.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WindRecord record{};
    record.term_count = kWindTermCount;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    parse_wind_params(&record, in);
    for (float x : {0.0f, 1.0f, 1000.0f}) (void)wind_series(&record, x * record.cycle);
    return 0;
}
