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
    void icrw_info_set_dan(const PlayerRecord* record, bool after_match);
    // The card icon layer's position (and the text anchors derived from it).
    void refresh_anchor();
    // The display steps of each frame.
    void step_plate();
    void step_gauge();
    void step_dan_message();
    void step_gen_base();
    void step_card_base();
    // Frees every layout object the task holds.
    void free_objects();

    int32_t side = 0;
    // The card icon layer's position, and the text anchors derived from it.
    float anchor[3] = {};
    float text_anchor[3] = {};
    float text_anchor_y2 = 0.0f;
    // Game-start plate: 0 idle, 1 start, 2 playing, 3 hold, 4 leaving.
    int32_t plate_state = 0;
    uint32_t plate_object = 0;
    uint32_t star_object = 0;
    int32_t plate_hold_frames = 60;
    float plate_stop_frame = 0.0f;
    int32_t plate_counter = 0;
    int32_t plate_value = 0;
    uint8_t plate_records = 0;
    // Message: pending and current row (-1 none), frame counter, page.
    int32_t message_pending = -1;
    int32_t message_current = -1;
    int32_t message_frames = 0;
    int32_t message_page = 0;
    // Rank gauge: window state (0 idle, 1 in, 2 bar, 3 out, 4 leaving) and bar phase (0 to 4).
    int32_t gauge_state = 0;
    int32_t gauge_phase = 0;
    uint32_t gauge_window = 0;
    uint32_t gauge_frame_object = 0;
    uint32_t gauge_effect = 0;
    uint32_t gauge_flash = 0;
    int32_t gauge_counter = 0;
    uint8_t gauge_bar_done = 0;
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
    uint32_t dan_message_window = 0;
    int32_t dan_message_frames = 0;
    int32_t dan_message_sprites[2] = {-1, -1};
    int32_t dan_message_count = 0;
    int32_t dan_message_hold = 0;
    uint8_t dan_message_active = 0;
    // Generic base plate: requested in the frame, and its object.
    uint8_t gen_requested = 0;
    uint32_t gen_object = 0;
    float gen_position[3] = {};
    int32_t gen_priority = 0;
    int32_t gen_marker = 0;
    float gen_alpha = 1.0f;
    // Card base: 0 to 7, its objects (base, effect, rank icon, title plate) and text anchors.
    int32_t base_state = 0;
    uint8_t base_open_variant = 0;
    int32_t base_phase = 0;
    uint32_t base_object = 0;
    uint32_t base_effect = 0;
    uint32_t rank_icon = 0;
    uint32_t title_plate = 0;
    uint8_t base_loop = 0;
    float base_anchors[5][3] = {};
    float stage_line_anchor[3] = {};
    float stage_line_delta = 0.0f;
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
// Reads the side's card icon position again.
void icrw_info_refresh_anchor(int32_t side);

// Printing by side (nothing while the side's task is not alive): the online rank line (ranked
// online matches only); the player record's two texts; the name plate with the card's or the
// record's name, the rank icon and the title plate; the rank icon and title plate freed.
void icrw_info_rank_line(int32_t side, float x, float y, int32_t priority, float alpha = 1.0f);
void icrw_info_print_texts(int32_t side, float x, float y, int32_t priority, float alpha = 1.0f);
void icrw_info_print_card_name(int32_t side, float x, float y, int32_t priority, float alpha = 1.0f);
void icrw_info_print_record_name(int32_t side, float x, float y, int32_t priority, float alpha = 1.0f);
void icrw_info_free_icons(int32_t side);
// The generic base plate for this frame: the object "gen_base" of scene 5 at a marker "0" to "6".
void icrw_info_request_gen_base(const float position[3], int32_t priority, int32_t marker, float alpha);

// Whether the game is a ranked online match, as the displays ask it; tests replace the question.
using IcrwInfoRankedQuery = bool (*)();
void icrw_info_set_ranked_query(IcrwInfoRankedQuery query);
// The card record shown for a side: its working card, or one filled from its player record in a
// match of kind 2 or for the record variant.
const CardRecord* icrw_info_card_view(int32_t side);
