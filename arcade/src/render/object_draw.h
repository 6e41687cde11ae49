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

// An object culling test of the entry state; null for none.
using ObjectCullFunc = bool (*)(const void* object, const float* matrix);

// Enters an object (object set << 16 | number) into the display lists with the current matrix.
void entry_object_id(int32_t id);
// The flag word, entry mode (0 to 2) and culling test copied into the following entries.
void set_object_entry_flags(uint32_t flags);
void set_object_entry_mode(int32_t mode);
void set_object_entry_cull(ObjectCullFunc cull);
// The same with the colour (1, 1, 1, alpha).
void entry_object_id_alpha(int32_t id, float alpha);
// The draw routine of an object entered with entry_object_id_ex: its argument and the object's
// material.
using ObjectDrawRoutine = void (*)(void* argument, const void* material);
// Enters an object whose drawing calls routine with the argument and the object's material.
void entry_object_id_ex(int32_t id, ObjectDrawRoutine routine, void* argument);

// The geometry of the object being drawn: the mesh's primitive type and index range.
struct ObjectGeometry {
    int32_t primitive;
    int32_t index_count;
    uint32_t index_start;
    uint32_t index_end;
    int32_t index_format;
    uint32_t index_offset;
};
// Null when none is being drawn.
const ObjectGeometry* get_current_geometry();
void set_geometry_state(const ObjectGeometry* geometry);
void draw_mesh_elements(int32_t primitive, int32_t index_count, uint32_t index_start, uint32_t index_end,
                        int32_t index_format, uint32_t index_offset);
void end_geometry_state(const ObjectGeometry* geometry);

// Switches the object manager's view culling; the previous value.
int object_set_culling(int on);

// A user draw queued into a display list: called with its data when the list is drawn.
using ObjectDrawFunc = void (*)(void* data);
// Queues func with its data and the current model-view matrix into display list n.
void entry_object_func(ObjectDrawFunc func, void* data, int32_t list);
namespace prj::vecmath {
class Matrix4f;
}
// An object drawn once per matrix; alpha below 0: no colour override.
void entry_object_instances(int32_t object, const prj::vecmath::Matrix4f* matrices, int32_t count, float alpha);
// Entries queued in display list n; the draw of its entries.
int32_t display_list_count(int32_t list);
void display_list_draw(int32_t list);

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

// Draws one display list with the GL state it stands for; no_material (lists 1, 2 and 19) draws
// without material, depth or alpha state; show_vector_kind 1 to 3 draws the submeshes' vector lines.
void disp_object(int32_t list, int32_t no_material, int32_t show_vector_kind);
// Computes the records' sort depths and sorts the list: kind 0 near first, 1 far first, 2 larger
// radius first, 3 by depth minus radius.
void disp_object_zsort(int32_t list, int32_t kind);
// Entries of display list n (0 to 22).
int32_t object_list_count(int32_t list);
// The object shader that overrides every material's shader: by name, none for null.
void set_object_shader(const char* name);
// Draw switches 0 to 7 read by the object shaders.
void set_draw_switch(int32_t index, uint8_t on);
// A bounding-sphere test replacing the camera's: centre x, y, z and radius; true when visible.
using ObjectSphereCullFunc = bool (*)(const float* sphere);
// Null restores the camera's test.
void set_object_cull_func(ObjectSphereCullFunc func);
