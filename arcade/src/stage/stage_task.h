// The stage task and the stage table: the one task that loads, draws and releases the current
// stage (0 to 40), and the values the rest of the game reads of it.
#pragma once

#include <cstdint>

#include "fw/prj/vecmath/matrix4f.h"
#include "port/task.h"

constexpr int32_t kStageCount = 41;

// One row of the stage table.
struct StageTableRow {
    const char* code;
    const char* effect_category;
    uint32_t objset;
    int32_t object_a;
    int32_t object_b;
    int32_t object_animated;
    int32_t object_shadow_caster;
    int32_t object_flag200;
    int32_t object_flag400;
    int32_t flare[3];  // numbers inside the object set
    float flare_strength;
    int32_t flare_parameter;
    int32_t texture;
    const char* collision;
    const float* start_positions;  // two points
    const uint16_t* start_angles;  // two angles
    const float* camera_vector;
    const char* bgm_main;
    const char* bgm[6];
    int32_t render_mode;
    uint8_t fighter_entry100;
    uint8_t fighter_entry400;
    const int32_t* reflection;  // a, b, c; null for no reflection pass
    const int32_t* refraction;  // null for no refraction pass
    int32_t ring_type;
    int32_t layout;
    int32_t footstep;
    float shadow_dist_attn;
    float shadow_second;
    float ring_size;
    float wall_ring_size;
};

extern const StageTableRow stage_table[kStageCount];

class TaskStage : public Task {
public:
    ~TaskStage() override = default;
    bool init() override { return true; }
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // The fields to their values before a stage; the render switch takes the argument.
    void reset(uint8_t render_switch = 0);
    // The request rules of request_stage without the range message.
    void request(int32_t number);
    bool is_loading() const;

    int32_t state;
    int32_t stage_number;
    int32_t requested;
    const StageTableRow* row;
    uint8_t effect_flags;
    uint8_t draw_flare;
    uint8_t draw_object_a;
    uint8_t draw_object_b;
    uint8_t draw_animated;
    uint8_t render_switch;
    prj::vecmath::Matrix4f object_matrix;
    float rotation;

private:
    void load_step();
    void release_step();
};

// The singleton; null outside create_task_stage .. destroy_task_stage.
TaskStage* get_task_stage();

// Starts the task under `name`: false on success; true (after asking the old task to end) when a
// stage task has not been closed yet.
bool open_stage_task(const char* name, uint8_t render_switch);
void close_stage_task();
void request_stage(int32_t number);
bool is_stage_loading();
bool is_stage_task_alive();
bool is_stage_task_running();
int32_t get_stage_number();

void set_stage_effect_flags(uint8_t flags, uint8_t apply);
void get_stage_effect_flags(uint8_t* out);
void set_stage_draw_flare(uint8_t on);
void set_stage_draw_object_a(uint8_t on);
void set_stage_draw_object_b(uint8_t on);
void set_stage_draw_animated(uint8_t on);
void set_stage_render_switch(uint8_t on);
void set_stage_object_matrix(const float* matrix);
void set_stage_rotation(float degrees);

// Values of the loaded row; without one "stage is not read yet.\n" and a fallback.
int32_t get_stage_ring_type();
int32_t get_stage_footstep_set();
float get_stage_ring_size(int32_t which);
const float* get_stage_camera_vector();
const float* get_stage_start_positions();

// Lookups by number; no stage needs to be loaded.
const char* stage_table_get_code(int32_t number);
int32_t get_stage_number_by_name(const char* code);
const char* stage_table_get_bgm(int32_t number, int32_t kind);
int32_t stage_table_get_ring_type(int32_t number);
int32_t stage_table_get_layout(int32_t number);

// Ring tests over the ring half size and the floor height outside the ring.
float stage_outside_ring(const float* point);
float stage_outside_ring_height_margin(const float* point, float margin);
bool stage_outside_ring_margin(const float* point, float margin);
void stage_clear_ring_values();
float stage_ring_half_size();
float stage_outside_floor_height();

// The equipment weight of the two fighters (weighted point costs of their items).
float stage_equipment_weight();
// The weight factor of a character's equipment points.
float stage_chara_weight(int32_t chara);

// Single draws of the display step's objects.
void stage_entry_flag200(int32_t id);
void stage_entry_flag400(int32_t id);
void stage_entry_shadow_caster(int32_t id);
