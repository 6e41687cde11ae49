// Placeholders of the arcade main until it exists.
#include "arcade/src/main/arcade_main.h"
#include "port/mode_steps.h"
#include "arcade/src/main/startup_mode.h"

// PENDING(main): registers no callback yet, so the first poll ends the game.
int arcade_main(int, char**) { return 0; }

#define KOVRA_PENDING_STEPS(name) \
    bool name##_init() { return true; } \
    bool name##_ctrl() { return true; } \
    bool name##_dest() { return true; }

// PENDING(main): the start-up mode and its sub-modes finish at once.
KOVRA_PENDING_STEPS(mode_startup)
// PENDING(main): the game mode finishes at once.
KOVRA_PENDING_STEPS(mode_game)
// PENDING(main): the menu mode finishes at once.
KOVRA_PENDING_STEPS(mode_menu)
// PENDING(main): data initialisation finishes at once.
KOVRA_PENDING_STEPS(sub_data_initialize)
// PENDING(main): system start-up finishes at once.
KOVRA_PENDING_STEPS(sub_system_startup)
// PENDING(main): the warning screen finishes at once.
KOVRA_PENDING_STEPS(sub_warning)
// PENDING(main): the title finishes at once.
KOVRA_PENDING_STEPS(sub_cs_title)
// PENDING(main): sign-in finishes at once.
KOVRA_PENDING_STEPS(sub_cs_signin)
// PENDING(main): the automatic load finishes at once.
KOVRA_PENDING_STEPS(sub_cs_autoload)
// PENDING(main): the demo finishes at once.
KOVRA_PENDING_STEPS(sub_cs_demo)
// PENDING(main): the selector finishes at once.
KOVRA_PENDING_STEPS(sub_selector)
// PENDING(main): the mode selector finishes at once.
KOVRA_PENDING_STEPS(sub_mode_selector)
// PENDING(main): the versus sub-mode finishes at once.
KOVRA_PENDING_STEPS(sub_vs)
// PENDING(main): game over finishes at once.
KOVRA_PENDING_STEPS(sub_gameover)
// PENDING(main): the main menu finishes at once.
KOVRA_PENDING_STEPS(sub_menu_main)

// PENDING(main): not built yet; nothing is created.
void create_arcade_options() {}
// PENDING(main): not built yet; nothing to destroy.
void destroy_arcade_options() {}

// PENDING(main): not built yet; nothing is created.
void create_cs_warning_task() {}
// PENDING(main): not built yet; nothing to destroy.
void destroy_cs_warning_task() {}

// PENDING(main): not built yet; nothing is created.
void create_startup_mode_token() {}
// PENDING(main): not built yet; nothing to destroy.
void destroy_startup_mode_token() {}
