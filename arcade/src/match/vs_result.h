// The versus result screen "VS_RESULT": the series' wins and losses over the card panels, the
// winner and loser marks and the five-item menu after a console versus match.
#pragma once

#include <cstdint>

#include "port/task.h"

constexpr int32_t kVsResultItems = 5;
constexpr int32_t kVsResultCountMax = 999;

class TaskVsResult : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // The match's result into the series: one more win for the winner, one more loss for the
    // other side (a trace playback and a match without winner count nothing).
    void count_result(int32_t match_kind, int32_t winner);
    // One menu step with the storage and save-data answers of this frame.
    void menu_step(bool storage_available, bool save_data_ready);
    void reset_counts();

    int32_t cursor[2] = {0, 0};
    int32_t decided_pad = -1;
    uint8_t done = 0;
    int32_t wins[2] = {0, 0};
    int32_t losses[2] = {0, 0};
    // The menu window: 0 closed, 1 open, 2 closing.
    int32_t window = 0;
    int32_t panel[2] = {0, 0};
    int32_t disabled[kVsResultItems] = {};
    uint32_t saves = 0;  // replays saved from this screen
};

void create_vs_result();
void destroy_vs_result();
TaskVsResult* get_vs_result();
// The side's series counts; 0 for a side other than 0 or 1.
int32_t vs_result_get_wins(int32_t side);
int32_t vs_result_get_losses(int32_t side);
