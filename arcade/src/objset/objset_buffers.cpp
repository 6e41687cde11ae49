// The GL buffers of a loaded object set: one interleaved vertex buffer and one element buffer
// per mesh, a box per submesh, the strips' restart re-encoding, and on request the vector
// buffers (each vertex twice, each index the pair of its copies).
#include <cstring>
#include <new>

#include "arcade/src/objset/objset_info.h"
#include "fw/prj/prj_assert.h"
#include "mm/qel_mm.h"
#include "port/gl/ogl_buffer_object.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

// As a 16-bit index this value ends a strip and names no vertex, so the loops that turn indices
// into positions, pairs or a range have to test for it first.
constexpr uint16_t kRestart = 0xFFFF;

// Takes the field by reference because the target is counted from the field's own address: a copy
// of the offset in a local variable would lead somewhere else.
template <class T>
T* target(const int32_t& field)
{
    return qel::sl::relative_ptr_get<T>(&field);
}

const MeshRecord* meshes_of(const ObjectRecord* object) { return target<const MeshRecord>(object->meshes); }

// The vertex of the vector buffers, 20 floats. Each mesh vertex is stored twice, and the two
// copies differ only in `side`, 0 and then 1.
struct VectorVertex {
    float position[3];
    float normal[3];
    float tangent[4];
    float side;
    float has_tangent;
    float weights[4];
    float bones[4];
};
static_assert(sizeof(VectorVertex) == 80);

// Leaves `out` as it was when the mesh has no stream of that kind, so the caller's defaults stand.
// `count` is also the step between vertices: with 3 floats, vertex 5 starts at float 15.
void read_floats(float* out, const MeshRecord* mesh, int32_t kind, uint32_t vertex, uint32_t count)
{
    const float* stream = target<const float>(mesh->streams[kind]);
    if (stream) std::memcpy(out, stream + size_t(vertex) * count, count * sizeof(float));
}

// The 16-bit index count of a mesh: the sum over its submeshes of that format.
uint64_t mesh_short_index_count(const MeshRecord* mesh)
{
    const SubmeshRecord* subs = target<const SubmeshRecord>(mesh->submeshes);
    // Summed in 64 bits so that several large 32-bit counts cannot wrap before the callers compare
    // the total with their limits.
    uint64_t count = 0;
    for (uint32_t s = 0; subs && s < mesh->submesh_count; ++s)
        if (subs[s].index_format == 1) count += subs[s].index_count;
    return count;
}

VertexBufferSet* alloc_vertex_sets(int32_t count)
{
    // An object count of 0 still allocates one element, so a null result means only that the
    // allocation failed.
    auto* sets = static_cast<VertexBufferSet*>(module_heap_alloc(0, sizeof(VertexBufferSet) * size_t(count ? count : 1), "OBJVB", 16));
    // Zeroed so that a set whose build stopped halfway can be released: sets not reached have null
    // arrays and a mesh count of 0.
    if (sets) std::memset(sets, 0, sizeof(VertexBufferSet) * size_t(count));
    return sets;
}

IndexBufferSet* alloc_index_sets(int32_t count)
{
    auto* sets = static_cast<IndexBufferSet*>(module_heap_alloc(0, sizeof(IndexBufferSet) * size_t(count ? count : 1), "OBJIB", 16));
    if (sets) std::memset(sets, 0, sizeof(IndexBufferSet) * size_t(count));
    return sets;
}

const ObjectRecord* object_at(const ObjsetFileHeader* data, uint32_t i)
{
    return target<const ObjectRecord>(target<const int32_t>(data->objects)[i]);
}

// Hands the array to `out` and stores the count before any buffer is made. When an object fails,
// objset_free_buffers can then find and release what was built so far. The main and the vector
// pass store the same count, the number of objects.
bool build_vertex_sets(ObjsetInfo* info, VertexBufferSet** out, bool vector)
{
    const ObjsetFileHeader* data = info->object_data;
    const int32_t count = int32_t(data->object_count);
    VertexBufferSet* sets = alloc_vertex_sets(count);
    *out = sets;
    if (!sets) return false;
    info->vertex_buffer_set_count = count;
    for (int32_t i = 0; i < count; ++i)
        if (!object_build_vertex_buffers(&sets[i], object_at(data, uint32_t(i)), vector)) return false;
    return true;
}

bool build_index_sets(ObjsetInfo* info, IndexBufferSet** out, bool vector)
{
    ObjsetFileHeader* data = info->object_data;
    const int32_t count = int32_t(data->object_count);
    IndexBufferSet* sets = alloc_index_sets(count);
    *out = sets;
    if (!sets) return false;
    info->index_buffer_set_count = count;
    // The records need to be writable here because the main pass stores each submesh's
    // index_offset in them.
    for (int32_t i = 0; i < count; ++i)
        if (!object_build_index_buffers(&sets[i], const_cast<ObjectRecord*>(object_at(data, uint32_t(i))), vector))
            return false;
    return true;
}

// Writes the centre and then the half extents of the vertices the submesh names. If x runs from -1
// to 3, the centre is 1 and the half extent 2. When no vertex is read the starting bounds remain,
// and the half extents come out negative.
void submesh_compute_box(SubmeshRecord* sub, const MeshRecord* mesh, float* box)
{
    float lo[3] = {9999999.0f, 9999999.0f, 9999999.0f};
    float hi[3] = {-100000000.0f, -100000000.0f, -100000000.0f};
    const float* positions = target<const float>(mesh->streams[0]);
    const uint8_t* indices = target<const uint8_t>(sub->indices);
    const bool wide = sub->index_format == 2;
    for (uint32_t j = 0; positions && indices && j < sub->index_count; ++j) {
        uint32_t index;
        if (wide) {
            std::memcpy(&index, indices + 4 * size_t(j), 4);
            // The restart value of 32-bit indices; like the 16-bit one below, it must not be used
            // to look up a position.
            if (index == 0xFFFFFFFFu) continue;
        } else {
            uint16_t v;
            std::memcpy(&v, indices + 2 * size_t(j), 2);
            if (v == kRestart) continue;
            index = v;
        }
        const float* p = positions + 3 * size_t(index);
        for (int a = 0; a < 3; ++a) {
            if (p[a] < lo[a]) lo[a] = p[a];
            if (p[a] > hi[a]) hi[a] = p[a];
        }
    }
    for (int a = 0; a < 3; ++a) {
        box[a] = (lo[a] + hi[a]) * 0.5f;
        box[3 + a] = hi[a] - box[a];
    }
}

// Also releases partly built sets. The mesh count is stored before the buffer array is allocated,
// so the array is tested as well as the count.
void release_vertex_sets(VertexBufferSet* sets, int32_t count)
{
    if (!sets) return;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t m = 0; sets[i].buffers && m < sets[i].mesh_count; ++m) sets[i].buffers[m].release();
        delete[] sets[i].buffers;
    }
    module_heap_free(0, sets);
}

void release_index_sets(IndexBufferSet* sets, int32_t count)
{
    if (!sets) return;
    for (int32_t i = 0; i < count; ++i) {
        // A name of 0 marks a mesh for which no element buffer was made.
        for (int32_t m = 0; sets[i].names && m < sets[i].mesh_count; ++m)
            if (sets[i].names[m]) free_index_buffer(sets[i].names[m]);
        module_heap_free(0, sets[i].names);
    }
    module_heap_free(0, sets);
}

}  // namespace

uint16_t objset_float_to_half(float value) { return qel::mm::float_to_half(value); }

// Interleaves the streams in ascending kind. With a position and a normal of 12 bytes each the
// stride is 24, and the normal of vertex 2 lands at byte 2 * 24 + 12 = 60. The stride comes from
// the format word but the offsets from the streams present, so the two must agree for a vertex to
// stay within its stride.
bool objset_build_vertex_buffer(VertexBuffer* buffer, const MeshRecord* mesh)
{
    const uint32_t stride = objset_vertex_stride(mesh->vertex_format);
    const uint64_t bytes = uint64_t(stride) * mesh->vertex_count;
    // The buffer's create takes the size as a signed 32-bit number.
    if (bytes > 0x7FFFFFFFu) return false;
    auto* block = static_cast<uint8_t*>(module_heap_alloc(1, size_t(bytes ? bytes : 1), "TMP_VTXBUF", 16));
    if (!block) return false;
    // A stream the mesh lacks (a released compacted set keeps none) leaves its bytes zero.
    std::memset(block, 0, size_t(bytes));
    uint32_t offset = 0;
    for (int32_t k = 0; k < kObjStreamCount; ++k) {
        const uint8_t* stream = target<const uint8_t>(mesh->streams[k]);
        if (!stream) continue;
        const uint32_t size = objset_attribute_size(k);
        for (uint32_t v = 0; v < mesh->vertex_count; ++v)
            std::memcpy(block + size_t(v) * stride + offset, stream + size_t(v) * size, size);
        offset += size;
    }
    const int32_t result = buffer->create(int32_t(bytes), block, (mesh->mesh_flags & 1) ? 2 : 1, mesh->vertex_format);
    module_heap_free(1, block);
    return result >= 0;
}

bool mesh_build_vector_vertex_buffer(VertexBuffer* buffer, const MeshRecord* mesh)
{
    const uint32_t count = mesh->vertex_count;
    // Doubled indices must stay below the restart value: the largest count let through, 32766,
    // gives 2 * 32765 + 1 = 65531. A mesh over the limit fails the vertex buffer build of the
    // whole set.
    if (count >= 32767) {
        prj::print("too many vertices %d\n", int32_t(count));
        return false;
    }
    auto* vertices = static_cast<VectorVertex*>(module_heap_alloc(1, sizeof(VectorVertex) * 2 * (count ? count : 1), "TMP_VTXBUF", 16));
    if (!vertices) return false;
    std::memset(vertices, 0, sizeof(VectorVertex) * 2 * count);
    const bool tangent = mesh->streams[2] != 0;
    for (uint32_t v = 0; v < count; ++v) {
        // What a vertex holds where the mesh has no stream: a normal along z, a tangent along x
        // and the full weight on the first bone slot.
        VectorVertex vertex = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0, 0}, 0.0f, tangent ? 1.0f : 0.0f, {1, 0, 0, 0}, {255, 255, 255, 255}};
        read_floats(vertex.position, mesh, 0, v, 3);
        read_floats(vertex.normal, mesh, 1, v, 3);
        read_floats(vertex.tangent, mesh, 2, v, 4);
        read_floats(vertex.weights, mesh, 10, v, 4);
        read_floats(vertex.bones, mesh, 11, v, 4);
        // Vertex v goes to places 2v and 2v + 1, the numbering mesh_build_vector_index_buffer
        // relies on.
        vertices[2 * v] = vertex;
        vertex.side = 1.0f;
        vertices[2 * v + 1] = vertex;
    }
    const int32_t result = buffer->create(int32_t(sizeof(VectorVertex) * 2 * count), vertices, 1, mesh->vertex_format);
    module_heap_free(1, vertices);
    return result >= 0;
}

// Answers true even when no buffer is made; the name then stays 0. Indices are doubled in 16 bits,
// which fits because the set's vertex buffers are built first and refuse meshes with too many
// vertices.
bool mesh_build_vector_index_buffer(uint32_t* name, const MeshRecord* mesh)
{
    *name = 0;
    const uint64_t b = mesh_short_index_count(mesh);
    // Each index becomes two 16-bit values, 4 bytes, and the largest count allowed keeps the byte
    // size within a signed 32-bit number.
    if (b == 0 || b > 0x1FFFFFFFu) return true;
    auto* pairs = static_cast<uint16_t*>(module_heap_alloc(1, size_t(b) * 4, "TMP_IDXBUF", 16));
    if (!pairs) return true;
    const SubmeshRecord* subs = target<const SubmeshRecord>(mesh->submeshes);
    size_t f = 0;
    for (uint32_t s = 0; s < mesh->submesh_count; ++s) {
        if (subs[s].index_format != 1) continue;
        const uint16_t* in = target<const uint16_t>(subs[s].indices);
        for (uint32_t j = 0; j < subs[s].index_count; ++j) {
            const uint16_t e = in[j];
            // Index 5 becomes the pair 10, 11. A restart is written twice as well, so every index
            // takes two places and a submesh starts at exactly twice its index_offset in the main
            // buffer.
            pairs[f++] = e == kRestart ? kRestart : uint16_t(2 * e);
            pairs[f++] = e == kRestart ? kRestart : uint16_t(2 * e + 1);
        }
    }
    *name = create_index_buffer(int32_t(b * 4), pairs);
    module_heap_free(1, pairs);
    return true;
}

bool object_build_vertex_buffers(VertexBufferSet* set, const ObjectRecord* object, bool vector)
{
    set->mesh_count = int32_t(object->mesh_count);
    set->buffers = new (std::nothrow) VertexBuffer[object->mesh_count ? object->mesh_count : 1];
    if (!set->buffers) return false;
    // All buffers are initialised before the first is built: after a failure the release runs over
    // every one of them, including those never created.
    for (uint32_t m = 0; m < object->mesh_count; ++m) set->buffers[m].init();
    const MeshRecord* meshes = meshes_of(object);
    for (uint32_t m = 0; m < object->mesh_count; ++m) {
        const bool made = vector ? mesh_build_vector_vertex_buffer(&set->buffers[m], &meshes[m])
                                 : objset_build_vertex_buffer(&set->buffers[m], &meshes[m]);
        if (!made) return false;
    }
    return true;
}

// Joins the 16-bit indices of a mesh's submeshes into one element buffer. A mesh without such
// indices, or whose scratch block cannot be had, keeps the name 0 and does not fail the object;
// only a missing name array does.
bool object_build_index_buffers(IndexBufferSet* set, ObjectRecord* object, bool vector)
{
    set->mesh_count = int32_t(object->mesh_count);
    set->names = static_cast<uint32_t*>(module_heap_alloc(0, sizeof(uint32_t) * (object->mesh_count ? object->mesh_count : 1), "MESHIB", 16));
    if (!set->names) return false;
    std::memset(set->names, 0, sizeof(uint32_t) * object->mesh_count);
    auto* meshes = target<MeshRecord>(object->meshes);
    for (uint32_t m = 0; m < object->mesh_count; ++m) {
        MeshRecord& mesh = meshes[m];
        if (vector) {
            mesh_build_vector_index_buffer(&set->names[m], &mesh);
            continue;
        }
        const uint64_t d = mesh_short_index_count(&mesh);
        if (d == 0 || d > 0x3FFFFFFFu) continue;
        auto* copy = static_cast<uint16_t*>(module_heap_alloc(1, size_t(d) * 2, "TMP_IDXBUF", 16));
        if (!copy) continue;
        auto* subs = target<SubmeshRecord>(mesh.submeshes);
        uint32_t f = 0;
        for (uint32_t s = 0; s < mesh.submesh_count; ++s) {
            if (subs[s].index_format != 1) continue;
            std::memcpy(copy + f, target<const uint16_t>(subs[s].indices), size_t(subs[s].index_count) * 2);
            // Submeshes of 30 and 12 indices get the offsets 0 and 60 in a buffer of 84 bytes.
            // 32-bit submeshes are left out, and their offset is not touched.
            subs[s].index_offset = 2 * f;
            f += subs[s].index_count;
        }
        set->names[m] = create_index_buffer(int32_t(d * 2), copy);
        module_heap_free(1, copy);
    }
    return true;
}

// The vector buffers are built in addition to the main ones, and only while the setting is on. On
// failure nothing is released here; that is left to objset_free_buffers.
bool objset_build_vertex_buffers(ObjsetInfo* info)
{
    if (!build_vertex_sets(info, &info->vertex_buffer_sets, false)) return false;
    return !objset_vector_buffers_on() || build_vertex_sets(info, &info->vector_vertex_buffer_sets, true);
}

bool objset_build_index_buffers(ObjsetInfo* info)
{
    if (!build_index_sets(info, &info->index_buffer_sets, false)) return false;
    return !objset_vector_buffers_on() || build_index_sets(info, &info->vector_index_buffer_sets, true);
}

namespace {
// Calls f (submesh, its mesh) for every submesh of the set in order; f answering false skips
// the rest of that mesh's submeshes.
template <class F>
void each_submesh(const ObjsetFileHeader* data, F f)
{
    for (uint32_t i = 0; data && i < data->object_count; ++i) {
        const ObjectRecord* object = object_at(data, i);
        const MeshRecord* meshes = meshes_of(object);
        for (uint32_t m = 0; m < object->mesh_count; ++m) {
            auto* subs = target<SubmeshRecord>(meshes[m].submeshes);
            // The callback is called in the loop condition, which is how its false answer ends
            // this mesh only; the next mesh starts afresh.
            for (uint32_t s = 0; s < meshes[m].submesh_count && f(subs[s], meshes[m]); ++s) {}
        }
    }
}
}  // namespace

// Needs the position streams, so it has to run before a compacted set's file is released and its
// streams are cleared. The box is stored relative to the address of the field, so the submesh
// record must stay where it is afterwards.
void objset_build_boxes(ObjsetInfo* info)
{
    each_submesh(info->object_data, [](SubmeshRecord& sub, const MeshRecord& mesh) {
        auto* box = static_cast<float*>(module_heap_alloc(0, 6 * sizeof(float), "AABB", 16));
        if (!box) return false;
        submesh_compute_box(&sub, &mesh, box);
        qel::sl::relative_ptr_set(&sub.aabb, box);
        return true;
    });
}

// The boxes are reached through the object data, so this must run before that data is freed or its
// pointer cleared, as objset_release does.
void objset_free_buffers(ObjsetInfo* info)
{
    each_submesh(info->object_data, [](SubmeshRecord& sub, const MeshRecord&) {
        module_heap_free(0, target<float>(sub.aabb));
        sub.aabb = 0;
        return true;
    });
    release_vertex_sets(info->vertex_buffer_sets, info->vertex_buffer_set_count);
    release_vertex_sets(info->vector_vertex_buffer_sets, info->vertex_buffer_set_count);
    info->vertex_buffer_sets = info->vector_vertex_buffer_sets = nullptr;
    // Main and vector sets share this count, so it is cleared only after both have been released.
    info->vertex_buffer_set_count = 0;
    release_index_sets(info->index_buffer_sets, info->index_buffer_set_count);
    release_index_sets(info->vector_index_buffer_sets, info->index_buffer_set_count);
    info->index_buffer_sets = info->vector_index_buffer_sets = nullptr;
    info->index_buffer_set_count = 0;
}

// Replaces the repeated indices that join strips with restarts and keeps each triangle's winding.
// 1 2 3 3 4 4 5 6 7 becomes 1 2 3 R 4 4 5 6 7, while 1 2 3 4 4 5 5 6 7 becomes 1 2 3 4 R 5 6 7. No
// branch writes more values than it consumes, so the result is never longer than n. `out` must not
// overlap `in`, which is still read ahead.
uint32_t strip_to_restart(uint16_t* out, uint32_t n, const uint16_t* in)
{
    if (n == 0) return 0;
    out[0] = in[0];
    uint32_t o = 1;
    uint32_t i = 1;
    // Only the parity of p matters: whether the current output strip holds an odd or even number
    // of indices, and so which winding the next triangle gets.
    uint32_t p = 1;
    auto emit = [&](uint16_t v) { out[o++] = v; };
    // The tests below read up to in[i + 4], so the last four values are copied as they are, joins
    // included. Checking n > 4 first keeps the unsigned n - 4 from wrapping.
    while (n > 4 && i < n - 4) {
        const uint16_t c = in[i];
        const uint16_t d = in[i + 1];
        if (c != d) {
            emit(c);
            i += 1;
            // A join of five values, such as c c c d d or c c d d d. When p is odd the new strip's
            // first index is doubled, which shifts its triangles by one place and restores their
            // winding.
            p += 1;
        } else if (in[i + 3] == in[i + 4]) {
            emit(c);
            emit(kRestart);
            emit(in[i + 4]);
            if (p & 1) {
                emit(in[i + 4]);
                p = 0;
            } else {
                p = 1;
            }
            i += 5;
        } else if (in[i - 1] == in[i + 2] && d == in[i + 4]) {
            emit(c);
            i += 5;
            p += 1;
        } else {
            emit(c);
            emit(kRestart);
            emit(in[i + 3]);
            if (p & 1) {
                p = 1;
            } else {
                emit(in[i + 3]);
                p = 0;
            }
            i += 4;
        }
    }
    while (i < n) emit(in[i++]);
    return o;
}

// Re-encodes the strip in place and records the range of vertices used. It must run before the
// element buffers are built, since index_count can shrink and the offsets are summed from it. A
// strip must pass through only once: the doubled index after a restart would be taken for a join
// the second time.
void submesh_prepare_indices(SubmeshRecord* sub)
{
    if (sub->index_format != 1) return;
    uint16_t* indices = target<uint16_t>(sub->indices);
    const uint32_t n = sub->index_count;
    uint32_t count = 0;
    // Starting values that any real index can replace. Without indices the submesh ends with count
    // 0, minimum 0xFFFE and maximum 0.
    uint16_t lo = 0xFFFE;
    uint16_t hi = 0;
    if (indices && n > 0) {
        // The re-encoding may write up to one more value than it reads per step: room for all.
        auto* block = static_cast<uint16_t*>(module_heap_alloc(1, (size_t(n) + 4) * 2, "NEW INDICES", 16));
        // Without the scratch block the record stays wholly unchanged, with its old count, indices
        // and range.
        if (!block) return;
        if (sub->primitive == 5 && !(sub->submesh_flags & 0x80)) {
            count = strip_to_restart(block, n, indices);
        } else {
            std::memcpy(block, indices, size_t(n) * 2);
            count = n;
        }
        if (count > n) count = n;
        std::memcpy(indices, block, size_t(count) * 2);
        module_heap_free(1, block);
    }
    for (uint32_t j = 0; j < count; ++j) {
        // Counting a restart would push the maximum to 0xFFFF: 5 6 R 9 has to give the range 5 to
        // 9.
        if (indices[j] == kRestart) continue;
        if (indices[j] < lo) lo = indices[j];
        if (indices[j] > hi) hi = indices[j];
    }
    sub->index_count = count;
    sub->min_index = lo;
    sub->max_index = hi;
}
