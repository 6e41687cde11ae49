// The habit memory of a brain: motion ids counted in four situations, noted when a situation
// turned out badly for the brain and consumed when it went well.
#pragma once

#include <cstdint>
#include <map>

struct AiHabitSlot {
    int32_t countdown = 0;
    int32_t last_id = -1;
    std::map<int32_t, int32_t> counts;  // positive counts only
};

struct AiHabitMemory {
    int32_t mode = 0;  // 0 off, 1 or 2
    int32_t countdown = 0;
    AiHabitSlot slots[4];

    void clear();
    void tick(int32_t mode_value);
    void add(int32_t slot, int32_t id, int32_t delta);
    void note(int32_t slot, int32_t id);
    void consume(int32_t slot, int32_t id);
    int32_t count(int32_t slot, int32_t id) const;
    bool is_recent(int32_t slot, int32_t id) const;
    bool test(int32_t slot, int32_t id) const;
};
