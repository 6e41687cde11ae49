// One row of a training pause menu's item list.
#pragma once

#include <cstdint>

// Label text id and help text id (UI string archive), the action (a member function of the menu
// that returns the menu's next state; this-adjustment 0), a reserved word, and the group (a row
// whose group is greater than the row above it is drawn one line lower).
template <class Menu>
struct TrnPauseItem {
    using action_type = int32_t (Menu::*)();

    int32_t label_id;
    int32_t help_id;
    action_type action;
    uint64_t reserved;
    int32_t group;
};
