// The pause "PAUSE": watches a console match for the pause button, a pulled pad, the end of a
// terminal replay or of a team-battle game; freezes the game, opens its menu "PAUSE MENU" with
// the situation's items and carries out the choice (resume, command list, options, restart, end
// after a confirmation, the replay's load, save and upload, the online screen).
#include "cs/pause/pause_task.h"

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/select/main_menu.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/stage/stage_task.h"
#include "arcade/src/training/trn_cmd_list.h"
#include "cs/cs_state.h"
#include "cs/option/option.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "cs/term_replay.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/mode.h"
#include "port/platform_system.h"

namespace {

TaskPause* g_pause = nullptr;

constexpr uint32_t kPauseButton = 0x200;
constexpr int32_t kEventPause = 44;
constexpr int32_t kEventResume = 45;
constexpr int32_t kPlayModeTeam = 3;
constexpr int32_t kPlayModeVersus = 4;
constexpr int32_t kReplaySubMode = SUB_CS_TERM_REPLAY_PLAY;  // 38; 39 and 40 follow
static_assert(SUB_CS_TERM_REPLAY_PLAY == 38 && SUB_CS_TERM_CLIP_PLAY == 40);
constexpr float kLineStep = 36.0f;

struct PauseItem {
    int32_t action;
    int32_t text;
};
struct PauseList {
    int32_t count;
    PauseItem items[6];
};
// The index is the pause kind: 0 for an ordinary fight, 1 to 3 for the replay sub-modes during the
// fight, 4 to 6 for the same sub-modes after the match, 7 for the end of a team battle game. Kinds
// 0 to 3 must begin with PAUSE_RESUME, because the pause button picks row 0 there.
const PauseList kLists[8] = {
    {4, {{PAUSE_RESUME, 391}, {PAUSE_COMMAND_LIST, 398}, {PAUSE_OPTIONS, 392}, {PAUSE_END, 397}}},
    {5, {{PAUSE_RESUME, 407}, {PAUSE_UPLOAD, 410}, {PAUSE_LOAD, 412}, {PAUSE_OPTIONS, 392}, {PAUSE_END, 409}}},
    {5, {{PAUSE_RESUME, 407}, {PAUSE_UPLOAD, 410}, {PAUSE_SAVE, 413}, {PAUSE_OPTIONS, 392}, {PAUSE_END, 409}}},
    {5, {{PAUSE_RESUME, 407}, {PAUSE_ONLINE, 411}, {PAUSE_SAVE, 413}, {PAUSE_OPTIONS, 392}, {PAUSE_END, 409}}},
    {4, {{PAUSE_RESTART, 408}, {PAUSE_UPLOAD, 410}, {PAUSE_LOAD, 412}, {PAUSE_END, 409}}},
    {4, {{PAUSE_RESTART, 408}, {PAUSE_UPLOAD, 410}, {PAUSE_SAVE, 413}, {PAUSE_END, 409}}},
    {4, {{PAUSE_RESTART, 408}, {PAUSE_ONLINE, 411}, {PAUSE_SAVE, 413}, {PAUSE_END, 409}}},
    {2, {{PAUSE_RESTART, 399}, {PAUSE_COURSE_MENU, 404}}},
};

bool in_cs_term() { return get_mode_state()->mode == MODE_CS_TERM; }

// The replay sub-mode's index 0 to 2 (38 to 40), or -1 outside them.
int32_t replay_index()
{
    const int32_t sub = get_mode_state()->sub_mode - kReplaySubMode;
    return sub >= 0 && sub <= 2 ? sub : -1;
}

bool replay_marked_uploaded()
{
    GameSequence* game = get_game_sequence();
    // Without a game or a recorder the replay counts as not uploaded.
    const TraceRecorder* recorder = game ? game->get_versus_state()->get_trace_recorder() : nullptr;
    return recorder && (recorder->header.header.result_flags & 4u) != 0;
}

// The frame of the menu by the number of items that are shown.
uint32_t frame_for(int32_t shown)
{
    switch (shown) {
    case 2: return 13;
    case 3: return 20;
    case 4: return 21;
    case 5: return 22;
    case 6: return 23;
    default: return 24;
    }
}

}  // namespace

// ---- the menu -------------------------------------------------------------------------------

void TaskPauseMenu::build(int32_t with_kind)
{
    // open() calls this once per pause, not each time the menu comes up. The chosen row therefore
    // survives a visit to another screen, and the load and save items keep the state they had when
    // the pause began.
    kind = with_kind < 0 || with_kind > 7 ? 0 : with_kind;
    const PauseList& list = kLists[kind];
    item_count = list.count;
    for (int32_t i = 0; i < 6; ++i) {
        items[i][0] = i < item_count ? list.items[i].action : -1;
        items[i][1] = i < item_count ? list.items[i].text : kStringArrayNone;
        uint8_t state = PAUSE_ITEM_NORMAL;
        if (i < item_count) {
            const int32_t action = items[i][0];
            if ((action == PAUSE_ONLINE || action == PAUSE_UPLOAD) && !is_online_service_up()) state = PAUSE_ITEM_DISABLED;
            if ((action == PAUSE_LOAD || action == PAUSE_SAVE) && !is_user_data_ready(get_primary_user()))
                state = PAUSE_ITEM_DISABLED;
            // Tested last so that the mark wins over the disabled state. refresh_online_items()
            // leaves marked items alone, so an uploaded replay does not become selectable when the
            // service returns.
            if (action == PAUSE_UPLOAD && replay_marked_uploaded()) state = PAUSE_ITEM_MARKED;
        } else {
            state = PAUSE_ITEM_HIDDEN;
        }
        item_state[i] = state;
    }
    row = 0;
    chosen = 0;
}

// -1 means that nothing was decided. TaskPause::step() treats it like PAUSE_RESUME and goes back
// to the game.
int32_t TaskPauseMenu::chosen_action() const
{
    if (!decided || chosen < 0 || chosen >= item_count) return -1;
    return items[chosen][0];
}

bool TaskPauseMenu::init()
{
    set_explain_framed(false);
    set_control_framed(true);
    TaskCsMenu::init();
    last_row = item_count - 1;
    // Puts the cursor back on the last choice when the menu returns from the options or another
    // screen. After build() this is row 0.
    row = chosen;
    wrap_rows = 0;
    int32_t shown = 0;
    for (int32_t i = 0; i < item_count; ++i) shown += item_state[i] != PAUSE_ITEM_HIDDEN;
    window.init();
    window.set_priority(14);
    window.open(frame_for(shown));
    closing = 0;
    return true;
}

void TaskPauseMenu::refresh_online_items()
{
    const bool up = is_online_service_up();
    for (int32_t i = 0; i < item_count && i < 6; ++i) {
        if (items[i][0] != PAUSE_ONLINE && items[i][0] != PAUSE_UPLOAD) continue;
        if (item_state[i] == PAUSE_ITEM_HIDDEN || item_state[i] == PAUSE_ITEM_MARKED) continue;
        item_state[i] = up ? PAUSE_ITEM_NORMAL : PAUSE_ITEM_DISABLED;
    }
}

void TaskPauseMenu::close_menu()
{
    close_windows();
    window.close();
    closing = 1;
}

bool TaskPauseMenu::ctrl()
{
    window.update();
    set_pad_enable_mode(pad);
    explain_id = control_id = kStringArrayNone;
    set_explain_text(nullptr);
    set_control_text(nullptr);
    // Read before input is handled, so the frame that starts the closing still sees the open
    // window. A later frame finds it closed and ends the menu.
    const bool busy = windows_busy() || !window.is_closed();
    if (!closing) {
        refresh_online_items();
        // The selected item can become disabled when the online service drops. Row 0 resumes or
        // restarts in every list, and build() never disables it.
        if (row < 0 || row >= item_count || item_state[row] != PAUSE_ITEM_NORMAL) row = 0;
        // In kinds 0 to 3 a second press of the pause button picks row 0, which resumes. Row 0 of
        // the later kinds restarts, so the button is no shortcut there. This path skips
        // on_decide(), so decided and chosen are set by hand.
        if (kind >= 4 || get_pad_with_buttons(kPauseButton, false) < 0) {
            TaskCsMenu::ctrl();
            set_control_id(0);
        } else {
            row = 0;
            decided = 1;
            chosen = 0;
            close_menu();
        }
    }
    set_pad_enable_mode(2);
    return !busy;
}

bool TaskPauseMenu::on_cursor_v(int32_t delta)
{
    if (row < 0 || row >= item_count || item_state[row] != PAUSE_ITEM_NORMAL) return false;
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskPauseMenu::on_decide(int32_t pad_index)
{
    TaskCsMenu::on_decide(pad_index);
    chosen = row;
    close_menu();
}

// Cancel does not close the menu; an item has to be chosen, or the pause button pressed in kinds 0
// to 3.
void TaskPauseMenu::on_cancel(int32_t) {}

bool TaskPauseMenu::dest()
{
    TaskCsMenu::dest();
    window.reset();
    return true;
}

void TaskPauseMenu::disp()
{
    if (!window.is_open()) return;
    CsDrawLayer2 layer;
    int32_t title = 388;
    if (kind >= 4) title = 745;
    else if (get_play_mode() == kPlayModeVersus && !in_cs_term()) title = find_player_by_pad_row(pad) == 1 ? 390 : 389;
    option_print(window, "p_small_head_lt", 0.0f, title, 0xFF39B7FF, 0);
    CsLayerPos top{};
    if (!window.get_layer_pos(&top, "p_txt_01_lt", true, nullptr)) return;
    float y = top.y;
    for (int32_t i = 0; i < item_count; ++i) {
        if (item_state[i] == PAUSE_ITEM_HIDDEN) continue;
        // Leaves an empty line above the end item. In kind 0 the first three items sit at 0, 36
        // and 72, and the end item at 144 instead of 108.
        if (items[i][0] == PAUSE_END) y += kLineStep;
        const bool selected = i == row;
        if (selected) window.put_cursor(top.x, y);
        const bool dim = item_state[i] == PAUSE_ITEM_DISABLED || item_state[i] == PAUSE_ITEM_MARKED;
        CsTextPrinter printer(18, selected ? kCsColorSelected : kCsColorNormal, top.opacity * (dim ? 0.5f : 1.0f));
        printer.print_at(top.x, y, 0, string_array_get(items[i][1]));
        y += kLineStep;
    }
}

// ---- the pause ------------------------------------------------------------------------------

bool TaskPause::init()
{
    pad = -1;
    state = 0;
    countdown = 0;
    command_list = nullptr;
    saved_speed = 1.0f;
    extra_window.init();
    extra_window.set_priority(14);
    upload_window.init();
    upload_window.set_priority(14);
    guide.reset_text();
    return true;
}

// The current speed is read before it is changed, since resume() gives it back later. check_open()
// passes 0 to freeze a fight and the present speed when the match is already over.
void TaskPause::open(int32_t with_pad, int32_t with_kind, float speed)
{
    pad = with_pad;
    kind = with_kind;
    menu.pad = pad;
    menu.build(kind);
    saved_speed = get_game_speed();
    set_speed_scale(speed);
    hook_call(kEventPause, nullptr);
    state = 1;
}

void TaskPause::check_open()
{
    pad = -1;
    kind = 0;
    if (game_vs_in_fight()) {
        // A disconnected pad is looked for before the button, so its slot gets the menu even if
        // another pad presses pause. A slot counts only if it is enabled and assigned to a player.
        int32_t with_pad = -1;
        for (int32_t slot = 0; slot <= 1 && with_pad < 0; ++slot)
            if (is_pad_enabled(slot) && get_player_pad(slot) >= 0 && !is_player_pad_connected(slot)) with_pad = slot;
        if (with_pad < 0) with_pad = get_pad_with_buttons(kPauseButton, false);
        if (with_pad < 0) return;
        const int32_t replay = in_cs_term() ? replay_index() : -1;
        // Sub-mode 39 has replay index 1, which gives kind 2 during the fight and, further down,
        // kind 5 after the match.
        open(with_pad, replay >= 0 ? 1 + replay : 0, 0.0f);
    } else if (game_vs_running() && game_vs_match_over()) {
        const int32_t replay = in_cs_term() ? replay_index() : -1;
        if (replay >= 0) open(0, 4 + replay, get_game_speed());
        else if (get_play_mode() == kPlayModeTeam) open(0, 7, get_game_speed());
    }
}

void TaskPause::resume()
{
    set_speed_scale(saved_speed);
    hook_call(kEventResume, nullptr);
}

void TaskPause::show_notice(const char* name, int32_t text)
{
    info.setup();
    info.text = string_array_get(text);
    info.pads = pad;
    start_task(&info, name);
}

// The task goes on running between pauses: state 0 looks for a reason to pause, the others carry
// one out. Only state 32 ends it.
bool TaskPause::ctrl()
{
    extra_window.update();
    upload_window.update();
    if (state == 0) {
        check_open();
        return false;
    }
    step();
    return state == 32;
}

// States 1 to 3 run the menu, 4 and 5 the command list, 6 and 7 the options, 14 and 15 resuming,
// 16 to 18 restarting, 19 and 20 loading, 21 and 22 saving, 23 to 26 the upload, 27 and 28 the
// online screen, 29 to 32 leaving. Screens that return to the pause go to state 2, which starts
// the menu again.
void TaskPause::step()
{
    switch (state) {
    case 1:
        set_pad_vibration(0, -1);
        state = 2;
        break;
    case 2:
        if (start_task(&menu, "PAUSE MENU")) state = 3;
        break;
    case 3: {
        if (is_task_alive(&menu)) break;
        switch (menu.chosen_action()) {
        case PAUSE_COMMAND_LIST: state = 4; break;
        case PAUSE_OPTIONS: state = 6; break;
        case PAUSE_RESTART: state = 16; break;
        case PAUSE_COURSE_MENU:
            set_team_menu_entry_state(1);
            state = 31;
            break;
        // Ending during a fight asks for confirmation first. In the later kinds the match is
        // already over, so it leaves at once.
        case PAUSE_END: state = kind <= 3 ? 29 : 31; break;
        case PAUSE_ONLINE: state = 27; break;
        case PAUSE_UPLOAD: state = 23; break;
        case PAUSE_LOAD: state = 19; break;
        case PAUSE_SAVE: state = 21; break;
        default: state = 14; break;
        }
        break;
    }
    case 4: {
        delete command_list;
        command_list = nullptr;
        const int32_t player = find_player_by_pad_row(pad);
        if (player < 0) {
            state = 2;
            break;
        }
        command_list = new TrnCmdList();
        command_list->setup(player);
        start_task_pri(command_list, "TRN_CMD_LIST", 0);
        state = 5;
        break;
    }
    case 5:
        if (is_task_alive(command_list) || command_list->state == 3) break;
        // The object may still be on the task list after it stops being alive, so it is deleted
        // only once it is off that list.
        if (is_task_registered(command_list)) break;
        delete command_list;
        command_list = nullptr;
        state = 2;
        break;
    case 6:
        // Open mode 1 hides the save data rows, and the reset starts the options on their first
        // row instead of the one last used.
        open_option_menu(pad, 1, 1);
        state = 7;
        break;
    case 7:
        if (!option_task_alive()) state = 2;
        break;
    case 14:
        countdown = 10;
        state = 15;
        break;
    case 15:
        // Counts calls: with 10 set in state 14, nine calls wait and the tenth gives the speed
        // back.
        if (--countdown > 0) break;
        resume();
        state = 0;
        break;
    case 16:
        countdown = 10;
        state = 17;
        break;
    case 17:
        if (--countdown > 0) break;
        resume();
        // The speed is restored one step before the restart itself, which follows in state 18.
        state = 18;
        break;
    case 18:
        if (in_cs_term()) {
            set_speed_scale(saved_speed);
            term_replay_restart();
        } else if (GameSequence* game = get_game_sequence()) {
            // The same match again on the same stage, with the sides' records taken afresh.
            if (get_play_mode() == kPlayModeVersus) setup_versus_match(game, get_stage_number(), 0);
            else setup_match_entries(game);
            game->load_match_records();
            game_vs_reset();
        }
        state = 0;
        break;
    case 19:
        term_replay_read();
        state = 20;
        break;
    case 20:
        // Stays here as long as the load reports that it is still busy. If no replay is available
        // afterwards, there is nothing to go back to and the game leaves for the menu.
        if (term_replay_load()) break;
        if (term_replay_available()) {
            set_speed_scale(saved_speed);
            term_replay_restart();
            state = 0;
        } else {
            state = 31;
        }
        break;
    case 21:
        term_replay_save();
        state = 22;
        break;
    case 22:
        if (!user_storage_unavailable()) state = 2;
        break;
    case 23: {
        bool allowed = true;
        // allowed starts as true, so the upload is turned away only when the call returns zero and
        // also clears it.
        if (!platform_check_parental(&allowed) && !allowed) {
            show_notice("PARENTAL NG", 1092);
            state = 26;
        } else if (term_replay_send()) {
            upload_window.open(28);
            upload_timer = 600;
            upload_cancelled = 0;
            state = 24;
        } else {
            show_notice("UPLOAD NG", is_online_service_up() ? 1089 : 1090);
            state = 26;
        }
        break;
    }
    case 24:
        // Cancelling is not offered for the first 600 calls. Then the guide appears, and the
        // cancel button is read from the next call on.
        if (upload_timer > 0) {
            if (--upload_timer == 0) {
                guide.reset_text();
                guide.text = string_array_get(4);
                start_task(&guide, "CANCEL_CTRL");
            }
        } else if (get_cancel_pad() >= 0) {
            play_cancel_sound();
            platform_cancel_operation();
            upload_cancelled = 1;
            guide.close_now();
            // State 25 polls without reading the cancel button, so the platform is asked to cancel
            // once.
            state = 25;
        }
        // State 24 has to poll too, or an upload that finishes without being cancelled would never
        // be noticed.
        [[fallthrough]];
    case 25: {
        // Outputs the platform leaves untouched read as a failure.
        uint8_t success = 0;
        uint8_t spare = 0;
        if (!platform_poll_operation(&success, &spare)) break;
        upload_window.close();
        guide.close_now();
        // The result decides before the cancel flag, so an upload that finished despite a cancel
        // is reported as a success. A cancelled one that failed shows no notice, and state 26
        // returns to the menu.
        if (success) {
            show_notice("UPLOAD OK", 1088);
        } else if (!upload_cancelled) {
            show_notice("UPLOAD NG", is_online_service_up() ? 1089 : 1090);
        }
        state = 26;
        break;
    }
    case 26:
        if (!is_task_registered(&info)) state = 2;
        break;
    case 27:
        create_online_task(pad, 3, 1);
        state = 28;
        break;
    case 28:
        if (!is_upload_cancelled()) state = 2;
        break;
    case 29:
        // Notices and this question share the info box. An old notice is killed and must be off
        // the task list before the box is set up again, which can take several steps.
        if (is_task_alive(&info)) {
            kill_task(&info);
            break;
        }
        if (is_task_registered(&info)) break;
        info.setup();
        info.set_yes_no(1);
        info.text = string_array_get(1009);
        info.pads = pad;
        if (start_task(&info, "PAUSE END CONFIRM")) {
            guide.reset_text();
            guide.text = string_array_get(0);
            start_task(&guide, "CONFIRM_CTRL");
            state = 30;
        }
        break;
    case 30: {
        const int32_t answer = info.get_answer();
        if (answer < 0) {
            // A framed guide counts as shown while its window is open, an unframed one while its
            // task is alive. It is removed when the message window is not open, even before an
            // answer arrives.
            const bool guide_shown = guide.framed ? guide.window.is_open() : is_task_alive(&guide);
            if (guide_shown && !info.message_window.is_open()) kill_task(&guide);
            break;
        }
        guide.close_now();
        // Answer 0 leaves the match; any other answer returns to the pause menu.
        state = answer == 0 ? 31 : 2;
        break;
    }
    case 31:
        open_wait_screen();
        request_mode(MODE_MENU);
        state = 32;
        break;
    default: break;
    }
}

// Returns false while the command list is still on the task list, so the object is not deleted
// under it. The steps above that point may therefore run more than once.
bool TaskPause::dest()
{
    state = 0;
    // Leaving from a paused fight does not go through resume(), so the speed may still be 0 here.
    set_speed_scale(1.0f);
    extra_window.reset();
    upload_window.reset();
    guide.close_now();
    if (command_list) {
        kill_task(command_list);
        if (is_task_registered(command_list)) return false;
        delete command_list;
        command_list = nullptr;
    }
    return true;
}

void TaskPause::disp()
{
    if (!upload_window.is_open()) return;
    CsLayerPos lt{}, rb{};
    if (!upload_window.get_layer_pos(&lt, "p_txt_01_lt", true, nullptr) ||
        !upload_window.get_layer_pos(&rb, "p_txt_02_rb", true, nullptr))
        return;
    CsDrawLayer2 layer;
    CsTextPrinter printer(18, kCsColorNormal, lt.opacity);
    const char* text = string_array_get(1087);
    const float height = printer.measure_height(text, rb.x - lt.x);
    // Centres the wrapped text vertically: in a box 100 high, a text 40 high starts 30 below the
    // top.
    printer.print_in(lt.x, lt.y + (rb.y - lt.y - height) * 0.5f, rb.x - lt.x, height, app::kPrintWrap, text);
}

// ---- objects and calls ---------------------------------------------------------------------

void create_pause_task()
{
    if (!g_pause) g_pause = new TaskPause();
}

void destroy_pause_task()
{
    delete g_pause;
    g_pause = nullptr;
}

TaskPause* get_pause_task() { return g_pause; }

void open_pause()
{
    if (g_pause) start_task_pri(g_pause, "PAUSE", 0);
}

void close_pause() { kill_task(g_pause); }

// The task is also alive while it merely watches the match in state 0, so being alive does not yet
// mean that the pause is up.
bool pause_is_open() { return is_task_alive(g_pause) && g_pause->state != 0; }
