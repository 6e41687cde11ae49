// The boot hook of the fighter control debug display.
#pragma once

// Run by the boot loaders of the module's start.
void init_task_rob_ctrl_debug();
