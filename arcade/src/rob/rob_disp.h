// The display part of a fighter: what the fighter core sets on it.
#pragma once

#include <cstdint>

class RobDisp {
public:
    uint8_t time_stop = 0;         // stops the display's own time
    int32_t held_hand = 0;         // 0 none, 1 or 2 the hand that holds the item
    int32_t round_start_word = 0;
    uint8_t round_start_byte = 0;
    int32_t shadow_slot = 0;
    int32_t disp_flags = 0;
};
