// The information strip "INFORMATION": a resident task that prints the arcade's information
// texts over every screen (the blinking title prompt, the per-player credit prompts and the
// closing-time notices). The screens choose what it shows with set_task_kind.
#pragma once

#include <cstdint>

#include "port/task.h"

// The long-lived objects of the information, made by the start-up list and freed by the teardown list.
void information_create();
void information_destroy();

class TaskInformation : public Task {
public:
    TaskInformation() = default;
    ~TaskInformation() override = default;

    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void disp2() override;

    // 0 nothing, 1 title, 3 in a game, 4 game over, 8 customize (2, 5 to 7, 9 to 11 also known).
    int32_t display_kind = 0;
    int32_t frames = 0;  // counted by disp2
    uint8_t blink = 0;   // bit 0 of frames / 60
    uint8_t visible = 0;
    uint8_t flag2 = 0;
};

// The one strip, started by the start-up mode under the name "INFORMATION".
TaskInformation* information_task();
// Constructs the strip at load.
void static_objects_information();

// Stores the kind (kinds 1 and 2 also set the visible byte); returns kind - 1.
int32_t set_task_kind(TaskInformation* task, int32_t kind);

bool information_has_notice();
void information_clear_notice();
bool information_is_busy();
void information_set_player_values(int32_t player1, int32_t player2);
// The player's flag while the strip is not busy, the player's value is set and the flags are
// enabled; else 0.
uint8_t information_get_player_flag(int32_t player);
// Prints the network information text 16 below y, centred; the select screen calls it.
void information_draw_net_text(float y);

// State of the unit that the screens and tests read.
int32_t information_prompt_state(int32_t player);
// Closing notice: 0 none, 1 closing in progress, 2 closing done, 3 restart countdown.
int32_t information_closing_state();
// The title prompt the strip prints this frame; null when it prints none.
const char* information_title_prompt();
