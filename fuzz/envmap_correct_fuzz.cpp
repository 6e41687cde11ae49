// The environment-map colour correction text "envmap_correct_<stage>.txt": each input is read
// as the light table hands the stage's file over (its bytes and size, no trailing zero), and
// the correction it sets is read back.
#include <cstdint>
#include <cstdlib>

#include "arcade/src/render/image_filter.h"
#include "arcade/src/render/render_pass.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    envmap_create();
    std::atexit(envmap_destroy);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Block copy(data, size);
    envmap_load_correction(copy.data(), copy.size());
    ImgfColorToneParams c{};
    envmap_get_correction(&c);
    // A fresh correction: nothing but the nine values read may be set.
    if (c.hue != 0.0f || c.invert != 0) __builtin_trap();
    return 0;
}
