// Placeholders of the CPU fighter control scripts.
#include "arcade/src/ctrl/rob_ctrl_handle.h"

// PENDING(ctrl): the controller keeps no 64-bit command bits yet; no command bit is set.
uint64_t RobCtrlHandle::get_cmd_bits() const { return 0; }
