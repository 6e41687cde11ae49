// Mesh files: preparation in both byte orders, export and save, the subset helpers, the load
// buffer, and the checks that refuse a damaged file before anything of it is converted.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_state.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_thread.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tests/support/default_library.h"
#include "tools/datagen/gsgm_writer.h"

using datagen::Bytes;
using datagen::GsgmMesh;
using qel::cgs_gmd_buffer;
using qel::cgs_gmd_header;

namespace {

// A block of the file's size in 16-byte aligned memory, as a load buffer holds it.
struct Block {
    explicit Block(const Bytes& bytes) : size(bytes.size()), storage(new uint64_t[(bytes.size() + 15) / 8 + 2]())
    {
        std::memcpy(storage.get(), bytes.data(), bytes.size());
    }
    cgs_gmd_header* header() const { return reinterpret_cast<cgs_gmd_header*>(storage.get()); }
    Bytes bytes() const
    {
        const auto* p = reinterpret_cast<const uint8_t*>(storage.get());
        return Bytes(p, p + size);
    }
    size_t size;
    std::unique_ptr<uint64_t[]> storage;
};

uint32_t word(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// The contents of every table of a prepared block, by name (the vertex data up to the end of
// its last vertex buffer): what a reader of the block sees wherever the tables lie.
std::vector<std::pair<std::string, Bytes>> tables_of(const cgs_gmd_header* h)
{
    std::vector<std::pair<std::string, Bytes>> out;
    auto add = [&](const char* what, const int32_t& field, uint64_t bytes) {
        const uint8_t* p = h->table(field);
        out.push_back({what, p ? Bytes(p, p + bytes) : Bytes()});
    };
    uint64_t vertex_bytes = 0;
    const auto* vbs = h->table<const qel::gs_gmd_vb_t>(h->vertex_buffers.offset);
    for (uint32_t i = 0; vbs && i < h->vertex_buffers.count; ++i)
        vertex_bytes = std::max<uint64_t>(vertex_bytes, uint64_t(vbs[i].offset) + vbs[i].size);
    add("bones", h->bones.offset, 128ull * h->bones.count);
    add("matrix tables", h->matrix_tables.offset, 64ull * h->matrix_tables.count);
    add("subsets", h->subsets.offset, 64ull * h->subsets.count);
    add("materials", h->materials.offset, 128ull * h->materials.count);
    add("attributes", h->attributes.offset, 16ull * h->attributes.count);
    add("bone matrices", h->bone_matrices.offset, 64ull * h->bone_matrices.count);
    add("vertex buffers", h->vertex_buffers.offset, 32ull * h->vertex_buffers.count);
    add("vertex data", h->vertex_data.offset, vertex_bytes);
    add("texture names", h->texture_names.offset, 32ull * h->texture_names.count);
    add("shader names", h->shader_names.offset, 32ull * h->shader_names.count);
    add("bone names", h->bone_names.offset, 32ull * h->bone_names.count);
    add("indices", h->indices.offset, 2ull * h->indices.count);
    add("matrix lists", h->matrix_lists.offset, h->matrix_lists.count);
    add("palettes", h->palettes.offset, h->palettes.count);
    add("material extensions", h->material_ex.offset, 128ull * h->material_ex.count);
    add("16-bit values", h->values16.offset, 2ull * h->values16.count);
    add("second extensions", h->material_ex2, 128ull * h->material_ex.count);
    return out;
}

TEST(GsGmdFile, BothByteOrdersPrepareToTheSameBlock)
{
    for (bool skinned : {false, true})
        for (bool wide : {false, true})
            for (bool packed : {false, true}) {
                SCOPED_TRACE(std::string(skinned ? "skinned" : "plain") + (wide ? " wide" : "") +
                             (packed ? " packed" : ""));
                GsgmMesh mesh = datagen::gsgm_sample(skinned, wide);
                mesh.packed = packed;
                Block little(datagen::gsgm_file(mesh));
                mesh.platform = 1;
                const Bytes big_file = datagen::gsgm_file(mesh);
                Block big(big_file);
                ASSERT_EQ(little.header()->initialize(little.size), 0);
                ASSERT_EQ(big.header()->initialize(big.size), 0);
                EXPECT_EQ(little.bytes(), big.bytes());

                const cgs_gmd_header* h = little.header();
                EXPECT_EQ(h->platform, 32);
                EXPECT_EQ(h->swapped, 0);
                EXPECT_EQ(h->prepared, 255);
                char name[31];
                EXPECT_STREQ(h->table<qel::gs_gmd_name_t>(h->bone_names.offset)[1].copy(name), "child");
                const auto* vb = h->table<qel::gs_gmd_vb_t>(h->vertex_buffers.offset);
                const uint8_t* v = h->table(h->vertex_data.offset) + vb->offset;
                float y;
                std::memcpy(&y, v + vb->stride * 3 + 4, 4);
                EXPECT_EQ(y, 3.5f);  // vertex 3
                if (skinned) {
                    EXPECT_EQ(v[vb->stride + 24], 1);  // blend byte 0 of vertex 1
                }
                const auto* s = h->table<qel::gs_gmd_subset_t>(h->subsets.offset);
                EXPECT_EQ(s[1].strip_first, 6u);
                const uint8_t* palettes = h->table(h->palettes.offset);
                EXPECT_EQ(wide ? palettes[s[1].palette_offset] | palettes[s[1].palette_offset + 1] << 8
                               : palettes[s[1].palette_offset], 1);

                // Export for a big-endian platform and back gives the prepared block again; the
                // exported block is the writer's file.
                const Bytes prepared = little.bytes();
                ASSERT_EQ(little.header()->export_for_platform(1), 0);
                EXPECT_EQ(little.bytes(), big_file);
                ASSERT_EQ(little.header()->initialize(little.size), 0);
                EXPECT_EQ(little.bytes(), prepared);
            }
}

TEST(GsGmdFile, PreparationEdgeCases)
{
    struct Row {
        const char* what;
        std::function<void(GsgmMesh&)> mesh;
        std::function<void(Bytes&)> bytes;
        HRESULT result;
        std::function<void(const Bytes& before, const cgs_gmd_header*)> check;
    };
    const Row rows[] = {
        {"wrong magic", nullptr, [](Bytes& b) { b[3] = 'X'; }, E_FAIL, nullptr},
        // A block read from disk with the prepared marker set is not taken as it is when a table
        // it points to lies outside it (here the bones, at the file's end read as a distance).
        {"prepared marker on the file form, bones outside", nullptr,
         [](Bytes& b) {
             b[7] = 255;
             datagen::gsgm_put32(b, 0x30, uint32_t(b.size()), false);
         },
         E_FAIL, nullptr},
        {"version 0x10007", [](GsgmMesh& m) { m.version = 0x10007; }, nullptr, E_FAIL, nullptr},
        {"version 0x10008", [](GsgmMesh& m) { m.version = 0x10008; }, nullptr, 0, nullptr},
        {"absent tables stay 0", [](GsgmMesh& m) { m.values16.clear(); m.bone_matrices.clear(); }, nullptr, 0,
         [](const Bytes&, const cgs_gmd_header* h) {
             EXPECT_EQ(h->values16.offset, 0);
             EXPECT_EQ(h->bone_matrices.offset, 0);
         }},
        {"0xE0 before 0x20004", [](GsgmMesh& m) { m.version = 0x20003; },
         [](Bytes& b) { datagen::gsgm_put32(b, 0xE0, 0x1234, false); }, 0,
         [](const Bytes&, const cgs_gmd_header* h) { EXPECT_EQ(h->material_ex2, 0x1234); }},
        {"lowest vertex before 0x30007", [](GsgmMesh& m) { m.version = 0x30006; m.subsets[0].strip_first = 1; }, nullptr, 0,
         [](const Bytes&, const cgs_gmd_header* h) {
             EXPECT_EQ(h->table<qel::gs_gmd_subset_t>(h->subsets.offset)[0].lowest_vertex, 1u);
         }},
        {"30-character name", [](GsgmMesh& m) { m.name = std::string(30, 'n') + "xyz"; }, nullptr, 0,
         [](const Bytes&, const cgs_gmd_header* h) {
             char out[31];
             EXPECT_EQ(std::string(h->name.copy(out)), std::string(30, 'n'));
         }},
    };
    for (const Row& row : rows) {
        GsgmMesh mesh = datagen::gsgm_sample();
        if (row.mesh) row.mesh(mesh);
        Bytes written = datagen::gsgm_file(mesh);
        if (row.bytes) row.bytes(written);
        Block block(written);
        EXPECT_EQ(block.header()->initialize(block.size), row.result) << row.what;
        if (row.result < 0) {
            EXPECT_EQ(block.bytes(), written) << row.what;
        }
        if (row.check) row.check(written, block.header());
        if (row.result == 0) {
            // Export and preparation again restore the block.
            const Bytes prepared = block.bytes();
            ASSERT_EQ(block.header()->export_for_platform(2), 0) << row.what;
            ASSERT_EQ(block.header()->initialize(block.size), 0) << row.what;
            EXPECT_EQ(block.bytes(), prepared) << row.what;
        }
    }
    // Export of a block in the file form is refused.
    Block raw(datagen::gsgm_file(datagen::gsgm_sample()));
    EXPECT_EQ(raw.header()->export_for_platform(32), E_FAIL);
}

// A prepared block is taken as it is (1, unchanged) once its offsets, counts and sizes are
// found inside it; one that leaves the block is refused unchanged.
TEST(GsGmdFile, PreparedBlocksAreCheckedBeforeUse)
{
    for (uint32_t version : {0x10008u, 0x30006u, 0u})
        for (bool skinned : {false, true})
            for (bool wide : {false, true})
                for (bool packed : {false, true})
                    for (uint8_t platform : {0, 1}) {
                        GsgmMesh mesh = datagen::gsgm_sample(skinned, wide);
                        if (version) mesh.version = version;
                        mesh.packed = packed;
                        mesh.platform = platform;
                        Block b(datagen::gsgm_file(mesh));
                        ASSERT_EQ(b.header()->initialize(b.size), 0);
                        const Bytes prepared = b.bytes();
                        EXPECT_EQ(b.header()->initialize(b.size), 1)
                            << std::hex << version << " " << skinned << wide << packed << int(platform);
                        EXPECT_EQ(b.bytes(), prepared);
                    }

    struct Row {
        const char* what;
        std::function<void(cgs_gmd_header*, size_t size)> damage;
    };
    const Row rows[] = {
        {"bones past the end", [](cgs_gmd_header* h, size_t size) { h->bones.offset = int32_t(size + 16 - 0x30); }},
        {"indices at the block start", [](cgs_gmd_header* h, size_t) { h->indices.offset = -0x88; }},
        {"indices far outside", [](cgs_gmd_header* h, size_t) { h->indices.offset = INT32_MAX; }},
        {"too many subsets", [](cgs_gmd_header* h, size_t) { h->subsets.count += 1000; }},
        {"too many indices", [](cgs_gmd_header* h, size_t) { h->indices.count = 0x10000000; }},
        {"vertex buffer past its data",
         [](cgs_gmd_header* h, size_t size) {
             qel::gs_gmd_vb_t& vb = h->table<qel::gs_gmd_vb_t>(h->vertex_buffers.offset)[0];
             vb.size = uint32_t(vb.size) + uint32_t(size);
         }},
        {"file size past the block", [](cgs_gmd_header* h, size_t size) { h->file_size = uint32_t(size + 1); }},
    };
    for (const Row& row : rows) {
        Block b(datagen::gsgm_file(datagen::gsgm_sample(true, false)));
        ASSERT_EQ(b.header()->initialize(b.size), 0);
        row.damage(b.header(), b.size);
        const Bytes damaged = b.bytes();
        EXPECT_EQ(b.header()->initialize(b.size), E_FAIL) << row.what;
        EXPECT_EQ(b.bytes(), damaged) << row.what;
    }
}

TEST(GsGmdFile, SubsetDrawRangesAndEstimate)
{
    GsgmMesh mesh = datagen::gsgm_sample();
    mesh.subsets[1].strip_count = 6;  // equal counts draw the strip
    mesh.subsets[1].strip_first = 0;
    Block block(datagen::gsgm_file(mesh));
    cgs_gmd_header* h = block.header();
    ASSERT_EQ(h->initialize(block.size), 0);
    const auto* s = h->table<qel::gs_gmd_subset_t>(h->subsets.offset);
    const uint16_t* indices = h->table<uint16_t>(h->indices.offset);

    qel::gs::attach(nullptr);
    qel::gs::shared_state* state = qel::gs::current_state();
    ASSERT_NE(state, nullptr);
    const uint8_t saved = state->file_loader_switch;
    for (uint8_t list_switch : {0, 1}) {
        state->file_loader_switch = list_switch;
        // Subset 0: list 6, strip 4. Subset 1: list 6, strip 6.
        EXPECT_EQ(s[0].get_topology(), list_switch ? 4u : 5u);
        EXPECT_EQ(s[1].get_topology(), list_switch ? 4u : 5u);
        EXPECT_EQ(s[0].get_index_count(false), list_switch ? 6u : 4u);
        EXPECT_EQ(s[0].get_index_count(true), 6u);
        EXPECT_EQ(s[0].get_indices(h, false), indices + (list_switch ? 0 : 6));
        EXPECT_EQ(s[0].get_indices(h, true), indices);
        EXPECT_EQ(s[0].get_strip_index_count(), list_switch ? 6u : 4u);
        EXPECT_EQ(s[0].get_strip_draw_count(), list_switch ? 6u : 5u);
        EXPECT_EQ(s[0].get_strip_indices(h), indices + (list_switch ? 0 : 6));
    }
    state->file_loader_switch = saved;

    // One page of vertices; (2 + 6) + (2 + 6) indices of two bytes in one page.
    EXPECT_EQ(h->estimate_gpu_size(), 4096u + 4096u);

    uint16_t values[7] = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E};
    EXPECT_EQ(qel::sl::endian_swap16(values, 6), values);
    EXPECT_EQ(values[0], 0x0201);
    EXPECT_EQ(values[5], 0x0C0B);
    EXPECT_EQ(values[6], 0x0D0E);
}

// A refused file: every check of the file form, one row each. The block stays as it was.
TEST(GsGmdFile, DamagedFilesAreRefusedUnchanged)
{
    using M = GsgmMesh;
    struct Row {
        const char* what;
        std::function<void(M&)> mesh;
        std::function<void(Bytes&)> bytes;
    };
    auto poke = [](size_t at, uint32_t v) { return [=](Bytes& b) { datagen::gsgm_put32(b, at, v, false); }; };
    const Row rows[] = {
        {"file size past the block", nullptr, [](Bytes& b) { datagen::gsgm_put32(b, 0x0C, uint32_t(b.size() + 4), false); }},
        {"file size below the header", nullptr, poke(0x0C, 0x80)},
        {"bones past the end", nullptr, poke(0x34, 0x01000000)},
        {"matrix list at an odd offset of the lists", nullptr,
         [](Bytes& b) { datagen::gsgm_put32(b, word(b, 0x38) + 0x0C, 1, false); }},
        {"table inside the header", nullptr, poke(0x48, 0x40)},
        {"absent table with a count", nullptr, poke(0x70, 0)},
        {"child below its bone", [](M& m) { m.bones[1].child = 0; }, nullptr},
        {"sibling past the bones", [](M& m) { m.bones[0].sibling = 2; }, nullptr},
        {"bone name index", [](M& m) { m.bones[1].name = 2; }, nullptr},
        {"bone names not one per bone", [](M& m) { m.bone_names.push_back("extra"); }, nullptr},
        // Found by fuzzing: the build counts the stack level from the flags and asserts.
        {"bone stack popped below its first level", [](M& m) { m.bones[0].stack = 2; }, nullptr},
        {"subset material", [](M& m) { m.subsets[1].material = 1; }, nullptr},
        {"subset vertex buffer", [](M& m) { m.subsets[0].vertex_buffer = 1; }, nullptr},
        {"subset list range", [](M& m) { m.subsets[0].list_first = 5; }, nullptr},
        {"subset third range", [](M& m) { m.subsets[0].third_count = 11; }, nullptr},
        {"subset strip range", [](M& m) { m.subsets[1].strip_count = 5; }, nullptr},
        {"subset vertex range", [](M& m) { m.subsets[0].base_vertex = 1; }, nullptr},
        {"strip start for the lowest vertex",
         [](M& m) { m.version = 0x30006; m.subsets[0].strip_count = 0; m.subsets[0].strip_first = 10; }, nullptr},
        {"palette count past the palettes", [](M& m) { m.palettes[1] = {1, 1, 1}; m.palettes.resize(2); },
         [](Bytes& b) { b[word(b, 0x98) + 3] = 9; }},
        {"palette offset past the palettes", nullptr,
         [](Bytes& b) { datagen::gsgm_put32(b, word(b, 0x40) + 64 + 0x2C, 40, false); }},
        {"material attribute", [](M& m) { m.materials[0].attribute = 1; }, nullptr},
        {"material shader", [](M& m) { m.materials[0].shader = 1; }, nullptr},
        {"material subsets", [](M& m) { m.materials[0].first_subset = 1; }, nullptr},
        {"material texture", [](M& m) { m.materials[0].textures[6] = 1; }, nullptr},
        {"vertices past the vertex data", nullptr,
         [](Bytes& b) { datagen::gsgm_put32(b, word(b, 0x60) + 0x14, 200, false); }},
        {"stride past the vertices", [](M& m) { m.vertex_buffers[0].stride = 52; }, nullptr},
        {"vertices without a stride", [](M& m) { m.vertex_buffers[0].stride = 0; }, nullptr},
        {"format wider than the vertices", [](M& m) { m.vertex_buffers[0].fvf |= 1u << 13; }, nullptr},
        // Found by fuzzing: a half-float position of three components, which the buffer's
        // creation refuses, narrower than the vertices.
        {"format the vertex format does not know", [](M& m) { m.vertex_buffers[0].fvf = (m.vertex_buffers[0].fvf & ~uint64_t(15)) | 3 | 8; }, nullptr},
        {"matrix list past the lists", nullptr,
         [](Bytes& b) { datagen::gsgm_put32(b, word(b, 0x38) + 0x0C, 12, false); }},
        {"matrix list entries past the lists", nullptr, [](Bytes& b) { b[word(b, 0x90)] = 3; }},
        {"matrix list subset index", [](M& m) { m.matrix_tables[0].entries[1][1] = 2; }, nullptr},
        {"second extensions past the end", nullptr, poke(0xE0, 0x7FFFFFF0)},
    };
    for (bool big : {false, true})
        for (const Row& row : rows) {
            GsgmMesh mesh = datagen::gsgm_sample(true);
            if (row.mesh) row.mesh(mesh);
            Bytes file = datagen::gsgm_file(mesh);
            if (row.bytes) row.bytes(file);
            if (big) {
                // The same damage in a big-endian file.
                Block little(file);
                if (little.header()->initialize(little.size) != E_FAIL) {
                    ADD_FAILURE() << row.what << " accepted";
                    continue;
                }
                mesh.platform = 3;
                Bytes big_file = datagen::gsgm_file(mesh);
                if (row.bytes) continue;  // byte pokes are written for the little-endian layout
                file = big_file;
            }
            Block block(file);
            EXPECT_EQ(block.header()->initialize(block.size), E_FAIL) << row.what << " big " << big;
            EXPECT_EQ(block.bytes(), file) << row.what;
        }
}

// Tables and vertex buffers that share bytes: a file in this machine's byte order, which
// preparing leaves as it is, reads, and its shared tables answer as the separate copies of its
// twin do; a big-endian one, whose conversion would swap the shared bytes twice, is refused
// unchanged, with shared tables as with vertex data over a table, and so is the export of a
// shared little-endian block for a big-endian platform.
TEST(GsGmdFile, SharedBytesReadWherePreparingLeavesThem)
{
    auto uword = [](const Bytes& b, size_t at, bool big) { return big ? __builtin_bswap32(word(b, at)) : word(b, at); };
    // A table's offset (header field `field`) set to another's (`onto`); the twin keeps its own
    // copy of the same bytes, of which the first `compared` are compared.
    struct Case {
        const char* what;
        size_t field, onto, compared;
    };
    const Case cases[] = {
        {"16-bit values on the indices", 0xD8, 0x88, 6},
        {"shader names on the texture names", 0x78, 0x70, 32},
    };
    for (const Case& c : cases)
        for (const bool big : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (big ? " big-endian" : ""));
            GsgmMesh mesh = datagen::gsgm_sample(true);
            mesh.values16.assign(mesh.indices.begin(), mesh.indices.begin() + 3);
            mesh.shader_names = mesh.texture_names;
            if (big) mesh.platform = 3;
            const Bytes separate = datagen::gsgm_file(mesh);
            Bytes shared = separate;
            datagen::gsgm_put32(shared, c.field, uword(shared, c.onto, big), big);
            Block twin(separate), b(shared);
            ASSERT_EQ(twin.header()->initialize(twin.size), 0);
            if (big) {
                EXPECT_EQ(b.header()->initialize(b.size), E_FAIL);
                EXPECT_EQ(b.bytes(), shared);
                continue;
            }
            ASSERT_EQ(b.header()->initialize(b.size), 0);
            // The prepared header's field at the same place: its table lies on the other one.
            auto table_of = [](const Block& k, size_t field) {
                const auto* f = reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(k.header()) + field);
                return k.header()->table<const uint8_t>(*f);
            };
            EXPECT_EQ(table_of(b, c.field), table_of(b, c.onto));
            EXPECT_EQ(std::memcmp(table_of(b, c.field), table_of(twin, c.field), c.compared), 0);
            // Its big-endian form would be one that preparation refuses (the shared bytes
            // swapped twice): that export is refused, the block unchanged; this machine's
            // byte order still exports and prepares back.
            const Bytes prepared = b.bytes();
            EXPECT_EQ(b.header()->export_for_platform(1), E_FAIL);
            EXPECT_EQ(b.bytes(), prepared);
            EXPECT_EQ(twin.header()->export_for_platform(1), 0);
            ASSERT_EQ(b.header()->export_for_platform(32), 0);
            EXPECT_EQ(b.bytes(), shared);
            ASSERT_EQ(b.header()->initialize(b.size), 0);
            EXPECT_EQ(b.bytes(), prepared);
        }
    // The vertex data moved 16 bytes back, over the end of the table before it.
    for (const uint8_t platform : {uint8_t(32), uint8_t(3)}) {
        GsgmMesh mesh = datagen::gsgm_sample(true);
        mesh.platform = platform;
        Bytes file = datagen::gsgm_file(mesh);
        const bool big = platform == 3;
        datagen::gsgm_put32(file, 0x68, uword(file, 0x68, big) - 16, big);
        Block b(file);
        EXPECT_EQ(b.header()->initialize(b.size), big ? E_FAIL : 0) << int(platform);
        if (big) {
            EXPECT_EQ(b.bytes(), file);
        }
    }
}

// The packed layout (every table at an odd offset, in the reverse order, the texture names
// inside the bone names): the prepared tables hold what the padded twin's hold, the subsets
// give the same indices and estimate; what the format forbids is still refused unchanged.
TEST(GsGmdFile, PackedFilesAnswerAsTheirPaddedTwins)
{
    for (const uint32_t version : {0x40002u, 0x30006u})
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::to_string(version) + (wide ? " wide" : ""));
            GsgmMesh mesh = datagen::gsgm_sample(true, wide);
            mesh.version = version;
            mesh.texture_names = {"root"};
            Block padded(datagen::gsgm_file(mesh));
            mesh.packed = mesh.share_names = true;
            const Bytes file = datagen::gsgm_file(mesh);
            Block packed(file);
            ASSERT_EQ(padded.header()->initialize(padded.size), 0);
            ASSERT_EQ(packed.header()->initialize(packed.size), 0);
            const cgs_gmd_header* h = packed.header();
            EXPECT_EQ(h->table(h->texture_names.offset), h->table(h->bone_names.offset));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(h->table(h->subsets.offset)) % 2, 1u);
            EXPECT_EQ(tables_of(h), tables_of(padded.header()));
            EXPECT_EQ(h->estimate_gpu_size(), padded.header()->estimate_gpu_size());
            for (const bool list : {false, true})
                for (uint32_t i = 0; i < h->subsets.count; ++i) {
                    const auto& a = h->table<const qel::gs_gmd_subset_t>(h->subsets.offset)[i];
                    const cgs_gmd_header* t = padded.header();
                    const auto& b = t->table<const qel::gs_gmd_subset_t>(t->subsets.offset)[i];
                    ASSERT_EQ(a.get_index_count(list), b.get_index_count(list));
                    const uint32_t n = a.get_index_count(list);
                    EXPECT_EQ(std::memcmp(a.get_indices(h, list), b.get_indices(t, list), 2ull * n), 0);
                    EXPECT_EQ(a.lowest_vertex, b.lowest_vertex);
                }

            // The same file cut by a byte, its last table running past the end.
            Bytes cut = file;
            datagen::gsgm_put32(cut, 0x0C, uint32_t(cut.size() - 1), false);
            cut.pop_back();
            Block refused(cut);
            EXPECT_EQ(refused.header()->initialize(refused.size), E_FAIL);
            EXPECT_EQ(refused.bytes(), cut);
        }
    // Big-endian: packed alone prepares to the little-endian packed block; with the shared
    // names (swapped twice by the conversion) it is refused unchanged.
    GsgmMesh mesh = datagen::gsgm_sample(true);
    mesh.texture_names = {"root"};
    mesh.packed = true;
    Block little(datagen::gsgm_file(mesh));
    mesh.platform = 3;
    Block big(datagen::gsgm_file(mesh));
    ASSERT_EQ(little.header()->initialize(little.size), 0);
    ASSERT_EQ(big.header()->initialize(big.size), 0);
    EXPECT_EQ(big.bytes(), little.bytes());
    mesh.share_names = true;
    const Bytes shared = datagen::gsgm_file(mesh);
    Block refused(shared);
    EXPECT_EQ(refused.header()->initialize(refused.size), E_FAIL);
    EXPECT_EQ(refused.bytes(), shared);
}

class GsGmdBuffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = std::make_unique<DefaultLibraryUp>(16);
        ASSERT_TRUE(library_->ok);
        char pattern[] = "/tmp/kovra_gsgm_XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override
    {
        EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 0u);
        library_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string write(const std::string& name, const Bytes& data) const
    {
        const std::string p = dir_ + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        return p;
    }
    static Bytes read(const std::string& path)
    {
        Bytes out;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return out;
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
        std::fclose(f);
        return out;
    }
    std::string dir_;
    std::unique_ptr<DefaultLibraryUp> library_;
};

TEST_F(GsGmdBuffer, LoadsSavesAndReportsFailures)
{
    GsgmMesh mesh = datagen::gsgm_sample(true);
    mesh.vertex_buffers[0] = datagen::gsgm_skinned_vertices(0, 5);
    const Bytes file = datagen::gsgm_file(mesh);
    ASSERT_NE(file.size() % 128, 0u);
    const std::string path = write("mesh.gsgm", file);
    cgs_gmd_buffer* buffer = cgs_gmd_buffer::create_from_file(path.c_str(), 0, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->header()->prepared, 255);
    EXPECT_EQ(buffer->result, qel::csl_buffer::RESULT_LOADED);

    // Saved for this platform: the file's bytes, padded with zeros to 128.
    const Bytes prepared(static_cast<uint8_t*>(buffer->data), static_cast<uint8_t*>(buffer->data) + buffer->size);
    ASSERT_EQ(buffer->save((dir_ + "/out.gsgm").c_str(), 32), 0);
    Bytes expected = file;
    expected.resize((file.size() + 127) / 128 * 128, 0);
    EXPECT_EQ(read(dir_ + "/out.gsgm"), expected);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(buffer->data), static_cast<uint8_t*>(buffer->data) + buffer->size), prepared);
    // An unopenable path fails and leaves the block prepared.
    EXPECT_EQ(buffer->save((dir_ + "/no/such/dir.gsgm").c_str(), 1), E_FAIL);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(buffer->data), static_cast<uint8_t*>(buffer->data) + buffer->size), prepared);
    qel::sl::buffer_release(buffer);

    // A bare header of 1000 and of 1024 bytes saves as 1024 bytes.
    for (uint32_t size : {1000u, 1024u}) {
        GsgmMesh empty;
        Bytes bytes = datagen::gsgm_file(empty);
        bytes.resize(size, 0xAB);
        datagen::gsgm_put32(bytes, 0x0C, size, false);
        cgs_gmd_buffer* b = cgs_gmd_buffer::create_from_file(write("bare.gsgm", bytes).c_str(), 0, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->save((dir_ + "/bare_out.gsgm").c_str(), 32), 0);
        Bytes saved = read(dir_ + "/bare_out.gsgm");
        ASSERT_EQ(saved.size(), 1024u);
        EXPECT_EQ(Bytes(saved.begin(), saved.begin() + size), bytes);
        for (size_t i = size; i < 1024; ++i) EXPECT_EQ(saved[i], 0) << i;
        qel::sl::buffer_release(b);
    }

    // A damaged file and a missing one: the line, null and E_FAIL.
    sdk_test::LogCapture log;
    Bytes damaged = file;
    damaged[0x34] = 0x7F;
    const std::string bad = write("bad.gsgm", damaged);
    cgs_gmd_buffer* slot = reinterpret_cast<cgs_gmd_buffer*>(8);
    EXPECT_EQ(cgs_gmd_buffer::create_from_file(&slot, bad.c_str(), 0, nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(slot, nullptr);
    EXPECT_NE(log.text().find("[!qel_lib         !]qel::cgs_gmd_buffer::create_from_file() initialize error\n"
                              "[!qel_lib         !]file:" + bad + "\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(cgs_gmd_buffer::create_from_file((dir_ + "/missing.gsgm").c_str(), 0, nullptr), nullptr);
}

TEST_F(GsGmdBuffer, AsynchronousLoadPreparesBeforeTheCallback)
{
    struct Seen {
        int calls = 0;
        int32_t result = 0;
        uint8_t prepared = 0;
        void* owner = nullptr;
    };
    const Bytes good = datagen::gsgm_file(datagen::gsgm_sample());
    Bytes bad = good;
    bad[0x40] = 1;  // subsets not aligned
    for (const Bytes* file : {&good, static_cast<const Bytes*>(&bad)}) {
        const std::string path = write("async.gsgm", *file);
        Seen seen;
        cgs_gmd_buffer* buffer = nullptr;
        ASSERT_EQ(cgs_gmd_buffer::create_from_file(
                      &buffer, path.c_str(), qel::sl::BUFFER_ASYNC, nullptr,
                      [](int32_t result, cgs_gmd_buffer* b, void* owner) {
                          auto* s = static_cast<Seen*>(owner);
                          s->result = result;
                          s->prepared = b->data ? b->header()->prepared : 0;
                          s->owner = owner;
                          __atomic_store_n(&s->calls, 1, __ATOMIC_RELEASE);
                      },
                      &seen),
                  0);
        for (int i = 0; i < 5000 && !__atomic_load_n(&seen.calls, __ATOMIC_ACQUIRE); ++i) usleep(1000);
        ASSERT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.owner, &seen);
        EXPECT_EQ(seen.result, file == &good ? 1 : -1);
        EXPECT_EQ(seen.prepared, file == &good ? 255 : 0);
        // The completion holds references of its own until the callback has returned; the
        // last one released frees the buffer.
        qel::sl::spin_wait_equal(reinterpret_cast<volatile uint32_t*>(&buffer->reference_count), 1);
        qel::sl::buffer_release(buffer);
    }
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
