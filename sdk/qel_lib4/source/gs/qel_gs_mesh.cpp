// The mesh build: one block laid out for the prepared file's tables, the shader, vertex
// buffer, texture, subset, material, bone and matrix tables filled from the file, the index
// buffer and the bone-matrix constant buffer created; finalize gives everything back. The
// queries and texture-slot edits of a built mesh.
#if KOVRA_OPTIMIZED
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_content.h"
#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_loader.h"
#include "gs/qel_gs_mesh.h"
#include "gs/qel_gs_mesh_attribute.h"
#include "gs/qel_gs_name_list.h"
#include "gs/qel_gs_shader.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_tex_file.h"
#include "gs/qel_gs_texture.h"
#include "gs/qel_gs_vertex.h"
#include "mm/qel_mm.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_relative_ptr.h"

namespace qel {

namespace {

constexpr const char* kMeshPath = "sdk/qel_lib4/source/gs/qel_gs_mesh";
constexpr const char* kMeshImplementPath = "sdk/qel_lib4/include/gs/implement/qel_cgs_mesh_implement";
constexpr const char* kGmdImplementPath = "sdk/qel_lib4/include/gs/implement/qel_cgs_gmd_implement";
// The limit follows from the constant buffer that `matrix_cb` builds: a 4-byte count and 511 slots
// of 4 bytes end at byte 2048, exactly where the matrices begin.
constexpr uint32_t kMaxSlots = 511;
constexpr uint32_t kMaxConvertedBuffers = 256;
constexpr uint32_t kTexturePathSize = 1040;
// The handle put into a slot whose texture is missing or unwanted. Each such slot takes its own
// reference, so `finalize` can release it like any other texture.
constexpr uint32_t kDefaultTexture = 4;

// Rounds up to the next multiple of 64: 65 becomes 128, while 0 and 64 stay as they are.
uint64_t round64(uint64_t v) { return (v + 63) & ~uint64_t(63); }

bool list_switch()
{
    const gs::shared_state* s = gs::current_state();
    return s && s->file_loader_switch;
}

// An array left out of the layout has offset 0, which would give the start of the block and not
// null. The caller has to decide by the flags or the offset whether the array exists.
template <class T>
T* at(void* base, uint64_t offset)
{
    return reinterpret_cast<T*>(static_cast<uint8_t*>(base) + offset);
}

// The quantized reference from a record of the block back to its mesh. The object and its
// block are separate allocations that an allocator may place further apart than 32 bits of
// 4-byte units reach (the sanitizers' allocators do): the reference is then 0, never cut.
void set_mesh_ref(int32_t* field, cgs_mesh* mesh)
{
    // Counted from the field itself, in 4-byte units: a field 400 bytes above the mesh stores
    // -100.
    const int64_t distance = (reinterpret_cast<intptr_t>(mesh) - reinterpret_cast<intptr_t>(field)) / 4;
    *field = distance >= INT32_MIN && distance <= INT32_MAX ? int32_t(distance) : 0;
}

// The places of the arrays in the block: the first five share 64-byte lines where they fit
// before the next boundary, the others start on boundaries.
struct block_layout {
    // Byte offsets from the start of the block. An array that is not laid out keeps 0.
    uint64_t vbs = 0, shaders = 0, textures = 0, values = 0, shader_objects = 0;
    uint64_t subsets = 0, palettes = 0, materials = 0, bones = 0, matrix_tables = 0, matrix_records = 0;
    uint64_t matrix_lists = 0, bone_matrices = 0, bone_bounds = 0, bone_kinds = 0, texture_names = 0;
    uint64_t shader_names = 0, bone_boxes = 0, buckets = 0, total = 0;

    // Works out the offsets in one pass over the counts of the header. The total must equal what
    // `compute_size` gave for the same header and flags, since that size was allocated; `build`
    // compares the two. A change here needs the same change there.
    block_layout(const cgs_gmd_header* h, uint64_t palette_bytes, uint32_t flags)
    {
        const uint64_t B = h->bones.count, T = h->matrix_tables.count, BM = h->bone_matrices.count;
        const uint64_t n = h->values16.count;
        uint64_t pos = 0;
        // Moves to the next boundary only when the array would cross it. At position 24 an array
        // of 40 bytes stays (it ends at 64), while one of 48 bytes would end at 72 and moves to
        // 64.
        auto line = [&](uint64_t size) {
            if ((pos % 64) && (pos % 64) + size > 64) pos = round64(pos);
            const uint64_t here = pos;
            pos += size;
            return here;
        };
        // An array of size 0 takes no room, so it gets the same offset as the array placed after
        // it.
        auto whole = [&](uint64_t size) {
            pos = round64(pos);
            const uint64_t here = pos;
            pos += size;
            return here;
        };
        // A skeleton has bones, matrices and values but nothing to draw; the offsets of the
        // drawing tables remain 0 and `run` leaves their pointers unset.
        if (flags & MESH_SKELETON) {
            values = whole(2 * n);
            bones = whole(B * 64);
            matrix_tables = whole(T * 64);
            bone_matrices = whole(BM * 64);
            bone_bounds = whole(BM * 32);
            bone_kinds = whole(BM);
            total = round64(pos);
            return;
        }
        const uint64_t VB = h->vertex_buffers.count, SH = h->shader_names.count, TX = h->texture_names.count;
        const uint64_t M = h->materials.count;
        const bool has_palettes = h->palettes.count != 0;
        vbs = line(VB * 8);
        shaders = line(SH * 8);
        textures = line(TX * 4);
        values = line(2 * n);
        shader_objects = line(SH * 8);
        subsets = whole(h->subsets.count * 32);
        palettes = whole(palette_bytes);
        materials = whole(M * 128);
        bones = whole(B * 64);
        matrix_tables = whole(T * 64);
        if (flags & MESH_MATRIX_RECORDS) matrix_records = whole(T * 16);
        matrix_lists = whole(h->matrix_lists.count);
        // A full mesh has room for bone matrices only when the file has palettes;
        // `copy_bone_matrices` and `run` make the same test.
        if (has_palettes) bone_matrices = whole(BM * 64);
        if (!(flags & MESH_NO_BONE_BOUNDS)) bone_bounds = whole(BM * 32);
        bone_kinds = whole(BM);
        texture_names = whole(TX * 32);
        shader_names = whole(SH * 32);
        if ((flags & MESH_BONE_BOXES) && has_palettes) bone_boxes = whole(BM * 32);
        // 16 bucket headers of 16 bytes, then 4 bytes per material: a material can stand in two
        // lists, with a 2-byte index in each.
        buckets = whole(256 + M * 4);
        total = round64(pos);
    }
};

void mesh_log(const char* format, const char* function, const cgs_mesh* mesh)
{
    char name[31];
    sl::print(format, function, mesh->name(name));
}

// The top four flag bits choose one of the 16 kinds, so the index is in range by itself. Without a
// debug table the answer is null and the callers skip the counting.
gs::stats_bucket_t* mesh_stats(uint32_t flags)
{
    gs::debug_table* d = gs::current_debug();
    return d ? &d->statistics[1][flags >> 28] : nullptr;
}

// The index is not checked; the caller keeps it below the bone count.
const gs_gmd_bone_t& bone_record(const cgs_gmd_header* h, uint32_t bone)
{
    return h->table<const gs_gmd_bone_t>(h->bones.offset)[bone];
}
const gs_gmd_material_t& material_record(const cgs_gmd_header* h, uint32_t material)
{
    return h->table<const gs_gmd_material_t>(h->materials.offset)[material];
}

// The tables of the file may lie at any offset: their records have no alignment of their own,
// and what else is read of them is read with byte copies.
uint16_t u16_at(const void* p, uint64_t offset)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + offset, 2);
    return v;
}
// Bone matrix `j` of the file's bone matrices.
void bone_matrix(const cgs_gmd_header* h, uint32_t j, float (&out)[16])
{
    std::memcpy(out, h->table(h->bone_matrices.offset) + 64ull * j, 64);
}

// The file's bounding volume (sphere, half extents, orientation) by the version rule.
void read_bounds(const float* in, uint32_t version, float* sphere, float* half, float* orientation)
{
    // From this version on, the file holds the sphere, half extents and orientation in this order,
    // four floats each.
    if (version >= 0x30002) {
        std::memcpy(sphere, in, 16);
        std::memcpy(half, in + 4, 16);
        std::memcpy(orientation, in + 8, 16);
        return;
    }
    // An older file holds a centre at floats 4 to 6 and half extents from float 8. The radius is
    // then the length of the half diagonal, so extents 3, 4, 12 give 13, and the orientation is
    // the identity quaternion.
    std::memcpy(sphere, in + 4, 12);
    std::memcpy(half, in + 8, 16);
    sphere[3] = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    const float identity[4] = {0, 0, 0, 1};
    std::memcpy(orientation, identity, 16);
}

}  // namespace

// The text is the 30 bytes from byte 2 of the key. A name that fills them has no terminator of its
// own, so one is added. The buffer is returned for use directly in a print call.
const char* cgs_mesh::name(char (&out)[31]) const
{
    std::memcpy(out, key + 2, 30);
    out[30] = 0;
    return out;
}

// Answers from the vertex formats that `initialize_shader_tbl` saved in the block. Null comes back
// for an index out of range, a shader without a format, or a skeleton, which has no such array.
cgs_vf* cgs_mesh::shader_object(uint32_t i) const
{
    cgs_vf* format = nullptr;
    if (shader_objects && i < shader_count) std::memcpy(&format, shader_objects + 8ull * i, sizeof format);
    return format;
}

// ---- vertex buffers ----

namespace {

// Creates a buffer named after the mesh and the record's number. `vertices` must already be in the
// format `fvf`, because the byte count is taken from the stride of that format and not from the
// record.
cgs_vb* create_vb(const gs_gmd_vb_t& record, cgs_gmd_header* h, uint64_t fvf, const void* vertices, uint32_t flags,
                  const cgs_mesh* mesh)
{
    char mesh_name[31];
    char name[64];
    std::snprintf(name, sizeof name, "%s<VB:%d>", mesh->name(mesh_name), int(record.number));
    (void)h;
    // The buffer takes its initial data only from a 4-byte boundary; the vertices of a file
    // may lie at any offset and are copied out first.
    void* aligned = nullptr;
    if (reinterpret_cast<uintptr_t>(vertices) & 3) {
        const uint64_t bytes = uint64_t(record.vertex_count) * gs::fvf_get_stride(fvf);
        // An empty buffer asks for 1 byte, so that null means only a failed allocation.
        aligned = gs::alloc(bytes ? bytes : 1);
        if (!aligned) return nullptr;
        std::memcpy(aligned, vertices, bytes);
        vertices = aligned;
    }
    cgs_vb* vb = gs::vb_create(fvf, record.vertex_count, 257, flags & 0xF0000000u, vertices, name);
    // The copy is needed only during the creation, and it is freed whether or not that succeeded.
    // It is null when the vertices were aligned, which `free` accepts.
    gs::free(aligned);
    return vb;
}

// Target 0 means that no material asked for another format. In that case, and when the format is
// already the right one, the file's vertices are used without a conversion.
cgs_vb* create_vb_converted(const gs_gmd_vb_t& record, cgs_gmd_header* h, uint64_t target, uint32_t flags,
                            const cgs_mesh* mesh)
{
    const uint8_t* vertices = h->table(h->vertex_data.offset) + record.offset;
    if (target == 0 || target == record.fvf) return create_vb(record, h, record.fvf, vertices, flags, mesh);
    const uint32_t stride = gs::fvf_get_stride(target);
    // A target format without a stride cannot be laid out; the null answer makes
    // `initialize_vb_tbl` fail the build.
    if (!stride) return nullptr;
    void* converted = gs::alloc(uint64_t(record.vertex_count) * stride);
    if (!converted) return nullptr;
    gs::fvf_convert(converted, target, vertices, record.fvf, record.vertex_count);
    cgs_vb* vb = create_vb(record, h, target, converted, flags, mesh);
    gs::free(converted);
    return vb;
}

}  // namespace

// ---- the build ----

namespace {

// Carries the arguments of one build through its steps. `run` points the mesh's arrays into the
// block and calls the steps in the order their data needs. A step that fails leaves the mesh half
// filled: the block was zeroed before, so `finalize` can tell filled entries from empty ones.
struct builder {
    cgs_mesh* m;
    cgs_gmd_header* h;
    const cgs_gmd_header::matrix_resource_info_t* resource;
    uint32_t flags;
    const char* folder;
    uint8_t* block;
    block_layout* layout;

    // Returns E_FAIL, so that a step can report and leave in one statement.
    HRESULT fail_line(const char* what)
    {
        char name[31];
        sl::print(QEL_SL_TAG "%s() '%s' %s\n", "qel::cgs_mesh::build", m->name(name), what);
        return E_FAIL;
    }

    // Copies each shader name into the mesh, replaces it when variants are asked for, and looks
    // its handle up. The vertex buffer step finds shaders by these copied names, so it has to run
    // later.
    HRESULT initialize_shader_tbl()
    {
        gs::shared_state* s = gs::current_state();
        const uint32_t count = h->shader_names.count;
        // The count is stored before the loop, as `finalize` walks that many entries; those not
        // reached yet hold 0 and are skipped.
        m->shader_count = uint16_t(count);
        const auto* names = h->table<const gs_gmd_name_t>(h->shader_names.offset);
        const auto* subsets = h->table<const gs_gmd_subset_t>(h->subsets.offset);
        const auto* vbs = h->table<const gs_gmd_vb_t>(h->vertex_buffers.offset);
        for (uint32_t i = 0; i < count; ++i) {
            m->shaders[i] = 0;
            std::memcpy(&m->shader_names[i], &names[i], 32);
            if (flags & MESH_SHADER_VARIANTS) {
                // The first material of this shader with a subset decides by its vertex format.
                uint32_t variant = 0;
                // Relies on the materials being sorted by shader: the first one with a higher
                // shader index ends the search. A shader for which no material with a subset is
                // found keeps variant 0.
                for (uint32_t k = 0; k < h->materials.count; ++k) {
                    const gs_gmd_material_t& mat = material_record(h, k);
                    const uint32_t shader = mat.shader;
                    if (shader >= count) sl::check_failed(sl::check_kind::ASSERT, kGmdImplementPath, 74);
                    if (shader > i) break;
                    if (shader != i || mat.subset_count == 0) continue;
                    const uint64_t fvf = vbs[subsets[mat.first_subset].vertex_buffer].fvf;
                    // Variant 1 needs both the value 0x1C in bits 4 to 8 of the format and bit 9
                    // set. It selects "<simple_skin>", variant 0 "<simple_rigid>".
                    variant = ((fvf >> 4) & 0x1F) == 0x1C && (fvf & (1u << 9)) ? 1 : 0;
                    break;
                }
                std::memcpy(&m->shader_names[i], &s->mesh_shader_names[variant], 32);
            }
            const auto& key = *reinterpret_cast<const csl_hash*>(&m->shader_names[i]);
            const uint64_t handle = gs::fx_find(key);
            if (!handle) {
                char name[31];
                sl::print(QEL_SL_TAG "%s() %s not found\n", "qel::cgs_mesh::initialize_shader_tbl",
                          m->shader_names[i].copy(name));
                return E_FAIL;
            }
            m->shaders[i] = handle;
            const cgs_vs* vs = gs::vs_get(handle);
            // A shader without a vertex shader record leaves a null format, which `shader_object`
            // passes on.
            cgs_vf* format = vs ? vs->vertex_format : nullptr;
            std::memcpy(m->shader_objects + 8ull * i, &format, sizeof format);
        }
        return 0;
    }

    // Creates one device buffer per record. With the conversion flag it first gathers a target
    // format for each buffer from the shaders of the materials that draw it.
    HRESULT initialize_vb_tbl()
    {
        const uint32_t count = h->vertex_buffers.count;
        m->vertex_buffer_count = uint16_t(count);
        const auto* vbs = h->table<const gs_gmd_vb_t>(h->vertex_buffers.offset);
        std::vector<uint64_t> target;
        if (flags & MESH_CONVERT) {
            if (count > kMaxConvertedBuffers) return fail_line("has more vertex buffers than a conversion takes");
            // A target of 0 leaves the buffer in the format of the file.
            target.assign(count, 0);
            const auto* subsets = h->table<const gs_gmd_subset_t>(h->subsets.offset);
            for (uint32_t k = 0; k < h->materials.count; ++k) {
                const gs_gmd_material_t& mat = material_record(h, k);
                // Looked up by the name in the mesh and not the one in the file, since a shader
                // variant may have replaced it.
                const cgs_fx* set = gs::fx_get(*reinterpret_cast<const csl_hash*>(&m->shader_names[mat.shader]));
                const cgs_vs* vs = set ? gs::vs_get(set->handle) : nullptr;
                const cgs_vf* vf = vs ? vs->vertex_format : nullptr;
                // Only a format with a single stream can be the target of one buffer. When several
                // materials draw the same buffer, the last of them with such a format decides.
                if (!vf || vf->stream_count != 1) continue;
                for (uint32_t i = 0; i < mat.subset_count; ++i)
                    target[subsets[mat.first_subset + i].vertex_buffer] = vf->stream_words[0];
            }
        }
        for (uint32_t i = 0; i < count; ++i) {
            m->vertex_buffers[i] = nullptr;
            cgs_vb* vb = (flags & MESH_CONVERT)
                             ? create_vb_converted(vbs[i], h, target[i], flags, m)
                             : create_vb(vbs[i], h, vbs[i].fvf, h->table(h->vertex_data.offset) + vbs[i].offset, flags, m);
            if (!vb) {
                mesh_log(QEL_SL_TAG "%s() vb create failed '%s'\n", "qel::cgs_mesh::initialize_vb_tbl", m);
                return E_FAIL;
            }
            // The buffer points back to its mesh; it is stored in the table right away so that
            // `finalize` releases it if a later one fails.
            vb->reserved_0 = reinterpret_cast<uint64_t>(m);
            m->vertex_buffers[i] = vb;
        }
        return 0;
    }

    void initialize_texture_tbl()
    {
        const uint32_t count = h->texture_names.count;
        m->texture_count = uint16_t(count);
        const auto* names = h->table<const gs_gmd_name_t>(h->texture_names.offset);
        // Every slot is marked before the first load. `finalize` skips this mark, so it never
        // releases a handle that was not obtained.
        for (uint32_t i = 0; i < count; ++i) m->textures[i] = 0xFFFFFFFFu;
        for (uint32_t i = 0; i < count; ++i) {
            std::memcpy(&m->texture_names[i], &names[i], 32);
            // No lookup and no file access in this mode, but the names are still copied.
            if (flags & MESH_NO_TEXTURES) {
                gs::tex_add_ref(kDefaultTexture);
                m->textures[i] = kDefaultTexture;
                continue;
            }
            // A texture that is already registered under the name is used before any file is
            // tried.
            uint32_t handle = gs::tex_find(reinterpret_cast<const csl_hash*>(&m->texture_names[i]), flags);
            if (!handle) handle = load_texture(m->texture_names[i]);
            m->textures[i] = handle;
        }
    }

    // A texture file of the folder (".dds", then ".tga"); the default texture when neither
    // loads. A path that does not fit its buffer names no file.
    uint32_t load_texture(const gs_gmd_name_t& record)
    {
        char name[31], dds[kTexturePathSize], tga[kTexturePathSize];
        record.copy(name);
        // snprintf returns the length the full text needs, so a result that reaches the buffer
        // size means the path was cut.
        const bool dds_fits = std::snprintf(dds, sizeof dds, "%s%s.dds", folder, name) < int(sizeof dds);
        const bool tga_fits = std::snprintf(tga, sizeof tga, "%s%s.tga", folder, name) < int(sizeof tga);
        const uint32_t group = flags & 0xF0000000u;
        uint32_t handle = 0;
        // In archives the choice falls on what is found: a .dds that is present but fails to load
        // gives the default texture, and the .tga is not tried. With plain files below, a failed
        // .dds does fall through to the .tga.
        if (flags & MESH_TEXTURES_IN_ARCHIVES) {
            if (dds_fits && sl::archive_find_path(nullptr, nullptr, dds) == 0) handle = gs::tex_create_from_file(dds, group, 0);
            else if (tga_fits && sl::archive_find_path(nullptr, nullptr, tga) == 0)
                handle = gs::tex_create_from_file(tga, group, 0);
            else {
                char mesh_name[31];
                gs::tex_add_ref(kDefaultTexture);
                sl::print(QEL_SL_TAG "%s() mesh=%s tex='%s' not loaded\n", "qel::cgs_mesh::initialize_texture_tbl",
                          m->name(mesh_name), name);
                return kDefaultTexture;
            }
            // This fallback for an entry that was found but not loaded prints nothing here, unlike
            // the one for a missing entry.
            return handle ? handle : (gs::tex_add_ref(kDefaultTexture), kDefaultTexture);
        }
        if (dds_fits && sl::file_exists(dds)) handle = gs::tex_create_from_file(dds, group, 0);
        if (!handle && tga_fits && sl::file_exists(tga)) handle = gs::tex_create_from_file(tga, group, 0);
        if (!handle) {
            char mesh_name[31];
            sl::print(QEL_SL_TAG "%s() mesh='%s' tex='%s' not found\n", "qel::cgs_mesh::initialize_texture_tbl",
                      m->name(mesh_name), name);
            gs::tex_add_ref(kDefaultTexture);
            handle = kDefaultTexture;
        }
        return handle;
    }

    // Which range a subset draws, by the strip mode and the forcing flag.
    struct draw_t {
        // `count` is the number of indices copied from the file, `advance` the number of places
        // taken in the mesh's index buffer. They differ when a restart index follows the strip.
        uint32_t topology, count, advance;
        const uint16_t* indices;
        uint32_t first, available;
    };
    // Used both for the subset table and for filling the index buffer, so the two agree on where
    // each subset starts. A change to the choice made here reaches both.
    draw_t draw_of(const gs_gmd_subset_t& s) const
    {
        const bool strips = (flags & MESH_STRIPS) != 0;
        const bool force = (flags & MESH_FORCE_LIST) != 0;
        draw_t d{};
        const uint16_t* base = h->table<const uint16_t>(h->indices.offset);
        if (strips) {
            // In Direct3D's numbering 4 is a triangle list and 5 a triangle strip.
            d.topology = list_switch() ? 4 : 5;
            d.count = s.get_strip_index_count();
            d.advance = s.get_strip_draw_count();
            d.indices = s.get_strip_indices(h);
        } else {
            // Forcing overrides the topology stored in the subset, and the same flag picks the
            // matching count and indices.
            d.topology = force ? 4 : s.get_topology();
            d.count = s.get_index_count(force);
            d.advance = d.count;
            d.indices = s.get_indices(h, force);
        }
        // The position in the file's index table, counted in indices. The caller uses it to check
        // the range.
        d.first = uint32_t(d.indices - base);
        return d;
    }

    // Fills a record per subset and adds up the places in the index buffer. The sum becomes
    // `index_count`, from which `initialize_ib` sizes its buffer, so this step comes first.
    HRESULT initialize_subset_tbl()
    {
        const uint32_t count = h->subsets.count;
        m->subset_count = uint16_t(count);
        const auto* subsets = h->table<const gs_gmd_subset_t>(h->subsets.offset);
        const bool wide = (h->flags & 0x80000000u) != 0;
        // Summed in 64 bits, so that a total beyond 32 bits is noticed after the loop and does not
        // wrap.
        uint64_t running = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const gs_gmd_subset_t& s = subsets[i];
            cgs_mesh::subset_t& r = m->subsets[i];
            const draw_t d = draw_of(s);
            // Merging leaves 0x7FFFFFFF in the range it does not use: a drawn range outside the
            // indices is refused.
            if (d.count > 0xFFFFFF || uint64_t(d.first) + d.count > h->indices.count)
                return fail_line("draws indices outside the file's");
            r.index = uint16_t(i);
            r.bone = uint16_t(s.bone);
            r.vertex_buffer = uint16_t(s.vertex_buffer);
            r.material = uint16_t(s.material);
            r.base_vertex = s.base_vertex;
            // The start in the mesh's own index buffer, not in the file's. If the first subset
            // advances by 11, the second starts at 11 whatever its offset in the file is.
            r.first_index = uint32_t(running);
            r.vertex_count = uint16_t(s.vertex_count);
            r.value = uint16_t(s.value);
            // The count fills the low 24 bits and the topology the top 8, which is why larger
            // counts were refused above. A list of 36 indices gives 0x04000024.
            r.count_topology = d.count | d.topology << 24;
            set_mesh_ref(&r.mesh, m);
            r.palette = 0;
            // The palette offset is in bytes for a resource layout or a file with 16-bit palettes.
            // Otherwise it counts 8-bit entries, which take two bytes each once widened: offset 10
            // becomes byte 20.
            if (s.has_palette) {
                const uint64_t offset = (flags & MESH_MATRIX_RESOURCE) ? s.palette_offset
                                        : wide                         ? s.palette_offset
                                                                       : 2ull * s.palette_offset;
                sl::relative_ptr_set(&r.palette, reinterpret_cast<uint8_t*>(m->palettes) + offset);
            }
            running += d.advance;
        }
        if (running > 0xFFFFFFFFu) return fail_line("has too many indices");
        m->index_count = uint32_t(running);
        if ((flags & MESH_BONE_BOXES) && h->palettes.count) bone_boxes();
        return 0;
    }

    // Per-bone boxes of the positions each bone moves, from the drawn indices.
    void bone_boxes()
    {
        const uint32_t BM = m->bone_matrix_count;
        std::vector<float> box(6ull * BM);
        for (uint32_t b = 0; b < BM; ++b) {
            // Minimum and maximum start inverted, so the first point sets both. A box that no
            // point reached still shows FLT_MAX, which the output loop tests.
            std::fill(box.begin() + 6 * b, box.begin() + 6 * b + 3, FLT_MAX);
            std::fill(box.begin() + 6 * b + 3, box.begin() + 6 * b + 6, -FLT_MAX);
        }
        const auto* subsets = h->table<const gs_gmd_subset_t>(h->subsets.offset);
        const auto* vbs = h->table<const gs_gmd_vb_t>(h->vertex_buffers.offset);
        const void* widened = (flags & MESH_MATRIX_RESOURCE) ? resource->palette_block : nullptr;
        auto widen = [&](uint32_t bone, const float* p) {
            if (bone >= BM) return;
            float M[16];
            bone_matrix(h, bone, M);
            float* bx = &box[6ull * bone];
            for (int c = 0; c < 3; ++c) {
                // The position is a row vector times the matrix, with the translation in elements
                // 12 to 14.
                const float v = p[0] * M[c] + p[1] * M[4 + c] + p[2] * M[8 + c] + M[12 + c];
                bx[c] = std::min(bx[c], v);
                bx[3 + c] = std::max(bx[3 + c], v);
            }
        };
        for (uint32_t i = 0; i < h->subsets.count; ++i) {
            const gs_gmd_subset_t& s = subsets[i];
            const gs_gmd_vb_t& vb = vbs[s.vertex_buffer];
            const uint8_t* data = h->table(h->vertex_data.offset) + vb.offset;
            // The palette with 16-bit entries: its count, then its bones.
            const uint16_t* entries = nullptr;
            if (s.has_palette && widened) {
                // The widened block starts with one byte offset per subset, counted from the start
                // of the block.
                const auto* offsets = static_cast<const uint32_t*>(widened);
                entries = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(widened) + offsets[i]);
            } else if (s.has_palette) {
                const uint64_t offset = (h->flags & 0x80000000u) ? s.palette_offset : 2ull * s.palette_offset;
                entries = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(m->palettes) + offset);
            }
            const bool skinned = ((vb.fvf >> 4) & 0x1F) == 0x1C && (vb.fvf & (1u << 9)) && entries;
            const gs_gmd_name_t& shader_name = m->shader_names[material_record(h, s.material).shader];
            const cgs_fx* set = gs::fx_get(*reinterpret_cast<const csl_hash*>(&shader_name));
            const cgs_vs* vs = set ? gs::vs_get(set->handle) : nullptr;
            const bool kind2 = vs && ((vs->flags >> 36) & 7) == 2;
            const uint32_t n = s.get_index_count(false);
            const uint16_t* idx = s.get_indices(h, false);
            if (uint64_t(idx - h->table<const uint16_t>(h->indices.offset)) + n > h->indices.count) continue;
            for (uint32_t k = 0; k < n; ++k) {
                const uint16_t index = u16_at(idx, 2ull * k);
                // 0xFFFF is a strip restart and names no vertex.
                if (index == 0xFFFF) continue;
                const uint64_t v = uint64_t(s.base_vertex) + index;
                // The stride test keeps the 12-byte position read inside one vertex.
                if (v >= vb.vertex_count || vb.stride < 12) continue;
                const uint8_t* vertex = data + v * vb.stride;
                float p[3];
                std::memcpy(p, vertex, 12);
                if (skinned && vb.stride >= 20) {
                    // Four weight bytes start at byte 12 and four palette indices at byte 16. The
                    // first zero weight ends the list, and an index at or beyond the palette's
                    // count is ignored.
                    for (uint32_t w = 0; w < 4 && vertex[12 + w]; ++w)
                        if (vertex[16 + w] < entries[0]) widen(entries[1 + vertex[16 + w]], p);
                } else if (kind2 && entries && vb.stride >= 16) {
                    if (vertex[15] < entries[0]) widen(entries[1 + vertex[15]], p);
                } else if (entries) {
                    if (entries[0]) widen(entries[1], p);
                } else {
                    widen(s.bone, p);
                }
            }
        }
        for (uint32_t b = 0; b < BM; ++b) {
            float* out = m->bone_boxes + 8ull * b;
            const float* bx = &box[6ull * b];
            if (bx[0] == FLT_MAX) {
                std::memset(out, 0, 32);
                continue;
            }
            float half[3];
            for (int c = 0; c < 3; ++c) {
                // The centre is the middle of the box and the half extent the distance from there
                // to the maximum: -1 to 5 gives centre 2 and half extent 3.
                out[c] = (bx[c] + bx[3 + c]) / 2;
                half[c] = bx[3 + c] - out[c];
                out[4 + c] = half[c];
            }
            out[3] = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
            out[7] = 1.0f;
        }
    }

    // A mesh without indices succeeds and has no index buffer. Otherwise the indices are put
    // together in a temporary array, which is freed once the device buffer was asked for, before
    // the result is tested.
    HRESULT initialize_ib()
    {
        if (!m->index_count) return 0;
        auto* data = static_cast<uint16_t*>(gs::alloc(uint64_t(m->index_count) * 2));
        if (!data) sl::check_failed(sl::check_kind::ASSERT, kMeshPath, 1671);
        // The check only reports, so the failure is handled here as well.
        if (!data) return E_FAIL;
        fill_index_data(data);
        char name[31];
        m->index_buffer = gs::ib_create(m->index_count, 513, flags & 0xF0000000u, data, m->name(name));
        gs::free(data);
        if (!m->index_buffer) {
            mesh_log(QEL_SL_TAG "%s() ib create failed '%s'\n", "qel::cgs_mesh::initialize_ib", m);
            return E_FAIL;
        }
        // The index buffer points back to its mesh as the vertex buffers do.
        m->index_buffer->reserved_0 = reinterpret_cast<uint64_t>(m);
        return 0;
    }

    // The index data: strips joined by restart indices in strip mode (list switch off),
    // else each subset's drawn indices back to back.
    void fill_index_data(uint16_t* out)
    {
        const auto* subsets = h->table<const gs_gmd_subset_t>(h->subsets.offset);
        // Runs in step with the sum in `initialize_subset_tbl`, so the output needs room for
        // `index_count` indices.
        uint64_t at = 0;
        for (uint32_t i = 0; i < h->subsets.count; ++i) {
            const draw_t d = draw_of(subsets[i]);
            std::memcpy(out + at, d.indices, uint64_t(d.count) * 2);
            at += d.count;
            // The restart index keeps Direct3D from joining this strip to the next one. With count
            // 10 and advance 11 it lands at place 10 of the subset, and the next subset starts at
            // 11.
            if (d.advance > d.count) out[at++] = 0xFFFF;
        }
    }

    // Fills a record per material from the file's base record and up to two extension records,
    // then creates the attribute resource and, when something calls for it, the animation record.
    // Fields that a file's version does not have yet are taken as 0.
    HRESULT initialize_material_tbl()
    {
        const uint32_t count = h->materials.count;
        m->material_count = uint16_t(count);
        const auto* attributes = h->table<const gs_gmd_attr_t>(h->attributes.offset);
        const auto* ex_table = h->table<const gs_gmd_material_ex_t>(h->material_ex.offset);
        const auto* ex2_table =
            h->version >= 0x20004 ? h->table<const gs_gmd_material_ex2_t>(h->material_ex2) : nullptr;
        // All-zero records stand in for materials beyond the extension tables, so the code below
        // reads the same fields in either case.
        static const gs_gmd_material_ex_t kNoExtension{};
        static const gs_gmd_material_ex2_t kNoExtension2{};
        for (uint32_t i = 0; i < count; ++i) {
            const gs_gmd_material_t& f = material_record(h, i);
            const gs_gmd_material_ex_t& ex = ex_table && i < h->material_ex.count ? ex_table[i] : kNoExtension;
            const gs_gmd_material_ex2_t& ex2 = ex2_table && i < h->material_ex.count ? ex2_table[i] : kNoExtension2;
            cgs_mesh::material_t& r = m->materials[i];
            // Attribute and animation start at null, so `finalize` passes over a material whose
            // resources were not created.
            std::memset(static_cast<void*>(&r), 0, sizeof r);
            r.value = uint16_t(f.value);
            r.shader = uint16_t(f.shader);
            r.first_subset = uint16_t(f.first_subset);
            r.mesh = m;
            r.subset_count = uint16_t(f.subset_count);
            r.value14 = uint16_t(f.value14);
            uint32_t mflags = h->version >= 0x10009 ? uint32_t(f.flags) : 0;
            r.a = f.a;
            r.b = f.b;
            r.c = h->version >= 0x1000E ? f.c : 0;
            for (int t = 0; t < 7; ++t) r.textures[t] = uint16_t(f.textures[t]);
            r.value3c = uint16_t(f.value3c);
            r.ex_value = h->version >= 0x3000C ? uint32_t(ex.value7c) : 0;
            // A value of 16 gives 0.5.
            r.c_scaled = h->version >= 0x1000E ? r.c / 32.0f : 0.0f;
            // The record takes the last four of the eight half floats; the first four become the
            // second row of factors in the animation key.
            for (int k = 0; k < 4; ++k) r.ex2[k] = h->version >= 0x20004 ? mm::half_to_float(ex2.values[4 + k]) : 0.0f;
            // The bucket number is twice this value plus a bit, and 8 is added for the upper half.
            // Only values 0 to 3 stay within the 16 lists of `initialize_material_buckets`.
            if (r.b > 3) return fail_line("has a material bucket beyond the 16");

            // The description: attribute record, parameters, extension vectors (0.0 lanes of
            // the first two become 1.0) and four scalars.
            alignas(16) uint8_t desc[160];
            // The 160 bytes are laid out as 16 of attribute record, 64 of parameters, 64 of
            // vectors from byte 80 and 16 of scalars from byte 144.
            std::memcpy(desc, &attributes[f.attribute], 16);
            std::memcpy(desc + 16, f.parameters, 64);
            float vectors[16];
            std::memcpy(vectors, ex.vectors, 64);
            bool not_one = false;
            for (int k = 0; k < 8; ++k) {
                // The zero is replaced before the test, so 0.0 counts as 1.0 and does not set the
                // mark. Any other value leads to flag bit 30 on the record.
                if (vectors[k] == 0.0f) vectors[k] = 1.0f;
                not_one = not_one || vectors[k] != 1.0f;
            }
            std::memcpy(desc + 80, vectors, 64);
            // The byte values are scaled to the range 0 to 1, 255 giving 1.0. The third scalar is
            // the last byte of the attribute record copied above.
            const float scalars[4] = {r.a / 255.0f, float(r.c), desc[15] / 255.0f,
                                      h->version >= 0x40002 ? float(ex.value78) : 0.0f};
            std::memcpy(desc + 144, scalars, 16);

            cgs_mesh_attribute_anim::key_t key{};
            // Collects what may animate the material. An older file leaves the key's word at 0 and
            // so gets no animation record.
            if (h->version >= 0x10009) {
                for (uint32_t j = 0; j < 3; ++j) {
                    const gs_gmd_u16* e = ex.channels + 8 * j;
                    float* ch = key.channels[j];
                    // Flag bits 3 to 5 tell how the eight 16-bit values of channels 0 to 2 are to
                    // be read: as integers when the bit is set, as half floats when it is clear.
                    if (mflags & (1u << (3 + j))) {
                        // A grid of 1 by 1 has nothing to step through. Its flag is cleared before
                        // the flags reach the record and the key, and the channel gets fixed
                        // values.
                        if (e[0] == 1 && e[1] == 1) {
                            mflags &= ~(1u << (3 + j));
                            ch[0] = 0;
                            ch[1] = 0;
                            ch[2] = 1.0f;
                            ch[3] = 0;
                            ch[7] = FLT_MAX;
                        } else {
                            // Example: 4, 2, 0, 7 give steps of 1/4 and 1/2, then 7 - 0 + 1 = 8
                            // entries starting at 0.
                            const float u = e[0], v = e[1];
                            const float values[8] = {1 / u, 1 / v, float(e[3]) - float(e[2]) + 1, float(e[2]), u, 1 / u,
                                                     mm::half_to_float(e[4]), FLT_MAX};
                            std::memcpy(ch, values, 32);
                        }
                    } else {
                        for (int k = 0; k < 8; ++k) ch[k] = mm::half_to_float(e[k]);
                        // Two bits per channel note a nonzero third or seventh value: bits 16 and
                        // 17 for channel 0, up to 20 and 21 for channel 2. Bits 22 and 23 below do
                        // the same for the two rows of factors.
                        if (e[2]) key.word |= 1u << (16 + 2 * j);
                        if (e[6]) key.word |= 1u << (17 + 2 * j);
                    }
                }
                for (int k = 0; k < 4; ++k) {
                    key.factors[0][k] = mm::half_to_float(ex.factors[k]);
                    key.factors[1][k] = h->version >= 0x20004 ? mm::half_to_float(ex2.values[k]) : 0.0f;
                }
                if (key.factors[0][0] != 0.0f) key.word |= 1u << 22;
                if (key.factors[1][0] != 0.0f) key.word |= 1u << 23;
                // The low flag bits are added after the channels were read, so a flag cleared for
                // a 1 by 1 grid does not count as animation.
                key.word |= mflags & 0xFFFF;
            }
            if (not_one) mflags |= 1u << 30;
            r.flags = mflags;
            // The resource is made from the finished description, and `finalize` releases it.
            r.attribute = cgs_mesh_attribute_resource::create(desc, flags);
            if (!r.attribute) return fail_line("has no material buffer");
            // A word of 0 means that no channel, factor or low flag is set, so the material needs
            // no animation record. The key is sealed by `make_key` only after its last field was
            // written.
            if (key.word) {
                key.make_key();
                r.animation = cgs_mesh_attribute_anim::create(&key);
            }
        }
        return 0;
    }

    // Copies the bones, then walks those that have a matrix and turns their push and pop bits into
    // a stack depth for each. `run` has checked before that there are no more matrices than bones.
    HRESULT initialize_bone_tbl()
    {
        const uint32_t B = h->bones.count, BM = h->bone_matrices.count;
        m->bone_count = uint16_t(B);
        m->bone_matrix_count = uint16_t(BM);
        uint32_t kind2 = 0;
        for (uint32_t i = 0; i < B; ++i) {
            const gs_gmd_bone_t& f = bone_record(h, i);
            cgs_mesh::bone_t& r = m->bones[i];
            std::memset(static_cast<void*>(&r), 0, sizeof r);
            r.index = uint16_t(f.index);
            r.child = uint16_t(f.child);
            r.sibling = uint16_t(f.sibling);
            r.value = uint16_t(f.value);
            std::memcpy(r.transform, f.transform, 48);
            // Adds 1 for each bone of kind 2; `get_info` reports the sum.
            kind2 += f.kind == 2;
        }
        m->kind2_count = uint16_t(kind2);
        int32_t depth = 0;
        for (uint32_t j = 0; j < BM; ++j) {
            const gs_gmd_bone_t& f = bone_record(h, j);
            if (m->bone_bounds) std::memcpy(m->bone_bounds + 8ull * j, f.bounds, 32);
            const uint32_t stack = f.stack;
            m->bone_kinds[j] = uint8_t(stack);
            const int32_t push = stack & 1, pop = (stack >> 1) & 1;
            // The low 10 bits hold the depth before this bone, the bits from 10 on hold 1 + push -
            // pop: 2 to push, 0 to pop, 1 for neither or both. Depth 3 with a push gives 3 + 2 *
            // 1024 = 2051.
            m->bones[j].kind = uint16_t((uint32_t(depth) & 0x3FF) | uint32_t(1 + push - pop) << 10);
            depth += push - pop;
            // The depth has to fit its 10-bit field. After the report it is clamped, so that the
            // next bones do not spill into the bits above.
            if (depth > 1023 || depth < 0) {
                sl::check_failed(sl::check_kind::ASSERT, kMeshImplementPath, 1084);
                depth = std::clamp(depth, 0, 1023);
            }
        }
        // Bones without a matrix get depth 0 and the neutral step.
        for (uint32_t i = BM; i < B; ++i) m->bones[i].kind = 1u << 10;
        return 0;
    }

    // Parents from the child and sibling links (always above their bone), then depths.
    void initialize_bone_hierarchy()
    {
        const uint32_t B = h->bones.count;
        for (uint32_t i = 0; i < B; ++i) {
            // 0xFFFF marks a bone without a parent; such a bone keeps depth 0.
            m->bones[i].parent = 0xFFFF;
            m->bones[i].depth = 0;
        }
        // Each walk stops at the end mark, at a link outside the table and at one that does not
        // point above bone i. A parent's index is therefore below that of its child.
        for (uint32_t i = 0; i < B; ++i)
            for (uint32_t c = m->bones[i].child; c != 0xFFFF && c < B && c > i; c = m->bones[c].sibling)
                m->bones[c].parent = uint16_t(i);
        // One forward pass is enough: the parent has the lower index, so its depth is final when
        // the child reads it.
        for (uint32_t i = 0; i < B; ++i)
            if (m->bones[i].parent != 0xFFFF) m->bones[i].depth = uint16_t(m->bones[m->bones[i].parent].depth + 1);
    }

    // The file's palettes, widened to 16 bits unless the file's are already.
    void copy_palettes()
    {
        if (!h->palettes.count) return;
        const uint8_t* p = h->table(h->palettes.offset);
        // With this flag the count is in bytes and the data already has 16-bit entries. Without it
        // the count is in entries, and the bytes 2, 5, 9 become three 16-bit values; `build` has
        // reserved twice the count for that.
        if (h->flags & 0x80000000u) std::memcpy(m->palettes, p, h->palettes.count);
        else
            for (uint32_t i = 0; i < h->palettes.count; ++i) m->palettes[i] = p[i];
    }

    void copy_bone_matrices()
    {
        if (h->palettes.count && h->bone_matrices.count)
            std::memcpy(m->bone_matrices, h->table(h->bone_matrices.offset), 64ull * h->bone_matrices.count);
    }

    void copy_matrix_lists()
    {
        if (h->matrix_lists.count) std::memcpy(m->matrix_lists, h->table(h->matrix_lists.offset), h->matrix_lists.count);
    }

    void initialize_matrix_tbl(bool skeleton)
    {
        const uint32_t T = h->matrix_tables.count;
        m->matrix_table_count = uint16_t(T);
        const auto* tables = h->table<const gs_gmd_matrix_tbl_t>(h->matrix_tables.offset);
        // The record array is part of the layout only for a full mesh with this flag. For a
        // skeleton its offset would be 0, the start of the block.
        auto* records = (flags & MESH_MATRIX_RECORDS) && !skeleton ? at<uint32_t>(block, layout->matrix_records) : nullptr;
        for (uint32_t i = 0; i < T; ++i) {
            const gs_gmd_matrix_tbl_t& f = tables[i];
            cgs_mesh::matrix_tbl_t& r = m->matrix_tables[i];
            std::memset(static_cast<void*>(&r), 0, sizeof r);
            r.value = uint16_t(f.value);
            r.bone = uint16_t(f.bone);
            set_mesh_ref(&r.mesh, m);
            // The file's list offset is in bytes within the matrix lists. Only the address is
            // needed here, so the lists may be copied in later.
            if (!skeleton && m->matrix_lists) sl::relative_ptr_set(&r.list, m->matrix_lists + f.list);
            uint32_t values[4] = {};
            // The values come from the bone that the table names; an older file or a bone out of
            // range leaves four zeros.
            if (h->version >= 0x1000C && r.bone < h->bones.count)
                std::memcpy(values, bone_record(h, r.bone).values, 16);
            // The field `record` has two meanings: with the records it is a relative reference to
            // four values, without them it is the first value itself. Readers have to look at the
            // mesh's flags.
            if (records) {
                std::memcpy(records + 4ull * i, values, 16);
                sl::relative_ptr_set(&r.record, records + 4ull * i);
            } else {
                r.record = int32_t(values[0]);
            }
            float in[12];
            std::memcpy(in, f.bounds, 48);
            if (h->version >= 0x30002) read_bounds(in, h->version, r.sphere, r.half_extents, r.orientation);
            else {
                // Unlike `read_bounds`, the older layout takes the radius here from the file, as
                // the fourth float of the sphere, and does not compute it.
                std::memcpy(r.sphere, in + 4, 16);
                std::memcpy(r.half_extents, in + 8, 16);
                const float identity[4] = {0, 0, 0, 1};
                std::memcpy(r.orientation, identity, 16);
            }
        }
        // Here the field points into the mesh's own block, so `finalize` must not free it
        // separately and tests the same flag.
        if (records) m->palette_block = records;
    }

    HRESULT initialize_bone_names()
    {
        if (flags & MESH_NO_BONE_NAMES) return 0;
        if (h->bone_names.count != h->bones.count) sl::check_failed(sl::check_kind::ASSERT, kMeshPath, 2303);
        const uint8_t* names = h->table(h->bone_names.offset);
        // The file refers to names by index; they are gathered in bone order, so that a position
        // in the list is a bone index.
        std::vector<csl_hash> gathered(h->bones.count);
        for (uint32_t i = 0; i < h->bones.count; ++i)
            std::memcpy(static_cast<void*>(&gathered[i]), names + 32ull * bone_record(h, i).name, 32);
        m->bone_names = cgs_name_list::create(gathered.data(), h->bones.count);
        if (!m->bone_names) return E_FAIL;
        // When every bone has a matrix, one list serves for both and the two pointers are equal.
        // `finalize` compares them so as to release it once. Otherwise the second list holds the
        // first names only, one per matrix.
        m->matrix_names = m->bone_matrix_count == m->bone_count
                              ? m->bone_names
                              : cgs_name_list::create(gathered.data(), m->bone_matrix_count);
        return m->matrix_names ? 0 : E_FAIL;
    }

    // Sorts the material indices into 16 lists and writes them behind the 16 headers, one list
    // after the other. It reads the finished material records, so it comes after
    // `initialize_material_tbl`.
    void initialize_material_buckets()
    {
        std::vector<uint16_t> lists[16];
        for (uint32_t i = 0; i < m->material_count; ++i) {
            const cgs_mesh::material_t& r = m->materials[i];
            const uint32_t x = (flags & MESH_BUCKET_VALUE_A) ? r.a != 0 : (r.flags >> 27) & 1;
            // Value 2 with the extra bit set gives list 5; the header bytes below take it apart
            // again into 2, 1 and half 0.
            uint32_t k = uint32_t(r.b) * 2 | x;
            // With this flag a material is in one list, in the lower or upper half by its flag bit
            // 26. Without it the material is in the lower half and, if `c` is not 0, in the upper
            // half too, which is why the layout reserves two entries each.
            if (flags & MESH_BUCKET_FLAG26) {
                if (r.flags & (1u << 26)) k += 8;
                lists[k].push_back(uint16_t(i));
            } else {
                lists[k].push_back(uint16_t(i));
                if (r.c) lists[k + 8].push_back(uint16_t(i));
            }
        }
        uint8_t* headers = m->buckets;
        auto* entries = reinterpret_cast<uint16_t*>(headers + 256);
        for (uint32_t k = 0; k < 16; ++k) {
            uint8_t* hdr = headers + 16 * k;
            const uint32_t n = uint32_t(lists[k].size());
            // A header holds the count at byte 0, the reference to the entries at 4, the reference
            // to the mesh at 8 and the parts of the list number from 12.
            std::memcpy(hdr, &n, 4);
            // An empty list refers to the place where the next one starts, so the count has to be
            // looked at first.
            sl::relative_ptr_set(reinterpret_cast<int32_t*>(hdr + 4), entries);
            set_mesh_ref(reinterpret_cast<int32_t*>(hdr + 8), m);
            hdr[12] = uint8_t((k >> 1) & 3);
            hdr[13] = uint8_t(k & 1);
            hdr[14] = uint8_t(k >> 3);
            hdr[15] = uint8_t(k >> 3);
            if (n) std::memcpy(entries, lists[k].data(), 2ull * n);
            entries += n;
        }
    }

    // The bone-matrix constant buffer of the matrix-resource block: slot count and slots,
    // then the first three columns of every bone matrix.
    HRESULT matrix_cb()
    {
        const uint32_t n = resource->count;
        // In the resource's data the header follows 8 bytes for each of its `count` entries. It
        // has 8 bytes that receive the buffer pointer, the 16-bit slot count at byte 8 and the
        // bone of each slot from byte 10.
        auto* slot_header = static_cast<uint8_t*>(static_cast<void*>(m->palettes)) + 8ull * n;
        uint16_t slots;
        std::memcpy(&slots, slot_header + 8, 2);
        const uint32_t BM = h->bone_matrices.count;
        if (slots > kMaxSlots || BM > kMaxSlots) return fail_line("has more than 511 bone slots or matrices");
        m->cb_slot = slot_header;
        // The image is zeroed, so slots beyond the count read as bone 0. The slot part has a fixed
        // size, which puts the matrices at byte 2048 whatever the count.
        std::vector<uint8_t> image(2048 + 48ull * BM, 0);
        const uint32_t count = slots;
        std::memcpy(image.data(), &count, 4);
        for (uint32_t i = 0; i < slots; ++i) {
            uint16_t bone;
            std::memcpy(&bone, slot_header + 10 + 2 * i, 2);
            const uint32_t b = bone;
            std::memcpy(image.data() + 4 + 4 * i, &b, 4);
        }
        for (uint32_t j = 0; j < BM; ++j) {
            float matrix[16], rows[12];
            bone_matrix(h, j, matrix);
            // Stores the matrix transposed and without its fourth column, 12 floats in place of
            // 16. The translation in elements 12 to 14 ends up as the last value of each row.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) rows[4 * r + c] = matrix[4 * c + r];
            std::memcpy(image.data() + 2048 + 48ull * j, rows, 48);
        }
        cgs_cb* cb = gs::cb_create(image.size(), 1056, flags & 0xF0000000u, image.data(), nullptr);
        // Written even when the creation failed: `finalize` reads the pointer from here and must
        // find null, not the bytes that were copied in from the resource.
        std::memcpy(slot_header, &cb, sizeof cb);
        return cb ? 0 : fail_line("has no bone-matrix buffer");
    }

    // The order matters: each step uses what the earlier ones have stored in the mesh. The arrays
    // are pointed into the block before the first step that fills them.
    HRESULT run()
    {
        const bool skeleton = (flags & MESH_SKELETON) != 0;
        const bool wide = (h->flags & 0x80000000u) != 0;
        m->values = at<uint16_t>(block, layout->values);
        m->value_count = uint16_t(h->values16.count);
        if (h->values16.count) std::memcpy(m->values, h->table(h->values16.offset), 2ull * h->values16.count);
        m->bones = at<cgs_mesh::bone_t>(block, layout->bones);
        m->matrix_tables = at<cgs_mesh::matrix_tbl_t>(block, layout->matrix_tables);
        m->bone_kinds = at<uint8_t>(block, layout->bone_kinds);
        m->bone_bounds = (flags & MESH_NO_BONE_BOUNDS) ? nullptr : at<float>(block, layout->bone_bounds);
        // The bone step indexes the bone records by matrix, so more matrices than bones would lead
        // it past their end.
        if (h->bone_matrices.count > h->bones.count) return fail_line("has more bone matrices than bones");
        // A skeleton ends here. The pointers to the drawing tables are not set, and `finalize` and
        // the queries test them for null.
        if (skeleton) {
            m->bone_matrices = at<float>(block, layout->bone_matrices);
            initialize_bone_tbl();
            initialize_matrix_tbl(true);
            copy_bone_matrices();
            initialize_bone_hierarchy();
            return initialize_bone_names();
        }
        m->vertex_buffers = at<cgs_vb*>(block, layout->vbs);
        m->shaders = at<uint64_t>(block, layout->shaders);
        m->textures = at<uint32_t>(block, layout->textures);
        m->shader_objects = at<uint8_t>(block, layout->shader_objects);
        m->subsets = at<cgs_mesh::subset_t>(block, layout->subsets);
        m->palettes = at<uint16_t>(block, layout->palettes);
        m->materials = at<cgs_mesh::material_t>(block, layout->materials);
        m->matrix_lists = at<uint8_t>(block, layout->matrix_lists);
        m->texture_names = at<gs_gmd_name_t>(block, layout->texture_names);
        m->shader_names = at<gs_gmd_name_t>(block, layout->shader_names);
        m->buckets = at<uint8_t>(block, layout->buckets);
        if (h->palettes.count) m->bone_matrices = at<float>(block, layout->bone_matrices);
        if (layout->bone_boxes) m->bone_boxes = at<float>(block, layout->bone_boxes);
        // With a resource the palettes come ready laid out from it, and `copy_palettes` is left
        // out below so that it does not overwrite them.
        if (flags & MESH_MATRIX_RESOURCE) {
            std::memcpy(m->palettes, resource->data, resource->size);
            m->palette_size = uint16_t(std::min<uint32_t>(resource->size, 0xFFFF));
            if (matrix_cb() < 0) return E_FAIL;
        } else {
            const uint64_t copy = wide ? h->palettes.count : 2ull * h->palettes.count;
            if (copy > 0xFFFF) sl::check_failed(sl::check_kind::ASSERT, kMeshPath, 763);
            m->palette_size = uint16_t(copy);
        }
        // Shaders go before vertex buffers, because a conversion looks up its target formats by
        // the shader names in the mesh.
        if (initialize_shader_tbl() < 0 || initialize_vb_tbl() < 0) return E_FAIL;
        initialize_texture_tbl();
        // The palettes and matrices are in place before the subset step, which may read the
        // palettes through the mesh.
        if (!(flags & MESH_MATRIX_RESOURCE)) copy_palettes();
        copy_bone_matrices();
        // The subset step sets the index count that the index buffer is created with.
        if (initialize_subset_tbl() < 0 || initialize_ib() < 0 || initialize_material_tbl() < 0) return E_FAIL;
        initialize_bone_tbl();
        initialize_matrix_tbl(false);
        copy_matrix_lists();
        initialize_bone_hierarchy();
        if (initialize_bone_names() < 0) return E_FAIL;
        initialize_material_buckets();
        // The mesh keeps the widened palettes (with flag 11 the field holds the table records).
        if ((flags & MESH_MATRIX_RESOURCE) && !(flags & MESH_MATRIX_RECORDS)) {
            // Ownership of the widened palettes passes to the mesh, which frees them in
            // `finalize`. The resource's pointer is cleared, so that the caller's release does not
            // find the block any more.
            m->palette_block = resource->palette_block;
            const_cast<cgs_gmd_header::matrix_resource_info_t*>(resource)->palette_block = nullptr;
        }
        return 0;
    }
};

}  // namespace

// Allocates one zeroed block, fills it through the builder and enters the mesh into the
// statistics, even when a step failed. The caller gets the failure code and still has a mesh that
// `finalize` can take apart.
HRESULT cgs_mesh::build(cgs_mesh* mesh, cgs_gmd_header* header, const void* resource_record, uint32_t flags,
                        const char* folder)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return E_FAIL;
    const auto* resource = static_cast<const cgs_gmd_header::matrix_resource_info_t*>(resource_record);
    // The first hook runs before anything is allocated and sees the flags as they were passed in.
    if (s->hooks[0]) s->hooks[0](mesh, header, flags);
    // The caller does not look at the outcome of the layout step, so a layout without data is
    // caught here, before its size is used.
    if ((flags & MESH_MATRIX_RESOURCE) && (!resource || !resource->data)) {
        char name[31];
        sl::print(QEL_SL_TAG "%s() '%s' has no bone-matrix layout\n", "qel::cgs_mesh::build", mesh->name(name));
        return E_FAIL;
    }
    // Dropped before the flags are stored, so that the size, the layout and the steps work from
    // the same set.
    if ((flags & MESH_BONE_BOXES) && !header->palettes.count) flags &= ~MESH_BONE_BOXES;
    mesh->flags = flags;

    const uint64_t size = compute_size(header, (flags & MESH_MATRIX_RESOURCE) ? resource : nullptr, flags);
    // The 64-byte alignment of the block makes the layout's offsets true line boundaries. A size
    // of 0 is treated like a failed allocation.
    uint8_t* block = size ? static_cast<uint8_t*>(s->active_allocator->allocate(uint32_t(size), 64)) : nullptr;
    if (!block) return E_FAIL;
    // Zero entries are what `finalize` takes for not filled, so a build that stops halfway depends
    // on this.
    std::memset(block, 0, size);
    mesh->block = block;
    // Bits 20 to 23 of the flags count 128-byte units behind the object: 3 clears 384 bytes. The
    // mesh must have been allocated with that much room after it.
    std::memset(reinterpret_cast<uint8_t*>(mesh) + sizeof(cgs_mesh), 0, 128ull * ((flags >> 20) & 15));

    // The room for palettes is the resource's size, the plain byte count of a file with 16-bit
    // entries, or twice the count when bytes are widened.
    block_layout layout(header, (flags & MESH_MATRIX_RESOURCE) ? resource->size
                                : (header->flags & 0x80000000u) ? header->palettes.count
                                                                 : 2ull * header->palettes.count,
                        flags);
    builder b{mesh, header, resource, flags, folder ? folder : "", block, &layout};
    HRESULT hr = b.run();

    // Memory and statistics, also for a failed build (finalize takes them out again).
    uint64_t gpu = 0;
    // The low 24 bits hold the block plus 32 bytes for each buffer record; the top 8 bits belong
    // to something else and are kept. `finalize` takes a nonzero size as the sign that this mesh
    // was counted.
    mesh->memory = (mesh->memory & 0xFF000000u) |
                   (uint32_t(size + 32ull * mesh->vertex_buffer_count + (mesh->index_buffer ? 32 : 0)) & 0xFFFFFF);
    // Buffers that were not created are passed over, so a failed build counts just what exists.
    for (uint32_t i = 0; mesh->vertex_buffers && i < mesh->vertex_buffer_count; ++i)
        if (mesh->vertex_buffers[i]) gpu += gs::buffer_byte_size(mesh->vertex_buffers[i]);
    if (mesh->index_buffer) gpu += gs::buffer_byte_size(mesh->index_buffer);
    mesh->gpu_memory = uint32_t(gpu);
    if (gs::stats_bucket_t* st = mesh_stats(flags)) {
        __atomic_add_fetch(&st->objects, 1, __ATOMIC_ACQ_REL);
        __atomic_add_fetch(&st->record_bytes, int32_t(mesh->memory & 0xFFFFFF), __ATOMIC_ACQ_REL);
        __atomic_add_fetch(&st->device_bytes, int64_t(gpu), __ATOMIC_ACQ_REL);
    }
    // Catches a layout that no longer matches the size that was allocated for it.
    if (layout.total != size) sl::check_failed(sl::check_kind::ASSERT, kMeshPath, 1046);

    read_bounds(header->bounds, header->version, mesh->sphere, mesh->half_extents, mesh->orientation);
    std::memcpy(mesh->parameters, header->parameters, 16);
    // The closing hook runs only for a mesh that was built completely, when its bounds and
    // parameters are set too.
    if (hr >= 0 && s->hooks[2]) s->hooks[2](mesh, header, flags);
    return hr;
}

// Works on a complete mesh, a skeleton and a failed build alike: each array is tested for null and
// each entry before it is released. Released entries are cleared, so that a second call does not
// release them again.
void cgs_mesh::finalize(cgs_mesh* mesh)
{
    gs::shared_state* s = gs::current_state();
    mesh->lock.lock();
    // The hook comes first, while the mesh still has its contents.
    if (s && s->hooks[1]) s->hooks[1](mesh, nullptr, 0);
    if ((mesh->flags & MESH_ASYNC) && mesh->async_resource) {
        // The pointer is swapped out atomically before the delete, so another thread that loads it
        // afterwards gets null.
        delete static_cast<cgs_async_resource_mesh*>(
            __atomic_exchange_n(&mesh->async_resource, nullptr, __ATOMIC_ACQ_REL));
    }
    for (uint32_t i = 0; mesh->textures && i < mesh->texture_count; ++i) {
        // 0 is an empty slot and 0xFFFFFFFF one that was not loaded yet; neither holds a
        // reference.
        if (mesh->textures[i] != 0 && mesh->textures[i] != 0xFFFFFFFFu) gs::tex_release(mesh->textures[i]);
        mesh->textures[i] = 0;
    }
    for (uint32_t i = 0; mesh->shaders && i < mesh->shader_count; ++i) {
        if (mesh->shaders[i]) gs::fx_release(mesh->shaders[i]);
        mesh->shaders[i] = 0;
    }
    for (uint32_t i = 0; mesh->materials && i < mesh->material_count; ++i) {
        material_t& r = mesh->materials[i];
        if (r.attribute) cgs_mesh_attribute_resource::release(r.attribute);
        if (r.animation) cgs_mesh_attribute_anim::release(r.animation);
        r.attribute = nullptr;
        r.animation = nullptr;
    }
    // Both pointers may name the same list, which must be released once only.
    if (mesh->matrix_names && mesh->matrix_names != mesh->bone_names) cgs_name_list::release(mesh->matrix_names);
    if (mesh->bone_names) cgs_name_list::release(mesh->bone_names);
    mesh->matrix_names = nullptr;
    mesh->bone_names = nullptr;
    if (mesh->index_buffer) cgs_ib::release(mesh->index_buffer);
    mesh->index_buffer = nullptr;
    for (uint32_t i = 0; mesh->vertex_buffers && i < mesh->vertex_buffer_count; ++i) {
        if (mesh->vertex_buffers[i]) cgs_vb::release(mesh->vertex_buffers[i]);
        mesh->vertex_buffers[i] = nullptr;
    }
    if (mesh->cb_slot) {
        // The pointer is kept as bytes inside the palette data, hence the copy out and, after the
        // release, the zeroing in place.
        cgs_cb* cb;
        std::memcpy(&cb, mesh->cb_slot, sizeof cb);
        if (cb) cgs_cb::release(cb);
        std::memset(mesh->cb_slot, 0, sizeof cb);
    }
    // With the table records the field points into the mesh's block; otherwise it is an allocation
    // of its own, taken over from the resource.
    if (!(mesh->flags & MESH_MATRIX_RECORDS)) {
        gs::free(mesh->palette_block);
        mesh->palette_block = nullptr;
    }
    // Takes out exactly what `build` added. Clearing the size afterwards keeps a second call from
    // subtracting again.
    if (mesh->memory & 0xFFFFFF) {
        if (gs::stats_bucket_t* st = mesh_stats(mesh->flags)) {
            __atomic_sub_fetch(&st->objects, 1, __ATOMIC_ACQ_REL);
            __atomic_sub_fetch(&st->record_bytes, int32_t(mesh->memory & 0xFFFFFF), __ATOMIC_ACQ_REL);
            __atomic_sub_fetch(&st->device_bytes, int64_t(mesh->gpu_memory), __ATOMIC_ACQ_REL);
        }
        mesh->memory &= 0xFF000000u;
        mesh->gpu_memory = 0;
    }
    mesh->lock.unlock();
}

// Prepares the file in the buffer and builds the mesh from it. The header in the buffer may be
// changed by the merge, so the buffer is not a pristine copy of the file afterwards.
HRESULT cgs_mesh::initialize_from_buffer(cgs_mesh* mesh, cgs_gmd_buffer* buffer, uint32_t flags)
{
    cgs_gmd_header* h = buffer ? buffer->header() : nullptr;
    if (!h || buffer->initialize() < 0) return E_FAIL;
    cgs_gmd_header::matrix_resource_info_t resource{};
    // A file without subsets has nothing to draw and becomes a skeleton. Merging and the resource
    // layout are switched off with it.
    if (h->subsets.count == 0) {
        flags |= MESH_SKELETON;
        flags &= ~(MESH_MERGE | MESH_MATRIX_RESOURCE);
    }
    // The merge has to come before the resource layout, whose palettes are stored per subset.
    if (flags & MESH_MERGE) h->merge_subsets();
    if (flags & MESH_MATRIX_RESOURCE) h->create_matrix_resource_info(&resource);
    const HRESULT hr = build(mesh, h, &resource, flags, nullptr);
    // Released on success and failure alike. Palettes that the mesh took over are no longer in the
    // resource at this point.
    resource.release();
    return hr;
}

// ---- queries and edits ----

void cgs_mesh::get_info(const cgs_mesh* mesh, info_t* out)
{
    out->id = mesh->id;
    out->flags = mesh->flags;
    out->bones = mesh->bone_count;
    out->values = mesh->value_count;
    out->matrix_tables = mesh->matrix_table_count;
    out->bone_matrices = mesh->bone_matrix_count;
    out->materials = mesh->material_count;
    out->subsets = mesh->subset_count;
    // Three 10-bit counts, then bit 30 when no asynchronous load is pending; bit 31 is kept from
    // the caller, who must have set the word before. With 2 bones of kind 2, 3 textures and 1
    // shader the result is 0x40100C02 if bit 31 was clear.
    out->counts = (out->counts & 0x80000000u) | (mesh->kind2_count & 0x3FFu) | (mesh->texture_count & 0x3FFu) << 10 |
                  (mesh->shader_count & 0x3FFu) << 20 | (mesh->async_pending ? 0u : 1u << 30);
    // The vertex buffer count has the low 8 bits and the 24-bit memory size lies above it.
    out->memory = (mesh->vertex_buffer_count & 0xFFu) | (mesh->memory & 0xFFFFFF) << 8;
    out->gpu_memory = mesh->async_pending ? 0 : mesh->gpu_memory;
    std::memcpy(out->key, mesh->key, 32);
}

HRESULT cgs_mesh::make_bone_mask(const cgs_mesh* mesh, uint32_t* mask, uint32_t mask_bytes, const char* const* names,
                                 uint32_t name_count, bool invert)
{
    // Rounded up to whole words: 33 matrices need 2 words, so the caller's mask must have at least
    // 8 bytes.
    const uint32_t words = (mesh->bone_matrix_count + 31u) / 32;
    if (mask_bytes < 4 * words) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kMeshPath, 2507);
        return E_FAIL;
    }
    // Whole words are filled, so an inverted mask also has the bits behind the last matrix set.
    std::fill(mask, mask + words, invert ? 0xFFFFFFFFu : 0u);
    for (uint32_t i = 0; i < name_count; ++i) {
        csl_hash key;
        csl_hash::set_const(&key, names[i]);
        const int32_t bone = cgs_name_list::find(mesh->matrix_names, &key);
        // A name the mesh does not have is passed over without an error, so one list of names can
        // serve different meshes.
        if (bone < 0 || uint32_t(bone) >= mesh->bone_matrix_count) continue;
        // Bone 37 is bit 5 of word 1. The named bones are the cleared ones in an inverted mask and
        // the set ones otherwise.
        if (invert) mask[bone / 32] &= ~(1u << (bone % 32));
        else mask[bone / 32] |= 1u << (bone % 32);
    }
    return 0;
}

// Gives the index range of a bone and everything below it, which is contiguous because of the
// order in which bones are stored. Both results are 0 when the mesh has no names or the name is
// unknown.
HRESULT cgs_mesh::get_bone_range(const cgs_mesh* mesh, uint32_t* first, uint32_t* count, const char* name)
{
    if (!first || !count) {
        sl::check_failed(sl::check_kind::ASSERT, kMeshPath, 2519);
        return E_FAIL;
    }
    *first = 0;
    *count = 0;
    if (!mesh->bone_names) return E_FAIL;
    csl_hash key;
    csl_hash::set_const(&key, name);
    const int32_t bone = cgs_name_list::find(mesh->bone_names, &key);
    if (bone < 0) return E_FAIL;
    const bone_t* b = mesh->bones;
    *first = uint32_t(bone);
    // The subtree ends where the next sibling begins: bone 4 with sibling 9 covers 4 to 8, a count
    // of 5.
    if (b[bone].sibling != 0xFFFF && b[bone].sibling > bone && b[bone].sibling < mesh->bone_count) {
        *count = b[bone].sibling - uint32_t(bone);
        return 0;
    }
    // The last bone of the subtree (bones are stored parent first, children in order): from the
    // first child along the next siblings to the last one, then down to its first child, and so
    // on. Every step goes to a higher index, so the walk ends.
    uint32_t last = uint32_t(bone);
    // Example: bone 2 has no sibling and child 3, bone 3 has sibling 5, and bone 5 has child 6.
    // The walk visits 3, 5 and 6, so the range is 2 to 6 and the count 5.
    for (uint32_t next = b[bone].child; next != 0xFFFF && next > last && next < mesh->bone_count;) {
        last = next;
        next = b[next].sibling != 0xFFFF ? b[next].sibling : b[next].child;
    }
    *count = last - uint32_t(bone) + 1;
    // Answers 1, still a success code, when the range ends exactly at the last bone matrix.
    return *first + *count == mesh->bone_matrix_count ? 1 : 0;
}

// The block starts with a byte offset per subset; at that offset lie the entry count and then the
// bones. Null comes back when the field holds the table records instead. The pointer stays valid
// until `finalize` frees the block.
const uint16_t* cgs_mesh::get_subset_palette(const cgs_mesh* mesh, uint32_t subset)
{
    if (!mesh->palette_block || subset >= mesh->subset_count || (mesh->flags & MESH_MATRIX_RECORDS)) return nullptr;
    const auto* offsets = static_cast<const uint32_t*>(mesh->palette_block);
    return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(mesh->palette_block) + offsets[subset]);
}

void cgs_mesh::set_release_callback(cgs_mesh* mesh, release_callback_t function) { mesh->release_callback = function; }

void cgs_mesh::reset_textures(cgs_mesh* mesh, int32_t slot)
{
    if (!mesh->textures) return;
    const uint32_t first = slot < 0 ? 0 : uint32_t(slot);
    // A negative slot means the whole table. A slot beyond the table gives an empty range: slot 7
    // of 4 ends at 4, and the loop does not run.
    const uint32_t end = slot < 0 ? mesh->texture_count : std::min<uint32_t>(first + 1, mesh->texture_count);
    for (uint32_t i = first; i < end; ++i) {
        // Empty slots stay empty, and slots that already show the default keep the reference they
        // have.
        if (mesh->textures[i] == 0 || mesh->textures[i] == kDefaultTexture) continue;
        gs::tex_release(mesh->textures[i]);
        gs::tex_add_ref(kDefaultTexture);
        mesh->textures[i] = kDefaultTexture;
    }
}

namespace {
// The handle must name a live texture and the slot must exist. `line` only tells the report which
// caller failed.
bool texture_slot_ok(const cgs_mesh* mesh, uint32_t slot, uint32_t handle, int line)
{
    if (slot < mesh->texture_count && mesh->textures && gs::tex_get(handle)) return true;
    sl::check_failed(sl::check_kind::ASSERT, kMeshPath, line);
    return false;
}
}  // namespace

void cgs_mesh::set_texture(cgs_mesh* mesh, uint32_t slot, uint32_t handle)
{
    // The same handle returns early: releasing first could drop the last reference to the very
    // texture that is to be kept.
    if (!texture_slot_ok(mesh, slot, handle, 2420) || mesh->textures[slot] == handle) return;
    const uint32_t old = mesh->textures[slot];
    if (old && old != 0xFFFFFFFFu) gs::tex_release(old);
    // The slot takes a reference of its own; the caller keeps his and has to release it himself.
    gs::tex_add_ref(handle);
    mesh->textures[slot] = handle;
}

// Unlike `set_texture` this takes over the caller's reference and adds none, so the caller must
// not release the handle afterwards. With the same handle the slot's old reference is dropped and
// the caller's takes its place.
void cgs_mesh::attach_texture(cgs_mesh* mesh, uint32_t slot, uint32_t handle)
{
    if (!texture_slot_ok(mesh, slot, handle, 2433)) return;
    const uint32_t old = mesh->textures[slot];
    if (old && old != 0xFFFFFFFFu) gs::tex_release(old);
    mesh->textures[slot] = handle;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
