// The long-lived objects of the debug print, made by the start-up list and freed by the teardown list.
#pragma once

void debug_print_init();
void debug_print_term();
