// The stage's sounds: its cue sheet, ambience, wall, landing, cheer and thunder sounds, and
// the small tasks that drop random ambient sounds into a fight on four stages.
#pragma once

#include <cstdint>

#include "port/task.h"

// One stage's sounds; every text may be null.
struct StageSoundRow {
    const char* cuesheet;
    const char* wall;
    const char* wall_break_a;
    const char* wall_break_b;
    const char* landing;
    const char* ambience;
};

struct StageSoundPair {
    int32_t stage;
    const StageSoundRow* row;  // null ends the table
};

extern const StageSoundPair stage_sound_table[];
extern const StageSoundRow stage_sound_default_row;

// Passing cars and the odd horn (stage 6).
class StageSoundTraffic : public Task {
public:
    ~StageSoundTraffic() override = default;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    int32_t countdown = 0;
};

// Seagulls (mode 0, stage 12) or the birds of the waterfall (mode 1, stage 17).
class StageSoundBird : public Task {
public:
    ~StageSoundBird() override = default;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    int32_t countdown = 0;
    int32_t mode = 0;
    uint8_t fight_started = 0;
};

// The falling fire (stage 22).
class StageSoundFireFall : public Task {
public:
    ~StageSoundFireFall() override = default;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    int32_t countdown = 0;
};

// The lights of space (stage 25).
class StageSoundSpaceLight : public Task {
public:
    ~StageSoundSpaceLight() override = default;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    int32_t countdown = 0;
};

// The module's one record of the running stage's sounds.
struct StageSound {
    const StageSoundRow* row = nullptr;
    int32_t stage = -1;
    uint8_t ambience_playing = 0;
    StageSoundTraffic traffic;
    StageSoundBird bird;
    StageSoundFireFall fire_fall;
    StageSoundSpaceLight space_light;

    void open(int32_t stage_number);
    bool is_loading() const;
    void close();
    void play_wall_sound() const;
    void play_wall_hit_sound(bool second) const;
    void play_down_sound() const;
    void play_cheer_sound() const;
    void play_thunder_sound(int32_t kind) const;
    void on_round_open();
    void on_fight_start();
    void on_match_end();
};

// The record; valid from module load to unload.
StageSound& get_stage_sound();

void open_stage_sound(int32_t stage_number);
bool stage_sound_is_loading();
void close_stage_sound();
void play_stage_wall_sound();
void play_stage_wall_hit_sound(bool second);
void play_stage_down_sound();
void play_stage_cheer_sound();
void play_stage_thunder_sound(int32_t kind);

// Match events 2 (round opening), 6 (fight start) and 15 (match decided).
void stage_sound_on_round_open(void* object, void* argument);
void stage_sound_on_fight_start(void* object, void* argument);
void stage_sound_on_match_end(void* object, void* argument);
