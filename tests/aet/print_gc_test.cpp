// The text print context: glyph quads of one line, spacing, wrapping, clipping, alignment,
// line feeds and measuring, read back from the sprite records it puts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_systems.h"
#include "arcade/src/aet/font_map.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "platform/kovra_platform.h"

#include "tests/aet/text_fixture.h"

namespace {

class PrintGCTest : public TextFixture {
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        printed();
    }
    void TearDown() override
    {
        TextFixture::TearDown();
    }
    static const std::vector<SprArgs*>& puts(int32_t priority = 7) { return get_spr_mgr()->list(0, priority); }
    // The x range and y range a record's vertices cover.
    static void extent(const SprArgs* r, float* x0, float* x1, float* y0, float* y1)
    {
        *x0 = *y0 = 1e9f;
        *x1 = *y1 = -1e9f;
        for (uint64_t i = 0; i < r->vertex_count; ++i) {
            *x0 = std::min(*x0, r->vertices[i].x);
            *x1 = std::max(*x1, r->vertices[i].x);
            *y0 = std::min(*y0, r->vertices[i].y);
            *y1 = std::max(*y1, r->vertices[i].y);
        }
    }
};

TEST_F(PrintGCTest, AScaledFontWithoutCellGapsSamplesHalfATexelInside)
{
    app::PrintGCFont small(0, 20.0f, 32.0f);
    EXPECT_TRUE(small.needsTexelInset());
    app::PrintGCFont pitched(1, 64.0f, 64.0f);
    EXPECT_FALSE(pitched.needsTexelInset()) << "cell pitch 33 leaves a gap";
    EXPECT_FALSE(app::PrintGCFont(0).needsTexelInset()) << "not scaled";

    app::PrintGC gc;
    gc.font = &small;
    gc.cursor_x = gc.line_x = 100.0f;
    gc.cursor_y = gc.line_y = 50.0f;
    gc.printf_flags(0, "A");
    ASSERT_EQ(puts().size(), 1u);
    const SprArgs* r = puts()[0];
    ASSERT_EQ(r->vertex_count, 4u);
    // 'A' is cell (1, 4) of the 10 x 16 grid; top-left, top-right, bottom-right, bottom-left.
    const SprArgs::Quad* q = r->vertices;
    EXPECT_FLOAT_EQ(q[0].u, 10.5f);
    EXPECT_FLOAT_EQ(q[0].v, 64.5f);
    EXPECT_FLOAT_EQ(q[2].u, 19.5f);
    EXPECT_FLOAT_EQ(q[2].v, 79.5f);
    EXPECT_FLOAT_EQ(q[0].x, 100.0f);
    EXPECT_FLOAT_EQ(q[1].x, 120.0f);
    EXPECT_FLOAT_EQ(q[2].y, 82.0f);
    EXPECT_FLOAT_EQ(q[3].x, 100.0f);
    EXPECT_EQ(q[0].color[3], 255);
    EXPECT_EQ(gc.cursor_x, 100.0f) << "without an alignment bit the cursor stays";
}

TEST_F(PrintGCTest, CharacterSpacingLiesBetweenTwoHalfWidthGlyphs)
{
    app::PrintGCFont font(1, 64.0f, 64.0f);  // scale 2
    font.character_spacing = 3.0f;
    app::PrintGC gc;
    gc.font = &font;
    float w = 0.0f, h = 0.0f;
    gc.measureString("AB", 2, 0.0f, &w, &h);
    EXPECT_FLOAT_EQ(w, 32.0f * 2.0f + 3.0f);
    EXPECT_FLOAT_EQ(h, 64.0f);
    gc.printf_flags(app::kPrintAdvance, "AB");
    EXPECT_FLOAT_EQ(gc.cursor_x, 67.0f);
    ASSERT_EQ(puts().size(), 1u);
    const SprArgs::Quad* q = puts()[0]->vertices;
    ASSERT_EQ(puts()[0]->vertex_count, 8u);
    EXPECT_FLOAT_EQ(q[1].x, 32.0f) << "half of the 32-texel cell, scaled by 2";
    EXPECT_FLOAT_EQ(q[4].x, 35.0f);
    EXPECT_FLOAT_EQ(q[5].x, 67.0f);
    EXPECT_FLOAT_EQ(q[4].u, 2.0f * 33.0f) << "'B' is column 2 of the 33-texel pitch";
}

struct WrapCase {
    const char* name;
    const char* text;
    uint32_t flags;
    float area_width;
    std::vector<float> line_starts;  // x of the first glyph of each drawn line, in order
    uint64_t glyphs;
    float height;
};

TEST_F(PrintGCTest, WrapsInsideThePrintArea)
{
    // Font 1 at its own size: 16 pixels a letter, 32 a line, line spacing 4.
    const WrapCase cases[] = {
        {"two words, the space stays on the first line", "abc def", 0x1800, 80.0f, {0.0f, 0.0f}, 7, 68.0f},
        {"a long word breaks before the first misfit", "abcdefg", 0x1800, 80.0f, {0.0f, 0.0f}, 7, 68.0f},
        {"a space that does not fit is dropped", "abcde fg", 0x1800, 80.0f, {0.0f, 0.0f}, 7, 68.0f},
        {"without 0x1000 any character breaks", "abc def", 0x800, 80.0f, {0.0f, 0.0f}, 7, 68.0f},
        {"a letter wider than the area goes alone", "ab", 0x1800, 10.0f, {0.0f, 0.0f}, 2, 68.0f},
        {"without 0x800 the rest is dropped", "abc def", 0, 80.0f, {0.0f}, 5, 32.0f},
    };
    for (const WrapCase& c : cases) {
        spr_clear_all();
        app::PrintGCFont font(1);
        font.line_spacing = 4.0f;
        app::PrintGC gc;
        gc.font = &font;
        gc.setPrintArea(0.0f, 0.0f, c.area_width, 100.0f, 9);
        float w = 0.0f, h = 0.0f;
        const std::u16string codes(c.text, c.text + std::char_traits<char>::length(c.text));
        gc.drawLine(c.flags | app::kPrintClip, codes.data(), codes.data() + codes.size(), &w, &h);
        EXPECT_FLOAT_EQ(h, c.height) << c.name;
        ASSERT_EQ(puts().size(), 1u) << c.name;
        const SprArgs* r = puts()[0];
        EXPECT_EQ(r->vertex_count, c.glyphs * 4) << c.name;
        std::vector<float> starts;
        for (uint64_t i = 0; i < r->vertex_count; i += 4)
            if (i == 0 || r->vertices[i].y != r->vertices[i - 4].y) starts.push_back(r->vertices[i].x);
        EXPECT_EQ(starts, c.line_starts) << c.name;
    }
    // The two words: the second line holds "def" at y 36.
    spr_clear_all();
    app::PrintGCFont font(1);
    font.line_spacing = 4.0f;
    app::PrintGC gc;
    gc.font = &font;
    gc.setPrintArea(0.0f, 0.0f, 80.0f, 100.0f, 9);
    gc.printf_flags(0x1800, "abc def");
    ASSERT_EQ(puts().size(), 1u);
    const SprArgs* r = puts()[0];
    ASSERT_EQ(r->vertex_count, 28u);
    EXPECT_FLOAT_EQ(r->vertices[12].x, 48.0f) << "the space glyph is drawn";
    EXPECT_FLOAT_EQ(r->vertices[16].y, 36.0f);
    EXPECT_FLOAT_EQ(r->vertices[16].u, 4.0f * 33.0f + 0.0f) << "'d' is 0x64: column 4";
}

TEST_F(PrintGCTest, MeasuringWrapsAtAnyCharacterAndAlwaysEnds)
{
    app::PrintGCFont font(1);
    font.line_spacing = 4.0f;
    app::PrintGC gc;
    gc.font = &font;
    struct Case {
        const char* text;
        float wrap;
        float width, height;
    } cases[] = {
        {"abc def", 80.0f, 80.0f, 68.0f},  // five characters, then two
        {"abc def", 0.0f, 112.0f, 32.0f},
        {"ab", 8.0f, 16.0f, 68.0f},  // narrower than one letter: one letter a line
        {"A\n", 0.0f, 16.0f, 32.0f},
        {"A\n\nB", 0.0f, 16.0f, 3 * 32.0f + 2 * 4.0f},
        {"", 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float w = -1.0f, h = -1.0f;
        gc.measureString(c.text, -1, c.wrap, &w, &h);
        EXPECT_FLOAT_EQ(w, c.width) << c.text << " wrapped at " << c.wrap;
        EXPECT_FLOAT_EQ(h, c.height) << c.text << " wrapped at " << c.wrap;
    }
}

TEST_F(PrintGCTest, ClippedLinesAreNotDrawnAndLineFeedsMoveTheCursor)
{
    app::PrintGCFont font(1);
    font.line_spacing = 4.0f;
    app::PrintGC gc;
    gc.font = &font;
    gc.setPrintArea(0.0f, 0.0f, 200.0f, 60.0f, 9);
    // Line 1 at y 0 fits; line 2 at y 36 would end at 68, below the area: not drawn, and its
    // line feed moves the cursor by the line spacing alone.
    gc.printf_flags(0, "A\nB\nC");
    ASSERT_EQ(puts().size(), 1u);
    EXPECT_FLOAT_EQ(gc.cursor_y, 40.0f);
    EXPECT_FLOAT_EQ(gc.cursor_x, 0.0f);
    float w = 0.0f, h = 0.0f;
    gc.measureString("B", 1, 0.0f, &w, &h);
    EXPECT_FLOAT_EQ(w, 16.0f) << "measuring does not clip";

    app::PrintGC free_gc;
    free_gc.font = &font;
    free_gc.printf_flags(0, "A\n");
    EXPECT_FLOAT_EQ(free_gc.cursor_y, 36.0f);
    EXPECT_FLOAT_EQ(free_gc.line_y, 36.0f);
}

TEST_F(PrintGCTest, AlignmentPlacesTheLine)
{
    app::PrintGCFont font(1, 50.0f, 32.0f);  // 25 pixels a letter
    app::PrintGC gc;
    gc.font = &font;
    gc.cursor_x = gc.line_x = 640.0f;
    gc.cursor_y = gc.line_y = 100.0f;
    gc.printf_flags(app::kPrintRight, "ABCD");
    gc.printf_flags(app::kPrintCentreCursor | app::kPrintMiddleCursor, "ABCD");
    ASSERT_EQ(puts().size(), 2u);
    float x0, x1, y0, y1;
    extent(puts()[0], &x0, &x1, &y0, &y1);
    EXPECT_FLOAT_EQ(x0, 540.0f);
    EXPECT_FLOAT_EQ(x1, 640.0f);
    EXPECT_FLOAT_EQ(gc.cursor_x, 640.0f);
    extent(puts()[1], &x0, &x1, &y0, &y1);
    EXPECT_FLOAT_EQ(x0, 590.0f);
    EXPECT_FLOAT_EQ(y0, 84.0f);
}

TEST_F(PrintGCTest, MalformedTextIsReportedAndDrawsNothing)
{
    app::PrintGC gc;
    gc.printString(0, "A\xFF", 2);
    EXPECT_NE(printed().find("can't print string !!:\n"), std::string::npos);
    float w = 1.0f, h = 1.0f;
    gc.measureString("\xFF" "x", 2, 0.0f, &w, &h);
    EXPECT_NE(printed().find("can't print string !!\n"), std::string::npos);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    EXPECT_TRUE(puts().empty());

    // The frame and the box of a context.
    const float rect[4] = {10.0f, 20.0f, 30.0f, 40.0f};
    gc.drawRect(rect, 9);
    gc.fillRect(rect, 9);
    ASSERT_EQ(puts().size(), 2u);
    EXPECT_EQ(puts()[0]->kind, SPR_KIND_FRAME);
    EXPECT_EQ(puts()[0]->color, 0xFFFFFFFFu);
    EXPECT_EQ(puts()[1]->kind, SPR_KIND_QUAD);
    EXPECT_EQ(puts()[1]->color, 0xFF808080u);
}

}  // namespace
