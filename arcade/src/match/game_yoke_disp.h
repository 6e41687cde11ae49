// The evade direction indicator "GAME_YOKE_DISP": an arrow next to each fighter that tells in
// which direction its running attack can be evaded.
#pragma once

#include <cstdint>

#include "port/task.h"

class RobDetail;

// Owns one 2D-layout object.
class GameAuth2d {
public:
    virtual ~GameAuth2d() = default;
    uint32_t object = 0;
};

// What an indicator reads of its fighter in one control step.
struct YokeFighterView {
    bool has_opponent;
    float x;           // the fighter's screen x, current screen mode
    float opponent_x;  // the opponent's
    int32_t attack_kind;
    uint32_t attack_state;
    uint64_t attribute;
    bool motion_flag_1;
    bool motion_flag_62;
    int32_t motion_id;
    uint8_t hit_stop_option;
};
// What the indicator reads of its fighter: screen positions, the running attack's kind, state,
// evade attributes and hit-stop option, motion flags 1 and 62 and the motion id.
YokeFighterView yoke_fighter_view(const RobDetail& d);

struct YokeIndicator {
    int32_t player = 0;
    RobDetail* detail = nullptr;
    uint8_t prev_trigger = 0;
    uint8_t on_right = 0;
    int32_t prev_motion = -1;
    int32_t kind = -1;
    int32_t prev_kind = -1;
    float position[3] = {};
    GameAuth2d arrow;
    uint8_t enabled = 0;
    uint32_t creations = 0;  // arrow objects made since the last reset

    void reset(int32_t player_);
    void update(const YokeFighterView& view, float screen_width);
    void release();
};

// The arrow kind of an attack (0 up, 1 down, 2 both, -1 none) before the right-side swap.
int32_t yoke_arrow_kind(int32_t attack_kind, uint32_t attack_state, uint64_t attribute, bool motion_flag_62);

class TaskGameYokeDisp : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override {}

    YokeIndicator indicators[2];
};

TaskGameYokeDisp* get_game_yoke_disp();
void start_game_yoke_disp();
void close_game_yoke_disp();
void set_yoke_disp_enable(bool enabled);
