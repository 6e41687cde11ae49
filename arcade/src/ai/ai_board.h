// The instruction board of a brain: five levels that bend its choices, a height selection and
// eight timed instructions, with their directive timers and marks.
#pragma once

#include <cstdint>

struct AiInstructBoard {
    uint16_t instruction_timers[8];
    uint16_t lifetime;
    uint16_t uses;
    int32_t instruction;  // -1 none
    uint8_t instruct_flag;
    int16_t levels[5];
    uint16_t highlight_timers[10];
    int32_t cursor;
    int32_t height;
    uint16_t directive_timers[3];
    uint8_t directive_ended[3];
    uint8_t marks[3];
    int32_t active_directive;  // -1 none

    // Every field 0, no instruction and no active directive.
    void clear();
    // The directive timers, their ended bytes and the marks 0, no active directive: the reset of
    // a round's start and end.
    void clear_directives();
};

// A level of the board as a float from -1 to 1 (level / 50).
float ai_board_level(const AiInstructBoard* board, int32_t level);
// That side's highlight of a level lights up, the other side's goes out.
void ai_board_highlight(AiInstructBoard* board, int32_t level, int32_t side);
// The current instruction (-1 none); one use of instruction i (-1: the current one).
int32_t ai_board_peek(const AiInstructBoard* board);
void ai_board_use(AiInstructBoard* board, int32_t instruction);
// Refreshes one of the board's three marks.
void ai_board_mark(AiInstructBoard* board, int32_t mark);
// One frame of the board.
void ai_board_frame(AiInstructBoard* board);
