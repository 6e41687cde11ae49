// The effect tasks: their common base, the block of the 23 effect classes, and the manager that
// starts the common and the stage's effect tasks and relays broadcasts and commands to them.
#pragma once

#include <cstdint>

#include "arcade/src/effect/effect_splash.h"
#include "arcade/src/effect/effect_fog_ring.h"
#include "arcade/src/effect/effect_snow_ring.h"
#include "port/task.h"

class FrameRateControl;

// Base of every effect task. The defaults do nothing; the queries answer 0.
class TaskEffect : public Task {
public:
    ~TaskEffect() override = default;
    // Right after the task is started and before its init: prepares its resources for a stage.
    virtual void pre_init(int32_t stage) { (void)stage; }
    virtual void replay_seek(int32_t frame) { (void)frame; }
    virtual void replay_restore() {}
    // 0 while the stage is set up, 1 once a match is under way.
    virtual void set_enable(uint8_t enable) { (void)enable; }
    // Null means the system frame rate.
    virtual void set_frame_rate(FrameRateControl* rate) { (void)rate; }
    virtual void clear() {}
    virtual void round_reset() {}
    virtual void spawn(int32_t kind, const void* record) { (void)kind, (void)record; }
    virtual void set_value(int32_t key, double value) { (void)key, (void)value; }
    virtual void command(int32_t key, int32_t value) { (void)key, (void)value; }
    virtual void set_flag(int32_t key, uint8_t value) { (void)key, (void)value; }
    virtual void get_value(int32_t key, int32_t* out);
    virtual void get_state(int32_t key, int32_t* out);
    virtual void get_flag(int32_t key, uint8_t* out);
};

// The effect classes, by effect id. Those without behaviour here are made by their own sources.
#include "arcade/src/effect/effect_hit.h"
#include "arcade/src/effect/effect_auth3d.h"
#include "arcade/src/effect/effect_wall.h"
// The fallen leaves of stages 5 and 9 (effect_leaf.h).
class TaskEffectLeaf : public TaskEffect {
public:
    // What the leaves hold of the module heap goes back with the task block at module stop.
    ~TaskEffectLeaf() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;

    // The steps of ctrl: the frame's kick source from three body points of a fighter, the
    // rolling re-bin, the drop of a waiting leaf, the kick, and the update of the active leaves.
    void find_source(int32_t slot, const float points[3][3]);
    void rebin_window();
    void drop_leaf();
    void kick();
    void update_active();
    // Appends a leaf to the active list; false when the list is full.
    bool activate(int32_t leaf);

    int32_t stage = -1;
    int32_t leaf_object = -1;
    int32_t shadow_object = -1;
    int32_t frame_counter = 0;
    uint8_t enable = 0;
};
// A frame counter.
class TaskEffectWata : public TaskEffect {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    int32_t count = 0;
};
// The snow of stages 16 and 21 (effect_snow.h).
class TaskEffectSnow : public TaskEffect {
public:
    ~TaskEffectSnow() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void set_frame_rate(FrameRateControl* rate) override;
    void round_reset() override;
    FrameRateControl* frame_rate = nullptr;
};
// The floor that shows where the fighters have stepped (effect_yuka.h).
class TaskEffectYuka : public TaskEffect {
public:
    ~TaskEffectYuka() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void clear() override;
    void round_reset() override;
    void replay_seek(int32_t frame) override;
    void replay_restore() override;
    int32_t scene_id = -1;
    int32_t handle = -1;
    uint8_t enable = 1;
};
// The water surface of stages 4 and 15; its state is the module-wide ripple state.
class TaskEffectRipple : public TaskEffect {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void set_frame_rate(FrameRateControl* rate) override;
    void round_reset() override;
    int32_t stage = -1;
    FrameRateControl* frame_rate = nullptr;
};
// The rain (effect_rain.h).
class TaskEffectRain : public TaskEffect {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void set_enable(uint8_t enable) override;
    void set_frame_rate(FrameRateControl* rate) override;
    FrameRateControl* frame_rate = nullptr;
};
#include "arcade/src/effect/effect_thunder.h"
#include "arcade/src/effect/effect_down.h"
#include "arcade/src/effect/effect_ringout_splash.h"
#include "arcade/src/effect/effect_water_ring.h"
// The spray that fighters kick up on stages 4 and 15.
class TaskEffectSplash : public TaskEffect {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void set_frame_rate(FrameRateControl* rate) override;
    void clear() override;
    void round_reset() override;
    uint8_t enable = 0;
    EffectSplash splash;
    FrameRateControl* frame_rate = nullptr;
};
// The snow height map of the ring floor (effect_snow_ring.h).
class TaskEffectSnowRing : public TaskEffect {
public:
    TaskEffectSnowRing();
    ~TaskEffectSnowRing() override;
    bool init() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void set_frame_rate(FrameRateControl* rate) override;
    void round_reset() override;
    int32_t stage = -1;
    uint8_t enable = 0;
    FrameRateControl* frame_rate = nullptr;
    SnowRing ring;
};

// The colour animation of stages 13 (flicker of the first two lights) and 14 (hue cycle of the
// fog and the first two lights).
struct FogAnimState {
    uint8_t active;
    int32_t stage;
    uint8_t enable;
    float angle[3];  // degrees, 0 to 360
    float speed[3];  // degrees a frame
    float amplitude[4];
    float base[4];
};

class TaskEffectFogAnim : public TaskEffect {
public:
    TaskEffectFogAnim();
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void pre_init(int32_t stage) override;
    void round_reset() override;
    FogAnimState state;
};

// The record of the running fog animation, from its pre_init to its dest; null otherwise.
FogAnimState* fog_anim_get_state();

#include "arcade/src/effect/effect_wet_cloth.h"
// The ground fog ring (effect_fog_ring.h).
class TaskEffectFogRing : public TaskEffect {
public:
    TaskEffectFogRing();
    ~TaskEffectFogRing() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void set_frame_rate(FrameRateControl* rate) override;
    void round_reset() override;
    FogRingState state;

private:
    void release_arrays();
};
#include "arcade/src/effect/effect_breath.h"
// Paper pieces of the authored scenes and the glowing pieces of stage 13.
class TaskEffectParticle : public TaskEffect {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void set_enable(uint8_t enable) override;
    void set_frame_rate(FrameRateControl* rate) override;
    void round_reset() override;
    void spawn(int32_t kind, const void* record) override;
    FrameRateControl* frame_rate = nullptr;
    int32_t stage = -1;
    int32_t counter = 0;
};
#include "arcade/src/effect/effect_poison.h"

// The board of stage 14: no behaviour of its own.
class TaskEffectEleBoard : public TaskEffect {
public:
    void pre_init(int32_t stage) override;
    uint8_t flag = 0;
    float pair_a[2][4] = {};
    float pair_b[2][4] = {};
};

constexpr int32_t kEffectCount = 23;

// One instance of every effect class, in id order, and the table of them by id.
struct EffectTaskSet {
    TaskEffectHit hit;
    TaskEffectAuth3D auth3d;
    TaskEffectWall wall;
    TaskEffectLeaf leaf;
    TaskEffectWata wata;
    TaskEffectSnow snow;
    TaskEffectYuka yuka;
    TaskEffectRipple ripple;
    TaskEffectRain rain;
    TaskEffectThunder thunder;
    TaskEffectDown down;
    TaskEffectMove move;
    TaskEffectRingoutSplash ringout_splash;
    TaskEffectWaterRing water_ring;
    TaskEffectSplash splash;
    TaskEffectSnowRing snow_ring;
    TaskEffectFogAnim fog_anim;
    TaskEffectWetCloth wet_cloth;
    TaskEffectFogRing fog_ring;
    TaskEffectBreath breath;
    TaskEffectParticle particle;
    TaskEffectPoison poison;
    TaskEffectEleBoard ele_board;
    TaskEffect* tasks[kEffectCount];

    EffectTaskSet();
};

// The block; null before create_effect_tasks and after destroy_effect_tasks.
EffectTaskSet* get_effect_task_set();
// The task name of effect id n ("EFFECT_HIT" ...); null outside 0 to 22.
const char* effect_task_name(int32_t id);

// The effects of the common part and of each stage: object sets (-1 ends a list), effect ids.
struct StageEffectRow {
    int32_t objsets[8];
    int32_t effects[16];
};
constexpr int32_t kStageEffectRowCount = 41;
extern const int32_t effect_common_objsets[8];
extern const int32_t effect_common_effects[8];
extern const StageEffectRow stage_effect_table[kStageEffectRowCount];

constexpr int32_t kEffectActiveMax = 16;

enum EffectManagerState : int32_t {
    EFFECT_MANAGER_IDLE = 0,
    EFFECT_MANAGER_LOADING = 1,
    EFFECT_MANAGER_STARTING = 2,
    EFFECT_MANAGER_RUNNING = 3,
    EFFECT_MANAGER_ENDING = 4,
};

class EffectManager {
public:
    EffectManager();

    void request_stage(int32_t stage);
    bool ctrl();
    void set_enable_all(uint8_t enable);
    void end_stage();
    bool release_stage();
    uint8_t get_enable() const { return enable; }

    void clear_all();
    void round_reset_all();
    void replay_notify_all(int32_t frame);
    void replay_restore_all();
    void set_frame_rate_all(FrameRateControl* rate);

    void spawn_by_id(int32_t id, int32_t kind, const void* record);
    void command_by_id(int32_t id, int32_t key, int32_t value);
    void set_value_by_id(int32_t id, int32_t key, double value);
    void set_flag_by_id(int32_t id, int32_t key, uint8_t value);
    void get_state_by_id(int32_t id, int32_t key, int32_t* out);
    void get_value_by_id(int32_t id, int32_t key, int32_t* out);
    void get_flag_by_id(int32_t id, int32_t key, uint8_t* out);

    int32_t stage;
    const StageEffectRow* row;
    int32_t count;
    int32_t ids[kEffectActiveMax];
    TaskEffect* tasks[kEffectActiveMax];
    int32_t state;
    uint8_t enable;

private:
    void reset();
    TaskEffect* find(int32_t id) const;
};

// The single manager, made on first use.
EffectManager* get_effect_manager();

void effect_request_stage(int32_t stage);
bool effect_manager_ctrl();
void effect_set_enable_all(uint8_t enable);
void effect_end_stage();
bool effect_release_stage();
uint8_t effect_get_enable();

void effect_clear_all();
void effect_round_reset_all();
void effect_replay_notify_all(int32_t frame);
void effect_replay_restore_all();
void effect_set_frame_rate_all(FrameRateControl* rate);

void effect_spawn_by_id(int32_t id, int32_t kind, const void* record);
void effect_command_by_id(int32_t id, int32_t key, int32_t value);
void effect_set_value_by_id(int32_t id, int32_t key, double value);
void effect_set_flag_by_id(int32_t id, int32_t key, uint8_t value);
void effect_get_state_by_id(int32_t id, int32_t key, int32_t* out);
void effect_get_value_by_id(int32_t id, int32_t key, int32_t* out);
void effect_get_flag_by_id(int32_t id, int32_t key, uint8_t* out);
