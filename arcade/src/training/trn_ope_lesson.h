// The tutorial's lesson table: twenty lessons with their how-to pages, judge kind, goals, title,
// dummy set-up and the dummy's extra input lists.
#pragma once

#include <cstdint>

#include "arcade/src/training/trn_ai.h"

// One how-to page: kind 0 is a text page.
struct TrnOpePage {
    int32_t kind;
    const int32_t* text_id;
};

struct TrnOpeLesson {
    const TrnOpePage* pages;  // ended by {-1, null}
    int32_t judge;
    int32_t goal_a_count;  // -1: no goal A
    int32_t goal_a_text;
    int32_t goal_b_count;  // -1: no goal B
    int32_t goal_b_text;
    int32_t title;
    uint32_t flags;
    int32_t dummy_chara;
    int32_t dummy_mode;
    int32_t ext_order;
    const TrnAICsw* const* ext_lists;  // null-terminated, or null
};

int32_t tutorial_lesson_count();
bool is_tutorial_lesson(int32_t index);
// Null outside 0 to 19.
const TrnOpeLesson* get_tutorial_lesson(int32_t index);
// 23052 outside 0 to 19.
int32_t tutorial_lesson_title(int32_t index);
// 20 outside 0 to 19.
int32_t tutorial_lesson_chara(int32_t index);
// 0 outside 0 to 19.
int32_t tutorial_page_count(int32_t index);
// The n-th page; null past the end and for a negative n.
const TrnOpePage* tutorial_page(int32_t index, int32_t n);
