// Placeholders of the stage until it exists.
#include "arcade/src/stage/stage_systems.h"

// PENDING(stage): not built yet; nothing is created.
void create_task_stage() {}
// PENDING(stage): not built yet; nothing to destroy.
void destroy_task_stage() {}

#include "arcade/src/stage/stage_start_angles.h"

// PENDING(stage): the stage task is not built yet, so no stage is ever loaded.
const uint16_t* loaded_stage_start_angles() { return nullptr; }

#include "arcade/src/stage/stage.h"

// PENDING(stage): no stage task yet; nothing to wait for.
int32_t open_stage_task(const char*, int32_t) { return 0; }
// PENDING(stage): no stage task yet.
void request_stage(int32_t) {}
// PENDING(stage): no stage task yet.
void set_stage_effect_flags(uint8_t, bool) {}
// PENDING(stage): no stage task yet; answers ready so that a match goes on.
bool is_stage_ready() { return true; }
// PENDING(stage): no stage task yet; stage 0.
int32_t get_stage_number() { return 0; }
// PENDING(stage): no stage task yet.
void close_stage_task() {}
// PENDING(stage): no stage table yet; no music.
const char* stage_table_get_bgm(int32_t, int32_t) { return nullptr; }
// PENDING(stage): no stage table yet; no code.
const char* stage_get_code(int32_t) { return ""; }

#include "arcade/src/stage/stage_data.h"

// PENDING(stage): no stage data record yet; the built-in start points one unit either side.
const float* get_stage_data_record()
{
    static const float kDefault[6] = {-1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    return kDefault;
}
// PENDING(stage): no stage data record yet; the default floor.
int32_t get_stage_floor_kind() { return 0; }
// PENDING(stage): no stage data record yet; an ordinary stage.
int32_t get_stage_data_value() { return 0; }

#include "arcade/src/stage/stage_floor.h"

// PENDING(stage): no stage is loaded yet, so the floor lies at 0 everywhere.
float get_stage_floor_height(const prj::vecmath::Vector3<float>&, float) { return 0.0f; }
