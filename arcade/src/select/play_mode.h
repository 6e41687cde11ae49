// The play mode of the console presentation: which kind of game was started from the menus,
// with the match rules chosen there, and the starters that begin such a game; and the tips
// window "TIPS" shown while a match loads.
#pragma once

#include <cstdint>

#include "port/task.h"

// The match rules chosen in a menu (6 bytes).
struct PlayModeRequest {
    int16_t life_1p = -1;
    int16_t life_2p = -1;
    uint8_t round_time = 255;  // seconds
    uint8_t rounds = 255;      // rounds needed to win

    void set(int16_t life1, int16_t life2, uint8_t time, uint8_t round_count)
    {
        life_1p = life1;
        life_2p = life2;
        round_time = time;
        rounds = round_count;
    }
};
static_assert(sizeof(PlayModeRequest) == 6);

// The current play mode: 0 arcade, 1 score attack, 2 licence challenge, 3 team battle, 4 versus,
// 5 online versus, 6 to 8 training, 9 other, 10 none.
int32_t get_play_mode();
const PlayModeRequest* get_play_mode_rules();
uint8_t get_play_mode_option();
uint8_t get_play_mode_option2();
uint8_t get_play_mode_option3();
uint8_t get_play_mode_option4();
bool play_mode_continued();
// Play mode 4 or 5.
bool is_online_play_mode();

void set_play_mode(int32_t id);
void set_play_mode_chara(const PlayModeRequest& request);
void set_play_mode_continue();
// The play mode back to none (10) with unset rules and cleared options.
void reset_play_mode();

// Records the play mode and its rules, creates the game in progress and requests the GAME mode
// (the online versus mode 5 changes mode itself).
void start_play_mode(int32_t id, const PlayModeRequest& request, uint8_t option, bool swap_sides);
// start_play_mode with option 2, then option 2 = the value.
void start_play_mode_ex(int32_t id, const PlayModeRequest& request, uint8_t option2, bool swap_sides);
// reset_play_mode, start_play_mode with option 0 and no swap, then option 3 = the value.
void start_play_mode_reset(int32_t id, const PlayModeRequest& request, uint8_t option3);
// Training: rules unset, options cleared, option 4 = the value, mode CS_TRAINING.
void start_training_mode(int32_t id, uint8_t option4);

// Sets an unlock bit for the primary user when the play mode is the given one.
void award_play_mode_unlock(int32_t unlock_bit, int32_t play_mode);
// The boss character may be chosen on the character select.
bool boss_chara_selectable();

// The tips window.
class TaskTips : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    int32_t tip_id = 0;
};

// The string id of tip n (1 to 27; any other n uses tip 27).
int32_t tip_string_id(int32_t n);
TaskTips* get_tips_task();
// Starts "TIPS" unless it is registered; kills it.
void open_tips();
void close_tips();
