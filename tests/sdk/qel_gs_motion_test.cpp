// Motions built from motion files: their block and name list, key cursors, the key decoders
// in both interpolation modes, cached and uncached node evaluation and their limits.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gs/qel_gs_gmt.h"
#include "gs/qel_gs_motion.h"
#include "gs/qel_gs_name_list.h"
#include "gs/qel_gs_state.h"
#include "tests/sdk/gs_file_block.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tools/datagen/gsgt_writer.h"

namespace {

using datagen::Bytes;
using datagen::GsgtFile;
using datagen::GsgtTrack;
using qel::cgs_motion;

// A motion file prepared in its block.
struct Prepared : gs_test::FileBlock<qel::cgs_gmt_header> {
    explicit Prepared(const Bytes& bytes) : FileBlock(bytes), ok(prepare()) {}
    bool ok;
};

class GsMotion : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::gs::detach();
        qel::gs::attach(nullptr);
    }
    void TearDown() override
    {
        cgs_motion::set_interpolation_mode(1);
        EXPECT_EQ(qel::gs::current_state()->loader_trees[0], 0u);  // every name list released
        qel::gs::detach();
    }
    // A motion of one node whose tracks all use the table {0, 10}.
    static GsgtFile one_node(const std::vector<GsgtTrack>& tracks, std::vector<uint16_t> frames = {0, 10})
    {
        GsgtFile f;
        datagen::GsgtMotion m;
        m.tables = {frames};
        m.node_names = {"node"};
        m.nodes = {tracks};
        f.motions = {m};
        return f;
    }
    static cgs_motion::pose_t eval(const cgs_motion* m, uint32_t node, float time, uint32_t mask = 0x7F)
    {
        cgs_motion::pose_t pose;
        std::memset(&pose, 0xCD, sizeof pose);
        cgs_motion::eval_node_at(m, &pose, node, time, mask);
        return pose;
    }
    sdk_test::LogCapture log_;
};

TEST_F(GsMotion, CursorsFindTheKeysAroundATime)
{
    const uint16_t table[] = {3, 2, 6, 10, 0xFFFF};
    struct Row {
        float time;
        uint32_t key;
        float fraction;
    };
    const Row rows[] = {{0, 0, 0}, {2, 0, 0}, {3, 0, 0.25f}, {6, 1, 0}, {8.5f, 1, 0.625f}, {10, 2, 0}, {50, 2, 0}};
    for (const Row& row : rows) {
        cgs_motion::cursor_t c{};
        cgs_motion::calc_cursor(table, &c, uint32_t(row.time), row.time);
        EXPECT_EQ(c.key, row.key) << row.time;
        EXPECT_EQ(c.fraction, row.fraction) << row.time;
    }
}

TEST_F(GsMotion, BuildsTheBlockAndEvaluatesNodes)
{
    Prepared p(datagen::gsgt_file(datagen::gsgt_sample()));
    ASSERT_TRUE(p.ok);
    cgs_motion* m = cgs_motion::create(p.header(), 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->data.node_count, 2u);
    EXPECT_EQ(m->data.table_count, 2u);
    EXPECT_EQ(m->data.frames, 11u);
    const qel::csl_hash arm("arm");
    EXPECT_EQ(qel::cgs_name_list::find(m->data.names, &arm), 1);
    // The block is the motion's own: the file may go.
    p.storage.reset();

    // The arm at 2.5: scalar slot 0 (0, 0.5, 1 at 0, 5, 10), extra slot 3 (1, 2, 3 as binary16).
    cgs_motion::pose_t pose = eval(m, 1, 2.5f);
    EXPECT_EQ(pose.scalars[0], 0.25f);
    EXPECT_EQ(pose.extra[3], 1.5f);
    EXPECT_EQ(reinterpret_cast<const float*>(&pose)[35], 1.5f);  // byte 140
    EXPECT_EQ(pose.extra_mask, 1ull << 3);
    EXPECT_EQ(pose.kind_mask, 0x60u);
    // The root at 5: vector halfway, rotation about y between identity and y = 0.6.
    pose = eval(m, 0, 5);
    EXPECT_EQ(pose.vector[0], 5.0f);
    EXPECT_EQ(pose.vector[2], 7.0f);
    EXPECT_NEAR(pose.rotation[1], std::sin(std::asin(0.6f) / 2), 1e-6f);
    EXPECT_EQ(pose.kind_mask, 0x3u);
    // Without bit 0 the rotation stays clear.
    pose = eval(m, 0, 5, 0x2);
    EXPECT_EQ(pose.kind_mask, 0x2u);
    EXPECT_EQ(pose.rotation[3], 0.0f);
    // Exactly on a key the decoder copies it; before the first and after the last key too.
    pose = eval(m, 1, 5);
    EXPECT_EQ(pose.scalars[0], 0.5f);
    pose = eval(m, 1, -3);
    EXPECT_EQ(pose.scalars[0], 0.0f);
    pose = eval(m, 1, 99);
    EXPECT_EQ(pose.scalars[0], 1.0f);

    // Cached: the two arm channels share table 1 and compute one cursor.
    uint64_t computed = 0;
    cgs_motion::cursor_t cursors[2] = {};
    cgs_motion::player_t player{m, 7.5f, 7, &computed, cursors};
    cgs_motion::eval_node(m, &pose, 1, &player, 0x7F);
    EXPECT_EQ(computed, 2u);
    EXPECT_EQ(cursors[1].key, 1u);
    EXPECT_EQ(pose.scalars[0], 0.75f);
    // A node index past the nodes is reported and nothing is written.
    log_.clear();
    cgs_motion::eval_node_at(m, &pose, 2, 0, 0x7F);
    EXPECT_NE(log_.text().find("qel_gs_motion(307): (ASSERT)"), std::string::npos);
    EXPECT_EQ(cgs_motion::release(m), 0);
}

TEST_F(GsMotion, DecodersAndInterpolationModes)
{
    const float half_turn_y = std::sqrt(0.5f);
    // Format 1 and 9 with the same keys: 0 and 90 degrees about y.
    GsgtTrack f1{0, 1, 0, datagen::gsgt_float_keys({0, 0, 0, 0, half_turn_y, 0}), {}};
    GsgtTrack f9 = f1;
    f9.format = 9;
    // Format 28: equal values weigh 0; format 29: bytes / 255; format 0: four bytes.
    GsgtTrack pair_equal{0, 28, 4, datagen::gsgt_u16_keys({3, 3, 7, 7}), {}};
    GsgtTrack pair{0, 28, 4 | 1u << 16, datagen::gsgt_u16_keys({3, 4, 5, 6}), {}};
    GsgtTrack bytes{0, 29, 5 | 1u << 16, {0, 255}, {}};
    GsgtTrack hermite{0, 8, 5 | 2u << 16, datagen::gsgt_float_keys({0, 0, 0, 1, 0, 1, 0, 0, 0, 0}), {}};
    GsgtTrack zero{0, 2, 0x10000, Bytes(16, 0), {}};  // quaternions of zero length
    zero.format = 2;
    zero.kind = 0;
    GsgtFile rot = one_node({f1});
    GsgtFile rot9 = one_node({f9});
    GsgtFile misc = one_node({pair_equal, pair, bytes, hermite});
    Prepared a(datagen::gsgt_file(rot)), b(datagen::gsgt_file(rot9)), c(datagen::gsgt_file(misc)),
        z(datagen::gsgt_file(one_node({zero})));
    ASSERT_TRUE(a.ok && b.ok && c.ok && z.ok);
    cgs_motion* m1 = cgs_motion::create(a.header(), 0);
    cgs_motion* m9 = cgs_motion::create(b.header(), 0);
    cgs_motion* mc = cgs_motion::create(c.header(), 0);
    cgs_motion* mz = cgs_motion::create(z.header(), 0);
    ASSERT_TRUE(m1 && m9 && mc && mz);

    // Mode 1 (the start): both spherical, equal everywhere; at 2.5 the angle is 22.5 degrees.
    const cgs_motion::pose_t s1 = eval(m1, 0, 2.5f), s9 = eval(m9, 0, 2.5f);
    EXPECT_EQ(std::memcmp(s1.rotation, s9.rotation, 16), 0);
    EXPECT_NEAR(s1.rotation[1], std::sin(3.14159265f / 16), 1e-6f);
    // Mode 0: format 1 normalised-linear, format 9 still spherical.
    cgs_motion::set_interpolation_mode(0);
    const cgs_motion::pose_t l1 = eval(m1, 0, 2.5f), l9 = eval(m9, 0, 2.5f);
    EXPECT_EQ(std::memcmp(l9.rotation, s9.rotation, 16), 0);
    EXPECT_NE(l1.rotation[1], s1.rotation[1]);
    const float lx = 0.25f * half_turn_y, lw = 0.75f + 0.25f * half_turn_y;
    EXPECT_NEAR(l1.rotation[1], lx / std::sqrt(lx * lx + lw * lw), 1e-6f);
    cgs_motion::set_interpolation_mode(7);  // ignored
    EXPECT_NEAR(eval(m1, 0, 2.5f).rotation[1], l1.rotation[1], 0);
    cgs_motion::set_interpolation_mode(1);

    const cgs_motion::pose_t p = eval(mc, 0, 5);
    EXPECT_EQ(p.pairs[0].values[0], 3);
    EXPECT_EQ(p.pairs[0].weight, 0.0f);  // equal values
    EXPECT_EQ(p.pairs[1].values[1], 4);
    EXPECT_EQ(p.pairs[1].weight, 0.5f);
    EXPECT_EQ(p.scalars[1], 0.5f);
    EXPECT_NEAR(p.scalars[2], 0.5f, 1e-6f);  // Hermite from 0 to 1 with flat tangents, halfway
    // A zero-length quaternion decodes to the identity.
    const cgs_motion::pose_t q = eval(mz, 0, 0);
    EXPECT_EQ((std::vector<float>(q.rotation, q.rotation + 4)), (std::vector<float>{0, 0, 0, 1}));
    for (cgs_motion* m : {m1, m9, mc, mz}) cgs_motion::release(m);
}

TEST_F(GsMotion, BigEndianFilesEvaluateLikeTheirTwins)
{
    GsgtFile f = datagen::gsgt_sample();
    // Rotations of every quaternion format beside the sample's tracks.
    GsgtTrack q2{0, 2, 0, datagen::gsgt_u16_keys({0, 0, 0, 16384, 0, 8000, 0, 14000}), {}};
    GsgtTrack q19{0, 20, 0x20000, datagen::gsgt_u16_keys({0, 16384, 9000, 13000}), {}};
    GsgtTrack q30{0, 30, 0, datagen::gsgt_u16_keys({0x1234, 0x5678, 0x2345, 0x6789}),
                  datagen::gsgt_u16_keys({0xF000, 0xF000, 0xF000, 0, 0x8000, 0x8000, 0x8000, 0x8000})};
    f.motions[0].node_names.push_back("more");
    f.motions[0].nodes.push_back({q2});
    f.motions[0].node_names.push_back("axis");
    f.motions[0].nodes.push_back({q19});
    f.motions[0].node_names.push_back("ranged");
    f.motions[0].nodes.push_back({q30});
    Prepared little(datagen::gsgt_file(f));
    f.big_endian = true;
    Prepared big(datagen::gsgt_file(f));
    ASSERT_TRUE(little.ok && big.ok);
    cgs_motion* a = cgs_motion::create(little.header(), 0);
    cgs_motion* b = cgs_motion::create(big.header(), 0);
    ASSERT_TRUE(a && b);
    for (uint32_t node = 0; node < 5; ++node)
        for (float t = 0; t <= 11; t += 0.5f) {
            const cgs_motion::pose_t x = eval(a, node, t), y = eval(b, node, t);
            EXPECT_EQ(std::memcmp(&x, &y, 128), 0) << node << " at " << t;
        }
    EXPECT_EQ(a->data.names, b->data.names);  // equal names share one list
    cgs_motion::release(a);
    cgs_motion::release(b);
}

uint32_t word(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

uint32_t word_in(const Bytes& b, size_t at, bool big)
{
    const uint32_t v = word(b, at);
    return big ? __builtin_bswap32(v) : v;
}

// A packed file (every table at an odd offset, key-frame tables at odd and even offsets and
// distances from their motion's part, each track's keys at an odd offset, format 7's on 16 as
// the format asks) prepares in either byte order, evaluates as its padded twin and names its
// nodes alike; what the format forbids is still refused: format-7 keys off their
// 16-byte boundary, and in a big-endian file a key-frame table an odd number of bytes into
// the key-frame data, which is swapped as 16-bit values from its start.
TEST_F(GsMotion, PackedFilesEvaluateLikeTheirPaddedTwins)
{
    GsgtFile f = datagen::gsgt_sample();
    GsgtTrack q2{0, 2, 0, datagen::gsgt_u16_keys({0, 0, 0, 16384, 0, 8000, 0, 14000}), {}};
    GsgtTrack q30{0, 30, 0, datagen::gsgt_u16_keys({0x1234, 0x5678, 0x2345, 0x6789}),
                  datagen::gsgt_u16_keys({0xF000, 0xF000, 0xF000, 0, 0x8000, 0x8000, 0x8000, 0x8000})};
    GsgtTrack four{0, 7, 6 | 1u << 16, datagen::gsgt_float_keys({1, 2, 3, 4, 5, 6, 7, 8}), {}};
    f.motions[0].node_names.push_back("more");
    f.motions[0].nodes.push_back({q2, q30});
    f.motions[0].node_names.push_back("four");
    f.motions[0].nodes.push_back({four});
    // A second motion: its parts, groups and names lie past the first's.
    datagen::GsgtMotion run = datagen::gsgt_sample().motions[0];
    run.name = "run";
    run.tables = {{0, 3, 7, 11}, {2, 9}};
    run.nodes = {{GsgtTrack{0, 6, 1, datagen::gsgt_float_keys({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), {}}},
                 {GsgtTrack{1, 12, 5, datagen::gsgt_u16_keys({0x3C00, 0x4200}), {}}, q2}};
    run.nodes[1][1].table = 1;
    f.motions.push_back(run);
    const uint32_t nodes[2] = {4, 2};
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        f.big_endian = big;
        f.packed = false;
        f.name = "padded";
        Prepared padded(datagen::gsgt_file(f));
        f.packed = true;
        f.name = "packed";
        const Bytes packed_bytes = datagen::gsgt_file(f);
        Prepared packed(packed_bytes);
        ASSERT_TRUE(padded.ok && packed.ok) << log_.text();
        // Every table at an odd offset; the key-frame tables at odd and even ones.
        for (size_t field = 0x34; field <= 0x6C; field += 8)
            EXPECT_EQ(word_in(packed_bytes, field, big) % 2, 1u) << "table at " << field;
        const uint32_t tables = word_in(packed_bytes, 0x3C, big);
        EXPECT_EQ(word_in(packed_bytes, tables, big) % 2, big ? 1u : 0u);
        EXPECT_EQ(word_in(packed_bytes, tables + 4, big) % 2, 1u);
        EXPECT_EQ(word_in(packed_bytes, word_in(packed_bytes, 0x64, big) + 4, big) % 2, 1u);  // first track's keys
        for (uint32_t i = 0; i < 2; ++i) {
            cgs_motion* a = cgs_motion::create(padded.header(), i);
            cgs_motion* b = cgs_motion::create(packed.header(), i);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->data.names, b->data.names);  // the same node names: one shared list
            for (uint32_t node = 0; node < nodes[i]; ++node)
                for (float t = 0; t <= 12; t += 0.5f) {
                    const cgs_motion::pose_t x = eval(a, node, t), y = eval(b, node, t);
                    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "motion " << i << " node " << node << " at " << t;
                }
            cgs_motion::release(a);
            cgs_motion::release(b);
        }
        // The first key-frame table moved to one byte into the key-frame data: taken as it
        // lies in a little-endian file, refused in a big-endian one.
        Bytes moved = packed_bytes;
        const uint32_t frames = word_in(moved, 0x44, big), first = word_in(moved, tables, big);
        std::memmove(&moved[frames + 1], &moved[first], 2 * 2 + 4);  // the table {0, 10}
        const uint32_t at = big ? __builtin_bswap32(frames + 1) : frames + 1;
        std::memcpy(&moved[tables], &at, 4);
        Prepared shifted(moved);
        EXPECT_EQ(shifted.ok, !big);
    }
    // Format-7 keys moved off their 16-byte boundary are refused.
    f.big_endian = false;
    Bytes bad = datagen::gsgt_file(f);
    const uint32_t tracks = word(bad, 0x64);
    const uint32_t last = tracks + 16 * 6 + 4;  // the format-7 track, the seventh
    ASSERT_EQ(word(bad, last + 4), 7u);
    const uint32_t moved = word(bad, last) - 4;
    std::memcpy(&bad[last], &moved, 4);
    Prepared refused(bad);
    EXPECT_FALSE(refused.ok);
}

TEST_F(GsMotion, UncachedEvaluationKeepsToItsLocalArrays)
{
    // 1100 key-frame tables; the node's channel uses table 1050.
    GsgtFile f = one_node({GsgtTrack{1050, 4, 5, datagen::gsgt_float_keys({1, 2}), {}},
                           GsgtTrack{3, 4, 5 | 1u << 16, datagen::gsgt_float_keys({1, 2}), {}}});
    f.motions[0].tables.assign(1100, {0, 10});
    Prepared p(datagen::gsgt_file(f));
    ASSERT_TRUE(p.ok);
    cgs_motion* m = cgs_motion::create(p.header(), 0);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(log_.text().find("keyframe over flow"), std::string::npos);
    EXPECT_NE(log_.text().find("key frame num = 1100"), std::string::npos);
    const cgs_motion::pose_t pose = eval(m, 0, 5);
    EXPECT_EQ(pose.scalars[0], 0.0f);  // its table is past the local cursors: not evaluated
    EXPECT_EQ(pose.scalars[1], 1.5f);
    EXPECT_EQ(pose.kind_mask, 0x20u);
    cgs_motion::release(m);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
