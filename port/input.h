// The player input hub: both players' input as numbered actions, rebuilt every frame from the
// input sources (console pads, keyboard and mouse, random input and the absent sources).
#pragma once

#include <cstdint>

// Number of actions; valid action numbers are 0 to 98.
constexpr int32_t kActionCount = 99;
// The action number that stands for "no action" in tables and maps.
constexpr int32_t ACTION_NONE = 99;

// Actions of the shared numbering that the game reads by name.
enum InputAction : int32_t {
    ACTION_START = 2,
    ACTION_UP = 3,
    ACTION_DOWN = 4,
    ACTION_LEFT = 5,
    ACTION_RIGHT = 6,
    ACTION_BUTTON_1 = 7,
    ACTION_BUTTON_2 = 8,
    ACTION_BUTTON_3 = 9,
    ACTION_BUTTON_4 = 10,
    ACTION_BUTTON_5 = 11,
    ACTION_BUTTON_6 = 12,
    ACTION_BUTTON_7 = 13,
    ACTION_PAD_BIT0 = 16,
    ACTION_ANY_KEY = 25,
    ACTION_KEY_0 = 26,
    ACTION_KEY_A = 36,
    ACTION_KEY_ESCAPE = 62,
    ACTION_KEY_F1 = 63,
    ACTION_KEY_BACKSPACE = 75,
    ACTION_KEY_TAB = 76,
    ACTION_KEY_ENTER = 77,
    ACTION_KEY_SHIFT = 78,
    ACTION_KEY_CTRL = 79,
    ACTION_KEY_ALT = 80,
    ACTION_KEY_SPACE = 81,
    ACTION_KEY_INSERT = 82,
    ACTION_KEY_HOME = 83,
    ACTION_KEY_PAGE_UP = 84,
    ACTION_KEY_DELETE = 85,
    ACTION_KEY_END = 86,
    ACTION_KEY_PAGE_DOWN = 87,
    ACTION_KEY_UP = 88,
    ACTION_KEY_LEFT = 89,
    ACTION_KEY_DOWN = 90,
    ACTION_KEY_RIGHT = 91,
    ACTION_MOUSE_ANY = 92,
    ACTION_MOUSE_LEFT = 93,
    ACTION_MOUSE_MIDDLE = 94,
    ACTION_MOUSE_RIGHT = 95,
    ACTION_WHEEL_UP = 96,
    ACTION_WHEEL_DOWN = 97,
    ACTION_SKIP = 98,
};

// A 99-bit set of actions: action n is bit n mod 64 of word n / 64; bits above 98 stay clear.
// An action number outside 0 to 98 names no bit: it tests false and is not stored.
struct ActionSet {
    uint64_t word[2];

    static bool valid(int32_t action) { return action >= 0 && action < kActionCount; }
    bool test(int32_t action) const
    {
        return valid(action) && ((word[action >> 6] >> (action & 63)) & 1u) != 0;
    }
    void set(int32_t action)
    {
        if (valid(action)) word[action >> 6] |= uint64_t{1} << (action & 63);
    }
    void reset(int32_t action)
    {
        if (valid(action)) word[action >> 6] &= ~(uint64_t{1} << (action & 63));
    }
    void assign(int32_t action, bool on) { on ? set(action) : reset(action); }
    void clear() { word[0] = word[1] = 0; }
    bool any() const { return (word[0] | word[1]) != 0; }
    ActionSet& operator|=(const ActionSet& other)
    {
        word[0] |= other.word[0];
        word[1] |= other.word[1];
        return *this;
    }
    // The actions of this set that are not in other.
    ActionSet without(const ActionSet& other) const { return {{word[0] & ~other.word[0], word[1] & ~other.word[1]}}; }
    ActionSet operator&(const ActionSet& other) const { return {{word[0] & other.word[0], word[1] & other.word[1]}}; }
    ActionSet operator|(const ActionSet& other) const { return {{word[0] | other.word[0], word[1] | other.word[1]}}; }
    bool operator==(const ActionSet& other) const = default;
};

// The set with all 99 actions.
ActionSet action_set_all();

// What one input source hands the hub for one player in one frame.
struct InputSourceRecord {
    ActionSet pressed;
    ActionSet released;
    ActionSet held;
    int32_t analog[12];            // 8 to 11: mouse x, y, dx, dy (keyboard source)
    int32_t wheel_up_total;
    int32_t wheel_down_total;
    const uint8_t* key_char;       // the keyboard's key character of the frame; null when none

    void clear();
};

constexpr int32_t kInputAnalogCount = 14;

// One player's input: the action sets of this frame and the state of the derived sets.
struct InputState {
    ActionSet pressed;
    ActionSet released;
    ActionSet held;
    ActionSet previous_held;
    ActionSet double_tap;
    ActionSet long_press;
    ActionSet repeat;
    // 0 to 7 from absent sources (always 0); 8 to 13 mouse x, y, dx, dy, wheel up and down totals.
    int32_t analog[kInputAnalogCount];
    // Bits 0 to 4: lamps and signals set through input_set_option_bit.
    uint32_t option;
    int32_t double_tap_counter[kActionCount];
    int32_t double_tap_state[kActionCount];
    int32_t long_press_counter[kActionCount];
    int32_t repeat_counter[kActionCount];
    int32_t repeat_state[kActionCount];

    // Rebuilds this record as player p's input of the frame.
    void update(int32_t player);
};

// Process-wide settings of the derived states.
struct InputHubSettings {
    int32_t repeat_delay;       // frames before the first repeat
    int32_t repeat_interval;    // frames between later repeats
    int32_t double_tap_window;  // frames after a release in which a press is a double tap
    int32_t long_press_time;    // held frames that make a long press
    ActionSet repeat_mask;
    ActionSet long_press_mask;
    uint8_t ready;
};

void input_init();
void input_update();
void input_term();
void input_poll();

// Player 0 or 1; any other value gives player 0's record.
InputState* get_input(int32_t player);
const InputHubSettings* get_input_settings();

bool input_pressed(const InputState* record, int32_t action);
bool input_released(const InputState* record, int32_t action);
bool input_held(const InputState* record, int32_t action);
bool input_was_held(const InputState* record, int32_t action);
bool input_double_tap(const InputState* record, int32_t action);
bool input_long_press(const InputState* record, int32_t action);
bool input_repeat(const InputState* record, int32_t action);
bool input_test_bit(const ActionSet* set, int32_t bit);
// Clears the action from the pressed, released and held sets.
void input_consume(InputState* record, int32_t action);
// Analog value 0 to 13; 0 for any other number.
int32_t input_analog(const InputState* record, int32_t n);
// Option bit 0 to 4; any other bit is left alone.
void input_set_option_bit(InputState* record, int32_t bit, bool on);
// Rebuilds the record of the player whose input row maps to the pad slot.
void refresh_player_input(int32_t slot);

uint8_t input_is_ready();
uint8_t input_get_key_char();
bool input_extra_test(const InputState* record, int32_t n);
