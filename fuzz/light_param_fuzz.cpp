// The light, fog and glow texts of a stage: each input is read by all three readers, as the light
// table hands a stage's files over (no trailing zero).
#include <cstdint>
#include <vector>

#include "arcade/src/effect/fog.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/post_process.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    post_process_create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    light_param_read_light(copy.data(), copy.size());
    light_param_read_fog(copy.data(), copy.size());
    light_param_read_glow(copy.data(), copy.size());
    return 0;
}
