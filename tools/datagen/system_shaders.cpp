// The built-in shader containers of the graphics library and the source file that carries
// them into it.
#include "tools/datagen/system_shaders.h"

#include <cstdio>

#include "gs/qel_gs_primitive.h"
#include "sl/qel_sl_lz.h"

namespace datagen {

test_support::ShaderParam shader_param(const std::string& name, uint32_t index, uint32_t reg, uint8_t mask,
                                       uint32_t system, uint32_t type)
{
    test_support::ShaderParam p;
    p.name = name;
    p.index = index;
    p.reg = reg;
    p.mask = mask;
    p.rw_mask = mask;
    p.system_value = system;
    p.component_type = type;
    return p;
}

namespace {

using test_support::Bytes;
using test_support::ShaderParam;

// One vertex input: its semantic name and index, semantic id of the signature and mask.
struct Input {
    const char* name;
    uint32_t index;
    uint8_t semantic;
    uint8_t mask;
    uint32_t type;  // component type: 1 unsigned, 3 float
};

constexpr Input kPosition{"POSITION", 0, 1, 0x7, 3};
constexpr Input kPosition4{"POSITION", 0, 1, 0xF, 3};
constexpr Input kNormal{"NORMAL", 0, 13, 0x7, 3};
constexpr Input kWeight{"BLENDWEIGHT", 0, 5, 0xF, 3};
constexpr Input kIndices{"BLENDINDICES", 0, 9, 0xF, 1};
constexpr Input kDiffuse{"COLOR", 0, 25, 0xF, 3};
constexpr Input kSpecular{"COLOR", 1, 26, 0xF, 3};
constexpr Input kUv0{"TEXCOORD", 0, 33, 0x3, 3};
constexpr Input kUv1{"TEXCOORD", 1, 34, 0x3, 3};
Input vector4(uint32_t set) { return Input{"TEXCOORD", set, uint8_t(33 + set), 0xF, 3}; }

// An identity of 16 bytes: "sys", the kind, the index.
void identity(uint8_t (&id)[16], char kind, uint32_t index)
{
    id[0] = 's';
    id[1] = 'y';
    id[2] = 's';
    id[3] = uint8_t(kind);
    id[4] = uint8_t(index);
}

Bytes vertex_container(const std::vector<Input>& inputs, const std::string& format, uint64_t flags, char kind,
                       uint32_t index)
{
    test_support::ShaderCodeDesc code;
    code.stage = test_support::STAGE_VERTEX;
    test_support::StageContainerDesc c;
    c.magic = "GSVS";
    c.vertex_format = format;
    c.flags = flags;
    for (uint32_t r = 0; r < inputs.size(); ++r) {
        const Input& in = inputs[r];
        code.inputs.push_back(shader_param(in.name, in.index, r, in.mask, 0, in.type));
        c.signature[r] = test_support::signature_element(in.semantic, uint8_t(r), in.mask, in.mask, uint8_t(in.type));
    }
    code.outputs = {shader_param("SV_POSITION", 0, 0, 0xF, 1), shader_param("COLOR", 0, 1, 0xF), shader_param("TEXCOORD", 0, 2, 0x3)};
    code.seed = uint32_t(kind) << 8 | index;
    c.code = test_support::shader_bytecode(code);
    identity(c.id, kind, index);
    return test_support::stage_container(c);
}

Bytes pixel_container(uint32_t index, bool textured, char kind = 'p')
{
    test_support::ShaderCodeDesc code;
    code.stage = test_support::STAGE_PIXEL;
    code.inputs = {shader_param("SV_POSITION", 0, 0, 0xF, 1), shader_param("COLOR", 0, 1, 0xF), shader_param("TEXCOORD", 0, 2, 0x3)};
    code.outputs = {shader_param("SV_Target", 0, 0, 0xF)};
    code.seed = 0x5000 | index;
    test_support::StageContainerDesc c;
    c.magic = "GSPS";
    c.flags = textured ? 1 : 0;  // texture slot 0
    c.code = test_support::shader_bytecode(code);
    identity(c.id, kind, index);
    return test_support::stage_container(c);
}

Bytes geometry_container(uint32_t index, uint32_t vectors)
{
    test_support::ShaderCodeDesc code;
    code.stage = test_support::STAGE_GEOMETRY;
    code.inputs.push_back(shader_param("POSITION", 0, 0, 0xF));
    for (uint32_t v = 1; v < vectors; ++v) code.inputs.push_back(shader_param("TEXCOORD", v - 1, v, 0xF));
    code.outputs = {shader_param("SV_POSITION", 0, 0, 0xF, 1), shader_param("COLOR", 0, 1, 0xF), shader_param("TEXCOORD", 0, 2, 0x3)};
    code.seed = 0x6000 | index;
    test_support::StageContainerDesc c;
    c.magic = "GSGS";
    c.code = test_support::shader_bytecode(code);
    identity(c.id, 'g', index);
    return test_support::stage_container(c);
}

}  // namespace

// One "SLLZ"-packed C array of a container.
std::string packed_array(const std::string& name, const Bytes& plain)
{
    std::vector<uint8_t> packed(plain.size() * 2 + 64);
    const int32_t n = qel::sl::lz_compress_to(packed.data(), uint32_t(packed.size()), plain.data(),
                                              uint32_t(plain.size()), qel::sl::kLzMethodLz);
    packed.resize(n > 0 ? size_t(n) : 0);
    std::string text = "const uint8_t " + name + "[" + std::to_string(packed.size()) + "] = {";
    for (size_t b = 0; b < packed.size(); ++b) {
        char byte[16];
        std::snprintf(byte, sizeof byte, "%s%u,", b % 24 ? "" : "\n    ", packed[b]);
        text += byte;
    }
    return text + "\n};\n";
}

std::vector<SystemContainer> system_vertex_shaders()
{
    struct Row {
        const char* format;
        std::vector<Input> inputs;
        uint64_t flags;
    };
    const Row rows[qel::gs::kSystemVsCount] = {
        {"GSDVTX", {kPosition, kDiffuse, kUv0}, 0},
        {"GSDVTX0", {kPosition, kDiffuse}, 0},
        {"GSDVTX2", {kPosition, kDiffuse, kUv0, kUv1}, 0},
        {"GSDSVTX", {kPosition, kDiffuse, kSpecular, kUv0}, 0},
        {"GSDSVTX2", {kPosition, kDiffuse, kSpecular, kUv0, kUv1}, 0},
        {"GSVTX", {kPosition, kUv0}, 0},
        {"GSVTX0", {kPosition}, 0},
        {"GSNVTX", {kPosition, kNormal, kUv0}, 0},
        {"GSDVTX", {kPosition, kDiffuse, kUv0}, 0},
        {"GSDVTX0", {kPosition, kDiffuse}, 0},
        {"GSDVTX2", {kPosition, kDiffuse, kUv0, kUv1}, 0},
        {"GSDSVTX", {kPosition, kDiffuse, kSpecular, kUv0}, 0},
        {"GSDSVTX2", {kPosition, kDiffuse, kSpecular, kUv0, kUv1}, 0},
        {"GSVTX", {kPosition, kUv0}, 0},
        {"GSVTX0", {kPosition}, 0},
        {"GSNVTX0", {kPosition, kNormal}, 0},
        {"GSNDVTX", {kPosition, kNormal, kDiffuse, kUv0}, 0},
        {"GSNDVTX0", {kPosition, kNormal, kDiffuse}, 0},
        {"GSW4INVTX", {kPosition, kWeight, kIndices, kNormal, kUv0}, uint64_t(1) << 36},  // skinning code 1
        {"GSNVTX", {kPosition, kNormal, kUv0}, 0},
        {"GSW4IVTX", {kPosition, kWeight, kIndices}, uint64_t(1) << 36},
        {"GSNVTX0", {kPosition, kNormal}, 0},
    };
    std::vector<SystemContainer> out;
    for (uint32_t i = 0; i < qel::gs::kSystemVsCount; ++i)
        out.push_back({qel::gs::kSystemVsNames[i], vertex_container(rows[i].inputs, rows[i].format, rows[i].flags, 'v', i)});
    return out;
}

std::vector<SystemContainer> system_pixel_shaders()
{
    std::vector<SystemContainer> out;
    for (uint32_t i = 0; i < qel::gs::kSystemPsCount; ++i) {
        const std::string name = qel::gs::kSystemPsNames[i];
        const bool textured = name.find("diffuse") == std::string::npos && name != "sys_none" && name != "sys_axis_color";
        out.push_back({name, pixel_container(i, textured)});
    }
    return out;
}

std::vector<SystemContainer> system_programs()
{
    // Vectors (of four floats) of the element each program reads; 0 for the sphere meshes.
    // Programs 6 and 10 draw instanced sphere meshes and have no geometry stage.
    const uint32_t vectors[qel::gs::kSystemProgramBlobCount] = {2, 2, 2, 3, 5, 2, 0, 3, 5, 3, 0, 4, 2, 2, 2};
    const Bytes ps = system_pixel_shaders()[2].bytes;  // the programs share sys_diffuse
    std::vector<SystemContainer> out;
    for (uint32_t i = 0; i < qel::gs::kSystemProgramBlobCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "sys_program_%02u", i);
        test_support::EffectContainerDesc e;
        e.name = name;
        std::vector<Input> inputs;
        if (i == 6) inputs = {kPosition4, vector4(1), vector4(2), vector4(3)};      // mesh, 48-byte instance
        else if (i == 10) inputs = {kPosition, vector4(1)};                         // mesh, 16-byte instance
        else {
            inputs.push_back(kPosition4);
            for (uint32_t v = 1; v < vectors[i]; ++v) inputs.push_back(vector4(v - 1));
        }
        e.vs = vertex_container(inputs, "", 0, 'f', i);
        e.ps = ps;
        if (vectors[i] && i < qel::gs::kSystemProgramCount) e.gs = geometry_container(i, vectors[i]);
        out.push_back({name, test_support::effect_container(e)});
    }
    return out;
}

std::vector<SystemContainer> gl_builtin_programs()
{
    // The default vertex program declares four texture-coordinate sets but reads none of
    // them, so every fixed-function format serves it without a warning.
    Input uv[4];
    for (uint32_t set = 0; set < 4; ++set) uv[set] = Input{"TEXCOORD", set, uint8_t(33 + set), 0x3, 3};
    test_support::ShaderCodeDesc code;
    code.stage = test_support::STAGE_VERTEX;
    test_support::StageContainerDesc c;
    c.magic = "GSVS";
    c.flags = uint64_t(1) << (16 + 2);  // the matrix block in constant-buffer slot 2
    const Input inputs[6] = {kPosition, kDiffuse, uv[0], uv[1], uv[2], uv[3]};
    for (uint32_t r = 0; r < 6; ++r) {
        const Input& in = inputs[r];
        const uint8_t read = r < 2 ? in.mask : 0;
        ShaderParam p = shader_param(in.name, in.index, r, in.mask, 0, in.type);
        p.rw_mask = read;
        code.inputs.push_back(p);
        c.signature[r] = test_support::signature_element(in.semantic, uint8_t(r), in.mask, read, uint8_t(in.type));
    }
    code.outputs = {shader_param("SV_POSITION", 0, 0, 0xF, 1), shader_param("COLOR", 0, 1, 0xF), shader_param("TEXCOORD", 0, 2, 0x3)};
    code.seed = 0x7000;
    c.code = test_support::shader_bytecode(code);
    identity(c.id, 'V', 0);
    return {
        {"gl_default_vp", test_support::stage_container(c)},
        {"gl_default_fp", pixel_container(0, true, 'P')},
        {"gl_highlight_fp", pixel_container(1, false, 'P')},
    };
}

std::string gl_program_source()
{
    const std::vector<SystemContainer> programs = gl_builtin_programs();
    const char* const names[3] = {"kKtglDefaultVertexProgram", "kKtglDefaultFragmentProgram", "kKtglHighlightProgram"};
    std::string text =
        "// The GL layer's built-in program containers, \"SLLZ\"-packed.\n"
        "// Written by kovra-mksysshaders from tools/datagen/system_shaders.cpp: do not edit.\n"
        "#include \"port/gl/gl_program.h\"\n\n"
        "namespace {\n\n";
    for (int i = 0; i < 3; ++i) text += packed_array(std::string(names[i]) + "Bytes", programs[size_t(i)].bytes);
    text += "\n}  // namespace\n\n";
    for (int i = 0; i < 3; ++i) {
        text += "const KtglBuiltinProgram " + std::string(names[i]) + "{" + names[i] + "Bytes, sizeof " + names[i] +
                "Bytes};\n";
    }
    return text;
}

std::string system_shader_source()
{
    std::string text =
        "// The graphics library's built-in shader containers, \"SLLZ\"-packed.\n"
        "// Written by kovra-mksysshaders from tools/datagen/system_shaders.cpp: do not edit.\n"
        "#include \"gs/qel_gs_primitive.h\"\n\n"
        "namespace qel {\nnamespace gs {\nnamespace {\n\n";
    const std::vector<SystemContainer> groups[3] = {system_vertex_shaders(), system_pixel_shaders(), system_programs()};
    const char* const prefixes[3] = {"kVs", "kPs", "kFx"};
    for (int g = 0; g < 3; ++g) {
        for (size_t i = 0; i < groups[g].size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%02zu", prefixes[g], i);
            text += packed_array(name, groups[g][i].bytes);
        }
        text += "\n";
    }
    const char* const tables[3] = {"kVsBlobs", "kPsBlobs", "kFxBlobs"};
    for (int g = 0; g < 3; ++g) {
        text += "const system_blob_t " + std::string(tables[g]) + "[" + std::to_string(groups[g].size()) + "] = {\n";
        for (size_t i = 0; i < groups[g].size(); ++i) {
            char row[128];
            std::snprintf(row, sizeof row, "    {\"%s\", %s%02zu, sizeof %s%02zu},\n", groups[g][i].name.c_str(),
                          prefixes[g], i, prefixes[g], i);
            text += row;
        }
        text += "};\n";
    }
    text +=
        "\n}  // namespace\n\n"
        "const system_blob_t* system_vs_blobs() { return kVsBlobs; }\n"
        "const system_blob_t* system_ps_blobs() { return kPsBlobs; }\n"
        "const system_blob_t* system_program_blobs() { return kFxBlobs; }\n\n"
        "}  // namespace gs\n}  // namespace qel\n";
    return text;
}

}  // namespace datagen
