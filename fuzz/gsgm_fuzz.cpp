// Mesh files prepared in place: a file that preparation takes must have every table, range,
// index and link inside the block, so everything the mesh build follows is read here; an
// accepted block exports for a big-endian platform and prepares back to the same bytes (or,
// when its tables share bytes, is refused that export unchanged), then its subsets are
// merged, its bone matrices laid out and a mesh is built from it (the skeleton, and the full
// form with the effects its materials name). The creation entry points take the file as it
// came, refused or not: a mesh made from the prepared block as a
// synchronous load makes it (create_from_gmd), the file read and built by the background
// loader (its load buffer through initialize_from_buffer, then each texture the mesh names
// read beside it in turn: the first a DDS image, the second a TGA picture, the third the
// input's own first bytes, the rest missing; the loads waited for before the input returns),
// every material's attribute record made a material buffer from the record, and the file's
// texture, shader and bone names read as vertex semantics.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "gs/qel_gs_content.h"
#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_loader.h"
#include "gs/qel_gs_mesh.h"
#include "gs/qel_gs_mesh_attribute.h"
#include "gs/qel_gs_shader.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_tex_file.h"
#include "tools/datagen/dds_writer.h"
#include "tools/datagen/image_writers.h"
#include "tools/datagen/shader_writers.h"

namespace gsgm_fuzz {

std::string g_path;
std::string g_folder;
std::vector<uint64_t> g_effects;

// How many of the bytes of the input make the third texture file.
constexpr size_t kTextureBytes = 256;

// The effects a mesh's materials name, as a host's initialisation loads them: the three
// default mesh effects and the sample meshes' "shader_a", each a vertex stage reading
// POSITION and TEXCOORD0 and a pixel stage; kept for the process, let go before the library
// ends.
void load_effects()
{
    namespace ts = test_support;
    auto param = [](const char* name, uint32_t reg, uint32_t system = 0) {
        ts::ShaderParam p;
        p.name = name;
        p.reg = reg;
        p.system_value = system;
        return p;
    };
    uint8_t id = 1;
    for (const char* name : {"<simple_rigid>", "<simple_skin>", "<simple_stitch>", "shader_a"}) {
        ts::StageContainerDesc vs;
        vs.magic = "GSVS";
        vs.id[0] = id++;
        vs.vertex_format = "GSVTX0";
        vs.signature[0] = ts::signature_element(1, 0, 0x7, 0x7);
        vs.signature[1] = ts::signature_element(33, 1, 0x3, 0x3);
        ts::ShaderCodeDesc vc;
        vc.inputs = {param("POSITION", 0), param("TEXCOORD", 1)};
        vc.outputs = {param("SV_POSITION", 0, 1), param("TEXCOORD", 1), param("COLOR", 2)};
        vs.code = ts::shader_bytecode(vc);
        ts::StageContainerDesc ps;
        ps.magic = "GSPS";
        ps.id[0] = id++;
        ts::ShaderCodeDesc pc;
        pc.stage = ts::STAGE_PIXEL;
        pc.inputs = {param("TEXCOORD", 0), param("COLOR", 1)};
        ps.code = ts::shader_bytecode(pc);
        ts::EffectContainerDesc e;
        e.name = name;
        e.vs = ts::stage_container(vs);
        e.ps = ts::stage_container(ps);
        const ts::Bytes c = ts::effect_container(e);
        if (const uint64_t h = qel::gs::fx_create(c.data(), c.size())) g_effects.push_back(h);
    }
    std::atexit([] {
        for (uint64_t h : g_effects) qel::gs::fx_release(h);
    });
}

// The names of a table of name records read as vertex semantics, one by one and run together.
void parse_names(const qel::cgs_gmd_header* h, const qel::gs_gmd_table_t& names)
{
    const auto* records = h->table<const qel::gs_gmd_name_t>(names.offset);
    std::string all;
    volatile uint32_t sink = 0;
    for (uint32_t i = 0; records && i < names.count; ++i) {
        char text[31];
        uint32_t index = 0;
        sink = sink + qel::gs::semantic_parse(records[i].copy(text), &index) + index;
        all += text;
    }
    sink = sink + qel::gs::semantic_parse(all.c_str(), nullptr);
    (void)sink;
}

// The names of a table of name records that are plain file names (letters, digits, "_" and
// "-"): the texture files the background loader will look for.
std::vector<std::string> file_names(const qel::cgs_gmd_header* h, const qel::gs_gmd_table_t& names)
{
    std::vector<std::string> out;
    const auto* records = h->table<const qel::gs_gmd_name_t>(names.offset);
    for (uint32_t i = 0; records && i < names.count; ++i) {
        char text[31];
        const std::string name = records[i].copy(text);
        bool plain = !name.empty();
        for (char c : name) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
        out.push_back(plain ? name : std::string());
    }
    return out;
}

// The texture files beside the mesh file, by the position of their name in the file's table;
// the paths written.
std::vector<std::string> write_textures(const std::vector<std::string>& names, const uint8_t* data, size_t size)
{
    datagen::DdsImage dds;
    dds.width = dds.height = 8;
    dds.surfaces.assign(32, 0x5A);
    const datagen::Picture picture =
        datagen::make_picture(4, 4, [](uint32_t x, uint32_t y) { return datagen::rgba(x * 60, y * 60, 0); });
    std::vector<uint8_t> own(data, data + std::min(size, kTextureBytes));
    // A picture too large for the capped allocator would be the harness's allocation in the
    // loader's decode: that texture is left missing.
    const uint32_t kind = qel::gs::image_kind(own.data(), own.size());
    if (kind != qel::gs::kImageDds && kind != qel::gs::kImageUnknown) {
        qel::cgs_pic_reader reader;
        if (reader.create(kind, own.data(), uint32_t(own.size()), fuzz::capped_allocator())) reader.release();
        else own.clear();
    }
    const std::vector<uint8_t> files[] = {datagen::dds_file(dds), datagen::tga_file(picture), own};
    std::vector<std::string> written;
    for (size_t i = 0; i < names.size() && i < std::size(files); ++i) {
        if (names[i].empty() || files[i].empty()) continue;
        const std::string path = g_folder + names[i] + ".dds";
        if (fuzz::write_file(path, files[i].data(), files[i].size())) written.push_back(path);
    }
    return written;
}

// Until no background load is left (a texture's completion may start the next one).
void wait_loads()
{
    do {
        fuzz::drain_file_work();
        std::this_thread::yield();
    } while (qel::cgs_async_resource::live_count() != 0);
}

// The creation entry points over the file as it came, refused or not, with the build flags
// of the file's own first bytes, the synchronous ones without textures. A file whose prepared marker is set is
// taken as a prepared block once its tables and vertex buffers lie inside it.
void load(const uint8_t* data, size_t size)
{
    uint32_t create_flags = 0;
    std::memcpy(&create_flags, data + 0x0C, 4);
    create_flags &= qel::MESH_FORCE_LIST | qel::MESH_NO_BONE_NAMES | qel::MESH_NO_BONE_BOUNDS | qel::MESH_STRIPS |
                    qel::MESH_BONE_BOXES | qel::MESH_MERGE | qel::MESH_MATRIX_RESOURCE;
    create_flags |= qel::MESH_NO_TEXTURES;
    std::vector<std::string> textures;
    // The file prepared against its block's size and made a mesh as a synchronous load makes it.
    {
        const fuzz::Block fresh(data, size);
        auto* g = fresh.as<qel::cgs_gmd_header>();
        if (g->initialize(size) >= 0) {
            // Every material's attribute record with the material's first scalar.
            const auto* attributes = g->table<const qel::gs_gmd_attr_t>(g->attributes.offset);
            const auto* materials = g->table<const qel::gs_gmd_material_t>(g->materials.offset);
            for (uint32_t i = 0; attributes && materials && i < g->materials.count; ++i) {
                const qel::gs_gmd_material_t& m = materials[i];
                if (uint32_t(m.attribute) >= g->attributes.count) continue;
                qel::cgs_mesh_attribute_resource* r =
                    qel::cgs_mesh_attribute_resource::create_from_record(&attributes[m.attribute], m.a / 255.0f, 0);
                if (r) qel::cgs_mesh_attribute_resource::release(r);
            }
            parse_names(g, g->texture_names);
            textures = file_names(g, g->texture_names);
            parse_names(g, g->shader_names);
            parse_names(g, g->bone_names);
            // Found in the registry by its name, else built (create_from_gmd), as the loader does.
            if (qel::cgs_mesh* mesh = g->create_mesh("", create_flags)) qel::gs::mesh_release(mesh);
        }
    }
    // The file read by the background loader and built from its load buffer, then its
    // textures read; every load is waited for, then the mesh let go.
    if (fuzz::write_file(g_path, data, size)) {
        const std::vector<std::string> written = write_textures(textures, data, size);
        const uint32_t flags = (create_flags & ~qel::MESH_NO_TEXTURES) | qel::MESH_ASYNC;
        qel::cgs_mesh* mesh = qel::gs::mesh_create(g_path.c_str(), nullptr, flags, 0);
        wait_loads();
        if (mesh) qel::gs::mesh_release(mesh);
        wait_loads();
        for (const std::string& path : written) std::remove(path.c_str());
    }
    fuzz::graphics_settle();
}

}  // namespace gsgm_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::graphics_up();
    fuzz::mesh_table_up();
    gsgm_fuzz::load_effects();
    gsgm_fuzz::g_folder = fuzz::scratch_dir() + "/";
    gsgm_fuzz::g_path = gsgm_fuzz::g_folder + "mesh.gsgm";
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
    gsgm_fuzz::load(data, size);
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
    fuzz::graphics_settle();
    return 0;
}
