// The character and the AI file number of each row of the built-in opponent table, in a header of
// their own so that the sample data hold the AI file of every row.
#pragma once

#include <cstdint>

constexpr int32_t kBuiltinOpponentCount = 151;

// The order in which the characters 0 to 18 take the table's rows (row 0 is character 8, row 2
// character 11); rows 149 and 150 are the boss, character 20. Test character 19 has none.
inline constexpr uint8_t kBuiltinOpponentCharaOrder[19] = {8, 3, 11, 0, 5, 14, 1, 17, 6, 9, 12, 2, 15, 4, 18, 7, 10, 13, 16};

constexpr uint8_t builtin_opponent_chara(int32_t row)
{
    return row < 149 ? kBuiltinOpponentCharaOrder[row % 19] : 20;
}

// Row 0 has file 2590; the others take 2500 to 2703 in steps of 7, the boss rows 2710 and 2720.
constexpr uint16_t builtin_opponent_file(int32_t row)
{
    return row == 0 ? 2590 : uint16_t(row < 149 ? 2500 + (row * 7) % 210 : 2710 + (row - 149) * 10);
}
