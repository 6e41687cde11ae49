// The object manager's display lists and the object drawing state, as the frame drives them.
#pragma once

// Once at game initialisation: entry defaults and the per-frame object buffer.
void init_object_manager();
// Frame reset before the task display pass: statistics rolled over, all lists emptied.
void reset_object_lists();
// Once at game initialisation: draw settings to their defaults, counters cleared.
void init_object_draw();
// Rolls the draw counters; once per frame.
void object_draw_frame_begin();

#include <cstdint>

// Enters an object (object set << 16 | number) into the display lists with the current matrix.
void entry_object_id(int32_t id);
// The flag word and entry mode (0 to 2) copied into the following entries.
void set_object_entry_flags(uint32_t flags);
void set_object_entry_mode(int32_t mode);
// The same with the colour (1, 1, 1, alpha).
void entry_object_id_alpha(int32_t id, float alpha);
// The draw routine of an object entered with entry_object_id_ex: its argument and the object's
// material.
using ObjectDrawRoutine = void (*)(void* argument, const void* material);
// Enters an object whose drawing calls routine with the argument and the object's material.
void entry_object_id_ex(int32_t id, ObjectDrawRoutine routine, void* argument);

// A user draw queued into a display list: called with its data when the list is drawn.
using ObjectDrawFunc = void (*)(void* data);
// Queues func with its data and the current model-view matrix into display list n.
void entry_object_func(ObjectDrawFunc func, void* data, int32_t list);
namespace prj::vecmath {
class Matrix4f;
}
// An object drawn once per matrix; alpha below 0: no colour override.
void entry_object_id_instances(int32_t object, const prj::vecmath::Matrix4f* matrices, int32_t count, float alpha);
// Enters a skinned object with its bone matrix palette (one matrix per skin bone).
void entry_object_id_matrix(int32_t id, const prj::vecmath::Matrix4f* palette);
// The texture replacements of the following entries: count 0 to 24 64-bit entries.
void set_object_texture_change(int32_t count, const uint64_t* table);
// The four colour parameters of the following entries (multiplier, addend, multiplier, addend).
void set_object_color(const float* rgba);
void set_object_color2(const float* rgba);
void set_object_color3(const float* rgba);
void set_object_color4(const float* rgba);
void get_object_color(float* rgba);
void get_object_color2(float* rgba);
void get_object_color3(float* rgba);
void get_object_color4(float* rgba);

struct SubmeshDrawArgs;
struct EtcObject;
// The draw function of a list: one submesh.
using SubmeshDrawFunc = void (*)(const SubmeshDrawArgs* args);
// Bracket the drawing of one display list.
void begin_object_draw();
void end_object_draw();
// One submesh with its full material, with one texture and the object shader, or with geometry
// and at most its alpha texture.
void put_submesh(const SubmeshDrawArgs* args);
void put_submesh_cheap(const SubmeshDrawArgs* args);
void put_submesh_no_material(const SubmeshDrawArgs* args);
// The submesh's vector lines of kind 1 to 3 in place of the submesh.
void put_submesh_vectors(const SubmeshDrawArgs* args, int32_t kind);
// Vertex arrays of a submesh on (full or cheap: one texture-coordinate set) and off.
void set_geometry_state(const SubmeshDrawArgs* args);
void set_geometry_state_cheap(const SubmeshDrawArgs* args);
void reset_geometry_state(const SubmeshDrawArgs* args);
// The indexed draw: primitive 0..7, index format 1 (16-bit) or 2 (32-bit), a byte offset into
// the bound element buffer or the indices themselves.
void put_indices(int32_t primitive, int32_t count, uint32_t minimum, uint32_t maximum, int32_t format,
                 const void* source);
// The submesh's indexed draw, from the bound element buffer or its own indices (what a draw
// routine of entry_object_id_ex calls between set_geometry_state and reset_geometry_state).
void draw_indices(const SubmeshDrawArgs* args);
// Uploads a bone palette of up to 64 matrices.
void set_mtx_pal(const prj::vecmath::Matrix4f* matrices, int32_t count);
// Multiplies a row-major matrix onto the modelview and makes it program matrix 6.
void set_object_matrix(const float* m);
// Draws a simple debug shape.
void put_obj_etc_exec(const EtcObject* shape);
// The submesh being drawn, null between draws; the previous frame's eight draw counters.
const SubmeshDrawArgs* get_draw_args();
void get_draw_stats(int32_t* out);
// A debug shape's record with the defaults of its type (opaque white, lit).
void init_etc_object(EtcObject* shape, int32_t type);
EtcObject* make_etc_object(EtcObject* shape, int32_t type);
void init_etc_sphere(EtcObject* shape);
// A draw function that draws nothing.
void obj_draw_nop(void* data);

// The draw settings: their defaults (from init_object_draw).
void init_draw_settings();
// The object shader that overrides every material's shader: by name, none (49) for null.
void set_object_shader(const char* name);
void set_object_shader_id(int32_t id);
int32_t get_object_shader();
// Draw switches 0 to 7.
void set_draw_switch(int32_t index, uint8_t on);
uint8_t get_draw_switch(int32_t index);
void set_draw_filter(int32_t mask);
int32_t get_draw_filter();
// The previous value.
uint8_t set_material_shaders_enabled(uint8_t on);
uint8_t get_material_shaders_enabled();
void set_texture_size_mode(int32_t mode);
int32_t get_texture_size_mode();
// RGB, power and the fourth value.
void get_specular_override(float* out);
// The default material colours: diffuse, ambient, specular, emission and a zero vector.
void get_default_diffuse(float* out);
void get_default_ambient(float* out);
void get_default_specular(float* out);
void get_default_emission(float* out);
void get_default_zero(float* out);

// The material half of a submesh draw: full, or one texture with the object shader.
void set_material_state(const SubmeshDrawArgs* args);
void set_material_state_cheap(const SubmeshDrawArgs* args);
struct MaterialRecord;
// The material's shader flags to shader parameters.
void set_material_shader_params(const MaterialRecord* material);
// Gloss, reflectivity and specular constants for the programs.
void set_material_lighting_params(const MaterialRecord* material);
// Parameters 1, 2, 10, 15, 16, 30, 34, 37, 38, 40, 41, 42, 46, 47 and 49 to 0.
void clear_material_shader_params();
// The GL name of a material texture word: a texture change first, then the set's names; -1 none.
int32_t resolve_texture_name(const SubmeshDrawArgs* args, uint32_t word);
bool draw_filter_accepts(const SubmeshDrawArgs* args);
