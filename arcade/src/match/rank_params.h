// Rank and reward parameter overrides; stored byte for byte inside replay traces.
#pragma once

#include <cstddef>
#include <cstdint>

struct RankParams {
    static constexpr uint8_t kUnset = 0xFF;

    uint8_t marker;  // 0xFF: unset
    uint8_t pad_1;
    int16_t experience_cap[2];  // dans 44 and 45 (only 45 is read)
    uint8_t reserved_6[18];
    int16_t promotion_points[2];  // dans 44 and 45
    uint8_t reserved_28[48];
    int16_t win_chain[2];           // dans 44 and 45
    int16_t demotion_threshold[2];  // dans 44 and 45
    uint8_t reserved_84[46];
    int16_t loss_chain[2];  // dans 44 and 45
    uint8_t reserved_134[78];
    uint8_t reward_rows[3][4];  // item reward rows
    int16_t unread_a[5];
    uint8_t reserved_234[9];
    uint8_t pupil_experience[7];
    uint8_t reserved_250[14];
    uint8_t top_pupil_level;
    uint8_t pad_265;
    int16_t unread_b[24];
    uint8_t reserved_314[2];
};
static_assert(sizeof(RankParams) == 316);
static_assert(offsetof(RankParams, marker) == 0);
static_assert(offsetof(RankParams, experience_cap) == 2);
static_assert(offsetof(RankParams, promotion_points) == 24);
static_assert(offsetof(RankParams, win_chain) == 76);
static_assert(offsetof(RankParams, demotion_threshold) == 80);
static_assert(offsetof(RankParams, loss_chain) == 130);
static_assert(offsetof(RankParams, reward_rows) == 212);
static_assert(offsetof(RankParams, unread_a) == 224);
static_assert(offsetof(RankParams, pupil_experience) == 243);
static_assert(offsetof(RankParams, top_pupil_level) == 264);
static_assert(offsetof(RankParams, unread_b) == 266);

// The unset defaults: marker 0xFF, parameters 100, 25, 25, 25, 25, top pupil level 60, the
// 24 further parameters 1, every other byte zero.
void rank_param_table_init(RankParams* params);
