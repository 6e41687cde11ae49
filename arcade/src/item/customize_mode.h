// The customize mode of the console terminal: its steps as the CS_TERM sub-mode runs them.
#pragma once

class CustomizeMode {
public:
    // Each returns true when its step is finished; ctrl when the customize mode is done.
    static bool init();
    static bool ctrl();
    static bool dest();
};
