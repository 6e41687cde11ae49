// The AI type table: the AI file of each character's computer opponent, rows {character, AI file
// number}; the row of character 21 ends it (character 19 has no row). In a header of its own so
// that the sample data hold the file of every row.
#pragma once

#include <cstdint>

struct AiPresetFile {
    int32_t chara;
    int32_t file;
};

inline constexpr AiPresetFile kAiPresetFiles[] = {
    {10, 2740}, {5, 2540}, {3, 2580}, {7, 2550}, {4, 2570}, {6, 2510}, {1, 2730},
    {11, 2610}, {0, 2500}, {9, 2560}, {8, 2590}, {2, 2530}, {14, 2640}, {12, 2620},
    {13, 2630}, {15, 2650}, {16, 2660}, {17, 2680}, {18, 2670}, {20, 2720}, {21, 0},
};
