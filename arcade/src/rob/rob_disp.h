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
    int32_t side_word = 0;  // display side: 0 none, 1, 2
    float wet = 0.0f;       // wetness of the clothes, 0 to 1, set every frame by the wet cloth effect
    float disp_vector[3] = {};    // kept in the short-replay record of each frame
    uint16_t vector_counter = 0;  // cleared when the short replay sets the vector
};

// Fighter objects are entered with entry flag 0x100 while the first byte is set and 0x400 while
// the second is (the loaded stage shows fighters in its reflection or refraction).
void rob_disp_set_stage_entry_bytes(uint8_t flag100, uint8_t flag400);
