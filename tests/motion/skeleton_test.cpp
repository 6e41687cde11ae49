// Block evaluation on hand-built blocks: two-bone chains in and out of reach, the bend of type
// 5 against type 6, bones of no length, the angle helpers, the node transform helpers and the
// rotation blend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "arcade/src/motion/motion.h"
#include "arcade/src/motion/skeleton.h"

namespace {

constexpr float kPi = 3.1415927f;

MotVec3 position(const MotMat4& m) { return MotVec3(m.m[3], m.m[7], m.m[11]); }

void expect_near(const MotVec3& a, const MotVec3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// One two-bone chain block of its own, hanging from the origin.
struct Chain {
    Block block{};
    Node nodes[4];
    MotMat4 mats[4];
    MotVec3 leaf;

    Chain(int32_t type, float upper, float lower)
    {
        block.type = type;
        block.block_count = 1;
        block.values_ptr = &block.values;
        block.node = nodes;
        block.leaf[0] = block.leaf[1] = &leaf;
        block.bone_length[0] = block.bone_length[1] = upper;
        block.bone_length[2] = block.bone_length[3] = lower;
        for (int i = 0; i < 4; ++i) nodes[i].matrix = &mats[i];
        for (MotMat4& m : block.local) m.set_identity();
    }
    void reach(const MotVec3& target)
    {
        leaf = target;
        for (MotMat4& m : block.local) m.set_identity();
        block.evaluate(0, 0, identity_matrix(), &block);
    }
    MotVec3 elbow() const { return position(mats[2]); }
    MotVec3 end() const { return position(mats[3]); }
};

TEST(BlockEvaluation, NewRecordsAreZero)
{
    const Block block{};
    for (const MotMat4& m : block.local) EXPECT_TRUE(m.equals(MotMat4()));
    EXPECT_TRUE(block.slot_local[2][20].equals(MotMat4()));
    const Node node;
    EXPECT_EQ(node.transform.translation, MotVec3());
    EXPECT_EQ(node.transform.rotation, MotVec3());
    EXPECT_EQ(node.transform.scale, MotVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(node.transform.scale_accum, MotVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(node.matrix, nullptr);
}

// A placement restarts the accumulated scale; a cleared node forgets its links and placement.
TEST(BlockEvaluation, NodePlacementAndClear)
{
    MotMat4 m;
    Node parent;
    Node node;
    node.name = "n";
    node.matrix = node.matrix_unscaled = &m;
    node.parent = &parent;
    node.transform.scale_accum.set(2.0f, 3.0f, 4.0f);
    node.set_placement(MotVec3(1.0f, 2.0f, 3.0f), MotVec3(0.5f, 0.0f, -0.5f), MotVec3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(node.transform.translation, MotVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(node.transform.rotation, MotVec3(0.5f, 0.0f, -0.5f));
    EXPECT_EQ(node.transform.scale, MotVec3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(node.transform.scale_accum, MotVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(node.parent, &parent);
    node.clear();
    EXPECT_EQ(node.name, nullptr);
    EXPECT_EQ(node.matrix, nullptr);
    EXPECT_EQ(node.matrix_unscaled, nullptr);
    EXPECT_EQ(node.parent, nullptr);
    EXPECT_EQ(node.transform.translation, MotVec3());
    EXPECT_EQ(node.transform.scale, MotVec3(1.0f, 1.0f, 1.0f));
}

TEST(BlockEvaluation, TwoBoneChainReachesTargetsWithinItsLength)
{
    Chain chain(5, 1.0f, 1.0f);
    for (const MotVec3& target : {MotVec3(1.2f, 0.8f, 0.3f), MotVec3(0.0f, 1.5f, -0.4f), MotVec3(-0.5f, -1.0f, 1.0f)}) {
        chain.reach(target);
        expect_near(chain.end(), target, 1e-4f);
        EXPECT_NEAR(chain.elbow().length(), 1.0f, 1e-5f);
    }
}

TEST(BlockEvaluation, ChainOutOfReachEndsStraightTowardTheTarget)
{
    Chain chain(5, 1.0f, 1.0f);
    chain.reach(MotVec3(3.0f, 4.0f, 0.0f));
    expect_near(chain.elbow(), MotVec3(0.6f, 0.8f, 0.0f));
    expect_near(chain.end(), MotVec3(1.2f, 1.6f, 0.0f));
    EXPECT_FLOAT_EQ(chain.block.chain_pair[1], 1.0f);  // cosine of the bend: straight
    EXPECT_FLOAT_EQ(chain.block.chain_pair[0], 0.0f);
}

TEST(BlockEvaluation, TypeSixBendsOppositeToTypeFive)
{
    Chain five(5, 1.0f, 1.0f), six(6, 1.0f, 1.0f);
    const MotVec3 target(1.0f, 1.0f, 0.0f);
    five.reach(target);
    six.reach(target);
    expect_near(five.end(), target, 1e-4f);
    expect_near(six.end(), target, 1e-4f);
    // The elbows lie on either side of the line to the target, mirrored across it.
    const float side5 = five.elbow().x * target.y - five.elbow().y * target.x;
    const float side6 = six.elbow().x * target.y - six.elbow().y * target.x;
    EXPECT_LT(side5 * side6, 0.0f);
    EXPECT_NEAR(five.elbow().y, six.elbow().x, 1e-5f);
    EXPECT_FLOAT_EQ(five.block.chain_pair[0], -six.block.chain_pair[0]);
}

TEST(BlockEvaluation, DegenerateChains)
{
    // A bone of no length keeps the chain straight instead of dividing by it.
    Chain flat(5, 1.0f, 0.0f);
    flat.reach(MotVec3(0.0f, 0.5f, 0.0f));
    expect_near(flat.elbow(), MotVec3(0.0f, 1.0f, 0.0f));
    expect_near(flat.end(), MotVec3(0.0f, 1.0f, 0.0f));
    // A target at the chain's root folds the second bone back.
    Chain fold(5, 1.0f, 1.0f);
    fold.reach(MotVec3(0.0f, 0.0f, 0.0f));
    expect_near(fold.elbow(), MotVec3(1.0f, 0.0f, 0.0f));
    expect_near(fold.end(), MotVec3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(fold.block.chain_pair[1], -1.0f);
}

TEST(BlockEvaluation, WorldPassRebuildsTheSolvedChain)
{
    Chain chain(6, 0.7f, 0.5f);
    chain.reach(MotVec3(0.4f, 0.6f, 0.2f));
    const MotVec3 end = chain.end();
    for (MotMat4& m : chain.mats) m.set_zero();
    chain.block.compute_world(0, identity_matrix(), &chain.block);
    expect_near(chain.end(), end);
    // The leaf placed from the parent frame (none: the identity) lands on the same end.
    chain.leaf.set(9.0f, 9.0f, 9.0f);
    chain.block.place_leaf(0);
    expect_near(chain.leaf, end);
}

TEST(BlockEvaluation, TypeFourAimsItsBoneAtTheLeaf)
{
    Block block{};
    Node nodes[3];
    MotMat4 mats[3];
    MotVec3 leaf(0.0f, 0.0f, 2.0f);
    block.type = 4;
    block.block_count = 1;
    block.values_ptr = &block.values;
    block.node = nodes;
    block.leaf[0] = &leaf;
    block.bone_length[0] = 0.5f;
    for (int i = 0; i < 3; ++i) nodes[i].matrix = &mats[i];
    for (MotMat4& m : block.local) m.set_identity();
    block.rest[0].set(1.0f, 0.0f, 0.0f);
    leaf.set(1.0f, 3.0f, 0.0f);
    block.evaluate(0, 0, identity_matrix(), &block);
    expect_near(position(mats[0]), MotVec3(1.0f, 0.0f, 0.0f));
    expect_near(position(mats[2]), MotVec3(1.0f, 0.5f, 0.0f));
    EXPECT_NEAR(nodes[1].transform.rotation.z, kPi / 2.0f, 1e-6f);
}

// A block turns its local rotation by the angles' sines and cosines as rotate_z, rotate_y and
// rotate_x do, bit for bit, whether an angle or a whole turn is new or one it made before
// (signed zeros are different angles and different rotations), on a fresh rotation and on one
// turned already.
TEST(BlockEvaluation, TheLocalRotationIsTheRotateStepsAtNewAndRepeatedAngles)
{
    Block block{};
    Node node;
    MotMat4 world;
    node.matrix = &world;
    block.block_count = 1;
    block.values_ptr = &block.values;
    block.node = &node;
    block.rest[1].set(0.2f, -0.1f, 0.05f);
    MotMat4 root = identity_matrix();
    root.rotate_y(0.7f);
    root.translate(1.0f, 2.0f, 3.0f);
    enum From { kTurned, kIdentity, kSignedZero };  // the rotation turned: the last one, I, I with -0
    const struct {
        float x, y, z;
        From from;
    } cases[] = {{1.1f, -0.4f, 0.3f, kIdentity},  {1.1f, -0.4f, 0.3f, kIdentity}, {1.1f, -0.4f, 0.3f, kTurned},
                 {1.1f, -0.4f, 0.3f, kIdentity},  {1.1f, -0.4f, 0.3f, kSignedZero}, {0.0f, 0.0f, 0.0f, kSignedZero},
                 {0.0f, 0.0f, 0.0f, kIdentity},   {0.0f, 0.0f, 0.0f, kSignedZero}, {2.0f, 0.0f, -0.0f, kIdentity},
                 {2.0f, -0.0f, 0.0f, kTurned},    {1.1f, 0.25f, 0.3f, kTurned},     {-3.0f, 5.0f, 0.0f, kIdentity},
                 {-3.0f, 5.0f, 0.0f, kTurned},    {-3.0f, 5.0f, 0.0f, kIdentity}};
    for (const auto& c : cases) {
        if (c.from != kTurned) block.local[0].set_identity();
        if (c.from == kSignedZero) block.local[0].m[1] = block.local[0].m[14] = -0.0f;
        MotMat4 expected = block.local[0];
        expected.rotate_z(c.z);
        expected.rotate_y(c.y);
        expected.rotate_x(c.x);
        MotMat4 expected_world = root;
        expected_world.translate(0.2f, -0.1f, 0.05f);
        expected_world.mul(expected_world, expected);
        block.values.set(c.x, c.y, c.z);
        block.evaluate(1, 0, root, &block);
        EXPECT_EQ(std::memcmp(block.local[0].m, expected.m, sizeof(expected.m)), 0) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(std::memcmp(world.m, expected_world.m, sizeof(world.m)), 0) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(std::memcmp(&node.transform.rotation, &block.values, sizeof(MotVec3)), 0);
    }
}

TEST(BlockHelpers, WrapAngle)
{
    const struct {
        float in, out;
    } cases[] = {{3.5f, 3.5f - 6.2831855f}, {-3.5f, 6.2831855f - 3.5f}, {kPi, -kPi}, {0.25f, 0.25f}, {-0.25f, -0.25f}};
    for (const auto& c : cases) EXPECT_NEAR(wrap_angle(c.in), c.out, 1e-6f) << c.in;
    EXPECT_NEAR(wrap_angle_diff(3.0f, -3.0f), 6.0f - 6.2831855f, 1e-6f);
    EXPECT_NEAR(wrap_angle_diff(-3.0f, 3.0f), 6.2831855f - 6.0f, 1e-6f);
}

TEST(BlockHelpers, MatrixToEulerInvertsTheRotationOrder)
{
    MotVec3 out;
    MotMat4 m = identity_matrix();
    m.rotate_z(0.3f);
    m.rotate_y(-0.4f);
    m.rotate_x(1.1f);
    matrix_to_euler(m, out);
    expect_near(out, MotVec3(1.1f, -0.4f, 0.3f));
    // At the gimbal the x angle goes into z.
    m = identity_matrix();
    m.rotate_z(0.3f);
    m.rotate_y(kPi / 2.0f);
    matrix_to_euler(m, out);
    expect_near(out, MotVec3(0.0f, kPi / 2.0f, 0.3f));
}

TEST(BlockHelpers, RotationBetween)
{
    MotMat4 r;
    rotation_between(r, MotVec3(1.0f, 0.0f, 0.0f), MotVec3(0.0f, 2.0f, 0.0f));
    MotVec3 v;
    r.transform_vector(MotVec3(1.0f, 0.0f, 0.0f), v);
    expect_near(v, MotVec3(0.0f, 1.0f, 0.0f));
    r.transform_vector(MotVec3(0.0f, 0.0f, 1.0f), v);
    expect_near(v, MotVec3(0.0f, 0.0f, 1.0f));
    // Any two directions.
    const MotVec3 a(0.3f, -0.5f, 0.8f), b(-0.7f, 0.1f, 0.2f);
    rotation_between(r, a, b);
    r.transform_vector(a, v);
    MotVec3 bn = b;
    bn.normalize();
    v.normalize();
    expect_near(v, bn);
}

TEST(BlockHelpers, ScaleNodeMatchesTheTransformWithUnitScale)
{
    NodeTransform t;
    t.translation.set(0.1f, 0.2f, 0.3f);
    t.rotation.set(0.4f, -0.2f, 0.7f);
    t.scale.set(2.0f, 3.0f, 4.0f);
    MotMat4 plain = identity_matrix();
    BoneTransform::apply(t, plain);
    MotMat4 m = identity_matrix(), out;
    BoneScaleNode::apply(t, MotVec3(1.0f, 1.0f, 1.0f), m, out);
    EXPECT_TRUE(out.epsilon_equals(plain, 1e-6f));
    MotMat4 unscaled = identity_matrix();
    unscaled.translate(0.1f, 0.2f, 0.3f);
    unscaled.rotate_z(0.7f);
    unscaled.rotate_y(-0.2f);
    unscaled.rotate_x(0.4f);
    EXPECT_TRUE(m.epsilon_equals(unscaled, 1e-6f));
    // A child inherits the accumulated scale.
    NodeTransform child;
    child.translation.set(1.0f, 1.0f, 1.0f);
    MotMat4 cm = identity_matrix(), cout;
    BoneScaleNode::apply_parent_scale(child, t, cm, cout);
    expect_near(position(cm), MotVec3(2.0f, 3.0f, 4.0f));
    expect_near(child.scale_accum, MotVec3(2.0f, 3.0f, 4.0f));
}

// A skeleton of `count` type-0 blocks at the origin, one node each, none with a parent.
struct FlatSkeleton {
    std::vector<Block> blocks;
    std::vector<Node> nodes;
    std::vector<MotMat4> mats;

    explicit FlatSkeleton(int count) : blocks(size_t(count)), nodes(size_t(count)), mats(size_t(count))
    {
        for (int i = 0; i < count; ++i) {
            blocks[i].index = i;
            blocks[i].block_count = count;
            blocks[i].values_ptr = &blocks[i].values;
            blocks[i].node = &nodes[i];
            nodes[i].matrix = &mats[i];
            for (MotMat4& m : blocks[i].local) m.set_identity();
        }
    }
};

// The plan leaves a pass's compute_world of a block to the pass that follows it only where no
// read of that pass meets the block's matrix before it is written again, the block has no code,
// and no compute_world that stays reads it: marks of blocks 0, 1 and 2, by parents and code.
TEST(BlockEvaluation, ThePlanKeepsTheWorldPassOfCodeAndOfMatricesReadBeforeTheyAreWrittenAgain)
{
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> parents;  // (block, the block whose matrix is its parent)
        int code;                                  // the code-driven block, or -1
        int node_parent;                           // block 2's node parent, or -1
        const char* marks;
    } cases[] = {
        {"no links", {}, -1, -1, "111"},
        {"each parent before its child", {{1, 0}, {2, 1}}, -1, -1, "111"},
        // Block 1's matrix is block 0's parent, so block 1 evaluates whole and reads block 2's
        // matrix before block 2 writes it again.
        {"a parent evaluated after its child", {{0, 1}, {1, 2}}, -1, -1, "110"},
        {"a parent after a child evaluated without matrix", {{0, 2}}, -1, -1, "111"},
        {"code and the chain of parents it reads", {{1, 0}, {2, 1}}, 2, -1, "000"},
        {"code and its node's parent", {}, 2, 0, "010"},
    };
    for (const auto& c : cases) {
        FlatSkeleton flat(3);
        for (const auto& [child, parent] : c.parents) {
            flat.blocks[size_t(child)].has_parent = 1;
            flat.blocks[size_t(child)].parent_matrix = &flat.mats[size_t(parent)];
        }
        if (c.code >= 0) flat.blocks[size_t(c.code)].code_driven = 1;
        if (c.node_parent >= 0) flat.nodes[2].parent = &flat.nodes[size_t(c.node_parent)];
        plan_pose_pass(flat.blocks.data(), 3);
        std::string marks;
        for (const Block& b : flat.blocks) marks += b.world_rewritten ? '1' : '0';
        EXPECT_EQ(marks, c.marks) << c.what;
    }
}

TEST(BlockEvaluation, LookRuleTurnsTowardThePole)
{
    FlatSkeleton flat(93);
    std::vector<Block>& blocks = flat.blocks;
    std::vector<Node>& nodes = flat.nodes;
    std::vector<MotMat4>& mats = flat.mats;
    Block& b92 = blocks[92];
    b92.code_driven = 1;
    // Without block 70's pole the rule does not run.
    b92.evaluate(0, 0, identity_matrix(), blocks.data());
    EXPECT_FALSE(look_rules_applied());
    MotMat4 pole = identity_matrix();
    blocks[70].target = &pole;
    // A pole on the block's X axis leaves it as it is.
    pole.m[3] = 5.0f;
    b92.evaluate(0, 0, identity_matrix(), blocks.data());
    EXPECT_TRUE(look_rules_applied());
    EXPECT_TRUE(mats[92].equals(identity_matrix()));
    // Off the axis it turns a tenth of the way about X.
    pole.m[3] = 0.0f;
    pole.m[7] = pole.m[11] = 1.0f;
    b92.local[0].set_identity();
    b92.evaluate(0, 0, identity_matrix(), blocks.data());
    EXPECT_NEAR(nodes[92].transform.rotation.x, 0.1f * kPi / 4.0f, 1e-6f);
    // Rule 138 turns the Y axis toward block 7's position.
    FlatSkeleton wide(139);
    std::vector<Block>& more = wide.blocks;
    std::vector<MotMat4>& more_mats = wide.mats;
    more_mats[7] = identity_matrix();
    more_mats[7].m[3] = 2.0f;
    more[138].code_driven = 1;
    more[138].evaluate(0, 0, identity_matrix(), more.data());
    MotVec3 y;
    more_mats[138].transform_vector(MotVec3(0.0f, 1.0f, 0.0f), y);
    expect_near(y, MotVec3(1.0f, 0.0f, 0.0f));
}

TEST(PoseBlend, BlendRotation)
{
    MotMat4 a = identity_matrix(), b = identity_matrix(), out;
    a.rotate_z(0.2f);
    a.scale(2.0f, 2.0f, 2.0f);
    b.rotate_x(1.0f);
    blend_rotation(out, a, b, 0.0f);
    MotMat4 a_unit = identity_matrix();
    a_unit.rotate_z(0.2f);
    EXPECT_TRUE(out.epsilon_equals(a_unit, 1e-6f));
    blend_rotation(out, a, b, 1.0f);
    EXPECT_TRUE(out.epsilon_equals(b, 1e-6f));
    // Opposite X axes cancel at the middle: the result is b.
    MotMat4 c = identity_matrix();
    c.rotate_z(kPi);
    blend_rotation(out, c, b, 0.5f);
    EXPECT_TRUE(out.equals(b));
    // Halfway between two turns about Z lies the turn by their mean.
    MotMat4 half = identity_matrix(), quarter = identity_matrix();
    half.rotate_z(0.6f);
    quarter.rotate_z(0.3f);
    blend_rotation(out, identity_matrix(), half, 0.5f);
    EXPECT_TRUE(out.epsilon_equals(quarter, 1e-6f));
}

}  // namespace
