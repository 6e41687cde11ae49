// The image filters' fragment programs and the source file that carries them into the module.
#include "tools/datagen/imgf_programs.h"

namespace datagen {
namespace {

using test_support::Bytes;

// A pixel shader sampling the texture slots of `slots` (bit n: slot n). Its signature reads
// what the GL layer's default vertex program hands on (position, colour, the first coordinate
// set), so it links with it whatever number of taps the filter draws.
Bytes filter_container(uint32_t index, uint32_t slots)
{
    test_support::ShaderCodeDesc code;
    code.stage = test_support::STAGE_PIXEL;
    code.inputs = {shader_param("SV_POSITION", 0, 0, 0xF, 1), shader_param("COLOR", 0, 1, 0xF),
                   shader_param("TEXCOORD", 0, 2, 0x3)};
    code.outputs = {shader_param("SV_Target", 0, 0, 0xF)};
    code.seed = 0x9000 | index;
    test_support::StageContainerDesc c;
    c.magic = "GSPS";
    c.flags = slots;
    c.code = test_support::shader_bytecode(code);
    c.id[0] = 'i';
    c.id[1] = 'm';
    c.id[2] = 'g';
    c.id[3] = 'f';
    c.id[4] = uint8_t(index);
    return test_support::stage_container(c);
}

}  // namespace

std::vector<SystemContainer> imgf_filter_programs()
{
    struct Row {
        const char* name;
        uint32_t slots;
    };
    const Row rows[9] = {
        {"imgf_box4", 1},     {"imgf_box8", 1},     {"imgf_sub", 3},  {"imgf_box_add4", 3},     {"imgf_box_add8", 3},
        {"imgf_spare5", 1}, {"imgf_spare6", 1}, {"imgf_copy", 1}, {"imgf_color_tone", 1},
    };
    std::vector<SystemContainer> out;
    for (uint32_t i = 0; i < 9; ++i) out.push_back({rows[i].name, filter_container(i, rows[i].slots)});
    return out;
}

std::string imgf_program_source()
{
    const std::vector<SystemContainer> programs = imgf_filter_programs();
    std::string text =
        "// The image filters' fragment programs, \"SLLZ\"-packed pixel-shader containers.\n"
        "// Written by kovra-mksysshaders from tools/datagen/imgf_programs.cpp: do not edit.\n"
        "#include \"arcade/src/render/image_filter_programs.h\"\n\n"
        "namespace {\n\n";
    for (size_t i = 0; i < programs.size(); ++i)
        text += packed_array("kImgfProgram" + std::to_string(i), programs[i].bytes);
    text += "\n}  // namespace\n\nconst ImgfProgramImage kImgfProgramImages[8] = {\n";
    for (size_t i = 0; i < 8; ++i)
        text += "    {kImgfProgram" + std::to_string(i) + ", sizeof kImgfProgram" + std::to_string(i) + "},\n";
    text += "};\nconst ImgfProgramImage kImgfColorToneProgramImage{kImgfProgram8, sizeof kImgfProgram8};\n";
    return text;
}

}  // namespace datagen
