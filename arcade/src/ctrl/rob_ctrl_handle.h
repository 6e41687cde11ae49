// The handle through which the fighter core, the motion headers and the training mode reach a
// player's controller, and the per-player control tasks and control files.
#pragma once

#include <cstdint>

class RobController;
struct RobCtrlBlock;

class RobCtrlHandle {
public:
    // 1 when the handle holds no controller.
    int32_t get_control_mode() const;
    void set_control_mode(int32_t mode);
    // True while the control mode is 4 (the fighter fights); false without a controller.
    bool is_mode4() const;
    // Kind and six values of the pending request, else seven zeros; nothing when `out` is null.
    void get_request(int32_t* out) const;
    // The first, second and third word of the controller's newest input record.
    uint32_t get_input();
    uint32_t get_input_word1();
    uint32_t get_input_word2();
    uint8_t get_input_flag2();
    uint8_t get_input_flag3();
    int32_t get_previous_input();
    int32_t to_relative_keys(int32_t word) const;
    // A waiting follow-up slot whose flags meet `mask` is triggered.
    void test_cmd_flag(int32_t mask);
    void clear_mark2_window();
    // The controller's throw-escape counters back to 0.
    void clear_escape_counters();
    void on_motion_start_cancel();
    void follow_drop_unstarted();
    bool is_follow_running() const;
    void resume_bit(int32_t bit);
    void clear_ctrl_flag1();
    uint8_t get_flag_bit0() const;
    uint8_t get_flag_bit1() const;
    uint8_t get_flag_bit3() const;
    int32_t get_last_post_motion() const;
    int32_t get_transitions() const;
    // The group's transition counter + 1.
    void add_vm_counter();
    bool is_vm_halted() const;
    bool get_vm_node_flag() const;
    // The word at view offset 16 of the controller's own status.
    int32_t get_mhd_value() const;
    void set_mhd_value(int32_t value);
    // The controller's script value: the same view word; -1 without a controller.
    int32_t get_script_value() const;
    // Byte `index` (0 to 3) of the controller's flags; other indexes read 0 and write nothing.
    uint8_t get_chgov_flag(int32_t index) const;
    void set_chgov_flag(int32_t index, uint8_t value);
    // Tells the controller of a fighter event (0 input reset, 1 counter window, 2 thrown, 3 hit
    // resolved or landed, 4 follow-up reset).
    void on_rob_event(int32_t kind);
    // The fighter's 64 command bits of the frame.
    uint64_t get_cmd_bits() const;

    RobCtrlBlock* block = nullptr;
    RobController* controller = nullptr;
};

// Opens the player's control task and returns its handle; null when none could be made.
RobCtrlHandle* open_rob_control(int32_t player);
void close_rob_control(int32_t player);
// Rebuild a player's control block when it is active (restart keeps the control mode).
void reset_rob_control(int32_t player);
void restart_rob_control(int32_t player);

// The control files "./rom/rob/ctrl_" + file code + ".bin", one per player.
void request_load_ctrl_file(int32_t player, int32_t chara_id);
void release_ctrl_file(int32_t player);
bool is_ctrl_file_loading();
