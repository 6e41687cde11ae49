// The tasks that close a game: "TASK_ENDING" (ending movie, result screen, game-over scene)
// and "TASK_VS_FINISH_ENDING" (the game-over scene only, after a two-player match).
#pragma once

#include <cstdint>

#include "port/task.h"

constexpr int32_t kEndingTimer = 300;
constexpr int32_t kGameOverFrames = 240;

class TaskEnding : public Task {
public:
    bool init() override { return true; }
    bool ctrl() override;
    bool dest() override;
    void disp2() override;
    virtual void reset_timer();

    uint32_t layout_id = 0;
    int32_t timer = 0;
    uint8_t direct = 0;
    void* movie = nullptr;  // the token the ending movie is started with
    int32_t kind = 0;
    uint8_t cleared = 0;
    uint8_t run_flag = 0;
    uint8_t ending_flag_1 = 0;
    uint8_t ending_flag_2 = 0;
    int32_t side = 0;
    int32_t state = 0;
    int32_t second_timer = 0;

    // Whether the run's end plays the ending music, and the game-over jingle.
    bool plays_ending_music() const;
    bool plays_jingle() const { return !(kind == 1 && !cleared); }
};

class TaskVsFinishEnding : public TaskEnding {
public:
    virtual void extra_a() {}
    virtual bool extra_b() { return false; }
    virtual void extra_c() {}
};

void create_task_ending();
void destroy_task_ending();
void create_task_vs_finish_ending();
void destroy_task_vs_finish_ending();
TaskEnding* get_task_ending();
TaskVsFinishEnding* get_task_vs_finish_ending();
// Input action 98 went down this frame on either player's input.
bool skip_pressed();
