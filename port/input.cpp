/*
 * Merges the input sources into one record per player and derives double taps, long presses and
 * repeats from the merged held set. input_init has to run first, as it fills the settings that
 * time the derived states and starts the sources. Each input_update then lets the sources collect
 * their data before both InputState records merge it, and the query functions read the finished
 * records. Records, settings and the last key character are shared by the whole module.
 */
#include "port/input.h"

#include <bit>
#include <cstring>
#include <iterator>

#include "arcade/src/card/operator_settings.h"
#include "arcade/src/item/input_hub_stub.h"
#include "cs/sync_io.h"
#include "port/cs_pad.h"
#include "port/frame_timer.h"
#include "port/keyboard.h"
#include "port/module_entry.h"
#include "port/random_input.h"

namespace {

InputState g_input[2]{};
InputHubSettings g_settings{};
// Only a keyboard record with a character pointer changes this. The keyboard's second record
// carries null, so updating player 1 keeps what player 0's update stored.
uint8_t g_key_char = 0;

using InputSourceFunc = bool (*)(InputSourceRecord* record, int32_t player);

// The sources in the order their sets are merged.
constexpr InputSourceFunc kSources[] = {
    input_hub_stub_test, pad_input_source, keyboard_source, input_device_stub_poll, random_pad_source,
};

bool demo_skip_enabled()
{
    if (is_debug_paused() || is_debug_step()) return false;
    return get_setting_value(&get_operator_settings()[WRAP_DEMO_SKIP]) != 0;
}

// A press after a release within the window is a double tap.
void update_double_tap(InputState& s, int32_t a, bool rising, bool falling, int32_t window)
{
    // State 0 waits for a release, state 1 for the next press. With a window of 15, a press 1 to
    // 15 frames after the release is a double tap; in frame 16 the count passes the window first
    // and the press no longer counts.
    if (s.double_tap_state[a] == 0) {
        if (falling) {
            s.double_tap_state[a] = 1;
            s.double_tap_counter[a] = 0;
        }
        return;
    }
    if (++s.double_tap_counter[a] > window) {
        s.double_tap_state[a] = 0;
    } else if (rising) {
        s.double_tap.set(a);
        s.double_tap_state[a] = 0;
    }
}

// Counts held frames; the count stays for the release frame, so a long hold shows there too.
void update_long_press(InputState& s, int32_t a, bool held, bool falling, const InputHubSettings& settings)
{
    if (!settings.long_press_mask.test(a)) {
        s.long_press_counter[a] = 0;
        return;
    }
    if (held) {
        ++s.long_press_counter[a];
    } else if (!falling) {
        s.long_press_counter[a] = 0;
    }
    // With a time of 12 the action joins the set on its 12th held frame and stays in it through
    // the release frame.
    if (s.long_press_counter[a] >= settings.long_press_time) s.long_press.set(a);
}

// A held action repeats on its first frame, after the first delay and then every interval.
void update_repeat(InputState& s, int32_t a, bool held, const InputHubSettings& settings)
{
    if (!held || !settings.repeat_mask.test(a)) {
        s.repeat_state[a] = 0;
        return;
    }
    switch (s.repeat_state[a]) {
    case 0:
        s.repeat.set(a);
        s.repeat_state[a] = 1;
        s.repeat_counter[a] = 0;
        break;
    case 1:
        // The counter goes up before the test, so a delay of 40 fires on the 41st frame after the
        // first. With an interval of 3, held frames 1, 42, 46, 50 and so on repeat.
        if (++s.repeat_counter[a] > settings.repeat_delay) {
            s.repeat.set(a);
            s.repeat_state[a] = 2;
            s.repeat_counter[a] = 0;
        }
        break;
    default:
        if (++s.repeat_counter[a] > settings.repeat_interval) {
            s.repeat.set(a);
            s.repeat_counter[a] = 0;
        }
        break;
    }
}

bool valid_player(int32_t player) { return player == 0 || player == 1; }

}  // namespace

// The second word gets 99 - 64 = 35 bits. The bits above must stay clear because
// InputState::update uses each set bit's number as an array index.
ActionSet action_set_all() { return {{~uint64_t{0}, (uint64_t{1} << (kActionCount - 64)) - 1}}; }

void InputSourceRecord::clear() { *this = InputSourceRecord{}; }

void InputState::update(int32_t player)
{
    // Saved before held is cleared, as rising and falling below compare the two frames.
    previous_held = held;
    pressed.clear();
    released.clear();
    held.clear();
    std::memset(analog, 0, sizeof(analog));

    for (InputSourceFunc source : kSources) {
        InputSourceRecord local{};
        if (!source(&local, player)) continue;
        pressed |= local.pressed;
        released |= local.released;
        held |= local.held;
        if (source == keyboard_source) {
            for (int32_t i = 0; i < 4; ++i) analog[8 + i] = local.analog[8 + i];
            // A source record has only 12 analog values, so the wheel totals travel in fields of
            // their own and land in 12 and 13 here.
            analog[12] = local.wheel_up_total;
            analog[13] = local.wheel_down_total;
            if (local.key_char) g_key_char = *local.key_char;
        }
    }
    // An action that one source lets go while another still holds it does not count as released.
    // Pressed is not filtered, since wheel actions arrive pressed without being held.
    released = released.without(held);

    if (demo_skip_enabled()) {
        const int32_t source = module_option_alt_start_button() ? ACTION_PAD_BIT0 : ACTION_START;
        // Copied before rising and falling are taken, so ACTION_SKIP gets derived states like its
        // source action.
        if (pressed.test(source)) pressed.set(ACTION_SKIP);
        if (released.test(source)) released.set(ACTION_SKIP);
        if (held.test(source)) held.set(ACTION_SKIP);
    }

    const ActionSet rising = held.without(previous_held);
    const ActionSet falling = previous_held.without(held);
    double_tap.clear();
    long_press.clear();
    repeat.clear();
    // An action at rest (not held, not just released, its double-tap, long-press and repeat
    // states all at their start) stays at rest and sets none of the derived sets, as long as a
    // long press takes at least one held frame: such actions are passed over.
    ActionSet busy = action_set_all();
    if (g_settings.long_press_time > 0) {
        busy = held | falling;
        // The double-tap and repeat counters need no test, as both restart at 0 when their state
        // leaves 0.
        for (int32_t a = 0; a < kActionCount; ++a)
            if ((double_tap_state[a] | long_press_counter[a] | repeat_state[a]) != 0) busy.set(a);
    }
    // The actions left, in ascending order.
    for (uint32_t w = 0; w < std::size(busy.word); ++w)
        for (uint64_t rest = busy.word[w]; rest; rest &= rest - 1) {
            // Takes the lowest set bit, which the loop step then removes: bit 34 of word 1 is
            // action 98.
            const int32_t a = int32_t(64 * w) + std::countr_zero(rest);
            const bool is_held = held.test(a);
            const bool is_falling = falling.test(a);
            update_double_tap(*this, a, rising.test(a), is_falling, g_settings.double_tap_window);
            update_long_press(*this, a, is_held, is_falling, g_settings);
            update_repeat(*this, a, is_held, g_settings);
        }
}

void input_init()
{
    g_settings.repeat_delay = 40;
    g_settings.repeat_interval = 3;
    g_settings.double_tap_window = 15;
    g_settings.long_press_time = 12;
    g_settings.repeat_mask = action_set_all();
    g_settings.long_press_mask = action_set_all();

    input_hub_stub_init();
    pad_layer_init();
    keyboard_register_callbacks();
    input_device_stub_init();
    random_pad_reset();
    g_settings.ready = 1;
}

void input_update()
{
    for (int32_t p = 0; p < 2; ++p) input_extra_source_stub(g_input[p].option, p);
    input_hub_stub_update();
    pad_layer_update();
    sync_io_input_hook();
    keyboard_update();
    input_device_stub_update();
    random_pad_update();
    // The records come after the source updates because keyboard_source only copies what
    // keyboard_update built; the other way round the players would see the previous frame's keys.
    g_input[0].update(0);
    g_input[1].update(1);
}

void input_term()
{
    input_hub_stub_end();
    pad_layer_term();
    keyboard_end();
    input_device_stub_end();
    random_pad_end();
}

void input_poll() { keyboard_poll(); }

InputState* get_input(int32_t player) { return &g_input[valid_player(player) ? player : 0]; }

const InputHubSettings* get_input_settings() { return &g_settings; }

bool input_pressed(const InputState* record, int32_t action) { return record->pressed.test(action); }
bool input_released(const InputState* record, int32_t action) { return record->released.test(action); }
bool input_held(const InputState* record, int32_t action) { return record->held.test(action); }
bool input_was_held(const InputState* record, int32_t action) { return record->previous_held.test(action); }
bool input_double_tap(const InputState* record, int32_t action) { return record->double_tap.test(action); }
bool input_long_press(const InputState* record, int32_t action) { return record->long_press.test(action); }
bool input_repeat(const InputState* record, int32_t action) { return record->repeat.test(action); }
bool input_test_bit(const ActionSet* set, int32_t bit) { return set->test(bit); }

void input_consume(InputState* record, int32_t action)
{
    // Since held is cleared too, the next update finds the action absent from previous_held: a
    // source that still holds it makes it rise again, and a release gives no falling edge.
    record->pressed.reset(action);
    record->released.reset(action);
    record->held.reset(action);
}

int32_t input_analog(const InputState* record, int32_t n)
{
    return n >= 0 && n < kInputAnalogCount ? record->analog[n] : 0;
}

void input_set_option_bit(InputState* record, int32_t bit, bool on)
{
    if (bit < 0 || bit > 4) return;
    if (on) {
        // The bit stays set across frames, as update leaves option alone.
        record->option |= 1u << bit;
    } else {
        record->option &= ~(1u << bit);
    }
}

void refresh_player_input(int32_t slot)
{
    const int32_t row = find_player_by_pad_row(slot);
    // This is a full extra step: previous_held takes the held set of the last update and running
    // counters move on. A row other than 0 or 1 changes nothing.
    if (valid_player(row)) g_input[row].update(row);
}

uint8_t input_is_ready() { return g_settings.ready; }

uint8_t input_get_key_char() { return g_key_char; }

bool input_extra_test(const InputState* record, int32_t n) { return input_extra_source_stub(record->option, n); }
