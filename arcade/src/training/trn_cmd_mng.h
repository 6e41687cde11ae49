// The manager of command training: takes the player through the commands of the practised
// character one at a time, places both fighters in each command's start situation, gives the
// dummy its job, shows the command's window and judges the player's motions; a success plays the
// effect and the cue and moves on. Demonstrations replay a command's script on the player's own
// fighter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arcade/src/training/trn_aet.h"
#include "arcade/src/training/trn_mng.h"
#include "arcade/src/training/trn_mot_hist.h"

class RobDetail;
class RobManagement;
struct TrnCmdRecord;

struct TrnCmdRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

// The rectangles of one window size, measured at the frame of its "neu_s" marker.
struct TrnCmdWazaWinInfo {
    const char* layer_name = nullptr;
    TrnCmdRect name_rect;
    TrnCmdRect name_rect2;
    TrnCmdRect notation_rect;  // x is the right edge
    TrnCmdRect notation_rect2;
    TrnCmdRect icon_rect;
};

// The training dummy's job for a command: mode, sequence index and expected stance bit.
struct TrnCmdDummySetup {
    int32_t mode;
    int32_t index;
    int32_t stance_bit;
};
TrnCmdDummySetup trncmd_dummy_setup(const TrnCmdRecord* command);

// The notation as printed: at most 256 16-bit codes, direction glyphs swapped when mirrored.
// False (nothing printed) for a notation that is not UTF-8.
bool trncmd_notation_text(const char* notation, bool mirror, std::string* out);
// Swaps the direction glyphs of a converted notation (the other side's directions).
void trncmd_mirror_glyphs(char16_t* text, int32_t length);

class TrnCmdMng : public TrnCommonMng {
public:
    void init() override;
    bool ctrl() override;
    void dest() override;
    void disp() override;
    void reset_position() override;

    void suspend();
    void resume();
    void select_command(int32_t index);
    void restart_command();
    void next_command(bool clear);
    bool start_demo(int32_t index);
    void end_demo();
    void set_repeat(bool flag) { repeat = flag ? 1 : 0; }
    bool is_demo_available() const;

    static void on_hit_report(void* object, void* report);

    int32_t player_side = 2;
    int32_t partner_side = 2;
    int32_t chara = 21;
    int32_t stage_number = 39;
    uint8_t not_gym = 0;
    RobManagement* rob_management = nullptr;
    RobDetail* player_detail = nullptr;
    RobDetail* partner_detail = nullptr;
    std::unique_ptr<TrnAet> layer;
    int32_t step = 0;
    int32_t stall_count = 0;
    uint8_t repeat = 0;
    uint8_t demo = 0;
    int32_t demo_return_index = 0;
    int32_t saved_drink = 0;
    TrnMotHist history;
    int32_t last_event = 0;
    int32_t origin_motion = -1;
    int32_t last_hit_count = 0;
    int32_t command_count = 0;
    int32_t command_index = 0;
    const TrnCmdRecord* command = nullptr;
    const TrnCmdRecord* previous_command = nullptr;
    const TrnCmdRecord* shown_command = nullptr;
    std::vector<TrnCmdWazaWinInfo> windows;
    const TrnCmdWazaWinInfo* window = nullptr;
    int32_t window_step = -1;
    int32_t window_count = 0;

private:
    void reset_fields();
    void build_windows();
    int32_t first_usable(int32_t from) const;
    void take_command(bool keep);
    // The per-attempt values back to their start; the history keeps the records read last or
    // forgets them all.
    void reset_attempt(bool keep);
    void set_player_drink(int32_t points);
    void set_up_dummy();
    void set_up_state_ctrl();
    void place_fighters();
    void show_window();
    void advance(bool effect, bool clear);
    void record_history();
    bool judge();
    void practice_step();
    void draw_texts();
};

// The manager of the running command training; null when none runs.
TrnCmdMng* get_trn_cmd_mng();
// Settings of the command-training pause menus back to their defaults (a training starts).
void reset_cmd_training_settings();
