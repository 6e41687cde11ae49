// The wall effect: the wall objects of the stages with walls, and what happens when a fighter hits
// them (hit and break scenes, shaking, break animations that survive rounds and replays, and on
// two stages walls that switch off and on as a whole). Included by effect_task.h.
#pragma once

#include <cstdint>

// A wall or put object of the wall table.
struct WallRecord {
    int32_t object;  // object set << 16 | index
    float position[3];
    float rotation[3];  // degrees
    float scale[3];
};

struct WallKind {
    int32_t object;
    int32_t broken_object;  // -1 when the wall cannot break
    int32_t break_scene;
    int32_t hit_scene;
};

struct WallBreakRecord {
    int32_t unused;
    int32_t scene;
    float frame1;  // frame of level 1
    float frame2;  // frame of level 2
};

constexpr int32_t kWallRowWalls = 32;

struct WallStageRow {
    int32_t stage;
    int32_t wall_count;
    WallRecord walls[kWallRowWalls];
    int32_t hit_scene_count;
    int32_t hit_scenes[2];
    int32_t kind_count;
    WallKind kinds[1];
    int32_t put_count;
    WallRecord puts[8];
    int32_t switch_scenes[2];  // -1 when none
    uint8_t has_break;
    WallBreakRecord break_record;
    int32_t second_scenes[4];
};

// The argument of hook events 23 and 24.
struct EffectWallHitRecord {
    float position[3];
    uint8_t break_flag;
    int32_t entry;  // break entry index
    int32_t level;  // 0 to 3
    int32_t stamp;  // frame stamp
};
static_assert(sizeof(EffectWallHitRecord) == 28);

struct WallScene {
    int32_t id;
    int32_t handle;
};

struct WallBreakEntry {
    int32_t scene_id;
    int32_t handle;
    int32_t second_id;
    int32_t second_handle;
    int32_t level;
    float frame1;
    float frame2;
    float end_frame;  // -1 until init reads the scene's last frame
    int32_t highest;
    int32_t stamps[3];  // of levels 1, 2 and 3; -1 none
};

struct WallEntry {
    const WallRecord* wall;
    int32_t broken;
    int32_t broken_object;
    WallScene* break_scene;
    WallScene* hit_scene;
    int32_t stamp;  // frame stamp of the break, -1 none
    float shake;
    uint8_t replay;
};

constexpr int32_t kWallHitScenes = 24;
constexpr int32_t kWallBreakEntries = 4;
constexpr int32_t kWallEntries = 60;

class TaskEffectWall : public TaskEffect {
public:
    TaskEffectWall();
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void replay_seek(int32_t frame) override;
    void replay_restore() override;
    void set_enable(uint8_t enable) override;
    void clear() override;
    void round_reset() override;
    void spawn(int32_t kind, const void* record) override;
    void command(int32_t which, int32_t value) override;
    void get_state(int32_t which, int32_t* out) override;

    // A hit at a point (record null for a spawn); returns the scene played, null when nothing
    // happened, and where it was placed.
    const WallScene* hit(const float* point, const EffectWallHitRecord* record, float placed[3]);
    void round_start();
    // Applies a field state change: switched on, switched off, or neither with the state byte.
    void apply_switch(bool switched_on, bool switched_off, bool state);

    int32_t stage;
    int32_t hit_scene_count;
    WallScene hit_scenes[kWallHitScenes];
    WallScene* newest_break;
    WallScene* previous_break;
    int32_t switch_scene_count;
    WallScene switch_scenes[2];
    int32_t switch_state;  // 0 none, 1 switching off, 2 off, 3 switching on, 4 on
    int32_t switch_countdown;
    int32_t break_count;
    WallBreakEntry breaks[kWallBreakEntries];
    int32_t wall_count;
    WallEntry walls[kWallEntries];
    const WallRecord* puts;
    int32_t put_count;
    uint8_t enable;
    int32_t mode;  // 0 normal, 1 always opaque, 2 hidden

private:
    void reset();
    void draw_walls();
    void draw_puts();
};

// The wall row of a stage; null when it has none.
const WallStageRow* wall_stage_row(int32_t stage);
// The frame a break entry shows at a level (0 for level 0).
float wall_level_frame(const WallBreakEntry& entry, int32_t level);
// The alpha of a facing wall: view dot n . v, the larger camera coordinate m, ring term h.
float wall_alpha(float n_dot_v, float m, float h);
