// The select screens' shared layer "SEL_COMMON".
#include "arcade/src/select/sel_common.h"

#include <cstdio>
#include <cstring>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/select/select_systems.h"
#include "port/module_entry.h"
#include "port/platform_system.h"
#include "port/static_objects.h"

namespace {

// Keeps the 2D layout objects of the select screens in numbered slots, 25 shared and 11 per side,
// each holding an object id or 0. The play methods free a slot's old object before making the new
// one, so a caller can replace a layer without stopping it first. ctrl() refreshes both sides'
// plates, steps the state from intro through loop to closing layers, and then draws the time. The
// digits take their places from a layout read at the frame of slot 0, so slot 0 has to carry the
// main layer in every state. disp2() takes one frame off the time per call.
StaticObject<TaskSelCommon> g_common;

// Indexed by character id. The codes are also marker names in the name and style layers, so a
// change here has to match the markers in the layouts.
constexpr const char* kCharaCodes[21] = {"tor", "nek", "hov", "ogu", "qil", "lik", "pem", "ris", "cim", "bre", "ynn",
                                         "wek", "ilr", "fnc", "zed", "suv", "rok", "bnr", "gul", "rnd", "vxl"};
constexpr const char* kDigitStart[11] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
// Index 10 serves the hurry layer alone, which is given whole seconds from 0 to 10; the digit
// layers pass 0 to 9.
constexpr const char* kDigitEnd[11] = {"0_end", "1_end", "2_end", "3_end", "4_end", "5_end",
                                       "6_end", "7_end", "8_end", "9_end", "10_end"};

int32_t scene_s() { return sel_wide_screen() ? 365 : 362; }
int32_t scene_t() { return sel_wide_screen() ? 332 : 331; }

}  // namespace

uint32_t sel_create_object(int32_t scene, const char* layer, const float* position, int32_t position_mode,
                           int32_t priority, uint32_t flags, const char* start_marker, const char* end_marker)
{
    AetObjParam request;
    request.scene_id = scene;
    request.layer_name = layer;
    request.priority = priority;
    request.flags = flags;
    request.start_marker = start_marker;
    request.end_marker = end_marker;
    // Without a position the request keeps its default mode and coordinates, and position_mode is
    // ignored.
    if (position) {
        request.position_mode = position_mode;
        request.position[0] = position[0];
        request.position[1] = position[1];
        request.position[2] = position[2];
    }
    return aet_create_object(request);
}

namespace {

// Accepts null, so the result of a slot lookup that failed its range check can be passed straight
// in. Clearing the id makes a second call on the same slot do nothing.
void free_id(uint32_t* id)
{
    if (id && *id) aet_free_object(*id);
    if (id) *id = 0;
}

// A slot number out of range counts as done, so a wait on it cannot hang.
bool done(const uint32_t* id) { return !id || aet_object_wait_over(*id); }

}  // namespace

bool sel_wide_screen()
{
    const ScreenMode* mode = get_screen_mode();
    return mode && mode->wide;
}

bool sel_time_counts_down() { return module_option_home_console() && !module_option_direct_start(); }

const char* sel_chara_code(int32_t chara) { return chara >= 0 && chara < 21 ? kCharaCodes[chara] : nullptr; }

TaskSelCommon::TaskSelCommon() { reset(); }

// The ids are only zeroed here, not freed; releasing the objects is the work of dest().
void TaskSelCommon::reset()
{
    state = 0;
    std::memset(slots, 0, sizeof slots);
    std::memset(side_slots, 0, sizeof side_slots);
    time = shown_seconds = shown_hundredths = 0;
    two_players = two_players_last = 0;
    for (auto& side : shown_chara) side[0] = side[1] = 21;
    // Without the countdown presentation the time starts held and hidden, which makes
    // time_digits() give 99 and 99 and keeps disp2() from counting until time_hold is cleared.
    const bool counts = sel_time_counts_down();
    time_hold = counts ? 0 : 1;
    time_shown = counts ? 1 : 0;
}

bool TaskSelCommon::init()
{
    reset();
    return true;
}

uint32_t* TaskSelCommon::slot_of(int32_t slot)
{
    return slot >= 0 && slot < kSelCommonSlots ? &slots[slot] : nullptr;
}

uint32_t* TaskSelCommon::side_slot_of(int32_t side, int32_t slot)
{
    return (side == 0 || side == 1) && slot >= 0 && slot < kSelSideSlots ? &side_slots[side][slot] : nullptr;
}

void TaskSelCommon::play_layer(int32_t slot, int32_t scene, const char* layer, const float* position,
                               int32_t priority, uint32_t flags, const char* start_marker, const char* end_marker)
{
    uint32_t* id = slot_of(slot);
    if (!id) return;
    free_id(id);
    *id = sel_create_object(scene, layer, position, 9, priority, flags, start_marker, end_marker);
}

void TaskSelCommon::stop_layer(int32_t slot) { free_id(slot_of(slot)); }

bool TaskSelCommon::layer_done(int32_t slot) const
{
    return done(const_cast<TaskSelCommon*>(this)->slot_of(slot));
}

bool TaskSelCommon::layer_ended(int32_t slot) const
{
    const uint32_t* id = const_cast<TaskSelCommon*>(this)->slot_of(slot);
    return !id || *id == 0 || aet_get_object_end(*id);
}

float TaskSelCommon::layer_frame(int32_t slot) const
{
    const uint32_t* id = const_cast<TaskSelCommon*>(this)->slot_of(slot);
    return id && *id ? aet_get_object_frame(*id) : 0.0f;
}

void TaskSelCommon::play_side_layer(int32_t side, int32_t slot, int32_t scene, const char* layer,
                                    const float* position, int32_t priority, uint32_t flags,
                                    const char* start_marker, const char* end_marker)
{
    uint32_t* id = side_slot_of(side, slot);
    if (!id) return;
    free_id(id);
    *id = sel_create_object(scene, layer, position, 9, priority, flags, start_marker, end_marker);
}

void TaskSelCommon::set_side_layer(int32_t side, int32_t slot, const AetObjParam* request)
{
    uint32_t* id = side_slot_of(side, slot);
    if (!id) return;
    free_id(id);
    // A null request just leaves the slot empty.
    if (request) *id = aet_create_object(*request);
}

void TaskSelCommon::stop_side_layer(int32_t side, int32_t slot) { free_id(side_slot_of(side, slot)); }

bool TaskSelCommon::side_layer_done(int32_t side, int32_t slot) const
{
    return done(const_cast<TaskSelCommon*>(this)->side_slot_of(side, slot));
}

void TaskSelCommon::set_shown_chara(int32_t side, int32_t chara)
{
    if (side == 0 || side == 1) shown_chara[side][0] = chara;
}

void TaskSelCommon::set_time(int32_t frames)
{
    // time_digits() never gives -1, so the next draw_time() finds both pairs changed and makes all
    // four digits again, even when the new time equals the old one.
    time = frames;
    shown_seconds = -1;
    shown_hundredths = -1;
}

// Slot 0 of the side holds the name plate and slot 1 the style plate, which exists only in the
// one-player layout. A plate is restarted on a change of character or of player count, and is
// otherwise left to play on.
void TaskSelCommon::update_plates(int32_t side)
{
    const bool two = two_players != 0;
    const int32_t scene = two ? (sel_wide_screen() ? 332 : 331) : (sel_wide_screen() ? 330 : 329);
    const char* name = two ? (side == 0 ? "chara_name_l_1p" : "chara_name_l_2p")
                           : (side == 0 ? "chara_name_l_nml_1p" : "chara_name_l_nml_2p");
    const bool e = get_option_byte6() != 0;
    const char* style = side == 0 ? (e ? "chara_style_l_nml_1p_e" : "chara_style_l_nml_1p")
                                  : (e ? "chara_style_l_nml_2p_e" : "chara_style_l_nml_2p");
    const int32_t chara = shown_chara[side][0];
    // Id 21 has no code, and with two players 19 is treated the same way, so both plates are taken
    // away.
    const char* code = two && chara == 19 ? nullptr : sel_chara_code(chara);
    const bool changed = two_players != two_players_last || chara != shown_chara[side][1];
    char end[16] = {};
    // Character 0 plays from marker "tor" to marker "tor_end".
    if (code) std::snprintf(end, sizeof end, "%s_end", code);
    bool name_played = false;
    if (code && !icrw_info_base_shown(side)) {
        // The name plate is stopped while the card information base is shown. The test for an
        // empty slot brings it back afterwards, although the character has not changed.
        if (side_slots[side][0] == 0 || changed) {
            play_side_layer(side, 0, scene, name, nullptr, 9, kSelHold, code, end);
            name_played = true;
        }
    } else {
        stop_side_layer(side, 0);
    }
    if (code && !two) {
        // The style plate restarts together with the name plate, so the two animations run in
        // step.
        if (name_played || changed) play_side_layer(side, 1, scene, style, nullptr, 9, kSelHold, code, end);
    } else {
        stop_side_layer(side, 1);
    }
    shown_chara[side][1] = chara;
}

void TaskSelCommon::time_digits(int32_t* seconds, int32_t* hundredths) const
{
    // 90 frames give x = 1.5, so 1 second and 50 hundredths. The rounding cannot spill into the
    // next second, since the largest fraction, 59/60, gives 98.
    double x = double(time) / 60.0;
    if (x < 0.0) x = 0.0;
    int32_t s = int32_t(x);
    // Only the seconds are capped: 6000 frames show 99 seconds and 00 hundredths.
    if (s > 99) s = 99;
    int32_t h = int32_t(x * 100.0 + 0.5) % 100;
    if (time_shown == 0 && time_hold != 0 && !sel_time_counts_down()) s = h = 99;
    *seconds = s;
    *hundredths = h;
}

void TaskSelCommon::draw_time()
{
    const int32_t scene = scene_t();
    // A closing screen takes its anchors from the "out" layers, so the digits leave along with the
    // rest.
    const bool out = state >= 3;
    const char* names[4] = {out ? "time_count_out_10_c" : "time_count_in_10_c",
                            out ? "time_count_out_01_c" : "time_count_in_01_c",
                            out ? "time_count_s_out_10_c" : "time_count_s_in_10_c",
                            out ? "time_count_s_out_01_c" : "time_count_s_in_01_c"};
    AetLayoutMap layout;
    aet_get_layout(&layout, scene, nullptr, 0, 9, nullptr, layer_frame(0));
    const LayerStatus* anchors[4];
    for (int32_t i = 0; i < 4; ++i) anchors[i] = aet_layout_find(layout, names[i]);
    int32_t seconds = 0, hundredths = 0;
    time_digits(&seconds, &hundredths);
    // Slots 4, 3, 6, 5: the tens and units of the seconds and of the hundredths.
    static const int32_t kSlots[4] = {4, 3, 6, 5};
    static const char* const kLayers[4] = {"time_count_10", "time_count_01", "time_count_s_10", "time_count_s_01"};
    // The old digit goes even when its anchor is absent, which leaves the slot empty and lets the
    // opacity loop below skip it.
    auto play_digit = [&](int32_t i, int32_t digit) {
        stop_layer(kSlots[i]);
        if (!anchors[i]) return;
        slots[kSlots[i]] = sel_create_object(scene, kLayers[i], anchors[i]->position, anchors[i]->screen_mode, 11, kSelHold,
                                  kDigitStart[digit], kDigitEnd[digit]);
    };
    if (seconds != shown_seconds) {
        play_digit(0, seconds / 10);
        play_digit(1, seconds % 10);
        // 605 frames are 10 whole seconds, so "10" to "10_end" loops in slot 2 until the seconds
        // change. A time set to 0 takes the layer away.
        if (seconds <= 10 && time != 0)
            play_layer(2, scene_s(), "time_count_hurry_11", nullptr, 9, kSelLoop, kDigitStart[seconds],
                       kDigitEnd[seconds]);
        else
            stop_layer(2);
    }
    if (hundredths != shown_hundredths) {
        play_digit(2, hundredths / 10);
        play_digit(3, hundredths % 10);
    }
    // Runs on every call, not just when a digit changes, so that standing digits follow the fade
    // of their anchors.
    for (int32_t i = 0; i < 4; ++i)
        if (anchors[i] && slots[kSlots[i]]) aet_set_object_alpha(slots[kSlots[i]], anchors[i]->opacity);
    shown_seconds = seconds;
    shown_hundredths = hundredths;
}

bool TaskSelCommon::ctrl()
{
    update_plates(0);
    update_plates(1);
    const int32_t s = scene_s();
    switch (state) {
    case 0:
        play_layer(1, s, "deco_bg_time_eff", nullptr, 9, kSelLoop, nullptr, nullptr);
        play_layer(0, s, "chara_start", nullptr, 9, kSelHold, nullptr, nullptr);
        state = 1;
        break;
    case 1:
        // The intro plays up to its own loop marker before the looped part replaces it in slot 0;
        // an earlier switch would cut the intro short.
        if (layer_frame(0) >= aet_get_marker_frame(s, "chara_start", "loop_start")) {
            play_layer(0, s, "chara_start", nullptr, 7, kSelLoop, "loop_start", "loop_end");
            state = 2;
        }
        break;
    // Updated after both update_plates() calls, so a change of player count is seen by both sides
    // before it is forgotten.
    case 2: two_players_last = two_players; break;
    case 3:
        // Reusing slot 0 frees the looping layer and makes draw_time() follow the frames of
        // "sel_out".
        play_layer(0, s, "sel_out", nullptr, 9, kSelHold, nullptr, nullptr);
        play_layer(23, scene_t(), "fade_black_out", nullptr, 19, kSelHold, nullptr, nullptr);
        state = 4;
        break;
    case 4:
        // Both the closing layer and the fade to black have to be over; the time is not drawn on
        // that last call.
        if (layer_done(0) && layer_done(23)) return true;
        break;
    default: break;
    }
    draw_time();
    return false;
}

void TaskSelCommon::disp2()
{
    // The time stops at 0 and never goes negative here.
    if ((sel_time_counts_down() || time_hold == 0) && time > 0) --time;
}

bool TaskSelCommon::dest()
{
    for (uint32_t& id : slots) free_id(&id);
    for (auto& side : side_slots)
        for (uint32_t& id : side) free_id(&id);
    return true;
}

TaskSelCommon* get_sel_common() { return g_common.built() ? g_common.ptr() : nullptr; }

void static_objects_sel_common() { g_common.construct(); }
