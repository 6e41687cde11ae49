// The start-up mode: resident data, the system start-up and card tasks, the title, the console
// sign-in, the warning notice and the user-data load, then the menu. Its long-lived objects
// are made by the start-up list and freed by the teardown list.
#pragma once

#include <cstdint>

#include "cs/window_information.h"

void create_cs_warning_task();
void destroy_cs_warning_task();
void create_startup_mode_token();
void destroy_startup_mode_token();

// Constructs the start-up mode's objects built at load (the system start-up task).
void static_objects_startup_mode();

// The warning notice "WARNING" of the console start-up, with a save icon beside its text.
class TaskCsWarning : public TaskWindowInformation {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    // The centre of an open window's text area and its opacity; false when the window has
    // none.
    static bool get_text_pos(TaskWindowInformation* window, WindowTextPos* out);
    // Show, hide or move the icon of a holder (an object id, 0 none) when it exists.
    static void set_icon_visible(int32_t* holder, bool visible);
    static void set_icon_pos(int32_t* holder, float x, float y);

    int32_t countdown = 0;  // frames until a signed-in user's notice closes by itself
    int32_t save_icon = 0;  // 2D layout object id, 0 when none
};

// The warning notice made by the start-up list; null before it (or when it could not be made).
TaskCsWarning* get_cs_warning_task();

// State of the start-up unit.
struct StartupModeState {
    uint8_t demo;          // the demo ended, was skipped or was asked for by the title
    uint32_t title_stamp;  // the graphics frame counter when the title was last initialised
    void* movie_token;     // stands for the movie player in the movie calls
};
StartupModeState* get_startup_mode_state();

// Opens the card tasks of a cabinet start-up kind: the terminal (3) only player 1's, the
// server (1) and the tv (2) none, every other kind both players'.
void start_card_tasks(int32_t start_up_kind);
