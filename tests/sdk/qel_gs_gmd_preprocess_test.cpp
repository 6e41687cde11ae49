// Rewrites of prepared mesh files: subset merging (runs, palettes, blend indices, indices,
// compaction) and the matrix-resource layout (ranks, windows, duplicate slots, blend indices).
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_state.h"
#include "tests/sdk/gs_file_block.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tools/datagen/gsgm_writer.h"

namespace {

using datagen::Bytes;
using datagen::GsgmMesh;
using qel::cgs_gmd_header;
using qel::gs_gmd_subset_t;

struct Prepared : gs_test::FileBlock<cgs_gmd_header> {
    explicit Prepared(const Bytes& bytes) : FileBlock(bytes), ok(prepare()) {}
    gs_gmd_subset_t* subsets() const { return header()->table<gs_gmd_subset_t>(header()->subsets.offset); }
    const uint8_t* palettes() const { return header()->table(header()->palettes.offset); }
    // Byte k of the blend indices of vertex v (vertices of 20 bytes).
    uint8_t blend(uint32_t v, uint32_t k) const
    {
        const auto* vb = header()->table<qel::gs_gmd_vb_t>(header()->vertex_buffers.offset);
        return header()->table(header()->vertex_data.offset)[vb->offset + 20 * v + 16 + k];
    }
    bool ok;
};

uint32_t file_word(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// Skinned vertices of 20 bytes: a position, four weight bytes, four blend-index bytes.
datagen::GsgmVertexBuffer skin(const std::vector<std::array<uint8_t, 8>>& vertices)
{
    datagen::GsgmVertexBuffer vb;
    vb.fvf = 3 | 4u << 4 | 3u << 7 | 1u << 9;
    vb.count = uint32_t(vertices.size());
    vb.stride = 20;
    for (const auto& v : vertices) {
        uint32_t w, i;
        std::memcpy(&w, &v[0], 4);
        std::memcpy(&i, &v[4], 4);
        vb.words.insert(vb.words.end(), {0, 0, 0, w, i});
    }
    vb.byte_words = {false, false, false, true, true};
    return vb;
}

// One vertex per subset (subset i draws vertex i), strips of the given lengths, palettes by
// subset, material and base vertex by subset.
GsgmMesh runs(const std::vector<std::vector<uint16_t>>& palettes, const std::vector<uint32_t>& strips,
              const std::vector<uint32_t>& materials, const std::vector<std::array<uint8_t, 8>>& vertices)
{
    GsgmMesh m = datagen::gsgm_sample(false);
    m.vertex_buffers = {skin(vertices)};
    m.palettes = palettes;
    m.subsets.clear();
    m.indices.clear();
    uint32_t material_count = 0;
    for (uint32_t i = 0; i < palettes.size(); ++i) {
        datagen::GsgmSubset s;
        s.index = i;
        s.material = materials[i];
        s.vertex_count = 1;
        s.lowest_vertex = i;
        s.strip_first = uint32_t(m.indices.size());
        s.strip_count = strips[i];
        for (uint32_t k = 0; k < strips[i]; ++k) m.indices.push_back(uint16_t(10 * i + k));
        // A list range as files carry beside the strip (room for the restarts of a merge).
        s.list_first = uint32_t(m.indices.size());
        s.list_count = 3;
        for (uint32_t k = 0; k < 3; ++k) m.indices.push_back(uint16_t(10 * i + k));
        s.palette = int32_t(i);
        m.subsets.push_back(s);
        material_count = std::max(material_count, materials[i] + 1);
    }
    m.materials.assign(material_count, m.materials[0]);
    for (uint32_t k = 0; k < material_count; ++k) {
        m.materials[k].first_subset = uint32_t(std::find(materials.begin(), materials.end(), k) - materials.begin());
        m.materials[k].subset_count = uint32_t(std::count(materials.begin(), materials.end(), k));
    }
    m.material_ex.assign(material_count, m.material_ex[0]);
    m.material_ex2.assign(material_count, m.material_ex2[0]);
    m.matrix_tables[0].entries.clear();
    for (uint32_t i = 0; i < palettes.size(); ++i) m.matrix_tables[0].entries.push_back({uint16_t(100 + i), uint16_t(i)});
    return m;
}

class GsGmdPreprocess : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::gs::detach();
        qel::gs::attach(nullptr);
    }
    void TearDown() override { qel::gs::detach(); }
    sdk_test::LogCapture log_;
};

TEST_F(GsGmdPreprocess, MergingJoinsRunsPalettesAndIndices)
{
    // Three subsets of one draw: palettes {3, 1}, {1, 5}, {5}; strips of 4, 5 and 2 indices.
    GsgmMesh m = runs({{3, 1}, {1, 5}, {5}}, {4, 5, 2}, {0, 0, 0},
                      {{255, 0, 0, 0, 0, 0, 0, 0}, {255, 255, 0, 0, 0, 1, 0, 0}, {255, 0, 0, 0, 0, 0, 0, 0}});
    Prepared p(datagen::gsgm_file(m));
    ASSERT_TRUE(p.ok);
    p.header()->merge_subsets();
    const cgs_gmd_header* h = p.header();
    ASSERT_EQ(h->subsets.count, 1u);
    const gs_gmd_subset_t& s = p.subsets()[0];
    EXPECT_EQ(s.has_palette, 3u);
    EXPECT_EQ(s.palette_offset, 0u);
    EXPECT_EQ(std::vector<uint8_t>(p.palettes(), p.palettes() + 4), (std::vector<uint8_t>{3, 3, 1, 5}));
    // Vertex 1 drew bones 1 and 5 through entries 0 and 1: now positions 1 and 2.
    EXPECT_EQ(p.blend(1, 0), 1);
    EXPECT_EQ(p.blend(1, 1), 2);
    EXPECT_EQ(p.blend(2, 0), 2);
    EXPECT_EQ(p.blend(0, 0), 0);  // the first subset keeps its palette
    // One strip of 4 + 5 + 2 indices and two restarts; the list is never shorter.
    EXPECT_EQ(s.strip_count, 13u);
    EXPECT_EQ(s.list_count, 0x7FFFFFFFu);
    EXPECT_EQ(s.get_topology(), 5u);
    const uint16_t* idx = s.get_strip_indices(h);
    EXPECT_EQ(std::vector<uint16_t>(idx, idx + 13),
              (std::vector<uint16_t>{0, 1, 2, 3, 0xFFFF, 10, 11, 12, 13, 14, 0xFFFF, 20, 21}));
    EXPECT_EQ(h->indices.count, 13u);
    // Merged output that would not fit where the input was is not copied back.
    GsgmMesh tight = runs({{1}, {2}}, {3, 3}, {0, 0}, {{255, 0, 0, 0, 0, 0, 0, 0}, {255, 0, 0, 0, 0, 0, 0, 0}});
    for (auto& x : tight.subsets) x.list_first = x.strip_first;
    tight.indices.resize(6);
    tight.indices = {0, 1, 2, 10, 11, 12};
    tight.subsets[1].strip_first = 3;
    tight.subsets[1].list_first = 3;
    Prepared t(datagen::gsgm_file(tight));
    ASSERT_TRUE(t.ok);
    const Bytes before = t.bytes();
    t.header()->merge_subsets();
    EXPECT_EQ(t.bytes(), before);
    EXPECT_NE(log_.text().find("qel_gs_gmd(960): (ASSERT)"), std::string::npos);
    // The material and the matrix-table list keep only the first subset.
    const uint8_t* mat = h->table(h->materials.offset);
    EXPECT_EQ(mat[0x10], 1);
    const uint16_t* list = h->table<const uint16_t>(h->matrix_lists.offset);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[2], 100);
    EXPECT_EQ(list[3], 0);
}

TEST_F(GsGmdPreprocess, MergingCases)
{
    const std::array<uint8_t, 8> v{255, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint16_t> low(200), high(200);
    for (uint16_t i = 0; i < 200; ++i) {
        low[i] = i;
        high[i] = uint16_t(56 + i);
    }
    struct Row {
        const char* what;
        GsgmMesh mesh;
        uint32_t subsets_after;
    };
    GsgmMesh base_vertices = runs({{1}, {2}}, {3, 3}, {0, 0}, {v, v});
    base_vertices.subsets[1].base_vertex = 1;
    base_vertices.subsets[1].lowest_vertex = 0;
    GsgmMesh wide = runs({{1}, {2}}, {3, 3}, {0, 0}, {v, v});
    wide.flags = 0x80000000u;
    std::vector<Row> rows = {
        {"different base vertices", base_vertices, 2},
        {"different materials", runs({{1}, {2}}, {3, 3}, {0, 1}, {v, v}), 2},
        {"16-bit palettes are left alone", wide, 2},
        {"a run ends before 256 bones", runs({low, high}, {3, 3}, {0, 0}, {v, v}), 2},
        {"runs of 255 bones merge", runs({low, {200, 201}}, {3, 3}, {0, 0}, {v, v}), 1},
    };
    for (Row& row : rows) {
        Prepared p(datagen::gsgm_file(row.mesh));
        ASSERT_TRUE(p.ok) << row.what;
        const Bytes before = p.bytes();
        p.header()->merge_subsets();
        EXPECT_EQ(p.header()->subsets.count, row.subsets_after) << row.what;
        if (row.mesh.flags) {
            EXPECT_EQ(p.bytes(), before) << row.what;
        }
    }

    // Two runs whose merged palettes are equal share one palette.
    GsgmMesh shared = runs({{2}, {4}, {2}, {4}}, {3, 3, 3, 3}, {0, 0, 1, 1}, {v, v, v, v});
    Prepared p(datagen::gsgm_file(shared));
    p.header()->merge_subsets();
    ASSERT_EQ(p.header()->subsets.count, 2u);
    EXPECT_EQ(p.subsets()[0].palette_offset, p.subsets()[1].palette_offset);
    EXPECT_EQ(p.subsets()[1].index, 1u);
    EXPECT_EQ(std::vector<uint8_t>(p.palettes(), p.palettes() + 3), (std::vector<uint8_t>{2, 2, 4}));
}

// A file whose tables share bytes: a pass rewrites nothing that another table reads (those
// bytes were checked as that table's), and leaves the block unchanged instead; tables it does
// not rewrite may share as they like.
TEST_F(GsGmdPreprocess, PassesRewriteNoBytesAnotherTableShares)
{
    // A table's offset (header field `field`) set onto another place of the file.
    struct Case {
        const char* what;
        size_t field;
        uint32_t (*onto)(const Bytes&);
        bool merges, lays_out;
    };
    const Case cases[] = {
        {"16-bit values on the indices", 0xD8, [](const Bytes& b) { return file_word(b, 0x88); }, false, true},
        {"bone matrices on the vertices", 0x58,
         [](const Bytes& b) { return file_word(b, 0x68) + file_word(b, file_word(b, 0x60) + 0x10); }, false, false},
        {"shader names on the texture names", 0x78, [](const Bytes& b) { return file_word(b, 0x70); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GsgmMesh mesh = datagen::gsgm_sample(true);
        mesh.values16.assign(mesh.indices.begin(), mesh.indices.begin() + 3);
        mesh.shader_names = mesh.texture_names;
        Bytes file = datagen::gsgm_file(mesh);
        datagen::gsgm_put32(file, c.field, c.onto(file), false);
        Prepared merged(file);
        ASSERT_TRUE(merged.ok);
        const Bytes before = merged.bytes();
        merged.header()->merge_subsets();
        if (c.merges) {
            EXPECT_EQ(merged.header()->subsets.count, 1u);
        } else {
            EXPECT_EQ(merged.bytes(), before);
        }
        Prepared laid_out(file);
        ASSERT_TRUE(laid_out.ok);
        cgs_gmd_header::matrix_resource_info_t r{};
        EXPECT_EQ(laid_out.header()->create_matrix_resource_info(&r), c.lays_out ? 0 : E_FAIL);
        if (!c.lays_out) {
            EXPECT_EQ(r.data, nullptr);
            EXPECT_EQ(laid_out.bytes(), before);
        }
        r.release();
    }
}

TEST_F(GsGmdPreprocess, MatrixResourcesWithoutPalettes)
{
    GsgmMesh m = datagen::gsgm_sample(false);
    m.palettes.clear();
    for (auto& s : m.subsets) s.palette = -1;
    m.matrix_tables.resize(3);
    for (uint32_t i = 0; i < 3; ++i) {
        m.matrix_tables[i].bone = 5 + i;
        m.matrix_tables[i].entries = {};
    }
    m.matrix_tables[2].entries = {{0, 1}};
    Prepared p(datagen::gsgm_file(m));
    cgs_gmd_header::matrix_resource_info_t r{};
    ASSERT_EQ(p.header()->create_matrix_resource_info(&r), 0);
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(r.size, (10u * 3 + 29) & ~15u);
    EXPECT_EQ(r.palette_block, nullptr);
    const auto* w = static_cast<const uint16_t*>(r.data);
    EXPECT_EQ(std::vector<uint16_t>(w, w + 12), (std::vector<uint16_t>{0, 3, 0, 1, 0, 2, 1, 1, 0, 1, 2, 1}));
    EXPECT_EQ(std::vector<uint16_t>(w + 16, w + 20), (std::vector<uint16_t>{3, 5, 6, 7}));
    EXPECT_EQ(p.subsets()[1].has_palette, 1u);
    EXPECT_EQ(p.subsets()[1].palette_offset, 16u);
    r.release();
}

TEST_F(GsGmdPreprocess, MatrixResourcesRankPalettesAndRewriteBlendIndices)
{
    // Palettes of 4, 9, 9 and 2 entries (numbers 0 to 3): ranks 2, 0, 1, 3.
    std::vector<std::vector<uint16_t>> palettes = {{30, 31, 32, 33}, {}, {}, {40, 41}};
    for (uint16_t i = 0; i < 9; ++i) {
        palettes[1].push_back(uint16_t(10 + i));
        palettes[2].push_back(uint16_t(20 + i));
    }
    GsgmMesh m = runs(palettes, {3, 3, 3, 3}, {0, 0, 0, 0},
                      {{255, 255, 0, 0, 1, 2, 3, 3}, {255, 0, 0, 0, 8, 8, 8, 8}, {0, 0, 0, 0, 7, 7, 7, 7},
                       {255, 255, 255, 255, 0, 1, 0, 1}});
    m.bone_matrices.resize(21, m.bone_matrices[0]);
    Prepared p(datagen::gsgm_file(m));
    cgs_gmd_header::matrix_resource_info_t r{};
    ASSERT_EQ(p.header()->create_matrix_resource_info(&r), 0);
    ASSERT_EQ(r.count, 4u);
    const auto* w = static_cast<const uint16_t*>(r.data);
    // Slots in rank order: 10-18, 20-28, 30-33, 40-41; each window starts at slot 0.
    EXPECT_EQ(std::vector<uint16_t>(w, w + 16),
              (std::vector<uint16_t>{0, 4, 0, 22, 0, 3, 0, 9, 0, 2, 0, 18, 0, 1, 0, 24}));
    EXPECT_EQ(w[16 + 4], 24);
    EXPECT_EQ(w[16 + 5], 10);
    EXPECT_EQ(w[16 + 5 + 18], 30);
    // Blend indices become slots: entries 1 and 2 of palette 0 are slots 19 and 20; a zero
    // weight takes index 0's value from there on; a vertex without weight 0 is left alone.
    EXPECT_EQ((std::vector<uint8_t>{p.blend(0, 0), p.blend(0, 1), p.blend(0, 2), p.blend(0, 3)}),
              (std::vector<uint8_t>{19, 20, 19, 19}));
    EXPECT_EQ(p.blend(1, 0), 8);
    EXPECT_EQ(p.blend(2, 0), 7);
    EXPECT_EQ((std::vector<uint8_t>{p.blend(3, 0), p.blend(3, 1)}), (std::vector<uint8_t>{22, 23}));
    EXPECT_EQ(p.subsets()[2].palette_offset, 16u);
    // The widened palettes behind one offset per subset.
    const auto* offsets = static_cast<const uint32_t*>(r.palette_block);
    const auto* first = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(r.palette_block) + offsets[3]);
    EXPECT_EQ(std::vector<uint16_t>(first, first + 3), (std::vector<uint16_t>{2, 40, 41}));
    r.release();
}

TEST_F(GsGmdPreprocess, WindowsBeyondSlot255UseDuplicateSlots)
{
    // A: bones 0-255 (slots 0-255); B: bone 0 and bones 256-300; C: bones 0 and 300.
    std::vector<uint16_t> a(256), b{0};
    for (uint16_t i = 0; i < 256; ++i) a[i] = i;
    for (uint16_t i = 256; i <= 300; ++i) b.push_back(i);
    const std::array<uint8_t, 8> v{255, 0, 0, 0, 0, 0, 0, 0};
    GsgmMesh m = runs({a, b, {0, 300}}, {3, 3, 3}, {0, 0, 0}, {v, v, v});
    m.flags = 0x80000000u;
    m.bone_matrices.resize(151, m.bone_matrices[0]);
    Prepared p(datagen::gsgm_file(m));
    ASSERT_TRUE(p.ok);
    cgs_gmd_header::matrix_resource_info_t r{};
    ASSERT_EQ(p.header()->create_matrix_resource_info(&r), 0);
    const auto* w = static_cast<const uint16_t*>(r.data);
    // B moves bone 0 to a new slot 301 and keeps {256, 46}; C reuses slot 301: {300, 2}.
    EXPECT_EQ(std::vector<uint16_t>(w, w + 12), (std::vector<uint16_t>{0, 3, 0, 256, 0, 2, 256, 46, 0, 1, 300, 2}));
    EXPECT_EQ(w[12 + 4], 302);
    EXPECT_EQ(w[12 + 5 + 301], 0);
    EXPECT_EQ(p.blend(1, 0), 301 - 256);
    EXPECT_EQ(p.blend(2, 0), 1);
    r.release();

    // A palette entry past the bone matrices cannot be laid out.
    GsgmMesh bad = runs({{1}, {60}}, {3, 3}, {0, 1}, {v, v});
    Prepared q(datagen::gsgm_file(bad));
    EXPECT_EQ(q.header()->create_matrix_resource_info(&r), E_FAIL);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_NE(log_.text().find("qel_template_implement_bitset(247)"), std::string::npos);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
