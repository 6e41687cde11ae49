// The console menu tree under "MAIN MENU": the arcade branch (arcade settings, score attack,
// team courses), versus and the multi-player entry. Every menu is one object for the whole run
// of the module, started by name whenever it is shown, so its cursor and `decided` flag stay
// between runs and the path to a started game can be reopened after it.
#pragma once

#include <cstdint>

#include "arcade/src/select/menu_family.h"
#include "cs/window_information.h"

// "NORMAL MENU": CPU level, rounds, round time and both lives, then the arcade play mode.
class TaskMenuArcadeNormal : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    bool on_cursor_h(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    int32_t value[5] = {};
    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    TaskWindowInformation unlock_window;
    uint8_t row_state[5] = {};
    uint8_t seen_unlock = 0;
    CsCursor arrows;
    char help_text[512] = {};

private:
    void close_all();
};

// "SCOREATTACK MENU": one of three routes, the best score so far, then the score attack.
class TaskMenuScoreAttack : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow head_window;
    uint8_t ending = 0;
    uint8_t row_state[3] = {};
    uint32_t route_object = 0;
    char help_text[512] = {};

private:
    void show_route();
    void close_all();
};

// "ALL CLEAR INFO WIN": the congratulation after the run that cleared the last stage.
class CTaskAllClearInfoWindow : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow window;
    uint8_t ending = 0;
};

// "DIFFICULTY CHANGE WINDOW": the choice between the challenge's normal and expert areas.
class CTaskDifficultyChangeWindow : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    uint8_t row_state[2] = {};
};

// "LICENCECHALLENGE MENU": the 50 stages of the licence challenge, five shown at a time.
class TaskMenuArcadeLicenceChallenge : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow head_window;
    uint8_t ending = 0;
    CTaskAllClearInfoWindow all_clear_window;
    CTaskDifficultyChangeWindow difficulty_window;
    uint8_t locked[50] = {};
    uint8_t difficulty_open = 0;
    uint8_t first_visible = 0;
    int32_t count_seen = -1;
    CsCursor arrows;

private:
    void refresh_locked();
    void set_arrows();
    void close_all();
};

// "ARCADE MENU": the arcade settings, the score attack, the licence stages and the team courses.
class TaskMenuArcade : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    uint8_t row_state[4] = {};
    Task* child = nullptr;
    TaskMenuArcadeNormal normal_menu;
    TaskMenuScoreAttack score_attack_menu;
    TaskMenuArcadeLicenceChallenge licence_menu;
    PlayModeRequest course_request;
    int32_t course_level = 0;
};

// "VERSUS MENU": the rules of a two-player match on one console; needs a pad for player 2.
class TaskMenuVersus : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    bool on_cursor_h(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    int32_t value[5] = {};
    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    uint8_t second_pad = 0;
    uint8_t row_state[5] = {};
    CsCursor arrows;

private:
    void close_all();
};

// "MULTI MENU": the entry to online play, with its notices when the platform denies it.
class TaskMenuMulti : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    uint8_t row_state[3] = {};
    uint8_t entered = 0;
    TaskWindowInformation info_window;
    char warning_text[512] = {};
    uint8_t offline_notice = 0;
    uint8_t privilege_notice = 0;

private:
    void close_all();
    void start_notice(const char* name);
};

// "COMMAND_TRAINING MENU": one row choosing the kind of command training.
class TaskMenuCommandTraining : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    bool on_cursor_h(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    int32_t value = 0;
    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    CsCursor arrows;

private:
    void close_all();
};

// "TRAINING MENU": the tutorial select, command training and free training.
class TaskMenuTraining : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    uint8_t row_state[3] = {};
    Task* child = nullptr;
    TaskMenuCommandTraining command_menu;
};

// "REPLAY MENU": a stored replay, the last match, or the platform's replays.
class TaskMenuReplay : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    uint8_t loading = 0;
    uint8_t platform_pending = 0;
    uint8_t row_state[3] = {};
    Task* child = nullptr;

private:
    void open_frames();
    void close_all();
};

// "TERMINAL MENU": the customize cards and the replays.
class TaskMenuTerminal : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    uint8_t row_state[2] = {};
    Task* child = nullptr;
    TaskMenuReplay replay_menu;

private:
    // Which of the card selector and the customize menu `child` is (0: another task).
    uint8_t child_kind = 0;
};

// "MAIN MENU": the root of the tree.
class TaskMenuMain : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow head_window;
    CsWindow list_window;
    CsWindow backdrop_window;
    TaskWindowInformation exit_window;
    uint32_t background_object = 0;
    uint8_t exit_asked = 0;
    uint8_t reopen_online = 0;
    uint8_t reopen_options = 0;
    uint8_t save_pending = 0;
    uint8_t ending = 0;
    uint8_t row_state[9] = {};
    Task* child = nullptr;
    TaskMenuArcade arcade_menu;
    TaskMenuVersus versus_menu;
    TaskMenuTraining training_menu;
    TaskMenuTerminal terminal_menu;

private:
    void start_child(Task* task, const char* name);
    void close_menu();
    void start_music();
};

TaskMenuMain* get_main_menu();
TaskMenuMulti* get_multi_menu();

// The arcade branch back to its first rows (the remembered cursors of the branch cleared).
void reset_arcade_menu(TaskMenuArcade* menu);
void reset_licence_challenge_menu(TaskMenuArcadeLicenceChallenge* menu);
void reset_training_menu(TaskMenuTraining* menu);
void reset_terminal_menu(TaskMenuTerminal* menu);
// The main menu and the menus under it back to their first rows; the save request is kept
// unless `clear_save` is set.
void reset_main_menu(TaskMenuMain* menu, bool clear_save);
// The boss-unlock state the arcade settings compare: the user flag or the host's unlock.
bool menu_boss_unlock_state();

// The online kind chosen in the multi-player menu: 0 or 1 for its first rows, 2 for no choice
// or the third row.
int32_t get_multi_menu_choice();
void set_multi_menu_choice(int32_t row);
