// Placeholders of the CPU fighter control scripts until it exists.
#include "arcade/src/ctrl/ctrl_systems.h"

// PENDING(ctrl): not built yet; nothing is created.
void create_combo_store() {}
// PENDING(ctrl): not built yet; nothing to destroy.
void destroy_combo_store() {}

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
// PENDING(ctrl): no control tasks yet; no handle is opened.
RobCtrlHandle* open_rob_control(int32_t) { return nullptr; }
void close_rob_control(int32_t) {}
void reset_rob_control(int32_t) {}
void restart_rob_control(int32_t) {}
// PENDING(ctrl): no control files yet; nothing loads.
void request_load_ctrl_file(int32_t, int32_t) {}
void release_ctrl_file(int32_t) {}
bool is_ctrl_file_loading() { return false; }
