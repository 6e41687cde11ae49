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

// A level of the board as a float from -1 to 1 (level / 50); its class -2 to 2 (levels 2 and 3
// by quarters, level 4 by sign, others 0); a step of level 2, 3 or 4 (0 sets it to 0).
float ai_board_level(const AiInstructBoard* board, int32_t level);
int32_t ai_board_level_class(const AiInstructBoard* board, int32_t level);
void ai_board_set_level(AiInstructBoard* board, int32_t level, int32_t step);
// The height selection 0 to 3 (4 or more is ignored).
int32_t ai_board_height(const AiInstructBoard* board);
void ai_board_set_height(AiInstructBoard* board, int32_t height);
// That side's highlight of a level lights up, the other side's goes out.
void ai_board_highlight(AiInstructBoard* board, int32_t level, int32_t side);
// The current instruction (-1 none); one use of instruction i (-1: the current one).
int32_t ai_board_peek(const AiInstructBoard* board);
void ai_board_use(AiInstructBoard* board, int32_t instruction);
// Directive k (0 to 2) starts for 240 frames, cutting the others to 120; false when it runs.
bool ai_board_start_directive(AiInstructBoard* board, int32_t k);
// Refreshes mark k (1 while directive k has run less than 121 frames); takes and clears it.
void ai_board_mark(AiInstructBoard* board, int32_t mark);
uint8_t ai_board_take_mark(AiInstructBoard* board, int32_t mark);
// The phase of directive k: -1 to 1 while it runs, 1.0 when idle (ended set on its last frame).
float ai_board_directive_phase(const AiInstructBoard* board, int32_t k, bool* ended);
// One frame of the board.
void ai_board_frame(AiInstructBoard* board);
// The board's input handlers for a player (nothing in the module calls them).
void ai_board_edit(AiInstructBoard* board, int32_t player);
void ai_board_instruct(AiInstructBoard* board, int32_t player);
// Prints the board as text (style 0) or bars (style 1) while the print switch is on.
void ai_board_print(const AiInstructBoard* board, int32_t player);
void ai_board_print_switches(uint8_t enable, int32_t style);
