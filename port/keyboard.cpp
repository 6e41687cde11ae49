/*
 * Turns key and mouse callbacks into one input record per player and frame. The callbacks only
 * mark raw state in g_keyboard as events arrive. keyboard_update then works out mouse motion,
 * wheel totals and modifiers, fills both records, maps bound keys to game actions and clears the
 * one-frame sets. keyboard_source hands the hub a copy of a record, so the update has to run
 * before it in each frame.
 */
#include "port/keyboard.h"

#include <array>
#include <cstddef>

#include "arcade/src/render/screen_mode.h"
#include "port/app.h"

namespace {

constexpr KeyBinding kTableEnd{-1, ACTION_NONE};

// Six control and space keys, 52 letters, 10 digits and the end entry make 69. Small and capital
// letters share an action, so Shift does not change it: 'z' and 'Z' both give 36 + 25 = 61.
constexpr std::array<KeyBinding, 69> make_normal_table()
{
    std::array<KeyBinding, 69> table{};
    std::size_t n = 0;
    for (KeyBinding b : {KeyBinding{27, ACTION_KEY_ESCAPE}, KeyBinding{8, ACTION_KEY_BACKSPACE},
                         KeyBinding{9, ACTION_KEY_TAB}, KeyBinding{13, ACTION_KEY_ENTER},
                         KeyBinding{32, ACTION_KEY_SPACE}, KeyBinding{127, ACTION_KEY_DELETE}}) {
        table[n++] = b;
    }
    for (int32_t i = 0; i < 26; ++i) table[n++] = {'a' + i, ACTION_KEY_A + i};
    for (int32_t i = 0; i < 26; ++i) table[n++] = {'A' + i, ACTION_KEY_A + i};
    for (int32_t i = 0; i < 10; ++i) table[n++] = {'0' + i, ACTION_KEY_0 + i};
    table[n++] = kTableEnd;
    return table;
}

// With Ctrl held a key arrives as its control code; these map back to the key's own action.
constexpr std::array<KeyBinding, 37> make_ctrl_table()
{
    std::array<KeyBinding, 37> table{};
    std::size_t n = 0;
    table[n++] = {0, ACTION_KEY_0 + 2};
    for (int32_t i = 1; i <= 26; ++i) table[n++] = {i, ACTION_KEY_A + i - 1};
    for (int32_t i = 27; i <= 31; ++i) table[n++] = {i, ACTION_KEY_0 + 3 + (i - 27)};
    table[n++] = {48, ACTION_KEY_0};
    table[n++] = {49, ACTION_KEY_0 + 1};
    table[n++] = {57, ACTION_KEY_0 + 9};
    table[n++] = {127, ACTION_KEY_0 + 8};
    table[n++] = kTableEnd;
    return table;
}

constexpr std::array<KeyBinding, 22> make_special_table()
{
    std::array<KeyBinding, 22> table{};
    std::size_t n = 0;
    for (int32_t i = 1; i <= 12; ++i) table[n++] = {i, ACTION_KEY_F1 + i - 1};
    for (KeyBinding b : {KeyBinding{100, ACTION_KEY_LEFT}, KeyBinding{101, ACTION_KEY_UP},
                         KeyBinding{102, ACTION_KEY_RIGHT}, KeyBinding{103, ACTION_KEY_DOWN},
                         KeyBinding{104, ACTION_KEY_PAGE_UP}, KeyBinding{105, ACTION_KEY_PAGE_DOWN},
                         KeyBinding{106, ACTION_KEY_HOME}, KeyBinding{107, ACTION_KEY_END},
                         KeyBinding{108, ACTION_KEY_INSERT}}) {
        table[n++] = b;
    }
    table[n++] = kTableEnd;
    return table;
}

constexpr auto kNormalTable = make_normal_table();
constexpr auto kCtrlTable = make_ctrl_table();
constexpr auto kSpecialTable = make_special_table();

// Game actions fed from raw key actions.
constexpr KeyBinding kGameKeys[] = {
    {ACTION_KEY_SPACE, ACTION_START},         {ACTION_KEY_UP, ACTION_UP},
    {ACTION_KEY_DOWN, ACTION_DOWN},           {ACTION_KEY_LEFT, ACTION_LEFT},
    {ACTION_KEY_RIGHT, ACTION_RIGHT},         {ACTION_KEY_A + 25, ACTION_BUTTON_3},  // Z
    {ACTION_KEY_A + 23, ACTION_BUTTON_1},     {ACTION_KEY_A + 2, ACTION_BUTTON_2},   // X, C
    {ACTION_KEY_A + 21, ACTION_BUTTON_4},     {ACTION_KEY_A, ACTION_BUTTON_5},       // V, A
    {ACTION_KEY_A + 15, ACTION_BUTTON_6},     {ACTION_KEY_A + 14, ACTION_BUTTON_7},  // P, O
};

// Modifier word bits and their actions.
constexpr struct {
    int bit;
    int32_t action;
} kModifiers[] = {{1, ACTION_KEY_SHIFT}, {2, ACTION_KEY_CTRL}, {4, ACTION_KEY_ALT}};

// Pressed and released gather the events since the last keyboard_update, which clears them; held
// carries over from frame to frame.
struct RawSets {
    ActionSet pressed;
    ActionSet released;
    ActionSet held;
};

struct RawKeys {
    RawSets sets;
    uint8_t key_char;       // the character of the last key-down of this frame
    uint8_t previous_char;  // the character of the previous frame
};

struct RawMouse {
    RawSets sets;
    int32_t x, y;
    int32_t previous_x, previous_y;
    int32_t dx, dy;
    int32_t wheel_up_events, wheel_down_events;
    int32_t wheel_up_total, wheel_down_total;
};

struct Keyboard {
    RawKeys keys{};
    RawMouse mouse{};
    InputSourceRecord players[2]{};
};
Keyboard g_keyboard;

void update_modifiers(RawSets& sets, bool use_word)
{
    // A word of 0 lets go of all three modifiers. A word of 3 holds Shift and Ctrl and lets Alt
    // go.
    const int word = use_word ? get_modifiers() : 0;
    for (const auto& m : kModifiers) {
        if (word & m.bit) {
            if (!sets.held.test(m.action)) sets.pressed.set(m.action);
            sets.held.set(m.action);
        } else {
            if (sets.held.test(m.action)) sets.released.set(m.action);
            sets.held.reset(m.action);
        }
    }
}

void mark_key_down(int32_t action)
{
    if (!ActionSet::valid(action)) return;  // a key without an action
    RawSets& sets = g_keyboard.keys.sets;
    // The last event of a frame wins: a key-down takes back a release and a key-up takes back a
    // press. The press is set even for an action already held, so a repeated key-down counts
    // again.
    sets.pressed.set(action);
    sets.released.reset(action);
    sets.held.set(action);
    if (!sets.held.test(ACTION_ANY_KEY)) {
        sets.pressed.set(ACTION_ANY_KEY);
        sets.released.reset(ACTION_ANY_KEY);
    }
    sets.held.set(ACTION_ANY_KEY);
    update_modifiers(sets, true);
}

void mark_key_up(int32_t action)
{
    if (!ActionSet::valid(action)) return;
    RawSets& sets = g_keyboard.keys.sets;
    sets.pressed.reset(action);
    sets.released.set(action);
    sets.held.reset(action);
    if (sets.held.test(ACTION_ANY_KEY)) {
        sets.pressed.reset(ACTION_ANY_KEY);
        sets.released.set(ACTION_ANY_KEY);
        sets.held.reset(ACTION_ANY_KEY);
    }
    update_modifiers(sets, true);
}

// A letter finds the same action through either table: C arrives as 99 or 67 without Ctrl and as 3
// with it, and gives action 38 each time.
const KeyBinding* table_for_modifiers() { return (get_modifiers() & 2) ? kCtrlTable.data() : kNormalTable.data(); }

void key_down(int key)
{
    mark_key_down(key_to_action(key & 0xFF, table_for_modifiers()));
    // Kept even for a key without an action. Special keys do not come through here, so they give
    // no character.
    g_keyboard.keys.key_char = static_cast<uint8_t>(key);
}

void key_up(int key) { mark_key_up(key_to_action(key & 0xFF, table_for_modifiers())); }

void special_down(int key) { mark_key_down(key_to_action(key, kSpecialTable.data())); }

void special_up(int key) { mark_key_up(key_to_action(key, kSpecialTable.data())); }

void store_mouse_position(int x, int y)
{
    const ScreenMode* screen = get_screen_mode();
    // The upper limit comes first so that a screen size of 0 still ends at 0: an x of 5 becomes
    // -1, then 0.
    if (x > screen->width - 1) x = screen->width - 1;
    if (x < 0) x = 0;
    if (y > screen->height - 1) y = screen->height - 1;
    if (y < 0) y = 0;
    g_keyboard.mouse.x = x;
    g_keyboard.mouse.y = y;
}

void mouse_button(int button, int state, int x, int y)
{
    RawMouse& mouse = g_keyboard.mouse;
    if (button >= 0 && button <= 2) {
        const int32_t action = ACTION_MOUSE_LEFT + button;
        // State 0 is a button going down, state 1 going up. Edges are marked only when held
        // changes, so a second down or a stray up adds none.
        if (state == 0) {
            mouse.sets.released.reset(action);
            if (!mouse.sets.held.test(action)) mouse.sets.pressed.set(action);
            mouse.sets.held.set(action);
        } else if (state == 1) {
            mouse.sets.pressed.reset(action);
            if (mouse.sets.held.test(action)) mouse.sets.released.set(action);
            mouse.sets.held.reset(action);
        }
    } else if (button == 3) {
        ++mouse.wheel_up_events;
    } else if (button == 4) {
        ++mouse.wheel_down_events;
    }
    update_modifiers(mouse.sets, true);
    store_mouse_position(x, y);
}

void mouse_motion(int x, int y) { store_mouse_position(x, y); }

// A frame's wheel events of one direction: the running total, shown as a press and release.
void update_wheel(RawMouse& mouse, int32_t& events, int32_t& total, int32_t action)
{
    // Frames with 2, 1 and 0 events give totals of 2, 3 and 0: the total grows over an unbroken
    // run of frames with events and drops to 0 in the first frame without.
    total = events == 0 ? 0 : total + events;
    if (total > 0) {
        mouse.sets.pressed.set(action);
        mouse.sets.released.set(action);
        mouse.sets.held.reset(action);
    }
    events = 0;
}

}  // namespace

const KeyBinding* keyboard_normal_table() { return kNormalTable.data(); }
const KeyBinding* keyboard_ctrl_table() { return kCtrlTable.data(); }
const KeyBinding* keyboard_special_table() { return kSpecialTable.data(); }

int32_t key_to_action(int32_t key, const KeyBinding* table)
{
    // The first match wins. The negative end entry is what stops the search, so every table passed
    // in needs one.
    for (const KeyBinding* b = table; b->key >= 0; ++b) {
        if (b->key == key) return b->action;
    }
    return ACTION_NONE;
}

void keyboard_register_callbacks()
{
    set_keyboard_func(key_down);
    set_keyboard_up_func(key_up);
    set_special_func(special_down);
    set_special_up_func(special_up);
    set_mouse_func(mouse_button);
    set_motion_func(mouse_motion);
    set_passive_motion_func(mouse_motion);
    g_keyboard.mouse.x = 0;
    g_keyboard.mouse.y = 0;
}

void key_event(int32_t code, bool down)
{
    if (code == 0) return;
    const int key = code & 0x7F;
    // Code 0x8064 has bit 15 set and key 100, so it goes to the special callback; with
    // special_down registered it becomes ACTION_KEY_LEFT.
    if (code & 0x8000) {
        AppKeyFunc func = down ? get_special_func() : get_special_up_func();
        if (func) func(key);
    } else {
        AppKeyFunc func = down ? get_keyboard_func() : get_keyboard_up_func();
        if (func) func(key);
    }
}

void keyboard_update()
{
    RawKeys& keys = g_keyboard.keys;
    RawMouse& mouse = g_keyboard.mouse;

    // Taken before previous_x and previous_y move on; afterwards both differences would be 0.
    mouse.dx = mouse.x - mouse.previous_x;
    mouse.dy = mouse.y - mouse.previous_y;
    mouse.previous_x = mouse.x;
    mouse.previous_y = mouse.y;

    update_wheel(mouse, mouse.wheel_up_events, mouse.wheel_up_total, ACTION_WHEEL_UP);
    update_wheel(mouse, mouse.wheel_down_events, mouse.wheel_down_total, ACTION_WHEEL_DOWN);

    // Any mouse button: held while one of the buttons or wheel actions is held.
    const bool was_held = mouse.sets.held.test(ACTION_MOUSE_ANY);
    bool held = false;
    for (int32_t a = ACTION_MOUSE_LEFT; a <= ACTION_WHEEL_DOWN; ++a) held = held || mouse.sets.held.test(a);
    mouse.sets.pressed.reset(ACTION_MOUSE_ANY);
    mouse.sets.released.reset(ACTION_MOUSE_ANY);
    mouse.sets.held.assign(ACTION_MOUSE_ANY, held);
    if (held && !was_held) mouse.sets.pressed.set(ACTION_MOUSE_ANY);
    if (!held && was_held) mouse.sets.released.set(ACTION_MOUSE_ANY);

    // Callbacks read the modifiers only on key and mouse-button events. Once ACTION_ANY_KEY is up
    // they are let go here, or they would stay held from the last event.
    if (!keys.sets.held.test(ACTION_ANY_KEY)) update_modifiers(keys.sets, false);
    if (!mouse.sets.held.test(ACTION_MOUSE_ANY)) update_modifiers(mouse.sets, false);

    InputSourceRecord& p1 = g_keyboard.players[0];
    InputSourceRecord& p2 = g_keyboard.players[1];
    p1.clear();
    p2.clear();
    p1.held = keys.sets.held | mouse.sets.held;
    // A modifier can be pressed and let go within one frame, or released in the key sets while the
    // mouse sets still hold it. Masking with the joint held set limits pressed to held actions and
    // released to actions no longer held.
    p1.pressed = (keys.sets.pressed | mouse.sets.pressed) & p1.held;
    p1.released = (keys.sets.released | mouse.sets.released).without(p1.held);
    // The wheel actions are pressed and released in one frame and never held.
    for (int32_t a : {ACTION_WHEEL_UP, ACTION_WHEEL_DOWN}) {
        // The mask above dropped this press, while the release passed it because the wheel actions
        // are not held.
        if (mouse.sets.pressed.test(a)) p1.pressed.set(a);
    }
    p1.analog[8] = mouse.x;
    p1.analog[9] = mouse.y;
    p1.analog[10] = mouse.dx;
    p1.analog[11] = mouse.dy;
    p1.wheel_up_total = mouse.wheel_up_total;
    p1.wheel_down_total = mouse.wheel_down_total;
    // The hub follows this pointer after previous_char has taken the new character below, so it
    // gets this frame's character, or 0 without a key-down.
    p1.key_char = &keys.previous_char;

    // The game actions go to player 2 while Tab is held.
    InputSourceRecord& target = keys.sets.held.test(ACTION_KEY_TAB) ? p2 : p1;
    for (const KeyBinding& b : kGameKeys) {
        // The raw key action stays in the first record even with Tab held; only the game action
        // moves to the target.
        target.pressed.assign(b.action, keys.sets.pressed.test(b.key));
        target.released.assign(b.action, keys.sets.released.test(b.key));
        target.held.assign(b.action, keys.sets.held.test(b.key));
    }

    keys.previous_char = keys.key_char;
    keys.key_char = 0;
    // Cleared only now that the records hold them. Held stays, as a key remains down until its up
    // event.
    keys.sets.pressed.clear();
    keys.sets.released.clear();
    mouse.sets.pressed.clear();
    mouse.sets.released.clear();
}

void keyboard_poll() {}

void keyboard_end() {}

bool keyboard_source(InputSourceRecord* record, int32_t player)
{
    // The copy leaves the stored record as it is, so refresh_player_input can read it again in the
    // same frame.
    if (player < 0 || player > 1) return false;
    *record = g_keyboard.players[player];
    return true;
}

// Follows mouse events at once, while analog values 8 and 9 keep the position of the last
// keyboard_update.
int32_t get_mouse_x() { return g_keyboard.mouse.x; }
int32_t get_mouse_y() { return g_keyboard.mouse.y; }
