// The customize cards and the costume labels as the select screens use them.
#pragma once

#include <cstdint>

// The side's customize card number; null when there is none.
const uint8_t* get_customize_card(int32_t side, int32_t number);
// The sprite of the label of a costume choice.
int32_t item_text_id(int32_t which, int32_t kind);
