// The character select.
#include "arcade/src/select/sel_chara.h"

#include <cstring>
#include <string>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/customize_card.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/sel_common.h"
#include "cs/data_select/data_select_task.h"
#include "cs/data_selector.h"
#include "cs/menu/cs_menu.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/input.h"
#include "port/mode.h"
#include "port/module_entry.h"
#include "port/platform_system.h"
#include "port/port_stubs.h"
#include "port/random_stream.h"

namespace {

constexpr uint32_t kSpriteSet = 324;
constexpr uint32_t kLayoutSet = 274;
// One past the highest grid value, 20, so it matches no cell and find_chara_cell returns null for
// it.
constexpr int32_t kNone = 21;
constexpr int32_t kRandom = 19;
constexpr int32_t kBoss = 20;
constexpr int32_t kSelectFrames = 1200;
constexpr int32_t kCancelText = 1008;

// Column, row and value come first, then the wide and the normal scene as in scene_c. The 7 by 3
// cells hold characters 0 to 18 once each, then the boss at the left end and random at the right
// end of the bottom row, both without an icon layer. ctrl passes the count 21 by hand, so it must
// follow a change here.
constexpr SelGridEntry kCharaGrid[21] = {
    {0, 0, 18, 332, 331, "chara_icon_gul_c"}, {1, 0, 0, 332, 331, "chara_icon_tor_c"},
    {2, 0, 5, 332, 331, "chara_icon_lik_c"},  {3, 0, 2, 332, 331, "chara_icon_hov_c"},
    {4, 0, 9, 332, 331, "chara_icon_bre_c"},  {5, 0, 4, 332, 331, "chara_icon_qil_c"},
    {6, 0, 17, 332, 331, "chara_icon_bnr_c"}, {0, 1, 15, 332, 331, "chara_icon_suv_c"},
    {1, 1, 7, 332, 331, "chara_icon_ris_c"},  {2, 1, 1, 332, 331, "chara_icon_nek_c"},
    {3, 1, 6, 332, 331, "chara_icon_pem_c"},  {4, 1, 3, 332, 331, "chara_icon_ogu_c"},
    {5, 1, 8, 332, 331, "chara_icon_cim_c"},  {6, 1, 16, 332, 331, "chara_icon_rok_c"},
    {1, 2, 10, 332, 331, "chara_icon_ynn_c"}, {2, 2, 11, 332, 331, "chara_icon_wek_c"},
    {3, 2, 12, 332, 331, "chara_icon_ilr_c"}, {4, 2, 13, 332, 331, "chara_icon_fnc_c"},
    {5, 2, 14, 332, 331, "chara_icon_zed_c"}, {0, 2, kBoss, 332, 331, nullptr},
    {6, 2, kRandom, 332, 331, nullptr},
};

// Kept outside the task so that get_sel_costume_choice can hand out a side's choice whether or not
// the task is alive. ctrl resets both entries when it builds the screen.
SelCostumeChoice g_choice[2];

int32_t scene_c() { return sel_wide_screen() ? 332 : 331; }
int32_t scene_graph() { return sel_wide_screen() ? 330 : 329; }

void play(int32_t slot, const char* layer, int32_t priority, uint32_t flags, const char* start = nullptr,
          const char* end = nullptr)
{
    if (TaskSelCommon* common = get_sel_common())
        common->play_layer(slot, scene_c(), layer, nullptr, priority, flags, start, end);
}

void stop(int32_t slot)
{
    if (TaskSelCommon* common = get_sel_common()) common->stop_layer(slot);
}

// A missing common task counts as done, so the closing step in ctrl cannot wait forever on a layer
// that nobody plays.
bool done(int32_t slot)
{
    const TaskSelCommon* common = get_sel_common();
    return !common || common->layer_done(slot);
}

bool online_signed_in()
{
    const ModeState* mode = get_mode_state();
    return mode && mode->mode == MODE_ONLINE && is_user_signed_in(get_primary_user());
}

// The home console's first variant: no cancel question, the select time counts down.
bool home_first_variant() { return module_option_home_console() && !module_option_direct_start(); }

void reset_choice(int32_t side)
{
    g_choice[side] = SelCostumeChoice{};
    g_choice[side].side = side;
}

}  // namespace

SelCostumeChoice* get_sel_costume_choice(int32_t side) { return side == 0 || side == 1 ? &g_choice[side] : nullptr; }

// Null for a value that has no cell, such as kNone; preset_side then refuses and decide_on falls
// back to character 0.
const SelGridEntry* find_chara_cell(int32_t chara)
{
    for (const SelGridEntry& e : kCharaGrid)
        if (e.value == chara) return &e;
    return nullptr;
}

bool TaskSelChara::activate_side(int32_t side)
{
    if ((side != 0 && side != 1) || cursor.is_active(side)) return false;
    // Side 0 starts on character 18 in the top left cell, side 1 on character 17 in the top right
    // one. Both are in the grid, so the cell needs no null test.
    const SelGridEntry* cell = find_chara_cell(side == 0 ? 18 : 17);
    cursor.activate(side, cell->x, cell->y);
    // A joining side gives both players the full select time again.
    if (TaskSelCommon* common = get_sel_common()) common->set_time(kSelectFrames);
    return true;
}

bool TaskSelChara::preset_side(int32_t side, int32_t chara, int32_t colour)
{
    if ((side != 0 && side != 1) || cursor.is_decided(side)) return false;
    const SelGridEntry* cell = find_chara_cell(chara);
    if (!cell) return false;
    // Places the cursor without deciding, unlike decide_on, which passes true.
    cursor.place(side, cell->x, cell->y, false);
    SelCostumeChoice& c = g_choice[side];
    c.chara = chara;
    c.costume_main = 0;
    c.costume_sub = 1;
    // Colour 1 takes the sub costume; another value takes the main one.
    c.use_sub = colour == 1 ? 1 : 0;
    c.fixed = 1;
    return true;
}

void TaskSelChara::mark_partner(int32_t side) { cursor.mark_partner(side); }

bool TaskSelChara::cancel_confirmed() { return is_task_alive(this) && caution.get_answer() == 0; }

bool TaskSelChara::in_submenu(int32_t side)
{
    if ((side != 0 && side != 1) || !is_task_alive(this)) return false;
    if (sides[side].in_data_selector) return true;
    // A side without a pad row has a negative number here and cannot have an option menu open.
    const int32_t pad = get_player_pad_row(side);
    return pad >= 0 && option_menu_is_open(pad);
}

bool TaskSelChara::init()
{
    spr_load_set(kSpriteSet);
    aet_load_set(kLayoutSet);
    state = 0;
    // Drawn once per run of the task and not per visit to the random cell, so leaving the cell and
    // coming back gives the same character.
    for (SideBlock& s : sides) s.random_pick = int32_t(random_range(0, 18, 0));
    for (SideBlock& s : sides) s.in_data_selector = 0;
    caution.setup();
    set_customize_card_source(0);
    return true;
}

// Turns the random cell into the side's drawn character, so callers get a playable number and not
// 19. Code that must still tell the random cell apart asks on_random_cell.
int32_t TaskSelChara::value_under_cursor(int32_t side) const
{
    const int32_t value = cursor.get_value(side);
    if (value == kRandom) return sides[side].random_pick;
    return value < 0 ? kNone : value;
}

bool TaskSelChara::on_random_cell(int32_t side) const
{
    // Once the side is fixed the cell no longer counts as random, which is what reveals the drawn
    // character on screen.
    return cursor.get_value(side) == kRandom && !sides[side].fixed;
}

// Chooses the big picture's layer and its marker pair, then restarts the layer when one of them
// differs from what the side block remembers.
void TaskSelChara::update_graphic(int32_t side)
{
    SideBlock& s = sides[side];
    const bool both = cursor.is_active(0) && cursor.is_active(1);
    const char* layer = both ? (side == 0 ? "cha_graph_l_1p" : "cha_graph_l_2p")
                             : (side == 0 ? "cha_graph_l_normal_1p" : "cha_graph_l_normal_2p");
    const char* start = nullptr;
    const char* end = nullptr;
    // Static because the side block keeps the pointer for later comparisons. One row per character
    // lets both sides hold different markers at once; kNone would be row 21, past the end, and is
    // kept out by the test below.
    static char ends[21][16];
    if (on_random_cell(side)) {
        start = "rnd";
        end = "rnd_end";
    } else if (const char* code = s.chara == kNone ? nullptr : sel_chara_code(s.chara)) {
        std::snprintf(ends[s.chara], sizeof ends[s.chara], "%s_end", code);
        start = code;
        end = ends[s.chara];
    }
    // A side that joins or leaves changes the layout of both pictures, so it forces a restart on
    // both sides.
    const bool active_changed = sides[0].cursor_active != sides[0].cursor_active_last ||
                                sides[1].cursor_active != sides[1].cursor_active_last;
    const auto same = [](const char* a, const char* b) { return a == b || (a && b && std::strcmp(a, b) == 0); };
    if (!active_changed && same(layer, s.graph_layer) && same(start, s.graph_start) && same(end, s.graph_end)) return;
    const bool end_same = same(end, s.graph_end);
    s.graph_layer = layer;
    // When the picture already ends on the same marker, the new layer starts at that marker. If
    // side 1 joins while side 0 shows a character, side 0 moves to its two-player layer without
    // the entrance running again.
    s.graph_start = end_same ? end : start;
    s.graph_end = end;
    TaskSelCommon* common = get_sel_common();
    if (!common) return;
    common->stop_layer(19 + side);
    if (layer && s.graph_start && s.graph_end)
        common->play_layer(19 + side, scene_graph(), layer, nullptr, 5, kSelHold, s.graph_start, s.graph_end);
}

void TaskSelChara::show(int32_t side, int32_t shown)
{
    if (TaskSelCommon* common = get_sel_common()) common->set_shown_chara(side, shown);
    update_graphic(side);
}

void TaskSelChara::refresh_side(int32_t side)
{
    if (side != 0 && side != 1) return;
    const int32_t chara = value_under_cursor(side);
    // Constant indices: GCC 12 takes the split-off part of this function for an access out of
    // bounds otherwise.
    (side == 0 ? sides[0] : sides[1]).chara = chara;
    // The side block stores the real character even on the random cell; the screen is told
    // kRandom, so the draw stays hidden until the choice is made.
    show(side, on_random_cell(side) ? kRandom : chara);
}

void TaskSelChara::decide_on(int32_t side, int32_t chara)
{
    // A decided cursor is not moved, so a pick confirmed on the random cell leaves the cursor
    // there.
    if (cursor.is_decided(side)) return;
    const SelGridEntry* cell = find_chara_cell(chara);
    if (!cell) cell = find_chara_cell(0);
    cursor.place(side, cell->x, cell->y, true);
}

// Settles a side without its cursor input, for auto play and for a chosen customize card. It
// writes the shared choice and the side block together, since the later steps read both.
void TaskSelChara::fix_side(int32_t side, int32_t chara, int32_t costume_main, int32_t costume_sub)
{
    if (side != 0 && side != 1) return;
    SelCostumeChoice& c = g_choice[side];
    c.costume_main = costume_main;
    c.costume_sub = costume_sub;
    c.chara = chara;
    c.fixed = 1;
    sides[side].chara = chara;
    // Has to come before show, which asks on_random_cell and would keep drawing the random picture
    // for a side that is not fixed yet.
    sides[side].fixed = 1;
    show(side, chara);
    decide_on(side, chara);
}

void TaskSelChara::apply_customize_card(int32_t side)
{
    if (side != 0 && side != 1) return;
    const customize::Card* card = get_customize_card(data_selector_choice(side));
    const int32_t chara = value_under_cursor(side);
    if (!card) return;
    const uint8_t kind = card->costume;
    // The card brings one costume, so main and sub get the same value and the colour switch makes
    // no difference.
    fix_side(side, chara, kind, kind);
    // A side without a card data record keeps its record; the choice stands all the same.
    if (uint8_t* record = card_get_record(side, true)) {
        std::memset(record + 0x210, 0xFF, 186);
        record[0xDE] = uint8_t(chara);
        record[0xE9] = kind;
        // The byte after the costume gets the other of the pair 0 and 1: kind 1 stores 0, and
        // another kind stores 1.
        record[0xEA] = kind == 1 ? 0 : 1;
        for (int32_t i = 0; i < 24; ++i) {
            const uint16_t value = uint16_t(card->items[i]);
            // Two tables of 24 two-byte values lie back to back: the card's items from 0x160 to
            // 0x18F, then the costume's default items from 0x190 to 0x1BF. memcpy writes them
            // without asking for an aligned address.
            std::memcpy(record + 0x160 + 2 * i, &value, 2);
        }
        const int32_t* defaults = item_table(chara, kind);
        for (int32_t i = 0; i < 24; ++i) {
            // A costume without an item table gets zeros, so no defaults of an earlier costume
            // remain.
            const uint16_t value = defaults ? uint16_t(defaults[i]) : 0;
            std::memcpy(record + 0x190 + 2 * i, &value, 2);
        }
    }
    icrw_set_card_loaded(side, 1);
    reset_data_selector_decided(side);
    g_choice[side].use_sub = 0;
}

// One step of one active side. The order gives the right of way: auto play, the cancel question,
// the data selector, the option menu, the opening buttons, and last the cursor. An earlier stage
// returns, so the cursor gets no input while a menu has the pad.
void TaskSelChara::side_step(int32_t side)
{
    if (side != 0 && side != 1) return;
    SideBlock& s = sides[side];
    SelCostumeChoice& c = g_choice[side];
    if (is_auto_mode()) {
        fix_side(side, auto_select_chara(side), auto_select_value(side), auto_select_value(side));
        return;
    }
    if (is_task_registered(&caution)) {
        // The picture is still kept up to date behind the question, but nothing can be chosen.
        refresh_side(side);
        return;
    }
    bool skip_pads = false;
    if (s.in_data_selector) {
        refresh_side(side);
        const int32_t result = data_selector_result(side);
        // Result 0 means the selector is still open; disp uses the entry flag to pick its guide
        // text.
        if (result == 0) {
            s.data_has_entries = data_selector_on_card(side) ? 1 : 0;
            return;
        }
        s.in_data_selector = 0;
        if (result == 2 && data_selector_choice(side) >= 0) {
            apply_customize_card(side);
            return;
        }
        // The selector closed without a card. Buttons are ignored for the rest of this step, so
        // the press that closed it cannot open a menu straight away.
        skip_pads = true;
    }
    const int32_t pad = get_player_pad_row(side);
    // In mode 8 side 1 opens no menus of its own.
    if (!skip_pads && !(side == 1 && get_play_mode() == 8) && pad >= 0) {
        if (option_menu_is_open(pad)) {
            refresh_side(side);
            return;
        }
        const int32_t chara = value_under_cursor(side);
        const int32_t pressed_customize = get_pad_with_buttons(0x1, false);
        const int32_t pressed_edit = get_pad_with_buttons(0x8, false);
        // The limit 18 shuts out the boss (20) and an empty cell (21). The random cell passes,
        // because its value has already become the drawn character.
        if (pressed_customize == pad && chara <= 18) {
            set_customize_card_source(side == 0 ? 1 : 2);  // the developer card dumps
            open_data_selector(side, chara, pad);
            s.in_data_selector = 1;
            return;
        }
        if (pressed_edit == pad && chara <= 18) {
            set_customize_card_source(0);
            open_data_selector(side, chara, pad);
            s.in_data_selector = 1;
            play_decide_sound();
            return;
        }
        if (!module_option_home_console() && get_pad_with_buttons(0x100, false) == pad) {
            open_option_menu(pad, 2, 1);
            play_decide_sound();
            return;
        }
    }
    // The first five steps that get here only count up, with the cursor input still off; the sixth
    // is the first that can move or decide. ctrl sets the count back when it builds the screen.
    if (s.warmup < 5) {
        ++s.warmup;
        return;
    }
    // The choice stands, so the cursor gets no input; the side just keeps its picture until the
    // other side is ready.
    if (cursor.is_fixed(side) || s.fixed) {
        c.fixed = 1;
        s.chara = value_under_cursor(side);
        show(side, s.chara);
        return;
    }
    c.fixed = 0;
    // select_state switches the input off at the start of a step, and this is the one place that
    // switches it on again. A side that returned earlier therefore stays still.
    cursor.set_input_enabled(side, true);
    if (cursor.is_decided(side)) c.fixed = 1;
    s.chara = value_under_cursor(side);
    c.chara = s.chara;
    const TaskSelCommon* common = get_sel_common();
    // Running out of time decides for the player, with the character under the cursor. On the
    // random cell that is the drawn character, and decide_on moves the cursor to that character's
    // own cell. A missing common task is handled like an expired time.
    if (cursor.is_decided(side) || !common || common->get_time() == 0) {
        s.fixed = 1;
        decide_on(side, s.chara);
    }
    // s.fixed may have been set just above, so a random pick shows its character in the same step.
    show(side, on_random_cell(side) ? kRandom : s.chara);
}

void TaskSelChara::update_plate(int32_t side)
{
    SelCostumeChoice& c = g_choice[side];
    // A guest's costumes are worked out anew in each call, so letting go of the developer keys
    // brings back 0 and 1. Other players keep the costumes they came with.
    if (icrw_is_guest(side)) {
        // The developer keys pick other costumes: action 11 on the side's own input, or player
        // 0's actions 27 or 52 (side 0), 28 or 58 (side 1); then player 0's action 40, 42 or 45.
        const InputState* own = get_input(side);
        const InputState* first = get_input(0);
        const bool developer = input_held(own, 11) ||
                               (side == 0 ? input_held(first, 27) || input_held(first, 52)
                                          : input_held(first, 28) || input_held(first, 58));
        c.costume_main = 0;
        c.costume_sub = 1;
        if (developer) {
            if (input_held(first, 40)) {
                c.costume_main = 4;
                c.costume_sub = 3;
            } else if (input_held(first, 42)) {
                c.costume_main = 5;
                c.costume_sub = 1;
            } else if (input_held(first, 45)) {
                c.costume_main = 0;
                c.costume_sub = 5;
            } else {
                c.costume_main = 2;
                c.costume_sub = 3;
            }
        }
    }
    // The labels of the main and the sub colour (the debug costume pictures while the debug
    // costume task runs).
    const bool debug_costume = is_task_alive(get_debug_costume_task());
    const int32_t main_label = debug_costume ? kDebugCostumeMain : item_text_id(0, 0);
    const int32_t sub_label = debug_costume ? kDebugCostumeSub : item_text_id(1, 1);
    // A new label has to be drawn even when the colour stays, so the state goes to the resting
    // marker of the current colour and no move is played.
    if (main_label != c.label_main || sub_label != c.label_sub) {
        c.label_main = main_label;
        c.label_sub = sub_label;
        c.anim = c.use_sub == 1 ? 1 : 0;
        c.dirty = 1;
    }
    const int32_t pad = get_player_pad_row(side);
    // anim 0 and 1 rest on main and sub, 2 moves from main to sub and 3 moves back. A fixed side
    // is brought to the resting state, so a side fixed during move 2 ends on 1.
    if (c.fixed) {
        if (c.use_sub == 0 && c.anim != 0) {
            c.anim = 0;
            c.dirty = 1;
        } else if (c.use_sub == 1 && c.anim != 1) {
            c.anim = 1;
            c.dirty = 1;
        }
    } else if (!sides[side].in_data_selector && !(pad >= 0 && option_menu_is_open(pad))) {
        // The sub colour lasts as long as the button is held. The comparison with use_sub makes
        // this act on the change alone, so a held button does not restart the move.
        const int32_t action = module_option_alt_start_button() ? 16 : 2;
        const bool held = input_held(get_input(side), action);
        if (held && c.use_sub == 0) {
            c.use_sub = 1;
            c.anim = 2;
            c.dirty = 1;
        } else if (!held && c.use_sub == 1) {
            c.use_sub = 0;
            c.anim = 3;
            c.dirty = 1;
        }
    }
    // Without this the layer would be set anew in each step and the move would not get past its
    // start.
    if (!c.dirty) return;
    static const char* const kMarkers[4][2] = {{"main", "main"}, {"sub", "sub"}, {"main", "sub"}, {"sub", "main"}};
    AetObjParam request;
    request.scene_id = scene_c();
    request.layer_name = side == 0 ? "col_1p_iconmove" : "col_2p_iconmove";
    request.priority = 9;
    request.flags = kSelHold;
    if (c.anim >= 0 && c.anim < 4) {
        request.start_marker = kMarkers[c.anim][0];
        request.end_marker = kMarkers[c.anim][1];
    }
    // A colour without a label picture leaves its layer empty.
    if (c.label_main != kNoItemText)
        request.sprite_by_name[side == 0 ? "col_txt_main_1p_pt_c" : "col_txt_main_2p_pt_c"] = c.label_main;
    if (c.label_sub != kNoItemText)
        request.sprite_by_name[side == 0 ? "col_txt_sub_1p_pt_c" : "col_txt_sub_2p_pt_c"] = c.label_sub;
    if (TaskSelCommon* common = get_sel_common()) common->set_side_layer(side, 4, &request);
    c.dirty = 0;
}

void TaskSelChara::select_state()
{
    // Input is off by default in a step; side_step turns it on for a side that may move.
    cursor.set_input_enabled(0, false);
    cursor.set_input_enabled(1, false);
    // The background light loops once its opening has ended; the screen goes on meanwhile.
    if (const TaskSelCommon* common = get_sel_common(); common && common->layer_ended(7))
        play(7, "bg_light", 1, kSelLoop);
    // With the question open, or in the variant that has none, no new question is started. Being
    // signed in online takes an open one away.
    if (is_task_registered(&caution) || home_first_variant()) {
        if (online_signed_in()) kill_task(&caution);
    } else if (caution.get_answer() == 0) {
        return;  // the sequencer cancels
    } else if (!in_submenu(0) && !in_submenu(1) && !online_signed_in() && !module_option_direct_start()) {
        const int32_t pad = get_cancel_pad();
        if (pad >= 0) {
            caution.setup();
            caution.text = string_array_get(kCancelText);
            caution.set_yes_no(1);
            caution.pads = pad;
            start_task(&caution, "CANCEL_CAUTION");
        }
    }
    for (int32_t side = 0; side < 2; ++side)
        if (cursor.is_active(side)) side_step(side);
    TaskSelCommon* common = get_sel_common();
    // Where the time is shown it stands still while either side is in a submenu, so browsing cards
    // does not use it up.
    if (common && (online_signed_in() || home_first_variant())) {
        common->time_shown = 1;
        common->time_hold = in_submenu(0) || in_submenu(1) ? 1 : 0;
    }
    // An inactive side does not hold up the other one. "any" is needed because "all" is also true
    // when nobody is active, and an empty screen would close at once.
    const bool any = cursor.is_active(0) || cursor.is_active(1);
    const bool all = (!cursor.is_active(0) || cursor.is_decided(0)) && (!cursor.is_active(1) || cursor.is_decided(1));
    if (any && all) {
        // The host is told side 0's pick as the game takes it from this screen: the game's own
        // record takes it only after the selection is complete, so when the select time made
        // the cursor decide in this step the record still holds the previous value.
        if (module_option_home_console()) report_chara_to_host(uint8_t(sides[0].chara));
        if (common) common->set_time(0);
        // Returning here skips the plate update; state 3 then takes the plates away.
        state = 3;
        if (get_play_mode() == 3 && get_pad_with_held(0x200) == 0) set_play_mode_continue();
        return;
    }
    if (is_task_registered(&caution) && (!module_option_home_console() || module_option_direct_start())) return;
    for (int32_t side = 0; side < 2; ++side)
        if (cursor.is_active(side)) update_plate(side);
}

bool TaskSelChara::ctrl()
{
    // Compares with the activity of the step before. The last value is kept per side because
    // update_graphic uses it later in the same step.
    bool changed = false;
    for (int32_t side = 0; side < 2; ++side) {
        sides[side].cursor_active_last = sides[side].cursor_active;
        sides[side].cursor_active = cursor.is_active(side) ? 1 : 0;
        changed |= sides[side].cursor_active != sides[side].cursor_active_last;
    }
    // A side that joins or leaves outside the running selection sends the setup back to its start.
    // During state 2 the screen goes on, so the other side does not lose its choice.
    if (changed && state != 2) state = 0;
    const bool boss = boss_chara_selectable();
    switch (state) {
    case 0:
        // Layers and cells need both sets, so nothing is played until the two loads have ended.
        if (spr_is_set_loading(kSpriteSet) || aet_is_set_loading(kLayoutSet)) break;
        play(7, "bg_light_in", 1, kSelHold);
        play(15, "deco_tit_chara_in", 9, kSelHold);
        play(16, boss ? "chara_icon_base_in_vxl" : "chara_icon_base_in", 11, kSelHold);
        play(17, boss ? "chara_icon_name_in_vxl" : "chara_icon_name_in", 15, kSelHold);
        // The setup can run more than once, and by then the cursor task may be registered already.
        if (!is_task_registered(&cursor)) start_task(&cursor, "SEL_CURSOR");
        cursor.build_cells(kCharaGrid, 21);
        // The grid is built whole and the boss cell is then switched off, so the layout is the
        // same in both cases.
        if (!boss) cursor.disable_value(kBoss);
        for (SideBlock& s : sides) {
            s.fixed = 0;
            s.warmup = 0;
            s.graph_layer = s.graph_start = s.graph_end = nullptr;
        }
        reset_choice(0);
        reset_choice(1);
        state = 1;
        break;
    case 1:
        // The cursor task was only just started; the selection waits until it really runs.
        if (!is_task_running(&cursor)) break;
        cursor.set_input_enabled(0, false);
        cursor.set_input_enabled(1, false);
        state = 2;
        break;
    case 2: select_state(); break;
    case 3:
        // The cursor may still be finishing its own animation after the decision, and killing it
        // earlier would cut that off.
        if (cursor.is_settling()) break;
        kill_task(&cursor);
        for (int32_t side = 0; side < 2; ++side)
            if (icrw_info_base_shown(side)) icrw_info_base_close(side);
        play(7, "bg_light_change", 1, kSelHold);
        play(15, "deco_tit_chara_out_stage_in", 9, kSelHold, "cha_out_start", "cha_out_end");
        play(16, boss ? "chara_end_vxl" : "chara_end", 11, kSelHold);
        play(17, boss ? "chara_icon_name_out_vxl" : "chara_icon_name_out", 15, kSelHold);
        if (TaskSelCommon* common = get_sel_common()) {
            common->stop_side_layer(0, 4);
            common->stop_side_layer(1, 4);
        }
        state = 4;
        break;
    case 4: {
        TaskSelCommon* common = get_sel_common();
        // The big pictures stay until the names have played 40 frames of their exit, then both go
        // together.
        if (common && common->layer_frame(17) >= 40.0f) {
            stop(19);
            stop(20);
        }
        // Waits while a card window is alive and its base is still closing; the layers are not
        // even asked before that.
        for (int32_t side = 0; side < 2; ++side)
            if (icrw_info_alive(side) && !icrw_info_base_not_closing(side)) return false;
        // The background light in slot 7 is not waited for, and dest does not stop it either.
        if (done(15) && done(16) && done(17)) return true;
        break;
    }
    default: break;
    }
    return false;
}

// Draws the button guide, during the selection only. The text depends on who plays and on which
// menu is open, and its place comes from anchors in two layouts.
void TaskSelChara::disp()
{
    if (state != 2 || is_task_registered(&caution) || module_option_home_console()) return;
    // Anchors: the title's guide edges at the title's frame, the guide window's at "neu_s".
    const TaskSelCommon* common = get_sel_common();
    AetLayoutMap title, window;
    // Read at the title layer's current frame, so the guide moves along with the title while that
    // slides in.
    aet_get_layout(&title, 332, "deco_tit_chara_in", 0, 9, nullptr, common ? common->layer_frame(15) : 0.0f);
    aet_get_layout(&window, 672, "sousa_win", 0, 9, "neu_s", -1.0f);
    const LayerStatus* title_lt = aet_layout_find(title, "p_sousa_win_01_lt");
    const LayerStatus* title_rb = aet_layout_find(title, "p_sousa_win_02_rb");
    const LayerStatus* window_lt = aet_layout_find(window, "p_sousa_win_01_lt");
    const LayerStatus* window_rb = aet_layout_find(window, "p_sousa_win_02_rb");
    if (!title_lt || !title_rb || !window_lt || !window_rb) return;
    const float y = title_lt->position[1];
    // A string missing from the table becomes empty text, since std::string must not be built from
    // a null pointer.
    const auto text_of = [](int32_t id) { return std::string(string_array_get(id) ? string_array_get(id) : ""); };

    const bool active[2] = {cursor.is_active(0), cursor.is_active(1)};
    std::string text;
    if ((active[0] && get_player_pad_row(0) >= 0) || (active[1] && get_player_pad_row(1) >= 0))
        text = "\xEE\x80\x83:" + text_of(418) + "/";
    text += text_of(838) + ":" + text_of(754);
    float x = 0.0f;
    uint32_t flags = 0;
    // With one player the guide hangs on an edge of the guide window: side 1 takes the "lt"
    // anchor, side 0 the "rb" one.
    if (active[0] != active[1]) {
        const int32_t side = active[1] ? 1 : 0;
        flags = side == 1 ? 1 : 2;
        x = side == 1 ? window_lt->position[0] : window_rb->position[0];
        // An open selector replaces the whole text, chosen by whether the card has entries.
        if (sides[side].in_data_selector) {
            text = text_of(sides[side].data_has_entries ? 3 : 6);
        } else if (option_menu_is_open(0)) {
            // Once the option menu has a result it is on its way out, and no guide is drawn.
            if (option_result(0)) return;
            text = text_of(0);
        } else {
            text += "/";
            if (!online_signed_in()) text += text_of(6) + "/";
            text += text_of(0);
        }
    } else if (active[0]) {
        flags = 4;
        // With two players the guide sits halfway between the title's anchors: 100 and 500 would
        // give 300.
        x = (title_lt->position[0] + title_rb->position[0]) * 0.5f;
        // Only mode 8 shows submenu guides while both sides are active. The others keep the
        // general text built above.
        if (get_play_mode() == 8) {
            if (get_player_pad_row(1) >= 0) text = text_of(3);
            if (sides[0].in_data_selector) {
                text = text_of(sides[0].data_has_entries ? 3 : 6);
            } else if (option_menu_is_open(0)) {
                if (option_result(0)) return;
                text = text_of(0);
                // The text follows the player who holds pad row 0, to the same edges as with a
                // single player.
                const bool slot1 = find_player_by_pad_row(0) == 1;
                flags = slot1 ? 1 : 2;
                x = slot1 ? window_lt->position[0] : window_rb->position[0];
            }
        }
    } else {
        return;
    }
    CsTextPrinter printer(13, kCsColorNormal);
    printer.print_at(x, y, flags, text.c_str());
}

bool TaskSelChara::dest()
{
    // The cursor goes first and the layers are stopped next, since both draw from the sets that
    // are unloaded below.
    kill_task(&cursor);
    if (TaskSelCommon* common = get_sel_common()) {
        common->stop_side_layer(0, 4);
        common->stop_side_layer(1, 4);
    }
    for (int32_t slot : {19, 20, 17, 16, 15}) stop(slot);
    // Objects made from the layout set are freed before the set itself, which they still refer to.
    aet_free_set_objects(kLayoutSet);
    aet_unload_set(kLayoutSet);
    spr_unload_set(kSpriteSet);
    state = 0;
    set_customize_card_source(0);
    return true;
}
