// The shader archive "w64/shader_qel_w64.farc" of the data path through the loaders' paths,
// picked by bit 0 of the first byte (the rest is the archive):
// - 0: the table built at start, each preloaded program asked of the file layer as a member
//   of the archive and loaded into its program when the request is done;
// - 1: the shader load task: the archive read whole through the file layer as the task's start
//   reads it, taken apart by its start step, and each preloaded program found, sized and read
//   (or inflated) from that image by its step.
// The table is released after each input.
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
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    fuzz::put_file(kShaderArchive, in.data, in.size);
    static_objects_release_shader_load();
    if (mode & 1) {
        TaskShaderLoad task;
        if (task.file.load_file(kShaderArchive, 1)) fuzz::pump(task.file);
        if (task.init()) task.ctrl();
        task.dest();
    } else {
        init_shader_table();
    }
    static_objects_release_shader_load();
    // The GL layer's programs made anew, as a new context has them: the table built again and
    // again would otherwise grow the layer's store of programs input by input.
    ktgl_release_programs();
    ktgl_init_programs();
    fuzz::settle_layer();
    return 0;
}
