// The image-based lighting file: each input is read as a stage's ".ibl" file, header and binary
// part (the cube uploads run with whatever sizes the header gives).
#include <cstdint>
#include <vector>

#include "arcade/src/render/light.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that a read past it is caught.
    std::vector<uint8_t> copy(data, data + size);
    (void)LightTableProc::set_ibl_file(copy.data(), copy.size(), "fuzz.ibl");
    return 0;
}
