// The object manager: the per-frame display records of entered objects, the 23 display lists
// they are routed into, the entry settings that following entries copy, and the entry calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "arcade/src/render/object_draw.h"
#include "fw/prj/vecmath/matrix4f.h"

struct ObjectRecord;
struct MeshRecord;
struct SubmeshRecord;
struct MaterialRecord;
struct VertexBuffer;

constexpr int32_t kObjectListCount = 23;
constexpr int32_t kObjectBufferSize = 0x100000;
constexpr int32_t kTextureChangeMax = 24;
constexpr int32_t kSubmeshGroupMax = 40;

// Display list ids.
enum ObjectListId : int32_t {
    kListOpaque = 0,
    kListTranslucent = 1,
    kListTranslucentSorted = 2,
    kListPunchThrough = 3,
    kListShadowCaster0 = 4,
    kListOpaqueZPrepass = 6,
    kListAlphaZPrepass = 7,
    kListSilhouette0 = 8,
    kListFloorReflection = 10,
    kListReflection = 13,
    kListRefractionOpaque = 16,
    kListRefractionTranslucent = 17,
    kListRefractionPunch = 18,
    kListFence = 19,
    kListMembrane = 20,
    kListPostCallback = 21,
    kListEffectMap = 22,
};

// A bounding-sphere test replacing the camera's: centre x, y, z and radius; true when visible.
using ObjectSphereCullFunc = bool (*)(const float* sphere);

// A simple debug shape: type, ARGB colour (alpha in the top byte), unlit switch and the
// parameters of its type.
struct EtcObject {
    int32_t type;
    uint32_t color;
    uint8_t unlit;
    alignas(4) uint8_t params[24];
};
static_assert(sizeof(EtcObject) == 36);

// What the drawing of one submesh receives.
struct SubmeshDrawArgs {
    const SubmeshRecord* submesh;
    const MeshRecord* mesh;
    const MaterialRecord* material;
    const uint32_t* textures;
    int32_t texture_count;  // names in textures
    int32_t bone_count;
    const prj::vecmath::Matrix4f* bone_matrices;
    uint32_t vertex_buffer;
    int32_t index_buffer;
    uint8_t has_color;
    float color[4];
    int32_t env_reflection_mode;
    uint64_t user_value;
    uint32_t morph_vertex_buffer;
    float morph_weight;
    int32_t texture_change_count;
    uint64_t texture_changes[kTextureChangeMax];
    float color_params[16];
    uint32_t vertex_buffer_2;
    int32_t index_buffer_2;
    int32_t instance_count;
    const prj::vecmath::Matrix4f* instance_matrices;
    ObjectDrawRoutine draw_callback;
    void* draw_callback_data;
    int32_t billboard_flags;
    float diffuse_override[4];
};

enum ObjectDataType : int32_t {
    kObjectSubmesh = 0,
    kObjectDebugShape = 1,
    kObjectCallback = 2,
    kObjectSubmeshGroup = 3,
};

struct ObjectCallback {
    ObjectDrawFunc func;
    void* data;
};

struct SubmeshGroup {
    uint32_t count;
    SubmeshDrawArgs items[kSubmeshGroupMax];
};

// One display record of the per-frame buffer; only the body of its type is allocated.
struct ObjectData {
    int32_t type;
    prj::vecmath::Matrix4f matrix;  // the modelview (world) matrix at entry
    float view_z;                   // sort depth
    float radius;
    union {
        SubmeshDrawArgs args;
        EtcObject shape;
        ObjectCallback callback;
        SubmeshGroup group;
    };
};

struct ObjectManager {
    uint32_t entry_flags;
    int32_t entry_mode;
    std::vector<ObjectData*> lists[kObjectListCount];
    // objects, meshes, submeshes entered; objects, meshes, submeshes culled; two unread words
    int32_t stats[8];
    int32_t stats_prev[8];
    int32_t draw_only_index;
    uint8_t zsort_debug[2];
    uint8_t culling;
    int32_t buffer_used;
    int32_t buffer_peak;
    int32_t buffer_size;
    uint8_t* buffer;
    int32_t morph_object_id;
    float morph_weight;
    int32_t texture_change_count;
    uint64_t texture_changes[kTextureChangeMax];
    float color_params[4][4];
    float shade_value;
    float diffuse_override[4];
    ObjectSphereCullFunc cull_func;
};

// Start-up and teardown lists: the record with its 23 empty lists.
void create_object_manager();
void destroy_object_manager();
// Null before create_object_manager.
ObjectManager* get_object_manager();

// size bytes of the per-frame buffer; null with a message when it is full, silently without one.
void* alloc_objdata(int32_t size);
int32_t object_list_count(int32_t list);
void object_list_append(int32_t list, ObjectData* record);
// The records of a list in order; null for an id outside 0..22.
std::vector<ObjectData*>* get_object_list(int32_t list);

int32_t get_objdata_used();
int32_t get_objdata_size();
int32_t get_objdata_peak();
// The eight statistics of the previous frame.
void get_object_stats(int32_t* out);
int32_t get_object_culling();
int32_t object_get_mesh_count(const ObjectRecord* object);
void set_object_draw_only_index(int32_t index);
// Gives the per-frame buffer back to the module heap; nothing is entered afterwards.
void release_object_buffer();

// Entry settings of the following entries.
void set_object_shade_value(float value);
void set_object_diffuse_override(const float* rgba, bool enable);
// -1 disables.
void set_object_morph_target(int32_t object_id, float weight);
// The previous switch.
int32_t set_object_culling(int32_t on);
// Null restores the camera's test.
void set_object_cull_func(ObjectSphereCullFunc func);

// The general entry of one object; the arrays are indexed by mesh (buffers), running submesh
// number (user values) and the submeshes' bone indices (palette source).
// textures holds texture_count GL names; a material word whose set index lies beyond them has none.
void entry_object(const ObjectRecord* object, const uint64_t* user_values, VertexBuffer* vertex_buffers,
                  const uint32_t* index_buffers, const uint32_t* textures, int32_t texture_count, const float* color,
                  const prj::vecmath::Matrix4f* palette_source, VertexBuffer* morph_vertex_buffers, float morph_weight,
                  int32_t instance_count, const prj::vecmath::Matrix4f* instance_matrices,
                  VertexBuffer* vertex_buffers_2, const uint32_t* index_buffers_2, ObjectDrawRoutine draw_callback,
                  void* draw_callback_data, bool skinning, int32_t billboard_flags);
void entry_object_by_id(int32_t object_id, const float* color, const prj::vecmath::Matrix4f* palette_source,
                        int32_t instance_count, const prj::vecmath::Matrix4f* instance_matrices,
                        ObjectDrawRoutine draw_callback, void* draw_callback_data, bool skinning,
                        int32_t billboard_flags);
void entry_object_id_flags(int32_t id, int32_t billboard_flags);
void entry_object_id_color(int32_t id, const float* rgba);
void entry_object_id_rgba(int32_t id, float r, float g, float b, float a);
void entry_object_id_rgba_matrix(int32_t id, float r, float g, float b, float a,
                                 const prj::vecmath::Matrix4f* palette);
void entry_object_id_alpha_matrix(int32_t id, float a, const prj::vecmath::Matrix4f* palette);
// For a caller that holds the object and its buffers itself; skinning on.
void entry_object_simple(const ObjectRecord* object, const uint32_t* textures, int32_t texture_count,
                         VertexBuffer* vertex_buffers, const uint32_t* index_buffers,
                         const prj::vecmath::Matrix4f* palette_source);
void entry_object_debug_shape(const EtcObject* shape);
// True when the sphere (centre x, y, z, radius in the current modelview's space) is visible.
bool object_cull_sphere(const float* sphere);
int32_t object_count_submeshes(const ObjectRecord* object);

// ---- display-list drawing ----

// Draws one list with the GL state it stands for; no_material (lists 1, 2 and 19) draws without
// material, depth or alpha state; show_vector_kind 1 to 3 draws the submeshes' vector lines.
void disp_object(int32_t list, int32_t no_material, int32_t show_vector_kind);
// Computes the records' sort depths and sorts the list stably: kind 0 near first, 1 far first,
// 2 larger radius first, 3 by depth minus radius; any other kind only computes the depths.
void disp_object_zsort(int32_t list, int32_t kind);
void draw_object_entry(const SubmeshDrawArgs* args, const prj::vecmath::Matrix4f* matrix, SubmeshDrawFunc draw,
                       int32_t show_vector_kind);
void put_submesh_shadow(const SubmeshDrawArgs* args);
bool submesh_is_translucent(const SubmeshRecord* submesh, const MaterialRecord* material, float alpha);
// Draws each submesh of the object once with and once without its material into the next pair
// of GL list names (list recording is empty in the GL layer); false after a GL error.
bool compile_object_display_lists(const ObjectRecord* object, const uint32_t* list_names, VertexBuffer* vertex_buffers,
                                  const uint32_t* textures, int32_t texture_count);
// One submesh of list 1 marked by material attribute bit 30 (the first such item of a group).
struct MarkedAlphaEntry {
    prj::vecmath::Matrix4f matrix;  // the average of its bone matrices, else the record's matrix
    const char* material_name;      // byte 1072 of the material
    const float* bounding_sphere;   // the submesh's
};
void collect_marked_alpha_entries(std::vector<MarkedAlphaEntry>* out);
void set_zsort_debug_marks(uint8_t on);
void set_zsort_debug_marks_special(uint8_t on);
uint8_t get_zsort_debug_marks();
uint8_t get_zsort_debug_marks_special();
