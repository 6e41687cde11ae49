// The handle through which the fighter core reaches a player's controller, and the per-player
// control tasks and control files.
#pragma once

#include <cstdint>

struct RobCommand;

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
    // The group's transition counter + 1.
    void add_vm_counter();
    // The controller's throw-escape counters back to 0.
    void clear_escape_counters();
    // The word at view offset 16 of the controller's own status.
    int32_t get_mhd_value() const;
    void set_mhd_value(int32_t value);
    // The controller's command record of the frame; nothing when `out` is null.
    void get_command(RobCommand* out) const;
    // The first, second and third word of the controller's current input record.
    uint32_t get_input();
    uint32_t get_input_word1();
    uint32_t get_input_word2();
    // Tells the controller of a fighter event (0 input reset, 1 counter window, 2 thrown, 3 hit
    // resolved or landed).
    void on_rob_event(int32_t type);
    // Marks a command flag of the controller's flag table (1, 4 hit; 2, 8 counter hit; 16
    // guarded; 32 reaction hit; 64 armour; 128 reversal; 256 throw start).
    void test_cmd_flag(uint32_t flag);
    // The fighter's 64 command bits of the frame.
    uint64_t get_cmd_bits() const;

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
