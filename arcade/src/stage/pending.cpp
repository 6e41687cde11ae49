// Placeholders of the stage until it exists.
#include "arcade/src/stage/stage_systems.h"

// PENDING(stage): not built yet; nothing is created.
void create_task_stage() {}
// PENDING(stage): not built yet; nothing to destroy.
void destroy_task_stage() {}

#include "arcade/src/stage/stage_start_angles.h"

// PENDING(stage): the stage task is not built yet, so no stage is ever loaded.
const uint16_t* loaded_stage_start_angles() { return nullptr; }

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
