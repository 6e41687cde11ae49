// The instruction board: five levels that bend a driving brain's choices, a height selection,
// eight timed instructions and three directives with their marks, and its on-screen print.
#include "arcade/src/ai/ai_board.h"

#include <algorithm>
#include <cstring>

#include "arcade/src/aet/debug_text.h"
#include "arcade/src/aet/spr_args.h"
#include "port/input.h"

namespace {

// The timer blocks reissuing the same instruction, lifetime is how many ai_board_frame calls it
// stays current, and uses is how often ai_board_use can spend it.
struct AiInstructTable {
    uint16_t timer;
    uint16_t lifetime;
    uint16_t uses;
};

// The row number is the instruction number, shared with kInstructionNames. Row 6 runs out after
// 180 calls yet stays blocked for 300.
constexpr AiInstructTable kInstructions[8] = {
    {300, 9999, 1}, {300, 9999, 1}, {300, 9999, 4}, {300, 9999, 4},
    {300, 9999, 2}, {300, 9999, 2}, {300, 180, 99}, {300, 240, 1},
};
constexpr const char* kInstructionNames[8] = {"U:GD_TA ", "D:GD_SY ", "L:MOVE_B", "R:MOVE_F",
                                              "G:YOKE  ", "P:OFFMV ", "K:ATTACK", "E:NUKE  "};
constexpr const char* kHeightNames[4] = {"ATTACK NONE", "HIGH / NAGE HIGH", "MID / NAGE HIGH", "LOW / NAGE LOW"};

constexpr int32_t kLevelBars[5] = {23989, 23992, 23995, 23998, 23989};
constexpr int32_t kFirstSide[5] = {23987, 23990, 23993, 23996, 23997};
constexpr int32_t kSecondSide[5] = {23988, 23991, 23994, 23997, 23997};
constexpr int32_t kLevelMarker = 23986;
constexpr int32_t kCursor = 23985;

// The module-wide print switches: nothing in the module turns printing on.
uint8_t g_board_print_enable;
int32_t g_board_print_style;

void count_down(uint16_t* timer)
{
    if (*timer > 0) --*timer;
}

void put_sprite(int32_t id, float x, float y)
{
    SprArgs args;
    args.id = id;
    args.position[0] = x;
    args.position[1] = y;
    spr_put(args);
}

void print_text(const AiInstructBoard* board, int32_t player)
{
    dbg_text_locate(player * 80 + 15, 20);
    for (int32_t i = 0; i < 8; ++i) dbg_text_printf("%s:%4d\n", kInstructionNames[i], board->instruction_timers[i]);
    if (board->instruction >= 0 && board->instruction < 8)
        dbg_text_printf("%s\n", kInstructionNames[board->instruction]);
    else
        dbg_text_printf("NONE\n");
    dbg_text_printf("%d\n", board->lifetime);
    dbg_text_printf("%d\n", board->uses);
    dbg_text_printf("\n");
    if (board->instruct_flag) {
        dbg_text_printf("!!!!!!!!!!\n");
        dbg_text_printf("!INSTRUCT!\n");
        dbg_text_printf("!!!!!!!!!!\n");
    } else {
        dbg_text_printf("NORMAL\n");
    }
}

void print_bars(const AiInstructBoard* board, int32_t player)
{
    const float x0 = player == 1 ? 970.0f : 10.0f;
    for (int32_t i = 0; i < 5; ++i) {
        const float y = 320.0f + 80.0f * float(i);
        put_sprite(kLevelBars[i], x0, y);
        if (board->highlight_timers[i * 2] > 0) put_sprite(kFirstSide[i], x0 - 3.0f, y - 4.0f);
        if (board->highlight_timers[i * 2 + 1] > 0) put_sprite(kSecondSide[i], x0 + 173.0f, y - 4.0f);
        // Levels from -50 to 50 move the marker from 15 to 285 right of x0.
        put_sprite(kLevelMarker, x0 + 150.0f + 2.7f * float(board->levels[i]), y + 50.0f);
    }
    put_sprite(kCursor, x0 - 2.0f, 318.0f + 80.0f * float(board->cursor));
    dbg_text_locate(player * 96 + 10, 42);
    dbg_text_printf("%s\n", kHeightNames[board->height >= 0 && board->height < 4 ? board->height : 0]);
}

}  // namespace

void static_objects_ai_learning_display()
{
    g_board_print_enable = 0;
    g_board_print_style = 1;
}

void ai_board_print_switches(uint8_t enable, int32_t style)
{
    g_board_print_enable = enable;
    g_board_print_style = style;
}

// Maps -50 to 50 onto -1.0 to 1.0, so 25 gives 0.5; a bad index reads as neutral.
float ai_board_level(const AiInstructBoard* board, int32_t level)
{
    if (level < 0 || level >= 5) return 0.0f;
    return float(board->levels[level]) / 50.0f;
}

// Levels 2 and 3 are graded in steps: 24 gives 0, 25 gives 1 and 50 gives 2, with negatives
// mirrored. Level 4 yields only its sign, and other indexes give 0.
int32_t ai_board_level_class(const AiInstructBoard* board, int32_t level)
{
    if (level < 2 || level > 4) return 0;
    const int32_t v = board->levels[level];
    if (level == 4) return v > 0 ? 1 : v < 0 ? -1 : 0;
    if (v >= 50) return 2;
    if (v > 24) return 1;
    if (v <= -50) return -2;
    if (v <= -25) return -1;
    return 0;
}

// Only the sign of step matters, and 0 resets the level. For level 4 the 100 spans the whole
// range, so one step goes from -50 to 50. Levels 0 and 1 are refused; ai_board_frame rewrites them
// anyway.
void ai_board_set_level(AiInstructBoard* board, int32_t level, int32_t step)
{
    if (level < 2 || level > 4) return;
    if (step == 0) {
        board->levels[level] = 0;
        return;
    }
    const int32_t by = level == 4 ? 100 : 25;
    board->levels[level] = int16_t(std::clamp(board->levels[level] + (step > 0 ? by : -by), -50, 50));
}

int32_t ai_board_height(const AiInstructBoard* board) { return board->height; }

void ai_board_set_height(AiInstructBoard* board, int32_t height)
{
    if (height >= 0 && height < 4) board->height = height;
}

// The two sides share neighbouring slots and only one stays lit: level 3 with side 1 sets slot 7
// to 15 and clears slot 6.
void ai_board_highlight(AiInstructBoard* board, int32_t level, int32_t side)
{
    if (level < 0 || level >= 5) return;
    const int32_t s = side ? 1 : 0;
    board->highlight_timers[level * 2 + s] = 15;
    board->highlight_timers[level * 2 + 1 - s] = 0;
}

int32_t ai_board_peek(const AiInstructBoard* board) { return board->instruction; }

// Here -1 stands for whatever is current. With 4 uses, three calls count down to 1 and the fourth
// drops the instruction; its timer keeps running, so it cannot be reissued early.
void ai_board_use(AiInstructBoard* board, int32_t instruction)
{
    if (instruction != -1 && instruction != board->instruction) return;
    if (board->uses > 1) {
        --board->uses;
        return;
    }
    board->instruction = -1;
    board->lifetime = 0;
    board->uses = 0;
}

// A directive's 240 calls are 120 active and 120 of recovery, and it cannot restart until both are
// over. Others are cut to 120, which ends their active half without shortening a recovery already
// under way.
bool ai_board_start_directive(AiInstructBoard* board, int32_t k)
{
    if (k < 0 || k >= 3 || board->directive_timers[k] != 0) return false;
    board->active_directive = k;
    board->directive_timers[k] = 240;
    for (int32_t i = 0; i < 3; ++i)
        if (i != k && board->directive_timers[i] > 120) board->directive_timers[i] = 120;
    return true;
}

void ai_board_mark(AiInstructBoard* board, int32_t k)
{
    if (k < 0 || k >= 3) return;
    board->marks[k] = board->directive_timers[k] > 119 ? 1 : 0;
}

uint8_t ai_board_take_mark(AiInstructBoard* board, int32_t k)
{
    if (k < 0 || k >= 3) return 0;
    const uint8_t mark = board->marks[k];
    board->marks[k] = 0;
    return mark;
}

// Falls from 1.0 at 240 to 0.0 at 120, then on to about -0.99 at 1, and is 1.0 again at rest; 60
// gives -0.5. The ended flag is true only between the call that ran the timer out and the next
// ai_board_frame.
float ai_board_directive_phase(const AiInstructBoard* board, int32_t k, bool* ended)
{
    *ended = false;
    if (k < 0 || k >= 3) return 0.0f;
    const int32_t t = board->directive_timers[k];
    if (t > 0) return t < 120 ? float(t) / 120.0f - 1.0f : float(t - 120) / 120.0f;
    if (board->directive_ended[k]) *ended = true;
    return 1.0f;
}

void ai_board_frame(AiInstructBoard* board)
{
    for (uint16_t& t : board->instruction_timers) count_down(&t);
    // Tested before the decrement, so a lifetime of 180 is used up by 180 calls and the
    // instruction goes at the next one.
    if (board->lifetime == 0) {
        board->uses = 0;
        board->instruction = -1;
    } else {
        --board->lifetime;
    }
    for (uint16_t& t : board->highlight_timers) count_down(&t);
    for (int32_t k = 0; k < 3; ++k) {
        // Must precede the countdown: it catches the 1 that is about to become 0, and the next
        // call clears the flag.
        board->directive_ended[k] = board->directive_timers[k] == 1 ? 1 : 0;
        count_down(&board->directive_timers[k]);
    }
    const int32_t d = board->active_directive;
    if (d >= 0 && d < 3 && board->directive_timers[d] <= 120) board->active_directive = -1;
    static const int16_t kDirectiveLevels[4][2] = {{0, 50}, {-50, -50}, {50, 0}, {0, 0}};
    // Row 3 is neutral. Levels 0 and 1 are overwritten on each call, so changes made to them by
    // ai_board_edit last only until the next one.
    const int32_t row = board->active_directive >= 0 && board->active_directive < 3 ? board->active_directive : 3;
    board->levels[0] = kDirectiveLevels[row][0];
    board->levels[1] = kDirectiveLevels[row][1];
}

void ai_board_edit(AiInstructBoard* board, int32_t player)
{
    const InputState* in = get_input(player);
    if (input_pressed(in, 3)) board->cursor = std::max(board->cursor - 1, 0);
    if (input_pressed(in, 4)) board->cursor = std::min(board->cursor + 1, 4);
    const int32_t c = std::clamp(board->cursor, 0, 4);
    if (input_pressed(in, 6) || input_repeat(in, 6)) board->levels[c] = int16_t(std::min(board->levels[c] + 25, 50));
    if (input_pressed(in, 5) || input_repeat(in, 5)) board->levels[c] = int16_t(std::max(board->levels[c] - 25, -50));
    // Height is rebuilt from the held inputs on each call, and later tests win: 8 over 7 over 9.
    board->height = 0;
    if (input_held(in, 9)) board->height = 1;
    if (input_held(in, 7)) board->height = 2;
    if (input_held(in, 8)) board->height = 3;
}

void ai_board_instruct(AiInstructBoard* board, int32_t player)
{
    const InputState* in = get_input(player);
    static const int32_t kByAction[8][2] = {{11, 7}, {8, 6}, {7, 5}, {9, 4}, {5, 2}, {6, 3}, {4, 1}, {3, 0}};
    // The first pressed input in table order decides, and the return is taken even if its timer
    // still blocks it, so no later input is tried. A new instruction replaces the current one.
    for (const auto& pair : kByAction) {
        if (!input_pressed(in, pair[0])) continue;
        const int32_t i = pair[1];
        if (board->instruction_timers[i] == 0) {
            board->instruction_timers[i] = kInstructions[i].timer;
            board->lifetime = kInstructions[i].lifetime;
            board->uses = kInstructions[i].uses;
            board->instruction = i;
        }
        return;
    }
}

// Styles other than 0 and 1 print nothing.
void ai_board_print(const AiInstructBoard* board, int32_t player)
{
    if (!g_board_print_enable) return;
    if (g_board_print_style == 0)
        print_text(board, player);
    else if (g_board_print_style == 1)
        print_bars(board, player);
}
