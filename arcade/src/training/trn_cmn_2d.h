// The training HUD's life gauge with its damage trail, the drink counter of character 3 and the
// lever-mash icons: task "TRN_CMN_2D".
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/spr_args.h"
#include "port/task.h"

// Declares the HUD task with its two gauges and the shared counter and icon holder. The task's
// flags choose the parts that are updated and drawn, and each part keeps the ids of the layer
// objects it must release. Setup comes before drawing, as it fills the layout entries and sizes.
class TrnCmn2dEnergyUnit {
public:
    TrnCmn2dEnergyUnit();
    virtual ~TrnCmn2dEnergyUnit() = default;
    void setup(uint32_t player, bool mirrored);
    void update();
    void draw();
    void release();

    LayerStatus end_1p_r{}, end_2p_l{}, start_2p_r{};
    uint32_t base = 0;
    // 0 or 1 while in use; 2 makes update and draw return at once.
    uint32_t player = 2;
    uint8_t mirrored = 0;
    // While set, damage does not restart the trail and the trail does not shrink.
    uint8_t keep_trail = 0;
    uint8_t visible = 0;
    float cap_width = 0.0f, cap_height = 0.0f;
    float length = 0.0f;
    float bar_height = 0.0f;
    float maximum = 221.0f;
    float value_at_hit = 221.0f, value = 221.0f, trail = 221.0f, previous = 221.0f;
    // Frames left of the hit flash, set to 20 by a hit.
    int32_t hold = 0;
    std::vector<SprArgs>* capture = nullptr;  // tests: the records instead of the sprite lists
};

class TrnCmn2dPlayer {
public:
    virtual ~TrnCmn2dPlayer() = default;
    void setup_counters();
    void release();
    void update_mash_icons(int32_t player);
    void draw_counter(int32_t player);

    LayerStatus tens[2]{}, ones[2]{};
    uint32_t gourd[2] = {};
    uint32_t red[2] = {};
    uint32_t green[2] = {};
    uint8_t mash[2] = {};
    uint8_t counter[2] = {};
    // Horizontal shift of counters and icons, zero on a wide screen.
    float offset[2] = {};
    std::vector<SprArgs>* capture = nullptr;
};

class TaskTrnCmn2d : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    uint8_t shown[2] = {};
    // The player whose gauge is flipped; 2 for neither.
    uint32_t mirrored_player = 2;
    TrnCmn2dEnergyUnit gauges[2];
    TrnCmn2dPlayer counters;
};

TaskTrnCmn2d* get_trn_cmn_2d_task();
void open_trn_cmn_2d(bool mash0, bool mash1, uint32_t shown_player, uint32_t mirrored_player);
void close_trn_cmn_2d();
void reset_trn_gauges();
void show_trn_gauges(bool on);
void set_trn_gauge_keep_trail(int32_t player, bool on);
void show_trn_drink_counter(int32_t player, bool on);

void static_objects_trn_cmn_2d();
