// The in-match HUD "GAME_VS_2D": life gauges with their damage trail and hit flash, the round
// timer, name plates, round-win marks, character plates and the single-player run's score.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/spr_args.h"
#include "port/task.h"

class GameState;
class VersusState;
class RoundState;

// Layer records of the energy unit, in order.
enum GameVs2dEnergyLayer : int32_t {
    kLayerGauge1pEnd = 0,
    kLayerGauge1pStart,
    kLayerGauge2pEnd,
    kLayerGauge2pStart,
    kLayerTimeLargeLeft,
    kLayerTimeLargeRight,
    kLayerTimeSmallLeft,
    kLayerTimeSmallRight,
    kLayerRingName1p,
    kLayerRingName2p,
    kLayerNameBase1p,
    kLayerNameBase2p,
    kEnergyLayerCount,
};

// Object slots of the energy unit.
enum GameVs2dEnergyObject : int32_t {
    kObjWinBase1p = 0,
    kObjWinBase2p,
    kObjMainBase02,
    kObjMainBase01,
    kObjTimeBaseRed,
    kObjWinMarks,  // five per side from here
    kEnergyObjectCount = kObjWinMarks + 10,
};

// Where a draw step's sprite records go besides the sprite manager (tests read them).
class GameVs2dDrawSink {
public:
    std::vector<SprArgs>* capture = nullptr;
    void put(SprArgs& args);
};

class GameVs2dEnergyUnit : public GameVs2dDrawSink {
public:
    virtual ~GameVs2dEnergyUnit() = default;
    virtual void init();
    virtual void ctrl();
    virtual void dest();
    virtual void disp();
    virtual void start_time_warning();
    virtual void stop_time_warning();
    virtual void set_pause(bool paused, float speed);
    virtual void update_win_marks();
    virtual void draw_gauges();
    virtual void draw_timer();
    virtual void draw_names();

    // One side's gauge step of a frame, from the fighter's vitality, combo count and whether it
    // is still in play.
    void update_gauge(int32_t side, float vitality, int16_t combo, bool in_play);
    // Rounds to win as the win-mark lists take it (1 to 5), and the bases' marker for it.
    int32_t mark_rounds() const;
    const char* win_marker() const;

    LayerStatus layers[kEnergyLayerCount] = {};
    uint32_t objects[kEnergyObjectCount] = {};
    GameState* game = nullptr;
    VersusState* versus = nullptr;
    RoundState* round = nullptr;
    float cap_width = 0.0f;
    float cap_height = 0.0f;
    float gauge_width = 0.0f;
    float cap_height_b = 0.0f;
    float maximum[2] = {};
    float flash_origin[2] = {};
    float shown[2] = {};
    float trail[2] = {};
    int32_t flash[2] = {};
    uint8_t paused = 0;
    int32_t rounds_to_win = 0;
    int32_t wins_shown[2] = {};
};

class GameVs2dOwner {
public:
    virtual ~GameVs2dOwner() = default;
    virtual void init() {}
    virtual void ctrl() {}
    virtual void dest() {}
    virtual void disp() {}
    virtual void extra() {}
};

// Layer records of the player unit.
constexpr int32_t kPlayerLayerCount = 24;
constexpr int32_t kPlayerObjectCount = 23;

class GameVs2dPlayer : public GameVs2dDrawSink {
public:
    virtual ~GameVs2dPlayer() = default;
    virtual void init();
    virtual void ctrl();
    virtual void dest();
    virtual void disp();

    void draw_score(int32_t score);
    void draw_time(int32_t frames);
    void draw_drink_points(int32_t side, int32_t points);
    // Whether the run's score and play time are drawn in this match.
    bool shows_run_panel() const;
    // The score-panel, panel-detail and per-side offsets: 128 pixels aside on a 4:3 screen.
    void place_offsets(bool wide);

    LayerStatus layers[kPlayerLayerCount] = {};
    uint32_t objects[kPlayerObjectCount] = {};
    float score_offset[3] = {};
    float detail_offset[3] = {};
    float side_offset[2] = {};  // x offsets of each side on a 4:3 screen mode
    GameState* game = nullptr;
    VersusState* versus = nullptr;
    int32_t player_side = 2;
    uint8_t stage_index = 0;
};

class TaskGameVs2d : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    virtual void show();
    virtual void reserved() {}
    virtual void start_time_warning() { energy.start_time_warning(); }
    virtual void stop_time_warning() { energy.stop_time_warning(); }
    virtual void update_win_marks() { energy.update_win_marks(); }
    virtual void hide();
    virtual void pause();
    virtual void resume();

    uint8_t energy_shown = 0;
    uint8_t owner_shown = 0;
    uint8_t player_shown = 0;
    GameVs2dEnergyUnit energy;
    GameVs2dOwner owner;
    GameVs2dPlayer player;
    float saved_speed = 1.0f;
};

TaskGameVs2d* get_game_vs_2d();
void open_game_vs_2d();
void close_game_vs_2d();

// The plate key of a character (0 to 20) and its name key; null outside that range.
const char* game_vs_2d_plate_key(int32_t chara);
const char* game_vs_2d_name_key(int32_t chara);
