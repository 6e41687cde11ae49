// kovra-mksysshaders: writes the graphics library's built-in shader containers as C++ source
// (sdk/qel_lib4/source/gs/qel_gs_system_shader_data.cpp). Run it after changing the system
// shaders in tools/datagen/system_shaders.cpp and commit its output.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/datagen/system_shaders.h"

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(argc == 2 && !std::strcmp(argv[1], "--help") ? stdout : stderr,
                     "usage: kovra-mksysshaders FILE\n"
                     "Writes the built-in system shaders, vertex, pixel and effect programs, as C++ source\n"
                     "into FILE (sdk/qel_lib4/source/gs/qel_gs_system_shader_data.cpp in the source tree).\n");
        return argc == 2 && !std::strcmp(argv[1], "--help") ? 0 : 2;
    }
    const std::string text = datagen::system_shader_source();
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "kovra-mksysshaders: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
