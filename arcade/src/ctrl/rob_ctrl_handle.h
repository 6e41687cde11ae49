// The handle through which the fighter core reaches a player's controller, and the per-player
// control tasks and control files.
#pragma once

#include <cstdint>

class RobCtrlHandle {
public:
    // 1 when the handle holds no controller.
    int32_t get_control_mode() const;
    void set_control_mode(int32_t mode);
    int32_t get_transitions() const;
    bool is_vm_halted() const;
    bool get_vm_node_flag() const;
    uint8_t get_flag_bit0() const;
    uint8_t get_flag_bit1() const;
    void on_motion_start_cancel();
    void follow_drop_unstarted();
    void clear_ctrl_flag1();

    void* block = nullptr;
    void* controller = nullptr;
};

// Opens the player's control task and returns its handle; null when none could be made.
RobCtrlHandle* open_rob_control(int32_t player);
void close_rob_control(int32_t player);
// Rebuild a player's control block when it is active (restart keeps the control mode).
void reset_rob_control(int32_t player);
void restart_rob_control(int32_t player);

// The control files "./rom/rob/ctrl_" + file code + ".bin", one per player.
void request_load_ctrl_file(int32_t player, int32_t chara);
void release_ctrl_file(int32_t player);
bool is_ctrl_file_loading();
