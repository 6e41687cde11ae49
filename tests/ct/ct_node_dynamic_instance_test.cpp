// The dynamic instance node: updates by matrix or by position and rotation, the velocities
// they leave in the motion record, and the flags of hits on a moving node.
#include "ct/qel_ct_node_dynamic_instance.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ct/qel_ct_node_primitive.h"
#include "tests/ct/ct_geometry.h"
#include "tests/ct/ct_test_node.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
namespace mm = qel::mm;
using qel::ct_node_dynamic_instance;

// Some w lanes hold integers (flags, a handle) stored as raw bits in a float. Copying the bytes
// reads them back exactly; a numeric conversion would not.
uint32_t bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Rows are the images of the axes and row 3 is the translation, so vectors multiply from the left.
// With angle pi/2, row 0 is (0, 1, 0): x turns onto y.
mm::float4x4 turn_z(double angle, float4 t)
{
    const float c = float(std::cos(angle)), s = float(std::sin(angle));
    return {{P(c, s, 0), P(-s, c, 0), P(0, 0, 1), P(t.x, t.y, t.z, 1)}};
}

class CtNodeDynamicInstance : public BoundState {
protected:
    void SetUp() override
    {
        BoundState::SetUp();
        child_ = qel::ct_node_primitive_sphere::create(sphere(P(0, 0, 0), 1), 0, 1);
        ASSERT_NE(child_, nullptr);
        const mm::float4x4 identity = turn_z(0, P(0, 0, 0));
        node = ct_node_dynamic_instance::create(&child_->handle, &identity);
        ASSERT_NE(node, nullptr);
    }
    // Runs even when an ASSERT in SetUp stopped it early, hence the null checks. Teardown reverses
    // setup: the instance goes before the child it was built on, and the base state last.
    void TearDown() override
    {
        if (node) node->release();
        if (child_) child_->release();
        BoundState::TearDown();
    }
    // Bit 18 of state_flags changes with the updates; the same bit in kind marks the dynamic kind
    // and is a separate word.
    bool moving() const { return node->state_flags & 0x40000; }

    ct_node_dynamic_instance* node = nullptr;

private:
    qel::ct_node_primitive_sphere* child_ = nullptr;
};

TEST_F(CtNodeDynamicInstance, MovesAndStillUpdates)
{
    EXPECT_EQ(node->kind, 0x40105u);
    EXPECT_EQ(node->state_flags, 0x1000000u);
    // The index makes no difference here: one record serves the whole node.
    EXPECT_EQ(node->get_motion(3), &node->motion);
    EXPECT_EQ(node->get_shape_motion(0), &node->motion);
    EXPECT_EQ(bits(node->motion.position.w), node->handle);

    // The same matrix: still, the caller's flag alone.
    const mm::float4x4 identity = turn_z(0, P(0, 0, 0));
    // Returns 1 for a node that stayed still and 0 for one that moved. The last argument shows up
    // as 0x100 in the w lane of the velocity, even without motion.
    EXPECT_EQ(node->set_world(&identity, 60, true), 1);
    EXPECT_EQ(bits(node->motion.velocity.w), 0x100u);
    EXPECT_FALSE(moving());

    // Moved by (1, 0, 0) at rate 60.
    const mm::float4x4 moved = turn_z(0, P(1, 0, 0));
    EXPECT_EQ(node->set_world(&moved, 60, false), 0);
    EXPECT_TRUE(near3(node->motion.velocity, P(60, 0, 0), 1e-5f));
    EXPECT_EQ(bits(node->motion.velocity.w), 1u);
    EXPECT_TRUE(near3(node->motion.angular_velocity, P(0, 0, 0), 0));
    EXPECT_TRUE(moving());
    // Reaches the child only at its new place: the distance to (1, 0, 0) is 1.2, below the radii's
    // sum of 1.5, while to the old centre it is about 1.56.
    const ct::sphere_t probe = sphere(P(1, 0, 1.2f), 0.5f);
    ct::hit_t h;
    ASSERT_TRUE(node->collision_sphere_hit(&h, &probe, 1));
    EXPECT_EQ(h.flags, 0xC0000000u | 0x1040000u);
    EXPECT_TRUE(near3(node->bounds.center, P(1, 0, 0), 1e-6f));

    // Zero velocities keep it still; any lane makes it moving.
    const float4 zero{}, up = P(0, 0, 1);
    EXPECT_EQ(node->set_velocity(&zero, &zero), 0);
    EXPECT_FALSE(moving());
    EXPECT_EQ(node->set_velocity(&zero, &up), 0);
    EXPECT_TRUE(moving());
    EXPECT_EQ(node->stop(), 0);
    EXPECT_FALSE(moving());

    // Non-finite input keeps the transform and the motion.
    const mm::float4x4 broken = turn_z(0, P(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    EXPECT_EQ(node->set_world(&broken, 60, false), 1);
    // Tolerance 0 also catches a leaked NaN, since near3 fails when a comparison with NaN is
    // false.
    EXPECT_TRUE(near3(node->world.r[3], P(1, 0, 0), 0));
    EXPECT_TRUE(near3(node->motion.position, P(1, 0, 0), 0));
}

TEST_F(CtNodeDynamicInstance, AngularVelocityTakesTheShorterWay)
{
    const float pi = float(M_PI);
    const mm::float4x4 quarter = turn_z(M_PI / 2, P(0, 0, 0));
    // At rate 1 the angular velocity equals the angle turned.
    EXPECT_EQ(node->set_world(&quarter, 1, false), 0);
    EXPECT_TRUE(near3(node->motion.angular_velocity, P(0, 0, pi / 2), 1e-5f));

    // Back, then the same quarter turn as the negated quaternion.
    const float4 origin = P(0, 0, 0), unit = P(0, 0, 0, 1);
    EXPECT_EQ(node->set_position_rotation(&origin, &unit, 1, false), 0);
    const float4 q = quat(P(0, 0, 1), M_PI / 2);
    const float4 negated = {-q.x, -q.y, -q.z, -q.w};
    // q and -q are the same rotation, but taken literally the negated one is a turn of 3 pi / 2
    // the other way. The expected result is still +pi / 2.
    EXPECT_EQ(node->set_position_rotation(&origin, &negated, 1, false), 0);
    EXPECT_TRUE(near3(node->motion.angular_velocity, P(0, 0, pi / 2), 1e-5f));
    EXPECT_TRUE(near3(node->world.r[0], P(0, 1, 0), 1e-6f));

    // A half turn from there.
    const mm::float4x4 half = turn_z(3 * M_PI / 2, P(0, 0, 0));
    EXPECT_EQ(node->set_world(&half, 1, false), 0);
    // From pi / 2 to 3 pi / 2 both ways round are equally long, so rounding may pick either sign;
    // only the magnitude is checked.
    EXPECT_NEAR(std::fabs(node->motion.angular_velocity.z), pi, 1e-5f);
}

TEST_F(CtNodeDynamicInstance, UpdatesOnANodeWithoutTheDynamicKindWriteNothing)
{
    // A node whose kind lacks bit 18 has no motion to update: each update is reported at its
    // line and changes nothing.
    node->kind &= ~0x40000u;
    const mm::float4x4 moved = turn_z(0.5, P(3, 0, 0));
    const float4 p = P(1, 2, 3), q = quat(P(0, 1, 0), 1.0), v = P(1, 0, 0);
    const mm::float4x4 world = node->world;
    const ct::motion_t motion = node->motion;
    const uint32_t flags = node->state_flags;
    struct Case {
        int line;
        int32_t result;
    };
    pair.debugger();
    // A braced list is evaluated left to right, so the four updates run in this order, before the
    // log is read.
    const Case cases[] = {{83, node->set_world(&moved, 60, true)},
                          {157, node->set_position_rotation(&p, &q, 60, true)},
                          {230, node->set_velocity(&v, &v)},
                          {252, node->stop()}};
    const std::string log = pair.debugger();
    for (const Case& c : cases) {
        const std::string line = "qel_ct_node_dynamic_instance(" + std::to_string(c.line) + "): (ASSERT)";
        EXPECT_NE(log.find(line), std::string::npos) << line;
        // The two pose updates answer 1, as for a still node; set_velocity and stop answer 0. The
        // limit of 200 merely separates the two pairs.
        EXPECT_EQ(c.result, c.line < 200 ? 1 : 0) << c.line;
    }
    EXPECT_EQ(std::memcmp(&node->world, &world, sizeof world), 0);
    // Comparing bytes covers the flag and handle bits in the w lanes too, which near3 ignores.
    EXPECT_EQ(std::memcmp(&node->motion, &motion, sizeof motion), 0);
    EXPECT_EQ(node->state_flags, flags);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
