// The mode and sub-mode manager: two levels of step functions that string the game's
// screens together.
#pragma once

#include <cstdint>

// Ids index the mode names, and start_mode_manager accepts 0 to 7, so a new mode touches both.
enum ModeId : int32_t {
    MODE_STARTUP = 0,
    MODE_ADVERTISE = 1,
    MODE_GAME = 2,
    MODE_DATA_TEST = 3,
    MODE_MENU = 4,
    MODE_CS_TERM = 5,
    MODE_CS_TRAINING = 6,
    MODE_ONLINE = 7,
    MODE_MAX = 8,
};

// The order must match the sub-mode name table, which is indexed by these values.
enum SubModeId : int32_t {
    SUB_DATA_INITIALIZE = 0,
    SUB_SYSTEM_STARTUP,
    SUB_WARNING,
    SUB_CS_TITLE,
    SUB_CS_SIGNIN,
    SUB_CS_AUTOLOAD,
    SUB_CS_DEMO,
    SUB_LOGO,
    SUB_RATING,
    SUB_DEMO,
    SUB_TITLE,
    SUB_TITLE_TV,
    SUB_LOGO_TV,
    SUB_LOGO_TERMINAL,
    SUB_MANUAL_TERMINAL,
    SUB_TITLE_TERMINAL,
    SUB_LOOP_TERMINAL,
    SUB_SELECTOR,
    SUB_MODE_SELECTOR,
    SUB_VS,
    SUB_GAMEOVER,
    SUB_DATA_TEST_MAIN,
    SUB_DATA_TEST_MISC,
    SUB_DATA_TEST_OBJ,
    SUB_DATA_TEST_STG,
    SUB_DATA_TEST_MOT,
    SUB_DATA_TEST_COLLISION,
    SUB_DATA_TEST_SPR,
    SUB_DATA_TEST_AET,
    SUB_DATA_TEST_AUTH_3D,
    SUB_DATA_TEST_CHR,
    SUB_DATA_TEST_ITEM,
    SUB_DATA_TEST_PERF,
    SUB_DATA_TEST_TNMT,
    SUB_DATA_TEST_BATTLE,
    SUB_DATA_TEST_KOTSP_SS,
    SUB_MENU_MAIN,
    SUB_CS_TERM_CUSTOMIZE,
    SUB_CS_TERM_REPLAY_PLAY,
    SUB_CS_TERM_LAST_PLAY,
    SUB_CS_TERM_CLIP_PLAY,
    SUB_CS_TRAINING,
    SUB_ONLINE_STARTUP,
    SUB_ONLINE_SELECTOR,
    SUB_ONLINE_MENU,
    SUB_ONLINE_MATCHING,
    SUB_ONLINE_GAME,
    SUB_ONLINE_OVER,
    // Fixed by hand: a new sub-mode has to raise it, and the table size checks compare against it.
    // Also means "none" and ends a running order.
    SUB_MODE_MAX = 48,
};

using ModeStepFunc = bool (*)();

// A null init or dest counts as finished at once, but a null ctrl never finishes.
struct ModeEntry {
    int32_t id;
    ModeStepFunc init;
    ModeStepFunc ctrl;
    ModeStepFunc dest;
    int32_t sub_modes[16];  // running order, ended by 48
    int32_t follow_on;
};

struct SubModeEntry {
    int32_t id;
    uint8_t stops_on_pause;
    ModeStepFunc init;
    ModeStepFunc ctrl;
    ModeStepFunc dest;
};

struct ModeState {
    int32_t mode;
    // The follow-on mode until request_mode replaces it.
    int32_t next_mode;
    int32_t prev_mode;
    int32_t mode_phase;  // 0 init, 1 ctrl, 2 dest
    uint8_t mode_change_pending;
    // Set when the mode's dest finishes; a mode change needs this and sub_mode_finished.
    uint8_t mode_dest_done;
    // Keeps running across sub-mode changes, unlike sub_mode_frames.
    int32_t mode_frames;
    int32_t mode_step;
    int32_t sub_mode;
    int32_t next_sub_mode;
    int32_t prev_sub_mode;
    int32_t sub_phase;  // 0 init, 1 ctrl, 2 dest, 3 idle
    uint8_t sub_mode_change_pending;
    // Blocks further sub-mode steps until ctrl_mode makes the change.
    uint8_t sub_mode_finished;
    int32_t sub_mode_frames;
    int32_t sub_step;
    int32_t start_mode;
    int32_t start_sub_mode;
};

void start_mode_manager(int32_t mode, int32_t sub_mode_index);
void ctrl_mode();
// Immediate; request_mode and request_sub_mode let the dest steps run first.
void change_mode(int32_t mode, int32_t sub_mode);
void request_mode(int32_t mode);
void request_sub_mode(int32_t sub_mode);
// Points to the live state, so writes through it steer the manager.
ModeState* get_mode_state();
bool is_advertise_mode();
uint8_t sub_mode_stops_on_pause();
const char* get_mode_name(int32_t mode);
const char* get_cur_mode_name();
const char* get_cur_sub_mode_name();

// The constant tables.
const ModeEntry* get_mode_entry(int32_t mode);
// Null for an unknown id, SUB_MODE_MAX included.
const SubModeEntry* get_sub_mode_entry(int32_t sub_mode);
