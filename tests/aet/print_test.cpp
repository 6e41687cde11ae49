// The global text printer: font 2's widths, colour codes, effect passes, line control, the
// page-layout fonts, rectangles and malformed text; and the debug text screen over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_systems.h"
#include "arcade/src/aet/debug_text.h"
#include "arcade/src/aet/font_map.h"
#include "arcade/src/aet/print.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/render/screen_mode.h"
#include "platform/kovra_platform.h"
#include "port/frame_timer.h"
#include "tools/datagen/font_writers.h"

#include <memory>

#include "tests/aet/text_fixture.h"

namespace {

class PrintTest : public TextFixture {
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        print_init();
        printed();
    }
    void TearDown() override
    {
        spr_clear_all();
        set_pause_mode(0);
        print_init();
        TextFixture::TearDown();
    }
    static const std::vector<SprArgs*>& puts(int32_t layer = 0) { return get_spr_mgr()->list(layer, 7); }
    static float cursor_x()
    {
        float x, y;
        print_get_pos(&x, &y);
        return x;
    }
    static float cursor_y()
    {
        float x, y;
        print_get_pos(&x, &y);
        return y;
    }
};

TEST_F(PrintTest, Font2AdvancesByItsWidthTableScaled)
{
    print_set_font(2);
    print_set_scale(2.0f, 1.0f);
    print_locate(100.0f, 0.0f, 9);
    EXPECT_EQ(print_string("i", 1), 1);
    EXPECT_FLOAT_EQ(cursor_x(), 114.0f) << "'i' advances 7 glyph pixels";
    print_string("m", 1);
    EXPECT_FLOAT_EQ(cursor_x(), 144.0f) << "'m' advances 15";
    ASSERT_EQ(puts().size(), 2u);
    // The bearing of 'i' (5) moves its quad left; the quad is the whole 16 x 24 cell.
    const SprArgs::Quad* q = puts()[0]->vertices;
    EXPECT_FLOAT_EQ(q[0].x, 90.0f);
    EXPECT_FLOAT_EQ(q[1].x, 122.0f);
    EXPECT_FLOAT_EQ(q[0].u, float(('i' % 16) * 16));
    EXPECT_FLOAT_EQ(q[0].v, float(('i' / 16) * 24));
}

TEST_F(PrintTest, FontChangesAndColourCodes)
{
    print_set_color(0x12345678u);
    print_set_font(3);
    EXPECT_EQ(print_get_color(), 0xFFFFFFFFu) << "a font change brings white back";
    print_set_font(63);
    print_set_font(-1);
    float w, h;
    print_get_cell_size(&w, &h);
    EXPECT_EQ(w, 16.0f) << "fonts outside 0 to 62 are ignored";

    print_set_font(1);
    print_set_color(0x80FFFFFFu);
    print_locate(0.0f, 0.0f, 9);
    print_string("A\x11" "B", 3);
    ASSERT_EQ(puts().size(), 1u);
    ASSERT_EQ(puts()[0]->vertex_count, 8u) << "one vertex list for the whole print";
    const uint8_t* white = puts()[0]->vertices[0].color;
    const uint8_t* red = puts()[0]->vertices[4].color;
    EXPECT_EQ(std::vector<int>(white, white + 4), (std::vector<int>{255, 255, 255, 0x80}));
    EXPECT_EQ(std::vector<int>(red, red + 4), (std::vector<int>{255, 0, 0, 0x80}));
    EXPECT_FLOAT_EQ(cursor_x(), 20.0f) << "a colour code takes no room";
}

TEST_F(PrintTest, EffectPassesLieUnderTheText)
{
    print_set_font(1);
    print_set_effects(kPrintOutline);
    print_locate(50.0f, 60.0f, 9);
    EXPECT_EQ(print_printf("%s", "A"), 1);
    ASSERT_EQ(puts().size(), 5u);
    const float expected[5][2] = {{52, 60}, {48, 60}, {50, 62}, {50, 58}, {50, 60}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(puts()[i]->vertices[0].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(puts()[i]->vertices[0].y, expected[i][1]) << i;
        EXPECT_EQ(puts()[i]->color, i < 4 ? 0xFF000000u : 0xFFFFFFFFu) << i;
    }
    EXPECT_FLOAT_EQ(cursor_x(), 60.0f) << "where the text alone leaves it";

    // A colour code is ignored inside a pass: the shadow keeps the shadow colour.
    spr_clear_all();
    print_set_effects(0);
    print_set_effects(kPrintShadow | kPrintPassBlendAdd);
    print_locate(0.0f, 0.0f, 9);
    print_printf("\x11" "A");
    ASSERT_EQ(puts().size(), 2u);
    EXPECT_EQ(puts()[0]->vertices[0].color[0], 0);
    EXPECT_EQ(puts()[0]->blend_mode, 2);
    EXPECT_EQ(puts()[1]->vertices[0].color[0], 255);
    EXPECT_EQ(puts()[1]->vertices[0].color[1], 0);
    EXPECT_EQ(puts()[1]->blend_mode, 0);
    EXPECT_EQ(print_get_effects(), kPrintShadow | kPrintPassBlendAdd);
}

TEST_F(PrintTest, LineControlCentresEveryLineAndLineFeedsReturnToTheLineStart)
{
    print_set_font(1);
    print_locate(640.0f, 100.0f, 9);
    print_string("\x02" "AB\nABCD", 8);
    ASSERT_EQ(puts().size(), 1u);
    const SprArgs* r = puts()[0];
    ASSERT_EQ(r->vertex_count, 24u);
    EXPECT_FLOAT_EQ(r->vertices[0].x, 630.0f);
    EXPECT_FLOAT_EQ(r->vertices[8].x, 620.0f);
    EXPECT_FLOAT_EQ(r->vertices[8].y, 116.0f);
    EXPECT_EQ(print_get_align(), 1) << "until the next locate";
    print_locate(0.0f, 0.0f, 9);
    EXPECT_EQ(print_get_align(), 0);

    // Right alignment with code 3.
    spr_clear_all();
    print_locate(300.0f, 0.0f, 9);
    print_string("\x03" "ABC", 4);
    ASSERT_EQ(puts().size(), 1u);
    EXPECT_FLOAT_EQ(puts()[0]->vertices[0].x, 270.0f);
    EXPECT_FLOAT_EQ(cursor_x(), 300.0f);
}

TEST_F(PrintTest, PageLayoutFontsPrintThroughAContext)
{
    print_set_font(57);  // 24 x 24 glyphs shown at 20 x 20
    print_set_color(0xFF00FF00u);
    print_locate(10.0f, 20.0f, 9);
    EXPECT_EQ(print_string("AB\nC", 4), 4);
    ASSERT_EQ(puts().size(), 2u) << "one sprite a line";
    const SprArgs* first = puts()[0];
    ASSERT_EQ(first->vertex_count, 8u);
    // Font-map font 1 at 20 x 20: half-width letters 10 pixels wide.
    EXPECT_FLOAT_EQ(first->vertices[0].x, 10.0f);
    EXPECT_FLOAT_EQ(first->vertices[5].x, 30.0f);
    EXPECT_EQ(first->vertices[0].color[1], 255);
    EXPECT_EQ(first->vertices[0].color[0], 0);
    EXPECT_FLOAT_EQ(cursor_x(), 10.0f) << "only line feeds move the cursor";
    EXPECT_FLOAT_EQ(cursor_y(), 40.0f);
}

TEST_F(PrintTest, RectanglesAndMalformedText)
{
    print_set_font(1);
    print_locate(5.0f, 5.0f, 9);
    float rect[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    print_get_rect("AB\nA", rect);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{0.0f, 0.0f, 20.0f, 32.0f}));
    EXPECT_FLOAT_EQ(cursor_x(), 5.0f);
    EXPECT_FLOAT_EQ(cursor_y(), 5.0f);

    print_get_rect("\xFF", rect);
    EXPECT_NE(printed().find("can't get print rectangle !!\n"), std::string::npos);
    EXPECT_EQ(rect[2], 20.0f) << "left as it was";
    EXPECT_EQ(print_string("A\xC3", 2), -1);
    EXPECT_NE(printed().find("can't print string !!\n"), std::string::npos);
    EXPECT_TRUE(puts().empty());
}

TEST_F(PrintTest, DebugTextPlacesCharactersInItsGrid)
{
    const DbgTextScreen& s = dbg_text_screen();
    auto at = [&](int c, int r) { return char(s.chars[c * kDbgTextRows + r]); };
    dbg_text_locate(5, 3);
    dbg_text_set_color(int32_t(0xFFFF0000u));
    EXPECT_EQ(dbg_text_printf("AB\nC"), 4);
    EXPECT_EQ(at(5, 3), 'A');
    EXPECT_EQ(at(6, 3), 'B');
    EXPECT_EQ(at(5, 4), 'C');
    EXPECT_EQ(s.colors[5 * kDbgTextRows + 4], 0xFFFF0000u);

    dbg_text_locate(175, 10);
    EXPECT_EQ(s.color, 0xFFFFFFFFu) << "locating brings white back";
    dbg_text_printf("XYZ\nW");
    EXPECT_EQ(at(175, 10), 'X');
    EXPECT_EQ(at(176, 10), 'Y');
    EXPECT_EQ(at(175, 11), 'W') << "the line feed after a dropped character returns to the line start";
    EXPECT_EQ(s.cursor_column, 176);

    // Negative positions count from the right and the bottom of the screen.
    const ScreenMode* screen = get_screen_mode();
    dbg_text_locate(-10, -1);
    EXPECT_EQ(s.cursor_column, -10 + screen->width / 10);
    EXPECT_EQ(s.cursor_row, -1 + screen->height / 16);
    print_init();
    EXPECT_EQ(at(5, 3), 0) << "print_init clears the grid";
    EXPECT_EQ(s.colors[5 * kDbgTextRows + 4], 0xFFFFFFFFu);
    // A clear of an untouched grid leaves it empty; a write after it is cleared by the next.
    dbg_text_clear();
    dbg_text_locate(7, 7);
    dbg_text_set_color(0x12345678);
    dbg_text_printf("Q");
    dbg_text_clear();
    EXPECT_EQ(at(7, 7), 0);
    EXPECT_EQ(s.colors[7 * kDbgTextRows + 7], 0xFFFFFFFFu);
}

TEST_F(PrintTest, DebugTextIsDrawnOnlyInThePauseModeAndClearedEveryFrame)
{
    dbg_text_locate(0, 0);
    dbg_text_printf("P");
    set_pause_mode(0);
    dbg_text_draw();
    EXPECT_TRUE(puts(4).empty());
    EXPECT_EQ(dbg_text_screen().chars[0], 0);

    set_pause_mode(1);
    spr_set_draw_layer(2);
    dbg_text_locate(0, 0);
    dbg_text_set_color(int32_t(0xFFFF0000u));
    dbg_text_printf("P");
    dbg_text_draw();
    ASSERT_EQ(puts(4).size(), 1u);
    EXPECT_FLOAT_EQ(puts(4)[0]->vertices[0].x, 0.4f);
    EXPECT_EQ(puts(4)[0]->color, 0xFFFF0000u);
    EXPECT_EQ(spr_get_draw_layer(), 2) << "the draw layer is restored";
    EXPECT_EQ(dbg_text_screen().chars[0], 0);
}

TEST_F(PrintTest, DebugTextClearAndDrawReachEveryWrittenCell)
{
    // Writes that widen a row on both sides, two rows in one print, a character past the right
    // edge of the grid and one row below the screen's bottom.
    const DbgTextScreen& s = dbg_text_screen();
    screen_mode_set(13);  // 1280 x 720: 128 columns and 45 rows of the 10 x 16 font are drawn
    set_pause_mode(1);
    dbg_text_locate(40, 2);
    dbg_text_printf("ab");
    dbg_text_locate(10, 2);
    dbg_text_printf("c");
    dbg_text_locate(60, 2);
    dbg_text_set_color(int32_t(0xFF00FF00u));
    dbg_text_printf("d\n\ne");
    dbg_text_locate(174, 7);
    dbg_text_printf("fgh\ni");
    dbg_text_locate(3, 79);
    dbg_text_printf("j");
    dbg_text_draw();

    const ScreenMode* screen = get_screen_mode();
    struct Cell {
        int32_t column, row;
        uint32_t color;
    };
    std::vector<Cell> expected;
    for (const Cell& c : {Cell{10, 2, 0xFFFFFFFFu}, Cell{40, 2, 0xFFFFFFFFu}, Cell{41, 2, 0xFFFFFFFFu},
                          Cell{60, 2, 0xFF00FF00u}, Cell{60, 4, 0xFF00FF00u}, Cell{174, 7, 0xFFFFFFFFu},
                          Cell{175, 7, 0xFFFFFFFFu}, Cell{176, 7, 0xFFFFFFFFu}, Cell{174, 8, 0xFFFFFFFFu},
                          Cell{3, 79, 0xFFFFFFFFu}})
        if (c.column * 10 <= screen->width && c.row * 16 <= screen->height) expected.push_back(c);
    ASSERT_EQ(expected.size(), 5u);
    ASSERT_EQ(puts(4).size(), expected.size()) << "one glyph per written cell on the screen";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(puts(4)[i]->vertices[0].x, float(expected[i].column * 10) + 0.4f) << i;
        EXPECT_FLOAT_EQ(puts(4)[i]->vertices[0].y, float(expected[i].row * 16)) << i;
        EXPECT_EQ(puts(4)[i]->color, expected[i].color) << i;
    }
    for (int32_t i = 0; i < kDbgTextColumns * kDbgTextRows; ++i) {
        ASSERT_EQ(s.chars[i], 0) << "cell " << i << " is cleared after the draw";
        ASSERT_EQ(s.colors[i], 0xFFFFFFFFu) << "cell " << i;
    }
}

}  // namespace

namespace {

TEST(CodeMap, CellsOfThePageLayouts)
{
    struct Case {
        int32_t layout;
        uint16_t font_code;
        bool found;
        PageCell cell;
    } cases[] = {
        {0, 0x41, true, {1, 2, 0}},       {0, 0xB1, true, {1, 1, 1}},       {0, 0x10, false, {}},
        {0, 0x8140, true, {0, 0, 2}},     {0, 0x8240, true, {0, 9, 2}},     {0, 0x889F, true, {0, 0, 4}},
        {0, 0x989F, true, {0, 0, 11}},    {0, 0xE040, true, {0, 0, 15}},    {0, 0xA000, false, {}},
        {1, 0x8240, true, {13, 11, 2}},   {1, 0x8440, true, {7, 3, 4}},
    };
    for (const Case& c : cases) {
        PageCell cell{9, 9, 9};
        EXPECT_EQ(print_page_cell(print_page_layout(c.layout), c.font_code, &cell), c.found) << std::hex << c.font_code;
        if (!c.found) continue;
        EXPECT_EQ(cell.column, c.cell.column) << std::hex << c.font_code;
        EXPECT_EQ(cell.row, c.cell.row) << std::hex << c.font_code;
        EXPECT_EQ(cell.page, c.cell.page) << std::hex << c.font_code;
    }
}

TEST(CodeMap, BuildReadsRecordsUpToTheEndAndAddsTheBuiltInPairs)
{
    auto map = std::make_unique<CodeMap>();
    datagen::Bytes file = datagen::code_map_image({{0x82A0, 0x3042}, {0x41, 0x42}});
    const datagen::Bytes after = datagen::code_map_image({{0x8140, 0x3000}}, false);
    file.insert(file.end(), after.begin(), after.end());
    map->build(file.data(), file.size());
    EXPECT_EQ(map->font_code(0x3042), 0x82A0);
    EXPECT_EQ(map->cell(0, 0x3042).column, 285 % 21);
    EXPECT_EQ(map->cell(0, 0x3042).row, 285 / 21);
    EXPECT_EQ(map->cell(1, 0x42).row, 2);
    EXPECT_EQ(map->font_code(0x3000), 0) << "after the end record";
    EXPECT_EQ(map->cell(0, 0x3000).page, 0xFF);
    EXPECT_EQ(map->font_code(0xA5), 0x5C);
    EXPECT_EQ(map->font_code(0xFF5E), 0x8160);
    EXPECT_EQ(map->font_code(7), 7);

    // Without an end record: every whole record, and the half record after them left alone.
    map = std::make_unique<CodeMap>();
    datagen::Bytes open = datagen::code_map_image({{0x889F, 0x4E9C}}, false);
    open.push_back(0x41);
    open.push_back(0x00);
    map->build(open.data(), open.size());
    EXPECT_EQ(map->font_code(0x4E9C), 0x889F);
    EXPECT_EQ(map->cell(0, 0x4E9C).page, 4);
}

}  // namespace
