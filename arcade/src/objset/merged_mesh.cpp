// Merged meshes and their merged skin.
#include "arcade/src/objset/merged_mesh.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "fw/prj/prj_round.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"

using prj::vecmath::Matrix4f;

namespace {

// The value type of the merged skin's inverse bind matrices.
struct SkinTransMat {
    Matrix4f m;
};

constexpr uint32_t kMergedFormat = 0xC13;  // position, normal, texture coordinates 0, weights, matrix indices
// Bytes of one vertex over all the merged streams: 12 + 12 + 8 + 16 for the copied streams, plus
// four float matrix indices, 16 more, makes 64. A stream added to or dropped from the merge
// changes this sum and kMergedFormat together.
constexpr uint32_t kMergedStride = 64;
constexpr uint32_t kSkinRecordBytes = 36;
// Ends one strip and begins the next inside a single index array, so no merged vertex may have
// this number.
constexpr uint16_t kRestart = 0xFFFF;
// Marks an unused influence in the matrix index stream, both in the source meshes and in the
// merged one.
constexpr float kNoBone = 255.0f;
constexpr uint32_t kStrip = 5;
constexpr uint32_t kList = 4;

// Streams copied vertex by vertex: stream kind and bytes per vertex.
constexpr struct {
    // Position in MeshRecord::streams, for the source mesh and the merged mesh alike.
    int32_t kind;
    uint32_t bytes;
    const char* owner;
} kCopiedStreams[] = {{0, 12, "MERGE_MESH_POS"},
                      {1, 12, "MERGE_MESH_NORMAL"},
                      {4, 8, "MERGE_MESH_UV"},
                      {10, 16, "MERGE_MESH_WEIGHT"}};
constexpr int32_t kMatrixIndexStream = 11;

// The field's own address goes into the lookup, hence the reference: a field copied to a local
// variable or moved with its record would no longer lead to its target. The callers rely on a zero
// field reading as null.
template <class T>
T* get(const int32_t& field)
{
    return qel::sl::relative_ptr_get<T>(&field);
}

void set(int32_t& field, const void* target) { qel::sl::relative_ptr_set(&field, target); }

// A zero-filled block of the module heap; never of size 0.
void* alloc(int32_t kind, uint64_t bytes, const char* owner)
{
    // An empty array still gets one byte, so a null result means failure and nothing else. A
    // merged skin without bones or a submesh without indices therefore passes the null checks of
    // the callers.
    void* p = module_heap_alloc(kind, size_t(bytes ? bytes : 1), owner, 16);
    if (p) std::memset(p, 0, size_t(bytes ? bytes : 1));
    return p;
}

const MeshRecord* meshes_of(const ObjectRecord* o) { return o ? get<const MeshRecord>(o->meshes) : nullptr; }

const SubmeshRecord* submeshes_of(const MeshRecord& m) { return get<const SubmeshRecord>(m.submeshes); }

// A submesh the merge takes: 16-bit indices of the given primitive.
bool merges(const SubmeshRecord& s, uint32_t primitive)
{
    // A submesh refused here adds no indices to the merge, though the vertices of its mesh are
    // still counted and copied.
    return s.primitive == primitive && s.index_format == 1 && get<const uint16_t>(s.indices);
}

const char* skin_bone_name(const SkinRecord* skin, int32_t b)
{
    // Bone numbers come from the submesh lists of the data, so they are checked against the skin;
    // a missing skin, a number out of range or a skin without names gives null, which
    // find_bone_name answers with -1.
    if (!skin || b < 0 || b >= skin->num_bone) return nullptr;
    const auto* names = get<const int32_t>(skin->bone_names);
    return names ? get<const char>(names[b]) : nullptr;
}

// Calls f(object index, mesh) for every mesh of every object.
template <class F>
void each_mesh(int32_t count, const ObjectRecord* const* objects, F f)
{
    // The order is fixed: objects as given, then the meshes of each. merge_objects walks them
    // several times and adds up vertex counts on the way, so its vertex and index passes agree on
    // where a mesh starts only because of this order. A null object is passed over, since meshes
    // is tested before o->mesh_count is read.
    for (int32_t i = 0; i < count; ++i) {
        const ObjectRecord* o = objects[i];
        const MeshRecord* meshes = meshes_of(o);
        for (uint32_t m = 0; meshes && m < o->mesh_count; ++m) f(i, meshes[m]);
    }
}

}  // namespace

// Compares the text of the names, not their pointers, and gives the first match, or -1. The search
// is linear, and merge_objects runs it for each used influence of each index it visits.
int32_t find_bone_name(const SkinRecord* skin, const char* name)
{
    if (!skin || !name || skin->num_bone <= 0) return -1;
    for (int32_t i = 0; i < skin->num_bone; ++i) {
        const char* n = skin_bone_name(skin, i);
        if (n && std::strcmp(n, name) == 0) return i;
    }
    return -1;
}

// Builds one skin from the bones of all the given skins; null entries are skipped. The result owns
// its arrays and copies of the names, so it does not depend on the source skins afterwards, and is
// released with free_merged_skin. Null when an allocation fails, with whatever was made by then
// freed.
SkinRecord* merge_skins(int32_t count, const SkinRecord* const* skins)
{
    // Both maps are keyed by the address of a name, not by its text. Bones come out in address
    // order, and equal texts at two addresses make two entries, of which find_bone_name finds the
    // first.
    std::map<const char*, int32_t> ids;
    std::map<const char*, SkinTransMat> matrices;
    for (int32_t s = 0; s < count; ++s) {
        const SkinRecord* skin = skins[s];
        if (!skin) continue;
        const auto* bone_ids = get<const int32_t>(skin->bone_ids);
        const auto* inverse = get<const Matrix4f>(skin->inverse_bind_matrices);
        for (int32_t k = 0; bone_ids && inverse && k < skin->num_bone; ++k) {
            const char* name = skin_bone_name(skin, k);
            if (!name) continue;
            // emplace keeps an entry that is already there: when a later skin brings the same name
            // pointer, the id and matrix of the earlier skin stay.
            ids.emplace(name, bone_ids[k]);
            matrices.emplace(name, SkinTransMat{inverse[k]});
        }
    }
    const uint64_t n = ids.size();
    auto* skin = static_cast<SkinRecord*>(alloc(0, kSkinRecordBytes, "MERGE_SKIN"));
    if (!skin) return nullptr;
    auto* out_ids = static_cast<int32_t*>(alloc(0, 4 * n, "MERGE_SKIN_MATRIX_ID"));
    auto* out_matrices = static_cast<Matrix4f*>(alloc(0, 64 * n, "MERGE_SKIN_TRANS_MATRIX"));
    auto* out_names = static_cast<int32_t*>(alloc(0, 4 * n, "MERGE_SKIN_BONE_NAME"));
    set(skin->bone_ids, out_ids);
    set(skin->inverse_bind_matrices, out_matrices);
    set(skin->bone_names, out_names);
    skin->ex_data = 0;
    // Counts the names copied so far, not the bones planned: free_merged_skin frees as many
    // strings as this says, so a failure halfway through the loop below releases exactly those
    // already made.
    skin->num_bone = 0;
    if (!out_ids || !out_matrices || !out_names) {
        free_merged_skin(skin);
        return nullptr;
    }
    // Both maps were filled with the same keys, so the two iterators move in step and stand on the
    // same bone.
    auto id = ids.begin();
    auto matrix = matrices.begin();
    for (uint64_t o = 0; o < n; ++o, ++id, ++matrix) {
        const size_t len = std::strlen(id->first);
        auto* copy = static_cast<char*>(alloc(0, len + 1, "MERGE_SKIN_BONE_NAME_STR"));
        if (!copy) {
            free_merged_skin(skin);
            return nullptr;
        }
        std::memcpy(copy, id->first, len + 1);
        out_ids[o] = id->second;
        out_matrices[o] = matrix->second.m;
        set(out_names[o], copy);
        skin->num_bone = int32_t(o + 1);
    }
    return skin;
}

// Gathers the merged skin's indices of the bones that the submeshes name. Each source number is
// turned into a name through the skin of its own object, skins[i], and that name is looked up in
// the merged skin; a bone not found there is left out. Submeshes that the merge does not take
// count as well.
void merge_collect_bones(MergeBoneSet& used, int32_t count, const ObjectRecord* const* objects,
                         const SkinRecord* const* skins, const SkinRecord* merged)
{
    used.clear();
    each_mesh(count, objects, [&](int32_t i, const MeshRecord& mesh) {
        const SubmeshRecord* subs = submeshes_of(mesh);
        for (uint32_t s = 0; subs && s < mesh.submesh_count; ++s) {
            const auto* bones = get<const uint16_t>(subs[s].bone_indices);
            for (uint32_t b = 0; bones && b < subs[s].bone_index_count; ++b) {
                const int32_t index = find_bone_name(merged, skin_bone_name(skins[i], bones[b]));
                if (index >= 0) used.insert(uint16_t(index));
            }
        }
    });
}

// Works in passes over the same meshes: count vertices and indices, allocate everything from those
// counts, copy the vertices, then write the indices. The counting conditions must match those of
// the writing passes, or the arrays would be overrun. skins runs parallel to objects. objects[0]
// must exist because header fields and bounding spheres are taken from it; later entries may be
// null. The caller releases the result with free_merged_object.
ObjectRecord* merge_objects(int32_t count, const ObjectRecord* const* objects, const SkinRecord* const* skins,
                            const SkinRecord* merged)
{
    if (count <= 0 || !objects || !objects[0]) return nullptr;
    uint64_t vertices = 0, list_indices = 0, strip_indices = 0, strips = 0;
    each_mesh(count, objects, [&](int32_t, const MeshRecord& mesh) {
        vertices += mesh.vertex_count;
        const SubmeshRecord* subs = submeshes_of(mesh);
        for (uint32_t s = 0; subs && s < mesh.submesh_count; ++s) {
            if (merges(subs[s], kList)) list_indices += subs[s].index_count;
            if (merges(subs[s], kStrip)) {
                strip_indices += subs[s].index_count;
                ++strips;
            }
        }
    });
    // One restart index goes between neighbouring strips: strips of 10, 7 and 5 indices need 22 +
    // 2 = 24 places.
    if (strips >= 2) strip_indices += strips - 1;
    // Every merged index must stay below the restart index.
    if (vertices >= kRestart) return nullptr;

    MergeBoneSet used_set;
    merge_collect_bones(used_set, count, objects, skins, merged);
    const std::vector<uint16_t> used(used_set.begin(), used_set.end());

    const ObjectRecord* first = objects[0];
    const MeshRecord* first_mesh = first->mesh_count ? meshes_of(first) : nullptr;
    const SubmeshRecord* first_sub = first_mesh && first_mesh->submesh_count ? submeshes_of(*first_mesh) : nullptr;
    // The strip submesh is always made, even with no indices, and always comes first; the list
    // submesh follows only when there are list indices.
    const uint32_t submesh_count = list_indices ? 2 : 1;

    auto* object = static_cast<ObjectRecord*>(alloc(0, sizeof(ObjectRecord), "MERGE_OBJ"));
    if (!object) return nullptr;
    std::memcpy(object->unread0, first->unread0, sizeof object->unread0);
    std::memcpy(object->bounding_sphere, first->bounding_sphere, sizeof object->bounding_sphere);
    std::memcpy(object->unread1, first->unread1, sizeof object->unread1);
    auto* material = static_cast<MaterialRecord*>(alloc(0, sizeof(MaterialRecord), "MERGE_MATERIAL"));
    auto* mesh = static_cast<MeshRecord*>(alloc(0, sizeof(MeshRecord), "MERGE_MESH"));
    object->mesh_count = 1;
    object->material_count = 1;
    set(object->meshes, mesh);
    set(object->materials, material);
    if (!material || !mesh) {
        free_merged_object(object);
        return nullptr;
    }

    // The one material: the simple program, white, no textures.
    auto* mb = reinterpret_cast<uint8_t*>(material);
    const uint32_t shader = 13;
    std::memcpy(mb + 8, &shader, 4);
    // The record was zero-filled, so leaving its last byte unwritten keeps the name terminated.
    std::strncpy(material->material_name, "MERGE_MATERIAL", sizeof material->material_name - 1);
    auto put_one = [mb](uint32_t at) {
        const float one = 1.0f;
        std::memcpy(mb + at, &one, 4);
    };
    for (uint32_t at : {984u, 988u, 992u, 996u, 1012u, 1016u, 1020u, 1024u, 1028u, 1048u}) put_one(at);
    // Eight blocks, 120 bytes apart, the first at byte 24. The last begins at 24 + 840 = 864 and
    // its last write is at 104 + 840 = 944, below the single values written above from 984 on.
    for (uint32_t i = 0; i < 8; ++i) {
        const int32_t empty = -1;
        std::memcpy(mb + 24 + 120 * i, &empty, 4);
        for (uint32_t at : {40u, 44u, 64u, 84u, 104u}) put_one(at + 120 * i);
    }

    if (first_mesh) std::memcpy(mesh->bounding_sphere, first_mesh->bounding_sphere, sizeof mesh->bounding_sphere);
    mesh->submesh_count = submesh_count;
    mesh->vertex_format = kMergedFormat;
    mesh->vertex_stride = kMergedStride;
    mesh->vertex_count = uint32_t(vertices);
    mesh->mesh_flags = 0;
    std::strncpy(mesh->name, "MERGE MESH", sizeof mesh->name - 1);
    bool made = true;
    for (const auto& s : kCopiedStreams) {
        // Vertex streams come from heap kind 1 and all the rest from kind 0; the free functions
        // must pass the same kinds. A failure is only noted here, and the check after the loop
        // frees what did succeed.
        void* stream = alloc(1, uint64_t(s.bytes) * vertices, s.owner);
        made = made && stream;
        set(mesh->streams[s.kind], stream);
    }
    auto* matrix_index = static_cast<float*>(alloc(1, 16 * vertices, "MERGE_MESH_MATRIXINDEX"));
    set(mesh->streams[kMatrixIndexStream], matrix_index);
    auto* subs = static_cast<SubmeshRecord*>(alloc(0, uint64_t(sizeof(SubmeshRecord)) * submesh_count, "MERGE_MESH_SUBMESH"));
    set(mesh->submeshes, subs);
    if (!made || !matrix_index || !subs) {
        free_merged_object(object);
        return nullptr;
    }
    // The zeros from alloc would mean the first bone of the list. Vertices that no 16-bit submesh
    // refers to keep this mark instead.
    for (uint64_t v = 0; v < 4 * vertices; ++v) matrix_index[v] = kNoBone;

    for (uint32_t k = 0; k < submesh_count; ++k) {
        SubmeshRecord& sub = subs[k];
        if (first_sub) std::memcpy(sub.bounding_sphere, first_sub->bounding_sphere, sizeof sub.bounding_sphere);
        sub.primitive = k == 0 ? kStrip : kList;
        sub.index_format = 1;
        sub.index_count = uint32_t(k == 0 ? strip_indices : list_indices);
        sub.bone_index_count = uint32_t(used.size());
        sub.reserved = 4;
        auto* bones = static_cast<uint16_t*>(alloc(0, 2 * used.size(), "MERGE_MESH_BONE_INDEX_ARRAY"));
        auto* indices = static_cast<uint16_t*>(alloc(0, 2 * uint64_t(sub.index_count), "MERGE_MESH_INDEX_ARRAY"));
        set(sub.bone_indices, bones);
        set(sub.indices, indices);
        // Submeshes not reached yet still hold zero fields, so the cleanup can walk all
        // submesh_count of them.
        if (!bones || !indices) {
            free_merged_object(object);
            return nullptr;
        }
        std::copy(used.begin(), used.end(), bones);
    }

    // Vertices, and the matrix indices re-aimed at the merged submesh's bone list.
    uint64_t base = 0;
    auto out_stream = [&](int32_t kind) { return get<uint8_t>(mesh->streams[kind]); };
    each_mesh(count, objects, [&](int32_t i, const MeshRecord& src) {
        for (const auto& s : kCopiedStreams)
            if (const auto* in = get<const uint8_t>(src.streams[s.kind]))
                std::memcpy(out_stream(s.kind) + base * s.bytes, in, uint64_t(s.bytes) * src.vertex_count);
        const auto* in_index = get<const float>(src.streams[kMatrixIndexStream]);
        const SubmeshRecord* src_subs = submeshes_of(src);
        for (uint32_t s = 0; in_index && src_subs && s < src.submesh_count; ++s) {
            const SubmeshRecord& ss = src_subs[s];
            const auto* idx = ss.index_format == 1 ? get<const uint16_t>(ss.indices) : nullptr;
            const auto* bones = get<const uint16_t>(ss.bone_indices);
            for (uint32_t n = 0; idx && n < ss.index_count; ++n) {
                const uint16_t u = idx[n];
                // Restart marks and indices beyond the mesh's vertices have no matrix indices to
                // read.
                if (u == kRestart || u >= src.vertex_count) continue;
                for (uint32_t f = 0; f < 4; ++f) {
                    const float x = in_index[4 * uint64_t(u) + f];
                    float out = kNoBone;
                    if (x != kNoBone) {
                        // A matrix index beyond the submesh's bone list names no bone.
                        const int64_t k = prj::truncate_to_int64(x / 3.0f + 0.5f);
                        const int32_t merged_index =
                            bones && k >= 0 && k < int64_t(ss.bone_index_count)
                                ? find_bone_name(merged, skin_bone_name(skins[i], bones[k]))
                                : -1;
                        auto at = std::lower_bound(used.begin(), used.end(), uint16_t(merged_index));
                        // A bone not found is -1, which the cast above turns into 65535, so the
                        // sign is tested as well as the match.
                        if (merged_index >= 0 && at != used.end() && *at == merged_index)
                            out = 3.0f * float(at - used.begin());
                    }
                    matrix_index[4 * (base + u) + f] = out;
                }
            }
        }
        base += src.vertex_count;
    });

    // Indices, offset by each source mesh's place among the merged vertices.
    for (uint32_t k = 0; k < submesh_count; ++k) {
        SubmeshRecord& sub = subs[k];
        auto* out = get<uint16_t>(sub.indices);
        uint64_t n = 0;
        // Cannot wrap, as the total vertex count was found to be below kRestart.
        uint16_t vertex_base = 0;
        bool first_strip = true;
        each_mesh(count, objects, [&](int32_t, const MeshRecord& src) {
            const SubmeshRecord* src_subs = submeshes_of(src);
            for (uint32_t s = 0; src_subs && s < src.submesh_count; ++s) {
                const SubmeshRecord& ss = src_subs[s];
                if (!merges(ss, sub.primitive)) continue;
                const auto* idx = get<const uint16_t>(ss.indices);
                if (sub.primitive == kStrip) {
                    if (!first_strip) out[n++] = kRestart;
                    first_strip = false;
                }
                // Restarts inside a source strip stay as they are while the other indices move:
                // with vertex_base 100, the strip 0, 1, 2, 0xFFFF, 3 becomes 100, 101, 102,
                // 0xFFFF, 103.
                for (uint32_t j = 0; j < ss.index_count; ++j)
                    out[n++] = idx[j] == kRestart && sub.primitive == kStrip ? kRestart : uint16_t(idx[j] + vertex_base);
            }
            // Advances for meshes without a submesh of this primitive too, since their vertices
            // take up room in the streams all the same.
            vertex_base = uint16_t(vertex_base + src.vertex_count);
        });
        // Restart marks are left out, or the maximum would be 0xFFFF for any joined strips. A
        // submesh without indices ends with min 0xFFFE and max 0.
        uint16_t lo = 0xFFFE, hi = 0;
        for (uint64_t j = 0; j < n; ++j) {
            if (out[j] == kRestart) continue;
            lo = std::min(lo, out[j]);
            hi = std::max(hi, out[j]);
        }
        sub.min_index = lo;
        sub.max_index = hi;
    }
    return object;
}

void free_merged_streams(ObjectRecord* object)
{
    MeshRecord* meshes = object ? get<MeshRecord>(object->meshes) : nullptr;
    for (uint32_t m = 0; meshes && m < object->mesh_count; ++m)
        for (int32_t& stream : meshes[m].streams) {
            module_heap_free(1, get<void>(stream));
            // Cleared so that free_merged_object, which calls this function again, does not free
            // the same stream twice when the streams were released earlier on their own.
            stream = 0;
        }
}

void free_merged_object(ObjectRecord* object)
{
    if (!object) return;
    MeshRecord* meshes = get<MeshRecord>(object->meshes);
    for (uint32_t m = 0; meshes && m < object->mesh_count; ++m) {
        auto* subs = get<SubmeshRecord>(meshes[m].submeshes);
        for (uint32_t s = 0; subs && s < meshes[m].submesh_count; ++s) {
            module_heap_free(0, get<void>(subs[s].bone_indices));
            module_heap_free(0, get<void>(subs[s].indices));
        }
        module_heap_free(0, subs);
    }
    // Must come before the mesh array is freed, because the stream fields lie in it. The whole
    // function goes from the inside out for that reason.
    free_merged_streams(object);
    module_heap_free(0, meshes);
    module_heap_free(0, get<void>(object->materials));
    module_heap_free(0, object);
}

void free_merged_skin(SkinRecord* skin)
{
    if (!skin) return;
    auto* names = get<int32_t>(skin->bone_names);
    // The strings are reached through the name array, so they go before it.
    for (int32_t i = 0; names && i < skin->num_bone; ++i) module_heap_free(0, get<void>(names[i]));
    module_heap_free(0, get<void>(skin->bone_ids));
    module_heap_free(0, get<void>(skin->inverse_bind_matrices));
    module_heap_free(0, names);
    module_heap_free(0, skin);
}
