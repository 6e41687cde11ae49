// The character AI table of the roster: for each character the motions the AI knows (over the
// sample motions of the character's two motion files and the common ones), its move sequences,
// its special motions and its reaction commands.
#include "arcade/src/ai/ai_motion.h"

namespace {

constexpr AiInputStep kEnd = {0, -1};
constexpr AiInputStep kJab[] = {{0x2, 2}, {0, 3}, kEnd};
constexpr AiInputStep kKick[] = {{0x4, 2}, {0, 3}, kEnd};
constexpr AiInputStep kLowKick[] = {{0x20, 1}, {0x24, 2}, {0, 3}, kEnd};
constexpr AiInputStep kRisingKick[] = {{0x20, 1}, {0x6, 2}, kEnd};
constexpr AiInputStep kDashPunch[] = {{0x100, 1}, {0, 0}, {0x102, 2}, {0, 3}, kEnd};
constexpr AiInputStep kSpecial[] = {{0x200, 1}, {0x207, 2}, {0, 4}, kEnd};
constexpr AiInputStep kFollowOn[] = {{0, 4}, {0x2, 2}, kEnd};
constexpr AiInputStep kCounterWait[] = {{0, 2}, {0, -2}, {0x4, 2}, kEnd};

constexpr AiInputStep kReactBoth[] = {{0x6, 2}, {0, 2}, kEnd};
constexpr AiInputStep kReactDash[] = {{0x102, 2}, kEnd};
constexpr AiInputStep kReactLow[] = {{0x24, 2}, kEnd};
constexpr AiInputStep kReactThrow[] = {{0x3, 2}, kEnd};
constexpr const AiInputStep* kFourReactions[] = {kReactBoth, kReactDash, kReactLow, kReactThrow, nullptr};
constexpr const AiInputStep* kTwoReactions[] = {kReactBoth, kReactLow, nullptr};
constexpr const AiInputStep* kNoReactions[] = {nullptr};

constexpr int32_t kNoIds[] = {-1};

constexpr int32_t kCommonStand = 0x10;
constexpr int32_t kCommonWalk = 0x11;

// The standing motions of a character's two motion files (ids 0x1000 + 100 + n and 0x1000 + 200 + n).
constexpr int32_t first_motion(int32_t c) { return 0x1000 + 100 + c; }
constexpr int32_t second_motion(int32_t c) { return 0x1000 + 200 + c; }

// Characters without special motions and those with two reaction commands.
constexpr bool has_specials(int32_t c) { return c != 0 && c != 2 && c != 7 && c != 15 && c != 17; }

template <int32_t C>
struct Row {
    static constexpr int32_t m1 = first_motion(C);
    static constexpr int32_t m2 = second_motion(C);
    static constexpr AiMotionEntry motions[] = {
        // Reached by number only.
        {0x40, -1, 0, -1, -1, -1, kJab},
        {0x0, -1, 0, -1, -1, m1, kJab},
        {0x0, -1, 0, -1, -1, kCommonStand, kKick},
        // A follow-up with the guard press afterwards, opened by the first motion.
        {0x80, -1, 0, m1, -1, m2, kDashPunch},
        // Out of a rising: follow-up 11, standing posture.
        {0x8 | 0x1, 16, 0, -1, -1, m2, kRisingKick},
        // Crouching posture against a crouching opponent, needing a hit and drink points.
        {0x2 | 0x4 | 0x20, -1, 10, m1, m1, m1, kLowKick},
        // The "EX" sample of the special motion.
        {0x10, C % 9, 0, m2, kCommonWalk, kCommonWalk, kSpecial},
        // Disabled.
        {0x80000000u, -1, 0, -1, -1, m2, kKick},
        {0x40000000u, 0, 0, -1, -1, -1, nullptr},
    };
    static constexpr AiSequenceEntry sequences[] = {
        {m1, m2, {kCommonWalk, -1, -1, -1}, kFollowOn},
        {kCommonStand, m1, {-1, -1, -1, -1}, kCounterWait},
        {-1, -1, {-1, -1, -1, -1}, nullptr},
    };
    static constexpr AiSpecialMotion specials[] = {
        {has_specials(C) ? m2 : -1, C % 9},
        {-1, 0},
    };
    static constexpr AiTypeRow row = {
        C, motions, sequences, kNoIds, specials, C == 20 ? kNoReactions : (C == 17 || C == 18) ? kTwoReactions : kFourReactions,
    };
};

constexpr AiMotionEntry kEndMotions[] = {{0x40000000u, 0, 0, -1, -1, -1, nullptr}};
constexpr AiSequenceEntry kEndSequences[] = {{-1, -1, {-1, -1, -1, -1}, nullptr}};
constexpr AiSpecialMotion kEndSpecials[] = {{-1, 0}};

}  // namespace

const AiTypeRow AiTypeTable[] = {
    Row<0>::row,  Row<1>::row,  Row<2>::row,  Row<3>::row,  Row<4>::row,  Row<5>::row,  Row<6>::row,
    Row<7>::row,  Row<8>::row,  Row<9>::row,  Row<10>::row, Row<11>::row, Row<12>::row, Row<13>::row,
    Row<14>::row, Row<15>::row, Row<16>::row, Row<17>::row, Row<18>::row, Row<20>::row,
    {21, kEndMotions, kEndSequences, kNoIds, kEndSpecials, kNoReactions},
};
