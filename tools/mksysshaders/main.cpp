// kovra-mksysshaders: writes the graphics library's built-in shader containers as C++ source
// (sdk/qel_lib4/source/gs/qel_gs_system_shader_data.cpp) and, given a second file, the GL
// layer's built-in programs (port/gl/gl_builtin_programs.cpp), given a third, the image
// filters' programs (arcade/src/render/image_filter_programs.cpp). Run it after changing the
// shaders in tools/datagen/system_shaders.cpp or imgf_programs.cpp and commit its output.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/datagen/imgf_programs.h"
#include "tools/datagen/system_shaders.h"

namespace {

bool write_file(const char* path, const std::string& text)
{
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "kovra-mksysshaders: cannot write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool help = argc == 2 && !std::strcmp(argv[1], "--help");
    bool usage = argc < 2 || argc > 4;
    for (int i = 1; i < argc; ++i) usage = usage || argv[i][0] == '-';
    if (usage) {
        std::fprintf(help ? stdout : stderr,
                     "usage: kovra-mksysshaders FILE [GLFILE [IMGFFILE]]\n"
                     "Writes the built-in system shaders, vertex, pixel and effect programs, as C++ source\n"
                     "into FILE (sdk/qel_lib4/source/gs/qel_gs_system_shader_data.cpp in the source tree),\n"
                     "the GL layer's built-in programs into GLFILE (port/gl/gl_builtin_programs.cpp) and\n"
                     "the image filters' programs into IMGFFILE (arcade/src/render/image_filter_programs.cpp).\n");
        return help ? 0 : 2;
    }
    if (!write_file(argv[1], datagen::system_shader_source())) return 1;
    if (argc >= 3 && !write_file(argv[2], datagen::gl_program_source())) return 1;
    if (argc == 4 && !write_file(argv[3], datagen::imgf_program_source())) return 1;
    return 0;
}
