// The customize-card selector and the pads' option menus as the select screens use them.
#pragma once

#include <cstdint>

#include "cs/option/option.h"

// Opens the side's customize-card selector for the character on the pad.
void open_data_selector(int32_t side, int32_t chara, int32_t pad);
// The side's selector: 0 running, 1 cancelled, 2 decided.
int32_t data_selector_result(int32_t side);
// The chosen customize card of the side's selector; negative for none.
int32_t data_selector_choice(int32_t side);
