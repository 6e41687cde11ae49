// The customize-card selector and the pads' option menus as the select screens use them.
#pragma once

#include <cstdint>

// Opens the side's customize-card selector for the character on the pad.
void open_data_selector(int32_t side, int32_t chara, int32_t pad);
// The side's selector: 0 running, 1 cancelled, 2 decided.
int32_t data_selector_result(int32_t side);
// The chosen customize card of the side's selector; negative for none.
int32_t data_selector_choice(int32_t side);
// The pad's option menu is open.
bool option_menu_is_open(int32_t pad);
// Opens the pad's option menu on the page.
void open_option_menu(int32_t pad, int32_t page, int32_t flag);

class Task;
// The customize-card selector of the terminal menu ("CARD SELECTOR"): started with its page kept
// or reset (the task), its result (0 running, 1 cancelled, 2 decided), the chosen card (-1 none)
// and the reset of its decided flag.
Task* open_card_selector(int32_t keep);
int32_t card_selector_result();
int32_t card_selector_choice();
void reset_card_selector_decided();
