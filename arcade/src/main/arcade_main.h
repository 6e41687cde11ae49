// The arcade main: the game's entry layer above the application objects. It reads the
// options, initialises the game systems on the first idle call and runs the per-frame
// control step and display work through the idle and display callbacks.
#pragma once

#include <cstdint>
#include <string>

struct InputState;

// The arcade options record: one per module run, made by the start-up list.
struct ArcadeOptions {
    uint8_t debug = 0;                  // "-debug"
    int32_t start_mode = -1;            // "-m": the mode manager's start mode
    int32_t start_sub_mode_index = -1;  // "-s": index into the start mode's sub-mode list
    int32_t start_up_kind = -1;         // "-sm": server 1, tv 2, terminal 3, other 0
    uint8_t vsync_emulation = 0;        // "-ve": software frame pacing
    uint8_t full_screen = 0;            // "-fs"
    int32_t screen_mode = 0;            // screen-mode table index
    int32_t anti_alias = 0;             // "-aa", "-ss4x"
    int32_t wxga_scaled = 0;            // "-wxga"; used in screen mode 9 only
    uint8_t screenshot = 0;             // "-ss", "-ss4x": screenshot keys and capture on
    int32_t screenshot_4x = 0;          // "-ss4x": shots at twice the width and height
    uint8_t continuous_capture = 0;     // switched by the screenshot keys
    std::string screenshot_base;        // file name base of the shots
    int32_t shot_count = 0;             // single shots taken
    int32_t screenshot_format = 2;      // "-ssformat": ppm 0, bmp 1, tga 2, yuy2 3, jpg 4
};

// The options record (made by create_arcade_options); null outside the module's run.
ArcadeOptions* get_arcade_options();
void create_arcade_options();
void destroy_arcade_options();

// The option defaults; the screen mode is the cabinet type code (mode 9 scaled).
void reset_arcade_options();
// Sets the option defaults, reads the command line, selects the screen mode and registers
// arcade_init as the idle callback. Returns 0.
int arcade_main(int argc, char** argv);
// Fills the options record from the command line (the program name first); nothing when
// argv is null. "--help" prints the usage to standard error and parsing goes on.
void parse_options(int argc, char** argv);

// The first idle call: the game systems' initialisation, then the per-frame callbacks.
void arcade_init();
// Idle callback of every later frame: exit request, backup-memory writes, keyboard poll.
void idle_func();
// Display callback: main_ctrl, then the display work of the frame.
void display_func();
// Idle callback that registers none, so the next poll ends the game.
void exit_idle_func();
// The per-frame control step.
void main_ctrl();

// The steps of main_ctrl that read the players' input records.
// Escape pressed without Shift, Ctrl or Alt held requests the exit.
void main_ctrl_exit_key(const InputState* p0);
// With screenshots on: F1 held with F3 / F4 switches continuous capture, F2 takes one shot.
void main_ctrl_screenshot_keys(const InputState* p0);
// F12 on player 0, or actions 13 and 14 held together on either player, change the pause mode.
void main_ctrl_pause_keys(const InputState* p0, const InputState* p1);

uint8_t is_screenshot_enabled();
int32_t get_start_up_kind();
