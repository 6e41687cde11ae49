// Mesh files prepared in place: a file that preparation takes must have every table, range,
// index and link inside the block, so everything the mesh build follows is read here; an
// accepted block exports for a big-endian platform and prepares back to the same bytes (or,
// when its tables share bytes, is refused that export unchanged), then its subsets are
// merged, its bone matrices laid out and a mesh is built from it (the skeleton, and the full
// form as far as the graphics state without shaders takes it).
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_common.h"
#include "gs/qel_gs_content.h"
#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_mesh.h"
#include "gs/qel_gs_state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    qel::gs::attach(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFFu) return 0;
    // The block as a load buffer holds it: 16-byte aligned, exactly the input's size.
    const fuzz::Block storage(data, size);
    uint8_t* block = storage.data();
    auto* h = reinterpret_cast<qel::cgs_gmd_header*>(block);
    if (size < sizeof(qel::cgs_gmd_header)) return 0;
    if (h->initialize(size) != 0) {
        if (h->prepared == 0 && std::memcmp(block, data, size) != 0) std::abort();  // refused blocks stay unchanged
        return 0;
    }
    volatile uint32_t sink = 0;
    auto* subsets = h->table<qel::gs_gmd_subset_t>(h->subsets.offset);
    for (uint32_t i = 0; subsets && i < h->subsets.count; ++i) {
        const qel::gs_gmd_subset_t& s = subsets[i];
        // The index data may lie at any offset: read byte by byte.
        const auto* list = reinterpret_cast<const uint8_t*>(s.get_indices(h, true));
        for (uint32_t k = 0; k < 2 * s.list_count; ++k) sink = sink + list[k];
        const auto* strip = reinterpret_cast<const uint8_t*>(s.get_strip_indices(h));
        for (uint32_t k = 0; k < 2 * s.get_strip_index_count(); ++k) sink = sink + strip[k];
        if (s.has_palette) sink = sink + h->table(h->palettes.offset)[s.palette_offset];
    }
    auto* vbs = h->table<qel::gs_gmd_vb_t>(h->vertex_buffers.offset);
    for (uint32_t i = 0; vbs && i < h->vertex_buffers.count; ++i)
        if (vbs[i].size) sink = sink + h->table(h->vertex_data.offset)[vbs[i].offset + vbs[i].size - 1];
    sink = sink + uint32_t(h->estimate_gpu_size());
    (void)sink;

    const std::unique_ptr<uint8_t[]> prepared(new uint8_t[size]);
    std::memcpy(prepared.get(), block, size);
    // A block whose tables share bytes has no big-endian form: the export refuses it unchanged.
    const HRESULT exported = h->export_for_platform(1);
    if (exported == 0 && h->initialize(size) != 0) std::abort();
    if (std::memcmp(prepared.get(), block, size) != 0) std::abort();

    // The rewrites and the build, with flags from the file's own first bytes.
    uint32_t flags = 0;
    std::memcpy(&flags, data + 0x0C, 4);
    flags &= qel::MESH_FORCE_LIST | qel::MESH_NO_BONE_NAMES | qel::MESH_NO_BONE_BOUNDS | qel::MESH_STRIPS |
             qel::MESH_MATRIX_RECORDS | qel::MESH_BONE_BOXES | qel::MESH_MERGE | qel::MESH_MATRIX_RESOURCE;
    if (flags & qel::MESH_MERGE) h->merge_subsets();
    qel::cgs_gmd_header::matrix_resource_info_t resource{};
    if (h->create_matrix_resource_info(&resource) < 0) flags &= ~qel::MESH_MATRIX_RESOURCE;
    for (uint32_t form : {uint32_t(qel::MESH_SKELETON), uint32_t(qel::MESH_NO_TEXTURES)}) {
        const uint32_t size_bytes = sizeof(qel::cgs_mesh);
        auto* mesh = static_cast<qel::cgs_mesh*>(qel::gs::current_state()->active_allocator->allocate(size_bytes, 64));
        std::memset(static_cast<void*>(mesh), 0, size_bytes);
        qel::cgs_mesh::construct(mesh);
        uint32_t f = flags | form;
        if (form == qel::MESH_SKELETON) f &= ~(qel::MESH_MERGE | qel::MESH_MATRIX_RESOURCE);
        qel::cgs_mesh::build(mesh, h, &resource, f, "");
        qel::cgs_mesh::finalize(mesh);
        qel::cgs_mesh::destroy(mesh);
    }
    resource.release();
    return 0;
}
