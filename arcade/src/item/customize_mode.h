// The customize mode of the console terminal: its steps as the CS_TERM sub-mode runs them.
#pragma once

#include <cstdint>

class CustomizeMode {
public:
    // Each returns true when its step is finished; ctrl when the customize mode is done.
    static bool init();
    static bool ctrl();
    static bool dest();
};

class Task;
// The customize menu "CUSTOMIZE MENU" as the terminal menu opens it: its start (the task), the
// card entry handed to it, its decided flag and the flag's reset.
Task* open_customize_menu();
void set_customize_menu_value(int32_t entry);
bool customize_menu_result();
void reset_customize_menu_decided();
