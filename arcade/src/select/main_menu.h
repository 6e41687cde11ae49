// The console main menu "MAIN MENU", the root of the menu tree.
#pragma once

#include <cstdint>

// Starts the menu; the start result.
bool open_main_menu();
// Kills the menu (its sub-menus end with it).
void main_menu_close();
// Clears the menu's state after online play, so that the next menu is a plain main menu.
void main_menu_return_from_online();
// Asks the menu to save the user data at its next entry.
void request_user_data_save();
// The entry state of the team course menu (2: a course ended cleared).
void set_team_menu_entry_state(int32_t state);
