// The motion clip writer: whole-range clips that load back as packs by their own path with the
// source's tables and keys, cut clips that play the source's poses, boundary keys of the
// quaternion encodings, and the clips it refuses to write.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "gs/qel_gs_gmt.h"
#include "gs/qel_gs_motion.h"
#include "gs/qel_gs_state.h"
#include "sl/qel_sl_relative_ptr.h"
#include "tests/sdk/gs_file_block.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tests/support/default_library.h"
#include "tools/datagen/gsgt_writer.h"

namespace {

using datagen::Bytes;
using datagen::GsgtFile;
using datagen::GsgtTrack;
using qel::cgs_gmt_header;
using qel::cgs_motion;

// A motion file prepared in its block.
struct Prepared : gs_test::FileBlock<qel::cgs_gmt_header> {
    explicit Prepared(const Bytes& bytes) : FileBlock(bytes), ok(prepare()) {}
    bool ok;
};

class GsGmtClip : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = std::make_unique<DefaultLibraryUp>(16);
        ASSERT_TRUE(library_->ok);
        qel::gs::detach();
        qel::gs::attach(nullptr);
        char pattern[] = "/tmp/kovra_clip_XXXXXX";
        dir_ = mkdtemp(pattern);
        dir_ += "/";
    }
    void TearDown() override
    {
        EXPECT_EQ(qel::gs::current_state()->loader_trees[3], 0u);
        qel::gs::detach();
        library_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    static Bytes read(const std::string& path)
    {
        Bytes out;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return out;
        for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(uint8_t(c));
        std::fclose(f);
        return out;
    }
    static cgs_motion::pose_t eval(const cgs_motion* m, uint32_t node, float time)
    {
        cgs_motion::pose_t pose{};
        cgs_motion::eval_node_at(m, &pose, node, time, 0x7F);
        return pose;
    }
    // Tracks of float values and quaternions over keys at 0, 10 and 20 (and a second table);
    // each rotation format on a node of its own, as rotations share one slot of the pose.
    static GsgtFile source()
    {
        GsgtFile f;
        datagen::GsgtMotion m;
        m.name = "src";
        m.tables = {{0, 10, 20}, {0, 4, 8, 12, 16, 20}};
        m.node_names = {"root", "arm", "hand"};
        const float r = std::sqrt(0.5f);
        GsgtTrack slerp9{0, 9, 0, datagen::gsgt_float_keys({0, 0, 0, 0, r, 0, 0.6f, 0, 0}), {}};
        GsgtTrack vec{0, 6, 1, datagen::gsgt_float_keys({0, 1, 2, 10, 11, 12, -5, 0, 5}), {}};
        GsgtTrack scalar{1, 4, 5, datagen::gsgt_float_keys({0, 1, 4, 9, 16, 25}), {}};
        GsgtTrack q3{0, 3, 0, {}, {}};
        GsgtTrack q30{0, 30, 0, {}, datagen::gsgt_u16_keys({0xC000, 0xC000, 0xC000, 0, 0x8000, 0x8000, 0x8000, 0x8000})};
        const float qs[3][4] = {{0, 0, 0, 1}, {0, r, 0, r}, {0.6f, 0, 0, 0.8f}};
        for (const auto& q : qs) {
            const uint32_t k3 = qel::gs::gmt_encode_quat32(q);
            const float off[4] = {-0.5f, -0.5f, -0.5f, 0}, ext[4] = {1, 1, 1, 1};
            const uint32_t k30 = qel::gs::gmt_encode_quat_range(q, off, ext);
            for (int b = 0; b < 4; ++b) {
                q3.keys.push_back(uint8_t(k3 >> (8 * b)));
                q30.keys.push_back(uint8_t(k30 >> (8 * b)));
            }
        }
        m.nodes = {{slerp9, vec}, {scalar, q3}, {q30}};
        f.motions = {m};
        return f;
    }
    std::string dir_;
    std::unique_ptr<DefaultLibraryUp> library_;
    sdk_test::LogCapture log_;
};

TEST_F(GsGmtClip, TheWholeRangeLoadsByItsOwnPathWithTheSourceKeys)
{
    Prepared src(datagen::gsgt_file(source()));
    ASSERT_TRUE(src.ok);
    const std::string path = dir_ + "whole.gsgt";
    ASSERT_EQ(src.header()->create_gmt_file(path.c_str(), 0, 0, 21), 0);
    const Bytes file = read(path);
    EXPECT_EQ(file.size() % 2048, 0u);
    uint32_t content;
    std::memcpy(&content, &file[0x0C], 4);
    EXPECT_LE(content, file.size());
    EXPECT_GT(content + 2048, file.size());
    EXPECT_EQ(file[4], 33);

    log_.clear();
    qel::cgs_motion_pack* pack = nullptr;
    ASSERT_EQ(qel::gs::motion_pack_create(&pack, path.c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(log_.text().find("qel_gs_motion_pack(160)"), std::string::npos) << log_.text();
    // Tables and keys byte for byte.
    cgs_motion* a = cgs_motion::create(src.header(), 0);
    const cgs_motion* b = pack->motions[0];
    ASSERT_TRUE(a && b);
    for (uint32_t t = 0; t < 2; ++t) {
        const uint16_t* x = a->tables()[t];
        const uint16_t* y = b->tables()[t];
        EXPECT_EQ(std::vector<uint16_t>(x, x + x[0] + 2), std::vector<uint16_t>(y, y + y[0] + 2));
    }
    for (uint32_t n = 0; n < 3; ++n)
        for (uint32_t c = 0; c < a->data.nodes[n]->count; ++c) {
            const auto& ca = a->data.nodes[n]->channels[c];
            const auto& cb = b->data.nodes[n]->channels[c];
            EXPECT_EQ(ca.descriptor, cb.descriptor);
            const uint32_t bytes = cgs_motion::get_key_size((ca.descriptor >> 8) & 31) * a->tables()[ca.table][0];
            EXPECT_EQ(std::memcmp(qel::sl::relative_ptr_get(&ca.keys), qel::sl::relative_ptr_get(&cb.keys), bytes), 0);
        }
    cgs_motion::release(a);
    // A pack of a packed twin of the source (every table at an odd offset) names its motion
    // alike: one shared name list.
    GsgtFile f = source();
    f.packed = true;
    Prepared twin(datagen::gsgt_file(f));
    qel::cgs_motion_pack* twin_pack = qel::gs::motion_pack_create_from_gmt(twin.header(), twin.size);
    ASSERT_NE(twin_pack, nullptr);
    EXPECT_EQ(twin_pack->names, pack->names);
    EXPECT_EQ(qel::gs::motion_pack_release(twin_pack), 0);
    EXPECT_EQ(qel::gs::motion_pack_release(pack), 0);
}

TEST_F(GsGmtClip, ACutClipPlaysTheSourcePoses)
{
    Prepared src(datagen::gsgt_file(source()));
    ASSERT_TRUE(src.ok);
    // The writer interpolates format 30 boundary keys normalised-linearly, as the evaluator
    // does in mode 0 (format 9 stays spherical and format 3 normalised-linear in both).
    cgs_motion::set_interpolation_mode(0);
    struct Range {
        uint32_t s, e;
    };
    auto gap = [](const float* x, const float* y) {
        float d = 0;
        for (int i = 0; i < 4; ++i) d = std::max(d, std::fabs(x[i] - y[i]));
        return d;
    };
    // Packed twins of the source (every table at an odd offset), in both byte orders.
    std::vector<std::unique_ptr<Prepared>> twins;
    for (const bool big : {false, true}) {
        GsgtFile f = source();
        f.packed = true;
        f.big_endian = big;
        twins.push_back(std::make_unique<Prepared>(datagen::gsgt_file(f)));
        ASSERT_TRUE(twins.back()->ok);
    }
    for (const Range range : {Range{3, 15}, Range{4, 16}, Range{1, 3}, Range{0, 21}}) {
        const std::string path = dir_ + "clip.gsgt";
        ASSERT_EQ(src.header()->create_gmt_file(path.c_str(), 0, range.s, range.e), 0);
        const Bytes bytes = read(path);
        // The twins cut the same clip byte for byte.
        for (const auto& twin : twins) {
            ASSERT_EQ(twin->header()->create_gmt_file(path.c_str(), 0, range.s, range.e), 0);
            EXPECT_EQ(read(path), bytes) << range.s;
        }
        Prepared clip(bytes);
        ASSERT_TRUE(clip.ok) << range.s;
        cgs_motion* a = cgs_motion::create(src.header(), 0);
        cgs_motion* b = cgs_motion::create(clip.header(), 0);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->data.frames, range.e - range.s);
        for (uint32_t t = 0; t <= range.e - range.s; ++t)
            for (uint32_t n = 0; n < 3; ++n) {
                const uint32_t f = range.s + t;
                const cgs_motion::pose_t x = eval(a, n, float(f)), y = eval(b, n, float(t));
                const std::string at = "clip " + std::to_string(range.s) + " node " + std::to_string(n) + " t " +
                                       std::to_string(t);
                EXPECT_EQ(x.kind_mask, y.kind_mask) << at;
                for (int i = 0; i < 3; ++i) EXPECT_NEAR(x.vector[i], y.vector[i], 1e-5f) << at;
                EXPECT_NEAR(x.scalars[0], y.scalars[0], 1e-5f) << at;
                // Rotations: spherical ones (node 0) within 1e-5 everywhere; a kept key exactly;
                // the re-encoded boundary keys of the 10-bit formats within a step.
                const bool boundary = t == 0 || t == range.e - range.s;
                const bool key = f % 10 == 0 && !boundary;
                if (n == 0 || key) {
                    EXPECT_LE(gap(x.rotation, y.rotation), n == 0 ? 1e-5f : 1e-6f) << at;
                } else if (boundary) {
                    EXPECT_LE(gap(x.rotation, y.rotation), 2e-3f) << at;
                } else {
                    // Between keys a normalised-linear segment of the cut interval runs along
                    // the source's arc at its own pace (its ends are those of the shorter
                    // interval), so the clip's rotation is a pose the source takes somewhere in
                    // the same key interval, within a step.
                    const uint32_t lo = f / 10 * 10;
                    float nearest = 1;
                    for (uint32_t k = 0; k <= 1280; ++k) {
                        const cgs_motion::pose_t z = eval(a, n, float(lo) + float(k) / 128);
                        nearest = std::min(nearest, gap(z.rotation, y.rotation));
                    }
                    EXPECT_LE(nearest, 2e-3f) << at;
                }
            }
        cgs_motion::release(a);
        cgs_motion::release(b);
    }
    cgs_motion::set_interpolation_mode(1);
}

TEST_F(GsGmtClip, BoundaryTablesAndRefusedClips)
{
    Prepared src(datagen::gsgt_file(source()));
    ASSERT_TRUE(src.ok);
    // Exactly on keys: kept without interpolation; inside one interval: two interpolated keys.
    const std::string path = dir_ + "edges.gsgt";
    ASSERT_EQ(src.header()->create_gmt_file(path.c_str(), 0, 10, 20), 0);
    Prepared on(read(path));
    ASSERT_TRUE(on.ok);
    const auto* t0 = on.header()->table<const uint16_t>(on.header()->table<const int32_t>(on.header()->tables)[0]);
    EXPECT_EQ((std::vector<uint16_t>(t0, t0 + 4)), (std::vector<uint16_t>{2, 0, 10, 0xFFFF}));
    ASSERT_EQ(src.header()->create_gmt_file(path.c_str(), 0, 12, 14), 0);
    Prepared inside(read(path));
    t0 = inside.header()->table<const uint16_t>(inside.header()->table<const int32_t>(inside.header()->tables)[0]);
    EXPECT_EQ((std::vector<uint16_t>(t0, t0 + 4)), (std::vector<uint16_t>{2, 0, 2, 0xFFFF}));
    // The format 30 track keeps its range header in front of its keys.
    const auto* tracks = inside.header()->table<const qel::gs_gmt_track_t>(inside.header()->tracks);
    const auto* header = inside.header()->table<const uint16_t>(tracks[4].keys);
    EXPECT_EQ(header[0], 0xC000);
    EXPECT_EQ(header[7], 0x8000);

    // Format 3 keys store the first component lowest, format 30 highest.
    const float q[4] = {0.6f, 0, 0, 0.8f};
    const uint32_t k3 = qel::gs::gmt_encode_quat32(q);
    EXPECT_EQ(k3 & 3, 3u);
    EXPECT_EQ((k3 >> 2) & 0x3FF, uint32_t(std::nearbyint((0.6f + 0.87555277f) * 584.20239f)));
    const float off[4] = {0, 0, 0, 0}, ext[4] = {1, 1, 1, 1};
    const float p[4] = {0.36f, 0.48f, 0, 0.8f};
    const uint32_t k30 = qel::gs::gmt_encode_quat_range(p, off, ext);
    const uint32_t first = (k30 & 3) == 0 ? 1 : 0;
    EXPECT_EQ(k30 >> 22, uint32_t(std::nearbyint(p[first] * 1024)));
    float ranged[4];
    qel::gs::gmt_decode_quat_range(ranged, k30, off, ext);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ranged[i], p[i], 2e-3f);
    float back[4];
    qel::gs::gmt_decode_quat32(back, k3);
    EXPECT_NEAR(back[0], 0.6f, 2e-3f);

    // A track the clip cannot carry (Hermite keys) is written without keys; the clip loads.
    GsgtFile hermite;
    datagen::GsgtMotion hm;
    hm.tables = {{0, 10}};
    hm.node_names = {"n"};
    hm.nodes = {{GsgtTrack{0, 8, 5, datagen::gsgt_float_keys(std::vector<float>(10, 1)), {}},
                 GsgtTrack{0, 4, 5 | 1u << 16, datagen::gsgt_float_keys({0, 10}), {}}}};
    hermite.motions = {hm};
    Prepared h(datagen::gsgt_file(hermite));
    ASSERT_TRUE(h.ok);
    ASSERT_EQ(h.header()->create_gmt_file(path.c_str(), 0, 2, 6), 0);
    Prepared hclip(read(path));
    ASSERT_TRUE(hclip.ok);
    const auto* ht = hclip.header()->table<const qel::gs_gmt_track_t>(hclip.header()->tracks);
    EXPECT_EQ(ht[0].keys, 0);
    EXPECT_NE(ht[1].keys, 0);

    // Refused: an index or range outside the motion, a path that cannot be created.
    log_.clear();
    EXPECT_EQ(src.header()->create_gmt_file(path.c_str(), 1, 0, 5), E_FAIL);
    EXPECT_EQ(src.header()->create_gmt_file(path.c_str(), 0, 5, 5), E_FAIL);
    EXPECT_EQ(src.header()->create_gmt_file(path.c_str(), 0, 5, 40), E_FAIL);
    EXPECT_NE(log_.text().find("qel_gs_gmt(1331): (ASSERT)"), std::string::npos);
    EXPECT_NE(log_.text().find("qel_gs_gmt(1335): (ASSERT)"), std::string::npos);
    EXPECT_EQ(src.header()->create_gmt_file((dir_ + "no/such/dir/x.gsgt").c_str(), 0, 0, 5), E_FAIL);
    EXPECT_NE(log_.text().find("not written"), std::string::npos);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED

// Key bytes, range header and unit of a written clip by kind and format; the kinds and formats
// the table has no row for break at their lines and count 0 bytes with unit 1.
TEST(GsGmtKeyLayout, BytesHeaderAndUnitByKindAndFormat)
{
    struct Row {
        uint32_t kind, format, bytes, header, unit;
        int line;  // 0: no break
    } const rows[] = {
        {0, 1, 12, 0, 4, 0},        {0, 2, 8, 0, 2, 0},         {0, 3, 4, 0, 4, 0},
        {0, 10, 8, 0, 2, 0},        {0, 30, 4, 16, 4, 0},       {0, 31, 4, 16, 4, 0},
        {0, 5, 0, 0, 1, 0},         {1, 6, 12, 0, 4, 0},        {1, 14, 6, 0, 2, 0},
        {1, 4, 0, 0, 1, 0},         {0x10001, 4, 4, 0, 4, 0},   {0x40001, 12, 2, 0, 2, 0},
        {0x20001, 6, 0, 0, 1, 0},   {4, 9, 4, 0, 2, 0},         {0x30004, 0, 4, 0, 2, 0},
        {0x10000, 17, 8, 0, 4, 0},  {0x20000, 21, 4, 0, 2, 0},  {0x30000, 25, 4, 0, 2, 0},
        {0x30000, 28, 0, 0, 1, 0},  {5, 4, 4, 0, 4, 0},         {0x10006, 12, 2, 0, 2, 0},
        {6, 29, 1, 0, 1, 0},        {5, 3, 0, 0, 1, 390},       {7, 4, 0, 0, 1, 484},
    };
    sdk_test::LogCapture log;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << r.kind << std::dec << ", format " << r.format);
        log.clear();
        EXPECT_EQ(qel::cgs_gmt_header::get_key_size(r.kind, r.format), r.bytes);
        EXPECT_EQ(qel::cgs_gmt_header::get_track_header_size(r.kind, r.format), r.header);
        EXPECT_EQ(qel::cgs_gmt_header::get_key_unit(r.kind, r.format), r.unit);
        const std::string text = log.text();
        if (r.line == 0) {
            EXPECT_EQ(text.find("DEBUG_BREAK"), std::string::npos) << text;
        } else {
            const std::string at = "qel_gs_gmt(" + std::to_string(r.line) + "): (DEBUG_BREAK)";
            const std::string unit_at = "qel_gs_gmt(" + std::to_string(r.line == 390 ? 1070 : 1166) + "): (DEBUG_BREAK)";
            EXPECT_NE(text.find(at), std::string::npos) << text;
            EXPECT_NE(text.find(unit_at), std::string::npos) << text;
        }
    }
}
