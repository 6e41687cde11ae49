// The object manager: entries snapshot the modelview and the entry settings into records of a
// per-frame bump buffer and route them into the display lists; the frame reset empties the
// lists and rewinds the buffer.
#include "arcade/src/render/object_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/objset/objset.h"
#include "fw/prj/prj_assert.h"
#include "port/gl/ktgl.h"
#include "port/gl/ogl_buffer_object.h"
#include "port/module_heap.h"
#include "sdk/qel_lib4/include/sl/qel_sl_poison.h"

namespace {

// Holds the single manager that the functions below share. It has to be created first and then
// initialised, because the record buffer exists only after init_object_manager and allocations
// return null until then. During a frame the setters change the entry settings, each entry call
// copies them into new records, and routing stores pointers to those records in the lists.
// reset_object_lists ends that cycle, and from then on no pointer taken from a list or from
// alloc_objdata may be used.
ObjectManager* g_objmgr = nullptr;

// Indices into stats and stats_prev; the order has to match the one that readers of
// get_object_stats expect.
enum Stat { kObjects, kMeshes, kSubmeshes, kObjectsCulled, kMeshesCulled, kSubmeshesCulled };

// Four RGBA colours, white and transparent black in turn. Creation and initialisation load them,
// and the colour getters answer with them while there is no manager.
constexpr float kDefaultColors[4][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}};

// A record is allocated as this head plus the body of its own type, so a submesh record does not
// carry the room of the much larger group body. Reading a union member other than the one named by
// type can run past the record.
constexpr int32_t kHeadSize = int32_t(offsetof(ObjectData, args));
constexpr int32_t kSubmeshRecordSize = kHeadSize + int32_t(sizeof(SubmeshDrawArgs));
// The shape body is the only one rounded up: 36 bytes become (36 + 7) / 8 * 8 = 40.
constexpr int32_t kShapeRecordSize = kHeadSize + int32_t((sizeof(EtcObject) + 7) / 8 * 8);
constexpr int32_t kCallbackRecordSize = kHeadSize + int32_t(sizeof(ObjectCallback));
constexpr int32_t kGroupRecordSize = kHeadSize + int32_t(sizeof(SubmeshGroup));
// The bump buffer adds no padding between allocations, so each size has to be a multiple of 8 or
// the pointers and 64-bit fields of the next record would be misaligned.
static_assert(kHeadSize % 8 == 0 && kSubmeshRecordSize % 8 == 0 && kCallbackRecordSize % 8 == 0 &&
              kGroupRecordSize % 8 == 0 && sizeof(prj::vecmath::Matrix4f) % 8 == 0);

// The target of a self-relative offset field of loaded object data.
template <class T>
const T* rel(const int32_t& field)
{
    // The offset counts from the address of the field itself, which is why the field comes in by
    // reference: a copy in a local variable would give a wrong target. A field at 0x100 holding
    // 0x20 points to 0x120, and 0 stands for no data.
    if (field == 0) return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&field) + field);
}

// The GL modelview, row-major; the identity when no GL context is current.
void current_modelview(prj::vecmath::Matrix4f* out)
{
    // Set first because glGetFloatv leaves its output untouched when it fails.
    out->set_identity();
    glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, out->m);
}

// Takes a zeroed record from the frame buffer and stamps it with its type and the current
// modelview. Returns null when there is no manager, no buffer or no room, so each caller checks
// before filling the body.
ObjectData* alloc_record(int32_t type, int32_t size)
{
    auto* record = static_cast<ObjectData*>(alloc_objdata(size));
    if (!record) return nullptr;
    // Clears size bytes, not sizeof(ObjectData): the record may be shorter than the full union,
    // and the buffer still holds bytes of earlier frames.
    std::memset(static_cast<void*>(record), 0, size_t(size));
    record->type = type;
    current_modelview(&record->matrix);
    return record;
}

// A palette of count matrices from the buffer; a count that is not positive has none.
prj::vecmath::Matrix4f* alloc_matrix(int32_t count)
{
    if (count <= 0) {
        prj::print("alloc_matrix(): invalid parameter error.\n");
        return nullptr;
    }
    // Multiplied in 64 bits so that a large count is caught by the test below instead of wrapping
    // to a small size. The matrices come back uninitialised, and the callers fill every one.
    const int64_t bytes = int64_t(count) * int64_t(sizeof(prj::vecmath::Matrix4f));
    if (bytes > INT32_MAX) {
        prj::print("alloc_matrix(): invalid parameter error.\n");
        return nullptr;
    }
    return static_cast<prj::vecmath::Matrix4f*>(alloc_objdata(int32_t(bytes)));
}

// The camera's test of a box {centre; half extents} in the current modelview's space.
bool box_visible(const float* box)
{
    CameraBox b;
    b.centre.set(box[0], box[1], box[2]);
    b.half.set(box[3], box[4], box[5]);
    return camera_box_visible(b);
}

// Culling is left out for instanced and palette-driven entries, because the bounding volumes are
// tested with the modelview alone and that does not tell where instance or bone matrices put the
// vertices. Needs an existing manager.
bool culling_active(int32_t instance_count, const prj::vecmath::Matrix4f* palette_source)
{
    return g_objmgr->culling && instance_count == 0 && !palette_source;
}

// The group number is the six bits 21 to 26 of the attribute flags, so it runs from 0 to 63; flags
// of 0x00600000 give 3. Without a material it is 0, which means the submesh belongs to no group.
uint32_t group_number(const MaterialRecord* material)
{
    return material ? (material->attribute_flags >> 21) & 0x3F : 0;
}

// What the entry of an object gives each of its submeshes' draw args.
struct SubmeshSources {
    const ObjectRecord* object;
    const MaterialRecord* materials;
    const uint32_t* textures;
    int32_t texture_count;
    VertexBuffer* vertex_buffers;
    const uint32_t* index_buffers;
    const float* color;
    VertexBuffer* morph_vertex_buffers;
    float morph_weight;
    VertexBuffer* vertex_buffers_2;
    const uint32_t* index_buffers_2;
    int32_t instance_count;
    const prj::vecmath::Matrix4f* instance_matrices;
    ObjectDrawRoutine draw_callback;
    void* draw_callback_data;
    int32_t billboard_flags;
};

// The draw args of submesh sub of mesh mi with the manager's current entry settings; no palette
// and no user value.
void fill_submesh_args(SubmeshDrawArgs* out, const SubmeshSources& in, uint32_t mi, const SubmeshRecord& sub,
                       const MeshRecord& mesh)
{
    const ObjectManager* om = g_objmgr;
    const uint32_t f = om->entry_flags;
    SubmeshDrawArgs& a = *out;
    a.submesh = &sub;
    a.mesh = &mesh;
    // An index beyond the object's materials gives a null material, which the routing treats as
    // attribute flags of 0.
    a.material = (in.materials && sub.material_index < in.object->material_count) ? &in.materials[sub.material_index]
                                                                                   : nullptr;
    a.textures = in.textures;
    a.texture_count = in.textures ? in.texture_count : 0;
    // The buffer name is read now, at entry, so the record keeps this name until it is drawn.
    // Buffers are indexed by mesh and shared by all its submeshes.
    a.vertex_buffer = in.vertex_buffers ? in.vertex_buffers[mi].current_name() : 0;
    a.index_buffer = in.index_buffers ? int32_t(in.index_buffers[mi]) : 0;
    a.has_color = in.color ? 1 : 0;
    for (int32_t i = 0; i < 4; ++i) a.color[i] = in.color ? in.color[i] : 1.0f;
    // Bit 2 wins when both reflection bits are set.
    a.env_reflection_mode = (f & 4u) ? 1 : (f & 8u) ? 2 : 0;
    a.morph_vertex_buffer = in.morph_vertex_buffers ? in.morph_vertex_buffers[mi].current_name() : 0;
    a.morph_weight = in.morph_weight;
    a.texture_change_count = om->texture_change_count;
    std::memcpy(a.texture_changes, om->texture_changes, sizeof(a.texture_changes));
    std::memcpy(a.color_params, om->color_params, sizeof(a.color_params));
    // Replaces the alpha of the first colour, so the alpha given to set_object_color does not
    // reach the record; the shade value travels in its place. This has to follow the copy above.
    a.color_params[3] = om->shade_value;
    a.vertex_buffer_2 = in.vertex_buffers_2 ? in.vertex_buffers_2[mi].current_name() : 0;
    a.index_buffer_2 = in.index_buffers_2 ? int32_t(in.index_buffers_2[mi]) : 0;
    a.instance_count = in.instance_count;
    a.instance_matrices = in.instance_matrices;
    a.draw_callback = in.draw_callback;
    a.draw_callback_data = in.draw_callback_data;
    a.billboard_flags = in.billboard_flags;
    std::memcpy(a.diffuse_override, om->diffuse_override, sizeof(a.diffuse_override));
}

// Chooses the lists for one record. Bits 7 and 11 of the entry flags each claim the record for a
// special list and bypass the sorting by transparency, with bit 7 taking precedence. Otherwise the
// record goes to one main list, unless bit 31 holds it back, and to an extra list for each pass
// bit that is set. The lists share the same record pointer, so a change made through one list
// shows in all of them.
void route_submesh(ObjectData* record, const SubmeshDrawArgs** group, int32_t* group_count)
{
    ObjectManager& om = *g_objmgr;
    const uint32_t f = om.entry_flags;
    const SubmeshDrawArgs& a = record->args;
    const uint32_t m = a.material ? a.material->attribute_flags : 0;
    const int32_t mode = om.entry_mode;
    if (f & (1u << 7)) {
        object_list_append(kListSilhouette0 + mode, record);
    } else if (f & (1u << 11)) {
        object_list_append(kListFence, record);
    } else {
        // The alpha is that of the entry colour, which is 1 when the caller gave none.
        const bool translucent = submesh_is_translucent(a.submesh, a.material, a.color[3]);
        if (translucent) {
            if (!(f & (1u << 31))) {
                // A grouped translucent submesh is only collected here, and flush_group puts it in
                // the translucent list later. When the array is full the submesh is missing from
                // the main pass, but the pass bits below still apply to it.
                if (group_number(a.material) != 0) {
                    if (*group_count < kSubmeshGroupMax)
                        group[(*group_count)++] = &record->args;
                    else
                        prj::print("entry_object(): SubMesh group entries overflowed.\n");
                } else if ((a.mesh->mesh_flags & 4u) || (f & (1u << 12))) {
                    object_list_append(kListTranslucentSorted, record);
                } else {
                    object_list_append(kListTranslucent, record);
                }
            }
            if (f & 1u) object_list_append(kListShadowCaster0 + mode, record);
            if (f & (1u << 6)) object_list_append(kListAlphaZPrepass, record);
            if (f & (1u << 8)) object_list_append(kListFloorReflection, record);
            if (f & (1u << 9)) object_list_append(kListReflection, record);
            if (f & (1u << 10)) object_list_append(kListRefractionTranslucent, record);
        } else {
            if (f & 1u) object_list_append(kListShadowCaster0 + mode, record);
            // Material bit 2 marks punch-through submeshes, which have their own main and
            // refraction lists but share the two reflection lists with the others.
            if (m & 4u) {
                if (!(f & (1u << 31))) object_list_append(kListPunchThrough, record);
                if (f & (1u << 8)) object_list_append(kListFloorReflection, record);
                if (f & (1u << 9)) object_list_append(kListReflection, record);
                if (f & (1u << 10)) object_list_append(kListRefractionPunch, record);
            } else {
                if (!(f & (1u << 31))) {
                    uint32_t shader = 0;
                    // A bound material holds its shader id in place of the name.
                    if (a.material) std::memcpy(&shader, a.material->shader_name, sizeof(shader));
                    object_list_append((shader == 10 || shader == 11) ? kListMembrane : kListOpaque, record);
                }
                if (f & (1u << 5)) object_list_append(kListOpaqueZPrepass, record);
                if (f & (1u << 8)) object_list_append(kListFloorReflection, record);
                if (f & (1u << 9)) object_list_append(kListReflection, record);
                if (f & (1u << 10)) object_list_append(kListRefractionOpaque, record);
            }
        }
    }
    // Stands outside the branches above, so bit 24 adds the record to the effect map list
    // whichever way it was routed.
    if (f & (1u << 24)) object_list_append(kListEffectMap, record);
}

// The group record of a mesh: items by group number from 62 down to 1, ties in collection
// order; number 63 is left out.
void flush_group(const SubmeshDrawArgs** group, int32_t count)
{
    // Nothing was collected, so no large group record is spent on the mesh.
    if (count == 0) return;
    // The stable sort keeps submeshes of equal number in the order they were entered. Numbers 2,
    // 63, 5, 2 sort to 63, 5, 2, 2, and the loop below then copies 5, 2, 2.
    std::stable_sort(group, group + count, [](const SubmeshDrawArgs* x, const SubmeshDrawArgs* y) {
        return group_number(x->material) > group_number(y->material);
    });
    ObjectData* record = alloc_record(kObjectSubmeshGroup, kGroupRecordSize);
    if (!record) return;
    uint32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (group_number(group[i]->material) == 63) continue;
        // Copies the args by value, so the group can be drawn as one item with its own order. The
        // submesh's own record stays in the buffer, because other lists may point to it.
        record->group.items[n++] = *group[i];
    }
    record->group.count = n;
    object_list_append(kListTranslucent, record);
}

}  // namespace

// Does nothing when a manager exists already. The parentheses after new zero all plain fields, so
// only values other than zero are set here; the buffer stays null until init_object_manager.
void create_object_manager()
{
    if (g_objmgr) return;
    g_objmgr = new ObjectManager();
    g_objmgr->draw_only_index = -1;
    g_objmgr->culling = 1;
    g_objmgr->buffer_size = kObjectBufferSize;
    g_objmgr->morph_object_id = -1;
    std::memcpy(g_objmgr->color_params, kDefaultColors, sizeof(kDefaultColors));
    for (float& v : g_objmgr->diffuse_override) v = -1.0f;
}

void destroy_object_manager()
{
    // The buffer goes back before the module heap is checked for leaks at the stop.
    release_object_buffer();
    delete g_objmgr;
    g_objmgr = nullptr;
}

ObjectManager* get_object_manager() { return g_objmgr; }

// Can be called again: an existing buffer is kept and rewound, and the settings return to their
// defaults. When the allocation fails it returns before touching the settings, and later entries
// find no buffer and add no records.
void init_object_manager()
{
    ObjectManager* om = g_objmgr;
    if (!om) return;
    if (!om->buffer) {
        om->buffer = static_cast<uint8_t*>(module_heap_alloc(0, size_t(kObjectBufferSize), "OBJDATABUF", 16));
        if (!om->buffer) {
            prj::print("init_object_manager():can't allocate memory.\n");
            return;
        }
    }
    om->buffer_size = kObjectBufferSize;
    om->buffer_used = 0;
    om->buffer_peak = 0;
    // In the sanitizer build only the records entered since the frame's reset are live.
    qel::sl::region_poison(om->buffer, size_t(kObjectBufferSize));
    om->entry_flags = 0;
    om->entry_mode = 0;
    om->draw_only_index = -1;
    om->culling = 1;
    om->zsort_debug[0] = om->zsort_debug[1] = 0;
    std::memset(om->stats, 0, sizeof(om->stats));
    std::memset(om->stats_prev, 0, sizeof(om->stats_prev));
    om->texture_change_count = 0;
    std::memset(om->texture_changes, 0, sizeof(om->texture_changes));
    std::memcpy(om->color_params, kDefaultColors, sizeof(kDefaultColors));
    om->shade_value = 0.0f;
    for (float& v : om->diffuse_override) v = -1.0f;
    om->morph_object_id = -1;
    om->morph_weight = 0.0f;
    om->cull_func = nullptr;
    // The buffer was rewound above, so pointers left in the lists would refer to storage that new
    // records overwrite.
    for (auto& list : om->lists) list.clear();
}

// Starts a new frame. Only the entry flags return to zero; mode, colours, texture changes, morph
// target, culling and the other settings carry over until they are set again.
void reset_object_lists()
{
    ObjectManager* om = g_objmgr;
    if (!om) return;
    om->entry_flags = 0;
    // Keeps the finished frame's counts for get_object_stats, since the running ones start again
    // at zero.
    std::memcpy(om->stats_prev, om->stats, sizeof(om->stats));
    std::memset(om->stats, 0, sizeof(om->stats));
    for (auto& list : om->lists) list.clear();
    // Uses buffer_used as the extent to poison, so it has to run before the rewind below.
    if (om->buffer) qel::sl::region_poison(om->buffer, size_t(om->buffer_used));
    om->buffer_used = 0;
}

// Hands out the next size bytes by moving buffer_used forward. Single pieces are never given back;
// the whole buffer is rewound at the frame reset. The bytes are not cleared, and the result is
// aligned only as long as callers ask for suitable multiples.
void* alloc_objdata(int32_t size)
{
    ObjectManager* om = g_objmgr;
    if (!om || !om->buffer || size < 0) return nullptr;
    // Added in 64 bits so that a huge size cannot wrap past the test. With 1048000 of 1048576
    // bytes used, a request for 1000 fails and leaves buffer_used as it was, so a smaller one can
    // still succeed.
    if (int64_t(om->buffer_used) + size > om->buffer_size) {
        prj::print("alloc_objdata():can't allocate memory.\n");
        return nullptr;
    }
    void* p = om->buffer + om->buffer_used;
    qel::sl::region_unpoison(p, size_t(size));
    om->buffer_used += size;
    om->buffer_peak = std::max(om->buffer_peak, om->buffer_used);
    return p;
}

// The other list functions go through this range check, so a bad id counts as an empty list and an
// append to it is dropped.
std::vector<ObjectData*>* get_object_list(int32_t list)
{
    if (!g_objmgr || list < 0 || list >= kObjectListCount) return nullptr;
    return &g_objmgr->lists[list];
}

int32_t object_list_count(int32_t list)
{
    const auto* l = get_object_list(list);
    return l ? int32_t(l->size()) : 0;
}

void object_list_append(int32_t list, ObjectData* record)
{
    if (auto* l = get_object_list(list)) l->push_back(record);
}

int32_t get_objdata_used() { return g_objmgr ? g_objmgr->buffer_used : 0; }
int32_t get_objdata_size() { return g_objmgr ? g_objmgr->buffer_size : 0; }
int32_t get_objdata_peak() { return g_objmgr ? g_objmgr->buffer_peak : 0; }

// Writes all eight words, so out must have room for eight. Without a manager out is left
// unchanged.
void get_object_stats(int32_t* out)
{
    if (g_objmgr && out) std::memcpy(out, g_objmgr->stats_prev, sizeof(g_objmgr->stats_prev));
}

int32_t get_object_culling() { return g_objmgr ? g_objmgr->culling : 0; }

int32_t object_get_mesh_count(const ObjectRecord* object) { return object ? int32_t(object->mesh_count) : 0; }

void set_object_draw_only_index(int32_t index)
{
    if (g_objmgr) g_objmgr->draw_only_index = index;
}

// Frees the buffer but keeps the manager. A second call returns at once, and init_object_manager
// can allocate a buffer again.
void release_object_buffer()
{
    if (!g_objmgr || !g_objmgr->buffer) return;
    // The whole range is opened up first, because the heap may touch any byte of the block it
    // takes back.
    qel::sl::region_unpoison(g_objmgr->buffer, size_t(kObjectBufferSize));
    module_heap_free(0, g_objmgr->buffer);
    g_objmgr->buffer = nullptr;
    g_objmgr->buffer_used = 0;
}

// Replaces the whole flag word instead of adding bits. Records copy or act on the flags at entry,
// so those already entered keep their routing.
void set_object_entry_flags(uint32_t flags)
{
    if (g_objmgr) g_objmgr->entry_flags = flags;
}

// A mode outside 0 to 2 is ignored and the previous one stays in force.
void set_object_entry_mode(int32_t mode)
{
    if (g_objmgr && mode >= 0 && mode <= 2) g_objmgr->entry_mode = mode;
}

// A count outside 0 to 24 changes nothing. A count of 0 switches the changes off and fills the
// table with 0xFF bytes; otherwise only the first count entries are replaced.
void set_object_texture_change(int32_t count, const uint64_t* table)
{
    ObjectManager* om = g_objmgr;
    if (!om || count < 0 || count > kTextureChangeMax) return;
    om->texture_change_count = count;
    if (count == 0) {
        std::memset(om->texture_changes, 0xFF, sizeof(om->texture_changes));
    } else if (table) {
        std::memcpy(om->texture_changes, table, sizeof(uint64_t) * size_t(count));
    }
}

namespace {
// n is not checked; the setters below pass constants from 0 to 3.
void put_color(int32_t n, const float* rgba)
{
    if (g_objmgr && rgba) std::memcpy(g_objmgr->color_params[n], rgba, sizeof(float) * 4);
}
void take_color(int32_t n, float* rgba)
{
    if (!rgba) return;
    std::memcpy(rgba, g_objmgr ? g_objmgr->color_params[n] : kDefaultColors[n], sizeof(float) * 4);
}
}  // namespace

void set_object_color(const float* rgba) { put_color(0, rgba); }
void set_object_color2(const float* rgba) { put_color(1, rgba); }
void set_object_color3(const float* rgba) { put_color(2, rgba); }
void set_object_color4(const float* rgba) { put_color(3, rgba); }
void get_object_color(float* rgba) { take_color(0, rgba); }
void get_object_color2(float* rgba) { take_color(1, rgba); }
void get_object_color3(float* rgba) { take_color(2, rgba); }
void get_object_color4(float* rgba) { take_color(3, rgba); }

void set_object_shade_value(float value)
{
    if (g_objmgr) g_objmgr->shade_value = value;
}

// Switching off writes -1 to the first component only, and the other three keep their last values.
// Enabling without a colour leaves the setting as it was.
void set_object_diffuse_override(const float* rgba, bool enable)
{
    if (!g_objmgr) return;
    if (enable && rgba)
        std::memcpy(g_objmgr->diffuse_override, rgba, sizeof(float) * 4);
    else if (!enable)
        g_objmgr->diffuse_override[0] = -1.0f;
}

// Read by entry_object_by_id, which looks up the target's vertex buffers; a direct entry_object
// call takes its morph data from its parameters instead. Stays set across frames.
void set_object_morph_target(int32_t object_id, float weight)
{
    if (!g_objmgr) return;
    g_objmgr->morph_object_id = object_id;
    g_objmgr->morph_weight = weight;
}

// The switch is normalised to 0 or 1, and the result lets a caller restore the earlier state after
// its own entries.
int32_t set_object_culling(int32_t on)
{
    if (!g_objmgr) return 0;
    const int32_t previous = g_objmgr->culling;
    g_objmgr->culling = on ? 1 : 0;
    return previous;
}

void set_object_cull_func(ObjectSphereCullFunc func)
{
    if (g_objmgr) g_objmgr->cull_func = func;
}

// Tests a sphere given in object space. An installed cull function receives the sphere as it is,
// without the modelview applied; otherwise the centre and radius are transformed here and handed
// to the camera.
bool object_cull_sphere(const float* sphere)
{
    if (g_objmgr && g_objmgr->cull_func) return g_objmgr->cull_func(sphere);
    prj::vecmath::Matrix4f modelview;
    current_modelview(&modelview);
    const float* m = modelview.m;
    float centre[3];
    for (int32_t r = 0; r < 3; ++r)
        centre[r] = m[r * 4 + 0] * sphere[0] + m[r * 4 + 1] * sphere[1] + m[r * 4 + 2] * sphere[2] + m[r * 4 + 3];
    // The radius is scaled by the length that the modelview gives to the unit vector (k, k, k).
    // With a uniform scale of 2 the squared length is 3 * (2k)^2 = 4, so the radius doubles; a
    // pure rotation leaves it unchanged.
    const float k = 1.0f / std::sqrt(3.0f);
    float len2 = 0.0f;
    for (int32_t r = 0; r < 3; ++r) {
        const float d = (m[r * 4 + 0] + m[r * 4 + 1] + m[r * 4 + 2]) * k;
        len2 += d * d;
    }
    return camera_sphere_visible(prj::vecmath::Vector3<float>(centre[0], centre[1], centre[2]),
                                 sphere[3] * std::sqrt(len2));
}

// Walks the object's meshes and submeshes, culling at each of the three levels, and makes one
// record for every submesh that remains. Each record takes the entry settings through
// fill_submesh_args and goes to its lists through route_submesh. Arrays passed in are kept as
// pointers, apart from the bone palette, so textures, instance matrices and callback data have to
// live until the records are drawn.
void entry_object(const ObjectRecord* object, const uint64_t* user_values, VertexBuffer* vertex_buffers,
                  const uint32_t* index_buffers, const uint32_t* textures, int32_t texture_count, const float* color,
                  const prj::vecmath::Matrix4f* palette_source, VertexBuffer* morph_vertex_buffers, float morph_weight,
                  int32_t instance_count, const prj::vecmath::Matrix4f* instance_matrices,
                  VertexBuffer* vertex_buffers_2, const uint32_t* index_buffers_2, ObjectDrawRoutine draw_callback,
                  void* draw_callback_data, bool skinning, int32_t billboard_flags)
{
    ObjectManager* om = g_objmgr;
    if (!om) return;
    const bool cull = culling_active(instance_count, palette_source);
    // With culling active a null object counts as culled; without it the null test below returns
    // with no count.
    if (cull && (!object || !object_cull_sphere(object->bounding_sphere))) {
        ++om->stats[kObjectsCulled];
        return;
    }
    if (!object) return;
    ++om->stats[kObjects];
    prj::vecmath::Matrix4f modelview;
    current_modelview(&modelview);

    const auto* meshes = rel<MeshRecord>(object->meshes);
    const auto* materials = rel<MaterialRecord>(object->materials);
    // Number of the submesh within the whole object, used to index user_values. It also has to
    // advance over skipped submeshes: if mesh 0 has 3 and is culled, the first submesh of mesh 1
    // still reads user_values[3].
    int32_t running = 0;
    for (uint32_t mi = 0; meshes && mi < object->mesh_count; ++mi) {
        const MeshRecord& mesh = meshes[mi];
        // A morph target has to match the base vertex buffer in size. On a mismatch the mesh is
        // left out altogether, not drawn without the morph.
        if (vertex_buffers && morph_vertex_buffers &&
            vertex_buffers[mi].get_size() != morph_vertex_buffers[mi].get_size()) {
            prj::print("%s: invalid morph target. \"%s\"\n", "entry_object", mesh.name);
            running += int32_t(mesh.submesh_count);
            continue;
        }
        if (cull && !object_cull_sphere(mesh.bounding_sphere)) {
            ++om->stats[kMeshesCulled];
            running += int32_t(mesh.submesh_count);
            continue;
        }
        ++om->stats[kMeshes];
        // Collected per mesh, so groups never span meshes. The pointers stay good because records
        // do not move within the buffer.
        const SubmeshDrawArgs* group[kSubmeshGroupMax];
        int32_t group_count = 0;
        const auto* submeshes = rel<SubmeshRecord>(mesh.submeshes);
        for (uint32_t si = 0; submeshes && si < mesh.submesh_count; ++si, ++running) {
            const SubmeshRecord& sub = submeshes[si];
            // Bit 3 takes a submesh out of the entry without counting it as culled; the loop
            // header still advances running.
            if (sub.submesh_flags & 8u) continue;
            if (cull) {
                const float* box = rel<float>(sub.aabb);
                // The box is a second, tighter test made by the camera only, so it is skipped when
                // a cull function stands in for the camera.
                if (!object_cull_sphere(sub.bounding_sphere) || (!om->cull_func && box && !box_visible(box))) {
                    ++om->stats[kSubmeshesCulled];
                    continue;
                }
            }
            ++om->stats[kSubmeshes];
            int32_t bone_count = 0;
            prj::vecmath::Matrix4f* palette = nullptr;
            // Builds the submesh's own palette in the frame buffer, ordered by its bone indices:
            // indices 4 and 7 put palette_source[4] and palette_source[7] in slots 0 and 1.
            // Without a source each slot is the identity. Since the matrices are copied, the
            // caller may change its source after the call.
            if (skinning && sub.bone_index_count != 0) {
                const int32_t count = int32_t(sub.bone_index_count);
                if (count > 0) {
                    palette = alloc_matrix(count);
                    if (!palette) continue;  // the buffer is full
                    const auto* bones = rel<uint16_t>(sub.bone_indices);
                    for (int32_t i = 0; i < count; ++i) {
                        if (palette_source && bones)
                            palette[i] = palette_source[bones[i]];
                        else
                            palette[i].set_identity();
                    }
                    bone_count = count;
                } else {
                    prj::print("alloc_matrix(): invalid parameter error.\n");
                }
            }
            ObjectData* record = alloc_record(kObjectSubmesh, kSubmeshRecordSize);
            if (!record) continue;
            record->matrix = modelview;
            // The radius is the whole object's, so its submeshes compare equal when a list is
            // sorted by radius.
            record->radius = object->bounding_sphere[3];
            SubmeshDrawArgs& a = record->args;
            const SubmeshSources sources{object,       materials,         textures,          texture_count,
                                         vertex_buffers, index_buffers,   color,             morph_vertex_buffers,
                                         morph_weight, vertex_buffers_2,  index_buffers_2,   instance_count,
                                         instance_matrices, draw_callback, draw_callback_data, billboard_flags};
            fill_submesh_args(&a, sources, mi, sub, mesh);
            a.bone_count = bone_count;
            a.bone_matrices = palette;
            a.user_value = user_values ? user_values[running] : 0;
            route_submesh(record, group, &group_count);
        }
        flush_group(group, group_count);
    }
}

// Looks up everything entry_object needs by id. The upper 16 bits of the id select the texture
// set, so 0x00120003 uses set 0x12; the cast to unsigned keeps the shift from extending a sign
// bit. An unknown object is ignored without a message or a count.
void entry_object_by_id(int32_t object_id, const float* color, const prj::vecmath::Matrix4f* palette_source,
                        int32_t instance_count, const prj::vecmath::Matrix4f* instance_matrices,
                        ObjectDrawRoutine draw_callback, void* draw_callback_data, bool skinning,
                        int32_t billboard_flags)
{
    if (!g_objmgr) return;
    const ObjectRecord* object = objset_get_object(object_id);
    if (!object) return;
    VertexBuffer* morph = nullptr;
    if (g_objmgr->morph_object_id != -1) morph = objset_get_vertex_buffers(g_objmgr->morph_object_id, 0);
    entry_object(object, static_cast<const uint64_t*>(objset_get_mesh_value_table(object_id)),
                 objset_get_vertex_buffers(object_id, 0), objset_get_object_buffer(object_id, 0),
                 objset_get_textures(uint32_t(object_id) >> 16), objset_get_texture_count(uint32_t(object_id) >> 16), color, palette_source, morph,
                 g_objmgr->morph_weight, instance_count, instance_matrices, objset_get_vertex_buffers(object_id, 1),
                 objset_get_object_buffer(object_id, 1), draw_callback, draw_callback_data, skinning,
                 billboard_flags);
}

void entry_object_id(int32_t id) { entry_object_by_id(id, nullptr, nullptr, 0, nullptr, nullptr, nullptr, false, 0); }

void entry_object_id_flags(int32_t id, int32_t billboard_flags)
{
    entry_object_by_id(id, nullptr, nullptr, 0, nullptr, nullptr, nullptr, false, billboard_flags);
}

// A null colour becomes opaque white here, so the record still has has_color set, unlike an entry
// through entry_object_id.
void entry_object_id_color(int32_t id, const float* rgba)
{
    float color[4] = {1, 1, 1, 1};
    if (rgba) std::memcpy(color, rgba, sizeof(color));
    entry_object_by_id(id, color, nullptr, 0, nullptr, nullptr, nullptr, false, 0);
}

void entry_object_id_rgba(int32_t id, float r, float g, float b, float a)
{
    const float color[4] = {r, g, b, a};
    entry_object_by_id(id, color, nullptr, 0, nullptr, nullptr, nullptr, false, 0);
}

void entry_object_id_alpha(int32_t id, float alpha) { entry_object_id_rgba(id, 1.0f, 1.0f, 1.0f, alpha); }

// Skinning is on but there is no palette source, so skinned submeshes get identity palettes and
// culling can still apply.
void entry_object_id_ex(int32_t id, ObjectDrawRoutine routine, void* argument)
{
    entry_object_by_id(id, nullptr, nullptr, 0, nullptr, routine, argument, true, 0);
}

void entry_object_id_matrix(int32_t id, const prj::vecmath::Matrix4f* palette)
{
    entry_object_by_id(id, nullptr, palette, 0, nullptr, nullptr, nullptr, true, 0);
}

void entry_object_id_rgba_matrix(int32_t id, float r, float g, float b, float a,
                                 const prj::vecmath::Matrix4f* palette)
{
    const float color[4] = {r, g, b, a};
    entry_object_by_id(id, color, palette, 0, nullptr, nullptr, nullptr, true, 0);
}

void entry_object_id_alpha_matrix(int32_t id, float a, const prj::vecmath::Matrix4f* palette)
{
    entry_object_id_rgba_matrix(id, 1.0f, 1.0f, 1.0f, a, palette);
}

// The matrices are copied to the frame buffer, so the caller's array may go away after the call. A
// count of 0 returns quietly, while a negative one is reported by alloc_matrix. A negative alpha
// enters the object without a colour of its own, and the nonzero count turns culling off.
void entry_object_id_instances(int32_t id, const prj::vecmath::Matrix4f* matrices, int32_t count, float alpha)
{
    if (count == 0 || !matrices) return;
    prj::vecmath::Matrix4f* copy = alloc_matrix(count);
    if (!copy) return;
    std::memcpy(static_cast<void*>(copy), matrices, sizeof(prj::vecmath::Matrix4f) * size_t(count));
    const float color[4] = {1.0f, 1.0f, 1.0f, alpha};
    entry_object_by_id(id, alpha < 0.0f ? nullptr : color, nullptr, count, copy, nullptr, nullptr, true, 0);
}

void entry_object_simple(const ObjectRecord* object, const uint32_t* textures, int32_t texture_count,
                         VertexBuffer* vertex_buffers, const uint32_t* index_buffers,
                         const prj::vecmath::Matrix4f* palette_source)
{
    if (!object) return;
    entry_object(object, nullptr, vertex_buffers, index_buffers, textures, texture_count, nullptr, palette_source, nullptr, 0.0f, 0,
                 nullptr, nullptr, nullptr, nullptr, nullptr, true, 0);
}

// The list is checked before allocating, so a bad id costs no buffer space. data is stored as a
// pointer and has to stay valid until the list is drawn.
void entry_object_func(ObjectDrawFunc func, void* data, int32_t list)
{
    if (list < 0 || list >= kObjectListCount) return;
    ObjectData* record = alloc_record(kObjectCallback, kCallbackRecordSize);
    if (!record) return;
    record->callback.func = func;
    record->callback.data = data;
    object_list_append(list, record);
}

void entry_object_debug_shape(const EtcObject* shape)
{
    if (!g_objmgr || !shape) return;
    ObjectData* record = alloc_record(kObjectDebugShape, kShapeRecordSize);
    if (!record) return;
    record->shape = *shape;
    // Only an alpha byte of 255 counts as opaque, and only opaque shapes can cast shadows. A
    // colour of 0x80FF0000 gives 128 and goes to the translucent list.
    if ((shape->color >> 24) == 255) {
        object_list_append(kListOpaque, record);
        if (g_objmgr->entry_flags & 1u) object_list_append(kListShadowCaster0 + g_objmgr->entry_mode, record);
    } else {
        object_list_append(kListTranslucent, record);
    }
}

// Counts submeshes that an entry would skip as well, which matches the running number used for
// user_values. compile_object_display_lists needs twice this many list names.
int32_t object_count_submeshes(const ObjectRecord* object)
{
    if (!object) return 0;
    const auto* meshes = rel<MeshRecord>(object->meshes);
    int32_t total = 0;
    for (uint32_t i = 0; meshes && i < object->mesh_count; ++i) total += int32_t(meshes[i].submesh_count);
    return total;
}

// Uses two consecutive names per submesh, so submesh n of the object takes list_names[2n] with its
// material and list_names[2n + 1] without. No submesh is skipped, and the manager's current entry
// settings go into the args. Having nothing to compile counts as success.
bool compile_object_display_lists(const ObjectRecord* object, const uint32_t* list_names, VertexBuffer* vertex_buffers,
                                  const uint32_t* textures, int32_t texture_count)
{
    if (!g_objmgr || !object || !list_names) return true;
    const auto* meshes = rel<MeshRecord>(object->meshes);
    const SubmeshSources sources{object,  rel<MaterialRecord>(object->materials), textures, texture_count,
                                 vertex_buffers, nullptr, nullptr, nullptr, 0.0f, nullptr, nullptr, 0, nullptr,
                                 nullptr, nullptr, 0};
    prj::vecmath::Matrix4f identity;
    identity.set_identity();
    int32_t name = 0;
    for (uint32_t mi = 0; meshes && mi < object->mesh_count; ++mi) {
        const auto* submeshes = rel<SubmeshRecord>(meshes[mi].submeshes);
        for (uint32_t si = 0; submeshes && si < meshes[mi].submesh_count; ++si) {
            // The braces zero the bone fields and the user value, which fill_submesh_args does not
            // write.
            SubmeshDrawArgs args{};
            fill_submesh_args(&args, sources, mi, submeshes[si], meshes[mi]);
            for (SubmeshDrawFunc draw : {put_submesh, put_submesh_no_material}) {
                glNewList(list_names[name++], GL_COMPILE);
                // The push and pop keep the matrix set for the draw from leaking out of the list
                // when it is called.
                glPushMatrix();
                set_object_matrix(identity.m);
                draw(&args);
                glPopMatrix();
                glEndList();
            }
        }
    }
    const uint32_t error = glGetError();
    if (error == 0) return true;
    prj::print("** OpenGL ERROR:%s:%d: %s\n", "arcade/src/object", 1191, gluErrorString(error));
    return false;
}
