// The continue countdown "CONTINUE" of the game in progress, in which a player who lost may
// come back, and its full-screen display "DISP_CONTINUE".
#pragma once

#include <cstdint>

#include "port/task.h"

class TaskContinue : public Task {
public:
    TaskContinue();
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void disp2() override;
    // Side 2, chara 21, the others -1, kind 5, cooldown 0, then init.
    void restore_defaults();

    int32_t state = 0;  // 0 closed, 1 offered, 2 counting, 3 expired, 4 accepted
    int32_t side = 2;
    int32_t chara = 21;
    int32_t costume = -1;
    int32_t color = -1;
    int32_t option = -1;
    int32_t kind = 5;  // 0 single player, 1 versus
    int32_t cooldown = 0;
    int32_t countdown = 599;
    int32_t seconds = 9;
};

// The one countdown task.
TaskContinue* get_continue_task();

// The continue handle of the game in progress; null when no game runs.
struct ContinueHandle {
    TaskContinue* task;
};
ContinueHandle* get_continue();
// Made with the game in progress and freed with it.
ContinueHandle* continue_create();
void continue_destroy();

// Offers a continue to a side with its selection (kind 0 single player, 1 versus: starts at once).
void continue_setup(ContinueHandle* handle, int32_t side, int32_t chara, int32_t costume, int32_t color,
                    int32_t option, int32_t kind);
// Starts the countdown.
void continue_open(ContinueHandle* handle);
// Runs the countdown from its start again.
void continue_restart(ContinueHandle* handle);
// Accepts the running countdown; the side and the kept selection stay readable.
bool continue_accept(ContinueHandle* handle);
void continue_close(ContinueHandle* handle);
void continue_set_seconds(TaskContinue* task, int32_t n);

bool continue_is_counting(ContinueHandle* handle);
bool continue_is_waiting(ContinueHandle* handle);
bool continue_is_offered(ContinueHandle* handle);
bool continue_is_accepted(ContinueHandle* handle);
bool continue_is_accepted_single(ContinueHandle* handle);
bool continue_is_counting_versus(ContinueHandle* handle);
// The owner reports a join: the continue was accepted.
bool continue_has_join(ContinueHandle* handle);
// True while the countdown counts (the game mode's name for continue_is_counting).
bool continue_waiting();

int32_t continue_get_side(ContinueHandle* handle);
int32_t continue_get_chara(ContinueHandle* handle);
int32_t continue_get_costume(ContinueHandle* handle);
int32_t continue_get_color(ContinueHandle* handle);
int32_t continue_get_option(ContinueHandle* handle);
int32_t continue_get_kind(ContinueHandle* handle);
int32_t continue_get_seconds(ContinueHandle* handle);
int32_t continue_get_elapsed(ContinueHandle* handle);

// The full-screen continue display, a child of the versus task.
class TaskGameContinue : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    ContinueHandle* handle = nullptr;
    uint32_t object = 0;
    int32_t last_shown = -1;
};
