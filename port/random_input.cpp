/*
 * Makes up controller input for two players from independent chance draws. Each update of a player
 * saves the previous held set, clears the record, chooses a new held set for the current game
 * state, and derives the pressed and released sets from the difference. random_pad_source copies
 * out the result of the last update, so the update has to come first in a frame.
 */
#include "port/random_input.h"

#include "arcade/src/match/game_sequence.h"
#include "port/crt_rand.h"
#include "port/frame_timer.h"
#include "port/mode.h"

namespace {

// Frames a random fighting input is held.
constexpr int32_t kHoldTimes[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 5, 5, 10, 30};
// Frames a guard alone is held.
constexpr int32_t kGuardHoldTimes[3] = {10, 15, 20};

RandomPadRecord g_random[2]{};
int32_t g_mode = RANDOM_PAD_OFF;

// One draw: the action is pressed with a chance of one in n.
struct RandomPress {
    int32_t one_in;
    int32_t action;
};

// The draws of a frame on the select screen and in a fight, in the order they are drawn.
constexpr RandomPress kSelectPresses[] = {
    {50, ACTION_UP}, {50, ACTION_DOWN}, {10, ACTION_LEFT}, {10, ACTION_RIGHT}, {100, ACTION_BUTTON_1}, {2, ACTION_START},
};
constexpr RandomPress kFightPresses[] = {
    {15, ACTION_UP},       {10, ACTION_DOWN},    {10, ACTION_LEFT},    {10, ACTION_RIGHT},
    {8, ACTION_BUTTON_3}, {7, ACTION_BUTTON_1}, {7, ACTION_BUTTON_2},
};
constexpr RandomPress kIdlePress{2000, ACTION_START};

void press(ActionSet& held, const RandomPress& draw)
{
    // Uses up one crt_rand value whether or not it presses, so the order and number of table rows
    // affect what later draws give.
    if (crt_rand() % draw.one_in == 0) held.set(draw.action);
}

bool mode_excludes(int32_t player)
{
    return g_mode == RANDOM_PAD_OFF || (g_mode == RANDOM_PAD_PLAYER1 && player == 1) ||
           (g_mode == RANDOM_PAD_PLAYER2 && player == 0);
}

}  // namespace

void random_pad_choose_select(RandomPadRecord* record)
{
    for (const RandomPress& draw : kSelectPresses) press(record->input.held, draw);
}

void random_pad_choose_fight(RandomPadRecord* record, const ActionSet& previous_held)
{
    ActionSet& held = record->input.held;
    if (record->hold_counter > 0) {
        // Repeats the set without new draws: a counter of 10 set by a choice gives 11 frames with
        // that set in all.
        held = previous_held;
        --record->hold_counter;
        return;
    }
    for (const RandomPress& draw : kFightPresses) press(held, draw);
    // A guard alone (perhaps with a direction other than up) is held longer.
    const bool guard_alone = held.test(ACTION_BUTTON_3) && !held.test(ACTION_UP) &&
                             !held.test(ACTION_BUTTON_1) && !held.test(ACTION_BUTTON_2);
    // Nine of the 24 ordinary entries are 0, so 37.5% of those choices last a single frame; one in
    // 24 gets the 30.
    record->hold_counter = guard_alone ? kGuardHoldTimes[crt_rand() % 3] : kHoldTimes[crt_rand() % 24];
}

void random_pad_update_one(int32_t player)
{
    if (player < 0 || player > 1) return;
    RandomPadRecord& record = g_random[player];
    // A copy, because held is cleared below yet still decides the repeat and the edges.
    const ActionSet previous = record.input.held;
    record.input.pressed.clear();
    record.input.released.clear();
    record.input.held.clear();

    // If the player is excluded or the game is paused, held stays empty, so actions held before
    // come out as released.
    if (!mode_excludes(player) && !is_debug_paused() && !is_debug_step()) {
        const GameSequence* game = get_game_sequence();
        if (game && game->is_entered(player)) {
            const ModeState* state = get_mode_state();
            if (state->mode == MODE_GAME && state->sub_mode == SUB_SELECTOR) {
                random_pad_choose_select(&record);
            } else if (state->mode == MODE_GAME) {
                random_pad_choose_fight(&record, previous);
            }
        } else {
            press(record.input.held, kIdlePress);
        }
    }

    // With LEFT and BUTTON_1 held before and LEFT and UP now, UP is pressed, BUTTON_1 is released
    // and LEFT is in neither set.
    record.input.pressed = record.input.held.without(previous);
    record.input.released = previous.without(record.input.held);
}

void random_pad_update()
{
    random_pad_update_one(0);
    random_pad_update_one(1);
}

bool random_pad_source(InputSourceRecord* record, int32_t player)
{
    if (player < 0 || player > 1) return false;
    *record = g_random[player].input;
    return true;
}

void random_pad_reset()
{
    // The held sets and the mode stay as they are.
    g_random[0].hold_counter = 0;
    g_random[1].hold_counter = 0;
}

void random_pad_end() {}

int32_t random_pad_mode() { return g_mode; }
void random_pad_set_mode(int32_t mode) { g_mode = mode; }
const RandomPadRecord* random_pad_record(int32_t player)
{
    return player >= 0 && player <= 1 ? &g_random[player] : nullptr;
}

void input_device_stub_init() {}
void input_device_stub_update() {}
void input_device_stub_end() {}
bool input_device_stub_poll(InputSourceRecord*, int32_t) { return false; }
