// What the loading screen draws of a side's card information display on its matching plate:
// the information bar (the name plate) and the information text (the online rank line).
#pragma once

#include <cstdint>

// The bar: in its card form the name plate with the card's name, in its plain form the one with
// the player record's name (`icrw_info_print_card_name`, `icrw_info_print_record_name`).
void icrw_info_draw_bar(int32_t side, float x, float y, int32_t priority, float opacity, bool card_form);
// The text: the online rank line in either form (it prints only in ranked online matches, from
// the card the display shows, which in a played-back match is filled from the player record).
void icrw_info_draw_text(int32_t side, float x, float y, int32_t priority, float opacity);
