// The display settings menu of the training pause menus: what the HUD shows for the practising
// player (nothing, frame data, lever display or input list) and whether the hit history shows.
#pragma once

#include "arcade/src/training/trn_menu_base.h"

class TrnCtrlDisp : public TrnMenuBase {
public:
    TrnCtrlDisp();

    void on_decide(int32_t pad) override;
    void reset_all() override;
    void commit() override;
    // The committed settings to the HUD of the menu's player.
    void apply();
};

// The hit history display on or off, and its list emptied.
void set_trn_hud_flag(bool on);
void clear_trn_hit_history();
