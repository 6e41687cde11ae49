// The module started in-process with stage 0 loaded over a collision fixture, for the tests of
// the spring-bone chains and the cloth against the ring, the ground outside it and the water:
// the ring's half size is 8, the ground just outside it lies at -3.
#pragma once

#include "tests/motion/motion_root.h"

class ClothStage {
public:
    static constexpr float kOutsideGround = -3.0f;
    static constexpr float kRingHalf = 8.0f;

    // Starts the module and loads the stage; false when either fails.
    bool start();
    // Closes the stage task and puts the water back.
    void stop();
    // The water height that the ripple effect publishes (-1001: none).
    static void set_water(float height);

    MotionRoot root;
};
