// The controller of one player: its records as the fighter and the control commands see them.
// The control task, its block and the script decisions that drive them come with the control
// task; the input builder fills the input ring every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/ctrl/rob_ctrl_status.h"

class RobImpl;
class RobInputMap;
class MonoStmGroup;
struct MhdComd;
class RobController;

// The request the controller leaves for its fighter.
struct RobCtrlRequest {
    RobController* owner = nullptr;
    int32_t pending = 0;
    int32_t kind = 0;
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// A jump request held back until the controller fires it.
struct CtrlCancelSlot {
    int32_t state = 0;
    int32_t motion = -1;
    int32_t b = 0, c = 0, d = 0;
};

// A timed window of follow-up bits or a follow-up script.
struct CtrlFollowSlot {
    int32_t state = 0;
    int32_t kind = 0;
    int32_t flags = 0;
    int32_t value = 0;
    float time = 0.0f;
    uint32_t bits = 0;
    int32_t entry = -1;
    int32_t machine = -1;
};

// The command records of the current motion header among which the controller chooses.
struct CtrlNodeList {
    int32_t choice = -1;
    int32_t owner = -1;
    std::vector<const MhdComd*> commands;
    RobController* previous_copy = nullptr;
};

class RobController {
public:
    // Builds this frame's input word, appends its record to the ring and hands it on.
    void build_input();

    int32_t control_mode = 1;
    int32_t flags = 0;
    int32_t idle_kind = 0;
    RobInputMap* input_map = nullptr;
    RobCtrlStatus self_status{};
    RobCtrlStatus opp_status{};
    uint8_t chgov_flags[4] = {};
    CtrlCancelSlot cancel_slot;
    int16_t nuke_base = 0;
    int16_t nuke_count = 0;
    int16_t nuke_max = 0;
    int32_t ctrl_flags = 0;
    CtrlFollowSlot follow_slot;
    CtrlNodeList node_list;
    MonoStmGroup* stm = nullptr;
    RobCtrlRequest request;
    uint8_t player = 255;
    RobImpl* rob = nullptr;
};
