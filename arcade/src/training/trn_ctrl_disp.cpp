// The display settings menu.
#include "arcade/src/training/trn_ctrl_disp.h"

#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/training/training_start.h"
#include "arcade/src/training/trn_frame_disp.h"
#include "arcade/src/training/trn_input_hist.h"
#include "port/cs_pad.h"

namespace {

// Builds a two-row settings menu and turns its committed choices into HUD switches. commit and
// reset_all let the base menu settle the values first and then call apply, which reads them.
const TrnMenuOption kDisplayOptions[4] = {{562, 172, 0}, {561, 172, 1}, {558, 172, 2}, {559, 172, 3}};
const TrnMenuOption kHitHistoryOptions[2] = {{270, 172, -1}, {269, 172, -1}};

}  // namespace

TrnCtrlDisp::TrnCtrlDisp()
{
    title_id = 549;
    framed_title = 1;
    window_scene = 672;
    window_layer = "choice_win_03";
    label_layer = "p_txt_01_lt";
    value_layer = "p_txt_03_rt";
    add_item(0, kDisplayOptions, 4, 0);
    set_last_item_label(557);
    set_last_item_guide(0);
    add_item(1, kHitHistoryOptions, 2, 1);
    set_last_item_label(560);
    set_last_item_guide(0);
}

void TrnCtrlDisp::on_decide(int32_t)
{
    commit();
    play_decide_sound();
    result = 1;
    state = 3;
}

void TrnCtrlDisp::reset_all()
{
    TrnMenuBase::reset_all();
    apply();
}

void TrnCtrlDisp::commit()
{
    TrnMenuBase::commit();
    apply();
}

void TrnCtrlDisp::apply()
{
    // An index above 1 means that no player is set yet, so the training side is taken.
    if (player > 1) player = uint32_t(get_training_player_side());
    const int32_t p = int32_t(player);
    const int32_t v = items.empty() ? 0 : item_committed_value(0);
    // Both sides go off first, so a change of side leaves no old frame display on.
    set_frame_disp_player(0, false);
    set_frame_disp_player(1, false);
    if (v == 1) set_frame_disp_player(p, true);
    set_yoke_disp_enable(v == 1);
    set_trn_hud_player(p, v == 2, v == 3);
    // Read by index, as both options of this row carry the same -1: index 0 is off, index 1 on.
    set_hit_hist_enabled(item_committed_index(1) != 0);
    if (TaskInputHist* hist = get_input_hist_task(p)) hist->press_sound = 0;
}

void set_trn_hud_flag(bool on) { set_hit_hist_enabled(on); }

void clear_trn_hit_history() { clear_hit_hist(); }
