// The versus match as the game mode drives it: the versus task "GAME_VS", the match set-up,
// the match resources and start checks, the match bookkeeping, the endings, the versus result
// screen and the replay upload.
#pragma once

#include <cstdint>

class GameSequence;
class Task;
class TraceRecorder;
class VersusState;

// A card task that waits with no card inserted gives up the side's card: its lamp off, its card
// data not loaded and its pending request dropped.
void clear_unused_card(int32_t side);

// The versus task.
void start_game_vs(const char* name, VersusState* versus);
void close_game_vs();
// Prepares the finished task for another match; returns the previous view-culling setting.
bool game_vs_reset();
// Finishes the task's set-up when the match set-up ends.
void game_vs_finish_setup();
bool game_vs_is_finished();
bool game_vs_is_in_match();
bool game_vs_is_match_decided();
// The versus task runs its control step; it is in its fight state; it has finished a decided
// match and waits in its post-match state.
bool game_vs_running();
bool game_vs_in_fight();
bool game_vs_match_over();
// The task is in its join-ending state (25).
bool game_vs_is_join_ending();
// The task's state is 8 to 14 (the post-process's temporal blend reads it).
bool game_vs_state_in_8_to_14();
// The task's state is 11 or 12 (the replay of a decided round).
bool game_vs_in_replay_state();
// 0 to 6 from the task's phase: 1 a challenger may join, 2 and 3 a continue is offered.
int32_t game_vs_get_join_window();
// Stores a join request (1 a newcomer, 2 a player continuing); logs "join requested %d\n".
void game_vs_request_join(int32_t kind);

// The match set-up.
void setup_match_entries(GameSequence* game);
void setup_versus_match(GameSequence* game, int32_t stage, uint8_t reserved);
// True when the trace was loaded and accepted.
bool setup_match_entries_from_trace(GameSequence* game, const void* trace, int32_t size, int32_t slot,
                                    int32_t keep_intro);

// Match resources and start checks.
// GAME start: in the challenge mode the challenge data are loaded again; forgets the loaded sets.
void match_state_clear();
// GAME end: releases the match's 2D sets and the challenge data.
void match_sets_release_all();
// The single-player route (0 to 2) of a side.
int32_t choose_single_route(int32_t side);
// Whether a pressed start lets a side join (continue case 0) or continue (1).
bool join_start_test(int32_t side, int32_t continue_case);
// The trace recorder's file request is in flight.
bool trace_file_busy(VersusState* versus);
// In the challenge mode: true while its data file loads.
bool lc_data_busy();
// The arcade network message pump (the queue is always empty).
void net_message_pump();

// Endings: "TASK_ENDING" after a single-player run, "TASK_VS_FINISH_ENDING" after the last
// two-player match.
void start_ending(int32_t kind, uint8_t cleared, int32_t side, uint8_t run_flag, uint8_t flag1, uint8_t flag2);
void start_vs_finish_ending();
bool is_ending_running();
bool is_vs_finish_ending_running();
void end_ending();

// The versus result screen "VS_RESULT".
void open_vs_result();
bool vs_result_is_open();
bool vs_result_is_done();
// Runs the decided item: a rematch inside VS, or SELECTOR or GAMEOVER.
void vs_result_decide();
void close_vs_result();
// Clears the series' wins and losses of the versus result record.
void vs_result_reset();

// The replay upload task is alive.
bool replay_upload_is_alive();

// The in-match HUD task, started as "GAME_VS_2D" by the versus task.
Task* get_game_vs2d_task();
// The make-video prompts of both sides.
void mkvideo_close_all();
bool mkvideo_is_taken(int32_t side);
void mkvideo_close(int32_t side);
