// The control commands that compiled control scripts call through "call_pse": the 63-row
// command table, the dispatcher, the operand readers and the per-run call state with the
// key-scan cursor and its save stack.
#pragma once

#include <cstdint>

class RobController;

struct CtrlCommand {
    int32_t (*handler)(RobController* controller);
    const char* name;
};
constexpr int32_t kCtrlCommandCount = 63;
extern const CtrlCommand g_ctrl_commands[kCtrlCommandCount];

// The call state of the run in progress (module-wide: one controller's run at a time).
struct CtrlCallState {
    RobController* controller;
    int32_t last_result;
    uint32_t operand_count;
    const int32_t* operands;
    uint32_t operand_pos;
};

// The key-scan cursor of the input commands.
struct KeyScan {
    uint16_t index;
    int32_t mode;
    int32_t base;
    int32_t allowed;
    int32_t mask;
    int16_t changes;
    int32_t ng_buttons;
    uint16_t back;
};
constexpr int32_t kKeyScanStackSize = 32;

void bind_ctrl_commands(RobController* controller);
void init_key_scan(RobController* controller);
int32_t dispatch_ctrl_command(int32_t index, int32_t count, const int32_t* arguments);
int32_t get_last_ctrl_result();
void push_key_scan();
void pop_key_scan();
int32_t read_operand();
float read_float_operand();

// The state itself, for the controller's tests.
CtrlCallState& ctrl_call_state();
KeyScan& ctrl_key_scan();
int16_t ctrl_key_scan_top();
