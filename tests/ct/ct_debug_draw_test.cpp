// Debug drawing of collision shapes and nodes into a device context: what each shape pushes
// into the push-draw batches (read back from the staging areas while a batch is held open),
// the draws the device records, the primitive meshes of spheres and capsules, and which shapes
// the nodes select.
#include "ct/qel_ct_shape.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ct/qel_ct.h"
#include "ct/qel_ct_api.h"
#include "ct/qel_ct_node_bone_instance.h"
#include "ct/qel_ct_node_shape_group.h"
#include "ct/qel_ct_primitive.h"
#include "gs/qel_gs_primitive.h"
#include "gs/qel_gs_push_draw.h"
#include "sl/qel_sl_memory.h"
#include "tests/ct/ct_geometry.h"
#include "tests/ct/ct_test_node.h"
#include "tests/sdk/gs_context_fixture.h"
#include "tests/support/default_library.h"
#include "tools/datagen/gct_writer.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
namespace mm = qel::mm;
using ctx = qel::cgs_device_context;
using pd = qel::cgs_push_draw;

constexpr uint64_t kLineKey = 0x10000a000aull, kFlatKey = 0x100003000aull, kLitKey = 0x1800160016ull;
// Red 255, green 128, blue 3: the outline has 63, 32 and 0, the alpha unchanged.
constexpr uint32_t kColour = 0xff0380ffu, kQuarter = 0xff00203fu, kGrey = 0xff202020u;

struct Flat {
    float4 p;
    uint32_t colour;
};
struct Lit {
    float4 p, n;
};

mm::float4x4 moved(float x, float y, float z) { return {{P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(x, y, z, 1)}}; }

float4 sub(float4 a, float4 b) { return P(a.x - b.x, a.y - b.y, a.z - b.z); }
float4 cross3(float4 a, float4 b) { return P(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }

class CtDebugDraw : public gs_test::ContextFixture {
protected:
    void SetUp() override
    {
        library_ = std::make_unique<DefaultLibraryUp>(16);
        ASSERT_TRUE(library_->ok);
        ContextFixture::SetUp();
        // A pool with the two staging areas of push draw.
        saved_ = ctx_.up_pool;
        pool_ = static_cast<qel::cgs_up_pool*>(qel::gs::alloc(sizeof(qel::cgs_up_pool)));
        ASSERT_EQ(qel::cgs_up_pool::initialize(pool_, 0x10000, 0x4000, 1), S_OK);
        ctx_.up_pool = pool_;
        ASSERT_EQ(ct::initialize(nullptr), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(ct::node_count(), 0u);
        ct::finalize();
        qel::gs::system_shaders_release();
        qel::gs::primitive_buffers_release();
        ctx_.up_pool = saved_;
        qel::cgs_up_pool::destroy(pool_);
        qel::gs::free(pool_);
        ContextFixture::TearDown();
        library_.reset();
    }

    std::vector<KP_D3D11_DRAW> draws()
    {
        std::vector<KP_D3D11_DRAW> d(kp_d3d11_draws(context_, nullptr, 0));
        d.resize(kp_d3d11_draws(context_, d.data(), UINT(d.size())));
        return d;
    }
    // Holds the batches open so that what a draw pushes stays in the staging areas.
    void hold(uint64_t triangle_key = kFlatKey)
    {
        pd::begin_triangles(&ctx_, triangle_key);
        pd::begin_lines(&ctx_, kLineKey);
    }
    void release_hold()
    {
        pd::end_triangles(&ctx_);
        pd::end_lines(&ctx_);
    }
    std::vector<Flat> flat_vertices(const qel::gs::push_batch_t& b, const void* area)
    {
        std::vector<Flat> out;
        const auto* f = static_cast<const float*>(area);
        for (uint32_t i = 0; i < b.count; ++i) {
            Flat v{P(f[4 * i], f[4 * i + 1], f[4 * i + 2]), 0};
            std::memcpy(&v.colour, f + 4 * i + 3, 4);
            out.push_back(v);
        }
        return out;
    }
    std::vector<Flat> triangles() { return flat_vertices(ctx_.push_triangles, pool_->shadow); }
    std::vector<Flat> lines() { return flat_vertices(ctx_.push_lines, pool_->shadow_half); }
    std::vector<Lit> lit_triangles()
    {
        std::vector<Lit> out;
        const auto* f = static_cast<const float*>(pool_->shadow);
        for (uint32_t i = 0; i < ctx_.push_triangles.count; ++i)
            out.push_back({P(f[6 * i], f[6 * i + 1], f[6 * i + 2]), P(f[6 * i + 3], f[6 * i + 4], f[6 * i + 5])});
        return out;
    }
    void set_fill(uint64_t bits) { ctx_.state.raster_key = (ctx_.state.raster_key & ~uint64_t(3)) | bits; }

    qel::sl::handle_t load(const datagen::GctFileIn& f) { return files_.load(f); }

    qel::cgs_up_pool* pool_ = nullptr;
    qel::cgs_up_pool* saved_ = nullptr;

private:
    std::unique_ptr<DefaultLibraryUp> library_;
    ct_test::GctFiles files_;
};

qel::ct_shape_aabox make_box(float4 center, float4 half, uint32_t attribute = 0, uint32_t mask = 1)
{
    qel::ct_shape_aabox s;
    s.initialize(aabox(center, half), attribute, mask);
    return s;
}

qel::ct_shape_triangle make_triangle(float x, uint32_t mask, uint32_t group, uint32_t attribute = 0)
{
    qel::ct_shape_triangle s;
    s.initialize(tri(P(x, 0, 0), P(x + 1, 0, 0), P(x, 1, 0)), attribute, mask, group << 22);
    return s;
}

TEST_F(CtDebugDraw, BoxesDrawTwelveOutwardTrianglesAndTwelveEdges)
{
    const float4 c = P(1, 2, 3), e = P(0.5f, 1, 2);
    const qel::ct_shape_aabox box = make_box(c, e);
    hold();
    box.debug_draw(&ctx_, kColour, 0, 0);
    const auto t = triangles();
    const auto l = lines();
    release_hold();
    ASSERT_EQ(t.size(), 36u);
    ASSERT_EQ(l.size(), 24u);
    int per_face[6] = {};
    for (size_t i = 0; i < 36; i += 3) {
        const float4 n = cross3(sub(t[i + 1].p, t[i].p), sub(t[i + 2].p, t[i].p));
        // One face: the three corners share one coordinate, and the winding faces outward.
        int axis = -1;
        for (int a = 0; a < 3; ++a) {
            const float v0 = (&t[i].p.x)[a];
            if (v0 == (&t[i + 1].p.x)[a] && v0 == (&t[i + 2].p.x)[a]) axis = a;
        }
        ASSERT_GE(axis, 0) << "triangle " << i / 3;
        const bool plus = (&t[i].p.x)[axis] > (&c.x)[axis];
        EXPECT_GT((plus ? 1.0f : -1.0f) * (&n.x)[axis], 0.0f) << "triangle " << i / 3;
        ++per_face[2 * axis + (plus ? 0 : 1)];
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(t[i + k].colour, kColour);
    }
    for (int f : per_face) EXPECT_EQ(f, 2);
    // Twelve different edges, each along one axis for its whole length, in the quarter colour.
    std::set<std::pair<std::vector<float>, std::vector<float>>> edges;
    for (size_t i = 0; i < 24; i += 2) {
        const float4 d = sub(l[i + 1].p, l[i].p);
        const int moving = (d.x != 0) + (d.y != 0) + (d.z != 0);
        EXPECT_EQ(moving, 1);
        EXPECT_FLOAT_EQ(std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z),
                        d.x != 0 ? 2 * e.x : d.y != 0 ? 2 * e.y : 2 * e.z);
        std::vector<float> a{l[i].p.x, l[i].p.y, l[i].p.z}, b{l[i + 1].p.x, l[i + 1].p.y, l[i + 1].p.z};
        edges.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
        EXPECT_EQ(l[i].colour, kQuarter);
    }
    EXPECT_EQ(edges.size(), 12u);

    // Drawn on its own, the box is one draw of 36 triangle vertices and one of 24 line ends.
    kp_d3d11_clear_record(context_);
    box.debug_draw(&ctx_, kColour, 0, 0);
    const auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].topology, D3D11_PRIMITIVE_TOPOLOGY(4));
    EXPECT_EQ(d[0].count, 36u);
    EXPECT_EQ(d[1].topology, D3D11_PRIMITIVE_TOPOLOGY(2));
    EXPECT_EQ(d[1].count, 24u);
    EXPECT_EQ(d[1].strides[0], 16u);
}

TEST_F(CtDebugDraw, ColourZeroLightsTheFacesOfAnOrientedBox)
{
    qel::ct_shape_orbox box;
    const ct::orbox_t o = orbox(P(4, -1, 2), P(1, 2, 3), quat(P(1, 2, 3), 0.7));
    box.initialize(o, 0, 1);
    hold(kLitKey);
    box.debug_draw(&ctx_, 0, 0, 0);
    const auto t = lit_triangles();
    const auto l = lines();
    release_hold();
    ASSERT_EQ(t.size(), 36u);
    for (int f = 0; f < 6; ++f) {
        const float4 n = qel::ct_orbox_face_normal(o, f);
        // The face lies at its half extent from the centre along its normal.
        const float extent = (&o.extent.x)[f / 2];
        for (int k = 0; k < 6; ++k) {
            const Lit& v = t[6 * f + k];
            EXPECT_TRUE(near3(v.n, n, 1e-6f));
            EXPECT_NEAR(dot3(sub(v.p, o.center), n), extent, 1e-4f);
        }
        for (int k = 0; k < 6; k += 3) {
            const Lit* v = &t[6 * f + k];
            EXPECT_GT(dot3(cross3(sub(v[1].p, v[0].p), sub(v[2].p, v[0].p)), n), 0.0f) << "face " << f;
        }
    }
    ASSERT_EQ(l.size(), 24u);
    for (const Flat& v : l) EXPECT_EQ(v.colour, kGrey);
}

TEST_F(CtDebugDraw, PolygonsDrawStripsAndClosedOutlines)
{
    qel::ct_shape_quadrangle square;
    square.initialize(unit_square(), 0, 1, 0);
    const ct::quadrangle_t& q = square.geometry.quadrangle;
    hold();
    square.debug_draw(&ctx_, kColour, 0, 0);
    auto t = triangles();
    auto l = lines();
    release_hold();
    // The strip v0 v1 v3 v2 gives triangles v0 v1 v3 and v1 v2 v3; the outline is v0 v1 v2 v3 v0.
    const int strip[6] = {0, 1, 3, 1, 2, 3};
    ASSERT_EQ(t.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(near3(t[i].p, q.v[strip[i]], 0)) << i;
    const int outline[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    ASSERT_EQ(l.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(near3(l[i].p, q.v[outline[i]], 0)) << i;
        EXPECT_EQ(l[i].colour, kQuarter);
    }

    // A triangle: one flat triangle and three edges; with colour 0 a lit triangle alone.
    const qel::ct_shape_triangle triangle = make_triangle(0, 1, 0);
    hold();
    triangle.debug_draw(&ctx_, kColour, 0, 0);
    EXPECT_EQ(triangles().size(), 3u);
    EXPECT_EQ(lines().size(), 6u);
    release_hold();
    hold(kLitKey);
    triangle.debug_draw(&ctx_, 0, 0, 0);
    const auto lt = lit_triangles();
    ASSERT_EQ(lt.size(), 3u);
    for (const Lit& v : lt) EXPECT_TRUE(near3(v.n, triangle.geometry.triangle.normal, 0));
    EXPECT_TRUE(lines().empty());
    release_hold();
}

// In wireframe only outlines are drawn; the attribute test runs before anything.
TEST_F(CtDebugDraw, WireframeAndAttributeSelection)
{
    const qel::ct_shape_aabox box = make_box(P(0, 0, 0), P(1, 1, 1), 0x30);
    const qel::ct_shape_triangle triangle = make_triangle(0, 1, 0, 0x30);
    struct Case {
        uint64_t fill;
        uint32_t colour, attribute_mask, attribute_value;
        size_t box_triangles, box_lines, triangle_triangles, triangle_lines;
    } cases[] = {
        {3, kColour, 0, 0, 36, 24, 3, 6},
        {2, kColour, 0, 0, 0, 24, 0, 6},
        {2, 0, 0, 0, 0, 24, 0, 0},           // a grey triangle has no outline
        {3, kColour, 0x10, 0x10, 36, 24, 3, 6},
        {3, kColour, 0x10, 0x30, 0, 0, 0, 0},  // a value bit outside the mask
        {3, kColour, 0x40, 0x40, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << c.fill << " colour " << c.colour << " mask " << c.attribute_mask);
        set_fill(c.fill);
        hold(c.colour ? kFlatKey : kLitKey);
        box.debug_draw(&ctx_, c.colour, c.attribute_mask, c.attribute_value);
        EXPECT_EQ(ctx_.push_triangles.count, c.box_triangles);
        EXPECT_EQ(ctx_.push_lines.count, c.box_lines);
        release_hold();
        hold(c.colour ? kFlatKey : kLitKey);
        triangle.debug_draw(&ctx_, c.colour, c.attribute_mask, c.attribute_value);
        EXPECT_EQ(ctx_.push_triangles.count, c.triangle_triangles);
        EXPECT_EQ(ctx_.push_lines.count, c.triangle_lines);
        release_hold();
    }
}

TEST_F(CtDebugDraw, SpheresAndCapsulesDrawTheirMeshesAndKeepTheFillMode)
{
    ASSERT_TRUE(qel::gs::system_shaders_create(0));
    ASSERT_TRUE(qel::gs::primitive_buffers_create());
    qel::gs::shared_state* s = qel::gs::current_state();
    qel::ct_shape_sphere ball;
    ball.initialize(sphere(P(1, 2, 3), 0.5f), 0, 1);
    qel::ct_shape_capsule pill;
    pill.initialize(capsule(P(0, 0, 0), P(0, 2, 0), 0.25f), 0, 1);
    const auto* material = &ctx_.uniforms->data[805];  // the material block's three rows
    const float k = 1.0f / 255.0f;

    struct Case {
        const qel::ct_shape* shape;
        uint32_t mesh;
        uint64_t fill;
        uint32_t colour;
        size_t draw_count;
    } cases[] = {
        {&ball, 0, 3, kColour, 2}, {&ball, 0, 3, 0, 3}, {&ball, 0, 2, kColour, 1}, {&ball, 0, 2, 0, 1},
        {&pill, 3, 3, kColour, 2}, {&pill, 3, 3, 0, 3}, {&pill, 3, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mesh " << c.mesh << " fill " << c.fill << " colour " << c.colour);
        set_fill(c.fill);
        const uint64_t raster = ctx_.state.raster_key;
        kp_d3d11_clear_record(context_);
        c.shape->debug_draw(&ctx_, c.colour, 0, 0);
        EXPECT_EQ(ctx_.state.raster_key, raster);
        const auto d = draws();
        ASSERT_EQ(d.size(), c.draw_count);
        const auto* mesh = static_cast<qel::cgs_vb*>(s->primitive_vertex_buffers[c.mesh]);
        for (const auto& draw : d) {
            EXPECT_EQ(draw.kind, 3u);  // DrawInstanced, one instance over the level-0 mesh
            EXPECT_EQ(draw.instances, 1u);
            EXPECT_EQ(draw.vertex_buffers[0], mesh->record.buffer);
            EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY(5));
        }
        // The last pass is the wireframe one; a solid pass before it used another state.
        if (c.fill == 3) {
            EXPECT_NE(d.front().rasterizer, d.back().rasterizer);
        }
        if (c.draw_count == 3) {
            EXPECT_NE(d[1].shaders[1], d[0].shaders[1]);  // the lit pass
        }
        // The material left is the outline's: the quarter colour, or grey.
        const uint32_t outline = c.colour ? kQuarter : kGrey;
        EXPECT_FLOAT_EQ(material[0][3], float(outline >> 24) * k);
        EXPECT_FLOAT_EQ(material[2][0], float(outline & 255) * k);
        EXPECT_FLOAT_EQ(material[2][1], float((outline >> 8) & 255) * k);
        EXPECT_FLOAT_EQ(material[2][2], float((outline >> 16) & 255) * k);
    }
}

// The filter and exclusion rules of the nodes, over a group of three triangles at x = 0, 10, 20
// (masks 1, 2, 3; groups 0, 1, 2).
TEST_F(CtDebugDraw, NodesSelectByFilterAndGroup)
{
    const qel::ct_shape_triangle shapes[3] = {make_triangle(0, 1, 0), make_triangle(10, 2, 1), make_triangle(20, 3, 2)};
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_shape_group(&h, shapes, 3), nullptr);
    qel::ct_node* node = ct::node_from_handle(&h);
    struct Case {
        uint32_t filter;
        int32_t filter_match;
        uint64_t exclude;
        std::vector<int> drawn;
    } cases[] = {
        {0, -1, 0, {}},  {1, -1, 0, {0, 2}},  {2, 0, 0, {0}},   {3, 0, 0, {}},
        {3, 3, 0, {2}}, {3, -1, 5, {1}},      {~0u, -1, ~uint64_t(0), {}},
    };
    const mm::float4x4 at = moved(5, 6, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " match " << c.filter_match << " exclude "
                                        << c.exclude);
        hold();
        if (c.exclude) node->debug_draw_excl(&ctx_, kColour, c.filter, c.exclude, &at, 0, 0, c.filter_match);
        else node->debug_draw(&ctx_, kColour, c.filter, &at, 0, 0, c.filter_match);
        const auto t = triangles();
        std::vector<int> drawn;
        for (size_t i = 0; i < t.size(); i += 3) drawn.push_back(int(t[i].p.x / 10));
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(lines().size(), 6 * c.drawn.size());
        release_hold();
        // Shapes are pushed in their own space, under the node's matrix.
        EXPECT_EQ(std::memcmp(ctx_.uniforms->world, &at, 64), 0);
    }

    // An indirect node draws its one shape by the same rules.
    qel::ct_shape_triangle lone = make_triangle(0, 4, 3);
    qel::sl::handle_t ih = 0;
    ASSERT_NE(ct::node_create_shape_indirect(&ih, &lone), nullptr);
    qel::ct_node* indirect = ct::node_from_handle(&ih);
    hold();
    indirect->debug_draw(&ctx_, kColour, 4, &at, 0, 0, -1);
    EXPECT_EQ(triangles().size(), 3u);
    indirect->debug_draw_excl(&ctx_, kColour, 4, uint64_t(1) << 3, &at, 0, 0, -1);
    EXPECT_EQ(triangles().size(), 3u);
    release_hold();
    EXPECT_EQ(ct::node_release(&ih), 0);
    EXPECT_EQ(ct::node_release(&h), 0);
}

TEST_F(CtDebugDraw, FileNodesBatchTheirShapesIntoTwoDraws)
{
    datagen::GctFileIn f;
    f.name = "drawn";
    for (uint32_t i = 0; i < 3; ++i) {
        datagen::GctShapeIn s;
        s.kind = 3;
        s.center = {float(3 * i), 0, 0};
        s.half = {0.5f, 0.5f, 0.5f};
        f.shapes.push_back(s);
    }
    const qel::sl::handle_t file = load(f);
    kp_d3d11_clear_record(context_);
    ct::node_from_handle(&file)->debug_draw(&ctx_, kColour, 1, nullptr, 0, 0, -1);
    const auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].count, 3 * 36u);
    EXPECT_EQ(d[1].count, 3 * 24u);
    EXPECT_EQ(ct::node_release(&file), 0);
}

// One box in each of groups 0, 1, 2 and 63 of a file of 64 groups (the most a file may have):
// every bone draws its own group under its own matrix; disabled and excluded bones draw
// nothing.
TEST_F(CtDebugDraw, BoneInstancesDrawEachBoneUnderItsMatrix)
{
    datagen::GctFileIn f;
    f.name = "skeleton";
    f.group_count = 64;
    for (uint32_t g : {0u, 1u, 2u, 63u}) {
        datagen::GctShapeIn s;
        s.kind = 3;
        s.group = g;
        s.half = {0.5f, 0.5f, 0.5f};
        f.shapes.push_back(s);
    }
    const qel::sl::handle_t file = load(f);
    std::vector<mm::float4x4> skeleton;
    for (uint32_t i = 0; i < 64; ++i) skeleton.push_back(moved(float(i), 0, 0));
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_bone_instance(&h, &file, skeleton.data(), nullptr), nullptr);
    auto* node = static_cast<qel::ct_node_bone_instance*>(ct::node_from_handle(&h));
    ASSERT_EQ(node->bone_count, 64u);

    const mm::float4x4 caller = moved(0, 100, 0);
    constexpr uint64_t kBone63 = uint64_t(1) << 63;
    struct Case {
        uint64_t disabled, exclude;
        size_t draw_count;
        float last_bone;
    } cases[] = {
        {0, 0, 8, 63},  // bones 0, 1, 2 and 63, each flushed before the next: a pair of draws each
        {2, 0, 6, 63},
        {0, 4, 6, 63},
        {kBone63, 0, 6, 62},
        {0, kBone63 | 7, 0, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disabled " << c.disabled << " exclude " << c.exclude);
        node->disabled_bones = c.disabled;
        kp_d3d11_clear_record(context_);
        ctx_.uniforms->world[12] = -1;
        if (c.exclude) node->debug_draw_excl(&ctx_, kColour, 1, c.exclude, &caller, 0, 0, -1);
        else node->debug_draw(&ctx_, kColour, 1, &caller, 0, 0, -1);
        const auto d = draws();
        ASSERT_EQ(d.size(), c.draw_count);
        for (size_t i = 0; i < d.size(); i += 2) {
            EXPECT_EQ(d[i].count, 36u);
            EXPECT_EQ(d[i + 1].count, 24u);
        }
        // The last matrix set is the last bone's drawn times the caller's.
        EXPECT_FLOAT_EQ(ctx_.uniforms->world[12], c.last_bone);
        EXPECT_FLOAT_EQ(ctx_.uniforms->world[13], 100.0f);
    }
    node->disabled_bones = 0;

    // A 65th bone (a block grown by hand: no file has more than 64 groups) is never drawn:
    // its exclusion bit would be bit 0 again.
    qel::isl_allocator* a = ct::current_state()->allocator;
    auto* grown = static_cast<unsigned char*>(a->allocate(65 * 160, 128));
    ASSERT_NE(grown, nullptr);
    std::memcpy(grown, node->bone_matrices, 64 * 128);
    auto* bone64 = reinterpret_cast<mm::float4x4*>(grown + 64 * 128);
    bone64[0] = bone64[1] = moved(64, 0, 0);
    std::memcpy(grown + 65 * 128, node->bone_boxes, 64 * 32);
    a->free(node->bone_matrices);
    node->bone_matrices = reinterpret_cast<mm::float4x4*>(grown);
    node->bone_boxes = reinterpret_cast<ct::aabox_t*>(grown + 65 * 128);
    node->bone_count = 65;
    kp_d3d11_clear_record(context_);
    node->debug_draw(&ctx_, kColour, 1, &caller, 0, 0, -1);
    EXPECT_EQ(draws().size(), 8u);
    EXPECT_FLOAT_EQ(ctx_.uniforms->world[12], 63.0f);

    EXPECT_EQ(ct::node_release(&h), 0);
    EXPECT_EQ(ct::node_release(&file), 0);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
