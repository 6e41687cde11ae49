// Two fighters for the water effects' tests.
#include "tests/support/water_fighters.h"

#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_load.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tools/datagen/skeleton_writers.h"

// The sample files and the skeleton go into the root before it starts, and bone data is requested
// only after the earlier tasks are killed and three control passes have run.
bool WaterFighters::start()
{
    root.put_sample_files();
    root.put("rom/bone_data.bin", datagen::fighter_bone_data());  // with the fighter skeleton
    if (!root.start()) return false;
    kill_all_tasks();
    for (int i = 0; i < 3; ++i) ctrl_task();
    request_load_bone_data();
    MotionRoot::settle([] { return check_bone_data_loaded(); });
    robs = get_rob_management();
    MotionRoot::output();
    return robs != nullptr;
}

void WaterFighters::run(int frames)
{
    for (int i = 0; i < frames; ++i) {
        frame_timer_begin();
        ctrl_task();
        frame_timer_end();
        MotionRoot::settle_files();
    }
}

bool WaterFighters::enter()
{
    RobStartPos entry;
    entry.kind = 0;
    // The two entries must return slots 0 and 1 in that order, because the loop below addresses
    // the fighters by those numbers.
    if (robs->entry_rob(1, &entry, 0) != 0 || robs->entry_rob(2, &entry, 0) != 1) return false;
    run(3);
    // Bounded to 40 further steps, so a load that never ends cannot hang the test.
    for (int i = 0; i < 40 && TaskRobLoad::is_busy(); ++i) run(1);
    run(4);
    for (int32_t slot = 0; slot < 2; ++slot) {
        robs->set_rob_active(slot, true);
        Motion* m = robs->get_motion(slot);
        if (!robs->get_rob(slot) || !m || !m->get_bone_matrix(139)) return false;
        lift_all(slot);
    }
    MotionRoot::output();
    return true;
}

void WaterFighters::close()
{
    // Since robs is nulled at the end, a second close does nothing.
    if (!robs) return;
    robs->close_rob_tasks();
    for (int i = 0; i < 4; ++i) ctrl_task();
    release_bone_data();
    robs = nullptr;
}

void WaterFighters::place_bone(int32_t slot, int32_t bone, float x, float y, float z)
{
    MotMat4* m = robs->get_motion(slot)->get_bone_matrix(uint64_t(bone));
    // Resetting first drops any earlier rotation; the translation then sits at elements 3, 7 and
    // 11.
    m->set_identity();
    m->m[3] = x;
    m->m[7] = y;
    m->m[11] = z;
}

void WaterFighters::lift_all(int32_t slot)
{
    Motion* m = robs->get_motion(slot);
    // The first null matrix ends the walk, so no bone count is needed.
    for (uint32_t i = 0; MotMat4* b = m->get_bone_matrix(i); ++i) {
        b->set_identity();
        b->m[7] = 50.0f;
    }
}
