// The item rows of the two training pause menus.
#include "arcade/src/training/trn_cmd_pause.h"
#include "arcade/src/training/trn_free_pause.h"

namespace {

using Cmd = TaskTrnCmdPause;
using Free = TaskTrnFreePause;

}  // namespace

// Two constant tables give each row of a pause menu its numbers and the member function of that
// menu's task which handles it. Their sizes come from named constants, so a surplus row does not
// compile, while a missing one leaves a row with a null handler.
constexpr TrnCmdPauseItem trn_cmd_pause_items[kTrnCmdPauseItemCount] = {
    {391, 160, &Cmd::trn_cmd_pause_item_close, 0, 0},
    {398, 161, &Cmd::trn_cmd_pause_open_list, 0, 0},
    {548, 162, &Cmd::trn_cmd_pause_next_command, 0, 0},
    {549, 163, &Cmd::trn_cmd_pause_open_disp, 0, 0},
    {553, 167, &Cmd::trn_cmd_pause_open_pos, 0, 0},
    {754, 242, &Cmd::trn_cmd_pause_option, 0, 0},
    {401, 168, &Cmd::trn_cmd_pause_end_confirm2, 0, 1},
    {397, 170, &Cmd::trn_cmd_pause_end_confirm, 0, 1},
};

// Seven rows repeat number pairs of the command table, such as 398 and 161, but point to the other
// task's methods.
constexpr TrnFreePauseItem trn_free_pause_items[kTrnFreePauseItemCount] = {
    {391, 160, &Free::trn_free_pause_item_none, 0, 0},
    {551, 165, &Free::trn_free_pause_open_cpu, 0, 0},
    {552, 166, &Free::trn_free_pause_open_rec, 0, 0},
    {398, 161, &Free::trn_free_pause_open_list, 0, 0},
    {549, 163, &Free::trn_free_pause_open_disp, 0, 0},
    {553, 167, &Free::trn_free_pause_open_pos, 0, 0},
    {754, 242, &Free::trn_free_pause_item_none2, 0, 0},
    {401, 168, &Free::trn_free_pause_selconf, 0, 1},
    {554, 169, &Free::trn_free_pause_selconf2, 0, 1},
    {397, 170, &Free::trn_free_pause_end_confirm, 0, 1},
};
