// The pupil of a side: the computer fighter a player trains, with its own name, look, texts,
// equipment, level, experience and points.
#pragma once

#include <cstdint>

struct PupilSlot {
    uint8_t flag;
    int64_t time;
};

class PupilRecord {
public:
    PupilRecord() { reset(); }
    // The reset values of every field.
    void reset();
    // Copies every field; texts through a bounded copy that always terminates.
    void assign(const PupilRecord& other);

    uint8_t from_card;
    uint8_t keep_identity;
    uint8_t profile_applied;
    uint8_t changed;
    uint8_t reserved;
    // The profile's kind: -1 none; 0, 1, 2 a user pupil by its source; 3 a built-in or team-battle opponent.
    int32_t state;
    int64_t created;
    char name[31];
    char master_name[31];
    uint8_t look_chara;
    uint8_t look_color;
    // Bits 0 to 2: AI learning allowed per mode.
    int32_t flags;
    uint8_t option_a;
    uint8_t option_b;
    char place[5];
    char long_name[121];
    uint8_t extra_value;
    char pr1[40];
    char pr2[40];
    uint8_t chara;
    int64_t date_reset;
    int64_t date_progress;
    int16_t level;
    int16_t exp;
    int32_t points;
    int64_t date_points;
    // Matches won and lost, each at most 999999.
    int32_t count_a;
    int32_t count_b;
    PupilSlot slots[3];
    int16_t pairs[3];
    int64_t date_h;
    uint8_t costume[2];
    uint16_t equip[2][24];
    int64_t date_extra_1;
    int64_t date_extra_2;
    int16_t marks[3];
    uint8_t tail[7];
    int64_t date_ai;
    float strength;
    int64_t date_bonus;
    uint8_t bonus;
};

// The progress rules of a pupil that the team-battle status applies: the rank difference of two
// pupils, the points (experience) gain, the gain of level progress, the progress a level needs
// and the top-level test.
int32_t pupil_opponent_points(const PupilRecord* pupil, const PupilRecord* opponent);
int32_t pupil_points_gain(int32_t points, int32_t difference, bool counts, int32_t opponent_kind, bool won);
int32_t pupil_exp_gain(int32_t level, bool counts, bool won, int32_t value);
int32_t pupil_exp_to_next(int32_t level);
bool pupil_level_capped(int32_t level);
