// The shape collector: pushes into the caller's slots, its bounds before and after finishing,
// and its matrix stack.
#include "ct/qel_ct_collector.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

#include "ct/qel_ct_shape.h"
#include "tests/ct/ct_geometry.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;

// Three 128-byte slots, one more than the test lets the collector use, so the cursor after two
// pushes still points at a real slot. The shapes are read back in place, hence the alignment.
struct alignas(16) Slots {
    unsigned char bytes[3][128];
};

// The collector writes into the caller's slots, which must outlive it. The base is set before the
// reset because the reset rewinds the cursor to it.
ct::shape_collector_t collector(Slots* slots, uint32_t capacity)
{
    ct::shape_collector_t c{};
    c.base = slots;
    c.capacity = capacity;
    c.reset();
    return c;
}

// The w of the finished upper bounds carries the mask union as an integer, so it is compared by
// bit pattern and not as a float.
uint32_t bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(CtCollector, PushesUntilFull)
{
    qel::ct_shape_aabox a, b;
    a.initialize(aabox(P(-3, 0, 0), P(1, 1, 1)), 0xA, 0x1);
    b.initialize(aabox(P(5, 0, 0), P(1, 2, 1)), 0xB, 0x4);
    b.set_owner(42);

    Slots none{};
    ct::shape_collector_t empty = collector(&none, 0);
    EXPECT_EQ(empty.push(&a), E_FAIL);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(empty.cursor, empty.base);
    EXPECT_EQ(empty.finish(), 0u);
    // With nothing pushed, the opposite FLT_MAX limits cancel to a centre of 0, and the half
    // extent stays negative.
    EXPECT_TRUE(near3(empty.bounds_min, P(0, 0, 0), 0));
    EXPECT_TRUE(near3(empty.bounds_max, P(-FLT_MAX, -FLT_MAX, -FLT_MAX), 0));
    EXPECT_EQ(bits(empty.bounds_max.w), 0u);

    Slots slots{};
    ct::shape_collector_t c = collector(&slots, 2);
    EXPECT_EQ(c.push(&a), 0);
    EXPECT_EQ(c.push(&b), 0);
    EXPECT_EQ(c.push(&a), E_FAIL);
    EXPECT_EQ(c.count, 2u);
    EXPECT_EQ(c.cursor, slots.bytes[2]);
    // Whole copies, owner handle included, each a shape of its own.
    EXPECT_EQ(std::memcmp(slots.bytes[1], static_cast<const void*>(&b), 128), 0);
    const auto* copy = reinterpret_cast<const qel::ct_shape*>(slots.bytes[1]);
    EXPECT_EQ(copy->owner(), 42u);
    // The sphere reaches down to x = 5.7, inside b (x from 4 to 6) but far from a, which ends at x
    // = -2.
    EXPECT_TRUE(copy->collision(sphere(P(6.2f, 0, 0), 0.5f)));

    EXPECT_EQ(c.finish(), 2u);
    // The refused third push stays recorded in the status, although finishing still returns the
    // two shapes held.
    EXPECT_EQ(c.status, static_cast<uint32_t>(E_FAIL));
    EXPECT_TRUE(near3(c.bounds_min, P(1, 0, 0), 0));  // midway between x = -4 and x = 6
    // The radius around the half extents (5, 2, 1): 25 + 4 + 1 = 30.
    EXPECT_FLOAT_EQ(c.bounds_min.w, std::sqrt(30.0f));
    EXPECT_TRUE(near3(c.bounds_max, P(5, 2, 1), 0));
    // The union of masks 0x1 and 0x4.
    EXPECT_EQ(bits(c.bounds_max.w), 0x5u);

    c.reset();
    EXPECT_EQ(c.count, 0u);
    EXPECT_EQ(c.mask_union, 0u);
    EXPECT_EQ(c.cursor, c.base);
    EXPECT_EQ(c.bounds_min.x, FLT_MAX);
}

TEST(CtCollector, TheMatrixStackStaysInItsStorage)
{
    SdkTestPair pair;  // the assertions go on
    qel::mm::float4x4 storage[3]{};
    storage[2].r[0].x = 99;  // beyond the capacity
    // The capacity counts the entry the top starts on, so 2 leaves room for a single push.
    qel::cmm_matrix_stack stack{storage, storage, 2};
    const qel::mm::float4x4 m{{P(1, 2, 3), P(4, 5, 6), P(7, 8, 9), P(1, 1, 1, 1)}};

    EXPECT_TRUE(stack.push(m));
    EXPECT_EQ(stack.top, storage + 1);
    EXPECT_EQ(std::memcmp(stack.top, &m, sizeof m), 0);
    EXPECT_FALSE(stack.push(m));
    EXPECT_NE(pair.debugger().find("qel_cmm_matrix_stack_implement(51): (NRETAIL_ASSERT)"), std::string::npos);
    EXPECT_EQ(stack.top, storage + 1);
    EXPECT_EQ(storage[2].r[0].x, 99.0f);

    EXPECT_TRUE(stack.pop());
    // The bottom entry can't be popped: the call reports failure and the top stays on the first
    // matrix.
    EXPECT_FALSE(stack.pop());
    EXPECT_NE(pair.debugger().find("qel_cmm_matrix_stack_implement(65): (NRETAIL_ASSERT)"), std::string::npos);
    EXPECT_EQ(stack.top, storage);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
