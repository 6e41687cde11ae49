// The character cloth: its build from a data block, damaged blocks, the step against water,
// ground and closed rows, the settling mode, the particle frames and the vertex fill.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "arcade/src/cloth/cloth.h"
#include "arcade/src/effect/effect_ripple.h"
#include "fw/prj/prj_numeric.h"
#include "tests/support/ex_data_image.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"
#include "tests/support/cloth_stage.h"
#include "tests/support/module_heap_suite.h"

namespace {

const float kG = prj::tiny_float_constant();

// A cloth built from a block over bones "cloth_root_<j>" whose matrices the test moves.
struct ClothRig {
    explicit ClothRig(const datagen::ClothBlockIn& in) : matrices(in.width), bones(in.width)
    {
        for (size_t j = 0; j < bones.size(); ++j) {
            matrices[j].set_identity();
            bones[j].matrix = &matrices[j];
            names.push_back("cloth_root_" + std::to_string(j));
        }
        block = datagen::put_cloth_block(image, in);
        built = build();
    }
    bool build(const ClothMeshStreams& mesh = ClothMeshStreams())
    {
        return cloth.build(image.bytes.data() + block, ObjDataSpan{image.bytes.data(), image.bytes.size()}, mesh,
                           [this](const char* name) -> Node* {
                               for (size_t j = 0; j < names.size(); ++j)
                                   if (names[j] == name) return &bones[j];
                               return nullptr;
                           });
    }
    std::vector<float> state() const
    {
        std::vector<float> out;
        for (const CLOTH_VERTEX& v : cloth.vertices)
            for (const MotVec3* p : {&v.position, &v.velocity, &v.prev_position, &v.normal, &v.tangent})
                out.insert(out.end(), {p->x, p->y, p->z});
        return out;
    }
    MotMat4 identity() const
    {
        MotMat4 m;
        m.set_identity();
        return m;
    }
    CLOTH_VERTEX& at(uint64_t r, uint64_t j) { return cloth.at(r, j); }

    datagen::ExDataImage image;
    size_t block = 0;
    std::vector<MotMat4> matrices;
    std::vector<Node> bones;
    std::vector<std::string> names;
    RobCloth cloth;
    bool built = false;
};

// The water height of the ripple effect, made for the test when the module has none.
class ClothWater {
public:
    explicit ClothWater(float height)
    {
        made_ = ripple_get_state() == nullptr;
        if (made_) ripple_create();
        ripple_get_state()->water_height = height;
    }
    ~ClothWater()
    {
        ripple_get_state()->water_height = -1001.0f;
        if (made_) ripple_destroy();
    }

private:
    bool made_;
};

TEST(ClothBuild, GridRootsAndSprings)
{
    datagen::ClothBlockIn in;
    in.width = 3;
    in.height = 3;
    in.closed = true;
    ClothRig rig(in);
    ASSERT_TRUE(rig.built);
    RobCloth& c = rig.cloth;
    EXPECT_EQ(c.flags, kClothBuilt | kClothClosedRows);
    EXPECT_EQ(c.width, 3u);
    EXPECT_EQ(c.height, 3u);
    ASSERT_EQ(c.vertices.size(), 9u);
    EXPECT_EQ(c.roots[2].bones[0].bone, &rig.bones[2]);
    EXPECT_EQ(c.roots[2].bones[1].bone, nullptr);
    EXPECT_EQ(c.at(0, 2).position.x, 2.0f);
    EXPECT_EQ(c.at(0, 2).flags, 0u);
    EXPECT_EQ(c.at(1, 0).flags, kClothHasUp | kClothHasDown | kClothHasRight);
    EXPECT_EQ(c.at(2, 1).flags, kClothHasUp | kClothHasLeft | kClothHasRight);
    EXPECT_EQ(c.at(2, 1).velocity.y, -1.0f);  // the data direction until the first step
    EXPECT_EQ(c.at(2, 1).rest_length[kClothLeft], 1.0f);
    // Vertical springs, horizontal springs and the closing spring of each row.
    EXPECT_EQ(c.springs.size(), 6u + 4u + 2u);
    EXPECT_EQ(c.springs.back().first, 6u);
    EXPECT_EQ(c.springs.back().second, 8u);
    EXPECT_EQ(c.springs.back().rest_length, 2.0f);

    // The mesh's streams give texture coordinates and root tangents through the index table.
    std::vector<float> uv(18), tangent(36);
    for (size_t i = 0; i < 9; ++i) uv[2 * i] = float(i), uv[2 * i + 1] = 0.5f;
    tangent[4 * 2 + 3] = -1.0f;
    ASSERT_TRUE(rig.build(ClothMeshStreams{9, 0x17, uv.data(), tangent.data()}));
    EXPECT_EQ(c.at(2, 1).uv[0], 7.0f);
    EXPECT_EQ(c.roots[2].rest_handedness, -1.0f);
    // A mesh with fewer vertices than the map names is not read beyond its end.
    ASSERT_TRUE(rig.build(ClothMeshStreams{4, 0x17, uv.data(), tangent.data()}));
    EXPECT_EQ(c.at(2, 1).uv[0], 0.0f);
}

TEST(ClothBuild, DamagedBlocksBuildNothing)
{
    struct Case {
        const char* what;
        size_t field;  // offset in the block
        uint32_t value;
    };
    const Case cases[] = {
        {"width 0", 12, 0},
        {"height 1", 16, 1},
        {"height 0", 16, 0},
        {"a huge grid", 12, 0x40000000},
        {"roots outside", 28, 0x100000},
        {"particles outside", 32, 0x100000},
        {"index table outside", 36, 0x7ffffff0},
        {"back table missing", 4, 8},
    };
    for (const Case& c : cases) {
        ClothRig rig(datagen::ClothBlockIn{});
        ASSERT_TRUE(rig.built);
        rig.image.put_u32(rig.block + c.field, c.value);
        EXPECT_FALSE(rig.build()) << c.what;
        EXPECT_TRUE(rig.cloth.vertices.empty()) << c.what;
        EXPECT_EQ(rig.cloth.flags, 0u) << c.what;
        rig.cloth.step(rig.identity(), 1.0f);  // an empty cloth does nothing
        rig.cloth.settle();
        rig.cloth.upload();
    }
    // An index beyond the grid, a matrix index beyond the data, a bone name running off the end.
    auto patched = [](auto patch) {
        ClothRig rig(datagen::ClothBlockIn{});
        int32_t off;
        std::memcpy(&off, rig.image.bytes.data() + rig.block + 36, 4);
        patch(rig, rig.block + 36 + size_t(off));
        return rig.build();
    };
    EXPECT_FALSE(patched([](ClothRig& r, size_t table) { r.image.bytes[table + 4] = 6; }));
    // Matrices are read in place: a table off their alignment is refused (found by fuzzing).
    EXPECT_FALSE(patched([](ClothRig& r, size_t) {
        int32_t off;
        std::memcpy(&off, r.image.bytes.data() + r.block + 24, 4);
        r.image.put_u32(r.block + 24, uint32_t(off + 2));
    }));
    EXPECT_TRUE(patched([](ClothRig& r, size_t table) { r.image.bytes[table + 4] = 5; }));
    EXPECT_FALSE(patched([](ClothRig& r, size_t) {
        int32_t roots;
        std::memcpy(&roots, r.image.bytes.data() + r.block + 28, 4);
        r.image.put_u32(r.block + 28 + size_t(roots) + 48, 0x10000);
    }));
    EXPECT_FALSE(patched([](ClothRig& r, size_t) {
        const size_t at = r.image.bytes.size();
        r.image.bytes.push_back('x');
        int32_t roots;
        std::memcpy(&roots, r.image.bytes.data() + r.block + 28, 4);
        r.image.link(r.block + 28 + size_t(roots) + 40, at);
    }));
    // Cut short anywhere inside the block's tables.
    ClothRig whole(datagen::ClothBlockIn{});
    for (size_t cut = whole.block + 44; cut < whole.image.bytes.size(); cut += 13) {
        ClothRig rig(datagen::ClothBlockIn{});
        rig.image.bytes.resize(cut);
        rig.image.bytes.shrink_to_fit();
        EXPECT_FALSE(rig.build()) << cut;
    }
}

TEST(ClothStep, NoStepForZeroOrLess)
{
    ClothRig rig(datagen::ClothBlockIn{});
    rig.cloth.set_force_params(0.1f, 0.5f, 0.2f);
    const std::vector<float> before = rig.state();
    rig.cloth.step(rig.identity(), 0.0f);
    rig.cloth.step(rig.identity(), -1.0f);
    rig.cloth.step_settling(rig.identity(), 0.0f);
    EXPECT_EQ(rig.state(), before);
}

TEST(ClothStep, WaterLiftsThenStops)
{
    datagen::ClothBlockIn in;
    in.width = 1;
    in.height = 2;
    ClothRig rig(in);
    ClothWater water(10.0f);
    rig.cloth.step(rig.identity(), 1.0f);
    // Undamped, the stored velocity is cancelled and buoyancy of 0.2 g lifts the particle; the
    // finish step stops it under water. Height 2: no bottom-up pass.
    EXPECT_NEAR(rig.at(1, 0).position.y, -1.0f + 0.2f * kG, 1e-7f);
    EXPECT_EQ(rig.at(1, 0).velocity.y, 0.0f);
    EXPECT_EQ(rig.at(1, 0).position.x, 0.0f);  // a row of width 1 has no horizontal pull
}

TEST(ClothStep, SettlingModeDampsOnlyRising)
{
    // A particle compressed toward its root falls freely in mode 1 (and is caught by its rest
    // length); rising, it is damped fully. Mode 0 damps both by the damping value.
    struct Case {
        float start_y;
        float direction_y;
        bool settling;
        float velocity_y;
    };
    const Case cases[] = {
        {-0.2f, -1.0f, true, -0.8f},
        {-0.2f, -1.0f, false, -0.5f - kG},
        {-0.5f, 1.0f, true, -kG},
        {-0.5f, 1.0f, false, 0.5f - kG},
    };
    for (const Case& c : cases) {
        datagen::ClothBlockIn in;
        in.width = 1;
        in.height = 2;
        in.positions = {{0, 0, 3}, {0, c.start_y, 3}};
        in.directions = {{0, c.direction_y, 0}};
        in.rest = {{1.0f, 0.0f, 0.0f, 0.0f}};
        ClothRig rig(in);
        rig.cloth.set_force_params(0.0f, 1.0f, 0.5f);
        if (c.settling)
            rig.cloth.step_settling(rig.identity(), 1.0f);
        else
            rig.cloth.step(rig.identity(), 1.0f);
        EXPECT_NEAR(rig.at(1, 0).velocity.y, c.velocity_y, 1e-6f) << c.start_y << " " << c.settling;
    }
}

TEST(ClothStep, ClosedRowsPullTheEndsTogether)
{
    for (bool closed : {false, true}) {
        datagen::ClothBlockIn in;
        in.width = 3;
        in.height = 2;
        in.closed = closed;
        ClothRig rig(in);
        rig.cloth.step(rig.identity(), 1.0f);
        const float x0 = rig.at(1, 0).position.x, x2 = rig.at(1, 2).position.x;
        EXPECT_NEAR(x0 + x2, 2.0f, 1e-5f);
        if (closed) {
            // The last is clamped toward the first with its left rest length and the first
            // toward the last with its right rest length.
            EXPECT_GT(x0, 0.4f);
            EXPECT_LT(x2, 1.6f);
        } else {
            EXPECT_NEAR(x0, 0.0f, 1e-5f);
        }
    }
}

TEST(ClothStep, FramesOfTheParticles)
{
    datagen::ClothBlockIn in;
    in.width = 3;
    in.height = 2;
    ClothRig rig(in);
    std::vector<float> uv(12);
    for (size_t i = 0; i < 6; ++i) uv[2 * i] = float(i % 3), uv[2 * i + 1] = float(i / 3);
    ASSERT_TRUE(rig.build(ClothMeshStreams{6, 0x13, uv.data(), nullptr}));
    // Particle (1, 1) on the line of its upper and right neighbours: degenerate.
    rig.at(1, 1).position = MotVec3(1.5f, -0.5f, 3);
    rig.at(1, 1).tangent = MotVec3(0, 0, 7);
    rig.cloth.upload();
    EXPECT_EQ(rig.at(1, 1).handedness, 1.0f);
    EXPECT_EQ(rig.at(1, 1).tangent.z, 7.0f);
    // Particle (1, 0): a regular frame, copied into nothing else; the last column copies (1, 1).
    const CLOTH_VERTEX& p = rig.at(1, 0);
    EXPECT_NEAR(std::fabs(p.normal.z), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(p.handedness), 1.0f, 1e-5f);
    EXPECT_EQ(rig.at(1, 2).handedness, rig.at(1, 1).handedness);
    EXPECT_EQ(rig.at(1, 2).tangent.z, 7.0f);

    // All texture coordinates equal: the tangent stays as it was, nothing becomes non-finite.
    ASSERT_TRUE(rig.build());
    rig.cloth.upload();
    for (const CLOTH_VERTEX& v : rig.cloth.vertices)
        for (float f : {v.tangent.x, v.tangent.y, v.tangent.z, v.binormal.x, v.handedness}) EXPECT_TRUE(std::isfinite(f));
    EXPECT_NEAR(rig.at(1, 0).tangent.x, 1.0f, 1e-6f);

    MotVec3 t, b, n;
    const float det = cloth_frame_from_axes(MotVec3(1, 0, 0), MotVec3(0, 1, 0), 1.0f, 1.0f, t, b, n);
    EXPECT_NEAR(det, -1.0f, 1e-6f);
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);
}

TEST(ClothStep, VertexFillStaysInsideTheMesh)
{
    ClothRig rig(datagen::ClothBlockIn{});
    rig.cloth.upload();
    const uint16_t table[6] = {0, 1, 2, 3, 4, 5};
    std::vector<float> buffer(4 * 12, -9.0f);
    uint8_t* out = reinterpret_cast<uint8_t*>(buffer.data());
    // Position and normal (24 bytes) in a stride of 48: 6 particles, but 4 vertices in the mesh.
    EXPECT_EQ(rig.cloth.fill_vertices(out, 48, 4, 0x3, table, 6, -1.0f, 0), 4u);
    EXPECT_EQ(buffer[12 * 3 + 0], rig.cloth.vertices[3].position.x);
    EXPECT_EQ(buffer[12 * 3 + 5], -rig.cloth.vertices[3].normal.z);
    EXPECT_EQ(buffer[12 * 3 + 6], -9.0f);  // no tangent without bit 2
    // The second half continues where the first ended; a stride that cannot hold a vertex with
    // its tangent writes nothing.
    EXPECT_EQ(rig.cloth.fill_vertices(out, 48, 4, 0x7, table, 6, 1.0f, 2), 4u);
    EXPECT_EQ(buffer[12 * 2 + 9], rig.cloth.vertices[0].handedness);
    EXPECT_EQ(rig.cloth.fill_vertices(out, 36, 4, 0x7, table, 6, 1.0f, 0), 0u);
}

TEST(ClothStep, ReplaysToTheBit)
{
    auto run = []() {
        datagen::ClothBlockIn in;
        in.width = 4;
        in.height = 5;
        in.closed = true;
        ClothRig rig(in);
        RobCloth& c = rig.cloth;
        c.set_force_params(0.05f, 0.8f, 0.1f);
        c.set_radius(0.05f);
        c.set_friction(0.7f);
        c.set_wind_scale(0.4f);
        const float wind[3] = {0.002f, 0, 0.001f};
        c.set_wind(wind);
        const OsageColiShape ball[2] = {OsageColiShape{1, 0.5f, MotVec3(1.5f, -2, 3.2f), MotVec3()}, OsageColiShape{}};
        c.set_collision(ball);
        c.settle();
        for (int f = 0; f < 300; ++f) {
            for (size_t j = 0; j < rig.matrices.size(); ++j) {
                rig.matrices[j].set_identity();
                rig.matrices[j].translate(std::sin(f * 0.03f) * 0.5f, 0, 0);
                rig.matrices[j].rotate_y(f * 0.002f);
            }
            c.step(rig.identity(), f % 5 == 0 ? 0.5f : 1.0f);
            c.upload();
        }
        return rig.state();
    };
    const std::vector<float> a = run();
    EXPECT_EQ(a, run());
    for (float f : a) ASSERT_TRUE(std::isfinite(f));
}

class ClothOnStage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage_.start()); }
    void TearDown() override { stage_.stop(); }
    ClothStage stage_;
};

TEST_F(ClothOnStage, GroundOutsideTheRingAndInside)
{
    struct Case {
        float x;       // of the sheet's first column
        float ground;  // the stage ground there, plus the radius
    };
    for (const Case& c : {Case{10.0f, ClothStage::kOutsideGround + 0.1f}, Case{0.0f, 0.1f}}) {
        datagen::ClothBlockIn in;
        in.width = 2;
        in.height = 3;
        in.positions = datagen::cloth_sheet(2, 3);
        for (datagen::Vec3& p : in.positions) p[0] += c.x, p[1] += c.ground + 1.5f;
        ClothRig rig(in);
        rig.cloth.set_radius(0.1f);
        rig.cloth.step(rig.identity(), 1.0f);
        // Row 2 hangs below the ground: lifted onto it and stopped; row 1 stays above it.
        EXPECT_EQ(rig.at(2, 0).position.y, c.ground) << c.x;
        EXPECT_EQ(rig.at(2, 0).velocity.y, 0.0f) << c.x;
        EXPECT_GT(rig.at(1, 0).position.y, c.ground + 0.4f) << c.x;
    }
}

}  // namespace

namespace {

class ClothMeshCopy : public ModuleHeapSuite {};

TEST_F(ClothMeshCopy, CopiesCarryTheirOwnSubmeshesAndOffsets)
{
    // An object of two meshes, the first with five submeshes; the copies' offsets must reach
    // the object data from the cloth, so both lie in the module heap.
    datagen::ExDataImage image;
    const size_t object = image.reserve(sizeof(ObjectRecord));
    const size_t meshes = image.reserve(2 * sizeof(MeshRecord));
    const size_t subs = image.reserve(5 * sizeof(SubmeshRecord));
    const size_t positions = image.reserve(4 * 12);
    image.put_u32(object + offsetof(ObjectRecord, mesh_count), 2);
    image.link(object + offsetof(ObjectRecord, meshes), meshes);
    image.put_u32(meshes + offsetof(MeshRecord, submesh_count), 5);
    image.link(meshes + offsetof(MeshRecord, submeshes), subs);
    image.link(meshes + offsetof(MeshRecord, streams), positions);
    for (size_t i = 0; i < 5; ++i) {
        image.put_f32(subs + i * sizeof(SubmeshRecord) + offsetof(SubmeshRecord, bounding_sphere) + 12, 2.0f);
        image.link(subs + i * sizeof(SubmeshRecord) + offsetof(SubmeshRecord, indices), positions);
    }
    ModuleBytes data(image.bytes);
    const ObjectRecord* record = data.at<ObjectRecord>(object);

    AllocHandlerScope scope(true);
    void* room = module_heap_alloc(1, sizeof(RobCloth), "test", 16);
    RobCloth* cloth = new (room) RobCloth();
    ASSERT_TRUE(cloth->copy_mesh(0, record, 0, data.span()));
    const MeshRecord& copy = cloth->mesh_copies[0];
    EXPECT_EQ(copy.submesh_count, 4u);
    EXPECT_EQ(qel::sl::relative_ptr_get(&copy.submeshes), &cloth->submesh_copies[0][0]);
    EXPECT_EQ(qel::sl::relative_ptr_get(&copy.streams[0]), data.data() + positions);
    EXPECT_EQ(copy.bounding_sphere[3], 1000.0f);
    const SubmeshRecord* own = data.at<SubmeshRecord>(subs);
    EXPECT_EQ(own[4].submesh_flags, 0x8u);  // every submesh of the object's mesh is marked
    EXPECT_EQ(cloth->submesh_copies[0][3].submesh_flags, 0u);
    EXPECT_EQ(qel::sl::relative_ptr_get(&cloth->submesh_copies[0][3].indices), data.data() + positions);
    EXPECT_EQ(cloth->submesh_copies[0][3].bounding_sphere[3], 1000.0f);

    // A mesh beyond the object, or whose submesh table leaves the data, copies nothing.
    EXPECT_FALSE(cloth->copy_mesh(1, record, 2, data.span()));
    EXPECT_FALSE(cloth->copy_mesh(1, record, 0, ObjDataSpan{data.data(), subs + 100}));
    cloth->~RobCloth();
    module_heap_free(1, room);
    scope.restore();
}

}  // namespace
