// The card information task of a player side, "ICRW_INFO_1P" or "ICRW_INFO_2P", started by the
// side's card task: the message line of card writes, the game-start plate, the rank gauge, the
// rank messages and the card base. Others drive it through the per-side functions below.
#pragma once

#include <cstdint>

#include "arcade/src/card/card_device.h"
#include "port/task.h"

class PlayerRecord;

// One row of the message table: frames per page, repeat, priority, up to three pages.
struct CardInfoMessage {
    int32_t frames;
    bool repeat;
    int32_t priority;
    const char* pages[3];
};
extern const CardInfoMessage kCardInfoMessages[10];

class TaskIcrwInfo : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // Applies a message request: it replaces the current row only when nothing is shown or its
    // priority is strictly higher.
    void take_message(int32_t row);
    // One frame of the current message.
    void step_message();
    // The gauge values from a player record (after the match: shown and target).
    void set_dan(const PlayerRecord* record, bool after_match);

    int32_t side = 0;
    // Game-start plate: 0 idle, 1 start, 2 playing, 3 hold, 4 leaving.
    int32_t plate_state = 0;
    int32_t plate_hold_frames = 60;
    int32_t plate_counter = 0;
    int32_t plate_value = 0;
    uint8_t plate_records = 0;
    // Message: pending and current row (-1 none), frame counter, page.
    int32_t message_pending = -1;
    int32_t message_current = -1;
    int32_t message_frames = 0;
    int32_t message_page = 0;
    // Rank gauge.
    int32_t gauge_state = 0;
    int32_t gauge_phase = 0;
    uint8_t gauge_after_match = 0;
    int32_t shown_rank = 0;
    int32_t shown_points = 0;
    int32_t shown_sprite = 1440;
    int32_t target_rank = 0;
    int32_t target_points = 0;
    int32_t target_sprite = 1440;
    float shown_percent = 0.0f;
    float target_percent = 0.0f;
    float change_step = 0.0f;
    int32_t change_direction = 0;  // 1 up, 2 down
    int32_t flash_kind = 0;        // 1 white, 2 red
    uint8_t changing = 0;
    // Rank messages.
    int32_t dan_message_state = 0;
    int32_t dan_message_sprites[2] = {-1, -1};
    int32_t dan_message_count = 0;
    int32_t dan_message_hold = 0;
    uint8_t dan_message_active = 0;
    // Card base: 0 to 7.
    int32_t base_state = 0;
    uint8_t base_open_variant = 0;
    uint8_t match_kind_flag = 0;
    CardRecord card_view = {};
};

TaskIcrwInfo* get_icrw_info_task(int32_t side);
void start_icrw_info_task(TaskIcrwInfo* task, int32_t side);
// Builds the two information tasks at load.
void static_objects_card_info_tasks();

// Messages of a side: the current row (-1 none, or when the task is not alive).
void icrw_info_request_message(int32_t side, int32_t row);
int32_t icrw_info_get_message(int32_t side);
bool icrw_info_message_idle(int32_t side);
void icrw_info_clear_message(int32_t side);

// The game-start plates of the sides with a loaded card (records: of the entered sides, with the
// record variant); stopping frees both.
void icrw_info_start_game_start(int32_t value);
void icrw_info_start_game_start_records(int32_t value);
void icrw_info_stop_game_start();
// The rank displays (ranked online matches only) and their reset of one side.
void icrw_info_hide_unused();
void icrw_info_show_dan();
void icrw_info_reset_dan(int32_t side);
// The rank gauge's percentage of points within the rank's range: 0 to 100; an empty range gives
// 100 at or above its bound, else 0.
float icrw_info_gauge_percent(int32_t rank, int32_t points);

// The card base around the name plate.
void icrw_info_base_open(int32_t side, bool open);
int32_t icrw_info_base_close(int32_t side);
void icrw_info_base_stage(int32_t side);
void icrw_info_base_reset(int32_t side);
bool icrw_info_base_shown(int32_t side);
bool icrw_info_base_not_closing(int32_t side);
bool icrw_info_base_not_staging(int32_t side);

bool icrw_info_alive(int32_t side);
bool icrw_info_alive();
// The card record shown for a side: its working card, or one filled from its player record in a
// match of kind 2 or for the record variant.
const CardRecord* icrw_info_card_view(int32_t side);
