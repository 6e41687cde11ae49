// The sprite draw lists and the steps of a draw: filing, the vertex pool, corners, texture
// coordinates, resolution correction, blending and the shader switches; and what the untextured
// kinds give the device.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "arcade/src/aet/debug_sprite.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/aet/aet_systems.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/texture.h"
#include "port/gl/ktgl.h"
#include "tests/render/render_pass_fixture.h"
#include "tests/support/region_access.h"

namespace {

constexpr float kPi = 3.14159265f;

TEXTURE make_texture(int16_t width, int16_t height, uint32_t target = GL_TEXTURE_2D)
{
    TEXTURE t{};
    t.ref_count = 1;
    t.width = width;
    t.height = height;
    t.gl_name = 17;
    t.target = target;
    return t;
}

// The sprite manager of a test, emptied and on layer 0, made by the test when there was none.
struct SprMgrScope {
    void open()
    {
        owns = get_spr_mgr() == nullptr;
        if (owns) spr_mgr_create();
        spr_clear_all();
        spr_set_draw_layer(0);
    }
    void close()
    {
        spr_clear_all();
        if (owns) spr_mgr_destroy();
    }
    bool owns = false;
};

class SpriteDrawTest : public ::testing::Test {
protected:
    void SetUp() override { sprites_.open(); }
    void TearDown() override { sprites_.close(); }
    static SprMgr& mgr() { return *get_spr_mgr(); }
    // The screen-mode table converts between modes (1 to 13 scales by 1.5).
    static bool has_screen()
    {
        float s[2];
        screen_mode_scale(s, 13, 1);
        return s[0] != 1.0f;
    }
    SprMgrScope sprites_;
};

TEST_F(SpriteDrawTest, RecordsAreFiledByLayerPriorityAndPutOrder)
{
    SprArgs a;
    a.priority = 31;
    a.color = 1;
    SprArgs* first = spr_put(a);
    a.color = 2;
    SprArgs* second = spr_put(a);
    a.priority = 0;
    a.color = 3;
    SprArgs* low = spr_put(a);
    ASSERT_TRUE(first && second && low);
    EXPECT_NE(first, &a) << "stored by value";
    EXPECT_EQ(mgr().list(0, 31), (std::vector<SprArgs*>{first, second}));
    EXPECT_EQ(mgr().list(0, 0), std::vector<SprArgs*>{low});

    // The default layer is read at the put; a later change does not move the record.
    spr_set_draw_layer(2);
    SprArgs d;
    SprArgs* defaulted = spr_put(d);
    spr_set_draw_layer(0);
    EXPECT_EQ(mgr().list(2, 7), std::vector<SprArgs*>{defaulted});
    // An explicit layer ignores the default; the offset is added.
    spr_set_draw_layer(3);
    SprArgs e;
    e.layer = 0;
    e.layer_offset = 2;
    SprArgs* offset = spr_put(e);
    spr_set_draw_layer(0);
    EXPECT_EQ(mgr().list(2, 7), (std::vector<SprArgs*>{defaulted, offset}));

    // Flushing layer 0 draws and empties its lists only; the drawn records took shader 47.
    spr_flush_layer(0);
    EXPECT_TRUE(mgr().list(0, 31).empty());
    EXPECT_EQ(first->shader, 47);
    EXPECT_EQ(defaulted->shader, 0);
    EXPECT_EQ(mgr().list(2, 7).size(), 2u);
    spr_flush_layer(7);  // no such layer: nothing happens
    spr_clear_all();
    EXPECT_TRUE(mgr().list(2, 7).empty());
}

// The records of a frame after a clear take the place of the last frame's: each is the new
// record only (size and rectangle from its own texture or none), and the records already put
// keep their addresses and contents while many more are put.
TEST_F(SpriteDrawTest, AFramesRecordsAfterAClearCarryNothingOfTheLastFrame)
{
    TEXTURE t = make_texture(64, 32);
    SprArgs textured;
    textured.kind = SPR_KIND_QUAD;
    textured.texture = &t;
    textured.color = 5;
    for (int i = 0; i < 3; ++i) ASSERT_NE(spr_put(textured), nullptr);
    spr_clear_all();
    SprArgs plain;
    plain.kind = SPR_KIND_QUAD;
    SprArgs* first = spr_put(plain);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->texture, nullptr);
    EXPECT_EQ(first->color, 0xFFFFFFFFu);
    EXPECT_EQ(first->state, 0u);
    EXPECT_EQ(first->size[0], 0.0f);
    EXPECT_EQ(first->tex_rect[2], 0.0f);
    std::vector<SprArgs*> put{first};
    for (int i = 1; i < 300; ++i) {
        textured.color = uint32_t(i);
        put.push_back(spr_put(textured));
    }
    EXPECT_EQ(mgr().list(0, 7), put);
    EXPECT_EQ(first->texture, nullptr);
    for (int i = 1; i < 300; ++i) {
        EXPECT_EQ(put[size_t(i)]->color, uint32_t(i));
        EXPECT_EQ(put[size_t(i)]->size[0], 64.0f);
    }
}

TEST_F(SpriteDrawTest, LayersAndPrioritiesOutsideTheirRangesAreNotStored)
{
    struct Case {
        int32_t layer, offset, priority;
    };
    for (const Case& c : {Case{5, 0, 7}, Case{3, 2, 7}, Case{0, -1, 7}, Case{0, 0, 32}, Case{0, 0, -1}}) {
        SprArgs r;
        r.layer = c.layer;
        r.layer_offset = c.offset;
        r.priority = c.priority;
        EXPECT_EQ(spr_put(r), nullptr) << c.layer << "+" << c.offset << " priority " << c.priority;
    }
}

TEST_F(SpriteDrawTest, ACallersTextureGivesSizeAndRectangleUnlessSet)
{
    TEXTURE t = make_texture(64, 32);
    SprArgs r;
    r.kind = SPR_KIND_QUAD;
    r.texture = &t;
    SprArgs* plain = spr_put(r);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->size[0], 64.0f);
    EXPECT_EQ(plain->size[1], 32.0f);
    EXPECT_EQ(plain->tex_rect[2], 64.0f);
    r.set_size(10.0f, 20.0f);
    r.set_tex_rect(1.0f, 2.0f, 3.0f, 4.0f);
    r.set_size(99.0f, 99.0f);  // set already: no change
    SprArgs* kept = spr_put(r);
    EXPECT_EQ(kept->size[0], 10.0f);
    EXPECT_EQ(kept->tex_rect[0], 1.0f);
    EXPECT_EQ(kept->tex_rect[3], 4.0f);
}

TEST_F(SpriteDrawTest, TheVertexPoolTakesExactly32768VerticesAFrame)
{
    std::vector<SprArgs::Quad> quads(kSprVertexPoolSize - 1, SprArgs::Quad{1.0f, 2.0f, 0.0f, 0.0f, 0.0f, {}});
    SprArgs big;
    big.position[0] = 10.0f;
    big.scale[1] = 3.0f;
    big.set_vertices(quads.data(), quads.size());
    ASSERT_NE(big.vertices, nullptr);
    EXPECT_EQ(big.vertices[5].x, 11.0f) << "placed once by position and scale";
    EXPECT_EQ(big.vertices[5].y, 6.0f);
    EXPECT_EQ(big.position[0], 0.0f);
    EXPECT_EQ(big.scale[1], 1.0f);

    SprArgs last;
    last.set_vertices(quads.data(), 1);
    EXPECT_NE(last.vertices, nullptr) << "the 32768th vertex fits";
    SprArgs over;
    over.position[0] = 5.0f;
    over.set_vertices(quads.data(), 1);
    EXPECT_EQ(over.vertices, nullptr);
    EXPECT_EQ(over.vertex_count, 0u);
    EXPECT_EQ(over.position[0], 5.0f) << "a refused list changes nothing";
    spr_clear_all();
    over.set_vertices(quads.data(), 1);
    EXPECT_NE(over.vertices, nullptr) << "the clear empties the pool";
}

using SpriteDrawDeathTest = SpriteDrawTest;

// In a child each: a byte written past the entries a list took from the frame's vertex pool,
// and a list's entries read after the pool was emptied.
TEST_F(SpriteDrawDeathTest, PastAListsVerticesAndAfterTheClearTheSanitizerReports)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SprArgs::Quad quads[2] = {{1.0f, 2.0f, 0.0f, 0.0f, 0.0f, {}}, {3.0f, 4.0f, 0.0f, 0.0f, 0.0f, {}}};
    spr_clear_all();
    SprArgs r;
    r.set_vertices(quads, 2);
    ASSERT_NE(r.vertices, nullptr);
    auto* end = reinterpret_cast<uint8_t*>(r.vertices + 2);
    EXPECT_EQ(checked_read_byte(end - 1), quads[1].color[3]);
    EXPECT_DEATH(checked_write_byte(end), kPoisonedWrite);
    spr_clear_all();
    EXPECT_DEATH(checked_read_byte(r.vertices), kPoisonedRead);
}

TEST_F(SpriteDrawTest, PutNormalisesTheTextureCoordinatesOfAVertexList)
{
    TEXTURE t = make_texture(64, 32);
    TEXTURE rect = make_texture(64, 32, GL_TEXTURE_RECTANGLE_ARB);
    const SprArgs::Quad q{0.0f, 0.0f, 0.0f, 16.0f, 8.0f, {}};
    SprArgs r;
    r.texture = &t;
    r.set_vertices(&q, 1);
    SprArgs* s = spr_put(r);
    EXPECT_FLOAT_EQ(s->vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(s->vertices[0].v, 0.75f);
    r.reset();
    r.texture = &rect;
    r.set_vertices(&q, 1);
    s = spr_put(r);
    EXPECT_FLOAT_EQ(s->vertices[0].u, 16.0f);
    EXPECT_FLOAT_EQ(s->vertices[0].v, 24.0f);
}

void expect_corner(const float c[3], float x, float y, const char* what)
{
    EXPECT_NEAR(c[0], x, 1e-3f) << what;
    EXPECT_NEAR(c[1], y, 1e-3f) << what;
}

TEST_F(SpriteDrawTest, CornersFromAnchorRotationScaleSkewAndNoTransform)
{
    float c[4][3];
    SprArgs r;
    r.set_size(100.0f, 50.0f);
    r.position[0] = 10.0f;
    r.position[1] = 20.0f;
    r.flags = SPR_ANCHOR_C;
    r.rotation[2] = kPi / 2;
    r.scale[0] = 2.0f;
    SprArgs::calcVertex(&r, c, nullptr);
    EXPECT_EQ(r.anchor[0], 50.0f);
    expect_corner(c[0], 35.0f, -80.0f, "top-left");
    expect_corner(c[2], -15.0f, 120.0f, "bottom-right");

    // TL and BR together: BR is applied last and wins.
    SprArgs both;
    both.set_size(30.0f, 40.0f);
    both.flags = SPR_ANCHOR_TL | SPR_ANCHOR_BR;
    SprArgs::calcVertex(&both, c, nullptr);
    EXPECT_EQ(both.anchor[0], 30.0f);
    EXPECT_EQ(both.anchor[1], 40.0f);
    expect_corner(c[0], -30.0f, -40.0f, "anchored at the bottom-right");

    // Both flips negate both scales and leave rotation z as it was.
    SprArgs flip;
    flip.set_size(10.0f, 10.0f);
    flip.rotation[2] = 0.5f;
    flip.flags = SPR_FLIP_X | SPR_FLIP_Y;
    SprArgs::calcVertex(&flip, c, nullptr);
    EXPECT_EQ(flip.scale[0], -1.0f);
    EXPECT_EQ(flip.scale[1], -1.0f);
    EXPECT_EQ(flip.rotation[2], 0.5f);
    SprArgs one;
    one.set_size(10.0f, 10.0f);
    one.flags = SPR_FLIP_X;
    SprArgs::calcVertex(&one, c, nullptr);
    expect_corner(c[2], -10.0f, 10.0f, "mirrored");

    // A skew in x moves the top edge right and the bottom edge left by tan(skew) h / 2.
    SprArgs skew;
    skew.set_size(100.0f, 50.0f);
    skew.skew[0] = std::atan(0.2f);
    SprArgs::calcVertex(&skew, c, nullptr);
    expect_corner(c[0], 5.0f, 0.0f, "skewed top-left");
    expect_corner(c[1], -5.0f, 50.0f, "skewed bottom-left");

    // Without transform only the local matrix, scale and position count.
    SprArgs plain;
    plain.set_size(10.0f, 20.0f);
    plain.position[0] = 100.0f;
    plain.scale[0] = 3.0f;
    plain.rotation[2] = 1.0f;
    plain.flags = SPR_NO_TRANSFORM | SPR_ANCHOR_C | SPR_FLIP_X;
    plain.matrix.m[3] = 1.0f;  // one pixel right before everything else
    SprArgs::calcVertex(&plain, c, nullptr);
    expect_corner(c[0], 103.0f, 0.0f, "no transform");
    expect_corner(c[2], 133.0f, 20.0f, "no transform");
    EXPECT_EQ(plain.anchor[0], 0.0f);
    EXPECT_EQ(plain.scale[0], 3.0f);
}

TEST_F(SpriteDrawTest, TextureCoordinatesOfAChainOfThree)
{
    TEXTURE base = make_texture(64, 32);
    TEXTURE mask = make_texture(32, 32);
    TEXTURE rect = make_texture(64, 32, GL_TEXTURE_RECTANGLE_ARB);
    SprArgs r, m, bare, x;
    r.texture = &base;
    r.set_size(16.0f, 8.0f);
    r.set_tex_rect(8.0f, 4.0f, 16.0f, 8.0f);
    m.texture = &mask;
    m.set_size(16.0f, 8.0f);
    m.set_tex_rect(0.0f, 0.0f, 32.0f, 32.0f);
    m.scale[0] = 2.0f;  // the mask spans twice the quad's width
    x = m;
    r.link(&m);
    r.link(&bare);  // no texture: skipped
    r.link(&x);
    EXPECT_EQ(m.kind, SPR_KIND_LINKED);
    float c[4][3];
    SprArgs::calcVertex(&r, c, nullptr);
    SprArgs::TexCoord t[4];
    ASSERT_EQ(SprArgs::calcTexture(&r, t, c), 3);
    EXPECT_EQ(t[0].texture, &base);
    EXPECT_FLOAT_EQ(t[0].uv[0][0], 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(t[0].uv[0][1], 28.0f / 32.0f);
    EXPECT_FLOAT_EQ(t[0].uv[2][0], 24.0f / 64.0f);
    EXPECT_FLOAT_EQ(t[0].uv[2][1], 20.0f / 32.0f);
    EXPECT_EQ(t[1].texture, &mask);
    EXPECT_FLOAT_EQ(t[1].uv[2][0], 8.0f / 32.0f) << "the quad's corner is half way across the mask";
    EXPECT_FLOAT_EQ(t[1].uv[2][1], 24.0f / 32.0f);
    EXPECT_EQ(t[2].texture, &mask);

    // A rectangle texture keeps pixels for every entry.
    r.texture = &rect;
    ASSERT_EQ(SprArgs::calcTexture(&r, t, c), 3);
    EXPECT_FLOAT_EQ(t[0].uv[2][0], 24.0f);
    EXPECT_FLOAT_EQ(t[0].uv[2][1], 20.0f);
    EXPECT_FLOAT_EQ(t[1].uv[2][0], 8.0f);
}

TEST_F(SpriteDrawTest, AChainDrawsAsOneQuadWithAShaderSwitchPerTexture)
{
    TEXTURE a = make_texture(8, 8);
    TEXTURE b = make_texture(8, 8);
    TEXTURE c = make_texture(8, 8);
    SprArgs r;
    r.texture = &a;
    SprArgs* base = spr_put(r);
    r.texture = &b;
    SprArgs* second = spr_put(r);
    r.texture = &c;
    SprArgs* third = spr_put(r);
    base->link(second);
    base->link(third);
    r.texture = &a;
    SprArgs* single = spr_put(r);
    spr_flush_layer(0);
    EXPECT_EQ(base->shader, 47);
    EXPECT_EQ(second->shader, 0) << "a linked record draws nothing by itself";
    EXPECT_EQ(single->shader, 47);
    EXPECT_EQ(shader_params[8], 1) << "the last draw, a single texture";
    EXPECT_EQ(shader_params[7], 1);

    spr_clear_all();
    r.texture = &a;
    base = spr_put(r);
    r.texture = &b;
    second = spr_put(r);
    r.texture = &c;
    third = spr_put(r);
    base->link(second);
    base->link(third);
    spr_flush_layer(0);
    EXPECT_EQ(shader_params[8], 3);
    EXPECT_EQ(shader_params[7], 0);

    spr_clear_all();
    SprArgs none;
    none.kind = SPR_KIND_QUAD;
    spr_put(none);
    spr_flush_layer(0);
    EXPECT_EQ(shader_params[8], 0);
}

TEST_F(SpriteDrawTest, BlendTable)
{
    const uint32_t expected[][4] = {
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_ONE},
        {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE},
        {GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE},
        {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},
    };
    for (int32_t mode = -1; mode <= 5; ++mode) {
        uint32_t f[4];
        spr_blend_factors(mode, f);
        const uint32_t* want = expected[mode >= 0 && mode <= 4 ? mode : 0];
        for (int i = 0; i < 4; ++i) EXPECT_EQ(f[i], want[i]) << "mode " << mode << " factor " << i;
    }
}

TEST_F(SpriteDrawTest, LineAndRectangleFunctions)
{
    SprArgs* line = spr_put_line(10.0f, 20.0f, 110.0f, 20.0f, 9, 7, 0xFFFFFFFFu, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->kind, SPR_KIND_LINE);
    EXPECT_EQ(line->resolution_mode, 9);
    EXPECT_EQ(line->size_resolution_mode, 9);
    EXPECT_EQ(line->color, 0xFFFFFFFFu);
    EXPECT_EQ(line->flags, SPR_NO_TRANSFORM);
    EXPECT_EQ(mgr().list(0, 7), std::vector<SprArgs*>{line});
    float c[4][3];
    SprArgs::calcVertex(line, c, nullptr);
    expect_corner(c[0], 10.0f, 20.0f, "line start");
    expect_corner(c[2], 110.0f, 20.0f, "line end: 100 pixels to the right");

    spr_put_rect(0.0f, 0.0f, 5.0f, 5.0f, 15, 29, 0xFF00FF00u, 1);
    ASSERT_EQ(mgr().list(1, 29).size(), 1u);
    EXPECT_EQ(mgr().list(1, 29)[0]->kind, SPR_KIND_LINE);
    EXPECT_EQ(spr_put_rect_frame(0, 0, 4, 4, 9, 3, 0, 0)->kind, SPR_KIND_FRAME);
    EXPECT_EQ(spr_put_rect_fill(0, 0, 4, 4, 9, 3, 0, 0)->kind, SPR_KIND_QUAD);
    const float box[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const uint8_t rgba[4] = {0x11, 0x22, 0x33, 0x44};
    SprArgs* b = spr_put_box(box, 9, 3, rgba, 0);
    EXPECT_EQ(b->color, 0x44112233u);
    EXPECT_EQ(b->size[1], 4.0f);

    spr_put_letterbox();
    ASSERT_EQ(mgr().list(0, 7).size(), 3u);
    EXPECT_EQ(mgr().list(0, 7)[2]->position[1], 704.0f);
    EXPECT_EQ(mgr().list(0, 7)[2]->color, 0xFF000000u);

    // Five points of a line list: two lines, the odd vertex ignored.
    const float points[] = {0, 0, 1, 1, 2, 2, 3, 3};
    spr_put_lines(points, 2, 9, 5, 0xFFFFFFFFu, 0);
    ASSERT_EQ(mgr().list(0, 5).size(), 1u);
    EXPECT_EQ(mgr().list(0, 5)[0]->kind, SPR_KIND_LINES);
    EXPECT_EQ(mgr().list(0, 5)[0]->vertex_count, 4u);
    SprArgs five;
    five.kind = SPR_KIND_LINES;
    const SprArgs::Quad q[5] = {};
    five.set_vertices(q, 5);
    ASSERT_NE(spr_put(five), nullptr);
    spr_flush_layer(0);
    EXPECT_TRUE(mgr().list(0, 5).empty());
}

TEST_F(SpriteDrawTest, ResolutionCorrectionConvertsPositionAndScaleOnce)
{
    int32_t* game = get_screen_mode_id();
    const int32_t saved = *game;
    *game = 13;
    SprArgs none;
    none.resolution_mode = 15;
    none.size_resolution_mode = 15;
    none.position[0] = 512.0f;
    none.scale[0] = 2.0f;
    SprArgs::correctResolution(&none);
    EXPECT_EQ(none.position[0], 512.0f);
    EXPECT_EQ(none.scale[0], 2.0f);

    SprArgs same;
    same.resolution_mode = 13;
    same.size_resolution_mode = 13;
    same.position[0] = 17.0f;
    SprArgs::correctResolution(&same);
    EXPECT_EQ(same.position[0], 17.0f);
    EXPECT_EQ(same.scale[1], 1.0f);
    if (!has_screen()) {
        *game = saved;
        GTEST_SKIP() << "no screen-mode table";
    }
    SprArgs from3;
    from3.resolution_mode = 3;
    from3.size_resolution_mode = 1;
    from3.position[0] = 512.0f;
    from3.position[1] = 384.0f;
    SprArgs::correctResolution(&from3);
    EXPECT_FLOAT_EQ(from3.position[0], 640.0f);
    EXPECT_FLOAT_EQ(from3.position[1], 336.0f);
    float s[2];
    screen_mode_scale(s, 13, 1);
    EXPECT_FLOAT_EQ(from3.scale[0], s[0]);
    *game = saved;
}

// The sprite manager flushing into a GL context with a device, as the render passes do.
class SpriteDeviceTest : public render_test::RenderPassFixture {
protected:
    void SetUp() override
    {
        RenderPassFixture::SetUp();
        sprites_.open();
    }
    void TearDown() override
    {
        sprites_.close();
        RenderPassFixture::TearDown();
    }
    SprMgrScope sprites_;
};

// Each untextured kind is one draw per shape, from the corners alone, in the record's colour
// (a constant on the colour slot); a plain sprite without a texture (a print font whose sprite
// is not loaded) goes through the draw and gives the device nothing.
TEST_F(SpriteDeviceTest, UntexturedKindsDrawInTheirColourAndATexturelessSpriteDrawsNothing)
{
    SprArgs* fill = spr_put_rect_fill(10.0f, 20.0f, 50.0f, 60.0f, 15, 7, 0x80FF0000u, 0);
    spr_put_rect_frame(10.0f, 20.0f, 50.0f, 60.0f, 15, 7, 0xFFFFFFFFu, 0);
    spr_put_line(10.0f, 20.0f, 50.0f, 60.0f, 15, 7, 0xFFFFFFFFu, 0);
    const float points[] = {0, 0, 1, 1, 2, 2, 3, 3};
    spr_put_lines(points, 2, 15, 7, 0xFFFFFFFFu, 0);
    const SprArgs::Quad glyph[4] = {};
    SprArgs bare;
    bare.id = -1;
    bare.set_vertices(glyph, 4);
    SprArgs* textureless = spr_put(bare);
    ASSERT_TRUE(fill && textureless);
    kp_d3d11_clear_record(context_);
    spr_flush_layer(0);

    struct Want {
        UINT kind, count, topology;
    };
    // The quad through the quad index buffer, the frame's loop as a triangle list, then a line,
    // then a line per pair.
    const Want want[] = {{2, 6, 4}, {1, 4, 4}, {1, 2, 2}, {1, 2, 2}, {1, 2, 2}};
    const auto d = draws();
    ASSERT_EQ(d.size(), std::size(want));
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].kind, want[i].kind) << "draw " << i;
        EXPECT_EQ(d[i].count, want[i].count) << "draw " << i;
        EXPECT_EQ(UINT(d[i].topology), want[i].topology) << "draw " << i;
    }
    EXPECT_EQ(textureless->shader, 47) << "drawn, as a record of no kind that draws";

    const KP_D3D11_DRAW& quad = d[0];
    EXPECT_EQ(quad.index_buffer, quad_ib());
    ASSERT_NE(quad.vertex_buffers[0], nullptr);
    EXPECT_EQ(quad.strides[0], 12u);
    EXPECT_EQ(read_floats(quad.vertex_buffers[0], quad.offsets[0], 12),
              (std::vector<float>{10, 20, 0, 10, 60, 0, 50, 60, 0, 50, 20, 0}));
    ASSERT_NE(quad.vertex_buffers[3], nullptr);
    EXPECT_EQ(quad.strides[3], 0u);
    const std::vector<float> colour = read_floats(quad.vertex_buffers[3], quad.offsets[3], 4);
    ASSERT_EQ(colour.size(), 4u);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);
    EXPECT_FLOAT_EQ(colour[3], 128.0f / 255.0f);
}

}  // namespace
