// The shader table and the shader binder: 48 named shaders whose vertex and fragment program
// variants are selected by the shader parameters and loaded from "w64/shader_qel_w64.farc"
// through the GL layer's ARB program interface; the GL state cache shared with object drawing;
// the list "shader_used.txt" of programs that had to be loaded late.
#pragma once

#include <cstdint>

#include "arcade/src/render/shader_table.h"
#include "port/file.h"
#include "port/task.h"

constexpr int32_t kShaderParamCount = 50;
constexpr const char* kShaderArchive = "w64/shader_qel_w64.farc";
constexpr const char* kShaderUsedList = "shader_used.txt";
// Members of this size or more are refused.
constexpr uint64_t kShaderCodeMax = 32768;

// The renderer's shadow copy of GL state.
struct GLStateCache {
    uint8_t vertex_program_enabled;
    uint8_t fragment_program_enabled;
    uint32_t vertex_program_binding;
    uint32_t fragment_program_binding;
    uint32_t active_texture;  // GL_TEXTURE0 + unit
    uint32_t active_unit;
    uint8_t texture_2d_enabled[16];
    uint32_t texture_2d_binding[16];
    uint8_t texture_cube_enabled[16];
    uint32_t texture_cube_binding[16];
    uint8_t blend_enabled;
    uint32_t blend_src_rgb;
    uint32_t blend_src_alpha;
    uint32_t blend_dst_rgb;
    uint32_t blend_dst_alpha;
    uint32_t array_buffer_binding;
    uint32_t element_array_buffer_binding;
    uint8_t cull_face_enabled;
    uint8_t lighting_enabled;
    uint8_t fog_enabled;
    uint8_t vertex_program_two_side_enabled;
};

struct ShaderEntry;
using ShaderSelectFunc = int32_t (*)(ShaderEntry* entry);

// Runtime record of one sub-shader.
struct ShaderVariant {
    int32_t sub_id;
    const char* vertex_maxima;
    const char* fragment_maxima;
    int32_t vertex_count;
    int32_t fragment_count;
    uint32_t* vertex_ids;  // GL program names, 0 = not created yet
    uint32_t* fragment_ids;
    const ShaderVariantDef* desc;
};

// Runtime record of one shader (index id - 1).
struct ShaderEntry {
    const char* name;
    int32_t id;
    int32_t variant_count;
    ShaderVariant* variants;
    int32_t param_count;
    const int32_t* params;
    ShaderSelectFunc select;
};

// Builds the table and loads the preloaded programs; nothing when it is built.
void init_shader_table();
// Without the shader archive (init_shader_table found none), asks it of the file layer once:
// the fatal data error naming it. Before a frame's drawing, so that no draw is made without it.
void ask_missing_shader_archive();
// Zeroes the parameters, forgets the current programs, sets the neutral colour scale and offset
// and captures the GL state cache.
void reset_shader_state();
// Makes shader id (1..48) current for the following draws; 0 unbinds.
void bind_shader(int32_t id);
void bind_shader_by_name(const char* name);
void unbind_shader();
// The id of the shader named exactly name, or 49.
int32_t find_shader_id(const char* name);
// The shader parameters (switch words) that bind_shader reads to pick a program variant; the
// sprite drawing writes words 4 to 8.
extern int32_t shader_params[kShaderParamCount];
// Stores value for 1 <= index <= 49.
void set_shader_param(int32_t index, int32_t value);
// The value of index; 0 outside 0..49.
int32_t get_shader_param(int32_t index);
// The variant selector pair of the effect point programs: "RIPEMIT" picks its variant from
// parameters 39 (a) and 11 (b).
void shader_set_selectors(int32_t a, int32_t b);
void set_shader_color_scale(float r, float g, float b, float a);
void set_shader_color_offset(float r, float g, float b, float a);
void capture_gl_state_cache(GLStateCache* cache);
// The record object drawing keeps current.
GLStateCache* get_gl_state_cache();
int32_t get_current_shader();
ShaderEntry* get_shader_entry(int32_t id);
bool is_shader_table_missing();
void set_shader_highlight(int32_t id);
void clear_shader_highlight();
// Starts TaskShaderLoad while the table is not built.
void start_shader_load();

// Selects and binds the program pair of a sub-shader by the current parameters; 0 or -1.
int32_t select_shader_variant(ShaderEntry* entry, int32_t sub_id);
// Makes sure both programs of the slots exist, loading late what is missing.
void load_shader_variant(ShaderEntry* entry, ShaderVariant* variant, uint32_t* vertex_id, uint32_t* fragment_id);
// Loads one archive member into a GL program (target GL_VERTEX_PROGRAM_ARB or GL_FRAGMENT_PROGRAM_ARB).
void load_shader_program(uint32_t program, const char* member, uint32_t target, bool startup);
// The two member names of the current parameters ("%s.%s.vp", "%s.%s.fp"); each buffer holds size bytes.
void make_shader_program_names(const ShaderEntry* entry, const ShaderVariant* variant, char* vertex_name,
                               char* fragment_name, size_t size);
// Appends the name and a newline to "shader_used.txt" in the current directory.
void write_shader_used_list(const char* name);
int32_t select_blinn_variant(ShaderEntry* entry);
int32_t select_hair_variant(ShaderEntry* entry);
int32_t select_membrane_variant(ShaderEntry* entry);

// Builds the same table from the whole archive read at once ("SHADER LOAD"); nothing starts it.
class TaskShaderLoad : public Task {
public:
    ~TaskShaderLoad() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    File file;
    FarcList list;
    bool loading = false;
};
