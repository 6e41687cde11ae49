/*
 * Turns the pads' bits into per-slot action sets and answers the menus' questions about those
 * pads. Each frame pad_layer_update refreshes the adapter, then pad_update_buttons passes a slot's
 * pad bits through its button map into held, pressed and released sets, which pad_input_source
 * copies out by row. The state sits in one PadLayer object, which static_objects_cs_pad must
 * construct and pad_layer_init must fill before the frame work begins. The assignment functions
 * decide which pad feeds which slot, and get_primary_user chooses between the fixed pairing and
 * one built around the primary user's pad.
 */
#include "port/cs_pad.h"

#include <cstring>

#include "arcade/src/render/screen_mode.h"
#include "arcade/src/sound/sound.h"
#include "port/module_entry.h"
#include "port/pad.h"
#include "port/platform_system.h"
#include "port/static_objects.h"

namespace {

constexpr int32_t kSlotCount = 2;

// Masks of map entries 0 to 7 (the face and shoulder buttons), the same in every preset.
constexpr uint32_t kButtonMasks[8] = {0x1, 0x2, 0x8, 0x4, 0x40, 0x10, 0x80, 0x20};

// Actions of map entries 0 to 7 for each preset.
constexpr int32_t kPresetActions[kPadPresetCount][8] = {
    {7, 8, 9, 7, 100, 103, 102, 101},
    {8, 99, 7, 9, 99, 99, 99, 99},
    {99, 7, 8, 9, 99, 99, 99, 99},
    {99, 99, 8, 99, 7, 9, 99, 99},
    {99, 99, 8, 99, 99, 7, 99, 9},
    {7, 8, 9, 99, 99, 99, 99, 99},
};

// Map entries 8 to 15: start, a further button and the four directions, in this order.
constexpr PadMapEntry kFixedEntries[8] = {
    {PAD_START, ACTION_START}, {0x100, ACTION_BUTTON_7}, {PAD_UP, ACTION_UP},     {PAD_RIGHT, ACTION_RIGHT},
    {PAD_DOWN, ACTION_DOWN},   {PAD_LEFT, ACTION_LEFT},  {0x800, ACTION_NONE},    {0x400, ACTION_NONE},
};

// Map action of each host button-assignment code 0 to 8.
constexpr int32_t kAssignCodeActions[9] = {99, 99, 7, 8, 9, 100, 103, 102, 101};

// Decide and start buttons, with decide and cancel in their normal and swapped places.
constexpr uint32_t kDecideBit = PAD_BUTTON_2;
constexpr uint32_t kCancelBit = PAD_BUTTON_1;

struct PadLayer {
    PadAdapter adapter;
    PadPlainDevice plain_device{};
    PadPointerDevice pointer_device{0, 0, -1};
    PadSlot slots[kSlotCount]{};
    uint8_t enabled[kSlotCount]{};
    int32_t rows[kSlotCount]{0, 1};
};
StaticObject<PadLayer> g_layer;

// Keeps a preset usable as a row of kPresetActions: -3 becomes 0 and 9 becomes 5.
int32_t clamp_preset(int32_t preset)
{
    if (preset < 0) return 0;
    if (preset > kPadPresetCount - 1) return kPadPresetCount - 1;
    return preset;
}

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kSlotCount; }
// Also rejects -1, the mark of a slot without a pad, so a pad index that passes can be used on
// adapter.pad.
bool valid_pad(int32_t pad) { return pad >= 0 && pad <= 1; }

// The slot's pad record, or null when the slot has no pad.
const PadRecord* slot_pad(int32_t slot)
{
    const int32_t pad = g_layer->slots[slot].pad;
    return valid_pad(pad) ? &g_layer->adapter.pad[pad] : nullptr;
}

bool pad_connected(int32_t pad) { return valid_pad(pad) && g_layer->adapter.pad[pad].connected != 0; }

bool confirm_swapped() { return get_confirm_swap() != 0; }

// Start or decide, as the title and the joining players press it.
uint32_t start_or_decide_bits() { return confirm_swapped() ? (PAD_START | kCancelBit) : (PAD_START | kDecideBit); }

// Fills both halves of the map: entries 0 to 7 take their actions from the preset, entries 8 to 15
// are the same for each preset.
void set_default_map(PadSlot& slot, int32_t preset)
{
    const int32_t p = clamp_preset(preset);
    for (int32_t k = 0; k < 8; ++k) {
        slot.map[k].mask = kButtonMasks[k];
        slot.map[k].action = static_cast<uint16_t>(kPresetActions[p][k]);
        slot.map[8 + k] = kFixedEntries[k];
    }
}

// What a map action does to the held set: the actions it sets and the one it clears (a
// direction clears its opposite, so a later entry wins over an earlier one).
struct MapEffect {
    int32_t map_action;
    int32_t sets[3];
    int32_t clears;
};
constexpr int32_t kNo = -1;  // no action
// The kNo fillers are handed to set and reset like real actions, so the table relies on ActionSet
// ignoring -1.
constexpr MapEffect kMapEffects[] = {
    {ACTION_START, {ACTION_START, kNo, kNo}, kNo},
    {ACTION_UP, {ACTION_UP, kNo, kNo}, ACTION_DOWN},
    {ACTION_DOWN, {ACTION_DOWN, kNo, kNo}, ACTION_UP},
    {ACTION_LEFT, {ACTION_LEFT, kNo, kNo}, ACTION_RIGHT},
    {ACTION_RIGHT, {ACTION_RIGHT, kNo, kNo}, ACTION_LEFT},
    {ACTION_BUTTON_1, {ACTION_BUTTON_1, kNo, kNo}, kNo},
    {ACTION_BUTTON_2, {ACTION_BUTTON_2, kNo, kNo}, kNo},
    {ACTION_BUTTON_3, {ACTION_BUTTON_3, kNo, kNo}, kNo},
    {ACTION_BUTTON_4, {ACTION_BUTTON_4, kNo, kNo}, kNo},
    {ACTION_BUTTON_7, {ACTION_BUTTON_7, kNo, kNo}, kNo},
    {PAD_MAP_BUTTONS_1_3, {ACTION_BUTTON_1, ACTION_BUTTON_3, kNo}, kNo},
    {PAD_MAP_BUTTONS_2_3, {ACTION_BUTTON_2, ACTION_BUTTON_3, kNo}, kNo},
    {PAD_MAP_BUTTONS_1_2, {ACTION_BUTTON_1, ACTION_BUTTON_2, kNo}, kNo},
    {PAD_MAP_BUTTONS_1_2_3, {ACTION_BUTTON_1, ACTION_BUTTON_2, ACTION_BUTTON_3}, kNo},
};

// Any other map action (99 among them) does nothing.
void apply_map_action(ActionSet& held, int32_t action)
{
    // With up and down held together, up sits in map entry 10 and down in entry 12, so down is
    // applied last and wins. In the same way left (entry 13) wins over right (entry 11).
    for (const MapEffect& effect : kMapEffects) {
        if (effect.map_action != action) continue;
        for (int32_t a : effect.sets) held.set(a);
        held.reset(effect.clears);
        return;
    }
}

// The first enabled slot whose pad has one of the bits in the chosen word.
template <typename Word>
int32_t first_enabled_slot(uint32_t bits, Word word)
{
    // Slot 0 is tested first, so it is the answer when both slots match. The result is a slot
    // index, not a pad index.
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (!g_layer->enabled[slot]) continue;
        const PadRecord* pad = slot_pad(slot);
        if (pad && (word(*pad) & bits) != 0) return slot;
    }
    return -1;
}

// Merges the repeat bits of the enabled slots, so either player can move the cursor, by one step
// per call at most. Minus wins when both directions are present. With maximum 3 and the cursor at
// 3, plus gives 0 when wrapping and otherwise stays at 3. The result tells whether the value
// changed, so a push against an unwrapped end returns false.
bool move_cursor(int32_t* cursor, int32_t maximum, bool wrap, uint32_t minus_bits, uint32_t plus_bits)
{
    if (!cursor) return false;
    uint32_t repeat = 0;
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (!g_layer->enabled[slot]) continue;
        if (const PadRecord* pad = slot_pad(slot)) repeat |= pad->repeat;
    }
    const int32_t before = *cursor;
    if (repeat & minus_bits) {
        if (--*cursor < 0) *cursor = wrap ? maximum : 0;
    } else if (repeat & plus_bits) {
        if (++*cursor > maximum) *cursor = wrap ? 0 : maximum;
    }
    return *cursor != before;
}

}  // namespace

PadAdapter* get_pad_adapter() { return &g_layer->adapter; }

void static_objects_cs_pad() { g_layer.construct(); }

const PadSlot* get_pad_slot(int32_t slot) { return valid_slot(slot) ? &g_layer->slots[slot] : nullptr; }

// Needs the screen mode to be set up already, because the pointer device takes its width and
// height. Both slots start enabled, on preset 0, with rumble allowed and no forced action.
void pad_layer_init()
{
    const ScreenMode* screen = get_screen_mode();
    pad_plain_device_init(&g_layer->plain_device);
    pad_pointer_device_init(&g_layer->pointer_device, screen->width, screen->height);
    for (int32_t s = 0; s < kSlotCount; ++s) {
        PadSlot& slot = g_layer->slots[s];
        g_layer->enabled[s] = 1;
        set_default_map(slot, 0);
        slot.forced_action = ACTION_NONE;
        slot.preset = 0;
        slot.vibration = 1;
    }
    assign_pads_by_slot();
    reset_player_pad_rows();
}

// The adapter must be read before the slots are updated, since they use its current bits. Run it
// once per frame: a second pass over the same bits would find no change in the held sets and so
// lose the frame's pressed and released actions.
void pad_layer_update()
{
    pad_read_frame_record(&g_layer->adapter);
    pad_plain_device_poll(&g_layer->plain_device);
    pad_pointer_device_poll(&g_layer->pointer_device);
    pad_update_buttons(0);
    pad_update_buttons(1);
}

void pad_layer_term()
{
    pad_plain_device_end(&g_layer->plain_device);
    pad_pointer_device_end(&g_layer->pointer_device);
}

// Goes from row to slot through the rows table. When the row or its stored slot is out of range,
// it returns false and leaves the record untouched.
bool pad_input_source(InputSourceRecord* record, int32_t row)
{
    const int32_t slot = get_player_pad_row(row);
    if (!valid_slot(slot)) return false;
    const InputSourceRecord& input = g_layer->slots[slot].input;
    record->pressed = input.pressed;
    record->released = input.released;
    record->held = input.held;
    return true;
}

void pad_update_buttons(int32_t s)
{
    if (!valid_slot(s)) return;
    PadSlot& slot = g_layer->slots[s];
    // The host's button assignment of this frame replaces the actions of the button entries.
    if (current_frame_record) {
        // Codes 2, 3 and 4 give actions 7, 8 and 9; codes 0 and 1, and those from 9 up, give 99,
        // which does nothing. This overwrites actions stored by set_button_config, but start and
        // the directions in entries 8 to 15 are not affected.
        for (int32_t k = 0; k < 8; ++k) {
            const uint8_t code = current_frame_record->button_assign[s][k];
            slot.map[k].action = static_cast<uint16_t>(code < 9 ? kAssignCodeActions[code] : PAD_MAP_NONE);
        }
    }

    // Copied before the record is cleared, because both edge sets below are worked out against
    // last frame's held set.
    const ActionSet previous = slot.input.held;
    slot.input.clear();
    // Applied even when the slot has no connected pad. It comes before the map, so an opposite
    // direction on the pad overrides it: forced up with down pressed leaves only down.
    if (slot.forced_action != ACTION_NONE) slot.input.held.set(slot.forced_action);

    if (valid_pad(slot.pad) && pad_connected(slot.pad)) {
        const uint32_t current = g_layer->adapter.pad[slot.pad].current;
        for (const PadMapEntry& entry : slot.map) {
            if (current & entry.mask) apply_map_action(slot.input.held, entry.action);
        }
        // Set outside the map, so neither a preset nor the host's assignment can move or remove
        // this action.
        if (current & PAD_BUTTON_0) slot.input.held.set(ACTION_PAD_BIT0);
    }
    // If 7 was held last frame and 7 and 8 are held now, pressed is 8 and released is empty. A pad
    // that disconnects leaves held without its actions, so they come out as released.
    slot.input.pressed = slot.input.held.without(previous);
    slot.input.released = previous.without(slot.input.held);
}

int32_t get_player_pad(int32_t slot) { return valid_slot(slot) ? g_layer->slots[slot].pad : -1; }

bool is_player_pad_connected(int32_t slot) { return valid_slot(slot) && pad_connected(g_layer->slots[slot].pad); }

void assign_pads_by_slot()
{
    g_layer->slots[0].pad = 0;
    g_layer->slots[1].pad = 1;
}

// The primary user's index serves directly as a pad index. Kind 0 or 1 puts that pad in slot 0 or
// 1 and empties the other slot, and another kind empties both. Without a primary user the kind is
// ignored and the fixed pairing returns.
void reset_pad_assignment(int32_t kind)
{
    const int32_t primary = get_primary_user();
    if (primary < 0) {
        assign_pads_by_slot();
    } else if (kind == 0) {
        g_layer->slots[0].pad = primary;
        g_layer->slots[1].pad = -1;
    } else if (kind == 1) {
        g_layer->slots[0].pad = -1;
        g_layer->slots[1].pad = primary;
    } else {
        g_layer->slots[0].pad = -1;
        g_layer->slots[1].pad = -1;
    }
    // Detaches the user from each pad that is not the primary's; with no primary user (-1) this
    // covers both pads.
    for (int32_t pad = 0; pad <= 1; ++pad) {
        if (pad != primary) platform_set_pad_user(pad, -1);
    }
}

// Lets a second player join: a slot without a pad takes a connected, non-primary pad that presses
// start or decide. With primary 0 in slot 0 and slot 1 empty, start on pad 1 puts pad 1 in slot 1.
// Occupied slots are left alone.
void update_pad_assignment()
{
    const int32_t primary = get_primary_user();
    if (primary < 0) {
        assign_pads_by_slot();
        return;
    }
    const uint32_t bits = start_or_decide_bits();
    for (PadSlot& slot : g_layer->slots) {
        if (slot.pad != -1) continue;
        for (int32_t pad = 0; pad <= 1; ++pad) {
            if (pad == primary || !pad_connected(pad)) continue;
            if (g_layer->adapter.pad[pad].pressed & bits) {
                slot.pad = pad;
                break;
            }
        }
    }
}

// Undoes a join by emptying the slots that hold another pad. update_pad_assignment may fill them
// again later.
void keep_primary_pads()
{
    const int32_t primary = get_primary_user();
    if (primary < 0) return;
    for (PadSlot& slot : g_layer->slots) {
        if (slot.pad != primary) slot.pad = -1;
    }
}

// Slots that hold the primary pad keep it; the others, empty ones included, get the given pad.
// Nothing happens without a primary user or when the given pad is the primary's own.
void reassign_primary_pad(int32_t pad)
{
    const int32_t primary = get_primary_user();
    if (primary < 0 || primary == pad) return;
    for (PadSlot& slot : g_layer->slots) {
        if (slot.pad != primary) slot.pad = pad;
    }
}

// Only the row is checked. An out-of-range slot is stored as it is, and pad_input_source then
// returns false for that row.
void set_player_pad_row(int32_t row, int32_t slot)
{
    if (valid_slot(row)) g_layer->rows[row] = slot;
}

int32_t get_player_pad_row(int32_t row) { return valid_slot(row) ? g_layer->rows[row] : -1; }

void reset_player_pad_rows()
{
    g_layer->rows[0] = 0;
    g_layer->rows[1] = 1;
}

// The reverse of the rows table. If both rows point to the same slot, row 0 is returned.
int32_t find_player_by_pad_row(int32_t slot)
{
    for (int32_t row = 0; row < kSlotCount; ++row) {
        if (g_layer->rows[row] == slot) return row;
    }
    return -1;
}

// Limits which slots the cursor and button questions listen to. pad_update_buttons does not read
// these flags, so a disabled slot still produces actions. Kinds other than 0 to 2 change nothing.
void set_pad_enable_mode(int32_t kind)
{
    switch (kind) {
    case 0:
        g_layer->enabled[0] = 1;
        g_layer->enabled[1] = 0;
        break;
    case 1:
        g_layer->enabled[0] = 0;
        g_layer->enabled[1] = 1;
        break;
    case 2:
        g_layer->enabled[0] = 1;
        g_layer->enabled[1] = 1;
        break;
    default:
        break;
    }
}

bool is_pad_enabled(int32_t slot) { return valid_slot(slot) && g_layer->enabled[slot] != 0; }

int32_t get_decide_pad()
{
    return get_pad_with_buttons(confirm_swapped() ? kCancelBit : kDecideBit, false);
}

int32_t get_cancel_pad()
{
    return get_pad_with_buttons(confirm_swapped() ? kDecideBit : kCancelBit, false);
}

// Both words come from the pad record: repeat suits stepping through a list, pressed suits a
// single confirmation.
int32_t get_pad_with_buttons(uint32_t pad_bits, bool use_repeat)
{
    if (use_repeat) return first_enabled_slot(pad_bits, [](const PadRecord& pad) { return pad.repeat; });
    return first_enabled_slot(pad_bits, [](const PadRecord& pad) { return pad.pressed; });
}

int32_t get_pad_with_held(uint32_t pad_bits)
{
    return first_enabled_slot(pad_bits, [](const PadRecord& pad) { return pad.current; });
}

// Looks at pads directly, ignoring slots and their enabled flags. Until there is a primary user
// either connected pad may answer, pad 0 first; after that only the primary's pad counts.
int32_t get_start_pad()
{
    // The alternative option replaces start and decide altogether; neither is accepted alongside
    // it.
    const uint32_t bits = module_option_alt_start_button() ? PAD_BUTTON_0 : start_or_decide_bits();
    const int32_t primary = get_primary_user();
    if (primary < 0) {
        for (int32_t pad = 0; pad <= 1; ++pad) {
            if (pad_connected(pad) && (g_layer->adapter.pad[pad].pressed & bits)) return pad;
        }
        return -1;
    }
    if (pad_connected(primary) && (g_layer->adapter.pad[primary].pressed & bits)) return primary;
    return -1;
}

// Follows the same primary rule as get_start_pad but asks only for a connection, not a button.
int32_t get_active_pad()
{
    const int32_t primary = get_primary_user();
    if (primary < 0) {
        for (int32_t pad = 0; pad <= 1; ++pad) {
            if (pad_connected(pad)) return pad;
        }
        return -1;
    }
    return pad_connected(primary) ? primary : -1;
}

bool menu_cursor_vertical(int32_t* cursor, int32_t maximum, bool wrap)
{
    return move_cursor(cursor, maximum, wrap, PAD_UP, PAD_DOWN);
}

bool menu_cursor_horizontal(int32_t* cursor, int32_t maximum, bool wrap)
{
    return move_cursor(cursor, maximum, wrap, PAD_LEFT, PAD_RIGHT);
}

void play_decide_sound() { play_sound_port(0, "button05_04"); }
void play_cancel_sound() { play_sound_port(0, "button06_05"); }
void play_cursor_sound() { play_sound("button02_09"); }

// Copies eight values, so the caller's array must have room for them; the preset is clamped first.
void get_button_preset(int32_t* actions, int32_t preset)
{
    std::memcpy(actions, kPresetActions[clamp_preset(preset)], sizeof(kPresetActions[0]));
}

// A null actions or vibration pointer leaves that part of the configuration unchanged. The actions
// come from the array, not from the preset table; the preset number is only stored for
// get_pad_config to report.
void set_button_config(int32_t s, int32_t preset, const int32_t* actions, const uint8_t* vibration)
{
    if (!valid_slot(s)) return;
    PadSlot& slot = g_layer->slots[s];
    if (actions) {
        for (int32_t k = 0; k < 8; ++k) {
            slot.map[k].action = static_cast<uint16_t>(actions[k]);
            slot.map[8 + k].action = kFixedEntries[k].action;
        }
        slot.preset = preset;
    }
    if (vibration) slot.vibration = *vibration;
}

// An invalid slot writes nothing, so the caller should set its variables beforehand. The actions
// are those now in the map, which may be the host's assignment and not the stored preset's.
void get_pad_config(int32_t s, int32_t* preset, int32_t* actions, uint8_t* vibration)
{
    if (!valid_slot(s)) return;
    const PadSlot& slot = g_layer->slots[s];
    *preset = slot.preset;
    for (int32_t k = 0; k < 8; ++k) actions[k] = slot.map[k].action;
    *vibration = slot.vibration;
}

const InputSourceRecord* get_pad_action_sets(int32_t slot)
{
    return valid_slot(slot) ? &g_layer->slots[slot].input : nullptr;
}

InputSourceRecord* pad_slot_input(int32_t slot) { return valid_slot(slot) ? &g_layer->slots[slot].input : nullptr; }

// Takes effect at the slot's next pad_update_buttons and stays held until it is cleared.
void set_pad_forced_action(int32_t slot, int32_t action)
{
    if (valid_slot(slot)) g_layer->slots[slot].forced_action = action;
}

void clear_pad_forced_action(int32_t slot) { set_pad_forced_action(slot, ACTION_NONE); }

void pad_default_flag(uint8_t* flag) { *flag = 1; }

bool pad_layer_available() { return true; }

uint32_t get_pad_spare_word(int32_t slot)
{
    if (!valid_slot(slot)) return 0;
    const PadRecord* pad = slot_pad(slot);
    return pad ? pad->spare : 0;
}

// Motor 0 or 1 drives that motor, 2 or more drives both, and a negative number drives none. The
// force flag bypasses only the slot's vibration setting.
void pad_rumble(int32_t s, float strength, int32_t duration, int32_t priority, int32_t motor, bool force)
{
    if (!valid_slot(s)) return;
    const PadSlot& slot = g_layer->slots[s];
    if (!force && !slot.vibration) return;
    if (motor == 0 || motor == 1) {
        pad_set_rumble(&g_layer->adapter, slot.pad, strength, duration, priority, motor);
    } else if (motor >= 2) {
        pad_set_rumble(&g_layer->adapter, slot.pad, strength, duration, priority, 0);
        pad_set_rumble(&g_layer->adapter, slot.pad, strength, duration, priority, 1);
    }
}

// Unlike in pad_rumble, a negative motor here means both motors. The records are reset whatever
// the vibration setting is.
void pad_stop_rumble(int32_t s, int32_t motor)
{
    if (!valid_slot(s) || !valid_pad(g_layer->slots[s].pad)) return;
    PadRecord& pad = g_layer->adapter.pad[g_layer->slots[s].pad];
    if (motor == 0 || motor == 1) {
        pad.rumble[motor] = PadRumbleMotor{};
    } else {
        pad.rumble[0] = PadRumbleMotor{};
        pad.rumble[1] = PadRumbleMotor{};
    }
}

// A negative mode ignores the player and keeps the stored settings. The other modes only change
// whether later unforced rumble is allowed and do not stop a motor already running.
void set_pad_vibration(int32_t player, int32_t mode)
{
    if (mode < 0) {
        // Stop: every motor of both pads.
        for (int32_t s = 0; s < kSlotCount; ++s) pad_stop_rumble(s, -1);
        return;
    }
    if (valid_slot(player)) g_layer->slots[player].vibration = mode != 0 ? 1 : 0;
}
