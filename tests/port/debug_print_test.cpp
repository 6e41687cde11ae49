// The debug print: the pending element, the per-frame list and the drawing rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/render/screen_mode.h"
#include "fw/prj/vecmath/prj_vecmath.h"
#include "port/debug_print.h"
#include "port/frame_timer.h"

namespace {

// Prints through the debug print calls and then reads the element list straight from the state, so
// what each call stored can be checked field by field. Colour, size and place go into a pending
// element; a print moves it to the list with its text and resets it, and dprint_draw empties the
// list. Every test begins with a new state that dprint_clear has made current, since the global
// forms work on the current state only. state_ points at it and goes stale once debug_print_term
// runs.
class DebugPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pause mode lives outside the debug print state, so it is saved here and put back in
        // TearDown; the drawing test changes it.
        saved_pause_ = get_pause_mode();
        debug_print_init();
        dprint_clear();
        state_ = get_dprint_state();
        ASSERT_NE(state_, nullptr);
    }
    void TearDown() override
    {
        debug_print_term();
        set_pause_mode(saved_pause_);
    }

    const DprintElement& at(size_t i) const { return state_->elements.at(i); }

    DprintState* state_ = nullptr;
    int32_t saved_pause_ = 0;
};

TEST_F(DebugPrint, TextIsCutTo255CharactersAndTheResultIsTheFullLength)
{
    const std::string text(300, 'x');
    // The result is the length before the cut, so a value above 255 tells the caller that text was
    // lost.
    EXPECT_EQ(dprint_printf("%s", text.c_str()), 300);
    ASSERT_EQ(state_->elements.size(), 1u);
    EXPECT_EQ(std::strlen(at(0).text), 255u);
    EXPECT_EQ(std::string(at(0).text), text.substr(0, 255));
    EXPECT_STREQ(state_->pending.text, "");  // the pending text is cleared after the print
}

TEST_F(DebugPrint, ColourAndSizeCountOnlyForThePrintTheyWereSetFor)
{
    dprint_set_color(0xFF102030u);
    dprint_set_size(20.0f, 24.0f);
    EXPECT_EQ(dprint_get_color(), 0xFF102030u);
    float w = 0, h = 0;
    dprint_get_size(&w, &h);
    EXPECT_EQ(w, 20.0f);
    EXPECT_EQ(h, 24.0f);
    dprint_printf("first");
    dprint_printf("second");

    ASSERT_EQ(state_->elements.size(), 2u);
    EXPECT_EQ(at(0).has_color, 1);
    EXPECT_EQ(at(0).has_size, 1);
    // The colour word is 0xAARRGGBB but the element keeps bytes in R, G, B, A order: 0xFF102030
    // becomes 10 20 30 FF.
    const uint8_t rgba[4] = {0x10, 0x20, 0x30, 0xFF};
    EXPECT_EQ(std::memcmp(at(0).color, rgba, 4), 0);
    EXPECT_EQ(at(1).has_color, 0);
    EXPECT_EQ(at(1).has_size, 0);
    EXPECT_EQ(dprint_get_color(), kDprintDefaultColor);
    dprint_get_size(&w, &h);
    EXPECT_EQ(w, 12.0f);
    EXPECT_EQ(h, 12.0f);

    dprint_reset_color();  // the default colour, set explicitly
    dprint_printf("third");
    // The flag records that a colour was set, even when it equals the default.
    EXPECT_EQ(at(2).has_color, 1);
    const uint8_t default_rgba[4] = {0xE0, 0xE0, 0xE0, 0xC0};
    EXPECT_EQ(std::memcmp(at(2).color, default_rgba, 4), 0);
}

TEST_F(DebugPrint, PlacementFlagsExcludeEachOtherAndLastOnePrint)
{
    dprint_locate(10.0f, 20.0f);
    // The later call wins: move after locate leaves only the relative flag, and the reverse order
    // below leaves only the position.
    dprint_move(3.0f, 4.0f);
    dprint_printf("moved");
    dprint_move(3.0f, 4.0f);
    dprint_locate(10.0f, 20.0f);
    dprint_printf("located");
    dprint_2d(100.0f, 200.0f, "%d", 7);
    dprint_printf("plain");
    // The camera looks straight at the point, which lands in the middle of the drawing area;
    // the offsets move the text from there.
    const prj::vecmath::Vector3<float> point(1.0f, 2.0f, 3.0f);
    // The eye shares x and y with the point and stands 10 units away along z, so the line of sight
    // runs through the point.
    const float eye[3] = {1.0f, 2.0f, 13.0f};
    camera_reset();
    camera_set_view_point(eye);
    camera_set_interest(&point.x);
    camera_get_current()->update_view();
    dprint_3d(&point, 5.0f, -8.0f, "bone");
    const ScreenMode* area = get_screen_mode_cur();
    const float middle_x = float(area->x) + float(area->width) * 0.5f;
    // Turns the area's offset from one screen edge into the offset from the opposite one: with a
    // screen height of 720, y 40 and height 600, the margin is 80 and the middle 380.
    const float middle_y = float(get_screen_mode()->height - area->y - area->height) + float(area->height) * 0.5f;

    ASSERT_EQ(state_->elements.size(), 5u);
    EXPECT_TRUE(at(0).relative && !at(0).at_position);
    EXPECT_TRUE(at(1).at_position && !at(1).relative);
    EXPECT_EQ(at(1).x, 10.0f);
    EXPECT_EQ(at(1).y, 20.0f);
    EXPECT_TRUE(at(2).at_position);
    EXPECT_EQ(at(2).x, 100.0f);
    EXPECT_EQ(at(2).y, 200.0f);
    EXPECT_STREQ(at(2).text, "7");
    EXPECT_FALSE(at(3).at_position || at(3).relative);
    EXPECT_TRUE(at(4).at_position);
    EXPECT_FLOAT_EQ(at(4).x, middle_x + 5.0f);
    EXPECT_FLOAT_EQ(at(4).y, middle_y - 8.0f);
}

TEST_F(DebugPrint, ListIsEmptiedEveryFrameButDrawnOnlyUnderTheDebugPause)
{
    set_pause_mode(0);
    dprint_printf("a");
    dprint_printf("b");
    const size_t capacity = state_->elements.capacity();
    EXPECT_EQ(dprint_draw(), 0u);  // nothing drawn in normal play
    EXPECT_TRUE(state_->elements.empty());
    EXPECT_EQ(state_->elements.capacity(), capacity);  // emptied, not freed

    dprint_printf("c");
    // The mode is switched after the print, so it counts at the time of drawing, not of printing.
    set_pause_mode(1);
    EXPECT_EQ(dprint_draw(), 1u);
    EXPECT_TRUE(state_->elements.empty());
    EXPECT_EQ(dprint_draw(), 0u);  // the next frame starts empty
}

TEST_F(DebugPrint, GlobalFormsAddressTheCurrentStateOnly)
{
    DprintState own;
    EXPECT_EQ(dprint_printf(&own, "%s", "own"), 3);
    dprint_2d(&own, 1.0f, 2.0f, "two");
    EXPECT_EQ(own.elements.size(), 2u);
    EXPECT_TRUE(state_->elements.empty());

    // Before the clear makes the single state current, the global forms do nothing.
    debug_print_term();
    debug_print_init();
    // The old pointer belonged to the state ended above and must be fetched again before use.
    state_ = get_dprint_state();
    EXPECT_EQ(dprint_printf("lost"), 0);
    EXPECT_EQ(dprint_get_color(), kDprintDefaultColor);
    EXPECT_TRUE(state_->elements.empty());
    dprint_clear();
    EXPECT_EQ(dprint_printf("kept"), 4);
    EXPECT_EQ(state_->elements.size(), 1u);

    // TearDown calls this once more, so the fixture relies on a second term doing no harm.
    debug_print_term();
    EXPECT_EQ(get_dprint_state(), nullptr);
    EXPECT_EQ(dprint_printf("after"), 0);
    EXPECT_EQ(dprint_draw(), 0u);
    EXPECT_FALSE(debug_cloth_enabled());
}

}  // namespace
