// The result sheet: its layers as 2D objects, the layout evaluated every frame, and the numbers,
// portraits, name and letter slots placed at its child layers.
#include <cstdio>
#include <cstring>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/print.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/score/game_score_setting.h"
#include "arcade/src/score/result_screen.h"
#include "fw/prj/prj_round.h"

namespace {

// Shared by the whole program and null until result_set_sprite_hook is called. Only
// draw_digit_sprite consults it, so it sees digits and entry letters, not the portraits or the
// printed name.
ResultSpriteHook g_sprite_hook = nullptr;

// The compositions that update_layout evaluates. The child layers of a composition missing here
// never reach the layout map, so find gives null for them and the numbers meant for them are not
// drawn.
const char* const kLayoutNames[] = {
    "pla_stage_1",     "pla_stage_2",     "pla_stage_3",     "pla_stage_4",     "pla_stage_5",
    "pla_stage_6",     "pla_stage_final", "total_score_time", "p_name_pla_ringname_lt",
    "p_entry_10000_c", "p_entry_01000_c", "p_entry_00100_c",  "p_entry_00010_c", "p_entry_00001_c",
    "entry_eff",
};
// Indexed by the route, so start_layout checks for 0 to 2 first; the screen's route starts at -1.
constexpr const char* kRouteLayers[3] = {"route_a", "route_b", "route_c"};

int32_t sheet_scene()
{
    // Without a screen mode the sheet uses scene 328, the same as for a mode that is not wide.
    const ScreenMode* mode = get_screen_mode();
    return mode && mode->wide ? 327 : 328;
}

const LayerStatus* find(const AetLayoutMap& layout, const std::string& name)
{
    // Looked up with find and not with operator[], which would add an empty entry at the origin
    // for a missing name. The pointer stays valid until the map is cleared, which update_layout
    // does on every call.
    const auto it = layout.find(name);
    return it == layout.end() ? nullptr : &it->second;
}

// The route's enemy at a stage, with 9 in place of "none".
int32_t stage_enemy(int32_t route, int32_t stage)
{
    const int32_t chara = get_route_enemy_chara(route, stage);
    return chara == 21 ? 9 : chara;
}

// The opacity becomes the top byte over white: 0.5 gives 127.5, cut to 127, so 0x7FFFFFFF. It must
// lie within 0 to 1, as a larger value would lose its upper bits in the shift.
uint32_t white_with(float opacity) { return uint32_t(prj::truncate_to_int64(opacity * 255.0f)) << 24 | 0xFFFFFFu; }

}  // namespace

const int32_t kResultStageDigits[10] = {1619, 1620, 1621, 1622, 1623, 1624, 1625, 1626, 1627, 1628};
const int32_t kResultTotalDigits[10] = {1609, 1610, 1611, 1612, 1613, 1614, 1615, 1616, 1617, 1618};

void result_set_sprite_hook(ResultSpriteHook hook) { g_sprite_hook = hook; }

void draw_digit_sprite(int32_t sprite, const LayerStatus* entry, int32_t priority, uint32_t anchor, int32_t blend)
{
    // Callers pass the result of find straight in, so a null entry is a normal case and simply
    // draws nothing.
    if (!entry || sprite == 0) return;
    SprArgs args;
    args.id = sprite;
    args.position[0] = entry->position[0];
    args.position[1] = entry->position[1];
    args.position[2] = entry->position[2];
    // Position and size both take the entry's screen mode, because the coordinates copied above
    // are expressed in it.
    args.resolution_mode = args.size_resolution_mode = entry->screen_mode;
    args.priority = priority;
    args.flags = anchor;
    args.blend_mode = blend;
    args.color = white_with(entry->opacity);
    // The hook gets the finished request before it is queued. It is called in addition to spr_put,
    // so setting one does not keep the sprite off the screen.
    if (g_sprite_hook) g_sprite_hook(args);
    spr_put(args);
}

bool get_stage_plate_code(int32_t chara, std::string* out)
{
    // Emptied before the checks, so a caller that gets false also finds an empty string and not
    // the code of an earlier call.
    out->clear();
    const char* code = chara == 20 ? nullptr : get_chara_file_code(chara);
    if (!code) return false;
    // Only the letters A to Z are changed; digits and other characters pass as they are. The
    // result serves as a marker name, with "_end" appended for the end of the segment.
    for (const char* c = code; *c; ++c) *out += char(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    return true;
}

void result_clock(int32_t frames, int32_t* minutes, int32_t* seconds, int32_t* hundredths)
{
    // The limit is 360000 frames, 100 minutes at 60 frames a second, since the sheet has two
    // places for the minutes.
    if (frames < 0 || frames / 3600 >= 100) {
        *minutes = 99;
        *seconds = 59;
        *hundredths = 99;
        return;
    }
    *minutes = frames / 3600;
    *seconds = (frames / 60) % 60;
    *hundredths = (frames % 60) * 100 / 60;
}

// ---- RsltAet -------------------------------------------------------------------------------

uint32_t RsltAet::play(const char* layer, int32_t priority, uint32_t flags, float start, float end)
{
    if (!layer) return 0;
    // An earlier object under this name is freed first. Otherwise its id would be overwritten
    // below and nothing could free it any more.
    stop(layer);
    AetObjParam request;
    request.scene_id = scene;
    request.layer_name = layer;
    request.priority = priority;
    request.flags = flags;
    request.start_frame = start;
    request.end_frame = end;
    // The new id is stored under the layer name, which is how stop, get_frame and clear find the
    // object again.
    const uint32_t id = aet_create_object(request);
    objects[layer].id = id;
    return id;
}

void RsltAet::stop(const char* layer)
{
    if (!layer) return;
    const auto it = objects.find(layer);
    if (it == objects.end()) return;
    // An entry can hold id 0, which stands for no object, so it is erased without a free.
    if (it->second.id != 0) aet_free_object(it->second.id);
    objects.erase(it);
}

float RsltAet::get_frame(const char* layer) const
{
    if (!layer) return 0.0f;
    const auto it = objects.find(layer);
    // A layer that was never played, or was stopped, counts as frame 0; update_layout relies on
    // this for names without an object.
    return it == objects.end() ? 0.0f : aet_get_object_frame(it->second.id);
}

void RsltAet::update_layout()
{
    // Rebuilt from nothing so that no child layer of the previous frame stays behind. Each
    // composition is evaluated at the frame its own object has reached, which keeps the numbers
    // moving with their plates.
    layout.clear();
    for (const char* name : kLayoutNames) aet_get_layout(&layout, scene, name, 0, 9, nullptr, get_frame(name));
}

void RsltAet::clear()
{
    // This also frees the stage portraits that draw_sheet stores in the same map. The destructor
    // runs through here as well.
    for (auto& [name, object] : objects)
        if (object.id != 0) aet_free_object(object.id);
    objects.clear();
    layout.clear();
    // The scene is chosen again for the current screen mode, so the value given to the constructor
    // holds only until the first clear.
    scene = sheet_scene();
}

// ---- the sheet -----------------------------------------------------------------------------

void TaskEdgResult::start_layout()
{
    if (!layout) return;
    RsltAet& l = *layout;
    // The background decoration loops between two markers of its own, while the other layers
    // started here play once and hold.
    l.play("bg_deco", 3, AET_LOOP, aet_get_marker_frame(l.scene, "bg_deco", "loop_start"),
           aet_get_marker_frame(l.scene, "bg_deco", "loop_end"));
    l.play("bg_base", 5, AET_HOLD, -1.0f, -1.0f);
    char name[32];
    // Six numbered plates; the seventh stage has the separate name "pla_stage_final".
    for (int32_t n = 1; n <= 6; ++n) {
        std::snprintf(name, sizeof name, "pla_stage_%d", int(n));
        l.play(name, 7, AET_HOLD, -1.0f, -1.0f);
    }
    l.play("pla_stage_final", 7, AET_HOLD, -1.0f, -1.0f);
    if (route >= 0 && route <= 2) l.play(kRouteLayers[route], 7, AET_HOLD, -1.0f, -1.0f);
    const VersusState* versus = game ? game->get_versus_state() : nullptr;
    std::string code;
    // Without a game, a versus state or a file code the player's portrait and name are left out
    // and the rest of the sheet still starts.
    if (versus && get_stage_plate_code(versus->get_chara(side), &code)) {
        // Both layers hold the characters one after another, so only the segment from the marker
        // named by the code to the one with "_end" is played.
        for (const char* layer : {"name_pla_cha_graph", "name_pla_cha_name"})
            l.play(layer, 7, AET_HOLD, aet_get_marker_frame(l.scene, layer, code.c_str()),
                   aet_get_marker_frame(l.scene, layer, (code + "_end").c_str()));
    }
    l.play("total_score_time", 7, AET_HOLD, -1.0f, -1.0f);
    if (certified) l.play("nintei_han", 7, AET_HOLD, -1.0f, -1.0f);
    struct Rank {
        int32_t rank;
        const char* prefix;
        const char* particle;
    };
    // Ranks count from 0 and layer names from 01: rank 0 plays "rnk_time_01" and rank 9
    // "rnk_time_10". A rank outside 0 to 9 shows nothing.
    for (const Rank& r : {Rank{time_rank, "rnk_time_", "ptcl_time"}, Rank{score_rank, "rnk_score_", "ptcl_score"}}) {
        if (r.rank < 0 || r.rank > 9) continue;
        std::snprintf(name, sizeof name, "%s%02d", r.prefix, int(r.rank + 1));
        l.play(name, 7, AET_HOLD, -1.0f, -1.0f);
        // The first three ranks, 0 to 2, get the particle layer too.
        if (r.rank <= 2) l.play(r.particle, 7, AET_HOLD, -1.0f, -1.0f);
    }
}

void TaskEdgResult::update_entry_timer()
{
    if (!layout) return;
    const int32_t s = entry.timer / 60;
    // Played again only when the second changes; restarting the layers on every call would hold
    // them at their first frame.
    if (s == shown_seconds) return;
    auto play_digit = [&](const char* layer, int32_t digit) {
        const std::string from = std::to_string(digit);
        // A digit's segment ends one frame before the next digit's marker, and 9 has the marker
        // "end" instead. With 37 seconds left the ones play from "7" to just before "8" and the
        // tens from "3" to just before "4".
        const std::string to = digit == 9 ? "end" : std::to_string(digit + 1);
        layout->play(layer, 9, 0x30000, aet_get_marker_frame(layout->scene, layer, from.c_str()),
                     aet_get_marker_frame(layout->scene, layer, to.c_str()) - 1.0f);
    };
    play_digit("entry_time_01", s % 10);
    // Two places only, so the hundreds are dropped.
    play_digit("entry_time_10", (s % 100) / 10);
    shown_seconds = s;
}

void TaskEdgResult::draw_number(int32_t value, int32_t digits, const std::string& prefix, const std::string& suffix,
                                const int32_t* sprites, bool zero_padding)
{
    // Ten digits are enough for any 32-bit value, and the bound also keeps the text inside its 16
    // characters.
    if (!layout || digits <= 0 || digits > 10) return;
    // 10^n - 1 does not fit 32 bits for n = 10: computed wide.
    int64_t largest = 1;
    for (int32_t i = 0; i < digits; ++i) largest *= 10;
    largest -= 1;
    // Clamped, not cut: a negative value shows as 0, and one too large for the places shows as all
    // nines.
    const int64_t v = value < 0 ? 0 : (int64_t(value) > largest ? largest : value);
    char text[16];
    std::snprintf(text, sizeof text, zero_padding ? "%0*lld" : "%*lld", int(digits), static_cast<long long>(v));
    for (int32_t i = 0; i < digits; ++i) {
        // Padding spaces draw nothing, so without zero padding the leading places stay empty and
        // the value 0 is a single 0 in the last place.
        if (text[i] == ' ' || text[i] < '0' || text[i] > '9') continue;
        // The child layer of a place is named by a mask with a 1 there. 1234 in 8 digits is four
        // spaces and "1234", so the 1 goes to prefix + "00001000" + suffix.
        std::string mask(size_t(digits), '0');
        mask[size_t(i)] = '1';
        draw_digit_sprite(sprites[text[i] - '0'], find(layout->layout, prefix + mask + suffix), 9, 0, 0);
    }
}

void TaskEdgResult::draw_number8(int32_t value, const std::string& prefix, const std::string& suffix,
                                 const int32_t* sprites)
{
    draw_number(value, 8, prefix, suffix, sprites, false);
}

void TaskEdgResult::draw_layout_and_sheet()
{
    // The layout comes first because draw_sheet takes its positions from it; the other way round
    // the numbers would trail their plates by a frame.
    if (layout) layout->update_layout();
    draw_sheet();
}

void TaskEdgResult::draw_time(int32_t frames, const std::string& prefix, const std::string& suffix,
                              const int32_t* sprites)
{
    int32_t minutes, seconds, hundredths;
    result_clock(frames, &minutes, &seconds, &hundredths);
    // The three pairs share one name pattern with zeros in the other two. For the prefix
    // "p_time1_num" the tens of the minutes sit at "p_time1_num10_00_00_lt" and those of the
    // seconds at "p_time1_num00_10_00_lt". Only the minutes drop a leading zero.
    draw_number(minutes, 2, prefix, "_00_00" + suffix, sprites, false);
    draw_number(seconds, 2, prefix + "00_", "_00" + suffix, sprites, true);
    draw_number(hundredths, 2, prefix + "00_00_", suffix, sprites, true);
}

void TaskEdgResult::draw_sheet()
{
    if (!layout || !game) return;
    RsltAet& l = *layout;
    const GameState* state = game->get_game_state();
    for (int32_t k = 0; k < 7; ++k) {
        const std::string n = std::to_string(k + 1);
        const std::string plate = "p_stagepla_cha" + n + "_c";
        if (const LayerStatus* at = find(l.layout, plate)) {
            std::string code;
            if (get_stage_plate_code(stage_enemy(route, k), &code)) {
                // The portrait is created once, when its plate first appears in the layout, and
                // kept under the plate's name. Later calls only move and fade it, so its animation
                // is not restarted.
                if (l.objects.find(plate) == l.objects.end())
                    l.objects[plate].id = aet_create_object_simple(l.scene, "stagepla_cha", 9, AET_HOLD, code.c_str(),
                                                                   (code + "_end").c_str());
                const uint32_t id = l.objects[plate].id;
                aet_set_object_alpha(id, at->opacity);
                aet_set_object_position(id, at->position[0], at->position[1], at->position[2]);
            }
        }
        draw_number(state->get_stage_score(k), 8, "p_score" + n + "_num", "_lt", kResultStageDigits, false);
        draw_time(stage_time[k], "p_time" + n + "_num", "_lt", kResultStageDigits);
    }
    draw_number(total_score, 8, "p_total_score_num", "_lt", kResultTotalDigits, false);
    draw_time(total_time, "p_total_time_num", "_lt", kResultTotalDigits);

    if (const LayerStatus* at = find(l.layout, "p_name_pla_ringname_lt")) {
        const char* text = entry.get_display();
        if (use_card_name) {
            const PlayerRecord* record = game->get_versus_state()->get_player_record(side);
            text = record ? record->name : "";
        }
        // Print font 60 of the global printer (selecting it resets colour and priority).
        print_set_font(60);
        print_set_priority(9);
        print_set_alpha(at->opacity);
        print_locate(at->position[0], at->position[1], 9);
        // The name goes through "%s" because it is player text, in which a percent sign must not
        // act as a format.
        print_printf("%s", text);
        // The printer is shared, so the faded alpha is put back for whatever prints next.
        print_set_alpha(1.0f);
    }
}

void TaskEdgResult::draw_entry_slots(const char* prefix, bool show_cursor, int32_t blend, int32_t alpha)
{
    if (!layout) return;
    const int32_t length = int32_t(entry.name.size());
    // Walks the five places: entered letters, then the letter under the cursor, then nothing. With
    // two letters entered, places 0 and 1 show them and place 2 the cursor; with five the loop
    // ends before a cursor place.
    for (int32_t i = 0; i < 5; ++i) {
        std::string mask = "00000";
        mask[size_t(i)] = '1';
        const LayerStatus* at = find(layout->layout, std::string(prefix) + mask + "_c");
        int32_t value = alpha;
        uint8_t code;
        if (i < length) {
            code = uint8_t(entry.name[size_t(i)]);
        } else if (i == length) {
            if (!show_cursor) return;
            code = entry.shown;
            // The cursor letter fades by the blink counter in place of the alpha passed in.
            value = blink;
        } else {
            return;
        }
        const auto it = entry.codes.find(code);
        const int32_t sprite = it == entry.codes.end() ? 0 : it->second.sprite;
        if (!at || sprite == 0) continue;
        // Values from 1 to 180 are taken out of 255, so 90 gives about 0.35; above 180 the letter
        // is fully opaque. At 0 or below the layout's own opacity applies.
        const float opacity = value > 0 ? (value > 180 ? 255.0f : float(value)) / 255.0f : at->opacity;
        // A copy, so that the changed opacity does not stay in the layout map.
        LayerStatus shown = *at;
        shown.opacity = opacity;
        draw_digit_sprite(sprite, &shown, 9, 0x400000, blend);
    }
}

// ---- the bonus panel -----------------------------------------------------------------------

void ResultBonus::setup(const GameSequence* game)
{
    auto cap = [](int32_t v) { return v > 99999 ? 99999 : v; };
    const GameState* state = game ? const_cast<GameSequence*>(game)->get_game_state() : nullptr;
    clear = state ? cap(state->get_bonus_counter(0)) : 0;
    score = state ? cap(state->get_bonus_counter(1)) : 0;
    service = state ? cap(state->get_bonus_counter(2)) : 0;
    // The parts are capped before they are added, so the sum is at most 299997 before it is capped
    // itself.
    total = cap(clear + score + service);
    object = aet_create_object_simple(327, "bonus_all", 6, AET_HOLD, nullptr, nullptr);
}

void ResultBonus::draw() const
{
    if (object == 0) return;
    draw_value("bonus_clear", "p_bonus_clear_001_lt", "p_bonus_clear_010_lt", kResultStageDigits, clear);
    draw_value("bonus_score", "p_bonus_score_001_lt", "p_bonus_score_010_lt", kResultStageDigits, score);
    draw_value("bonus_service", "p_bonus_service_001_lt", "p_bonus_service_010_lt", kResultStageDigits, service);
    draw_value("bonus_gold", "p_bonus_tota_001_lt", "p_bonus_tota_010_lt", kResultTotalDigits, total);
}

void ResultBonus::draw_value(const char* panel, const char* ones, const char* tens, const int32_t* sprites,
                             int32_t value) const
{
    AetLayoutMap map;
    aet_get_layout(&map, 327, panel, AET_HOLD, 9, nullptr, frame);
    const LayerStatus* one = find(map, ones);
    const LayerStatus* ten = find(map, tens);
    // Both positions are needed, as the distance between them gives the step for the higher
    // digits.
    if (!one || !ten) return;
    int32_t v = value < 0 ? 0 : value;
    LayerStatus at = *one;
    draw_digit_sprite(sprites[v % 10], &at, 7, 0, 0);
    // Digits run from the ones upward. For 345 the 5 sits at the ones position, the 4 at the tens
    // position and the 3 one more step along; with x at 100 and 80 that is 60. A value below 10
    // never enters the loop.
    for (int32_t j = 1; v / 10 > 0; ++j) {
        v /= 10;
        for (int32_t c = 0; c < 3; ++c)
            at.position[c] = one->position[c] + float(j) * (ten->position[c] - one->position[c]);
        draw_digit_sprite(sprites[v % 10], &at, 7, 0, 0);
    }
}
