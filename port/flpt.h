// The file platform layer and the debug print switch.
#pragma once

void flpt_init();
void flpt_term();
void debug_print_enable();
