// The versus inside training "TRN_VS": loads the stage and the training's 2D data, enters both
// fighters, keeps their start positions, refills the vitality of the sides that ask for it and
// puts both fighters back when asked or some time after a fighter stopped being free. No
// rounds, no timer, no judge.
#pragma once

#include <cstdint>

#include "arcade/src/rob/rob_impl.h"
#include "port/task.h"

class RobManagement;

class TaskTrnVs : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    uint8_t loaded = 0;
    uint8_t setup_done = 0;
    int32_t state = 0;
    int32_t wait_count = 0;
    int32_t free_count = 0;
    int32_t kind = 3;
    int32_t entry_side = 0;
    int32_t player_side = 0;
    int32_t partner_side = 1;
    RobManagement* rob_management = nullptr;
    int32_t chara[2] = {20, 20};
    int32_t costume[2] = {0, 0};
    int32_t colour[2] = {0, 0};
    int32_t is_dummy[2] = {0, 1};
    RobStartPos start[2];
    int32_t stage_number = 39;
    uint8_t field_flag = 0;
    uint8_t recover_partner = 1;
    uint8_t recover_player = 1;
};

constexpr int16_t kTrnFullVitality = 221;

TaskTrnVs* get_trn_vs_task();
void prepare_training_vs(int32_t stage, int32_t player_side, bool field_flag);
void start_training_vs();
void close_training_vs();
bool is_training_vs_preparing();
int32_t get_training_vs_player_index();
void training_vs_reset();
void set_training_start_point(int32_t side, const float* point, uint16_t angle);
void set_training_start_option(int32_t side, uint8_t value);
void set_training_recover(bool partner, bool player);
