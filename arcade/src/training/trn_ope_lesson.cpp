// The tutorial's lesson table.
#include "arcade/src/training/trn_ope_lesson.h"

namespace {
// The text ids of every how-to page, lesson after lesson.
constexpr int32_t kPageTexts[] = {
    22849, 22850, 22851, 22855, 22856, 22857, 22860, 22861, 22862, 22865, 22866,
    22867, 22868, 22872, 22873, 22874, 22875, 22878, 22879, 22882, 22883, 22884,
    22885, 22886, 22889, 22890, 22893, 22894, 22895, 22898, 22899, 22900, 22901,
    22902, 22905, 22906, 22909, 22910, 22911, 22912, 22915, 22916, 22919, 22920,
    22921, 22922, 22923, 22924, 22927, 22928, 22931, 22933, 22934, 22935, 22936,
    22939, 22940, 22941, 22944, 22945, 22946, 22949, 22950, 22951, 22952};

// A page points at its entry in kPageTexts, and the entry of kind -1 ends the list for
// tutorial_page_count(). The indices run on from lesson to lesson: this one takes 0 to 2 and the
// next starts at 3, so a text inserted in the middle of kPageTexts shifts the later indices.
constexpr TrnOpePage kPages0[] = {{0, &kPageTexts[0]},
                                  {0, &kPageTexts[1]},
                                  {0, &kPageTexts[2]},
                                  {-1, nullptr}};
constexpr TrnOpePage kPages1[] = {{0, &kPageTexts[3]},
                                  {0, &kPageTexts[4]},
                                  {0, &kPageTexts[5]},
                                  {-1, nullptr}};
constexpr TrnOpePage kPages2[] = {{0, &kPageTexts[6]},
                                  {0, &kPageTexts[7]},
                                  {0, &kPageTexts[8]},
                                  {-1, nullptr}};
constexpr TrnOpePage kPages3[] = {{0, &kPageTexts[9]},
                                  {0, &kPageTexts[10]},
                                  {0, &kPageTexts[11]},
                                  {0, &kPageTexts[12]},
                                  {-1, nullptr}};
constexpr TrnOpePage kPages4[] = {{0, &kPageTexts[13]},
                                  {0, &kPageTexts[14]},
                                  {0, &kPageTexts[15]},
                                  {0, &kPageTexts[16]},
                                  {-1, nullptr}};
constexpr TrnOpePage kPages5[] = {
    {0, &kPageTexts[17]}, {0, &kPageTexts[18]}, {-1, nullptr}};
// Five pages, entries 19 to 23, which are the texts 22882 to 22886.
constexpr TrnOpePage kPages6[] = {{0, &kPageTexts[19]}, {0, &kPageTexts[20]},
                                  {0, &kPageTexts[21]}, {0, &kPageTexts[22]},
                                  {0, &kPageTexts[23]}, {-1, nullptr}};
constexpr TrnOpePage kPages7[] = {
    {0, &kPageTexts[24]}, {0, &kPageTexts[25]}, {-1, nullptr}};
constexpr TrnOpePage kPages8[] = {{0, &kPageTexts[26]},
                                  {0, &kPageTexts[27]},
                                  {0, &kPageTexts[28]},
                                  {-1, nullptr}};
constexpr TrnOpePage kPages9[] = {{0, &kPageTexts[29]}, {0, &kPageTexts[30]},
                                  {0, &kPageTexts[31]}, {0, &kPageTexts[32]},
                                  {0, &kPageTexts[33]}, {-1, nullptr}};
constexpr TrnOpePage kPages10[] = {
    {0, &kPageTexts[34]}, {0, &kPageTexts[35]}, {-1, nullptr}};
constexpr TrnOpePage kPages11[] = {{0, &kPageTexts[36]},
                                   {0, &kPageTexts[37]},
                                   {0, &kPageTexts[38]},
                                   {0, &kPageTexts[39]},
                                   {-1, nullptr}};
constexpr TrnOpePage kPages12[] = {
    {0, &kPageTexts[40]}, {0, &kPageTexts[41]}, {-1, nullptr}};
// The longest lesson, with six pages; the page count is found from the end entry, so the lists may
// differ in length.
constexpr TrnOpePage kPages13[] = {{0, &kPageTexts[42]}, {0, &kPageTexts[43]},
                                   {0, &kPageTexts[44]}, {0, &kPageTexts[45]},
                                   {0, &kPageTexts[46]}, {0, &kPageTexts[47]},
                                   {-1, nullptr}};
constexpr TrnOpePage kPages14[] = {
    {0, &kPageTexts[48]}, {0, &kPageTexts[49]}, {-1, nullptr}};
// One page and the end entry: tutorial_page_count(15) sees kind 0, then -1, and returns 1.
constexpr TrnOpePage kPages15[] = {{0, &kPageTexts[50]}, {-1, nullptr}};
constexpr TrnOpePage kPages16[] = {{0, &kPageTexts[51]},
                                   {0, &kPageTexts[52]},
                                   {0, &kPageTexts[53]},
                                   {0, &kPageTexts[54]},
                                   {-1, nullptr}};
constexpr TrnOpePage kPages17[] = {{0, &kPageTexts[55]},
                                   {0, &kPageTexts[56]},
                                   {0, &kPageTexts[57]},
                                   {-1, nullptr}};
constexpr TrnOpePage kPages18[] = {{0, &kPageTexts[58]},
                                   {0, &kPageTexts[59]},
                                   {0, &kPageTexts[60]},
                                   {-1, nullptr}};
// The last list ends on index 64, the final entry of the 65 texts, so a further page needs a
// further text first.
constexpr TrnOpePage kPages19[] = {{0, &kPageTexts[61]},
                                   {0, &kPageTexts[62]},
                                   {0, &kPageTexts[63]},
                                   {0, &kPageTexts[64]},
                                   {-1, nullptr}};

// An input list ends with {0, -1}. The first field cannot mark the end, because 0 also occurs
// there in ordinary entries, such as {0x0, 5} in kList6_0.
constexpr TrnAICsw kList3_0[] = {{0x102, 2}, {0, -1}};
constexpr TrnAICsw kList3_1[] = {{0x222, 2}, {0, -1}};
// The outer array needs its null at the end: TrnOpeMng::apply_lesson_dummy() hands over one list
// after another until it meets it.
constexpr const TrnAICsw *kLists3[] = {kList3_0, kList3_1, nullptr};
constexpr TrnAICsw kList6_0[] = {{0x226, 2}, {0x0, 5}, {0x4, 2}, {0, -1}};
constexpr TrnAICsw kList6_1[] = {{0x100, 2}, {0x0, 2}, {0x104, 2}, {0, -1}};
constexpr TrnAICsw kList6_2[] = {{0x15, 2}, {0, -1}};
// Three lists for one lesson, handed to the dummy in this order.
constexpr const TrnAICsw *kLists6[] = {kList6_0, kList6_1, kList6_2, nullptr};
constexpr TrnAICsw kList8_0[] = {{0x2, 2}, {0, -1}};
constexpr const TrnAICsw *kLists8[] = {kList8_0, nullptr};
constexpr TrnAICsw kList9_0[] = {{0x202, 2}, {0, -1}};
constexpr const TrnAICsw *kLists9[] = {kList9_0, nullptr};
constexpr TrnAICsw kList12_0[] = {{0x3, 2}, {0, -1}};
constexpr const TrnAICsw *kLists12[] = {kList12_0, nullptr};
constexpr TrnAICsw kList13_0[] = {{0x200, 2}, {0x220, 2}, {0x20, 2},
                                  {0x120, 2}, {0x103, 2}, {0, -1}};
constexpr const TrnAICsw *kLists13[] = {kList13_0, nullptr};
constexpr TrnAICsw kList16_0[] = {{0x3, 2}, {0, -1}};
constexpr TrnAICsw kList16_1[] = {{0x126, 2}, {0, -1}};
constexpr const TrnAICsw *kLists16[] = {kList16_0, kList16_1, nullptr};
constexpr TrnAICsw kList17_0[] = {{0x102, 2}, {0, -1}};
constexpr TrnAICsw kList17_1[] = {{0x3, 2}, {0, -1}};
constexpr const TrnAICsw *kLists17[] = {kList17_0, kList17_1, nullptr};
constexpr TrnAICsw kList18_0[] = {{0x0, 2},  {0x10, 1}, {0x0, 1},
                                  {0x7, 2},  {0x0, 15}, {0x2, 2},
                                  {0x0, 20}, {0x3, 2},  {0, -1}};
// Differs from kList18_0 only in the second entry, 0x20 in place of 0x10; a change to the shared
// part belongs in both lists.
constexpr TrnAICsw kList18_1[] = {{0x0, 2},  {0x20, 1}, {0x0, 1},
                                  {0x7, 2},  {0x0, 15}, {0x2, 2},
                                  {0x0, 20}, {0x3, 2},  {0, -1}};
constexpr const TrnAICsw *kLists18[] = {kList18_0, kList18_1, nullptr};
constexpr TrnAICsw kList19_0[] = {{0x5, 2}, {0, -1}};
constexpr const TrnAICsw *kLists19[] = {kList19_0, nullptr};

// The fields follow TrnOpeLesson: pages, judge, goal A count and text, goal B count and text,
// title, flags, dummy character, dummy mode, list order, lists. The judge number is not the lesson
// index: lessons 8 and 9 share judge 8, and 12 and 13 share judge 11, so lesson 19 uses judge 17.
// A goal count of -1 goes with text 23052. Lists are given only with dummy modes 14 and 16, the
// two for which the manager reads them.
constexpr TrnOpeLesson kLessons[20] = {
    {kPages0, 0, 5, 22852, 5, 22853, 22848, 0, 20, 1, 0, nullptr},
    {kPages1, 1, 15, 22858, -1, 23052, 22854, 0, 20, 1, 0, nullptr},
    {kPages2, 2, 5, 22863, -1, 23052, 22859, 0, 20, 13, 0, nullptr},
    {kPages3, 3, 5, 22869, 5, 22870, 22864, 0, 20, 14, 1, kLists3},
    {kPages4, 4, 5, 22876, -1, 23052, 22871, 0, 20, 13, 0, nullptr},
    {kPages5, 5, 5, 22880, -1, 23052, 22877, 0, 20, 13, 0, nullptr},
    {kPages6, 6, 5, 22887, -1, 23052, 22881, 0, 20, 14, 0, kLists6},
    {kPages7, 7, 5, 22891, -1, 23052, 22888, 0, 20, 13, 0, nullptr},
    {kPages8, 8, 5, 22896, -1, 23052, 22892, 0, 20, 14, 0, kLists8},
    {kPages9, 8, 5, 22903, -1, 23052, 22897, 0, 20, 14, 0, kLists9},
    {kPages10, 9, 5, 22907, -1, 23052, 22904, 0, 20, 13, 0, nullptr},
    {kPages11, 10, 5, 22913, -1, 23052, 22908, 0, 20, 3, 0, nullptr},
    {kPages12, 11, 5, 22917, -1, 23052, 22914, 0, 20, 14, 0, kLists12},
    {kPages13, 11, 5, 22925, -1, 23052, 22918, 0, 20, 14, 0, kLists13},
    {kPages14, 12, 5, 22929, -1, 23052, 22926, 0, 20, 15, 0, nullptr},
    {kPages15, 13, -1, 23052, -1, 23052, 22930, 0, 6, 18, 0, nullptr},
    {kPages16, 14, 5, 22937, -1, 23052, 22932, 0, 20, 14, 0, kLists16},
    {kPages17, 15, 5, 22942, -1, 23052, 22938, 0, 20, 16, 0, kLists17},
    {kPages18, 16, 5, 22947, -1, 23052, 22943, 0, 20, 14, 0, kLists18},
    {kPages19, 17, 5, 22953, -1, 23052, 22948, 0, 20, 16, 0, kLists19},
};

} // namespace

// The count is written out here, in is_tutorial_lesson(), in the size of kLessons, in the lesson
// select's options array and as kOpeLessons in the manager; they have to change together.
int32_t tutorial_lesson_count() { return 20; }

// Indices start at 0, so 19 is the last lesson and 20 is refused; the menus add 1 when they show
// the number.
bool is_tutorial_lesson(int32_t index) { return index >= 0 && index < 20; }

// The pointer leads into a constant table, so it stays valid for the whole run and the caller must
// not free it.
const TrnOpeLesson *get_tutorial_lesson(int32_t index) {
  return is_tutorial_lesson(index) ? &kLessons[index] : nullptr;
}

int32_t tutorial_lesson_title(int32_t index) {
  // The fallback is the same text id that the table uses for a missing goal B.
  return is_tutorial_lesson(index) ? kLessons[index].title : 23052;
}

int32_t tutorial_lesson_chara(int32_t index) {
  // Lesson 15 answers 6 and the other rows 20, so entering or leaving that lesson changes the
  // dummy's character.
  return is_tutorial_lesson(index) ? kLessons[index].dummy_chara : 20;
}

int32_t tutorial_page_count(int32_t index) {
  const TrnOpeLesson *lesson = get_tutorial_lesson(index);
  int32_t n = 0;
  // A bad index gives a null lesson, which stops the loop before pages is read and leaves the
  // count at 0.
  while (lesson && lesson->pages[n].kind != -1)
    ++n;
  return n;
}

const TrnOpePage *tutorial_page(int32_t index, int32_t n) {
  // A negative page (the last page of a lesson without pages) answers null as
  // one past the end.
  if (n < 0 || n >= tutorial_page_count(index))
    return nullptr;
  // The lesson cannot be null here: a bad index has a page count of 0, so the test above has
  // already returned.
  return &get_tutorial_lesson(index)->pages[n];
}
