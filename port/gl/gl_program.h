// ARB vertex and fragment programs of the GL layer and their flush around every draw.
//
// A program string is an SDK shader container ("GSVS" vertex shader, "GSFX" effect or "GSPS"
// pixel shader), usually "SLLZ"-packed. Program 0 is the built-in default vertex program and
// program 1 the built-in default fragment program; the game's programs get ids 2 and higher.
// Before a draw the flush picks the programs, builds the constant blocks their shaders read
// (matrices, lights, material and fog, texture matrices, points, parameters) and binds them;
// the commit of the pre-draw step hands the shaders and the vertex format to the device.
#pragma once

#include <cstdint>

#include "port/gl/ktgl.h"

// A built-in program container of the layer ("SLLZ"-packed).
struct KtglBuiltinProgram {
    const uint8_t* data;
    uint32_t size;
};
extern const KtglBuiltinProgram kKtglDefaultVertexProgram;
extern const KtglBuiltinProgram kKtglDefaultFragmentProgram;
extern const KtglBuiltinProgram kKtglHighlightProgram;

// Appends n records (n > 0) and writes their ids; nothing when the table cannot grow.
void glGenProgramsARB(int32_t n, uint32_t* ids);
// Ids 0 and 1 select both default programs whatever the target.
void glBindProgramARB(uint32_t target, uint32_t id);
// Loads a container into the program bound for the target; a string that does not unpack
// loads nothing, and shaders the program held are released first.
void glProgramStringARB(uint32_t target, uint32_t format_length, const void* string);
// Parameter rows: vertex env 0-35 (32-35 are also vertex local 0-3), fragment env 0-27,
// fragment local 0-15; an index outside its rows is ignored.
void glProgramEnvParameter4fvARB(uint32_t target, uint32_t index, const float* v);
void glProgramLocalParameter4fvARB(uint32_t target, uint32_t index, const float* v);
void glProgramEnvParameters4fvEXT(uint32_t target, uint32_t index, int32_t count, const float* v);
void glGetProgramEnvParameterfvARB(uint32_t target, uint32_t index, float* out);
// GL_PROGRAM_LENGTH_ARB or GL_PROGRAM_BINDING_ARB of the program bound for the target.
void glGetProgramivARB(uint32_t target, uint32_t name, int32_t* out);
// Program matrix 0-15 (16 floats in the layer's order).
void ktgl_set_program_matrix(uint32_t index, const float* matrix);
// Keeps the current pixel shader while set; both programs are taken afresh by the next flush.
void ktgl_lock_fragment_program(uint8_t flag);
uint32_t ktgl_get_vertex_program();
void ktgl_clear_program(KtglProgram* program);

// Attribute constants (attribute 0-15): values null means the attribute comes from an array
// again. Nothing outside a frame.
void ktgl_set_attribute_constant(uint32_t attribute, const void* values, uint32_t count);
// Attribute 3 has no constant value.
void ktgl_clear_colour_constant();
// The cached vertex format of a flexible-vertex-format key becomes the next draw's format.
void ktgl_set_vertex_format_key(uint64_t key);
// The next draw's vertex format, chosen by the draw code (dirty flag 4).
void ktgl_set_draw_vertex_format(qel::cgs_vf* format);
// Empties the vertex-format cache, releasing every format it holds.
void ktgl_clear_vf_cache();
