// The per-player control tasks "ROB_CONTROL" and their control blocks: the input ring, the
// controller with its previous-frame copy, the script machines and the key history.
#pragma once

#include <cstdint>

#include "arcade/src/ctrl/rob_controller.h"
#include "arcade/src/ctrl/rob_input.h"
#include "port/task.h"

class RobCtrlHandle;

// One entry of the key history: an input state and how long it lasted.
struct CtrlKeyEntry {
    int32_t kind;
    int32_t value;
    int32_t mask;
    int32_t count;  // -1 unused; at most 9999
    int32_t command_frame;
    int32_t inputs[5];
};

struct CtrlKeyHistory {
    int32_t index;
    int32_t last_mask;
    CtrlKeyEntry entries[32];
};

struct RobCtrlBlock {
    uint8_t active;
    RobInputRecord ring[kInputRingSize];
    RobController controller;
    RobController previous_state;
    CtrlKeyHistory history;
    // Owned by the block; the controllers only point at them.
    RobInputMap* map;
};

class TaskRobCtrl : public Task {
public:
    ~TaskRobCtrl() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // Frees the block (and clears the handle's pointers to it); true.
    bool free_block();
    // Builds the block afresh.
    void build_block();

    int32_t player = -1;
    RobCtrlHandle* handle = nullptr;
    RobCtrlBlock* block = nullptr;
};

RobCtrlHandle* get_rob_ctrl_handle(int32_t player);
// The player's control task (null outside 0 and 1, or before start-up).
TaskRobCtrl* get_rob_ctrl_task(int32_t player);

// The development switches: per player the control switch (on) and the keep-slots switch
// (off), and the key-history display (off).
bool rob_ctrl_enabled(int32_t player);
void set_rob_ctrl_enabled(int32_t player, bool on);
bool rob_ctrl_keep_slots(int32_t player);
void set_rob_ctrl_keep_slots(int32_t player, bool on);
bool rob_ctrl_debug_display();
void set_rob_ctrl_debug_display(bool on);

// The input state of a record: the relative word masked to G, P, K, E, U, D, F and B.
int32_t ctrl_key_state(const RobInputMap& map, const RobInputRecord& record);
// The key-history step of a frame: notes the newest record and the request of the frame.
void note_key_history(CtrlKeyHistory& history, const RobInputMap& map, const RobController& controller);
void reset_key_history(CtrlKeyHistory& history);
