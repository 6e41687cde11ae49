// The frame timer: control steps per frame from a speed factor, the frame counter, the exit
// request and pause mode of the game's frame functions, software pacing and the load meter.
#pragma once

#include <cstdint>

void frame_timer_init();
void frame_timer_begin();
void frame_timer_ctrl_end();
void frame_timer_disp_begin();
void frame_timer_end();
void frame_timer_stats();
void frame_timer_idle();
void frame_timer_draw();

uint32_t get_frame_count();
uint32_t get_frame_steps();
float get_game_speed();
float get_frame_rate();
bool is_exit_requested();
void request_exit();
int32_t get_pause_mode();
void set_pause_mode(int32_t mode);
bool is_debug_paused();
bool is_debug_step();
void set_speed_scale(float scale);
void boost_on();
void boost_off();
void set_pacing(uint8_t on);

// Timing readings: the current value, or the maximum of the last up to 120 frames.
uint64_t get_frame_time(bool maximum);
uint64_t get_ctrl_time(bool maximum);
uint64_t get_disp_time(bool maximum);
uint64_t get_sync_time(bool maximum);

// Kept with the record; nothing in the game calls them.
void set_second_request(uint8_t value);
uint8_t get_second_request();
void frame_timer_pause_on();
void frame_timer_step();
void frame_timer_pause_off();
void frame_timer_half_rate_request(bool add);
void frame_timer_set_fifth(uint64_t value);
uint8_t get_boost();
float get_step_fraction();
uint8_t get_pacing();
uint8_t get_half_rate();
void frame_timer_restart_timers();
int64_t frame_timer_calendar_seconds();
bool frame_timer_system_test();
bool frame_timer_false();
void frame_timer_nop1();
void frame_timer_nop2();
void frame_timer_nop3();
// Hooks with nothing to do: after the screen set-up, and after frame_timer_end.
void frame_timer_screen_hook();
void frame_timer_end_hook();
