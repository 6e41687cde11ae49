// The shared constant and the pseudo-DES hash.
#include <gtest/gtest.h>

#include <cstring>

#include "fw/prj/prj_numeric.h"

namespace {

TEST(PrjNumeric, TinyFloatConstantBits) {
    const float f = prj::tiny_float_constant();
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    EXPECT_EQ(bits, 0x3B443E72u);
}

TEST(PrjNumeric, HashRoundShiftsAndWraps) {
    struct Case {
        uint32_t right, left, c1, c2;
        uint32_t new_right;
    };
    const Case cases[] = {
        // b = 0 + ~0: the mixed word is shifted down (0xFFFF), not rotated (0xFFFFFFFF).
        {0, 0, 0, 0, 0xFFFFu},
        // a = 0x20003: b = 9 + ~4 wraps to 4; right = 0x100 ^ ((0 ^ 0x10) + 6).
        {0x20003u, 0x100u, 0, 0x10u, 0x116u},
        // c1 enters before the split: a = 0x20003 again.
        {0x20000u, 0x100u, 3, 0x10u, 0x116u},
    };
    for (const Case& c : cases) {
        uint32_t right = c.right, left = c.left;
        prj::hash_round(&right, &left, c.c1, c.c2);
        EXPECT_EQ(right, c.new_right);
        EXPECT_EQ(left, c.right);
    }
}

TEST(PrjNumeric, RandomFloatStaysBelowOne) {
    for (uint32_t i = 0; i < 4096; ++i) {
        uint32_t left_a = i * 0x9E3779B9u, left_b = left_a;
        const uint32_t r = prj::hash_random_int(&left_a, i);
        const float f = prj::hash_random_float(&left_b, i);
        EXPECT_EQ(left_a, left_b);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        EXPECT_EQ(f, static_cast<float>(r >> 9) / 8388608.0f);
    }
    uint32_t left = 7;
    uint32_t left_out = 0;
    EXPECT_EQ(prj::hash_psdes(&left_out, 11, 7), prj::hash_random_int(&left, 11));
    EXPECT_EQ(left_out, left);
}

TEST(PrjNumeric, DurationScopeStoresTheReading) {
    int64_t target = 99;
    prj::DurationScope scope{{10, 0.5}, &target};
    prj::duration_scope_store(scope);
    EXPECT_EQ(target, -5);
    scope.duration.reset();
    prj::duration_scope_store(scope);
    EXPECT_EQ(target, 0);
}

}  // namespace
