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

// Sets changed, clears count_a, count_b and points, and with reset_level sets level 1, exp 0.
void pupil_mark_changed(PupilRecord* pupil, bool reset_level);

// The progress rules of a pupil, read from the rank parameter table in force (built-in defaults
// without one): level cap [70], points rate [5], base [10], minimum [10], maximum [30], without
// an opponent pupil [10], special [3], loss [1].
bool pupil_level_capped(int32_t level);
// 10 x level below 50, 9 x (level - 40)^2 for 50 to 98, 0 from 99.
int32_t pupil_exp_to_next(int32_t level);
int32_t pupil_exp_gain(int32_t level, bool halve, bool won, int32_t given, bool bonus);
int32_t pupil_points_gain(int32_t own_points, int32_t opponent_points, bool special, int32_t opponent_state, bool won,
                          bool doubled);
// The opponent's points when the opponent's date is not earlier than one's own, else 0.
int32_t pupil_opponent_points(int32_t points, int64_t opponent_date, int64_t own_date);

// The pupils' portraits (look_chara 0 to 14, look_color 0 to 9): the sprite set id (-1 for
// none), and a sprite id of kind 0 to 3; an unknown chara or colour prints its error and gives -1.
int32_t pupil_sprite_set(int32_t chara, int32_t color);
int32_t pupil_sprite_id(int32_t chara, int32_t color, int32_t kind);
void pupil_sprite_set_load(int32_t chara, int32_t color);
void pupil_sprite_set_unload(int32_t chara, int32_t color);
bool pupil_sprite_set_loading(int32_t chara, int32_t color);
