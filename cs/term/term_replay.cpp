// The terminal replay buffer: the last match's trace kept, described, saved, read, written,
// uploaded, and played back by the CS_TERM replay sub-modes with its guide window and the
// training displays' four display modes.
#include "cs/term_replay.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "arcade/src/main/game_mode.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/score/game_score.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/training/trn_frame_disp.h"
#include "arcade/src/training/trn_input_hist.h"
#include "cs/cs_state.h"
#include "cs/cs_systems.h"
#include "cs/menu/cs_menu.h"
#include "cs/pause.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "fw/prj/prj_assert.h"
#include "port/hook.h"
#include "port/information.h"
#include "port/mode.h"
#include "port/mode_steps.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "fw/prj/prj_fs.h"
#include "port/task.h"

namespace {

// The id the match-decided hook is added under in the play init and removed under in the play
// dest; both must use the same one.
constexpr int32_t kHookMatchDecided = 9;
constexpr int32_t kGuideText = 670;
constexpr uint32_t kButtonDisplayMode = 8;
constexpr uint32_t kButtonGuide = 1;
constexpr uint32_t kTraceNoUpload = 1u << 2;
// Only the text of the error message printed when the file cannot be opened; the write itself goes
// to kReplayName.
constexpr const char* kReplayFile = "/replay.bin";
// Where it goes: the current directory.
constexpr const char* kReplayName = "replay.bin";

// The one block that recording, storage reads, upload and playback share. A size of 0 means no
// replay, whatever bytes are still in data, so emptying the buffer is just setting size to 0.
struct TermReplayBuffer {
    uint8_t* data = nullptr;
    // Chooses the matching release call in destroy_term_replay_buffer, since the two allocators
    // have separate free functions.
    bool on_heap = false;  // from the module heap; else (no heap, as in tests) a plain block
    int32_t capacity = kTermReplayCapacity;
    int32_t size = 0;
};

TermReplayBuffer g_buffer;
// The playback state: the display mode, the guide window's visibility to restore, and whether
// the guide is hidden because the pause screen is up.
struct PlaybackState {
    int32_t display_mode = 0;
    uint8_t guide_visible = 1;
    uint8_t hidden_for_pause = 0;
};
PlaybackState g_playback;
// Owns the guide window's task object. start_task and kill_task are handed only the raw pointer,
// and every use tests for null because the window may not have been created.
std::unique_ptr<TaskWindowControl> g_guide;

// A fresh recorder with the buffer loaded; null when the buffer is empty or does not parse.
std::unique_ptr<TraceRecorder> load_buffer()
{
    if (!g_buffer.data || g_buffer.size == 0) return nullptr;
    auto recorder = std::make_unique<TraceRecorder>();
    recorder->init(2, 10);
    // Callers index charas[0] and charas[1] without a further test, so a trace that does not hold
    // exactly two characters is refused here.
    if (!recorder->load(g_buffer.data, g_buffer.size) || recorder->header.charas.size() != 2) return nullptr;
    return recorder;
}

// The score of the last round, each side counting the last round when it won it.
bool last_round_score(const TraceData& trace, int32_t* d, int32_t* e)
{
    // With 4 rounds this reads round 3; if its wins are {2, 1} and the winner is side 0, the
    // result is 3 and 1. A winner that is neither 0 nor 1 adds to neither side. With no rounds the
    // outputs are left unwritten and the result is false.
    const int32_t rounds = trace.header.rounds;
    const TraceRoundData* last = rounds >= 1 ? trace.get_round(rounds - 1) : nullptr;
    if (!last) return false;
    *d = last->wins[0] + (trace.header.winner == 0 ? 1 : 0);
    *e = last->wins[1] + (trace.header.winner == 1 ? 1 : 0);
    return true;
}

// Mode 0 turns all of these displays off. Mode 1 shows the frame display, hit history and yoke
// display; modes 2 and 3 each turn on one of the two HUD switches instead. Every switch is written
// on each call, so changing mode needs no separate step to hide the previous one.
void apply_display_mode(int32_t mode)
{
    const bool first = mode == 1;
    for (int32_t player = 0; player < 2; ++player) {
        set_trn_hud_player(player, mode == 2, mode == 3);
        set_frame_disp_player(player, first);
    }
    set_hit_hist_enabled(first);
    set_yoke_disp_enable(first);
}

void term_replay_on_match_decided(void*, void*)
{
    // The hook can arrive with no decision made, and then nothing may be counted or closed.
    if (!game_vs_is_match_decided()) return;
    GameSequence* game = get_game_sequence();
    if (!game) return;
    VersusState* versus = game->get_versus_state();
    if (versus->get_match_kind() == 0) {
        // The frames are cleared once added to the play time, so a second call for the same match
        // does not count them twice.
        game->get_game_state()->add_play_time(versus->get_fight_frames());
        versus->clear_fight_frames();
    }
    // Once the task is dead, the guide button in term_replay_play_ctrl has no effect, because it
    // tests that the task is alive.
    if (g_guide) kill_task(g_guide.get());
}

}  // namespace

// ---- the buffer ---------------------------------------------------------------------------

void create_term_replay_buffer()
{
    // A repeated call keeps the block already allocated and only empties it, so nothing leaks and
    // pointers from term_replay_data stay good.
    if (!g_buffer.data) {
        g_buffer.data = static_cast<uint8_t*>(module_heap_alloc(0, kTermReplayCapacity, "TERM_REPLAY_BUF", 16));
        g_buffer.on_heap = g_buffer.data != nullptr;
        if (!g_buffer.data) g_buffer.data = static_cast<uint8_t*>(plain_alloc(kTermReplayCapacity, 16));
    }
    g_buffer.capacity = kTermReplayCapacity;
    g_buffer.size = 0;
}

void destroy_term_replay_buffer()
{
    if (g_buffer.data && g_buffer.on_heap) module_heap_free(0, g_buffer.data);
    else if (g_buffer.data) plain_free(g_buffer.data);
    // Back to the defaults with a null pointer, so a second destroy frees nothing and later stores
    // are refused.
    g_buffer = TermReplayBuffer{};
}

void create_replay_window_task()
{
    if (!g_guide) g_guide = std::make_unique<TaskWindowControl>();
}

void destroy_replay_window_task() { g_guide.reset(); }

void term_replay_reset() { g_buffer.size = 0; }

bool term_replay_recordable()
{
    const int32_t mode = get_mode_state()->mode;
    return mode == MODE_GAME || mode == MODE_ONLINE;
}

bool term_replay_available() { return g_buffer.size != 0; }
const uint8_t* term_replay_data() { return g_buffer.data; }
int32_t term_replay_size() { return g_buffer.size; }

bool term_replay_store(const void* data, int32_t size)
{
    // Emptied before the checks, so a refused store also drops the previous replay. A size of 0
    // with valid pointers succeeds but leaves the buffer counting as empty.
    g_buffer.size = 0;
    if (!g_buffer.data || !data || size < 0 || size > g_buffer.capacity) return false;
    std::memcpy(g_buffer.data, data, size_t(size));
    g_buffer.size = size;
    return true;
}

bool cs_trace::close_replay_data()
{
    GameSequence* game = get_game_sequence();
    TraceRecorder* recorder = game ? game->get_versus_state()->get_trace_recorder() : nullptr;
    // Without a recorder the earlier replay stays in the buffer; past this point it is dropped
    // even if the new trace cannot be taken.
    if (!recorder) return false;
    g_buffer.size = 0;
    const uint8_t* data = nullptr;
    const int32_t size = trace_get_data(recorder, &data) ? trace_get_data_size(recorder) : 0;
    if (!data || size <= 0) return false;
    // term_replay_store would refuse this size too, but silently; testing it here gets the failure
    // printed.
    if (size > g_buffer.capacity) {
        prj::print("cs_trace::close_replay_data() failed.\n");
        return false;
    }
    return term_replay_store(data, size);
}

// ---- descriptions, storage, file and upload -----------------------------------------------

bool term_replay_description(char* out, int32_t capacity)
{
    if (!out || capacity <= 0) return false;
    // Set first, so a caller that ignores a false result still has a valid empty string.
    out[0] = '\0';
    const std::unique_ptr<TraceRecorder> recorder = load_buffer();
    int32_t d = 0, e = 0;
    if (!recorder || !last_round_score(recorder->header, &d, &e)) return false;
    // A nonzero cabinet kind uses the letters W and L, otherwise the marks are a circle for the
    // win and a cross for the loss. The left mark belongs to character 0: a 3-1 score gives " W
    // 3-1 L ", 1-3 gives " L 1-3 W ", and a level score has no marks.
    const bool plain = get_cabinet_kind() != 0;
    const char* win = plain ? " W " : "\u25CB";
    const char* loss = plain ? " L " : "\u00D7";
    const char* name0 = get_chara_upper_name(recorder->header.charas[0].chara);
    const char* name1 = get_chara_upper_name(recorder->header.charas[1].chara);
    char score[32];
    std::snprintf(score, sizeof score, "%d-%d", d, e);
    std::string text = std::string(name0 ? name0 : "") + " vs " + (name1 ? name1 : "") + "\n";
    if (d > e) text += std::string(win) + score + loss;
    else if (e > d) text += std::string(loss) + score + win;
    else text += score;
    // A text longer than the capacity is cut and still terminated, and the result remains true.
    std::snprintf(out, size_t(capacity), "%s", text.c_str());
    return true;
}

void term_replay_save()
{
    if (g_buffer.size == 0) return;
    char description[128];
    // A trace that cannot be parsed or has no rounds gets no description and is therefore not
    // saved.
    if (!term_replay_description(description, sizeof description)) return;
    platform_save_replay(get_primary_user(), g_buffer.data, g_buffer.size, description);
}

bool term_replay_send()
{
    const std::unique_ptr<TraceRecorder> recorder = load_buffer();
    if (!recorder || (recorder->header.header.result_flags & kTraceNoUpload) != 0) return false;
    int32_t d = 0, e = 0;
    if (!last_round_score(recorder->header, &d, &e)) return false;
    // The last word packs both scores, character 0's in the low byte: 3-1 becomes 3 + 256 * 1 =
    // 259.
    const int32_t record[4] = {0, recorder->header.charas[0].chara, recorder->header.charas[1].chara, d + 256 * e};
    return platform_start_upload(1, record, 4, g_buffer.data, g_buffer.size);
}

void term_replay_read()
{
    // The size stays 0 while the platform fills the block, so the buffer counts as empty until
    // term_replay_load takes the reported length.
    g_buffer.size = 0;
    if (g_buffer.data) platform_read_replay(get_primary_user(), g_buffer.data, g_buffer.capacity);
}

bool user_storage_unavailable() { return !user_storage_ready(); }

bool term_replay_load()
{
    if (user_storage_unavailable()) return true;
    // A length is taken only while the buffer is empty, so a replay already there keeps its size.
    // The function's result tells only that storage is unavailable; a replay that has arrived
    // shows as a nonzero size.
    int32_t length = 0;
    // A reported length the buffer cannot hold is not taken.
    if (platform_read_replay_done(&length) && g_buffer.size == 0)
        g_buffer.size = length > 0 && length <= g_buffer.capacity ? length : 0;
    return false;
}

bool term_replay_write_file(const void* data, int32_t length)
{
    // The file goes to the current directory, never to the file-system root. It is written
    // beside its name and renamed over the old one when whole, so a write that fails leaves the
    // old file as it was. Only a file is replaced: a FIFO at the name would stop the run.
    prj::WriteFailure failure;
    // Null data or a length of 0 or less is passed on as a write of zero bytes.
    const int32_t result =
        prj::write_bytes_beside(kReplayName, true, data, data && length > 0 ? size_t(length) : 0, &failure);
    if (result == prj::kWriteNotOpened) {
        prj::print("ERROR: can't open %s\n", kReplayFile);
        prj::print("%s: %s\n", failure.name.c_str(), failure.cause.c_str());
        return false;
    }
    if (result != prj::kWrittenWhole) prj::print("ERROR: can't write %s: %s\n", kReplayName, failure.cause.c_str());
    return result == prj::kWrittenWhole;
}

void term_replay_restart()
{
    if (GameSequence* game = get_game_sequence()) {
        // The match is closed before its versus state is reset, and the score is cleared, so the
        // requested sub-mode starts the replay from nothing.
        close_game_vs();
        game->get_versus_state()->reset();
    }
    game_score_reset();
    const int32_t sub_mode = get_mode_state()->sub_mode;
    const bool replay = sub_mode == SUB_CS_TERM_REPLAY_PLAY || sub_mode == SUB_CS_TERM_LAST_PLAY ||
                        sub_mode == SUB_CS_TERM_CLIP_PLAY;
    // A replay sub-mode requests itself again; from any other sub-mode the plain replay one is
    // entered.
    request_sub_mode(replay ? sub_mode : SUB_CS_TERM_REPLAY_PLAY);
}

// ---- playback -----------------------------------------------------------------------------

bool term_replay_setup_match()
{
    // The caller needs a game sequence to exist already; cs_term_init creates it.
    if (g_buffer.size == 0) return false;
    GameSequence* game = get_game_sequence();
    if (!game) return false;
    if (!setup_match_entries_from_trace(game, g_buffer.data, g_buffer.size, 1, -1)) return false;
    TraceRecorder* recorder = game->get_versus_state()->get_trace_recorder();
    if (!recorder) return false;
    // The side records were taken from the fighter blocks with the match entries.
    for (int32_t side = 0; side < 2; ++side) {
        const TraceCharaData& c = recorder->header.charas[size_t(side)];
        game->set_selection(side, c.chara, c.costume, c.color, c.match_option);
    }
    // Play mode 4 outlasts the playback sub-mode; cs_term_dest resets it when the whole mode ends.
    set_play_mode(4);
    return true;
}

int32_t term_replay_display_mode() { return g_playback.display_mode; }
bool term_replay_guide_visible() { return g_playback.guide_visible != 0; }

void reset_training_displays()
{
    close_trn_hud();
    close_frame_displays();
    close_game_yoke_disp();
}

void open_replay_displays()
{
    GameSequence* game = get_game_sequence();
    // Only match kind 2 gets the displays and the guide window; for other kinds the guide task is
    // never started here.
    if (!game || game->get_versus_state()->get_match_kind() != 2) return;
    open_input_history();
    open_frame_displays(0);
    start_game_yoke_disp();
    // Applied after the displays are opened, so they start in the current mode, which the play
    // init sets to 0, all off.
    apply_display_mode(g_playback.display_mode);
    if (g_guide) start_task(g_guide.get(), "REPLAY");
}

bool term_replay_play_init()
{
    set_interrupt_allowed(0);
    // Returning false has the init called again. The hook is added below this test so that
    // repeated attempts do not add it more than once.
    if (wait_screen_busy()) return false;
    hook_add(kHookMatchDecided, term_replay_on_match_decided, nullptr, 0);
    if (!term_replay_setup_match()) {
        term_replay_reset();
        request_mode(MODE_MENU);
        // Reported as done although nothing plays, since the menu has been requested. The hook is
        // still added at this point, and term_replay_play_dest takes it off.
        return true;
    }
    set_task_kind(information_task(), 3);
    TaskRobLoad::reset_requests();
    g_playback.display_mode = 0;
    g_playback.guide_visible = 1;
    g_playback.hidden_for_pause = 0;
    start_game_vs("REPLAY_VS", get_game_sequence()->get_versus_state());
    open_pause();
    if (g_guide) {
        g_guide->reset_text();
        g_guide->text = string_array_get(kGuideText);
    }
    return true;
}

bool term_replay_play_ctrl()
{
    set_task_kind(information_task(), 3);
    // Soft-reset and invite requests are held outside the match itself, such as while it is being
    // set up; cs_mode_ctrl takes them once this is 1.
    set_interrupt_allowed(game_vs_is_in_match() ? 1 : 0);
    if (pause_is_open()) {
        // Only the first paused frame records the visibility. On later ones the guide is already
        // hidden, and recording again would lose the state to restore.
        if (!g_playback.hidden_for_pause) {
            g_playback.guide_visible = g_guide && g_guide->is_visible() ? 1 : 0;
            if (g_guide) g_guide->set_visible(false);
            g_playback.hidden_for_pause = 1;
        }
        // Leaves before the button tests, so neither the display mode nor the guide can change
        // under the pause screen.
        return false;
    }
    if (g_playback.hidden_for_pause) {
        g_playback.hidden_for_pause = 0;
        if (g_guide && g_playback.guide_visible) g_guide->set_visible(true);
    }
    if (get_pad_with_buttons(kButtonDisplayMode, false) >= 0) {
        // Steps 0, 1, 2, 3 and back to 0.
        g_playback.display_mode = (g_playback.display_mode + 1) % 4;
        apply_display_mode(g_playback.display_mode);
    } else if (get_pad_with_buttons(kButtonGuide, false) >= 0 && g_guide && is_task_alive(g_guide.get())) {
        g_playback.guide_visible = g_playback.guide_visible ? 0 : 1;
        g_guide->set_visible(g_playback.guide_visible != 0);
    }
    return false;
}

bool term_replay_play_dest()
{
    // Function and data pointer are the same as in hook_add, so that the entry added by the init
    // is the one removed.
    hook_remove(kHookMatchDecided, term_replay_on_match_decided, nullptr);
    close_game_vs();
    close_pause();
    set_task_kind(information_task(), 0);
    return true;
}

// The three replay sub-modes share the playback steps.
bool sub_cs_term_replay_play_init() { return term_replay_play_init(); }
bool sub_cs_term_replay_play_ctrl() { return term_replay_play_ctrl(); }
bool sub_cs_term_replay_play_dest() { return term_replay_play_dest(); }
bool sub_cs_term_last_play_init() { return term_replay_play_init(); }
bool sub_cs_term_last_play_ctrl() { return term_replay_play_ctrl(); }
bool sub_cs_term_last_play_dest() { return term_replay_play_dest(); }
bool sub_cs_term_clip_play_init() { return term_replay_play_init(); }
bool sub_cs_term_clip_play_ctrl() { return term_replay_play_ctrl(); }
bool sub_cs_term_clip_play_dest() { return term_replay_play_dest(); }
