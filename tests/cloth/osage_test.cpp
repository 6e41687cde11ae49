// Bone collision shapes and the spring-bone chain: the push-out tests, the world-space list, the
// chain's set-up, limits and steps, and its floor and water on a loaded stage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "arcade/src/cloth/osage.h"
#include "arcade/src/effect/effect_ripple.h"
#include "fw/prj/prj_numeric.h"
#include "tests/support/cloth_stage.h"

namespace {

const float kG = prj::tiny_float_constant();
constexpr float kDeg = 0.017453292f;

OsageColiShape shape(int32_t kind, float radius, MotVec3 p1, MotVec3 p2 = MotVec3())
{
    return OsageColiShape{kind, radius, p1, p2};
}

void expect_vec(const MotVec3& v, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

TEST(OsageShapes, PushOutOfEachKind)
{
    struct Case {
        const char* what;
        OsageColiShape s;
        MotVec3 point;
        float radius;
        int32_t contacts;
        MotVec3 moved;
    };
    const Case cases[] = {
        {"inside a ball onto its surface", shape(1, 1.0f, {0, 0, 0}), {0.5f, 0, 0}, 0.5f, 1, {1.5f, 0, 0}},
        {"outside a ball", shape(1, 1.0f, {0, 0, 0}), {2.0f, 0, 0}, 0.5f, 0, {2.0f, 0, 0}},
        {"a ball's centre has no direction", shape(1, 1.0f, {0, 0, 0}), {0, 0, 0}, 0.5f, 0, {0, 0, 0}},
        {"beside a capsule's axis", shape(2, 1.0f, {0, 0, 0}, {0, 4, 0}), {0.5f, 2, 0}, 0.0f, 1, {1.0f, 2, 0}},
        {"on a capsule's axis", shape(2, 1.0f, {0, 0, 0}, {0, 4, 0}), {0, 2, 0}, 0.5f, 0, {0, 2, 0}},
        {"beyond a capsule's end", shape(2, 1.0f, {0, 0, 0}, {0, 4, 0}), {0, 4.5f, 0}, 0.0f, 1, {0, 5.0f, 0}},
        {"before a capsule's start", shape(2, 1.0f, {0, 0, 0}, {0, 4, 0}), {0, -0.5f, 0}, 0.0f, 1, {0, -1.0f, 0}},
        {"plane: point radius only", shape(3, 7.0f, {0, 0, 0}, {0, 2, 0}), {3, 0.5f, 0}, 1.0f, 1, {3, 1.0f, 0}},
        {"plane: far enough", shape(3, 7.0f, {0, 0, 0}, {0, 1, 0}), {3, 1.5f, 0}, 1.0f, 0, {3, 1.5f, 0}},
        {"plane: no normal", shape(3, 7.0f, {0, 0, 0}, {0, 0.00001f, 0}), {3, 0.5f, 0}, 1.0f, 0, {3, 0.5f, 0}},
        {"ellipsoid: off its waist", shape(4, 1.0f, {-1, 0, 0}, {1, 0, 0}), {0, 0.5f, 0}, 0.0f, 1, {0, 1.0f, 0}},
        {"ellipsoid: outside", shape(4, 1.0f, {-1, 0, 0}, {1, 0, 0}), {0, 1.5f, 0}, 0.0f, 0, {0, 1.5f, 0}},
        {"ellipsoid: on a focus", shape(4, 1.0f, {-1, 0, 0}, {1, 0, 0}), {1, 0, 0}, 0.0f, 0, {1, 0, 0}},
        {"an unknown kind is skipped", shape(9, 5.0f, {0, 0, 0}), {0.5f, 0, 0}, 0.5f, 0, {0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        const OsageColiShape list[2] = {c.s, OsageColiShape{}};
        MotVec3 p = c.point;
        EXPECT_EQ(collide_shapes(p, list, c.radius), c.contacts) << c.what;
        expect_vec(p, c.moved.x, c.moved.y, c.moved.z);
    }
}

TEST(OsageShapes, LaterShapesSeeTheMovedPoint)
{
    // The first ball pushes the point up to y = 1, into the second ball, which pushes it on.
    const OsageColiShape list[3] = {shape(1, 1.0f, {0, 0, 0}), shape(1, 1.0f, {0, 1.8f, 0}), OsageColiShape{}};
    MotVec3 p(0, 0.5f, 0);
    EXPECT_EQ(collide_shapes(p, list, 0.0f), 2);
    expect_vec(p, 0, 0.8f, 0);
    MotVec3 q(0, 0.5f, 0);
    EXPECT_EQ(collide_shapes_if_any(q, nullptr, 1.0f), 0);
    expect_vec(q, 0, 0.5f, 0);
}

TEST(OsageShapes, LimitDistanceOnlyShortens)
{
    MotVec3 near(0, 0.5f, 0), far(0, 3, 4);
    limit_distance(near, MotVec3(), 1.0f);
    limit_distance(far, MotVec3(), 1.0f);
    expect_vec(near, 0, 0.5f, 0);
    expect_vec(far, 0, 0.6f, 0.8f);
}

TEST(OsageShapes, WorldListFromBoneSpace)
{
    std::vector<MotMat4> bones(3);
    for (MotMat4& m : bones) m.set_identity();
    bones[1].translate(10, 0, 0);
    bones[2].rotate_z(1.5707964f);
    const OsageColi src[] = {
        {2, 1, 0, 0.5f, {0, 1, 0}, {0, 2, 0}},          // capsule across two bones
        {4, 1, 1, 0.3f, {1, 0, 0}, {1, 0.005f, 0}},     // foci closer than 0.01: a ball
        {3, 2, 0, 0.1f, {1, 0, 0}, {1, 0, 0}},          // a plane's normal turns, it does not move
        {1, 7, 0, 0.2f, {0, 0, 0}, {0, 0, 0}},          // a bone beyond the matrices: skipped
        {2, 0, -1, 0.2f, {0, 0, 0}, {0, 0, 0}},         // so is a negative second bone
        {1, 0, 0, 0.4f, {0, 0, 3}, {0, 0, 0}},
        {0, 0, 0, 0.0f, {0, 0, 0}, {0, 0, 0}},
    };
    OsageColiShape out[8];
    for (OsageColiShape& o : out) o.kind = -1;
    const OsageColiShape* end = Osage::set_collision(out, 8, src, bones.data(), bones.size());
    ASSERT_EQ(end, out + 4);
    EXPECT_EQ(end->kind, 0);
    EXPECT_EQ(out[0].kind, 2);
    expect_vec(out[0].point1, 10, 1, 0);
    expect_vec(out[0].point2, 0, 2, 0);
    EXPECT_EQ(out[1].kind, 1);
    EXPECT_EQ(out[1].radius, 0.3f);
    EXPECT_EQ(out[2].kind, 3);
    expect_vec(out[2].point1, 0, 1, 0);
    expect_vec(out[2].point2, 0, 1, 0);
    expect_vec(out[3].point1, 0, 0, 3);

    // A full output keeps its last entry for the terminator; missing inputs give an empty list.
    end = Osage::set_collision(out, 3, src, bones.data(), bones.size());
    EXPECT_EQ(end, out + 2);
    EXPECT_EQ(out[2].kind, 0);
    EXPECT_EQ(Osage::set_collision(out, 8, nullptr, bones.data(), 3), out);
    EXPECT_EQ(Osage::set_collision(out, 8, src, nullptr, 0), out);
    EXPECT_EQ(out[0].kind, 0);
    EXPECT_EQ(Osage::set_collision(out, 0, src, bones.data(), 3), nullptr);
}

// The floats of the nodes' state, for comparisons to the bit.
std::vector<float> node_floats(const std::vector<JOINT_NODE>& nodes)
{
    std::vector<float> out;
    for (const JOINT_NODE& n : nodes)
        for (const MotVec3* v : {&n.position, &n.prev_position, &n.velocity}) out.insert(out.end(), {v->x, v->y, v->z});
    return out;
}

// A chain of `joints` joints of the given length on extension bones: bone 0 the root, 1 to
// `joints` the joints, the last the tail. Its root sits kZ from the parent bone, off the stage
// origin (with no stage loaded the origin alone counts as inside the ring, with its floor at 0).
constexpr float kZ = 3.0f;
struct ChainRig {
    explicit ChainRig(uint32_t joints, float length = 1.0f)
        : scaled(joints + 2), unscaled(joints + 2), bones(joints + 2)
    {
        for (size_t i = 0; i < bones.size(); ++i) {
            bones[i].matrix = &scaled[i];
            bones[i].matrix_unscaled = &unscaled[i];
        }
        for (uint32_t j = 0; j < joints; ++j) list.push_back(OsageJointData{0x8000u | (j + 1), length, 0});
        data.position[2] = kZ;
        data.child_count = joints;
        data.root_id = 0x8000;
        data.tail_id = 0x8000u | (joints + 1);
        chain.setup(data, list.data(), list.size(), bones.data(), bones.size());
    }
    void step(float dt, const MotMat4* root = nullptr)
    {
        MotMat4 w;
        w.set_identity();
        chain.simulate(root ? *root : w, MotVec3(1, 1, 1), dt);
    }
    // Node n put at a point relative to the chain root, moving at v.
    void place(size_t n, MotVec3 p, MotVec3 v = MotVec3())
    {
        chain.nodes[n].position = MotVec3(p.x, p.y, p.z + kZ);
        chain.nodes[n].velocity = v;
    }

    std::vector<MotMat4> scaled, unscaled;
    std::vector<Node> bones;
    std::vector<OsageJointData> list;
    OsageNodeData data{};
    Osage chain;
};

TEST(OsageChain, SetupHangsTheChainAtRest)
{
    ChainRig rig(3, 0.5f);
    ASSERT_EQ(rig.chain.node_count(), 4u);
    for (size_t i = 1; i < 4; ++i) expect_vec(rig.chain.nodes[i].position, 0, -0.5f * float(i), kZ);
    EXPECT_EQ(rig.chain.nodes[0].damping, 0.0f);
    EXPECT_EQ(rig.chain.nodes[1].damping, 1.0f);
    EXPECT_EQ(rig.chain.nodes[0].child_length, 0.5f);
    EXPECT_EQ(rig.chain.angle_limit_a, 3.1415927f);
    // Bones are linked root to tail and take the chain's frame: local X points down.
    EXPECT_EQ(rig.bones[1].parent, &rig.bones[0]);
    EXPECT_EQ(rig.bones[3].parent, &rig.bones[2]);
    EXPECT_EQ(rig.bones[4].parent, &rig.bones[3]);
    EXPECT_TRUE(rig.unscaled[0].equals(MotMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    EXPECT_NEAR(rig.scaled[2].m[4], -1.0f, 1e-6f);
    EXPECT_EQ(rig.chain.get_node(4), &rig.chain.tail);
    EXPECT_EQ(rig.chain.tail.bone, &rig.bones[4]);
    EXPECT_EQ(rig.chain.get_node(5), nullptr);
}

TEST(OsageChain, SetupRefusesWhatTheSkinLacks)
{
    struct Case {
        const char* what;
        uint32_t joints_in_list;
        uint32_t joint_count;
        uint32_t root;
        uint32_t bad_joint_bone;
    };
    for (const Case& c : {Case{"no joints", 0, 0, 0x8000, 0}, Case{"joints beyond the list", 2, 3, 0x8000, 0},
                          Case{"root beyond the bones", 3, 3, 0x8009, 0}, Case{"joint bone beyond", 3, 3, 0x8000, 0x8040}}) {
        ChainRig rig(3);
        rig.list.resize(c.joints_in_list);
        rig.data.child_count = c.joint_count;
        rig.data.root_id = c.root;
        if (c.bad_joint_bone) rig.list[1].bone = c.bad_joint_bone;
        rig.chain.setup(rig.data, rig.list.data(), rig.list.size(), rig.bones.data(), rig.bones.size());
        EXPECT_EQ(rig.chain.node_count(), 0u) << c.what;
        rig.step(1.0f);  // an empty chain does nothing
        EXPECT_EQ(rig.chain.get_node(0), &rig.chain.tail) << c.what;
    }
}

TEST(OsageChain, ParameterSetters)
{
    ChainRig rig(3);
    rig.chain.set_angle_limits(200.0f, 90.0f);
    EXPECT_FLOAT_EQ(rig.chain.angle_limit_a, 179.0f * kDeg);
    EXPECT_FLOAT_EQ(rig.chain.angle_limit_b, 90.0f * kDeg);
    rig.chain.set_spring(0.5f, 0.5f);
    EXPECT_EQ(rig.chain.nodes[0].spring, 0.0f);
    EXPECT_EQ(rig.chain.nodes[1].spring, 0.5f);
    EXPECT_EQ(rig.chain.nodes[3].spring, 0.125f);
    const float wind[3] = {1, 2, 3};
    rig.chain.set_wind_record(wind);
    expect_vec(rig.chain.wind, 1, 2, 3);
    rig.chain.set_wind_record(nullptr);
    expect_vec(rig.chain.wind, 0, 0, 0);
}

TEST(OsageChain, ZeroLimitsKeepTheRestDirection)
{
    ChainRig rig(3);
    rig.chain.set_angle_limits(0.0f, 0.0f);
    rig.chain.set_rest_rotation(0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) rig.step(1.0f);
    for (size_t i = 1; i < 4; ++i) expect_vec(rig.chain.nodes[i].position, float(i), 0, kZ);
}

TEST(OsageChain, AStepOfZeroChangesNothing)
{
    ChainRig rig(2);
    rig.place(2, MotVec3(1, -1, 0), MotVec3(0.1f, 0, 0));
    MotMat4 moved;
    moved.set_identity();
    moved.translate(5, 0, 0);
    const std::vector<float> before = node_floats(rig.chain.nodes);
    const std::vector<MotMat4> bones_before = rig.unscaled;
    rig.step(0.0f, &moved);
    rig.step(-1.0f, &moved);
    EXPECT_EQ(node_floats(rig.chain.nodes), before);
    EXPECT_EQ(std::memcmp(bones_before.data(), rig.unscaled.data(), bones_before.size() * sizeof(MotMat4)), 0);
}

TEST(OsageChain, OneJointFallsUnderTheSingleGravityTerm)
{
    ChainRig rig(1);
    rig.place(1, MotVec3(1, 0, 0));
    rig.step(1.0f);
    // Undamped, the horizontal node gains g downward; the segment keeps its length.
    EXPECT_NEAR(rig.chain.nodes[1].velocity.y, -kG, 1e-6f);
    const MotVec3& p = rig.chain.nodes[1].position;
    EXPECT_NEAR(MotVec3(p.x, p.y, p.z - kZ).length(), 1.0f, 1e-6f);
    // The bone takes the node's frame; the tail sits one child length along it.
    EXPECT_NEAR(rig.unscaled[2].m[3], rig.chain.nodes[1].position.x, 1e-6f);
    EXPECT_NEAR(rig.scaled[2].m[7], rig.chain.nodes[1].position.y, 1e-6f);
}

TEST(OsageChain, CoincidentNodesFallAndAShortSegmentIsPushedOut)
{
    ChainRig rig(1);
    rig.place(1, MotVec3(0, 0, 0));
    rig.step(1.0f);
    // The gravity term points straight down (d.y replaced by g); the short segment is pushed
    // out to its rest length along the clamped direction.
    expect_vec(rig.chain.nodes[1].position, 0, -1, kZ);
    expect_vec(rig.chain.nodes[1].velocity, 0, -1, 0);
}

TEST(OsageChain, ReplaysToTheBit)
{
    auto run = [](std::vector<float>& out) {
        ChainRig rig(4, 0.3f);
        rig.chain.set_spring(0.02f, 0.9f);
        rig.chain.set_air_damping(0.9f);
        rig.chain.set_angle_limits(60.0f, 45.0f);
        rig.chain.radius = 0.05f;
        rig.chain.friction = 0.5f;
        rig.chain.wind_scale = 0.3f;
        const float wind[3] = {0.01f, 0, 0.02f};
        rig.chain.set_wind_record(wind);
        const OsageColiShape ball[2] = {shape(1, 0.2f, {0.1f, -0.5f, 0.05f}), OsageColiShape{}};
        rig.chain.set_collision_list(ball);
        MotMat4 root;
        for (int f = 0; f < 300; ++f) {
            root.set_identity();
            root.translate(std::sin(f * 0.05f), 2.0f, 0);
            root.rotate_y(f * 0.01f);
            rig.step(f % 7 == 0 ? 0.5f : 1.0f, &root);
        }
        out = node_floats(rig.chain.nodes);
        for (const MotMat4& m : rig.scaled) out.insert(out.end(), m.m, m.m + 16);
    };
    std::vector<float> a, b;
    run(a);
    run(b);
    EXPECT_EQ(a, b);
}

class OsageOnStage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage_.start()); }
    void TearDown() override { stage_.stop(); }
    ClothStage stage_;
};

TEST_F(OsageOnStage, FloorLiftDampsByTheContactFactor)
{
    // Root on the ring at the floor height (0 inside the ring, plus the radius); the node moves
    // sideways along the floor and is held on it.
    auto velocity_with = [](float friction) {
        ChainRig rig(1);
        rig.chain.radius = 0.25f;
        rig.chain.friction = friction;
        MotMat4 root;
        root.set_identity();
        root.translate(0, 0.25f, 0);
        rig.place(1, MotVec3(1, 0.25f, 0), MotVec3(0, 0, 0.1f));
        rig.step(1.0f, &root);
        EXPECT_EQ(rig.chain.nodes[1].position.y, 0.25f) << friction;
        return rig.chain.nodes[1].velocity;
    };
    const MotVec3 full = velocity_with(1.0f);
    ASSERT_GT(std::fabs(full.z), 0.05f);
    expect_vec(velocity_with(0.0f), 0, 0, 0, 0);
    const MotVec3 half = velocity_with(0.5f);
    expect_vec(half, full.x * 0.5f, full.y * 0.5f, full.z * 0.5f, 1e-7f);
}

TEST_F(OsageOnStage, WaterLiftsInsideTheRingOnly)
{
    ClothStage::set_water(10.0f);
    auto fall = [](float x) {
        ChainRig rig(1);
        rig.chain.radius = 0.1f;
        MotMat4 root;
        root.set_identity();
        root.translate(x, 5.0f, 0);
        rig.place(1, MotVec3(x + 1.0f, 5.0f, 0));
        rig.step(1.0f, &root);
        return rig.chain.nodes[1].velocity.y;
    };
    EXPECT_NEAR(fall(0.0f), 0.1f * kG, 1e-6f);                       // floats up slowly
    EXPECT_NEAR(fall(ClothStage::kRingHalf + 1.0f), -kG, 1e-6f);     // beyond the ring it falls
    ClothStage::set_water(-1001.0f);
    EXPECT_NEAR(fall(0.0f), -kG, 1e-6f);
}

}  // namespace
