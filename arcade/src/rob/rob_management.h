// The fighter manager and the fighter as the game mode reads them.
#pragma once

#include <cstdint>

class RobImpl {
public:
    // One of the fighter's four 16-bit combat counters (0 to 3).
    int16_t get_combat_counter(int32_t index) const;
};

class RobManagement {
public:
    // The fighter of a side; null when the slot is free.
    RobImpl* get_rob(int32_t side);
};

// The fighter manager; null before it is created.
RobManagement* get_rob_management();
