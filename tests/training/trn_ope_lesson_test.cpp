// The tutorial's lesson table and its accessors.
#include <gtest/gtest.h>

#include "arcade/src/training/trn_ope_lesson.h"

namespace {

// Samples eight rows of the lesson table through its accessors, then asks the same accessors for
// ids outside it. Inside the table the figures come from the row. Outside it the row and page
// lookups give null, the page count is 0, and title and character fall back to fixed values.
TEST(TrnOpeLessons, TwentyRowsWithTheirGoalsDummiesAndPages)
{
    ASSERT_EQ(tutorial_lesson_count(), 20);
    const struct {
        int32_t lesson, judge, goal_a, goal_b, title, chara, mode, pages, first_page, lists;
    } cases[] = {
        {0, 0, 5, 5, 22848, 20, 1, 3, 22849, 0},     {1, 1, 15, -1, 22854, 20, 1, 3, 22855, 0},
        {3, 3, 5, 5, 22864, 20, 14, 4, 22865, 2},    {6, 6, 5, -1, 22881, 20, 14, 5, 22882, 3},
        {13, 11, 5, -1, 22918, 20, 14, 6, 22919, 1}, {15, 13, -1, -1, 22930, 6, 18, 1, 22931, 0},
        {18, 16, 5, -1, 22943, 20, 14, 3, 22944, 2}, {19, 17, 5, -1, 22948, 20, 16, 4, 22949, 1},
    };
    for (const auto& c : cases) {
        const TrnOpeLesson* l = get_tutorial_lesson(c.lesson);
        ASSERT_NE(l, nullptr) << c.lesson;
        EXPECT_EQ(l->judge, c.judge) << c.lesson;
        EXPECT_EQ(l->goal_a_count, c.goal_a) << c.lesson;
        EXPECT_EQ(l->goal_b_count, c.goal_b) << c.lesson;
        EXPECT_EQ(tutorial_lesson_title(c.lesson), c.title) << c.lesson;
        EXPECT_EQ(tutorial_lesson_chara(c.lesson), c.chara) << c.lesson;
        EXPECT_EQ(l->dummy_mode, c.mode) << c.lesson;
        EXPECT_EQ(tutorial_page_count(c.lesson), c.pages) << c.lesson;
        EXPECT_EQ(*tutorial_page(c.lesson, 0)->text_id, c.first_page) << c.lesson;
        // The last page's id follows from the first by counting up: lesson 3 has four pages, 22865
        // + 4 - 1 = 22868.
        EXPECT_EQ(*tutorial_page(c.lesson, c.pages - 1)->text_id, c.first_page + c.pages - 1) << c.lesson;
        // The array of lists ends with a null pointer, and a row without lists may have no array
        // at all; both count as 0.
        int32_t lists = 0;
        while (l->ext_lists && l->ext_lists[lists]) ++lists;
        EXPECT_EQ(lists, c.lists) << c.lesson;
    }
    // Lesson 18's first list ends after eight entries.
    const TrnAICsw* list = get_tutorial_lesson(18)->ext_lists[0];
    EXPECT_EQ(list[1].input, 0x10);
    EXPECT_EQ(list[7].input, 0x3);
    // A frame count of -1 marks the end, so the entries are 0 to 7.
    EXPECT_EQ(list[8].frames, -1);
}

TEST(TrnOpeLessons, OutsideTheTableAndPastThePages)
{
    for (int32_t lesson : {-1, 20, 1000}) {
        EXPECT_FALSE(is_tutorial_lesson(lesson));
        EXPECT_EQ(get_tutorial_lesson(lesson), nullptr);
        EXPECT_EQ(tutorial_lesson_title(lesson), 23052);
        EXPECT_EQ(tutorial_lesson_chara(lesson), 20);
        EXPECT_EQ(tutorial_page_count(lesson), 0);
        // The page a lesson without pages would draw (count - 1) is -1: null as past the end.
        EXPECT_EQ(tutorial_page(lesson, tutorial_page_count(lesson) - 1), nullptr);
    }
    // Lesson 0 has pages 0 to 2, so 3 is the first index past them.
    EXPECT_EQ(tutorial_page(0, 3), nullptr);
    EXPECT_EQ(tutorial_page(0, -1), nullptr);
}

}  // namespace
