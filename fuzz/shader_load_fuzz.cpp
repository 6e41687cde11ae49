// The shader archive through the shader load task's path: each input is
// "w64/shader_qel_w64.farc" of the data path, read whole through the file layer as the task's
// start reads it, taken apart by the task's start step, and every preloaded program of the
// table found, sized and read (or inflated) from that image by its step; the task then ends and
// the table is released.
#include <cstdint>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/shader.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"
#include "port/gl/ktgl.h"
#include "port/gl/ktgl_context.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::load_path_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::put_file(kShaderArchive, data, size);
    static_objects_release_shader_load();
    {
        TaskShaderLoad task;
        if (task.file.load_file(kShaderArchive, 1)) fuzz::pump(task.file);
        if (task.init()) task.ctrl();
        task.dest();
    }
    static_objects_release_shader_load();
    // The GL layer's programs made anew, as a new context has them: the table built again and
    // again would otherwise grow the layer's store of programs input by input.
    ktgl_release_programs();
    ktgl_init_programs();
    fuzz::settle_layer();
    return 0;
}
