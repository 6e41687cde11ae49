// System shaders, the shared primitive buffers and the primitive draw of debug points and
// spheres.
#include <cmath>
#include <cstring>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_primitive.h"
#include "gs/qel_gs_shader.h"
#include "mm/qel_mm.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_lz.h"

namespace qel {
namespace gs {

// The bound is the count that the create and release loops use. An extra name fails to compile,
// while a name too few leaves a null pointer at the end without any error.
const char* const kSystemVsNames[kSystemVsCount] = {
    "sys_2d",   "sys_2d0",   "sys_2d2", "sys_2d_specular", "sys_2d_specular2", "sys_2d_no_color", "sys_2d0_no_color",
    "sys_nvtx", "sys_dvtx",  "sys_dvtx0", "sys_dvtx2",      "sys_dsvtx",        "sys_dsvtx2",      "sys_vtx",
    "sys_vtx0", "sys_nvtx0", "sys_ndvtx", "sys_ndvtx0",     "sys_simple_skin",  "sys_simple_stitch", "sys_wivtx",
    "sys_nvtx0_pass_through",
};

const char* const kSystemPsNames[kSystemPsCount] = {
    "sys_modulatealpha", "sys_modulatealpha_point", "sys_diffuse", "sys_material_diffuse", "sys_decal",
    "sys_decal_point", "sys_modulatealpha_specular", "sys_compositealpha", "sys_compositealpha_specular",
    "sys_diffuse_zb", "sys_none", "sys_depth_resolve", "sys_depth_to_depth", "sys_depth_to_depth_max_x2",
    "sys_depth_to_depth_max_x3", "sys_depth_to_depth_max_x4", "sys_depth_to_depth_min_x2",
    "sys_depth_to_depth_min_x3", "sys_depth_to_depth_min_x4", "sys_modulatealpha_repeat",
    "sys_modulatealpha_point_repeat", "sys_axis_color", "sys_depth_to_color",
};

namespace {

constexpr const char* kShaderPath = "sdk/qel_lib4/source/gs/qel_gs_shader";
// Upper limit for one unpacked blob: expand() hands it to the unpacker as the size of the
// destination.
constexpr uint32_t kWorkSize = 32 * 1024;
// Segments around the full circle for tessellation levels 0, 1 and 2, so level 0 is the finest
// mesh. sphere_strip() puts its equator at ring n / 4, so each count has to be a multiple of 4.
constexpr uint32_t kSphereSegments[3] = {24, 16, 8};

// A blob as its container: expanded into the work buffer when it is "SLLZ"-packed.
bool expand(const system_blob_t& blob, std::vector<uint8_t>& work, const void** data, uint64_t* size)
{
    // The header check decides between the two forms. For a packed blob the result points into
    // work and holds only until the next call that reuses the vector; a plain blob is passed
    // through without a copy.
    if (sl::lz_get_header(blob.data, blob.size)) {
        work.resize(kWorkSize);
        const int32_t n = sl::lz_uncompress_to(work.data(), kWorkSize, blob.data, blob.size);
        if (n < 0) return false;
        // A result of 0 is not a failure: the size is then taken from the blob's header. Only
        // negative results reject the blob.
        const sl::lz_header_t* h = sl::lz_get_header(blob.data, blob.size);
        *data = work.data();
        *size = n > 0 ? uint64_t(n) : h->uncompressed_size();
        return true;
    }
    *data = blob.data;
    *size = blob.size;
    return true;
}

}  // namespace

// Creates the vertex shaders, then the pixel shaders, then the programs from first_program on.
// Program slots below first_program are left as they are. A failure does not stop the loops: the
// rest is still created and the result is false.
bool system_shaders_create(uint32_t first_program)
{
    shared_state* s = current_state();
    if (!s) return false;
    // One buffer serves every blob in turn, so each create call has to be done with the unpacked
    // bytes before the next expand() overwrites them.
    std::vector<uint8_t> work;
    bool ok = true;
    const void* data = nullptr;
    uint64_t size = 0;
    for (uint32_t i = 0; i < kSystemVsCount; ++i) {
        const system_blob_t& b = system_vs_blobs()[i];
        const uint32_t handle = expand(b, work, &data, &size) ? vs_create(data, size, b.name) : 0;
        // System vertex shaders are addressed by fixed handles, blob 0 by handle 1, blob 1 by
        // handle 2 and so on. This holds only if they are created in this order before other
        // vertex shaders take those handles. A blob that fails to unpack yields 0, which never
        // matches.
        if (handle != i + 1) {
            sl::check_failed(sl::check_kind::ASSERT, kShaderPath, 1375);
            ok = false;
        }
    }
    for (uint32_t i = 0; i < kSystemPsCount; ++i) {
        const system_blob_t& b = system_ps_blobs()[i];
        const uint32_t handle = expand(b, work, &data, &size) ? ps_create(data, size, b.name) : 0;
        // The same rule for pixel shaders, with system_ps() giving the expected handle.
        if (handle != system_ps(i)) {
            sl::check_failed(sl::check_kind::ASSERT, kShaderPath, 1390);
            ok = false;
        }
    }
    for (uint32_t i = first_program; i < kSystemProgramBlobCount; ++i) {
        const system_blob_t& b = system_program_blobs()[i];
        const uint64_t program = expand(b, work, &data, &size) ? fx_create(data, size) : 0;
        if (!program) ok = false;
        // The program blobs form one sequence split over two arrays: the first kSystemProgramCount
        // go to effect_sets, which the primitive draw indexes, and the rest to mesh_shader_sets
        // counted from 0 again.
        if (i < kSystemProgramCount) s->effect_sets[i] = program;
        else s->mesh_shader_sets[i - kSystemProgramCount] = program;
    }
    return ok;
}

void system_shaders_release()
{
    shared_state* s = current_state();
    if (!s) return;
    // Programs go before the shaders, the reverse of creation. Each slot is zeroed after its
    // release, so a second call finds no program to release.
    for (uint64_t& program : s->mesh_shader_sets) {
        if (program) fx_release(program);
        program = 0;
    }
    for (uint64_t& program : s->effect_sets) {
        if (program) fx_release(program);
        program = 0;
    }
    // Shaders are released by their fixed handles, since create stores none. This relies on the
    // numbering that system_shaders_create checks.
    for (uint32_t i = 0; i < kSystemVsCount; ++i) vs_release(i + 1);
    for (uint32_t i = 0; i < kSystemPsCount; ++i) ps_release(system_ps(i));
}

// ---- primitive buffers ----

uint32_t sphere_strip(float (*out)[4], uint32_t n)
{
    const float a = 6.2831853f / float(n);
    uint32_t k = 0;
    auto put = [&](float x, float y, float z, float w) {
        if (out) {
            out[k][0] = x;
            out[k][1] = y;
            out[k][2] = z;
            out[k][3] = w;
        }
        ++k;
    };
    // Band i joins ring i to ring i + 1, with the polar angle running from 0 at the +z pole in
    // steps of a. No vertex closes the ring: the strip runs on into the first vertices of the next
    // band, and the triangles across that joint fill the seam. The bands must therefore follow
    // each other without a gap.
    auto band = [&](uint32_t i, float w) {
        float s0, c0, s1, c1;
        mm::sincos(&s0, &c0, float(i) * a);
        mm::sincos(&s1, &c1, float(i + 1) * a);
        for (uint32_t j = 0; j < n; ++j) {
            float sj, cj;
            mm::sincos(&sj, &cj, float(j) * a);
            put(sj * s0, -cj * s0, c0, w);
            put(sj * s1, -cj * s1, c1, w);
        }
    };
    for (uint32_t i = 0; i < n / 4; ++i) band(i, 1.0f);
    // The equator ring is written as pairs with equal positions that differ only in the fourth
    // component. They link the two halves, so a shader that shifts by that component can pull the
    // halves apart without opening the mesh.
    for (uint32_t j = 0; j < n; ++j) {
        float sj, cj;
        mm::sincos(&sj, &cj, float(j) * a);
        put(sj, -cj, 0.0f, 1.0f);
        put(sj, -cj, 0.0f, -1.0f);
    }
    for (uint32_t i = n / 4; i < n / 2; ++i) band(i, -1.0f);
    return k;
}

// The same strip without the fourth component and without the doubled equator. It yields n / 2
// bands of 2 * n vertices, so n * n in all: 576, 256 and 64 for the three levels. A null out only
// counts.
uint32_t sphere_strip3(float (*out)[3], uint32_t n)
{
    const float a = 6.2831853f / float(n);
    uint32_t k = 0;
    for (uint32_t i = 0; i < n / 2; ++i) {
        float s0, c0, s1, c1;
        mm::sincos(&s0, &c0, float(i) * a);
        mm::sincos(&s1, &c1, float(i + 1) * a);
        for (uint32_t j = 0; j < n; ++j) {
            float sj, cj;
            mm::sincos(&sj, &cj, float(j) * a);
            const float v[2][3] = {{sj * s0, -cj * s0, c0}, {sj * s1, -cj * s1, c1}};
            for (const auto& p : v) {
                if (out) std::memcpy(out[k], p, sizeof p);
                ++k;
            }
        }
    }
    return k;
}

// Fills the shared sphere meshes and index buffers. A buffer that fails makes the result false but
// the others are still created, and primitive_buffers_release copes with the empty slots.
bool primitive_buffers_create()
{
    shared_state* s = current_state();
    if (!s) return false;
    bool ok = true;
    for (uint32_t t = 0; t < 3; ++t) {
        const uint32_t n = kSphereSegments[t];
        // The first call only counts, so the vector has its exact size before the second call
        // writes through the raw pointer.
        std::vector<float> v3(size_t(sphere_strip3(nullptr, n)) * 3);
        sphere_strip3(reinterpret_cast<float(*)[3]>(v3.data()), n);
        s->primitive_vertex_buffers[t] = vb_create(0, v3.size() * 4, 0x101, 0, v3.data(), "sys_sphere3");
        std::vector<float> v4(size_t(sphere_strip(nullptr, n)) * 4);
        sphere_strip(reinterpret_cast<float(*)[4]>(v4.data()), n);
        // Slots 0-2 hold the 12-byte vertices and slots 3-5 the 16-byte ones, each by level.
        // draw_spheres relies on this layout when it adds the level to its first buffer.
        s->primitive_vertex_buffers[3 + t] = vb_create(0, v4.size() * 4, 0x101, 0, v4.data(), "sys_sphere4");
        ok = ok && s->primitive_vertex_buffers[t] && s->primitive_vertex_buffers[3 + t];
    }
    // 192 quads of four vertices become 1152 indices, the highest being 4 * 191 + 3 = 767. The fan
    // has 256 triangles around vertex 0 and reaches vertex 257. Larger draws cannot be served by
    // these buffers.
    std::vector<uint16_t> quads, fan;
    for (uint16_t i = 0; i < 192; ++i)
        for (uint16_t k : {0, 1, 2, 0, 2, 3}) quads.push_back(uint16_t(4 * i + k));
    for (uint16_t j = 0; j < 256; ++j)
        for (uint16_t k : {uint16_t(0), uint16_t(j + 1), uint16_t(j + 2)}) fan.push_back(k);
    const uint16_t rect[4] = {0, 2, 1, 3};
    // The index buffers are sized by number of indices, whereas the vertex buffers above are sized
    // in bytes.
    s->primitive_index_buffers[0] = ib_create(quads.size(), 0x201, 0, quads.data(), "sys_quads");
    s->primitive_index_buffers[1] = ib_create(fan.size(), 0x201, 0, fan.data(), "sys_fan");
    s->primitive_index_buffers[2] = ib_create(4, 0x201, 0, rect, "sys_rect");
    for (void* ib : s->primitive_index_buffers) ok = ok && ib;
    return ok;
}

void primitive_buffers_release()
{
    shared_state* s = current_state();
    if (!s) return;
    for (void*& vb : s->primitive_vertex_buffers) {
        if (vb) cgs_vb::release(static_cast<cgs_vb*>(vb));
        vb = nullptr;
    }
    for (void*& ib : s->primitive_index_buffers) {
        if (ib) cgs_ib::release(static_cast<cgs_ib*>(ib));
        ib = nullptr;
    }
}

}  // namespace gs

// ---- primitive draw ----

namespace {

using ctx = cgs_device_context;
constexpr const char* kPrimitivePath = "sdk/qel_lib4/source/gs/qel_gs_primitive";
constexpr uint32_t kPointList = 1, kTriangleStrip = 5, kBatchBytes = 8192;

// Makes a system program the requested one; the program of a two-variant member follows the
// rasterizer key.
void use_program(ctx* c, uint32_t program, uint32_t topology)
{
    if (!c->uniforms) {
        sl::print("%s() system material not set.\n", "qel::cgs_device_context::primitive_draw");
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kPrimitivePath, 42);
    }
    gs::shared_state* s = gs::current_state();
    // A program word packs the vertex shader in bits 0-15, the pixel shader in bits 16-31 and a
    // 14-bit id in bits 48-61. Without shared state the word is 0 and all three ids become 0.
    const uint64_t word = s ? s->effect_sets[program] : 0;
    c->vs_id = uint16_t(word);
    c->ps_id = uint16_t(word >> 16);
    c->gts_id = uint16_t((word >> 48) & 0x3FFF);
    c->vertex_format = nullptr;
    c->dirty[0] |= 0xF0;
    // The topology is cached in the context, so Direct3D is called only on a change. Code that
    // sets it elsewhere must update the cache as well.
    if (c->topology != topology) {
        c->topology = topology;
        c->d3d_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
    }
}

uint32_t variant(const ctx* c, uint32_t first, uint32_t second)
{
    return (c->state.raster_key & 3) == 2 ? first : second;
}

// Each element is drawn as one vertex of a point list, its size being the stride. Batches hold
// whole elements only: 8192 / 48 gives 170 points, so 400 points are drawn as 170, 170 and 60. A
// count of 0 draws nothing but still selects the program.
void draw_points(ctx* c, const void* elements, uint32_t count, uint32_t size, uint32_t program)
{
    if (!c->d3d_context) return;
    use_program(c, program, kPointList);
    const uint32_t per_batch = kBatchBytes / size;
    const auto* p = static_cast<const uint8_t*>(elements);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < per_batch ? count - done : per_batch;
        ctx::draw_up(c, p + uint64_t(done) * size, n, size);
        done += n;
    }
}

void draw_spheres(ctx* c, const void* instances, uint32_t count, uint32_t size, uint32_t program,
                  uint32_t tessellation, uint32_t first_buffer)
{
    if (!c->d3d_context) return;
    if (tessellation > 2) {
        // Three meshes exist: a higher level names no buffer.
        sl::check_failed(sl::check_kind::ASSERT, kPrimitivePath, 57);
        return;
    }
    // Without the mesh nothing is drawn, and the context's program stays as it was because
    // use_program comes after this test.
    gs::shared_state* s = gs::current_state();
    auto* mesh = s ? static_cast<cgs_vb*>(s->primitive_vertex_buffers[first_buffer + tessellation]) : nullptr;
    if (!mesh) return;
    use_program(c, program, kTriangleStrip);
    const uint64_t key = mesh->self & 0xFFFFFFFFFFFFull;
    // Slot 0 is bound again only when the low 48 bits of the mesh's self word or the offset differ
    // from what the context remembers.
    if (c->vb_key[0] != key || c->vb_offset[0] != 0) {
        c->vb_key[0] = key;
        c->vb_offset[0] = 0;
        c->vb_stride[0] = mesh->stride;
        ++c->stats.vb_binds;
        ID3D11Buffer* buffer = mesh->record.buffer;
        const UINT stride = first_buffer ? 16 : 12, offset = 0;
        c->d3d_context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    }
    // The vertex count follows from the buffer's size: 9984 bytes of 16-byte vertices are the 624
    // of level 0.
    const uint32_t vertices = mesh->byte_size / (first_buffer ? 16 : 12);
    const uint32_t per_batch = kBatchBytes / size;
    const auto* p = static_cast<const uint8_t*>(instances);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < per_batch ? count - done : per_batch;
        ctx::draw_instanced_up(c, p + uint64_t(done) * size, vertices, n, size, 0);
        done += n;
    }
}

}  // namespace

void ctx::primitive_draw(ctx* c, const gs::primitive_point32_t* points, uint32_t count)
{
    // Point types with two variants choose by the low two bits of the rasterizer key: here program
    // 2 when they equal 2, otherwise program 5. The numbers index effect_sets, and the size must
    // match the element type.
    draw_points(c, points, count, 32, variant(c, 2, 5));
}
void ctx::primitive_draw(ctx* c, const gs::primitive_point48a_t* points, uint32_t count)
{
    draw_points(c, points, count, 48, variant(c, 3, 7));
}
void ctx::primitive_draw(ctx* c, const gs::primitive_point80_t* points, uint32_t count)
{
    draw_points(c, points, count, 80, variant(c, 4, 8));
}
void ctx::primitive_draw(ctx* c, const gs::primitive_point48b_t* points, uint32_t count)
{
    draw_points(c, points, count, 48, 9);
}
void ctx::primitive_draw(ctx* c, const gs::primitive_point64_t* points, uint32_t count)
{
    draw_points(c, points, count, 64, 11);
}
void ctx::primitive_draw(ctx* c, const gs::primitive_sphere4_t* spheres, uint32_t count, uint32_t tessellation)
{
    // First buffer 3 selects the four-component meshes, which also sets the vertex stride to 16.
    // The 16-byte spheres below use buffer 0 and a stride of 12.
    draw_spheres(c, spheres, count, 48, 6, tessellation, 3);
}
void ctx::primitive_draw(ctx* c, const gs::primitive_sphere3_t* spheres, uint32_t count, uint32_t tessellation)
{
    draw_spheres(c, spheres, count, 16, 10, tessellation, 0);
}

}  // namespace qel
