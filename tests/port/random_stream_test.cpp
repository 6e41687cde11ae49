// The six MT19937 random streams.
#include <gtest/gtest.h>

#include <random>

#include "port/random_stream.h"

namespace {

// First outputs of MT19937 seeded by the key array {123456789, 987654321, 246801347}.
constexpr uint32_t kKeyedOutputs[] = {160454844u, 2256474344u, 400023670u, 1657527275u, 2307864924u, 4231095169u};

class RandomStreams : public ::testing::Test {
protected:
    void SetUp() override { random_streams_create(); }
    void TearDown() override { random_streams_destroy(); }
};

TEST(MtRandomGenerator, MatchesThePublishedSequences)
{
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    MtRandom keyed(key, 4);
    EXPECT_EQ(keyed.next(), 1067595299u);

    std::mt19937 reference(5489u);
    MtRandom one_word(5489u);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(one_word.next(), reference()) << i;  // past one refresh of 624
}

TEST_F(RandomStreams, CreationSeedsStreamsFromStreamZero)
{
    EXPECT_EQ(random_get_seed(0), 0u);
    for (int s = 1; s < 6; ++s) EXPECT_EQ(random_get_seed(s), kKeyedOutputs[s - 1]) << s;
    EXPECT_EQ(random_u32(0), kKeyedOutputs[5]);

    std::mt19937 stream1(kKeyedOutputs[0]);
    EXPECT_EQ(random_u32(1), stream1());

    random_streams_create();  // exists: nothing changes
    EXPECT_EQ(random_get_seed(1), kKeyedOutputs[0]);

    random_reset_stream(0);
    EXPECT_EQ(random_u32(0), kKeyedOutputs[0]);
}

TEST_F(RandomStreams, SeedingAndStreamsOutOfRange)
{
    random_seed(42, 3);
    EXPECT_EQ(random_get_seed(3), 42u);
    std::mt19937 ref(42);
    EXPECT_EQ(random_u32(3), ref());

    random_seed(42, 6);
    EXPECT_EQ(random_get_seed(6), 0u);
    EXPECT_EQ(random_u32(-1), 0u);
    EXPECT_FALSE(random_one_in(1, 6));
}

TEST_F(RandomStreams, DrawingRules)
{
    // Each check reseeds stream 2 so the drawn word is known.
    auto fresh = [](uint32_t seed) {
        random_seed(seed, 2);
        std::mt19937 ref(seed);
        return static_cast<uint32_t>(ref());
    };

    uint32_t v = fresh(7);
    EXPECT_EQ(random_range(10, 19, 2), 10u + static_cast<uint32_t>((uint64_t{v} * 10) >> 32));
    v = fresh(7);
    EXPECT_EQ(random_range(3, 3, 2), 3u);
    EXPECT_NE(random_u32(2), v);  // the equal range still drew
    fresh(7);
    EXPECT_EQ(random_range(4, 3, 2), 0u);
    EXPECT_EQ(random_u32(2), v);  // an empty range draws nothing

    v = fresh(9);
    EXPECT_FLOAT_EQ(random_float(2), static_cast<float>(v >> 8) / 16777216.0f);
    v = fresh(9);
    EXPECT_DOUBLE_EQ(random_double(2), v / 4294967296.0);
    v = fresh(9);
    EXPECT_EQ(random_chance(uint64_t{v} + 1, 2), true);
    fresh(9);
    EXPECT_EQ(random_chance(v, 2), false);
    fresh(9);
    EXPECT_TRUE(random_chance(uint64_t{1} << 32, 2));

    fresh(11);
    EXPECT_TRUE(random_one_in(1, 2));
    v = fresh(11);
    EXPECT_FALSE(random_one_in(0, 2));
    EXPECT_EQ(random_u32(2), v);  // n = 0 draws nothing
    v = fresh(11);
    EXPECT_EQ(random_one_in(3, 2), (uint64_t{v} + 1) % 3 == 0);
}

TEST_F(RandomStreams, WeightedPicks)
{
    const float weights[] = {0.25f, 0.25f, 0.5f};
    for (uint32_t seed = 1; seed < 40; ++seed) {
        random_seed(seed, 4);
        std::mt19937 ref(seed);
        const float u = static_cast<float>(ref() >> 8) / 16777216.0f;
        const uint32_t expect = u < 0.25f ? 0 : (u < 0.5f ? 1 : 2);
        EXPECT_EQ(random_pick_weighted(weights, 3, 4), expect) << seed;
    }
    const float zeros[] = {0.0f, 0.0f};
    EXPECT_EQ(random_pick_weighted(zeros, 2, 4), 1u);  // no running sum exceeds u
    EXPECT_EQ(random_pick_weighted(nullptr, 3, 4), 0u);

    const uint64_t big[] = {uint64_t{1} << 31, uint64_t{1} << 31};
    random_seed(5, 4);
    std::mt19937 ref(5);
    EXPECT_EQ(random_pick_weighted_int(big, 2, 4), ref() < (1u << 31) ? 0u : 1u);
    EXPECT_EQ(random_pick_weighted_int(big, 1, 4), 0u);
}

}  // namespace
