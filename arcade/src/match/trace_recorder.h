// The replay trace recorder that every versus state owns.
#pragma once

#include <cstdint>

class TraceRecorder;

// A recorder for the given fighters and rounds; null when none is made.
TraceRecorder* trace_recorder_create(int32_t fighters, int32_t rounds);
// Releases the recorder's buffers and frees it; null does nothing.
void trace_recorder_destroy(TraceRecorder* recorder);

class VersusState;

// What the versus task asks of the recorder (the recorder, the trace capture and playback).
void trace_begin_match(TraceRecorder* recorder);
void trace_end_match(TraceRecorder* recorder);
void trace_reset(TraceRecorder* recorder);
void trace_count_frame(TraceRecorder* recorder);
void trace_next_round(TraceRecorder* recorder);
bool trace_video_requested(const TraceRecorder* recorder);
bool trace_uploaded(const TraceRecorder* recorder);
// Playback: the recorded side parity, seeds, variants, judge and win pose.
void trace_play_match_start(TraceRecorder* recorder, uint8_t* side_parity);
void trace_play_round_start(TraceRecorder* recorder, VersusState* versus);
uint32_t trace_get_round_seed(TraceRecorder* recorder, uint32_t seed);
void trace_play_judge(TraceRecorder* recorder, uint8_t* decided, VersusState* versus);
int32_t trace_get_stage_variant(TraceRecorder* recorder);
int32_t trace_get_entry_variant(TraceRecorder* recorder, int32_t side);
int32_t trace_get_win_variant(TraceRecorder* recorder);
bool trace_get_win_pose(TraceRecorder* recorder, int32_t* pose);
// Recording: the match header, the round records and the result.
void trace_capture_match_start(TraceRecorder* recorder, VersusState* versus);
void trace_capture_round_start(TraceRecorder* recorder, VersusState* versus, uint32_t seed);
void trace_capture_round_end(TraceRecorder* recorder, VersusState* versus);
void trace_capture_replay_length(TraceRecorder* recorder, VersusState* versus);
void trace_capture_match_end(TraceRecorder* recorder, VersusState* versus);

class GameSequence;
// The recorder's file request is in flight.
bool trace_is_file_busy(const TraceRecorder* recorder);
// Loads a trace into the recorder and builds the match from its header and fighter blocks.
bool trace_setup_match(TraceRecorder* recorder, GameSequence* game, const void* trace, int32_t size, int32_t slot,
                       bool keep_intro);
