// The card information display's bar and text as the loading screen draws them.
#include "arcade/src/card/icrw_info_draw.h"

#include "arcade/src/card/icrw_info.h"

void icrw_info_draw_bar(int32_t side, float x, float y, int32_t priority, float opacity, bool card_form)
{
    if (card_form) icrw_info_print_card_name(side, x, y, priority, opacity);
    else icrw_info_print_record_name(side, x, y, priority, opacity);
}

void icrw_info_draw_text(int32_t side, float x, float y, int32_t priority, float opacity)
{
    icrw_info_rank_line(side, x, y, priority, opacity);
}
