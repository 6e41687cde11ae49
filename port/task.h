// The task manager: every per-frame piece of work runs as a named task.
#pragma once

// Posts kill to every registered task whose mode is not 0 (nothing when locked).
void kill_all_tasks();
// One control pass of the task manager.
void ctrl_task();
// True while some registered task is in its dest phase.
bool any_task_ending();
