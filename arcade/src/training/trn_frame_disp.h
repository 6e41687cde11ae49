// The frame data display (task "GAME_FRAME_DISP") and the hit history display (task
// "GAME_FRAME_HIT_HIST"): after every exchange the attack frame, the combo's hits and damage and
// the frame advantage per player; a height mark at the screen point of every hit.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_obj_param.h"
#include "port/task.h"

class RobDetail;

namespace cs_game_info {

struct CollectInfo {
    int32_t motion_id = -1;
    int32_t frames = 0;
    int32_t controller_word = 0;
    int32_t action_state = 0;
    uint8_t flag14 = 0;
    int32_t header_value = -1;
    uint8_t chained = 0;
    uint8_t marked = 0;
    int32_t measured_motion = -1;
    int32_t blocked_state = -1;
    int32_t blocked_motion = -1;
};

struct FrameDispPlayer {
    int32_t player = 2;
    RobDetail* fighter = nullptr;
    int16_t write = 0, read = 0, oldest = 0;
    CollectInfo ring[16];
    uint8_t combo_active = 0;
    int16_t last_damage = 0, hit_count = 0, damage_total = 0;
    uint8_t special_hit = 0;
    uint8_t hit_colour = 0;
    int32_t attack_pending = -1;
    int32_t attack_shown = -1;
    uint8_t advantage_valid = 0;
    int32_t advantage = 0;
    uint8_t side = 0, back = 0, side_kept = 0, back_kept = 0;
    uint8_t hit_flag = 0;
    uint8_t motion_command = 0;
    uint8_t measure_on_hit = 0;
    uint8_t measure_reversed = 0;
    uint8_t measure_both = 0;
    int32_t advantage_motion = -1;
    uint8_t chain_flag = 0;
    uint8_t state7_flag = 0;
    uint8_t lock = 0;

    void reset(RobDetail* f, int32_t p);
    CollectInfo* newest();
    CollectInfo* previous();
    void push(const CollectInfo& info);
    void zero_combo();
};

// A text the display prints (the printer seam of the tests).
struct FrameDispText {
    std::string text;
    std::string layer;
    uint32_t color;  // alpha in the top byte, red in the low byte
};

class TaskGameFrameDisp : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void disp2() override {}

    void reset_display();
    void clear_advantage();
    void create_backgrounds();
    void sample(FrameDispPlayer& p, FrameDispPlayer& other);
    void combo_update(int32_t player, int16_t last, int16_t hits, int16_t total, bool throw_form);
    void measure_hit(FrameDispPlayer& p, FrameDispPlayer& o);
    void store_advantage(FrameDispPlayer& p, float a, float b, int32_t m);
    void publish();
    void run_timer();

    AetHandle holders[7];  // bg_1p, bg_2p, icon_side_1p, icon_side_2p, icon_back_1p, icon_back_2p, spare
    AetLayoutMap layout;
    FrameDispPlayer players[2];
    uint8_t combo_event = 0, attack_event = 0, new_advantage = 0, advantage_by_motion = 0, advantage_reset = 0;
    uint8_t hardened_visible = 0;
    int32_t hardened_value = 0;
    int32_t idle_timer = -1;
    int32_t icon_owner = 0;
    uint8_t mode = 0;
    uint8_t enable[2] = {};
    std::vector<FrameDispText>* capture = nullptr;  // tests: texts instead of glyphs
};

struct TrnHitHistBuf {
    uint32_t kind = 0;
    int32_t frames_left = 70;
    float position[3] = {};
    AetHandle holder;
};

struct HitHistCounter {
    uint32_t kind = 0;
    int32_t frames_left = 0;
    AetHandle holder;
};

class TaskHitHist : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override {}

    void clear_list();
    void on_attack(int32_t player, int32_t result, const float* hit_point);

    uint8_t recording = 0;
    std::deque<TrnHitHistBuf*> list;
    HitHistCounter counters[2];
};

TaskGameFrameDisp* get_frame_disp_task();
TaskHitHist* get_hit_hist_task();

// The label of a value printed on a panel: a number clamped to n digits.
int32_t frame_disp_clamp(int32_t value, int32_t digits);
// The colour of a hardened value by its magnitude.
uint32_t frame_disp_hardened_color(int32_t value);

}  // namespace cs_game_info

void open_frame_displays(uint8_t mode);
void close_frame_displays();
void set_frame_disp_player(int32_t player, bool on);
void set_hit_hist_enabled(bool on);
void clear_hit_hist();
