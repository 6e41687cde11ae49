// The graphics library's built-in containers: the 22 system vertex shaders, the 23 system
// pixel shaders and the effect programs (twelve system programs, three further ones), each
// a container around byte code whose signatures carry the inputs its name describes. The
// library's copy (sdk/qel_lib4/source/gs/qel_gs_system_shader_data.cpp) is written from
// these by kovra-mksysshaders, "SLLZ"-packed, and so is the GL layer's copy of its three
// built-in programs.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/shader_writers.h"

namespace datagen {

struct SystemContainer {
    std::string name;
    test_support::Bytes bytes;  // the plain container
};

std::vector<SystemContainer> system_vertex_shaders();
std::vector<SystemContainer> system_pixel_shaders();
std::vector<SystemContainer> system_programs();

// One input or output of a shader's signature (its read mask equal to its mask).
test_support::ShaderParam shader_param(const std::string& name, uint32_t index, uint32_t reg, uint8_t mask,
                                       uint32_t system = 0, uint32_t type = 3);

// One "SLLZ"-packed C array definition (const uint8_t name[n] = {...}) of a container.
std::string packed_array(const std::string& name, const test_support::Bytes& plain);

// The C++ source of the library's copy: every container packed with the SDK's encoder.
std::string system_shader_source();

// The GL layer's built-in programs: the default vertex program ("GSVS", POSITION0, COLOR0 and
// TEXCOORD0-3), the default fragment program and the draw-highlight pixel shader ("GSPS").
std::vector<SystemContainer> gl_builtin_programs();
// The C++ source of the GL layer's copy (port/gl/gl_builtin_programs.cpp), packed likewise.
std::string gl_program_source();

}  // namespace datagen
