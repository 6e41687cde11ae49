// The select-screen sequencer "SELECTOR" (character and stage select) as the game flow drives
// it, and the fixed answers that the removed course module gives the match set-up.
#pragma once

#include <cstdint>

#include "arcade/src/select/course_menu.h"
#include "arcade/src/select/sel_chara.h"
#include "arcade/src/select/sel_stage.h"
#include "port/task.h"

class TaskSelector : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // Starts "SELECTOR" with its entries open.
    static void open();
    static void close();
    // True while entries are open and the side has not entered.
    static bool can_enter(int32_t side);
    // Marks the side entered; true when it was new.
    static bool player_entered(int32_t side);
    // The side's cursor is driven by the other side's pad.
    static void player_decided(int32_t side);
    // The side's cursor is active and decided.
    static bool player_done(int32_t side);
    // Every active cursor has decided.
    static bool all_done();
    // Set when the players left the select screen.
    static bool get_result_flag();
    static int32_t get_chara(int32_t side);
    // The side's costume number: which 0 the main costume, 1 the sub costume.
    static int32_t get_select_value(int32_t side, int32_t which);
    // The side's colour choice.
    static int32_t get_player_select(int32_t side);
    static int32_t get_select_extra(int32_t side);
    // The chosen stage number.
    static int32_t get_stage();
    // A cancel question of the character or the stage select was answered yes.
    bool cancel_confirmed();

    int32_t state = 0;
    uint8_t entries_open = 0;
    uint8_t entered[2] = {};
    uint8_t decided[2] = {};
    uint8_t preset_both = 0;
    uint8_t cancelled = 0;
    TaskSelChara chara;
    TaskSelStage stage;

private:
    bool ctrl_chara_phase();
};

// The sequencer's task; null before it is created.
TaskSelector* get_selector_task();
// Plays the select music on stream port 0 unless it already plays there.
void play_select_bgm();

// Fixed answers of the removed course module, and its empty hooks.
bool is_team_course_mode();
int32_t team_course_start_value();
int32_t team_course_id_a();
int32_t team_course_id_b();
// Whether "MODE_SELECTOR" must still wait before its set-up: never (the argument is ignored).
bool selector_wait_query(int32_t side);
// The per-frame hook of the arcade main control step and the hook of the arcade
// initialisation: both empty.
void arcade_frame_hook();
void arcade_init_hook();
