// The staff roll "STAFFROLL": the credits text scrolled up the screen, in a plain mode over the
// options screen and an ending mode with its background layer and music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/task.h"

// The credits: lines of at most 40 characters whose first character gives their kind ("*"
// heading, "+" sub-heading, "-" a name at the heading column, else a name; empty: spacing).
std::vector<std::string> staffroll_lines();

class TaskStaffroll : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    int32_t roll_mode = 0;  // 0 plain; 1 and 2 the ending with its music
    int32_t roll_pads = 2;  // pad enable mode while the roll reads input
    float scroll = 0.0f;
    uint8_t finished = 0;
    uint32_t background_object = 0;
    // The credits, made with the task (the start-up list) and freed with it (the teardown list),
    // so that nothing of the module heap outlives the module's stop.
    const std::vector<std::string> lines = staffroll_lines();
};


TaskStaffroll* get_staffroll();
// Starts the roll; null when the start fails.
TaskStaffroll* open_staffroll(int32_t pads, int32_t mode);
bool staffroll_is_running();
void staffroll_close();
