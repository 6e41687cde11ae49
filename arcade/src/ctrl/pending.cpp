// Placeholders of the CPU fighter control scripts until it exists.
#include "arcade/src/ctrl/ctrl_systems.h"

// PENDING(ctrl): not built yet; nothing is created.
void create_ctrl_file_list() {}
// PENDING(ctrl): not built yet; nothing to destroy.
void destroy_ctrl_file_list() {}

// PENDING(ctrl): not built yet; nothing is created.
void create_ctrl_file_map() {}
// PENDING(ctrl): not built yet; nothing to destroy.
void destroy_ctrl_file_map() {}

// PENDING(ctrl): nothing constructed at load yet; to build: the two TaskRobCtrl tasks ("ROB_CONTROL"), the control word and its flag.
void static_objects_rob_ctrl() {}

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/rob/rob_impl.h"

// PENDING(ctrl): no controller yet; a handle holds none and answers neutrally.
int32_t RobCtrlHandle::get_control_mode() const { return 1; }
void RobCtrlHandle::set_control_mode(int32_t) {}
int32_t RobCtrlHandle::get_transitions() const { return 0; }
bool RobCtrlHandle::is_vm_halted() const { return true; }
bool RobCtrlHandle::get_vm_node_flag() const { return false; }
uint8_t RobCtrlHandle::get_flag_bit0() const { return 0; }
uint8_t RobCtrlHandle::get_flag_bit1() const { return 0; }
void RobCtrlHandle::on_motion_start_cancel() {}
void RobCtrlHandle::follow_drop_unstarted() {}
void RobCtrlHandle::clear_ctrl_flag1() {}
void RobCtrlHandle::add_vm_counter() {}
void RobCtrlHandle::clear_escape_counters() {}
int32_t RobCtrlHandle::get_mhd_value() const { return 0; }
void RobCtrlHandle::set_mhd_value(int32_t) {}
// PENDING(ctrl): no controller yet: the command record is the empty command (type 0).
void RobCtrlHandle::get_command(RobCommand* out) const
{
    if (out) *out = RobCommand{};
}
// PENDING(ctrl): no controller yet: no input.
uint32_t RobCtrlHandle::get_input() { return 0; }
// PENDING(ctrl): no controller yet: no input.
uint32_t RobCtrlHandle::get_input_word1() { return 0; }
// PENDING(ctrl): no controller yet: no input.
uint32_t RobCtrlHandle::get_input_word2() { return 0; }
// PENDING(ctrl): no controller yet: nobody to tell.
void RobCtrlHandle::on_rob_event(int32_t) {}
// PENDING(ctrl): no controller flag table yet; the mark is dropped.
void RobCtrlHandle::test_cmd_flag(uint32_t) {}
// PENDING(ctrl): no controller commands yet; no command bit is set.
uint64_t RobCtrlHandle::get_cmd_bits() const { return 0; }
// PENDING(ctrl): no control tasks yet; no handle is opened.
RobCtrlHandle* open_rob_control(int32_t) { return nullptr; }
void close_rob_control(int32_t) {}
void reset_rob_control(int32_t) {}
void restart_rob_control(int32_t) {}
// PENDING(ctrl): no control files yet; nothing loads.
void request_load_ctrl_file(int32_t, int32_t) {}
void release_ctrl_file(int32_t) {}
bool is_ctrl_file_loading() { return false; }
