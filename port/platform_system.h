// The platform system layer between the application objects and the host.
#pragma once

void platform_init_hook();
bool platform_after_gl_init();
void platform_poll();
void platform_term();
// Runs the arcade main with the argument count and vector kept by the application.
int platform_start_game();
