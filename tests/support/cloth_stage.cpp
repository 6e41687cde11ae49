/*
 * Brings a stage up and down by running frames by hand, settling file reads after each frame's
 * tasks. A start succeeds only if the loaded stage reports the fixture's ring size and outside
 * floor height.
 */
#include "tests/support/cloth_stage.h"

#include "arcade/src/effect/effect_ripple.h"
#include "arcade/src/stage/stage_task.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tools/datagen/field_coli_writer.h"

namespace {

void cloth_stage_run(int frames)
{
    for (int i = 0; i < frames; ++i) {
        frame_timer_begin();
        ctrl_task();
        frame_timer_end();
        MotionRoot::settle_files();
    }
}

}  // namespace

bool ClothStage::start()
{
    root.put_sample_files();
    datagen::FieldColiFileIn coli;
    coli.polygons.push_back(datagen::field_floor(1, 0x100, 0.0f, kRingHalf + 1.0f, 0.5f, kOutsideGround));
    root.put("rom/STGTST_COLI.000.bin", datagen::field_coli_image(coli));
    if (!root.start()) return false;
    kill_all_tasks();
    cloth_stage_run(3);
    if (open_stage_task("STAGE", 0)) return false;
    request_stage(0);
    // Bounded at 30 frames, so a load that never finishes reaches the check below instead of
    // hanging.
    for (int i = 0; i < 30 && (get_stage_number() != 0 || is_stage_loading()); ++i) cloth_stage_run(1);
    MotionRoot::output();
    return stage_ring_half_size() == kRingHalf && stage_outside_floor_height() == kOutsideGround;
}

void ClothStage::stop()
{
    set_water(-1001.0f);
    close_stage_task();
    cloth_stage_run(12);
}

void ClothStage::set_water(float height)
{
    // Without a ripple state the height is dropped silently.
    if (RippleState* s = ripple_get_state()) s->water_height = height;
}
