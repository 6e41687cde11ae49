// Content-object utilities: mesh block sizes, relative pointers, node subtrees and vertex
// byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gs/qel_gs_content.h"
#include "sdk_log_capture.h"

namespace {

struct Header {
    uint8_t bytes[256] = {};
    Header& set(uint32_t offset, uint32_t value)
    {
        std::memcpy(bytes + offset, &value, 4);
        return *this;
    }
};

TEST(GsContent, MeshBlockSizes)
{
    Header h;
    h.set(8, 0x10000).set(52, 1).set(60, 2).set(92, 3);
    EXPECT_EQ(qel::cgs_mesh::compute_size(h.bytes, nullptr, 1), 6u * 64 + 128 + 64 + 64);

    // The full form: the small first blocks share lines, the rest are whole lines.
    Header f;
    f.set(8, 0x10000).set(100, 2).set(124, 1).set(116, 3).set(252, 0xFFFFFFFF);
    // 16 + 8 + 12 + 2 + 8 bytes in one line, W(116) x 32 and W(124) x 32 rounded, and 256.
    EXPECT_EQ(qel::cgs_mesh::compute_size(f.bytes, nullptr, 0), 64u + 128 + 64 + 256);
    // With bit 19 the second header's word at 8 is the variable block, rounded to whole lines
    // since the arrays after it start on a boundary.
    Header second;
    second.set(8, 100);
    EXPECT_EQ(qel::cgs_mesh::compute_size(f.bytes, second.bytes, 1u << 19), 64u + 128 + 64 + 256 + 128);

    // Sizes past 32 bits answer 0 instead of a cut size.
    Header big;
    big.set(8, 0x10000).set(92, 0x10000000);
    EXPECT_EQ(qel::cgs_mesh::compute_size(big.bytes, nullptr, 1), 0u);
    EXPECT_EQ(qel::cgs_mesh::compute_size(big.bytes, nullptr, 0), 0u);
}

TEST(GsContent, RelativePointerStoresQuarterDistances)
{
    sdk_test::LogCapture log;
    static qel::t_relative_ptr fields[4];
    fields[2].set(&fields[2]);
    EXPECT_EQ(fields[2].offset, 0);
    fields[2].set(&fields[0]);
    EXPECT_EQ(fields[2].offset, -2);
    EXPECT_EQ(log.text(), "");

    // A distance beyond 32 bits is reported and nothing is stored.
    fields[3].offset = 12345;
    fields[3].set(reinterpret_cast<const char*>(&fields[3]) + (uint64_t(1) << 36));
    EXPECT_EQ(fields[3].offset, 12345);
    EXPECT_NE(log.text().find("qel_template_implement_relative_ptr(42): (NRETAIL_ASSERT)"), std::string::npos)
        << log.text();
}

TEST(GsContent, SubtreeSizesFollowOnlyForwardLinks)
{
    // 0 (child 1), 1 (child 2, sibling 3), 2, 3 (sibling 4), 4.
    std::vector<qel::gs::node_t> nodes(5);
    const uint16_t links[5][2] = {{0xFFFF, 1}, {3, 2}, {0xFFFF, 0xFFFF}, {4, 0xFFFF}, {0xFFFF, 0xFFFF}};
    for (uint16_t i = 0; i < 5; ++i) nodes[i] = qel::gs::node_t{i, links[i][0], links[i][1], 0, {}};
    EXPECT_EQ(qel::gs::node_subtree_size(nodes.data(), 5, 0), 1u);
    EXPECT_EQ(qel::gs::node_subtree_size(nodes.data(), 5, 2), 1u);
    EXPECT_EQ(qel::gs::node_subtree_size(nodes.data(), 5, 3), 2u);
    EXPECT_EQ(qel::gs::node_subtree_size(nodes.data(), 5, 5), 0u);

    // A sibling pointing back, or past the array, ends the walk instead of looping or reading out.
    nodes[4].sibling = 3;
    EXPECT_EQ(qel::gs::node_subtree_size(nodes.data(), 5, 3), 2u);
    nodes[4].sibling = 900;
    nodes[3].sibling = 700;
    EXPECT_EQ(qel::gs::node_subtree_size(nodes.data(), 5, 3), 1u);
}

uint32_t be(uint32_t v) { return __builtin_bswap32(v); }

TEST(GsContent, VertexByteOrder)
{
    // Position xyz (kind 3), a normal of type 2 (bytes), two texture sets of two floats.
    const uint64_t fvf = 3 | (1u << 10) | (2u << 11) | (2u << 28);
    uint32_t v[8] = {1, 2, 3, 0x04030201, 5, 6, 7, 8};
    uint32_t w[8];
    std::memcpy(w, v, sizeof v);
    qel::gs::fvf_swap_vertices(w, fvf, 1, 1, 6);  // both big-endian
    EXPECT_EQ(std::memcmp(w, v, sizeof v), 0);
    qel::gs::fvf_swap_vertices(w, fvf, 1, 0, 1);
    const uint32_t expected[8] = {be(1), be(2), be(3), 0x04030201, be(5), be(6), be(7), be(8)};
    EXPECT_EQ(std::memcmp(w, expected, sizeof w), 0);

    // Per-slot formats: the count names 15 sets, but only 8 slots exist; one set of two
    // floats in slot 0, the other slots empty. Two vertices of 8 bytes each.
    const uint64_t slots = 3 | (1ull << 27) | (15ull << 28) | (0xFFFFFFF0ull << 32);
    uint32_t s[8] = {1, 2, 3, 10, 11, 12, 13, 14};
    qel::gs::fvf_swap_vertices(s, slots, 1, 2, 0);
    const uint32_t swapped[8] = {be(1), be(2), be(3), be(10), be(11), 12, 13, 14};
    EXPECT_EQ(std::memcmp(s, swapped, sizeof s), 0);
}

}  // namespace
