// Step functions of the modes and sub-modes (rows of the mode manager's tables); each
// returns true when its phase is finished.
#pragma once

#define KOVRA_MODE_STEPS(name) \
    bool name##_init(); \
    bool name##_ctrl(); \
    bool name##_dest();

// Start-up, game and menu modes with their sub-modes.
KOVRA_MODE_STEPS(mode_startup)
KOVRA_MODE_STEPS(mode_game)
KOVRA_MODE_STEPS(mode_menu)
KOVRA_MODE_STEPS(sub_data_initialize)
KOVRA_MODE_STEPS(sub_system_startup)
KOVRA_MODE_STEPS(sub_warning)
KOVRA_MODE_STEPS(sub_cs_title)
KOVRA_MODE_STEPS(sub_cs_signin)
KOVRA_MODE_STEPS(sub_cs_autoload)
KOVRA_MODE_STEPS(sub_cs_demo)
KOVRA_MODE_STEPS(sub_selector)
KOVRA_MODE_STEPS(sub_mode_selector)
KOVRA_MODE_STEPS(sub_vs)
KOVRA_MODE_STEPS(sub_gameover)
KOVRA_MODE_STEPS(sub_menu_main)

// Console terminal, training and online modes with their sub-modes.
bool cs_term_init();
bool cs_term_dest();
bool cs_training_init();
bool cs_training_dest();
// The ctrl of CS_TERM and CS_TRAINING.
bool cs_mode_ctrl();
KOVRA_MODE_STEPS(online)
KOVRA_MODE_STEPS(sub_cs_term_customize)
KOVRA_MODE_STEPS(sub_cs_term_replay_play)
KOVRA_MODE_STEPS(sub_cs_term_last_play)
KOVRA_MODE_STEPS(sub_cs_term_clip_play)
KOVRA_MODE_STEPS(sub_cs_training)
KOVRA_MODE_STEPS(online_startup)
KOVRA_MODE_STEPS(online_selector)
KOVRA_MODE_STEPS(online_menu)
// ONLINE_MATCHING has no dest of its own: it is done at once.
bool online_matching_init();
bool online_matching_ctrl();
KOVRA_MODE_STEPS(online_game)
KOVRA_MODE_STEPS(online_over)

#undef KOVRA_MODE_STEPS
