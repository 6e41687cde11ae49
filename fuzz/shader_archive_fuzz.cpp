// The shader archive read whole: each input is parsed as the archive image of the shader load
// task, whose table build then finds, sizes and reads (or inflates) every preloaded program.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/shader.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    TaskShaderLoad task;
    if (task.list.parse(image.data(), image.size())) task.ctrl();
    task.list.clear();
    static_objects_release_shader_load();
    return 0;
}
