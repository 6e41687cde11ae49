// Collision data files: the relocation, the shape factory, the checks against the loaded bytes
// (a row per check), the file node's walk against a loop over every shape, the registry and the
// handle API, on a library set up as a host sets it up.
#include "ct/qel_ct_node_gct.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>
#include <xmmintrin.h>

#include "ct/qel_ct.h"
#include "ct/qel_ct_api.h"
#include "ct/qel_ct_collector.h"
#include "ct/qel_ct_node_dynamic_instance.h"
#include "ct/qel_ct_shape.h"
#include "platform/kovra_platform.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_handle.h"
#include "tests/ct/ct_geometry.h"
#include "tests/support/default_library.h"
#include "tools/datagen/gct_writer.h"
#include "tools/datagen/sllz_writer.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
namespace mm = qel::mm;
using datagen::Bytes;
using datagen::GctFileIn;
using datagen::GctLayout;
using datagen::GctShapeIn;
using qel::cct_gct_header;
using qel::ct_node_gct;

std::string debugger_text()
{
    std::string s(kp_debug_output_size(), '\0');
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    return s;
}

// Data in a 16-byte aligned block of its own.
struct Aligned {
    explicit Aligned(const Bytes& b) : size(uint32_t(b.size())), block(static_cast<uint8_t*>(std::aligned_alloc(64, (b.size() + 63) / 64 * 64 + 64)))
    {
        std::memcpy(block, b.data(), b.size());
    }
    ~Aligned() { std::free(block); }
    cct_gct_header* header() const { return reinterpret_cast<cct_gct_header*>(block); }
    uint32_t size;
    uint8_t* block;
};

GctShapeIn triangle(float4 a, float4 b, float4 c, uint32_t attribute, uint32_t group = 0, uint32_t mask = 1)
{
    GctShapeIn s;
    s.kind = 1;
    s.attribute = attribute;
    s.group = group;
    s.mask = mask;
    s.corners[0] = {a.x, a.y, a.z};
    s.corners[1] = {b.x, b.y, b.z};
    s.corners[2] = {c.x, c.y, c.z};
    return s;
}

GctShapeIn quadrangle(float4 a, float4 b, float4 c, float4 d, uint32_t attribute, uint32_t group = 0)
{
    GctShapeIn s = triangle(a, b, c, attribute, group);
    s.kind = 2;
    s.corners[3] = {d.x, d.y, d.z};
    return s;
}

GctShapeIn box(uint32_t kind, float4 c, float4 h, float4 q, uint32_t attribute, uint32_t group = 0)
{
    GctShapeIn s;
    s.kind = kind;
    s.attribute = attribute;
    s.group = group;
    s.center = {c.x, c.y, c.z};
    s.half = {h.x, h.y, h.z};
    s.rotation = {q.x, q.y, q.z, q.w};
    return s;
}

// One shape of each kind in a row along x, two groups.
GctFileIn four_kinds()
{
    GctFileIn f;
    f.group_count = 2;
    f.name = "four";
    f.shapes.push_back(triangle(P(-1, -1, 0), P(1, -1, 0), P(0, 1, 0), 11, 0));
    f.shapes.push_back(quadrangle(P(3, -1, 0), P(5, -1, 0), P(5, 1, 0), P(3, 1, 0), 12, 1));
    f.shapes.push_back(box(3, P(8, 0, 0), P(1, 1, 1), kIdentity, 13, 0));
    f.shapes.push_back(box(4, P(12, 0, 0), P(1, 0.5f, 0.5f), quat(P(0, 0, 1), 0.5), 14, 1));
    f.group_matrices.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    return f;
}

class CtGct : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = std::make_unique<DefaultLibraryUp>(16);
        ASSERT_TRUE(library_->ok);
        ASSERT_EQ(ct::initialize(nullptr), 0);
        char pattern[] = "/tmp/kovra_gct_XXXXXX";
        dir_ = mkdtemp(pattern);
        kp_debug_output_clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(ct::node_count(), 0u);
        EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 0u);
        ct::finalize();
        library_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string write(const std::string& name, const Bytes& data) const
    {
        const std::string p = dir_ + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f && !data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        if (f) std::fclose(f);
        return p;
    }

    std::string dir_;
    std::unique_ptr<DefaultLibraryUp> library_;
};

// ---- relocation and the shape factory ---------------------------------------------------------

TEST_F(CtGct, RelocationConvertsOnceAndUpgrades)
{
    const GctFileIn little = four_kinds();
    GctLayout layout;
    const Bytes le = datagen::gct_image(little, &layout);

    // Relocated once: the second call answers 1 and touches nothing.
    Aligned a(le);
    ASSERT_TRUE(ct::gct_check(a.block, a.size, nullptr));
    EXPECT_EQ(a.header()->relocate(), 0);
    EXPECT_EQ(a.block[7], 0xFF);
    const Bytes once(a.block, a.block + a.size);
    EXPECT_EQ(a.header()->relocate(), 1);
    EXPECT_EQ(Bytes(a.block, a.block + a.size), once);

    // Big-endian: the same bytes as the little-endian file, keys included, the flag cleared.
    GctFileIn big = little;
    big.big_endian = true;
    Aligned b(datagen::gct_image(big));
    ASSERT_EQ(b.block[5], 1);
    ASSERT_TRUE(ct::gct_check(b.block, b.size, nullptr));
    EXPECT_EQ(b.header()->relocate(), 0);
    EXPECT_EQ(b.block[5], 0);
    EXPECT_EQ(Bytes(b.block, b.block + b.size), once);

    // Without groups the body is swapped to the end.
    GctFileIn flat = little;
    flat.group_count = 0;
    Aligned fl(datagen::gct_image(flat));
    flat.big_endian = true;
    Aligned fb(datagen::gct_image(flat));
    EXPECT_EQ(fl.header()->relocate(), 0);
    EXPECT_EQ(fb.header()->relocate(), 0);
    EXPECT_EQ(Bytes(fb.block, fb.block + fb.size), Bytes(fl.block, fl.block + fl.size));

    // 0x10003: attribute and mask change places, bit 31 cleared in the record and set in the
    // bounds; 0x10007: each record's index written into bits 4-21, the other bits kept.
    GctFileIn old = little;
    old.version = 0x10003;
    Aligned o(datagen::gct_image(old));
    EXPECT_EQ(o.header()->relocate(), 0);
    GctFileIn seventh = little;
    seventh.version = 0x10007;
    Aligned s(datagen::gct_image(seventh));
    EXPECT_EQ(s.header()->relocate(), 0);
    for (uint32_t i = 0; i < 4; ++i) {
        const GctShapeIn& in = little.shapes[layout.order[i]];
        EXPECT_EQ(o.header()->shapes()[i].attribute, in.attribute);
        EXPECT_EQ(o.header()->shape_bound(i).mask, in.mask | 0x80000000u);
        EXPECT_EQ(s.header()->shapes()[i].word, in.kind | (i << 4) | (in.group << 22));
        EXPECT_EQ(a.header()->shapes()[i].word, s.header()->shapes()[i].word);
    }

    // The shape count: 0x40000 prints nothing, one more prints the overflow and goes on.
    for (uint32_t count : {0x40000u, 0x40001u}) {
        alignas(16) uint8_t header[256] = {};
        std::memcpy(header, "GCTD", 4);
        reinterpret_cast<cct_gct_header*>(header)->version = 0x10008;
        reinterpret_cast<cct_gct_header*>(header)->shape_count = count;
        kp_debug_output_clear();
        EXPECT_EQ(reinterpret_cast<cct_gct_header*>(header)->relocate(), 0);
        const bool printed = debugger_text().find("qel::cct_gct_header::relocate() shape num overflow 262145") != std::string::npos;
        EXPECT_EQ(printed, count > 0x40000) << count;
    }
    alignas(16) uint8_t wrong[256] = {'G', 'C', 'T', 'X'};
    EXPECT_EQ(reinterpret_cast<cct_gct_header*>(wrong)->relocate(), E_FAIL);
}

TEST_F(CtGct, MakeShapeBuildsEachKind)
{
    GctLayout layout;
    Aligned a(datagen::gct_image(four_kinds(), &layout));
    ASSERT_TRUE(ct::gct_check(a.block, a.size, nullptr));
    ASSERT_EQ(a.header()->relocate(), 0);
    const GctFileIn in = four_kinds();
    for (uint32_t i = 0; i < 4; ++i) {
        const GctShapeIn& s = in.shapes[layout.order[i]];
        alignas(16) unsigned char slot[128];
        const qel::ct_shape* shape = a.header()->make_shape(slot, a.header()->shapes() + i);
        ASSERT_NE(shape, nullptr);
        SCOPED_TRACE(s.kind);
        EXPECT_EQ(shape->kind(), s.kind);
        EXPECT_EQ(shape->word, s.kind | (i << 4) | (s.group << 22));
        EXPECT_EQ(shape->attribute(), s.attribute);
        EXPECT_EQ(shape->mask, s.mask);
        EXPECT_EQ(shape->owner(), 0u);
        const qel::gct_bounds_t b = a.header()->shape_bound(i);
        EXPECT_EQ(shape->bounds.center.x, b.center[0]);
        EXPECT_EQ(shape->bounds.extent.z, b.extent[2]);
        const auto& g = shape->geometry;
        if (s.kind == 2) {
            // v0's w the plane distance, v3's w the attribute.
            EXPECT_FLOAT_EQ(g.quadrangle.v[0].w, dot3(g.quadrangle.normal, g.quadrangle.v[0]));
            EXPECT_EQ(g.words[19], s.attribute);
            EXPECT_TRUE(near3(g.quadrangle.v[2], P(5, 1, 0), 0));
        } else if (s.kind == 4) {
            EXPECT_TRUE(near3(g.orbox.center, P(12, 0, 0), 0));
            EXPECT_FLOAT_EQ(g.orbox.center.w, std::sqrt(1.5f));
            EXPECT_FLOAT_EQ(g.orbox.orientation.w, s.rotation[3]);
        } else if (s.kind == 3) {
            EXPECT_TRUE(near3(g.aabox.center, P(8, 0, 0), 0));
            EXPECT_TRUE(near3(g.aabox.extent, P(1, 1, 1), 0));
        }
    }
}

// ---- the checks ---------------------------------------------------------------------------------

// An older file has its shape masks and attributes exchanged by the relocation, in place: one
// whose shape bounds share the bytes of its tree would have a tree node's shape count rewritten
// past the shapes. Found by fuzzing; the node made from it is refused once the words are rewritten.
TEST_F(CtGct, AnUpgradeThatRewritesItsTreeIsRefused)
{
    GctFileIn old = four_kinds();
    old.version = 0x10003;
    GctLayout layout;
    Bytes file = datagen::gct_image(old, &layout);
    // Shape 0's bounds mask (word 7 of its record) on the shape count of tree node 2.
    ASSERT_GE(layout.tree_nodes, 3u);
    const uint32_t shape_bounds = layout.tree + 2 * 16 - 28;
    ASSERT_GE(shape_bounds, 256u);
    std::memcpy(&file[36], &shape_bounds, 4);
    Aligned a(file);
    ASSERT_TRUE(ct::gct_check(a.block, a.size, nullptr));
    qel::sl::handle_t h = 1;
    EXPECT_EQ(ct::node_create_from_memory(&h, a.block, a.size), nullptr);
    EXPECT_EQ(h, 0u);
    const std::string path = write("rewritten.gct", file);
    EXPECT_EQ(qel::cct_gct_buffer::create_from_file(path.c_str(), qel::sl::BUFFER_DIRECT, nullptr, nullptr, 0), nullptr);
}

TEST_F(CtGct, DamagedFilesAreRefused)
{
    const GctFileIn base = four_kinds();
    GctLayout layout;
    const Bytes good = datagen::gct_image(base, &layout);
    ASSERT_TRUE(ct::gct_check(Aligned(good).block, good.size(), nullptr));
    auto patched = [&](uint32_t at, uint32_t value) {
        Bytes b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    struct Row {
        const char* what;
        Bytes data;
    };
    GctFileIn bad_kind = base;
    bad_kind.kind_shape = 1;
    bad_kind.kind_value = 5;
    GctFileIn loop = base;
    loop.child_node = int32_t(layout.tree_nodes - 1);  // a leaf points back at the root's first child
    loop.child_value = 1;
    GctFileIn outside_child = base;
    outside_child.child_node = 0;
    outside_child.child_value = 100000;
    GctFileIn big = base;
    big.big_endian = true;
    Bytes big_bad = datagen::gct_image(big);
    big_bad[31] = 0x7F;  // the big-endian shape count's low byte
    // The record of the first shape of a kind.
    auto record_of = [&](uint32_t kind) {
        uint32_t at = layout.shapes;
        while ((good[at] & 15) != kind) at += 32;
        return at;
    };
    constexpr uint32_t kNaN = 0x7FC00000, kInf = 0x7F800000, kHuge = 0x49800000;  // 2^20
    // 2.35e-38 (its square is 0), just under 2^-63 and 2^-63 (its square the smallest normal float)
    constexpr uint32_t kTiny = 0x00FFE470, kUnder63 = 0x1FFFFFFF, kAt63 = 0x20000000;
    // The z of the quadrangle's normal (0, 0, 1), the only lane that is not zero.
    const uint32_t normal_z = layout.vertices + 12 * good[record_of(2) + 24] + 8;
    const Row rows[] = {
        {"short of a header", Bytes(good.begin(), good.begin() + 200)},
        {"wrong magic", patched(0, 0x58544347)},
        {"size word past the data", patched(12, uint32_t(good.size() + 4))},
        {"size word below the group keys", patched(12, 256 + 32)},
        {"65 groups", patched(96, 65)},
        {"shape table past the end", patched(28, 100000)},
        {"shape table misaligned", patched(24, layout.shapes + 4)},
        {"shape bounds past the end", patched(36, uint32_t(good.size() - 16))},
        {"tree table past the end", patched(16, uint32_t(good.size()))},
        {"tree bounds past the end", patched(32, uint32_t(good.size() - 8))},
        {"vertex table past the end", patched(40, uint32_t(good.size()))},
        {"a vertex index past the table", patched(layout.shapes + 8, 1u << 30)},
        {"group matrices past the end", patched(104, uint32_t(good.size() - 64))},
        {"a kind outside 1 to 4", datagen::gct_image(bad_kind)},
        {"a child outside the tree", datagen::gct_image(outside_child)},
        {"a node met twice", datagen::gct_image(loop)},
        {"a run of shapes past the table", patched(layout.tree + 16 * (layout.tree_nodes - 1) + 4, 3)},
        {"a group root outside the tree", [&] { Bytes b = good; b[161] = 250; return b; }()},
        {"big-endian count past the table", big_bad},
        // Found by fuzzing: non-finite geometry reached the vector math of every query.
        {"a non-finite file box", patched(80 + 8, kInf)},
        {"a non-finite group matrix", patched(layout.matrices + 48, kNaN)},
        {"a non-finite tree bound", patched(layout.tree_bounds + 4, kNaN)},
        {"a non-finite shape bound", patched(layout.shape_bounds + 32 + 4, kInf)},
        {"a non-finite vertex", patched(layout.vertices + 12 * good[record_of(1) + 12] + 4, kNaN)},
        {"a non-finite plane distance", patched(record_of(2) + 28, kNaN)},
        {"a non-finite box centre", patched(record_of(3) + 20, kInf)},
        {"a non-finite box rotation", patched(record_of(4) + 28, kNaN)},
        // Found by fuzzing: finite, but so large that the sweeps' plane offsets, edge tests and
        // the box normals overflow.
        {"a vertex at 2^20", patched(layout.vertices + 12 * good[record_of(2) + 12] + 8, kHuge)},
        {"a box centre at 2^20", patched(record_of(3) + 16, kHuge)},
        // Found by fuzzing: a plane normal whose squared length underflows to zero reached the
        // normalisations of the queries (where values below the smallest normal float flush).
        {"a polygon normal too short to normalise", patched(normal_z, kTiny)},
        {"a polygon normal of zero", patched(normal_z, 0)},
        {"a polygon normal just under 2^-63", patched(normal_z, kUnder63)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Aligned a(row.data);
        const Bytes before(a.block, a.block + a.size);
        EXPECT_FALSE(ct::gct_check(a.block, a.size, nullptr));
        // Every loader refuses it and changes nothing.
        qel::sl::handle_t h = 1;
        EXPECT_EQ(ct::node_create_from_memory(&h, a.block, a.size), nullptr);
        EXPECT_EQ(h, 0u);
        EXPECT_EQ(Bytes(a.block, a.block + a.size), before);
        const std::string path = write("damaged.gct", row.data);
        EXPECT_EQ(ct::node_create_from_file(&h, path.c_str()), nullptr);
        EXPECT_EQ(qel::cct_gct_buffer::create_from_file(path.c_str(), qel::sl::BUFFER_DIRECT, nullptr, nullptr, 0), nullptr);
    }
    // What the layout allows stays accepted: tables in another order, shapes in a group past a
    // count of 0.
    // A normal as short as the queries can normalise.
    EXPECT_TRUE(ct::gct_check(Aligned(patched(normal_z, kAt63)).block, good.size(), nullptr));
    GctFileIn flat = base;
    flat.group_count = 0;
    EXPECT_TRUE(ct::gct_check(Aligned(datagen::gct_image(flat)).block, datagen::gct_image(flat).size(), nullptr));
    // Misaligned memory and 17 to 255 bytes of data.
    Aligned a(good);
    qel::sl::handle_t h;
    EXPECT_EQ(ct::node_create_from_memory(&h, a.block + 4, a.size - 4), nullptr);
    Bytes stub(100, 0);
    std::memcpy(stub.data(), "GCTD", 4);
    EXPECT_EQ(ct::node_create_from_file(&h, write("stub.gct", stub).c_str()), nullptr);
}

// A polygon may repeat a corner or run an edge along its normal: the file loads. A repeated
// corner leaves a polygon that contains no point, and an edge of zero length or along the
// normal has no side plane, which the clips and the box sweep skip; segments (one lying in the
// polygon's plane, which the clips answer), spheres and sweeps over such polygons fire no check
// and meet no undefined value, on a thread that flushes values below the smallest normal float
// as the SDK's threads do.
TEST_F(CtGct, PolygonsWithARepeatedCornerOrAnEdgeAlongTheirNormalLoad)
{
    GctFileIn in;
    in.name = "degenerate";
    in.shapes.push_back(quadrangle(P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(4, 4, 0), 21));  // a corner repeated
    in.shapes.push_back(quadrangle(P(10, 0, 0), P(14, 0, 0), P(14, 4, 0), P(14, 4, 1), 22));  // an edge along +z
    in.shapes.push_back(triangle(P(20, 0, 0), P(24, 0, 0), P(20, 4, 0), 23));
    GctLayout layout;
    Bytes file = datagen::gct_image(in, &layout);
    uint32_t tri_record = layout.shapes;
    while (file[tri_record + 4] != 23) tri_record += 32;
    std::memcpy(&file[tri_record + 12], &file[tri_record + 8], 4);  // the triangle's first corner twice
    Aligned a(file);
    ASSERT_TRUE(ct::gct_check(a.block, a.size, nullptr));
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_from_memory(&h, a.block, a.size), nullptr);
    qel::sl::handle_t from_file = 0;
    ASSERT_NE(ct::node_create_from_file(&from_file, write("degenerate.gct", file).c_str()), nullptr);
    ct::node_release(&from_file);
    qel::ct_node* node = ct::node_from_handle(&h);

    const uint32_t saved_csr = _mm_getcsr();
    _mm_setcsr(saved_csr | 0x8040u);  // flush to zero, denormals are zero
    kp_debug_output_clear();
    for (uint32_t i = 0; i < 3; ++i) {
        alignas(16) unsigned char slot[128];
        const qel::ct_shape* shape = a.header()->make_shape(slot, a.header()->shapes() + i);
        ASSERT_NE(shape, nullptr);
        // No point of the repeated corner's quadrangle or of the flat triangle is inside.
        if (shape->attribute() == 21) {
            EXPECT_FALSE(qel::ct_point_in_quadrangle(P(3, 1, 0), shape->geometry.quadrangle));
            // A segment in its plane: the clip by its side planes keeps the part over the
            // triangle of its corners, from (1, 1, 0) to (4, 1, 0).
            ct::segment_t in_plane;
            qel::ct_make_segment(&in_plane, P(-1, 1, 0), P(5, 1, 0));
            float4 mid;
            ASSERT_TRUE(qel::ct_hit_segment_quadrangle(&mid, in_plane, shape->geometry.quadrangle));
            EXPECT_TRUE(near3(mid, P(2.5f, 1, 0), 1e-6f));
        } else if (shape->attribute() == 23) {
            EXPECT_FALSE(qel::ct_point_in_triangle(P(20, 1, 0), shape->geometry.triangle));
        }
    }
    auto finite = [](float4 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    ct::hit_t hit;
    // Straight down through the inside of the corners' hull: nothing contains the point.
    for (const float x : {3.0f, 21.0f}) {
        ct::segment_t down;
        qel::ct_make_segment(&down, P(x, 1, 5), P(x, 1, -5));
        EXPECT_FALSE(node->collision_segment_hit(&hit, &down, ~0u)) << x;
    }
    uint32_t hits = 0;
    for (const float base : {0.0f, 10.0f, 20.0f}) {
        const float4 paths[][2] = {{P(base - 1, 1, 0), P(base + 5, 1, 0)},      // in the plane
                                   {P(base + 2, -2, 0), P(base + 2, 6, 0)},     // in the plane, across
                                   {P(base + 3, 1, 3), P(base + 1, 2, -3)},     // through
                                   {P(base + 4, 4, 3), P(base + 4, 4, -3)},     // through the repeated corner
                                   {P(base - 2, -2, 0.3f), P(base + 6, 6, 0.3f)}};  // along, just above
        for (const auto& path : paths) {
            ct::segment_t s;
            qel::ct_make_segment(&s, path[0], path[1]);
            if (node->collision_segment_hit(&hit, &s, ~0u)) {
                ++hits;
                EXPECT_TRUE(finite(hit.contact) && finite(hit.position));
            }
            for (const float radius : {0.25f, 2.0f}) {
                ct::capsule_t sweep{};
                sweep.start.w = radius;
                qel::ct_make_sweep(&sweep, path[0], P(path[1].x - path[0].x, path[1].y - path[0].y, path[1].z - path[0].z));
                if (node->collision_capsule_hit(&hit, &sweep, ~0u)) {
                    ++hits;
                    EXPECT_TRUE(finite(hit.contact) && finite(hit.normal) && finite(hit.position));
                }
                const ct::sphere_t ball{P(path[1].x, path[1].y, path[1].z, radius)};
                if (node->collision_sphere_hit(&hit, &ball, ~0u)) {
                    ++hits;
                    EXPECT_TRUE(finite(hit.contact) && finite(hit.normal) && finite(hit.position));
                }
            }
        }
    }
    const std::string checks = debugger_text();
    _mm_setcsr(saved_csr);
    EXPECT_GE(hits, 8u);  // the queries reach the polygons
    EXPECT_EQ(checks.find("ASSERT)"), std::string::npos) << checks;
    ct::node_release(&h);
}

// Coordinates below 2^20 load, and so do the bounding-sphere radii and plane distances they
// imply (up to sqrt(3) * 2^20), below 2^21; a coordinate at 2^20, a radius or a plane distance
// at 2^21 is refused, and a tree node's radius, which no query reads, is free. Queries around
// the shapes of a file that loads, and sweeps across and along its long edges, meet no
// infinite or undefined value.
TEST_F(CtGct, RangesOfCoordinatesAndWhatTheyImply)
{
    // Boxes at -800,000 and +800,000 on every axis (the file's and the root's radius about
    // 1.39e6), one around the origin reaching +-700,000 (its record's and its bounds' radius
    // about 1.21e6), and polygons tilted near both corners (plane distances of about +-1.39e6).
    constexpr float kFar = 800000.0f;
    GctFileIn far;
    far.name = "far";
    far.shapes.push_back(box(3, P(-kFar, -kFar, -kFar), P(1000, 1000, 1000), kIdentity, 1));
    far.shapes.push_back(box(4, P(kFar, kFar, kFar), P(1000, 500, 500), quat(P(0, 0, 1), 0.5), 2));
    far.shapes.push_back(box(3, P(0, 0, 0), P(700000, 700000, 700000), kIdentity, 3));
    far.shapes.push_back(triangle(P(kFar + 1000, kFar - 1000, kFar), P(kFar, kFar + 1000, kFar - 1000),
                                  P(kFar - 1000, kFar, kFar + 1000), 4));
    far.shapes.push_back(quadrangle(P(-kFar + 1000, -kFar - 1000, -kFar + 5000), P(-kFar, -kFar + 1000, -kFar + 4000),
                                    P(-kFar - 1000, -kFar + 1000, -kFar + 5000), P(-kFar, -kFar - 1000, -kFar + 6000),
                                    5));
    GctLayout layout;
    const Bytes good = datagen::gct_image(far, &layout);
    auto patched = [&](uint32_t at, uint32_t value) {
        Bytes b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    auto record_of = [&](uint32_t attribute) {
        uint32_t at = layout.shapes;
        while (good[at + 4] != attribute) at += 32;
        return at;
    };
    auto bounds_of = [&](uint32_t attribute) { return layout.shape_bounds + (record_of(attribute) - layout.shapes); };
    const uint32_t corner = layout.vertices + 12 * good[record_of(4) + 8];  // the triangle's first corner
    constexpr uint32_t kBelow20 = 0x497FFFFF, kAt20 = 0x49800000, kBelow21 = 0x49FFFFFF, kAt21 = 0x4A000000;
    constexpr uint32_t kNaN = 0x7FC00000, kSign = 0x80000000u;
    const struct {
        const char* what;
        Bytes data;
        bool loads;
    } rows[] = {
        {"the file as written", good, true},
        {"a vertex just under 2^20", patched(corner, kBelow20), true},
        {"a vertex at 2^20", patched(corner, kAt20), false},
        {"a box centre just under -2^20", patched(record_of(1) + 16, kBelow20 | kSign), true},
        {"a box centre at -2^20", patched(record_of(1) + 16, kAt20 | kSign), false},
        {"the file's half extent just under 2^20", patched(80, kBelow20), true},
        {"the file's half extent at 2^20", patched(80, kAt20), false},
        {"the file's radius just under 2^21", patched(76, kBelow21), true},
        {"the file's radius at 2^21", patched(76, kAt21), false},
        {"a shape bound's radius just under 2^21", patched(bounds_of(3) + 12, kBelow21), true},
        {"a shape bound's radius at 2^21", patched(bounds_of(3) + 12, kAt21), false},
        {"a box record's radius just under 2^21", patched(record_of(3) + 28, kBelow21), true},
        {"a box record's radius at 2^21", patched(record_of(3) + 28, kAt21), false},
        {"an oriented box's radius just under 2^21", patched(record_of(2) + 24, kBelow21), true},
        {"an oriented box's radius at 2^21", patched(record_of(2) + 24, kAt21), false},
        {"a plane distance just under 2^21", patched(record_of(4) + 28, kBelow21), true},
        {"a plane distance at 2^21", patched(record_of(4) + 28, kAt21), false},
        {"a plane distance just under -2^21", patched(record_of(5) + 28, kBelow21 | kSign), true},
        {"a plane distance at -2^21", patched(record_of(5) + 28, kAt21 | kSign), false},
        {"a tree node's radius undefined", patched(layout.tree_bounds + 12, kNaN), true},
        {"a tree node's half extent at 2^20", patched(layout.tree_bounds + 16, kAt20), false},
    };
    // Segments, sweeps and spheres through and around each shape.
    const float4 centres[] = {P(-kFar, -kFar, -kFar), P(kFar, kFar, kFar), P(-kFar, -kFar, -kFar + 5000), P(0, 0, 0)};
    const float4 offsets[] = {P(3000, 2000, 1000), P(-2500, 1500, 3500), P(0, 0, 4000), P(400, -300, 200)};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Aligned a(row.data);
        EXPECT_EQ(ct::gct_check(a.block, a.size, nullptr), row.loads);
        qel::sl::handle_t h = 0;
        ASSERT_EQ(ct::node_create_from_memory(&h, a.block, a.size) != nullptr, row.loads);
        if (!row.loads) continue;
        qel::ct_node* node = ct::node_from_handle(&h);
        kp_debug_output_clear();
        uint32_t hits = 0;
        auto finite_hit = [&](bool found, const ct::hit_t& hit) {
            if (!found) return;
            ++hits;
            for (const float4& v : {hit.contact, hit.normal, hit.position})
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
            EXPECT_TRUE(std::isfinite(hit.position.w));
        };
        ct::hit_t hit;
        for (const float4& c : centres)
            for (const float4& o : offsets) {
                const float4 from = P(c.x + o.x, c.y + o.y, c.z + o.z), to = P(c.x - o.x, c.y - o.y, c.z - o.z);
                ct::segment_t s;
                qel::ct_make_segment(&s, from, to);
                finite_hit(node->collision_segment_hit(&hit, &s, ~0u), hit);
                for (const float radius : {0.5f, 500.0f}) {
                    ct::capsule_t sweep{};
                    sweep.start.w = radius;
                    qel::ct_make_sweep(&sweep, from, P(to.x - from.x, to.y - from.y, to.z - from.z));
                    finite_hit(node->collision_capsule_hit(&hit, &sweep, ~0u), hit);
                }
                for (const float radius : {10.0f, 2500.0f}) {
                    const ct::sphere_t ball{P(from.x, from.y, from.z, radius)};
                    finite_hit(node->collision_sphere_hit(&hit, &ball, ~0u), hit);
                }
            }
        // Close by and along the edge of the box around the origin at y = z = 700,000 (1.4e6
        // long): sweeps of 5,000 and 200,000 across it and one along it.
        const uint32_t before_edges = hits;
        for (const float x : {-650000.0f, 0.0f, 420000.0f})
            for (const float path : {5000.0f, 200000.0f})
                for (const float radius : {0.5f, 500.0f}) {
                    const float near = 700000.0f + 0.7f * radius;
                    ct::capsule_t sweep{};
                    sweep.start.w = radius;
                    qel::ct_make_sweep(&sweep, P(x, near, near + path / 2), P(0.2f * path, 0, -path));
                    finite_hit(node->collision_capsule_hit(&hit, &sweep, ~0u), hit);
                    sweep.start.w = radius;
                    qel::ct_make_sweep(&sweep, P(x, near + path / 2, near), P(path, -path, 0));
                    finite_hit(node->collision_capsule_hit(&hit, &sweep, ~0u), hit);
                }
        ct::capsule_t along{};
        along.start.w = 500.0f;
        qel::ct_make_sweep(&along, P(-690000, 700300, 700300), P(1380000, 0, 0));
        finite_hit(node->collision_capsule_hit(&hit, &along, ~0u), hit);
        EXPECT_GE(hits - before_edges, 10u);  // the sweeps meet the edge
        EXPECT_GE(hits, 20u);  // the queries reach the shapes
        EXPECT_EQ(debugger_text().find("ASSERT)"), std::string::npos) << debugger_text();
        ct::node_release(&h);
    }
}

// A packed file (every table but the shape records at an odd offset, the group matrices among
// them, the last vertex's 16-byte load reading into the first group key) loads and answers as
// its padded twin, in either byte order: the same shapes, bounds, masks and group matrices, and
// the same hits. Without groups and without the 4 bytes after the last vertex it is refused.
TEST_F(CtGct, PackedFilesAnswerAsTheirPaddedTwins)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        GctFileIn padded_in = four_kinds();
        padded_in.big_endian = big;
        GctFileIn packed_in = padded_in;
        packed_in.packed = true;
        GctLayout layout;
        const Bytes packed_bytes = datagen::gct_image(packed_in, &layout);
        for (uint32_t at : {layout.tree, layout.tree_bounds, layout.shape_bounds, layout.matrices, layout.vertices})
            EXPECT_EQ(at % 2, 1u) << at;
        EXPECT_EQ(layout.shapes % 16, 0u);
        EXPECT_EQ(layout.vertices + 12 * layout.vertex_count, layout.keys);  // the last load reads a key
        Aligned padded(datagen::gct_image(padded_in));
        qel::sl::handle_t hp = 0, hk = 0;
        ASSERT_NE(ct::node_create_from_memory(&hp, padded.block, padded.size), nullptr);
        packed_in.name = "four packed";  // a key of its own: another node
        Aligned packed_named(datagen::gct_image(packed_in));
        ASSERT_NE(ct::node_create_from_memory(&hk, packed_named.block, packed_named.size), nullptr);
        const cct_gct_header* a = padded.header();
        const cct_gct_header* b = packed_named.header();
        for (uint32_t i = 0; i < 4; ++i) {
            alignas(16) unsigned char sa[128], sb[128];
            ASSERT_NE(a->make_shape(sa, a->shapes() + i), nullptr);
            ASSERT_NE(b->make_shape(sb, b->shapes() + i), nullptr);
            EXPECT_EQ(std::memcmp(sa, sb, 128), 0) << i;
            const qel::gct_bounds_t ba = a->shape_bound(i), bb = b->shape_bound(i);
            EXPECT_EQ(std::memcmp(&ba, &bb, sizeof ba), 0) << i;
        }
        for (uint32_t g = 0; g < 2; ++g) {
            const mm::float4x4 ma = a->group_matrix(g), mb = b->group_matrix(g);
            EXPECT_EQ(std::memcmp(&ma, &mb, sizeof ma), 0) << g;
        }
        for (uint32_t n = 0; n < layout.tree_nodes; ++n) {
            const qel::gct_tree_node_t ta = a->tree_node(n), tb = b->tree_node(n);
            const qel::gct_bounds_t ba = a->tree_bound(n), bb = b->tree_bound(n);
            EXPECT_EQ(std::memcmp(&ta, &tb, sizeof ta), 0) << n;
            EXPECT_EQ(std::memcmp(&ba, &bb, sizeof ba), 0) << n;
        }
        const ct::segment_t rays[] = {seg(P(-1, 0, 5), P(14, 0, -5)), seg(P(4, 0, 5), P(4, 0, -5)),
                                      seg(P(12, 0, 5), P(12, 0, -5)), seg(P(8, 3, 0), P(8, -3, 0))};
        for (const ct::segment_t& ray : rays) {
            for (uint64_t exclude : {uint64_t(0), ~uint64_t(2)}) {
                ct::hit_t ha, hb;
                const bool hit_a = ct::node_from_handle(&hp)->collision_segment_hit_excl(&ha, &ray, exclude, 1);
                const bool hit_b = ct::node_from_handle(&hk)->collision_segment_hit_excl(&hb, &ray, exclude, 1);
                EXPECT_EQ(hit_a, hit_b);
                EXPECT_EQ(ha.attribute, hb.attribute);
                EXPECT_EQ(std::memcmp(&ha.position, &hb.position, sizeof ha.position), 0);
            }
        }
        EXPECT_EQ(ct::node_release(&hp), 0);
        EXPECT_EQ(ct::node_release(&hk), 0);
        // Read from a file, the packed twin loads as well.
        qel::cct_gct_buffer* buffer = qel::cct_gct_buffer::create_from_file(write("packed.gct", packed_bytes).c_str(),
                                                                           qel::sl::BUFFER_DIRECT, nullptr, nullptr, 0);
        ASSERT_NE(buffer, nullptr);
        qel::sl::buffer_release(buffer);
    }
    // Without groups the 4 bytes after the last vertex end the file; a file without them, or one
    // whose last vertex lies in the group keys, is refused.
    GctFileIn flat = four_kinds();
    flat.group_count = 0;
    flat.packed = true;
    const Bytes with_tail = datagen::gct_image(flat);
    EXPECT_TRUE(ct::gct_check(Aligned(with_tail).block, with_tail.size(), nullptr));
    flat.vertex_tail = false;
    const Bytes without_tail = datagen::gct_image(flat);
    EXPECT_FALSE(ct::gct_check(Aligned(without_tail).block, without_tail.size(), nullptr));
    GctFileIn grouped = four_kinds();
    grouped.packed = true;
    GctLayout layout;
    Bytes into_keys = datagen::gct_image(grouped, &layout);
    const uint32_t shifted = layout.vertices + 4;  // the last vertex's last 4 bytes in the first key
    std::memcpy(&into_keys[40], &shifted, 4);
    EXPECT_FALSE(ct::gct_check(Aligned(into_keys).block, into_keys.size(), nullptr));
}

// ---- the file node --------------------------------------------------------------------------------

TEST_F(CtGct, FileNodeExclusionAndEmptyFiles)
{
    Aligned a(datagen::gct_image(four_kinds()));
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_from_memory(&h, a.block, a.size), nullptr);
    ct_node_gct* node = static_cast<ct_node_gct*>(ct::node_from_handle(&h));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, 16u);
    EXPECT_EQ(node->shape_count, 4u);

    const ct::segment_t ray = seg(P(-1, 0, 5), P(14, 0, -5));
    ct::hit_t hit;
    EXPECT_TRUE(node->collision_segment_hit(&hit, &ray, 1));
    // Only group 1 open (above the count: nothing), all excluded: nothing, an initialised record.
    for (uint64_t exclude : {~uint64_t(0), ~(uint64_t(1) << 5)}) {
        SCOPED_TRACE(exclude);
        EXPECT_FALSE(node->collision_segment_hit_excl(&hit, &ray, exclude, 1));
        uint32_t distance;
        std::memcpy(&distance, &hit.position.w, 4);
        EXPECT_EQ(distance, 0x7F7FFFFFu);
        EXPECT_EQ(hit.flags, 0u);
        ct::shape_collector_t c{};
        alignas(16) unsigned char slots[4][128];
        c.base = slots;
        c.capacity = 4;
        c.reset();
        EXPECT_EQ(node->collect_segment_excl(&c, &ray, exclude, 1), 1);
        EXPECT_EQ(c.count, 0u);
    }
    // One group open: its subtree alone (group 1 holds the quadrangle and the oriented box).
    const ct::segment_t onto_quadrangle = seg(P(4, 0, 5), P(4, 0, -5));
    const ct::segment_t onto_triangle = seg(P(0, 0, 5), P(0, 0, -5));
    ct::hit_t only;
    EXPECT_TRUE(node->collision_segment_hit_excl(&only, &onto_quadrangle, ~uint64_t(2), 1));
    EXPECT_EQ(only.attribute, 12u);
    EXPECT_FALSE(node->collision_segment_hit_excl(&only, &onto_triangle, ~uint64_t(2), 1));
    EXPECT_TRUE(node->collision_segment_hit_excl(&only, &onto_triangle, ~uint64_t(1), 1));
    EXPECT_EQ(only.attribute, 11u);
    EXPECT_EQ(node->get_shape_info(nullptr, nullptr, 4), E_FAIL);
    alignas(16) unsigned char slot[128];
    EXPECT_EQ(node->get_shape(slot, 4), nullptr);
    ASSERT_NE(node->get_shape(slot, 0), nullptr);
    EXPECT_EQ(reinterpret_cast<qel::ct_shape*>(slot)->owner(), h);
    EXPECT_EQ(ct::node_release(&h), 0);

    // A file of no shapes.
    GctFileIn none;
    none.name = "none";
    Aligned e(datagen::gct_image(none));
    ASSERT_NE(ct::node_create_from_memory(&h, e.block, e.size), nullptr);
    EXPECT_EQ(ct::node_get_shape(slot, &h, 0), nullptr);
    EXPECT_EQ(ct::node_get_shape_info(nullptr, nullptr, &h, 0), E_FAIL);
    const ct::sphere_t everywhere = sphere(P(0, 0, 0), 100);
    EXPECT_FALSE(ct::node_from_handle(&h)->intersect_sphere(&everywhere, ~0u));
    EXPECT_EQ(ct::node_release(&h), 0);
}

TEST_F(CtGct, OneKeyIsOneNode)
{
    Aligned a(datagen::gct_image(four_kinds()));
    Aligned b(datagen::gct_image(four_kinds()));
    qel::sl::handle_t h1 = 0, h2 = 0;
    ASSERT_NE(ct::node_create_from_memory(&h1, a.block, a.size), nullptr);
    ASSERT_NE(ct::node_create_from_memory(&h2, b.block, b.size), nullptr);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(ct::node_from_handle(&h1)->ref_count, 2);
    auto* node = static_cast<ct_node_gct*>(ct::node_from_handle(&h1));
    EXPECT_EQ(node->header, a.header());
    // The registry reaches the node from its linker at the offset the tree is built with.
    EXPECT_EQ(reinterpret_cast<char*>(&node->linker) - reinterpret_cast<char*>(node), 88);
    // A node created for a key already registered goes without unlinking the registered one.
    EXPECT_EQ(ct_node_gct::create_from_header(b.header(), b.size), nullptr);
    EXPECT_EQ(ct_node_gct::find(a.header()->key), ct::node_from_handle(&h1));
    EXPECT_EQ(ct::node_release(&h1), 1);
    EXPECT_EQ(ct::node_release(&h2), 0);
    EXPECT_EQ(ct_node_gct::find(a.header()->key), nullptr);
}

TEST_F(CtGct, ApiByPathAndHandles)
{
    const Bytes image = datagen::gct_image(four_kinds());
    const std::string path = write("four.gct", image);
    qel::sl::handle_t h1 = 0, h2 = 0;
    ASSERT_NE(ct::node_create_from_file(&h1, path.c_str()), nullptr);
    // The second load by path reads nothing: the file may be gone.
    std::filesystem::remove(path);
    ASSERT_NE(ct::node_create_from_file(&h2, path.c_str()), nullptr);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 1u);

    // Another name, the same key: read, found by its key, its buffer released, the first kept.
    const qel::csl_buffer* first = ct::node_from_handle(&h1)->buffer;
    ASSERT_NE(first, nullptr);
    qel::sl::handle_t h3 = 0;
    ASSERT_NE(ct::node_create_from_file(&h3, write("other.gct", image).c_str()), nullptr);
    EXPECT_EQ(h3, h1);
    EXPECT_EQ(ct::node_from_handle(&h1)->buffer, first);
    EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 1u);
    EXPECT_EQ(ct::node_from_handle(&h1)->ref_count, 3);

    // Not a collision file, a missing one.
    qel::sl::handle_t h = 7;
    EXPECT_EQ(ct::node_create_from_file(&h, write("text.gct", Bytes(300, 'x')).c_str()), nullptr);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 1u);
    kp_debug_output_clear();
    EXPECT_EQ(ct::node_create_from_file(&h, (dir_ + "/missing.gct").c_str()), nullptr);
    EXPECT_NE(debugger_text().find("qel::ct::node_create_from_file() '" + dir_ + "/missing.gct' file not found. \n"),
              std::string::npos);

    EXPECT_EQ(ct::node_release(&h3), 2);
    EXPECT_EQ(ct::node_release(&h2), 1);
    EXPECT_EQ(ct::node_release(&h1), 0);
    EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 0u);

    // Stale handles: the bracketed answers.
    alignas(16) unsigned char slot[128];
    EXPECT_EQ(ct::node_from_handle(&h1), nullptr);
    EXPECT_EQ(ct::node_add_ref(&h1), 0);
    EXPECT_EQ(ct::node_release(&h1), 0);
    EXPECT_EQ(ct::node_get_shape(slot, &h1, 0), nullptr);
    EXPECT_EQ(ct::node_get_shape_info(nullptr, nullptr, &h1, 0), E_FAIL);
    EXPECT_EQ(ct::node_get_shape_motion(&h1, 0), nullptr);
    EXPECT_EQ(ct::node_get_motion(&h1, 0), nullptr);
    EXPECT_EQ(ct::shape_ref_get_shape(slot, {h1, 0}), nullptr);
    EXPECT_EQ(ct::shape_ref_get_info(nullptr, nullptr, {h1, 0}), E_FAIL);
    EXPECT_EQ(ct::shape_ref_get_motion({h1, 0}), nullptr);
    EXPECT_EQ(ct::group_ref_get_motion(uint64_t(h1) << 32), nullptr);
    EXPECT_EQ(ct::group_ref_get_motion(0), nullptr);
    EXPECT_EQ(ct::resolve_handle(h1, qel::sl::HANDLE_TYPE_CTNODE), nullptr);

    // A hit's motion: only with bit 24, the dynamic instance's record.
    qel::sl::handle_t ball = 0, moving = 0;
    const ct::sphere_t s = sphere(P(0, 0, 0), 1);
    ASSERT_NE(ct::node_create_sphere(&ball, &s, 3, 1), nullptr);
    alignas(16) unsigned char copy[128];
    EXPECT_EQ(ct::node_get_shape(copy, &ball, 0)->owner(), ball);
    const mm::float4 at = P(0, 0, 0), turn = P(0, 0, 0, 1);
    ASSERT_NE(ct::node_create_dynamic_instance_pq(&moving, &ball, &at, &turn), nullptr);
    const ct::segment_t ray = seg(P(0, 0, 5), P(0, 0, -5));
    ct::hit_t hit;
    ASSERT_TRUE(ct::node_from_handle(&ball)->collision_segment_hit(&hit, &ray, 1));
    EXPECT_EQ(ct::hit_get_motion(&hit), nullptr);
    ASSERT_TRUE(ct::node_from_handle(&moving)->collision_segment_hit(&hit, &ray, 1));
    EXPECT_EQ(ct::hit_get_motion(&hit), &static_cast<qel::ct_node_dynamic_instance*>(ct::node_from_handle(&moving))->motion);
    EXPECT_EQ(ct::shape_ref_get_motion({moving, 0}), ct::hit_get_motion(&hit));
    EXPECT_EQ(ct::node_release(&moving), 0);
    EXPECT_EQ(ct::node_release(&ball), 0);
}

TEST_F(CtGct, ReloadSwapsTheDataInPlace)
{
    const std::string path = write("four.gct", datagen::gct_image(four_kinds()));
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_from_file(&h, path.c_str()), nullptr);
    ct_node_gct* node = static_cast<ct_node_gct*>(ct::node_from_handle(&h));

    // The new file has other shapes and another key: the node keeps its key and handle.
    GctFileIn next = four_kinds();
    next.name = "elsewhere";
    next.shapes.resize(2);
    next.shapes[0].attribute = 99;
    next.shapes[1].attribute = 99;
    write("four.gct", datagen::gct_image(next));
    kp_debug_output_clear();
    EXPECT_EQ(ct::dbg_gct_reload(path.c_str(), nullptr), 0);
    char expected[128];
    std::snprintf(expected, sizeof expected, "ct::dbg_gct_reload success. %08x:<four>\n-->'", h);
    EXPECT_NE(debugger_text().find(expected), std::string::npos) << debugger_text();
    EXPECT_EQ(ct::node_from_handle(&h), node);
    EXPECT_EQ(node->shape_count, 2u);
    uint32_t attribute = 0;
    EXPECT_EQ(ct::node_get_shape_info(&attribute, nullptr, &h, 1), 0);
    EXPECT_EQ(attribute, 99u);
    EXPECT_EQ(ct_node_gct::find(node->header->key), node);
    EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 1u);

    // A damaged file, an unknown name: the failure line, nothing changed.
    write("four.gct", Bytes(300, 0));
    kp_debug_output_clear();
    EXPECT_EQ(ct::dbg_gct_reload(path.c_str(), nullptr), E_FAIL);
    EXPECT_EQ(ct::dbg_gct_reload((dir_ + "/unknown.gct").c_str(), nullptr), E_FAIL);
    const std::string log = debugger_text();
    EXPECT_NE(log.find("ct::dbg_gct_reload failed.<four>\n-->'" + path + "'"), std::string::npos) << log;
    EXPECT_NE(log.find("ct::dbg_gct_reload failed.<unknown>"), std::string::npos);
    EXPECT_EQ(node->shape_count, 2u);
    EXPECT_EQ(ct::node_release(&h), 0);
}

TEST_F(CtGct, AsynchronousLoadsCheckOnCompletion)
{
    struct Done {
        std::atomic<int> calls{0};
        std::atomic<int32_t> result{0};
    };
    auto on_done = [](int32_t result, qel::csl_buffer*, uint64_t value) {
        auto* d = reinterpret_cast<Done*>(value);
        d->result = result;
        d->calls.fetch_add(1);
    };
    const std::string good = write("good.gct", datagen::gct_image(four_kinds()));
    Bytes damaged = datagen::gct_image(four_kinds());
    damaged[96] = 65;  // 65 groups
    const std::string bad = write("bad.gct", damaged);
    for (const auto& [path, expected] : {std::pair{good, 1}, std::pair{bad, -1}}) {
        SCOPED_TRACE(path);
        Done done;
        qel::cct_gct_buffer* b = qel::cct_gct_buffer::create_from_file(path.c_str(), qel::sl::BUFFER_ASYNC, nullptr,
                                                                    on_done, reinterpret_cast<uint64_t>(&done));
        ASSERT_NE(b, nullptr);
        while (done.calls.load() == 0) usleep(1000);
        EXPECT_EQ(done.result.load(), expected);
        while (b->result == qel::csl_buffer::RESULT_LOADING) usleep(1000);
        if (expected > 0) {
            // Checked and relocated: a node over it.
            EXPECT_EQ(static_cast<const uint8_t*>(b->data)[7], 0xFF);
            qel::sl::handle_t h = 0;
            ASSERT_NE(ct::node_create_from_buffer(&h, b), nullptr);
            EXPECT_EQ(ct::node_from_handle(&h)->buffer, b);
            EXPECT_EQ(ct::node_release(&h), 0);
        } else {
            // Refused: its data were let go, no node comes of it.
            EXPECT_EQ(b->data, nullptr);
            qel::sl::handle_t h = 0;
            EXPECT_EQ(ct::node_create_from_buffer(&h, b), nullptr);
        }
        while (b->reference_count > 1) usleep(1000);
        qel::sl::buffer_release(b);
    }
}

// ---- end to end: the walk against a loop over every shape -----------------------------------------

struct Loop {
    const cct_gct_header* header;
    uint32_t count;
    template <class F>
    void each(F&& f) const
    {
        for (uint32_t i = 0; i < count; ++i) {
            alignas(16) unsigned char slot[128];
            const qel::ct_shape* s = header->make_shape(slot, header->shapes() + i);
            f(i, *s);
        }
    }
};

float uniform(std::mt19937& g, float lo, float hi) { return lo + (hi - lo) * float(g() >> 8) * 0x1p-24f; }

// Ray against a polygon and box slabs in double precision: the distance along the ray of the
// first face met from the front (polygons) or the entry (boxes), or -1. `grazing` is set when
// the point lies within 2^-16 of a polygon edge or a box edge.
double reference_ray(const qel::ct_shape& s, const ct::segment_t& q, bool* grazing)
{
    const double o[3] = {q.start.x, q.start.y, q.start.z}, d[3] = {q.direction.x, q.direction.y, q.direction.z};
    const double len = q.end.w;
    *grazing = false;
    if (s.kind() <= 2) {
        const auto& g = s.geometry;
        const int n = s.kind() == 1 ? 3 : 4;
        const mm::float4* v = s.kind() == 1 ? g.triangle.v : g.quadrangle.v;
        const mm::float4 nn = s.kind() == 1 ? g.triangle.normal : g.quadrangle.normal;
        const double N[3] = {nn.x, nn.y, nn.z};
        const double dn = N[0] * d[0] + N[1] * d[1] + N[2] * d[2];
        if (dn >= 0) return -1;  // one-sided
        const double pd = N[0] * v[0].x + N[1] * v[0].y + N[2] * v[0].z;
        const double t = (pd - (N[0] * o[0] + N[1] * o[1] + N[2] * o[2])) / dn;
        if (t < 0 || t > len) return -1;
        const double p[3] = {o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
        double min_edge = 1e30;
        bool inside = true;
        for (int i = 0; i < n; ++i) {
            const mm::float4 a = v[i], b = v[(i + 1) % n];
            const double e[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {p[0] - a.x, p[1] - a.y, p[2] - a.z};
            const double c[3] = {e[1] * w[2] - e[2] * w[1], e[2] * w[0] - e[0] * w[2], e[0] * w[1] - e[1] * w[0]};
            if (c[0] * N[0] + c[1] * N[1] + c[2] * N[2] < 0) inside = false;
            const double el = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            min_edge = std::min(min_edge, std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / el);
        }
        if (min_edge < 0x1p-16) *grazing = true;
        return inside ? t : -1;
    }
    // Boxes in their own frame.
    double c[3], h[3], R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const auto& g = s.geometry;
    const mm::float4 cc = s.kind() == 3 ? g.aabox.center : g.orbox.center;
    const mm::float4 hh = s.kind() == 3 ? g.aabox.extent : g.orbox.extent;
    c[0] = cc.x, c[1] = cc.y, c[2] = cc.z, h[0] = hh.x, h[1] = hh.y, h[2] = hh.z;
    if (s.kind() == 4) {
        const double x = g.orbox.orientation.x, y = g.orbox.orientation.y, z = g.orbox.orientation.z, w = g.orbox.orientation.w;
        const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                                {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                                {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
        std::memcpy(R, r, sizeof R);
    }
    double lo = 0, hi = len;
    double lo_o[3], ld[3];
    for (int i = 0; i < 3; ++i) {
        lo_o[i] = (o[0] - c[0]) * R[i][0] + (o[1] - c[1]) * R[i][1] + (o[2] - c[2]) * R[i][2];
        ld[i] = d[0] * R[i][0] + d[1] * R[i][1] + d[2] * R[i][2];
    }
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ld[i]) < 1e-12) {
            if (std::fabs(lo_o[i]) > h[i]) return -1;
            continue;
        }
        double t0 = (-h[i] - lo_o[i]) / ld[i], t1 = (h[i] - lo_o[i]) / ld[i];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    }
    if (lo > hi) return -1;
    // Grazing: the entry point near an edge of the entry face.
    int near_faces = 0;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(std::fabs(lo_o[i] + lo * ld[i]) - h[i]) < 0x1p-16) ++near_faces;
    if (near_faces > 1 || hi - lo < 1e-4) *grazing = true;
    return lo;
}

// The distance from a point to a shape in double precision (0 inside a box).
double reference_distance(const qel::ct_shape& s, const double p[3])
{
    const auto& g = s.geometry;
    auto d3 = [](const double a[3], const double b[3]) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    };
    if (s.kind() <= 2) {
        const int n = s.kind() == 1 ? 3 : 4;
        const mm::float4* v = s.kind() == 1 ? g.triangle.v : g.quadrangle.v;
        const mm::float4 nn = s.kind() == 1 ? g.triangle.normal : g.quadrangle.normal;
        const double N[3] = {nn.x, nn.y, nn.z};
        const double h = N[0] * (p[0] - v[0].x) + N[1] * (p[1] - v[0].y) + N[2] * (p[2] - v[0].z);
        const double q[3] = {p[0] - h * N[0], p[1] - h * N[1], p[2] - h * N[2]};
        bool inside = true;
        double best = 1e300;
        for (int i = 0; i < n; ++i) {
            const mm::float4 a = v[i], b = v[(i + 1) % n];
            const double e[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {q[0] - a.x, q[1] - a.y, q[2] - a.z};
            const double c[3] = {e[1] * w[2] - e[2] * w[1], e[2] * w[0] - e[0] * w[2], e[0] * w[1] - e[1] * w[0]};
            if (c[0] * N[0] + c[1] * N[1] + c[2] * N[2] < 0) inside = false;
            const double ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
            double t = ((p[0] - a.x) * e[0] + (p[1] - a.y) * e[1] + (p[2] - a.z) * e[2]) / ee;
            t = std::clamp(t, 0.0, 1.0);
            const double k[3] = {a.x + t * e[0], a.y + t * e[1], a.z + t * e[2]};
            best = std::min(best, d3(p, k));
        }
        return inside ? std::fabs(h) : best;
    }
    const mm::float4 cc = s.kind() == 3 ? g.aabox.center : g.orbox.center;
    const mm::float4 hh = s.kind() == 3 ? g.aabox.extent : g.orbox.extent;
    double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (s.kind() == 4) {
        const double x = g.orbox.orientation.x, y = g.orbox.orientation.y, z = g.orbox.orientation.z, w = g.orbox.orientation.w;
        const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                                {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                                {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
        std::memcpy(R, r, sizeof R);
    }
    const double h[3] = {hh.x, hh.y, hh.z};
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        const double l = (p[0] - cc.x) * R[i][0] + (p[1] - cc.y) * R[i][1] + (p[2] - cc.z) * R[i][2];
        const double out = std::max(0.0, std::fabs(l) - h[i]);
        sum += out * out;
    }
    return std::sqrt(sum);
}

// The first distance along a sweep at which the moving sphere touches the shape, by bisection
// on the centre's distance to the shape (a convex function of the distance travelled) up to
// `upto`; -1 when it does not touch by then. `grazing` when the sphere only just reaches it.
double reference_sweep(const qel::ct_shape& s, const ct::capsule_t& c, double upto, bool* grazing)
{
    const double o[3] = {c.start.x, c.start.y, c.start.z}, d[3] = {c.direction.x, c.direction.y, c.direction.z};
    const double r = c.start.w;
    auto f = [&](double t) {
        const double p[3] = {o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
        return reference_distance(s, p) - r;
    };
    *grazing = false;
    if (f(0) <= 0) return 0;
    // The nearest approach (f is convex along the path), then the first touch before it.
    double a = 0, b = upto;
    for (int i = 0; i < 100; ++i) {
        const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
        (f(m1) < f(m2) ? b : a) = f(m1) < f(m2) ? m2 : m1;
    }
    const double nearest = (a + b) / 2;
    // Barely reached (or barely missed): the sphere goes less than 2^-10 deep.
    *grazing = std::fabs(f(nearest)) < 0x1p-10;
    if (f(nearest) > 0) return -1;
    double lo = 0, hi = nearest;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (f(mid) > 0 ? lo : hi) = mid;
    }
    return hi;
}

class CtGctEndToEnd : public CtGct, public ::testing::WithParamInterface<int> {};

TEST_P(CtGctEndToEnd, WalkAnswersAsTheLoopOverEveryShape)
{
    // A written file of four kinds in three groups, loaded by path as written, big-endian,
    // "SLLZ"-packed and as version 0x10003.
    GctFileIn scene = datagen::gct_scene(0xC011, 4000, 3, 30.0f);
    scene.name = "scene";
    const int variant = GetParam();
    if (variant == 1) scene.big_endian = true;
    if (variant == 3) scene.version = 0x10003;
    Bytes image = datagen::gct_image(scene);
    if (variant == 2) {
        std::vector<test_support::LzToken> tokens;
        for (uint8_t byte : image) tokens.push_back(test_support::lz_literal(byte));
        image = test_support::sllz_lz(tokens);
    }
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_from_file(&h, write("scene.gct", image).c_str()), nullptr);
    auto* node = static_cast<ct_node_gct*>(ct::node_from_handle(&h));
    const Loop loop{node->header, node->shape_count};
    ASSERT_EQ(node->shape_count, 4000u);

    std::mt19937 g(77);
    auto point = [&](float r) { return P(uniform(g, -r, r), uniform(g, -r, r), uniform(g, -r, r)); };
    uint32_t hits = 0, grazing = 0, compared = 0, sweeps_compared = 0;
    std::vector<std::string> grazing_cases;
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE(i);
        const uint32_t mask = 1 + g() % 7;
        // A segment (every fourth one vertical) and a ray: the nearest hit.
        float4 a = point(32), b = point(32);
        if (i % 4 == 0) b = P(a.x, b.y, a.z);
        const ct::segment_t s = seg(a, b);
        ct::hit_t got, want;
        ct::clear_hit(&want);
        uint32_t want_index = 0;
        loop.each([&](uint32_t k, const qel::ct_shape& shape) {
            ct::hit_t scratch;
            if (shape.check_collision(scratch, s, mask) && scratch.position.w < want.position.w) {
                want = scratch;
                want_index = k;
            }
        });
        const bool hit = node->collision_segment_hit(&got, &s, mask);
        ASSERT_EQ(hit, (want.flags & ct::kHitFound) != 0);
        EXPECT_EQ(node->collision_segment(&s, mask), hit);
        if (hit) {
            ++hits;
            uint32_t index;
            std::memcpy(&index, &got.normal.w, 4);
            EXPECT_EQ(got.position.w, want.position.w);
            EXPECT_EQ(index, want_index);
            EXPECT_EQ(got.attribute, want.attribute);
            // The double-precision reference, on the shape hit.
            alignas(16) unsigned char slot[128];
            const qel::ct_shape* shape = node->get_shape(slot, index);
            bool graze = false;
            const double t = reference_ray(*shape, s, &graze);
            if (graze) {
                ++grazing;
                grazing_cases.push_back("segment " + std::to_string(i) + " shape " + std::to_string(index));
            } else {
                ++compared;
                EXPECT_GE(t, 0.0) << "shape " << index;
                EXPECT_NEAR(got.position.w, t, 1e-4 * std::max(1.0, t));
            }
        }
        // A swept sphere.
        const ct::capsule_t sweep = capsule(point(32), point(32), uniform(g, 0.1f, 1.0f));
        ct::clear_hit(&want);
        loop.each([&](uint32_t, const qel::ct_shape& shape) {
            ct::hit_t scratch;
            if (shape.check_collision(scratch, sweep, mask) && scratch.position.w < want.position.w) want = scratch;
        });
        ASSERT_EQ(node->collision_capsule_hit(&got, &sweep, mask), (want.flags & ct::kHitFound) != 0);
        if (want.flags & ct::kHitFound) {
            EXPECT_NEAR(got.position.w, want.position.w, 1e-4f * std::max(1.0f, want.position.w));
            // The double-precision reference on the shape hit.
            uint32_t index;
            std::memcpy(&index, &got.normal.w, 4);
            alignas(16) unsigned char slot[128];
            const qel::ct_shape* shape = node->get_shape(slot, index);
            bool graze = false;
            const double t = reference_sweep(*shape, sweep, sweep.end.w, &graze);
            // Every kind against the reference, the polygons' edges too: a touch of an edge is
            // the first one along the path, not the one whose contact point lies nearest the start.
            if (graze || t < 0) {
                ++grazing;
                grazing_cases.push_back("sweep " + std::to_string(i) + " shape " + std::to_string(index));
            } else {
                ++sweeps_compared;
                EXPECT_NEAR(got.position.w, t, 1e-4 * std::max(1.0, t)) << "sweep " << i << " shape " << index;
            }
        }
        bool any = false;
        loop.each([&](uint32_t, const qel::ct_shape& shape) { any = any || shape.check_collision(sweep, mask); });
        EXPECT_EQ(node->collision_capsule(&sweep, mask), any);
        // A static sphere.
        const ct::sphere_t ball = sphere(point(32), uniform(g, 0.5f, 3.0f));
        any = false;
        loop.each([&](uint32_t, const qel::ct_shape& shape) { any = any || shape.check_intersect(ball, mask); });
        EXPECT_EQ(node->intersect_sphere(&ball, mask), any);
        // Boxes: intersect and collect, with the set of shapes collected.
        const ct::aabox_t abox = aabox(point(30), P(uniform(g, 0.5f, 4), uniform(g, 0.5f, 4), uniform(g, 0.5f, 4)));
        const ct::orbox_t obox = orbox(point(30), P(uniform(g, 0.5f, 4), uniform(g, 0.5f, 4), uniform(g, 0.5f, 4)),
                                       quat(P(uniform(g, -1, 1), uniform(g, -1, 1), 1), uniform(g, 0, 3)));
        std::set<uint32_t> want_a, want_o, got_a, got_o;
        loop.each([&](uint32_t k, const qel::ct_shape& shape) {
            if (shape.check_intersect(abox, mask)) want_a.insert(k);
            if (shape.check_intersect(obox, mask)) want_o.insert(k);
        });
        EXPECT_EQ(node->intersect_aabox(&abox, mask), !want_a.empty());
        EXPECT_EQ(node->intersect_orbox(&obox, mask), !want_o.empty());
        std::vector<std::array<unsigned char, 128>> storage(4000);
        for (auto [q, into] : {std::pair{0, &got_a}, std::pair{1, &got_o}}) {
            ct::shape_collector_t c{};
            c.base = storage.data();
            c.capacity = 4000;
            c.reset();
            EXPECT_EQ(q == 0 ? node->collect_aabox(&c, &abox, mask) : node->collect_orbox(&c, &obox, mask), 0);
            for (uint32_t k = 0; k < c.count; ++k) {
                const auto* shape = reinterpret_cast<const qel::ct_shape*>(storage[k].data());
                EXPECT_EQ(shape->owner(), h);
                into->insert((shape->word >> 4) & 0x3FFFF);
            }
        }
        EXPECT_EQ(got_a, want_a);
        EXPECT_EQ(got_o, want_o);
    }
    EXPECT_GT(hits, 20u);
    EXPECT_GT(compared, 10u);
    EXPECT_GT(sweeps_compared, 5u);
    // Grazing cases are counted and listed, not compared.
    for (const std::string& c : grazing_cases) RecordProperty("grazing", c);
    EXPECT_LT(grazing, (hits + sweeps_compared) / 4 + 2);
    EXPECT_EQ(ct::node_release(&h), 0);
}

INSTANTIATE_TEST_SUITE_P(CtGct, CtGctEndToEnd, ::testing::Values(0, 1, 2, 3));

}  // namespace

#endif  // KOVRA_OPTIMIZED
