// The replay upload task and the make-video prompt tasks of both sides.
#include "arcade/src/match/replay_upload.h"

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/card/operator_settings.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/render/screen_mode.h"
#include "fw/prj/prj_assert.h"
#include "port/arcade_stubs.h"
#include "port/information.h"
#include "port/input.h"
#include "port/static_objects.h"

namespace {

// Neither task exists until static_objects_replay_upload constructs it; the getters below test
// built() and return null before that.
StaticObject<TaskReplayUpload> g_upload_task;
StaticObject<TaskMkVideoIf> g_video_tasks[2];

// The three make-video card flags of a player record: enable, delivery, variant.
enum VideoFlag : int32_t { kVideoEnable = 0, kVideoDelivery = 1, kVideoVariant = 2 };

// A null record reads as having the flag off, so the result of side_record can be passed straight
// in.
bool video_flag(const PlayerRecord* record, VideoFlag flag) { return record && record->card_flags[flag] != 0; }

// Returns null without a game or for a side other than 0 and 1; a closed prompt holds side 2, so
// that range test matters.
const PlayerRecord* side_record(int32_t side)
{
    GameSequence* game = get_game_sequence();
    return game && side >= 0 && side < 2 ? game->get_versus_state()->get_player_record(side) : nullptr;
}

constexpr int32_t kActionConfirm = 2;
constexpr int32_t kActionVideoA = 7;
constexpr int32_t kActionVideoB = 8;
constexpr int32_t kActionVideoC = 9;

}  // namespace

void static_objects_replay_upload()
{
    g_video_tasks[0].construct();
    g_video_tasks[1].construct();
    g_upload_task.construct();
}

TaskReplayUpload* get_replay_upload_task() { return g_upload_task.built() ? g_upload_task.ptr() : nullptr; }

TaskMkVideoIf* get_mkvideo_task(int32_t side)
{
    if (side < 0 || side > 1 || !g_video_tasks[side].built()) return nullptr;
    return g_video_tasks[side].ptr();
}

// ---- upload ------------------------------------------------------------------------------

bool TaskReplayUpload::init()
{
    handle = -1;
    TraceRecorder* recorder = trace_recorder_of_game();
    const uint8_t* data = nullptr;
    // With no recorder, no data or an empty trace, init still returns true and handle stays at -1.
    if (!recorder || !trace_get_data(recorder, &data) || trace_get_data_size(recorder) <= 0) return true;
    const int32_t size = trace_get_data_size(recorder);
    handle = platform_put_file("put_replay", data, size);
    // Set when the put is issued, not when it completes; trace_capture_match_start clears it for
    // the next match.
    recorder->uploaded = 1;
    // The parse only supplies the frame count for the log line; if it fails, the message is
    // skipped and the put goes on.
    TraceData check;
    if (trace_parse(&check, data, size))
        prj::print("((((( upload replay:frame=%d )))))\n", static_cast<int32_t>(check.total_frames()));
    return true;
}

bool TaskReplayUpload::ctrl()
{
    // A positive poll keeps the task running. Zero and negative results both close the handle, so
    // a failed transfer ends the same way as a finished one.
    if (platform_put_poll(handle, 0, 0) > 0) return false;
    platform_put_close(handle);
    handle = -1;
    return true;
}

bool TaskReplayUpload::dest()
{
    // Covers a task that ends before ctrl has closed the put. Because ctrl resets handle to -1, a
    // finished put is not closed a second time here.
    if (handle >= 0) {
        platform_put_close(handle);
        handle = -1;
    }
    return true;
}

bool replay_upload_is_alive()
{
    const TaskReplayUpload* task = get_replay_upload_task();
    return task && is_task_alive(task);
}

// ---- make-video prompt -------------------------------------------------------------------

void TaskMkVideoIf::open(int32_t s)
{
    // All fields are set before start_task because init reads side and only ever raises
    // team_battle to 1.
    side = s;
    state = 0;
    layer = 0;
    team_battle = 0;
    start_task(this, "MAKE_VIDEO_IF");
}

void TaskMkVideoIf::show_layer(const char* name)
{
    // The old layer is freed first, so a prompt owns at most one layer when the accepted picture
    // replaces the information picture.
    aet_free_object(layer);
    const ScreenMode* mode = get_screen_mode();
    layer = aet_create_object_simple(mode && mode->wide ? 271 : 270, name, 7, 0x20000, nullptr, nullptr);
}

bool TaskMkVideoIf::init()
{
    GameSequence* game = get_game_sequence();
    TraceRecorder* recorder = trace_recorder_of_game();
    // Every refusal in init returns true with state still 0: the task runs without a prompt, ctrl
    // does nothing and mkvideo_any_open does not count it.
    if (!game || !recorder) return true;
    if (recorder->is_team_battle()) team_battle = 1;
    // net_data and card_code_taken are filled by trace_capture_match_start, so a prompt opened
    // before that capture is refused.
    if (!trace_is_recording(recorder) || side < 0 || side > 1 || !recorder->net_data ||
        !recorder->card_code_taken[side] || !information_get_player_flag(side))
        return true;
    if (team_battle) {
        const NetworkConfig* config = get_network_config();
        const KotGameRecord* kot = get_kot_game_record();
        if (!is_single_kt_within_default() || !config || config->field[0] == -1 || config->field[11] != 0 || !kot ||
            kot->shown)
            return true;
    }
    const VersusState* versus = game->get_versus_state();
    const PlayerRecord* record = versus->get_player_record(side);
    // The chara test looks at the opponent: for side 0 it reads side 1.
    if (!video_flag(record, kVideoEnable) || versus->get_chara(1 - side) == 20 || versus->is_result_excluded())
        return true;
    if (video_flag(record, kVideoVariant)) show_layer(side == 0 ? "mov_info02_1p" : "mov_info02_2p");
    else show_layer(side == 0 ? "mov_info_1p" : "mov_info_2p");
    state = 1;
    return true;
}

// Returns false on every path, even after acceptance, so the prompt stays until mkvideo_close
// kills the task.
bool TaskMkVideoIf::ctrl()
{
    if (state != 1) return false;
    const PlayerRecord* record = side_record(side);
    const InputState* in = get_input(side);
    if (!input_held(in, kActionVideoC) || !input_held(in, kActionVideoA) || !input_held(in, kActionVideoB))
        return false;
    // With the variant flag, holding the three buttons is not enough: confirm must also register
    // as pressed in the same step.
    if (video_flag(record, kVideoVariant) && !input_pressed(in, kActionConfirm)) return false;
    // Without delivery and outside a team battle the information layer stays up, although the
    // state still moves to accepted.
    if (video_flag(record, kVideoDelivery) || team_battle) show_layer(side == 0 ? "mov_get_1p" : "mov_get_2p");
    state = 2;
    if (TraceRecorder* recorder = trace_recorder_of_game()) recorder->video_requested = 1;
    return false;
}

bool TaskMkVideoIf::dest()
{
    aet_free_object(layer);
    side = 2;
    state = 0;
    layer = 0;
    team_battle = 0;
    return true;
}

void mkvideo_close(int32_t side)
{
    TaskMkVideoIf* task = get_mkvideo_task(side);
    if (!task) return;
    // Cleared before the kill so that mkvideo_any_open and mkvideo_is_taken report the prompt
    // closed at once, whenever dest runs.
    task->state = 0;
    kill_task(task);
}

void mkvideo_close_all()
{
    mkvideo_close(0);
    mkvideo_close(1);
}

bool mkvideo_any_open()
{
    for (int32_t side = 0; side < 2; ++side)
        if (const TaskMkVideoIf* task = get_mkvideo_task(side); task && task->state != 0) return true;
    return false;
}

bool mkvideo_is_taken(int32_t side)
{
    const TaskMkVideoIf* task = get_mkvideo_task(side);
    return task && task->state == 2;
}

// Reads the player record and not the task, so the answer does not depend on the prompt being
// open.
bool mkvideo_delivery_flag(int32_t side) { return video_flag(side_record(side), kVideoDelivery); }
