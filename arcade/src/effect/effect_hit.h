// The hit effect: a coloured point-light flash, an authored spark scene and a burst of small
// sparks where an attack lands or a fighter's motion asks for a spark. Included by effect_task.h.
#pragma once

#include <cstdint>

// What the hit effect takes of an attack hit (events 21 and 22 carry the fighter core's HitEvent).
struct EffectAttackHitRecord {
    int32_t hit_kind;
    float position[3];
    int32_t point;  // contact point number of the fighter
    int8_t slot;
    float pitch;  // degrees
    float yaw;    // degrees
};
static_assert(sizeof(EffectAttackHitRecord) == 32);

// Motion effect command (event 20), written by the motion code of a fighter.
struct EffectMotionCommandRecord {
    int32_t kind;  // 0 to 3
    float position[3];
    float pitch;
    float yaw;
};
static_assert(sizeof(EffectMotionCommandRecord) == 24);

// A point with pitch and yaw: the spawn record of the authored "HIT" event.
struct EffectHitSpawnRecord {
    float position[3];
    float pitch;
    float yaw;
};

struct HitSpark {
    float position[4];
    float velocity[4];
    float angle[3];
    float spin[4];
    float color[4];
    uint8_t live;
    float life;  // seconds
};

struct HitTrail {
    float previous[3];
    int32_t point;
    float angle;  // radians
    int32_t frames;
};

constexpr int32_t kHitSparkCount = 256;
constexpr int32_t kHitFlashFrames = 20;
constexpr int32_t kHitSparkSceneUid = 3291;

class TaskEffectHit : public TaskEffect {
public:
    TaskEffectHit();
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void pre_init(int32_t stage) override;
    void replay_seek(int32_t frame) override;
    void set_enable(uint8_t enable) override;
    void clear() override;
    void spawn(int32_t kind, const void* record) override;

    void attack_hit(const EffectAttackHitRecord& record);
    void motion_command(const EffectMotionCommandRecord& record);
    void play_spark_scene(int32_t spark_kind, const float* position, float pitch, float yaw);
    void start_flash(const float* position, int32_t color);

    int32_t flash_timer;
    int32_t flash_color;
    float flash_position[3];
    int32_t handles[2];
    int32_t next_scene;
    HitTrail trails[2];
};

// Spark kind (0 to 2) and flash colour row of an attack's hit kind; false when nothing happens.
bool hit_kind_effect(int32_t hit_kind, int32_t* spark_kind, int32_t* flash_color);
// The diffuse colour of the flash light for a colour row and the frames left.
void hit_flash_diffuse(int32_t color, int32_t timer, float out[4]);
// The root transform of a spark scene at a point with pitch and yaw (degrees).
void hit_spark_scene_matrix(float* out, const float* position, float pitch, float yaw);
// The side byte of a spark scene: bit 15 of (yaw - camera heading) as 16-bit angles.
uint8_t hit_spark_scene_side(float yaw, float heading);

// Adds n sparks at the origin flying along the direction and the angle (radians).
void hit_spark_emit(int32_t count, float ox, float oy, float oz, float dx, float dy, float dz, float angle);
// Draws all live sparks; once per frame from a render pass.
void hit_spark_draw();
// The spark pool while the hit effect holds it; null otherwise.
const HitSpark* hit_spark_pool();
int32_t hit_spark_live_count();
