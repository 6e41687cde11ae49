/*
 * Steps a two-level state machine, one step per ctrl_mode call: a mode runs init, ctrl and dest,
 * and inside it the sub-modes of its list run the same phases one after another. Two constant
 * tables hold the step functions and the running order; g_state holds the current position, frame
 * counts and pending changes. Requests only set flags. ctrl_mode acts on them once the sub-mode's
 * dest and, for a mode change, the mode's dest have finished, then change_mode resets the state.
 * start_mode_manager enters the first mode and comes before the frame calls.
 */
#include "port/mode.h"

#include "arcade/prj/closing_service.h"
#include "port/arcade_stubs.h"
#include "port/mode_steps.h"
#include "port/port_log.h"
#include "port/task.h"

namespace {

bool step_done() { return true; }
bool step_never() { return false; }

// Ends each running order below. Unused slots behind it are zero, which is also
// SUB_DATA_INITIALIZE, so a walk has to stop here.
constexpr int32_t kEnd = SUB_MODE_MAX;

#define STEPS(name) name##_init, name##_ctrl, name##_dest
// Every phase finishes on its first call, so a sub-mode with these steps lasts three frames.
#define DONE step_done, step_done, step_done
// Not even init finishes: a mode with these steps stays in phase 0, where ctrl_mode returns before
// it reaches the sub-mode.
#define NEVER step_never, step_never, step_never

// Rows are found by id, not by position. The last column is the mode entered when the list runs
// out without a request: MODE_STARTUP goes to MODE_MENU after SUB_CS_DEMO. MODE_DATA_TEST already
// fills all 16 slots, 15 sub-modes and the end mark.
const ModeEntry kModes[] = {
    {MODE_STARTUP, STEPS(mode_startup),
     {SUB_DATA_INITIALIZE, SUB_SYSTEM_STARTUP, SUB_CS_TITLE, SUB_CS_SIGNIN, SUB_WARNING, SUB_CS_AUTOLOAD, SUB_CS_DEMO,
      kEnd},
     MODE_MENU},
    {MODE_ADVERTISE, DONE, {SUB_LOGO, SUB_RATING, SUB_DEMO, SUB_TITLE, kEnd}, MODE_MENU},
    {MODE_GAME, STEPS(mode_game), {SUB_SELECTOR, SUB_MODE_SELECTOR, SUB_VS, SUB_GAMEOVER, kEnd}, MODE_MENU},
    {MODE_DATA_TEST, NEVER,
     {SUB_DATA_TEST_MAIN, SUB_DATA_TEST_MISC, SUB_DATA_TEST_OBJ, SUB_DATA_TEST_STG, SUB_DATA_TEST_MOT,
      SUB_DATA_TEST_COLLISION, SUB_DATA_TEST_SPR, SUB_DATA_TEST_AET, SUB_DATA_TEST_AUTH_3D, SUB_DATA_TEST_CHR,
      SUB_DATA_TEST_ITEM, SUB_DATA_TEST_PERF, SUB_DATA_TEST_TNMT, SUB_DATA_TEST_BATTLE, SUB_DATA_TEST_KOTSP_SS, kEnd},
     MODE_ADVERTISE},
    {MODE_MENU, STEPS(mode_menu), {SUB_MENU_MAIN, kEnd}, MODE_MENU},
    {MODE_CS_TERM, cs_term_init, cs_mode_ctrl, cs_term_dest,
     {SUB_CS_TERM_CUSTOMIZE, SUB_CS_TERM_REPLAY_PLAY, SUB_CS_TERM_LAST_PLAY, SUB_CS_TERM_CLIP_PLAY, kEnd},
     MODE_MENU},
    {MODE_CS_TRAINING, cs_training_init, cs_mode_ctrl, cs_training_dest, {SUB_CS_TRAINING, kEnd}, MODE_MENU},
    {MODE_ONLINE, STEPS(online),
     {SUB_ONLINE_STARTUP, SUB_ONLINE_SELECTOR, SUB_ONLINE_MENU, SUB_ONLINE_MATCHING, SUB_ONLINE_GAME, SUB_ONLINE_OVER,
      kEnd},
     MODE_MENU},
};

const SubModeEntry kSubModes[] = {
    {SUB_DATA_INITIALIZE, 1, STEPS(sub_data_initialize)},
    {SUB_SYSTEM_STARTUP, 1, STEPS(sub_system_startup)},
    {SUB_WARNING, 1, STEPS(sub_warning)},
    {SUB_CS_TITLE, 0, STEPS(sub_cs_title)},
    {SUB_CS_SIGNIN, 0, STEPS(sub_cs_signin)},
    {SUB_CS_AUTOLOAD, 0, STEPS(sub_cs_autoload)},
    {SUB_CS_DEMO, 0, STEPS(sub_cs_demo)},
    {SUB_LOGO, 1, DONE},
    {SUB_RATING, 1, DONE},
    {SUB_DEMO, 1, DONE},
    {SUB_TITLE, 1, DONE},
    {SUB_TITLE_TV, 1, DONE},
    {SUB_LOGO_TV, 1, DONE},
    {SUB_LOGO_TERMINAL, 1, DONE},
    {SUB_MANUAL_TERMINAL, 1, DONE},
    {SUB_TITLE_TERMINAL, 1, DONE},
    {SUB_LOOP_TERMINAL, 1, DONE},
    {SUB_SELECTOR, 1, STEPS(sub_selector)},
    {SUB_MODE_SELECTOR, 1, STEPS(sub_mode_selector)},
    {SUB_VS, 1, STEPS(sub_vs)},
    {SUB_GAMEOVER, 1, STEPS(sub_gameover)},
    {SUB_DATA_TEST_MAIN, 1, NEVER},
    {SUB_DATA_TEST_MISC, 1, NEVER},
    {SUB_DATA_TEST_OBJ, 0, NEVER},
    {SUB_DATA_TEST_STG, 0, NEVER},
    {SUB_DATA_TEST_MOT, 0, NEVER},
    {SUB_DATA_TEST_COLLISION, 1, NEVER},
    {SUB_DATA_TEST_SPR, 1, NEVER},
    {SUB_DATA_TEST_AET, 1, NEVER},
    {SUB_DATA_TEST_AUTH_3D, 1, NEVER},
    {SUB_DATA_TEST_CHR, 0, NEVER},
    {SUB_DATA_TEST_ITEM, 1, NEVER},
    {SUB_DATA_TEST_PERF, 1, NEVER},
    {SUB_DATA_TEST_TNMT, 1, DONE},
    {SUB_DATA_TEST_BATTLE, 1, DONE},
    {SUB_DATA_TEST_KOTSP_SS, 0, DONE},
    {SUB_MENU_MAIN, 1, STEPS(sub_menu_main)},
    {SUB_CS_TERM_CUSTOMIZE, 1, STEPS(sub_cs_term_customize)},
    {SUB_CS_TERM_REPLAY_PLAY, 1, STEPS(sub_cs_term_replay_play)},
    {SUB_CS_TERM_LAST_PLAY, 1, STEPS(sub_cs_term_last_play)},
    {SUB_CS_TERM_CLIP_PLAY, 1, STEPS(sub_cs_term_clip_play)},
    {SUB_CS_TRAINING, 1, STEPS(sub_cs_training)},
    {SUB_ONLINE_STARTUP, 1, STEPS(online_startup)},
    {SUB_ONLINE_SELECTOR, 1, STEPS(online_selector)},
    {SUB_ONLINE_MENU, 1, STEPS(online_menu)},
    {SUB_ONLINE_MATCHING, 1, online_matching_init, online_matching_ctrl, step_done},
    {SUB_ONLINE_GAME, 1, STEPS(online_game)},
    {SUB_ONLINE_OVER, 1, STEPS(online_over)},
};
// Catches an id added without its row, or the reverse; it compares counts only, so a duplicated id
// would pass.
static_assert(sizeof(kSubModes) / sizeof(kSubModes[0]) == SUB_MODE_MAX);

#undef STEPS
#undef DONE
#undef NEVER

// Indexed directly by mode id, so the order must follow ModeId; the last name serves every id out
// of range.
const char* const kModeNames[] = {"STARTUP", "ADVERTISE", "GAME", "DATA_TEST", "MENU", "CS_TERM", "CS_TRAINING", "ONLINE",
                                  "MAX"};

const char* const kSubModeNames[] = {
    "DATA_INITIALIZE", "SYSTEM_STARTUP", "WARNING", "CS_TITLE", "CS_SIGNIN", "CS_AUTOLOAD", "CS_DEMO", "LOGO",
    "RATING", "DEMO", "TITLE", "TITLE_TV", "LOGO_TV", "LOGO_TERMINAL", "MANUAL_TERMINAL", "TITLE_TERMINAL",
    "LOOP_TERMINAL", "SELECTOR", "MODE_SELECTOR", "VS", "GAMEOVER", "DATA_TEST_MAIN", "DATA_TEST_MISC",
    "DATA_TEST_OBJ", "DATA_TEST_STG", "DATA_TEST_MOT", "DATA_TEST_COLLISION", "DATA_TEST_SPR", "DATA_TEST_AET",
    "DATA_TEST_AUTH_3D", "DATA_TEST_CHR", "DATA_TEST_ITEM", "DATA_TEST_PERF", "DATA_TEST_TNMT", "DATA_TEST_BATTLE",
    "DATA_TEST_KOTSP_SS", "MENU_MAIN", "CS_TERM_CUSTOMIZE", "CS_TERM_REPLAY_PLAY", "CS_TERM_LAST_PLAY",
    "CS_TERM_CLIP_PLAY", "CS_TRAINING", "ONLINE_STARTUP", "ONLINE_SELECTOR", "ONLINE_MENU", "ONLINE_MATCHING",
    "ONLINE_GAME", "ONLINE_OVER", "MAX"};
static_assert(sizeof(kSubModeNames) / sizeof(kSubModeNames[0]) == SUB_MODE_MAX + 1);

// Zero reads as MODE_STARTUP and SUB_DATA_INITIALIZE, so the first change logs STARTUP as the old
// mode too.
ModeState g_state{};

// Runs one step function; a missing step counts as finished.
bool run_step(ModeStepFunc step) { return step ? step() : true; }

}  // namespace

const ModeEntry* get_mode_entry(int32_t mode)
{
    for (const ModeEntry& e : kModes)
        if (e.id == mode) return &e;
    // MODE_MAX has no row and ends here; callers take null as "no such mode".
    return nullptr;
}

const SubModeEntry* get_sub_mode_entry(int32_t sub_mode)
{
    for (const SubModeEntry& e : kSubModes)
        if (e.id == sub_mode) return &e;
    return nullptr;
}

const char* get_mode_name(int32_t mode)
{
    return mode >= 0 && mode <= MODE_MAX ? kModeNames[mode] : kModeNames[MODE_MAX];
}

const char* get_cur_mode_name() { return get_mode_name(g_state.mode); }

const char* get_cur_sub_mode_name()
{
    const int32_t s = g_state.sub_mode;
    return s >= 0 && s <= SUB_MODE_MAX ? kSubModeNames[s] : kSubModeNames[SUB_MODE_MAX];
}

ModeState* get_mode_state() { return &g_state; }

bool is_advertise_mode() { return g_state.mode == MODE_ADVERTISE; }

uint8_t sub_mode_stops_on_pause()
{
    const SubModeEntry* e = get_sub_mode_entry(g_state.sub_mode);
    // With no current sub-mode the answer is to stop.
    return e ? e->stops_on_pause : 1;
}

// Records the wanted start and enters MODE_STARTUP whatever was asked. The second argument is a
// position in the mode's list, not a SubModeId: mode 2 with index 1 records SUB_MODE_SELECTOR.
// Values out of range leave the MAX marks.
void start_mode_manager(int32_t mode, int32_t sub_mode_index)
{
    g_state.start_mode = MODE_MAX;
    g_state.start_sub_mode = SUB_MODE_MAX;
    if (mode >= 0 && mode <= 7) {
        g_state.start_mode = mode;
        if (sub_mode_index >= 0 && sub_mode_index <= 15)
            g_state.start_sub_mode = get_mode_entry(mode)->sub_modes[sub_mode_index];
    }
    change_mode(MODE_STARTUP, SUB_MODE_MAX);
}

// Switches at once, without running any dest. MODE_MAX keeps the current mode and its frame count
// and changes only the sub-mode; SUB_MODE_MAX picks the first of the list. mode_dest_done and
// sub_mode_finished are left alone: ctrl_mode clears them after its calls.
void change_mode(int32_t mode, int32_t sub_mode)
{
    if (mode != MODE_MAX) {
        const int32_t old = g_state.mode;
        g_state.prev_mode = old;
        g_state.mode = mode;
        g_state.mode_phase = 0;
        g_state.mode_change_pending = 0;
        g_state.mode_frames = 0;
        g_state.mode_step = 0;
        port_log(10, "[%s]->[%s]\n", get_mode_name(old), get_mode_name(mode));
        const ModeEntry* e = get_mode_entry(mode);
        // The default successor, which request_mode may overwrite later.
        g_state.next_mode = e ? e->follow_on : MODE_MAX;
    }
    g_state.prev_sub_mode = g_state.sub_mode;
    // Stays in force if the mode is unknown or its list lacks the sub-mode; ctrl_sub_mode then
    // only counts frames.
    g_state.sub_mode = SUB_MODE_MAX;
    g_state.next_sub_mode = SUB_MODE_MAX;
    g_state.sub_phase = 0;
    g_state.sub_mode_change_pending = 0;
    g_state.sub_mode_frames = 0;
    g_state.sub_step = 0;

    const ModeEntry* e = get_mode_entry(g_state.mode);
    if (!e) return;
    if (sub_mode == SUB_MODE_MAX) {
        g_state.sub_mode = e->sub_modes[0];
        g_state.next_sub_mode = e->sub_modes[1];
        return;
    }
    // Stopping at 15 keeps the read of slot i + 1 inside the 16 slots.
    for (int32_t i = 0; i < 15 && e->sub_modes[i] != SUB_MODE_MAX; ++i) {
        if (e->sub_modes[i] == sub_mode) {
            g_state.sub_mode = sub_mode;
            g_state.next_sub_mode = e->sub_modes[i + 1];
            return;
        }
    }
}

void request_mode(int32_t mode)
{
    g_state.next_mode = mode;
    g_state.mode_change_pending = 1;
    // Drops an earlier sub-mode request, so the new mode starts at its first sub-mode. To enter
    // elsewhere, call request_sub_mode afterwards: MODE_GAME, then SUB_VS, enters at SUB_VS with
    // SUB_GAMEOVER next.
    g_state.sub_mode_change_pending = 0;
}

void request_sub_mode(int32_t sub_mode)
{
    g_state.next_sub_mode = sub_mode;
    g_state.sub_mode_change_pending = 1;
}

namespace {

void count_frame() { ++g_state.mode_frames; }

void count_sub_frame()
{
    ++g_state.sub_mode_frames;
    count_frame();
}

// Runs the sub-mode part of a frame (after the mode's own step).
void ctrl_sub_mode()
{
    // Its dest has finished and must not run again while the mode's dest or ending tasks are
    // awaited.
    if (g_state.sub_mode_finished) return count_frame();
    // A pending change cuts the sub-mode short from any phase, even idle, but its dest still runs.
    if (g_state.mode_change_pending || g_state.sub_mode_change_pending) g_state.sub_phase = 2;

    const SubModeEntry* e = get_sub_mode_entry(g_state.sub_mode);
    if (!e) return count_sub_frame();

    if (g_state.sub_phase != 3) {
        ModeStepFunc step = g_state.sub_phase == 0 ? e->init : g_state.sub_phase == 1 ? e->ctrl : e->dest;
        // An unfinished step keeps its phase and is called again next frame.
        if (!run_step(step)) return count_sub_frame();
    }
    switch (g_state.sub_phase) {
    case 0: g_state.sub_phase = 1; break;
    case 1: g_state.sub_phase = 2; break;
    case 2:
        // A request made earlier, or by the dest step itself, takes precedence over the running
        // order.
        if (!g_state.mode_change_pending && !g_state.sub_mode_change_pending) {
            g_state.sub_mode_change_pending = 1;
            // The list is used up, so the mode ends as well and next_mode follows.
            if (g_state.next_sub_mode == SUB_MODE_MAX) g_state.mode_change_pending = 1;
        }
        g_state.sub_mode_finished = 1;
        break;
    default: break;
    }
    count_sub_frame();
}

}  // namespace

// Runs one frame: first a change that is ready, then one step of the mode, then one of the
// sub-mode. Each path through it counts the mode frame exactly once.
void ctrl_mode()
{
    if (const uint32_t request = g_closing_service.pending_request()) closing_request_note(request);

    if (g_state.mode_change_pending && g_state.mode_dest_done && g_state.sub_mode_finished) {
        // The flags stay set, so the change is tried again next frame until no task is ending.
        if (any_task_ending()) return count_frame();
        change_mode(g_state.next_mode, g_state.sub_mode_change_pending ? g_state.next_sub_mode : SUB_MODE_MAX);
        g_state.sub_mode_finished = 0;
        g_state.mode_dest_done = 0;
    } else if (!g_state.mode_change_pending && g_state.sub_mode_change_pending && g_state.sub_mode_finished) {
        if (any_task_ending()) return count_frame();
        // Only the sub-mode moves on; the mode stays in its phase, and the new sub-mode can run
        // its init in this same call.
        change_mode(MODE_MAX, g_state.next_sub_mode);
        g_state.sub_mode_finished = 0;
        g_state.mode_dest_done = 0;
    }

    // The mode's dest waits for the sub-mode's, so the inner level is taken down before the outer
    // one.
    if (g_state.mode_change_pending && g_state.sub_mode_finished) g_state.mode_phase = 2;

    const ModeEntry* e = get_mode_entry(g_state.mode);
    if (!e) return count_frame();
    const int32_t phase = g_state.mode_phase;
    bool finished;
    if (phase == 0) finished = run_step(e->init);
    else if (phase == 1) finished = e->ctrl ? e->ctrl() : false;  // a missing ctrl never finishes
    else finished = run_step(e->dest);
    if (finished) {
        switch (g_state.mode_phase) {
        case 0: g_state.mode_phase = 1; break;
        case 1: g_state.mode_phase = 2; break;
        case 2:
            // The mode ended by itself; setting both flags makes ctrl_sub_mode below send the
            // running sub-mode to its dest.
            if (!g_state.mode_change_pending) {
                g_state.mode_change_pending = 1;
                g_state.sub_mode_change_pending = 1;
            }
            g_state.mode_dest_done = 1;
            break;
        default: break;
        }
    } else if (phase == 0) {
        // No sub-mode step runs until the mode's init has finished.
        return count_frame();
    }

    ctrl_sub_mode();
}
