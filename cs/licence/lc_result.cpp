// "LICENCE CHALLENGE RESULT": compares the standing before the run (the progress snapshot) with
// the user data after it, and on a first clear that lifts the licence class shows the class-up
// window, then at the first count of class 11 the difficulty information window.
#include "cs/licence/lc_result.h"

#include <algorithm>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "cs/cs_systems.h"
#include "cs/licence_challenge.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "fw/prj/prj_round.h"
#include "port/cs_pad.h"

namespace lc {
namespace {

// Runs the result screen as a small state machine that compares the progress snapshot with the
// live user data. lc_result_open requests the sprite and layout sets and starts the task, whose
// init holds back until both are loaded. A new clear that raises the class leads through the
// class-up window and sometimes the information window; all other paths go straight to state 8.
// The task does not end itself: the caller polls lc_result_done and then calls lc_result_close.
constexpr uint32_t kSpriteSet = 617;
constexpr uint32_t kLayoutSet = 521;
constexpr int32_t kGuideText = 21;
constexpr int32_t kInfoText = 1011;
constexpr int32_t kClassInfo = 11;
constexpr const char* kClassUpMusic = "rom/sound/bgm/kovra_jng_kot_win_league.adx";

std::unique_ptr<CLicenceChallengeResultTask> g_result;

void put_icon(CsWindow& window, const char* layer, int32_t count, float scale)
{
    CsLayerPos at{};
    // No icon is drawn when the window cannot give the layer's position.
    if (!window.get_layer_pos(&at, layer, false, nullptr)) return;
    SprArgs a;
    a.kind = SPR_KIND_SPRITE;
    a.id = lc_class_value(count);
    a.position[0] = at.x;
    a.position[1] = at.y;
    a.scale[0] = a.scale[1] = scale;
    // The opacity becomes the alpha byte over white: 0.5 gives 127.
    a.color = (uint32_t(prj::truncate_to_int64(at.opacity * 255.0f)) & 0xFFu) << 24 | 0xFFFFFFu;
    a.priority = 15;
    spr_put(a);
}

}  // namespace

bool CResultWindow::init()
{
    set_explain_framed(false);
    set_control_framed(true);
    TaskCsMenu::init();
    first.reset();
    second.reset();
    second.set_priority(14);
    second.open(frame_);
    closing = 0;
    return true;
}

bool CResultWindow::ctrl()
{
    // Both windows are updated even while closing, since the last line waits for them to report
    // closed.
    first.update();
    second.update();
    set_pad_enable_mode(0);
    set_explain_id(kStringArrayNone);
    set_control_id(kStringArrayNone);
    // After a decision the menu's own control no longer runs and the guide text stays off.
    if (!closing) {
        TaskCsMenu::ctrl();
        set_control_id(kGuideText);
    }
    set_pad_enable_mode(2);
    return closing && !windows_busy() && first.is_closed() && second.is_closed();
}

bool CResultWindow::dest()
{
    TaskCsMenu::dest();
    first.reset();
    second.reset();
    return true;
}

void CResultWindow::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    close_windows();
    first.close();
    second.close();
    // This starts the closing only; ctrl goes on until the windows have finished.
    closing = 1;
}

bool CTaskClassUpWindow::init()
{
    CResultWindow::init();
    play_sound_stream(0, kClassUpMusic, false);
    return true;
}

void CTaskClassUpWindow::disp()
{
    if (!second.is_open()) return;
    CsDrawLayer2 layer;
    // The snapshot still holds the count before the run, so this icon shows the old class and the
    // next one the new class.
    put_icon(second, "p_class_icon_02_c", lc_cleared_count(lc_progress_block()), 0.6f);
    put_icon(second, "p_class_icon_01_c", lc_cleared_count(lc_user_progress()), 0.9f);
}

void CTaskDifficultyInfoWindow::disp()
{
    if (!second.is_open()) return;
    CsDrawLayer2 layer;
    CsLayerPos top_left{}, bottom_right{};
    // The two layers mark the top left and bottom right corners of the text box, so both are
    // needed before its size can be worked out.
    if (!second.get_layer_pos(&top_left, "p_txt_01_lt", true, nullptr) ||
        !second.get_layer_pos(&bottom_right, "p_txt_02_rb", false, nullptr))
        return;
    CsTextPrinter(16, kCsColorNormal, top_left.opacity)
        .print_in(top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y,
                  app::kPrintWrap | app::kPrintMiddleArea, string_array_get(kInfoText));
}

bool CLicenceChallengeResultTask::init()
{
    ready = 0;
    // While either set is loading, init answers false and ready stays 0.
    if (spr_is_set_loading(kSpriteSet) || aet_is_set_loading(kLayoutSet)) return false;
    ready = 1;
    const int32_t n = lc_current_index();
    // The standing before the run is fixed here from the snapshot, ahead of any comparison.
    cleared_before = lc_stage_cleared_in(n, lc_progress_block()) ? 1 : 0;
    count_before = lc_cleared_count(lc_progress_block());
    state = 0;
    set_interrupt_allowed(1);
    return true;
}

bool CLicenceChallengeResultTask::ctrl()
{
    const int32_t n = lc_current_index();
    switch (state) {
    case 0: state = 1; break;
    case 1:
        cleared_now = lc_stage_cleared_now(n);
        cleared_diff = cleared_now - cleared_before;
        // A stage whose cleared state has not changed skips both windows.
        state = cleared_diff != 0 ? 2 : 8;
        break;
    case 2: state = 3; break;
    case 3: {
        // The step is at least 1, so this state cannot stall; going from 0 to 1 takes a single
        // pass.
        cleared_before += std::max(1, cleared_diff);
        if (cleared_before < cleared_now) break;
        cleared_before = cleared_now;
        // The stage's old state is taken out of the old count before the new one goes in: 11
        // clears and a first clear give 1 + 11 - 0 = 12.
        new_count = cleared_before + count_before - (lc_stage_cleared_in(n, lc_progress_block()) ? 1 : 0);
        const int32_t new_class = lc_class_of_count(new_count);
        const int32_t old_class = lc_class_of_count(count_before);
        // Going from 11 to 12 lifts class 4 to 5 and opens the window; going from 9 to 10 stays in
        // class 4 and ends here.
        if (new_class <= old_class || (!lc_expert_flag() && new_class > 11)) {
            state = 8;
        } else {
            open_wait_screen();
            state = 4;
        }
        break;
    }
    case 4:
        start_task(&class_up, "CLASS UP WINDOW");
        state = 5;
        break;
    case 5:
        // The decision alone is not enough: the task is killed only after both windows have
        // closed.
        if (!class_up.decided || !class_up.first.is_closed() || !class_up.second.is_closed()) break;
        kill_task(&class_up);
        // The information window follows only when class 11 is first reached, as from 49 to 50
        // clears. From 59 to 60 the old class is already 11.
        state = lc_class_of_count(count_before) < kClassInfo && new_count >= lc_class_threshold(kClassInfo) ? 6 : 8;
        break;
    case 6:
        start_task(&info, "DIFFICULTY INFO WINDOW");
        state = 7;
        break;
    case 7:
        if (!info.decided || !info.first.is_closed() || !info.second.is_closed()) break;
        kill_task(&info);
        state = 8;
        break;
    default: break;
    }
    // State 8 just idles, and the task lives on until lc_result_close kills it.
    return false;
}

bool CLicenceChallengeResultTask::dest()
{
    // The objects made from the layout set are freed before the set itself is unloaded.
    aet_free_set_objects(kLayoutSet);
    aet_unload_set(kLayoutSet);
    spr_unload_set(kSpriteSet);
    return true;
}

CLicenceChallengeResultTask* get_result_task() { return g_result.get(); }

}  // namespace lc

void create_lc_result_task()
{
    // A second create keeps the existing task and its state.
    if (!lc::g_result) lc::g_result = std::make_unique<lc::CLicenceChallengeResultTask>();
}

void destroy_lc_result_task() { lc::g_result.reset(); }

void lc_result_open()
{
    // Interrupts stay off while the sets load; the task's init allows them again.
    set_interrupt_allowed(0);
    spr_load_set(lc::kSpriteSet);
    aet_load_set(lc::kLayoutSet);
    if (!lc::g_result) return;
    // A reopened screen is neither ready nor done until its init has run again.
    lc::g_result->ready = 0;
    lc::g_result->state = 0;
    start_task(lc::g_result.get(), "LICENCE CHALLENGE RESULT");
}

void lc_result_close()
{
    if (lc::g_result) kill_task(lc::g_result.get());
}

bool lc_result_ready() { return lc::g_result && lc::g_result->ready != 0; }
// Closing does not change the state, so this stays true until the screen is reopened or the task
// destroyed.
bool lc_result_done() { return lc::g_result && lc::g_result->state == 8; }
