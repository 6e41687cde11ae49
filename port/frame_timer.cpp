/*
 * Keeps one record, g_timer, that turns a speed factor into whole control steps per frame, times
 * the stages of a frame and can pace frames to 60 or 30 per second. A frame runs
 * frame_timer_begin, frame_timer_ctrl_end, frame_timer_disp_begin and frame_timer_end in that
 * order, since the ctrl, disp and total readings come from timers that an earlier call restarted.
 * The last of these also draws the load text and advances the frame counter. Speed and boost
 * setters only store a request, which frame_timer_begin latches for the next frame.
 */
#include "port/frame_timer.h"

#include <ctime>

#include "arcade/src/aet/debug_text.h"
#include "arcade/src/card/backup_ram.h"
#include "arcade/src/card/system_layer.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_printf.h"
#include "fw/prj/prj_tick_duration.h"
#include "port/gl/ktgl.h"
#include "port/platform_system.h"

namespace {

// A timer of the frame record over the framework's duration record (which stores no tick
// count or scale in this system, so its readings are 0).
struct TickTimer {
    prj::TickDuration duration{};
    void restart() { duration.reset(); }
    // A reading counts as microseconds: frame_timer_end divides 1000000 by one to get a rate per
    // second.
    uint64_t read() const
    {
        int64_t value = 0;
        duration.scaled_negated(value);
        return static_cast<uint64_t>(value);
    }
};

struct Reading {
    uint64_t current;
    uint64_t maximum;
    // The maximum only rises here; frame_timer_stats puts it back to 0 every 120 frames.
    void set(uint64_t v)
    {
        current = v;
        if (v > maximum) maximum = v;
    }
};

struct FrameTimer {
    uint8_t exit_requested;
    uint8_t second_request;
    uint8_t debug_paused;
    uint8_t debug_step;
    uint32_t frame_counter;
    int32_t pause_mode;
    float current_speed;
    // The part of a step left over by earlier frames, carried into the next frame_timer_begin.
    float fraction;
    uint32_t step_count;
    uint8_t boost;
    float target_rate;
    float measured_rate;
    Reading total, fifth, ctrl, disp, wait, sync;
    float speed_scale;
    uint8_t boost_request;
    int32_t half_rate_count;
    uint8_t half_rate;
    uint8_t pacing;
    // Frame count and summed periods of the pacing window; they are halved together, so their
    // ratio holds.
    uint32_t pacing_frames;
    int64_t pacing_accumulated;
    TickTimer frame_timer, ctrl_timer, disp_timer, pacing_timer;
    // How many more drawn frames show the last slow frame rate in red.
    int32_t slow_frames_left;
    float slow_rate;
};

FrameTimer g_timer{};

// Ratio that makes up for a low frame rate, never below 1: a target of 60 with 30 measured gives
// 2. A measured rate of 0 gives 1 instead of a division by zero.
float boost_factor()
{
    if (g_timer.measured_rate <= 0.0f) return 1.0f;
    const float f = g_timer.target_rate / g_timer.measured_rate;
    return f > 1.0f ? f : 1.0f;
}

}  // namespace

void frame_timer_init()
{
    g_timer = FrameTimer{};
    g_timer.current_speed = 1.0f;
    g_timer.speed_scale = 1.0f;
    // Target and measured rate start equal, so the boost factor is 1 until a period has been
    // measured.
    g_timer.target_rate = 60.0f;
    g_timer.measured_rate = 60.0f;
    g_timer.pause_mode = 2;
    prj::print(prj::assert_break_enabled() ? "DEBUGGER\n" : "NON-DEBUGGER\n");
    g_timer.frame_timer.restart();
    setup_backup_ram();
}

void frame_timer_begin()
{
    g_timer.frame_timer.restart();
    g_timer.ctrl_timer.restart();
    g_timer.current_speed = g_timer.speed_scale;
    g_timer.boost = g_timer.boost_request;
    // A paused frame leaves after the latches, so step_count and fraction keep the values of the
    // last unpaused frame.
    if (g_timer.debug_paused) return;

    float s = g_timer.speed_scale;
    if (g_timer.boost) s *= boost_factor();
    // At a speed of 0.5 the sum goes 0.5, then 1.0, giving 0 steps and then 1; at 1.5 it gives 1
    // step, then 2.
    g_timer.fraction += s;
    const float whole = static_cast<float>(static_cast<int64_t>(g_timer.fraction));
    const float rest = g_timer.fraction - whole;
    g_timer.step_count = static_cast<uint32_t>(whole);
    // A sum within 0.001 of a whole number snaps to it, so float error does not build up or delay
    // a step: 0.9995 counts as 1 step with nothing left over.
    if (rest < 0.001f) {
        g_timer.fraction = 0.0f;
    } else if (1.0f - rest < 0.001f) {
        g_timer.step_count += 1;
        g_timer.fraction = 0.0f;
    } else {
        g_timer.fraction = rest;
    }
}

void frame_timer_ctrl_end() { g_timer.ctrl.set(g_timer.ctrl_timer.read()); }

void frame_timer_disp_begin() { g_timer.disp_timer.restart(); }

void frame_timer_end()
{
    // Read before ktgl_end_frame, so the time spent ending the GL frame goes to sync and not to
    // disp.
    g_timer.disp.set(g_timer.disp_timer.read());

    TickTimer sync_timer;
    sync_timer.restart();
    ktgl_end_frame();
    g_timer.sync.set(sync_timer.read());

    g_timer.total.set(g_timer.frame_timer.read());

    // Measured rate from the frame period; a period that reads 0 leaves the last rate.
    const uint64_t period = g_timer.pacing_timer.read();
    // Restarted before the pacing wait, so the next period includes this wait and runs from one
    // frame end to the next.
    g_timer.pacing_timer.restart();
    if (period > 0) g_timer.measured_rate = static_cast<float>(1000000.0 / static_cast<double>(period));

    TickTimer wait_timer;
    wait_timer.restart();
    // A frame whose period was not measured is left out of the pacing: counting it with no
    // time would make the expected lead, and the wait, grow every frame.
    if (g_timer.pacing && period > 0) {
        ++g_timer.pacing_frames;
        g_timer.pacing_accumulated += static_cast<int64_t>(period);
        if (g_timer.pacing_accumulated > 0) {
            g_timer.measured_rate = static_cast<float>(static_cast<double>(g_timer.pacing_frames) * 1000000.0 /
                                                       static_cast<double>(g_timer.pacing_accumulated));
        }
        const int64_t per_frame = g_timer.half_rate ? 2000000 : 1000000;
        // Multiplying before dividing keeps the truncation from adding up: 60 frames give 1000000,
        // while 60 times a truncated 16666 would give 999960. After 3 frames 50000 is expected, so
        // 48000 accumulated leaves a difference of 2000 to sleep.
        const int64_t expected = static_cast<int64_t>(g_timer.pacing_frames) * per_frame / 60;
        if (expected != g_timer.pacing_accumulated) {
            const int64_t diff = expected - g_timer.pacing_accumulated;
            // The limits keep the 64-bit difference within int; a late frame passes a negative
            // number on.
            platform_sleep(diff > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(diff < -0x7FFFFFFF ? -1 : diff));
        }
        // Halving keeps the average and the counters small: 60 frames over 1000000 become 30 over
        // 500000.
        if (g_timer.pacing_frames > 59) {
            g_timer.pacing_frames /= 2;
            g_timer.pacing_accumulated /= 2;
        }
    }
    g_timer.wait.set(wait_timer.read());

    frame_timer_draw();
    ++g_timer.frame_counter;
}

void frame_timer_stats()
{
    sys_frame_stats_hook();
    if (g_timer.frame_counter % 120 == 0) {
        g_timer.total.maximum = g_timer.fifth.maximum = g_timer.ctrl.maximum = 0;
        g_timer.disp.maximum = g_timer.wait.maximum = g_timer.sync.maximum = 0;
    }
}

void frame_timer_idle() { backup_write_all(); }

void frame_timer_draw()
{
    constexpr int32_t kWhite = -1;
    constexpr int32_t kRed = static_cast<int32_t>(0xFFFF0000u);
    constexpr int32_t kGrey = static_cast<int32_t>(0xFF7F7F7Fu);

    dbg_text_set_color(kWhite);
    dbg_text_locate(-20, 1);
    dbg_text_printf("%5d(C%5d,D%5d,S%5d)", static_cast<int>(g_timer.total.current),
                    static_cast<int>(g_timer.ctrl.current), static_cast<int>(g_timer.disp.current),
                    static_cast<int>(g_timer.sync.current));

    // Right-aligned on row 2: the speed, with the rate of the frame to its left when the GL
    // layer measures frame and vsync times.
    char speed[32];
    // The length sets the column: "(1.0)" has 5 characters and starts at -5, and a rate of "59.9"
    // then starts at -9.
    const int speed_len = prj::snprintf(speed, sizeof speed, "(%.1f)", static_cast<double>(g_timer.current_speed));
    uint32_t frame_usec = 0, vsync_usec = 0;
    const bool measured = ktgl_get_frame_time_usec(&frame_usec) && ktgl_get_vsync_time_usec(&vsync_usec) &&
                          frame_usec != 0 && vsync_usec != 0;
    if (measured) {
        const float rate = 1000000.0f / static_cast<float>(frame_usec);
        // Slow means at least 5% over the vsync time: against 16667, a frame of 17600 (1.056) is
        // slow and one of 17000 (1.02) is not.
        const bool slow = static_cast<float>(frame_usec) / static_cast<float>(vsync_usec) >= 1.05f;
        if (slow) {
            g_timer.slow_rate = rate;
            g_timer.slow_frames_left = 30;
        }
        char text[32];
        const int len = prj::snprintf(text, sizeof text, "%.1f", static_cast<double>(rate));
        dbg_text_set_color(slow ? kRed : kWhite);
        dbg_text_locate(-(speed_len + len), 2);
        dbg_text_printf("%s", text);
    }
    dbg_text_set_color(kWhite);
    dbg_text_locate(-speed_len, 2);
    dbg_text_printf("%s", speed);

    // Each slow frame sets the count to 30 again. The speed text has at least 5 characters, so
    // this rate ends left of column -5, where BOOST is drawn on the same row.
    if (g_timer.slow_frames_left > 0) {
        char text[32];
        const int len = prj::snprintf(text, sizeof text, "%.1f", static_cast<double>(g_timer.slow_rate));
        dbg_text_set_color(kRed);
        dbg_text_locate(-(speed_len + len), 3);
        dbg_text_printf("%s", text);
        --g_timer.slow_frames_left;
    }
    if (g_timer.boost) {
        dbg_text_set_color(kGrey);
        dbg_text_locate(-5, 3);
        dbg_text_printf("BOOST");
    }
}

uint32_t get_frame_count() { return g_timer.frame_counter; }
uint32_t get_frame_steps() { return g_timer.step_count; }

float get_game_speed() { return g_timer.boost ? g_timer.current_speed * boost_factor() : g_timer.current_speed; }

float get_frame_rate() { return g_timer.measured_rate; }
bool is_exit_requested() { return g_timer.exit_requested != 0; }
void request_exit() { g_timer.exit_requested = 1; }
int32_t get_pause_mode() { return g_timer.pause_mode; }
// Modes from 3 upwards become 0.
void set_pause_mode(int32_t mode) { g_timer.pause_mode = mode < 3 ? mode : 0; }
bool is_debug_paused() { return g_timer.debug_paused != 0; }
bool is_debug_step() { return g_timer.debug_step != 0; }
void set_speed_scale(float scale) { g_timer.speed_scale = scale; }
void boost_on() { g_timer.boost_request = 1; }
void boost_off() { g_timer.boost_request = 0; }
void set_pacing(uint8_t on) { g_timer.pacing = on; }

uint64_t get_frame_time(bool maximum) { return maximum ? g_timer.total.maximum : g_timer.total.current; }
uint64_t get_ctrl_time(bool maximum) { return maximum ? g_timer.ctrl.maximum : g_timer.ctrl.current; }
uint64_t get_disp_time(bool maximum) { return maximum ? g_timer.disp.maximum : g_timer.disp.current; }
uint64_t get_sync_time(bool maximum) { return maximum ? g_timer.sync.maximum : g_timer.sync.current; }

void set_second_request(uint8_t value) { g_timer.second_request = value; }
uint8_t get_second_request() { return g_timer.second_request; }
void frame_timer_pause_on() { g_timer.debug_paused = 1; }
// Lifts the pause as well, so the next frame_timer_begin computes steps again.
void frame_timer_step()
{
    g_timer.debug_step = 1;
    g_timer.debug_paused = 0;
}
void frame_timer_pause_off() { g_timer.debug_paused = 0; }
// Requests are counted, so adds and removes must balance: after two adds and one remove, half rate
// is still on.
void frame_timer_half_rate_request(bool add)
{
    g_timer.half_rate_count += add ? 1 : -1;
    g_timer.half_rate = g_timer.half_rate_count > 0;
}
void frame_timer_set_fifth(uint64_t value) { g_timer.fifth.set(value); }
uint8_t get_boost() { return g_timer.boost; }
float get_step_fraction() { return g_timer.fraction; }
uint8_t get_pacing() { return g_timer.pacing; }
uint8_t get_half_rate() { return g_timer.half_rate; }
void frame_timer_restart_timers() { g_timer.frame_timer.restart(); }
int64_t frame_timer_calendar_seconds() { return static_cast<int64_t>(std::time(nullptr)); }
bool frame_timer_system_test() { return arcade_system_test(); }
bool frame_timer_false() { return false; }
void frame_timer_nop1() {}
void frame_timer_nop2() {}
void frame_timer_nop3() {}
void frame_timer_screen_hook() {}
void frame_timer_end_hook() {}
