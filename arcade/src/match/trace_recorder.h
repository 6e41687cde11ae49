// The replay trace recorder that every versus state owns: it records each fighter's input per
// frame, run-length coded, serializes the match at its end, and plays a loaded trace back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "arcade/src/match/trace_data.h"
#include "arcade/src/match/trace_sub.h"
#include "port/file.h"

constexpr int32_t kTraceUnitWords = 36000;
constexpr uint16_t kTraceEnd = 0xFFFF;
constexpr uint16_t kTraceRepeat = 0x8000;
constexpr uint16_t kTraceRepeatMax = 0x7FFE;

// One fighter's input stream of one round.
class TraceUnit {
public:
    TraceUnit() = default;
    ~TraceUnit() = default;
    TraceUnit(TraceUnit&&) = default;
    TraceUnit& operator=(TraceUnit&&) = default;

    // A zero-filled fresh unit of n words.
    void allocate(int32_t n);
    // Back to the first word, nothing counted.
    void rewind();
    void record(int32_t frame, int32_t input, uint8_t facing);
    void play(int32_t frame, int32_t* input, uint8_t* facing);
    void flush_repeat();
    void finish();
    bool push(uint16_t word);
    uint16_t read_word();
    uint16_t read_repeat();

    std::unique_ptr<uint16_t[]> words;
    int32_t capacity = 0;
    int32_t frames = 0;
    int32_t last_frame = -1;
    int16_t last_value = -1;
    uint16_t repeat = 0;
    int32_t index = 0;
    uint8_t ended = 0;
};

class TraceRobInfo {
public:
    TraceRobInfo() = default;
    virtual ~TraceRobInfo() = default;

    // A new current unit under the next key; its words.
    uint16_t* new_unit(int32_t words);
    void finish_unit();
    void select_unit(int32_t round);
    // The words, their byte size and the frame count of a round's unit; null, 0, 0 when none.
    const uint16_t* get_unit(int32_t round, uint32_t* bytes, uint32_t* frames) const;
    void clear_units();

    std::map<int32_t, TraceUnit> units;
    TraceUnit* current = nullptr;
};

class TraceStatus {
public:
    TraceStatus(int32_t fighters, int32_t round_limit);
    ~TraceStatus();

    void restart();
    void clear();
    bool finish();
    bool load(const void* buffer, int64_t length);

    int32_t fighters;
    int32_t round_limit;
    int32_t state = 0;
    int32_t frame = 0;
    uint8_t finished = 0;
    int16_t rounds_started = 0;
    int16_t current_round = 0;
    uint8_t* data = nullptr;
    int32_t size = 0;
    File file;
    uint8_t file_in_use = 0;
    // A module-heap copy of a trace loaded by path.
    uint8_t* file_copy = nullptr;
    int64_t file_copy_size = 0;
    TraceData trace;
    std::vector<std::unique_ptr<TraceRobInfo>> rob_infos;
};

class TraceRecorder {
public:
    TraceRecorder() = default;
    ~TraceRecorder() { release(); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    void init(int32_t fighters, int32_t round_limit);
    void release();
    void begin_match();
    void next_round();
    void count_frame();
    void end_match();
    void reset();
    bool load(const void* buffer, int64_t length);
    void clear_data();

    bool is_version_ok() const;
    bool has_video_taker() const;
    bool can_upload() const;
    bool is_platform_category() const;
    bool is_team_battle() const;
    bool is_same_player() const;

    TraceStatus* status = nullptr;
    TraceData header;
    uint8_t net_data = 0;
    uint8_t net_data_end = 0;
    uint8_t card_code_taken[2] = {0, 0};
    uint8_t uploaded = 0;
    uint8_t video_requested = 0;
    uint8_t round_overflow = 0;
    TraceSub category;
};

// Per-frame input, asked by the fighter input builder for each fighter: the recorded input
// and facing of this frame while a trace plays (true); otherwise the live input is recorded.
bool trace_play_input(TraceRecorder* recorder, int32_t fighter, int32_t* input, uint8_t* facing);
void trace_record_input(TraceRecorder* recorder, int32_t fighter, int32_t input, uint8_t facing);

// Queries; each gives its default without a status.
bool trace_get_data(const TraceRecorder* recorder, const uint8_t** data);
int32_t trace_get_data_size(const TraceRecorder* recorder);
const void* trace_get_file_copy(const TraceRecorder* recorder);
int32_t trace_get_file_copy_size(const TraceRecorder* recorder);
bool trace_is_recording(const TraceRecorder* recorder);
bool trace_is_playing(const TraceRecorder* recorder);
int32_t trace_get_state(const TraceRecorder* recorder);
int32_t trace_get_play_round(const TraceRecorder* recorder);
int32_t trace_get_frame(const TraceRecorder* recorder);
bool trace_has_play_round(const TraceRecorder* recorder);
bool trace_select_round(TraceRecorder* recorder, int32_t index);
bool trace_select_last_round(TraceRecorder* recorder);
int32_t trace_get_current_round(const TraceRecorder* recorder);
int32_t trace_get_current_round_frames(const TraceRecorder* recorder);
TraceRobInfo* trace_get_play_rob_info(TraceRecorder* recorder, int32_t fighter);
TraceRobInfo* trace_get_record_rob_info(TraceRecorder* recorder, int32_t fighter);
bool trace_is_file_busy(const TraceRecorder* recorder);
// Loads a trace file by path through the file layer; its completion keeps a copy of the file
// and loads it into the status (nothing while a request is in flight or without a path).
void trace_load_file(TraceRecorder* recorder, const char* path);
// The completion of trace_load_file (user: the status).
void trace_on_file_loaded(void* user, void* data);
// Hands the serialized trace to the file layer under a path (a write request).
void trace_attach_file(TraceRecorder* recorder, const char* path);
bool trace_play_round_over(const TraceRecorder* recorder);
bool trace_play_hook(const TraceRecorder* recorder);
void trace_poll(TraceRecorder* recorder);

// Status operations.
void trace_status_reset(TraceStatus* status);
int32_t trace_status_next_round(TraceStatus* status);
bool trace_status_serialize(TraceStatus* status);
void trace_status_set_header(TraceStatus* status, const TraceData& header);
void trace_status_copy_header(const TraceStatus* status, TraceRecorder* recorder);
void trace_set_category(TraceRecorder* recorder);
bool trace_status_mark_finished(TraceStatus* status);
void trace_status_rewind(TraceStatus* status);

// The game in progress's recorder; null when there is none.
TraceRecorder* trace_recorder_of_game();

// The match glue: what the versus task asks while a match is recorded or played back.
void trace_capture_match_start();
void trace_capture_round_start(uint32_t seed);
void trace_capture_round_end();
void trace_capture_replay_length();
void trace_capture_match_end();
void trace_play_match_start();
void trace_play_round_start();
bool trace_get_round_seed(uint32_t* seed);
void trace_play_judge(uint8_t* decided);
int32_t trace_get_stage_variant();
int32_t trace_get_entry_variant(int32_t side);
int32_t trace_get_win_variant();
int32_t trace_get_win_pose();
void trace_note_video_takers();
void mkvideo_request();
void trace_match_step();

class GameSequence;
