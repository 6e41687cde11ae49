// Push draw: the context's triangle and line batches, their flushes and the layouts of every
// push form.
#include <gtest/gtest.h>

#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_push_draw.h"
#include "tests/sdk/gs_context_fixture.h"
#include "tests/support/region_access.h"

namespace {

using pd = qel::cgs_push_draw;
// Vertices are pushed into the context's triangle and line batches, and the tests check what waits
// in staging memory and what reaches the recording device. A begin opens a batch under a key and
// counts nesting, pushes expand their input into plain triangles or lines, and the last end draws
// the rest. A changed key, a push that no longer fits or a different matrix draws the pending
// vertices earlier. Both batches share one pool, which the fixture puts in place of the context's
// own, and each vertex carries its number so that staging contents read as lists of ids.
constexpr uint32_t kStride = 16;
// The key packs vertex shader 10, pixel shader 3 and the stride; the first test finds the two
// shader ids in the context after the draw.
constexpr uint64_t kKey = qel::gs::push_draw_key(10, 3, kStride);
constexpr uint64_t kLineKey = qel::gs::push_draw_key(10, 10, kStride);

class GsPushDraw : public gs_test::ContextFixture {
protected:
    // The base fixture runs first because the context must exist before its pool can be swapped.
    void SetUp() override
    {
        ContextFixture::SetUp();
        // A pool made for push draw: 64 KiB of vertices and its two staging areas.
        saved_ = ctx_.up_pool;
        pool_ = static_cast<qel::cgs_up_pool*>(qel::gs::alloc(sizeof(qel::cgs_up_pool)));
        // 0x10000 bytes at 16 bytes a vertex give the batch capacity of 4096 that the tests count
        // on.
        ASSERT_EQ(qel::cgs_up_pool::initialize(pool_, 0x10000, 0x4000, 1), S_OK);
        ctx_.up_pool = pool_;
        // Vertex i carries i in its first float.
        for (uint32_t i = 0; i < 6000; ++i) vertices_.insert(vertices_.end(), {float(i), 0.0f, 0.0f, 1.0f});
    }
    // Undoes the setup in reverse. The context gets its own pool back before this one is
    // destroyed, so the base teardown never meets a freed pool. Destroying releases what the pool
    // holds; its memory came from the library's allocator and goes back there separately.
    void TearDown() override
    {
        ctx_.up_pool = saved_;
        qel::cgs_up_pool::destroy(pool_);
        qel::gs::free(pool_);
        ContextFixture::TearDown();
    }
    // Asks for the number of draws first, then copies that many. The record keeps growing until it
    // is cleared, so a test sees its earlier draws as well.
    std::vector<KP_D3D11_DRAW> draws()
    {
        std::vector<KP_D3D11_DRAW> d(kp_d3d11_draws(context_, nullptr, 0));
        d.resize(kp_d3d11_draws(context_, d.data(), UINT(d.size())));
        return d;
    }
    // The vertex ids waiting in a batch's staging area.
    std::vector<int> staged(const qel::gs::push_batch_t& b, const void* start)
    {
        std::vector<int> ids;
        const auto* f = static_cast<const float*>(start);
        // The batch counts vertices while the pointer steps in floats: a stride of 16 is four
        // floats, so vertex 3 starts at f[12].
        for (uint32_t i = 0; i < b.count; ++i) ids.push_back(int(f[i * kStride / 4]));
        return ids;
    }
    // Triangles are staged in the first half of the pool's shadow memory and lines in the second,
    // which lets both batches be open at once.
    std::vector<int> triangles() { return staged(ctx_.push_triangles, pool_->shadow); }
    std::vector<int> lines() { return staged(ctx_.push_lines, pool_->shadow_half); }
    const float* v() { return vertices_.data(); }

    // Owned by the fixture; the saved pool below belongs to the context and is only kept for
    // putting back.
    qel::cgs_up_pool* pool_ = nullptr;
    qel::cgs_up_pool* saved_ = nullptr;
    // 6000 vertices of four floats, more than a batch holds, so even the push of 5000 has real
    // memory to read from.
    std::vector<float> vertices_;
};

TEST_F(GsPushDraw, NestedUsersOfOneKeyShareOneDraw)
{
    pd::begin_triangles(&ctx_, kKey);
    EXPECT_EQ(ctx_.push_triangles.capacity, 4096u);
    pd::push_triangles(&ctx_, v(), 30);
    pd::begin_triangles(&ctx_, kKey);
    pd::push_triangles(&ctx_, v(), 60);
    EXPECT_EQ(ctx_.push_triangles.nesting, 2);
    // The inner end lowers the nesting from 2 to 1 and draws nothing. The outer one draws the 30
    // and 60 vertices as a single call of 90 and then clears key and count.
    pd::end_triangles(&ctx_);
    EXPECT_TRUE(draws().empty());
    pd::end_triangles(&ctx_);
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 90u);
    EXPECT_EQ(d[0].topology, 4u);
    EXPECT_EQ(d[0].strides[0], kStride);
    EXPECT_EQ(ctx_.vs_id, 10u);
    EXPECT_EQ(ctx_.ps_id, 3u);
    EXPECT_EQ(ctx_.push_triangles.key, 0u);
    EXPECT_EQ(ctx_.push_triangles.count, 0u);
}

TEST_F(GsPushDraw, KeyChangeFlushesAndCapacityFlushesFirst)
{
    pd::begin_lines(&ctx_, kLineKey);
    pd::push_lines(&ctx_, v(), 10);
    // A different vertex shader cannot share the pending draw, so the 10 vertices go out under the
    // old key at once. The nesting still rises to 2, and two ends are needed although the first
    // key is gone.
    pd::begin_lines(&ctx_, qel::gs::push_draw_key(11, 10, kStride));
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 10u);
    EXPECT_EQ(d[0].topology, 2u);
    EXPECT_EQ(ctx_.push_lines.nesting, 2);
    pd::push_lines(&ctx_, v(), 4);
    pd::end_lines(&ctx_);
    EXPECT_EQ(draws().size(), 1u);
    pd::end_lines(&ctx_);
    d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].count, 4u);
    EXPECT_EQ(ctx_.vs_id, 11u);

    // 4096 vertices fit: 4000 and then 200 draw the 4000 before taking the 200.
    kp_d3d11_clear_record(context_);
    pd::begin_lines(&ctx_, kLineKey);
    pd::push_lines(&ctx_, v(), 4000);
    EXPECT_TRUE(draws().empty());
    // 4000 + 200 exceeds 4096. The flush comes before the copy, so a push that fits in an empty
    // batch is not split over two draws.
    pd::push_lines(&ctx_, v(), 200);
    d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 4000u);
    EXPECT_EQ(ctx_.push_lines.count, 200u);
    pd::end_lines(&ctx_);
    EXPECT_EQ(draws().back().count, 200u);

    // More than a whole batch: reported, and only what fits is kept.
    log_.clear();
    pd::begin_lines(&ctx_, kLineKey);
    // Flushing cannot help when one push is larger than the whole batch. The rest is cut off at
    // 4096, which is even and so ends on a complete line.
    pd::push_lines(&ctx_, v(), 5000);
    EXPECT_NE(log_.text().find("qel_gs_push_draw(93): (ASSERT)"), std::string::npos);
    EXPECT_EQ(ctx_.push_lines.count, 4096u);
    pd::end_lines(&ctx_);
    EXPECT_EQ(draws().back().count, 4096u);
}

TEST_F(GsPushDraw, LayoutsOfEveryForm)
{
    const uint16_t idx[] = {3, 1, 4, 0, 2, 5};
    // Both batches stay open for the whole table. The cases add far fewer than 4096 vertices
    // together, so no flush resets a count between two of them.
    pd::begin_triangles(&ctx_, kKey);
    pd::begin_lines(&ctx_, kLineKey);
    // The generic lambdas capture nothing and so convert to the plain function pointer; forms
    // without indices ignore the last argument.
    struct Case {
        const char* name;
        void (*push)(qel::cgs_device_context*, const float*, const uint16_t*);
        bool lines;
        // Ids the push must append. A quad 0-3 becomes 0 1 2 and 2 3 0. In a strip every second
        // triangle has its last two vertices swapped, 1 3 2 instead of 1 2 3, which keeps the
        // winding the same. Incomplete primitives at the end are dropped, and an index past the
        // vertices drops its whole triangle: with 5 vertices, 0 2 5 disappears.
        std::vector<int> expected;
    } cases[] = {
        {"quad", [](auto* c, auto* v, auto*) { pd::push_quads(c, v, 4); }, false, {0, 1, 2, 2, 3, 0}},
        {"quads and a rest", [](auto* c, auto* v, auto*) { pd::push_quads(c, v, 6); }, false, {0, 1, 2, 2, 3, 0}},
        {"quad indexed", [](auto* c, auto* v, auto* i) { pd::push_quads_indexed(c, v, 6, i, 4); }, false, {3, 1, 4, 4, 0, 3}},
        {"triangle strip", [](auto* c, auto* v, auto*) { pd::push_triangle_strip(c, v, 5); }, false,
         {0, 1, 2, 1, 3, 2, 2, 3, 4}},
        {"triangle strip indexed", [](auto* c, auto* v, auto* i) { pd::push_triangle_strip_indexed(c, v, 6, i, 4); },
         false, {3, 1, 4, 1, 0, 4}},
        {"short triangle strip", [](auto* c, auto* v, auto*) { pd::push_triangle_strip(c, v, 2); }, false, {}},
        {"triangles indexed", [](auto* c, auto* v, auto* i) { pd::push_triangles_indexed(c, v, 6, i, 6); }, false,
         {3, 1, 4, 0, 2, 5}},
        {"an index past the vertices", [](auto* c, auto* v, auto* i) { pd::push_triangles_indexed(c, v, 5, i, 6); },
         false, {3, 1, 4}},
        {"triangles and a rest", [](auto* c, auto* v, auto*) { pd::push_triangles(c, v, 4); }, false, {0, 1, 2}},
        {"line strip", [](auto* c, auto* v, auto*) { pd::push_line_strip(c, v, 4); }, true, {0, 1, 1, 2, 2, 3}},
        {"line strip indexed", [](auto* c, auto* v, auto* i) { pd::push_line_strip_indexed(c, v, 6, i, 3); }, true,
         {3, 1, 1, 4}},
        {"short line strip", [](auto* c, auto* v, auto*) { pd::push_line_strip(c, v, 1); }, true, {}},
        {"lines indexed", [](auto* c, auto* v, auto* i) { pd::push_lines_indexed(c, v, 6, i, 4); }, true, {3, 1, 4, 0}},
        {"lines", [](auto* c, auto* v, auto*) { pd::push_lines(c, v, 3); }, true, {0, 1}},
    };
    for (const Case& c : cases) {
        qel::gs::push_batch_t& b = c.lines ? ctx_.push_lines : ctx_.push_triangles;
        // Earlier cases are still in the batch, so only the ids behind this count belong to the
        // current push.
        const uint32_t before = b.count;
        c.push(&ctx_, v(), idx);
        const std::vector<int> all = c.lines ? lines() : triangles();
        EXPECT_EQ(std::vector<int>(all.begin() + before, all.end()), c.expected) << c.name;
    }
    pd::end_triangles(&ctx_);
    pd::end_lines(&ctx_);
    EXPECT_EQ(draws().size(), 2u);
}

TEST_F(GsPushDraw, EmptyEndsDrawNothingAndBadKeysOpenNothing)
{
    // Kept for comparison: a batch closed without vertices must not bind its shaders or topology
    // either, and the device must see no call at all.
    const uint16_t vs = ctx_.vs_id;
    const uint32_t topology = ctx_.topology;
    pd::begin_triangles(&ctx_, kKey);
    pd::end_triangles(&ctx_);
    EXPECT_TRUE(draws().empty());
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(ctx_.vs_id, vs);
    EXPECT_EQ(ctx_.topology, topology);
    EXPECT_EQ(ctx_.push_triangles.key, 0u);

    // A stride of 0 is refused; pushes to a closed batch and surplus ends do nothing.
    log_.clear();
    pd::begin_lines(&ctx_, qel::gs::push_draw_key(10, 10, 0));
    EXPECT_NE(log_.text().find("qel_gs_push_draw(52): (ASSERT)"), std::string::npos);
    // The refused begin does not raise the nesting, so the push and the end below meet a closed
    // batch. The end must leave the count at 0 and not take it to -1.
    EXPECT_EQ(ctx_.push_lines.nesting, 0);
    pd::push_lines(&ctx_, v(), 2);
    pd::end_lines(&ctx_);
    EXPECT_EQ(ctx_.push_lines.nesting, 0);
    EXPECT_TRUE(draws().empty());
}

TEST_F(GsPushDraw, MatrixGoesToTheWorldAndTheMatrixTable)
{
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = float(i + 1);
    pd::set_matrix(&ctx_, m);
    qel::gs::uniform_record_t* r = ctx_.uniforms;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(0, std::memcmp(r->world, m, sizeof m));
    // The shift binds tighter than the mask, so this takes the 20-bit field at bit 44 as an index
    // into the uniform data.
    const float* rows = r->data[qel::gs::kBlockMatrixTable >> 44 & 0xFFFFF];
    // The world copy keeps the order given, while the table holds the transpose without its last
    // row: the first row takes m[0], m[4], m[8] and m[12], giving 1 5 9 13, and 4 8 12 16 is left
    // out.
    const float expected[12] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(rows[i], expected[i]) << i;
    EXPECT_TRUE(qel::gs::uniform_pending(r, 10));
}

// Lines and triangles pushed before a different matrix are drawn before it takes over, under the
// matrix they were pushed with; the batches stay open for what follows.
TEST_F(GsPushDraw, ANewMatrixDrawsWhatWasPushedUnderTheOldOne)
{
    float old_matrix[16] = {}, new_matrix[16] = {};
    for (int i = 0; i < 16; ++i) {
        old_matrix[i] = float(i);
        new_matrix[i] = float(100 + i);
    }
    pd::set_matrix(&ctx_, old_matrix);
    pd::begin_lines(&ctx_, kLineKey);
    pd::begin_triangles(&ctx_, kKey);
    pd::push_lines(&ctx_, v(), 4);
    pd::push_triangles(&ctx_, v(), 3);
    ASSERT_TRUE(draws().empty());
    // Triangles are flushed before lines although the lines were pushed first; the different
    // counts, 3 and 4, tell the draws apart.
    pd::set_matrix(&ctx_, new_matrix);
    auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].count, 3u);  // the triangles, then the lines
    EXPECT_EQ(d[0].topology, 4u);
    EXPECT_EQ(d[1].count, 4u);
    EXPECT_EQ(d[1].topology, 2u);
    EXPECT_EQ(ctx_.push_lines.count, 0u);
    // The key survives this flush, unlike the one at the last end, so the next push needs no new
    // begin.
    EXPECT_EQ(ctx_.push_lines.key, kLineKey);
    EXPECT_EQ(0, std::memcmp(ctx_.uniforms->world, new_matrix, sizeof new_matrix));
    pd::push_lines(&ctx_, v(), 2);
    pd::end_lines(&ctx_);
    // Nothing was pushed to the triangles since the flush, so this end adds no draw and the total
    // stays at 3.
    pd::end_triangles(&ctx_);
    d = draws();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[2].count, 2u);
    // The same matrix again keeps what is pending; a new one with nothing pending draws nothing.
    pd::begin_lines(&ctx_, kLineKey);
    pd::push_lines(&ctx_, v(), 2);
    // An equal matrix must not split the batch. The end that follows makes the fourth draw, and
    // the final change of matrix finds nothing pending and adds none.
    pd::set_matrix(&ctx_, new_matrix);
    EXPECT_EQ(ctx_.push_lines.count, 2u);
    pd::end_lines(&ctx_);
    pd::set_matrix(&ctx_, old_matrix);
    EXPECT_EQ(draws().size(), 4u);
}

using GsPushDrawDeathTest = GsPushDraw;

// The triangle half of the shadow pair ends in a red zone: a write running on past it, toward
// the line half, is reported.
TEST_F(GsPushDrawDeathTest, AnOverrunFromOneShadowHalfIntoTheOtherIsReported)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    // In this style gtest starts the test program again for each death check, so the fixture's
    // setup runs anew in the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* first = static_cast<uint8_t*>(pool_->shadow);
    auto* second = static_cast<uint8_t*>(pool_->shadow_half);
    // The last byte of the triangle half and the first of the line half must be writable. These
    // two writes show that the deaths below come from the gap between the halves and not from the
    // staging memory being poisoned as a whole.
    checked_write_byte(first + pool_->vertex_size - 1);
    checked_write_byte(second);
    EXPECT_DEATH(checked_write_byte(first + pool_->vertex_size), kPoisonedWrite);
    // The red zone also reaches up to the line half, so a write running backwards out of it is
    // caught.
    EXPECT_DEATH(checked_write_byte(second - 1), kPoisonedWrite);
}

}  // namespace
