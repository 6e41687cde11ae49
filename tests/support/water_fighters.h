// Two fighters entered on the module started in-process, with the bone matrices of their
// skeletons written directly (the fighter tasks are not run), for the water effects' tests.
#pragma once

#include <cstdint>

#include "arcade/src/rob/rob_management.h"
#include "tests/motion/motion_root.h"

class WaterFighters {
public:
    // Starts the module on the sample boot files; false when it does not start.
    bool start();
    // Enters characters 1 and 2, waits for their loads and marks both active; false when a
    // fighter or its skeleton is missing.
    bool enter();
    // Closes the fighters' tasks.
    void close();
    // Runs the task manager's control pass `frames` times, one control step each.
    static void run(int frames);
    // Writes the translation of bone n of a fighter's skeleton.
    void place_bone(int32_t slot, int32_t bone, float x, float y, float z);
    // Moves every bone of a fighter's skeleton far above the water.
    void lift_all(int32_t slot);

    MotionRoot root;
    RobManagement* robs = nullptr;
};
