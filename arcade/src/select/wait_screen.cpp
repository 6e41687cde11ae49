// The waiting screen: its modes, loading set-up, loading layers and loading music.
#include "arcade/src/select/wait_screen.h"

#include <cstdio>
#include <cstring>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/aet/print.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/card/icrw_info_draw.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/item/customize_card.h"
#include "arcade/src/card/system_layer.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/sel_common.h"
#include "arcade/src/select/selector.h"
#include "arcade/src/select/select_systems.h"
#include "arcade/src/sound/sound.h"
#include "cs/licence_challenge.h"
#include "port/platform_system.h"
#include "port/port_stubs.h"
#include "port/static_objects.h"

namespace {

// Runs the loading pictures from one resident task object. The open functions call set_mode, then
// store the characters and set restart; the next ctrl run starts at state 0, asks for the art,
// waits in state 1 and plays the layers on the way to state 2. In state 2 the matching modes read
// text positions from the running layers, and disp prints card information and plate texts there.
// Slots hold the ids of the playing layers, and the mode decides which sets are released, so
// clean-up has to run before the mode changes.
StaticObject<TaskWaitScreen> g_wait;

constexpr const char* kLoadingMusic = "rom/sound/bgm/kovra_jng_ld1.adx";
constexpr uint32_t kCommonSprites = 68;
constexpr uint32_t kCommonLayout = 2;
constexpr int32_t kPlainScene = 4;
constexpr int32_t kPriority = 21;

// The rows of a character's loading art: the id, the wide half and the 4:3 half.
struct AssetRow {
    int32_t chara;
    TaskWaitScreen::Assets wide;
    TaskWaitScreen::Assets narrow;
};
// The tables give the rows of characters 0, 1, 18 and 20; the other characters' rows are
// numbered here in their own ranges (their data are this root's to give). Character 19 has none.
constexpr int32_t kArtCharas[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20};

struct ArtTable {
    AssetRow rows[20];
};

// Rows of the characters the tables do not give, from each table's bases.
constexpr ArtTable make_table(const AssetRow (&given)[4], int32_t sprite_base, int32_t layout_base, int32_t scene_base)
{
    ArtTable t{};
    for (int32_t i = 0; i < 20; ++i) {
        const int32_t c = kArtCharas[i];
        AssetRow row{c, {sprite_base + c, layout_base + c, scene_base + 2 * c},
                     {sprite_base + c, layout_base + c, scene_base + 2 * c + 1}};
        for (const AssetRow& g : given)
            if (g.chara == c) row = g;
        t.rows[i] = row;
    }
    return t;
}

constexpr AssetRow kOnePlayerGiven[4] = {
    {0, {306, 254, 289}, {306, 254, 290}},
    {1, {320, 268, 317}, {320, 268, 318}},
    {18, {427, 385, 527}, {427, 385, 528}},
    {20, {309, 257, 295}, {309, 257, 296}},
};
// In both versus tables the given rows have the wide scene one above the 4:3 scene, the reverse of
// the rows make_table numbers.
constexpr AssetRow kVersusGiven[4] = {
    {0, {69, 3, 486}, {69, 3, 485}},
    {1, {109, 43, 516}, {109, 43, 515}},
    {18, {413, 371, 520}, {413, 371, 519}},
    {20, {78, 12, 492}, {78, 12, 491}},
};
constexpr AssetRow kVersusVariantGiven[4] = {
    {0, {70, 4, 12}, {70, 4, 11}},
    {1, {110, 44, 65}, {110, 44, 64}},
    {18, {415, 373, 465}, {415, 373, 464}},
    {20, {499, 438, 588}, {499, 438, 587}},
};
constexpr ArtTable kOnePlayerArt = make_table(kOnePlayerGiven, 330, 540, 600);
constexpr ArtTable kVersusArt = make_table(kVersusGiven, 120, 50, 700);
constexpr ArtTable kVersusVariantArt = make_table(kVersusVariantGiven, 140, 70, 740);

// The result points into a constant table, so nobody frees it. It is null for an id without a row,
// such as 19 or the value 21 that stands for no character.
const TaskWaitScreen::Assets* find_assets(const ArtTable& table, int32_t chara)
{
    for (const AssetRow& row : table.rows)
        if (row.chara == chara) return sel_wide_screen() ? &row.wide : &row.narrow;
    return nullptr;
}


int32_t scene_l() { return sel_wide_screen() ? 8 : 9; }

const char* kOrdinals[10] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th"};

}  // namespace

void TaskWaitScreen::play(int32_t slot, int32_t scene, const char* layer, int32_t priority, uint32_t flags,
                          const char* start_marker, const char* end_marker, float x, float y)
{
    if (slot < 0 || slot >= 19) return;
    // The old layer is freed first, since storing the new id would lose the only record of it.
    free_slot(slot);
    const float position[3] = {x, y, 0.0f};
    slots[slot] = sel_create_object(scene, layer, position, 9, priority, flags, start_marker, end_marker);
}

void TaskWaitScreen::free_slot(int32_t slot)
{
    if (slot < 0 || slot >= 19) return;
    if (slots[slot]) aet_free_object(slots[slot]);
    slots[slot] = 0;
}

void TaskWaitScreen::free_slots(int32_t from, int32_t to)
{
    for (int32_t s = from; s <= to; ++s) free_slot(s);
}

// Works from the current mode and must therefore run before mode is overwritten. Modes 2 to 5 are
// the ones for which ctrl loads the common sets.
void TaskWaitScreen::release_assets()
{
    if (mode < 2 || mode > 5) return;
    spr_unload_set(kCommonSprites);
    aet_free_set_objects(kCommonLayout);
    aet_unload_set(kCommonLayout);
    // Each side gives back its own load. If both sides show the same character, ctrl asked for the
    // sets twice and they are unloaded twice here.
    for (const Assets*& a : assets) {
        if (!a) continue;
        spr_unload_set(uint32_t(a->sprite_set));
        // Objects of a layout set are freed before the set itself is unloaded.
        aet_free_set_objects(uint32_t(a->layout_set));
        aet_unload_set(uint32_t(a->layout_set));
        a = nullptr;
    }
}

// Does its work only when the mode differs. An opener that calls it again with the same mode has
// to set restart itself for new characters to show.
void TaskWaitScreen::set_mode(int32_t new_mode)
{
    if (new_mode != mode) {
        leave_mode();
        switch (new_mode) {
        case 1:
        case 4:
        case 5:
            free_slots(1, 18);
            // A picture already running in slot 0 is kept, so the background does not start over
            // when one loading mode follows another.
            if (!slots[0]) play(0, kPlainScene, nullptr, kPriority, kSelLoop);
            break;
        case 2:
            free_slots(1, 18);
            if (!slots[0]) play(0, kPlainScene, "load02", kPriority, kSelLoop);
            break;
        default: free_slots(0, 18); break;
        }
        // The layers above were freed first, as they use the art released here, and mode still
        // holds the old value that release_assets needs.
        release_assets();
        mode = new_mode;
        // The characters are reset to 21, so the openers must store theirs after this call, not
        // before.
        chara[0] = chara[1] = 21;
        restart = 1;
    }
    sys_notify_stub();
}

void TaskWaitScreen::one_player_layers()
{
    const int32_t l = scene_l();
    play(1, l, "load", kPriority, kSelLoop);
    static const char* const kCaptions[5] = {nullptr, "next_stage", "final_stage", "bonus_stage", "special_stage"};
    if (stage_kind != 0) {
        // The same marker is passed as start and end to pick one caption. Nonzero kinds outside 2
        // to 4 fall back to the next-stage caption.
        const char* marker = stage_kind >= 2 && stage_kind <= 4 ? kCaptions[stage_kind] : kCaptions[1];
        play(2, l, "stage_name", kPriority, kSelHold, marker, marker);
    } else {
        free_slot(2);
    }
    const float y = !variant_a && (variant_b || variant_d) ? -90.0f : 0.0f;
    for (int32_t side = 0; side < 2; ++side) {
        const Assets* a = assets[side];
        const char* code = sel_chara_code(chara[side]);
        // The one-player opener leaves side 1 at character 21, which has no art row, so that side
        // is skipped here.
        if (!a || !code || chara[side] == 19) continue;
        char layer[32];
        std::snprintf(layer, sizeof layer, "gamload_%s%s", code, get_option_byte6() ? "_e" : "");
        play(side == 0 ? 5 : 10, a->scene, layer, kPriority, kSelHold, nullptr, nullptr, 0.0f, y);
    }
}

void TaskWaitScreen::versus_layers()
{
    const int32_t l = scene_l();
    const int32_t play_mode = get_play_mode();
    if (play_mode == 3 || play_mode == 2) {
        GameSequence* game = get_game_sequence();
        int32_t p = game ? game->get_game_state()->get_stage_index() : 0;
        // p indexes kOrdinals and must stay within 0 to 9.
        p = p < 0 ? 0 : p > 9 ? 9 : p;
        int32_t n = play_mode == 3 ? team_course_member_count() : lc_step_count();
        n = n > 10 ? 10 : n;
        if (play_mode == 3) play(3, l, "load", kPriority, kSelLoop);
        char layer[24], start[8], end[8];
        // The layer is chosen by the number of stages and the markers by the current one. With n =
        // 5 and p = 2 the layer is "load_stage_05", played from "3rd_s" to "3rd_e".
        std::snprintf(layer, sizeof layer, "load_stage_%02d", int(n));
        std::snprintf(start, sizeof start, "%s_s", kOrdinals[p]);
        std::snprintf(end, sizeof end, "%s_e", kOrdinals[p]);
        play(4, 672, layer, kPriority, kSelHold, start, end);
    }
    // The front side comes second, so its layer is created last: front_side 0 gives the order 1,
    // 0.
    const int32_t order[2] = {front_side == 0 ? 1 : 0, front_side == 0 ? 0 : 1};
    if (!variant_a) {
        play(1, l, "loop", kPriority, kSelLoop);
        play(2, l, "match", kPriority, kSelHold);
    }
    for (int32_t side : order) {
        const Assets* a = assets[side];
        if (!a) continue;
        play(side == 0 ? 5 : 10, a->scene, side == 0 ? "1p" : "2p", variant_a ? 25 : 22, kSelHold);
    }
    matching_plates();
    // No costume counts as shown yet, so the next read_anchors makes both icons.
    shown_costume[0] = shown_costume[1] = -1;
    std::memset(plate_text, 0, sizeof plate_text);
}

// Decides for each side whether a name plate is shown. Start-up mode 3 reads the versus record,
// which can also bring a star and two texts; play mode 3 uses another byte of that record; play
// mode 5 asks the card record instead. A side that matches none of these, or has no record, gets
// no plate.
void TaskWaitScreen::matching_plates()
{
    if (sys_get_start_up_mode() == 2) return;
    GameSequence* game = get_game_sequence();
    VersusState* versus = game ? game->get_versus_state() : nullptr;
    const int32_t play_mode = get_play_mode();
    for (int32_t side = 0; side < 2; ++side) {
        const PlayerRecord* record = versus ? versus->get_player_record(side) : nullptr;
        bool plate = false, star = false;
        const char* texts[2] = {"", ""};
        if (sys_get_start_up_mode() == 3 && record) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(record);
            plate = bytes[1] != 0;
            star = bytes[88] != 0;
            texts[0] = record->card_text_d;
            texts[1] = record->card_text_e;
        } else if (play_mode == 3 && record) {
            plate = reinterpret_cast<const uint8_t*>(record)[0] != 0;
        } else if (play_mode == 5 && versus && versus->get_match_kind() != 2) {
            // Online versus: the side's card player record tells.
            ItemMain* items = get_item_main();
            const PlayerRecord* card = items ? items->get_player_record(side) : nullptr;
            plate = card && reinterpret_cast<const uint8_t*>(card)[1] != 0;
        }
        if (!plate) continue;
        // On a 4:3 screen both plates move 128 units towards the middle, side 0 to the right and
        // side 1 to the left.
        const float shift = sel_wide_screen() ? 0.0f : (side == 0 ? 128.0f : -128.0f);
        play(side == 0 ? 6 : 11, 5,
             star ? (side == 0 ? "matching_1p_star" : "matching_2p_star") : (side == 0 ? "matching_1p" : "matching_2p"),
             kPriority, kSelHold, nullptr, nullptr, shift, 0.0f);
        // At most 40 bytes are looked at, even if a text has no end mark within them. Just the
        // start-up mode 3 branch fills the texts, so other plates get no text layer.
        if (strnlen(texts[0], 40) || strnlen(texts[1], 40))
            play(side == 0 ? 7 : 12, sel_wide_screen() ? 5 : 7,
                 side == 0 ? "pr_personal_pla_1p_match" : "pr_personal_pla_2p_match", kPriority, kSelHold);
    }
}

// Runs on each ctrl call in state 2, because the positions are taken at the layer's current frame
// and the printed text has to follow the animation.
void TaskWaitScreen::read_anchors()
{
    for (int32_t side = 0; side < 2; ++side) {
        auto take = [](const AetLayoutMap& map, const char* name, Anchor* out, float shift) {
            const LayerStatus* l = aet_layout_find(map, name);
            *out = Anchor{};
            if (!l) return;
            *out = Anchor{1, l->position[0] + shift, l->position[1], l->screen_mode, l->opacity};
        };
        // The same shift that matching_plates gave the plate, so the text lands on the moved
        // picture.
        const float shift = sel_wide_screen() ? 0.0f : (side == 0 ? 128.0f : -128.0f);
        if (uint32_t id = slots[side == 0 ? 6 : 11]) {
            AetLayoutMap map;
            aet_get_layout(&map, 5, side == 0 ? "matching_1p" : "matching_2p", 0, 9, nullptr, aet_get_object_frame(id));
            take(map, side == 0 ? "h_info_txt_1p_lt" : "h_info_txt_2p_lt", &info_anchor[side], shift);
            take(map, side == 0 ? "h_info_bar_1p_lt" : "h_info_bar_2p_lt", &info_anchor[2 + side], shift);
        }
        if (uint32_t id = slots[side == 0 ? 7 : 12]) {
            AetLayoutMap map;
            aet_get_layout(&map, sel_wide_screen() ? 5 : 7, side == 0 ? "pr_personal_pla_1p_match" : "pr_personal_pla_2p_match",
                           0, 9, nullptr, aet_get_object_frame(id));
            take(map, side == 0 ? "h_pr_txt_1p_up_lt" : "h_pr_txt_2p_up_lt", &plate_anchor[side][0], 0.0f);
            take(map, side == 0 ? "h_pr_txt_1p_low_lt" : "h_pr_txt_2p_low_lt", &plate_anchor[side][1], 0.0f);
        }
        costume_icon(side);
    }
}

void TaskWaitScreen::costume_icon(int32_t side)
{
    if (sys_get_start_up_mode() == 2) return;
    GameSequence* game = get_game_sequence();
    if (!game) return;
    const VersusState* versus = game->get_versus_state();
    const int32_t costume = versus->get_costume(side);
    // This is called on each read, so an unchanged costume must leave early or the icon would be
    // made anew each time.
    if (costume == shown_costume[side]) return;
    shown_costume[side] = costume;
    const int32_t colour = versus->get_color(side);
    const int32_t label = is_task_alive(get_debug_costume_task()) ? (colour == 0 ? kDebugCostumeMain : kDebugCostumeSub)
                                                                  : item_text_id(colour, costume);
    const char* layer = side == 0 ? "p_cos_icon_1p_lt" : "p_cos_icon_2p_lt";
    const int32_t slot = side == 0 ? 8 : 13;
    free_slot(slot);
    // The request is built here instead of through play because the label picture is put in under
    // the layer's name.
    AetObjParam request;
    request.scene_id = sel_wide_screen() ? 8 : 9;
    request.layer_name = layer;
    request.priority = kPriority;
    request.flags = kSelHold;
    // Without a label picture the icon's picture stays empty.
    if (label != kNoItemText) request.sprite_by_name[layer] = label;
    slots[slot] = aet_create_object(request);
}

bool TaskWaitScreen::ctrl()
{
    // Openers just raise the flag; the states move on from here, so loading begins on the task's
    // next run. State 0 runs on into state 1 in the same call.
    if (restart) {
        restart = 0;
        state = 0;
    }
    if (state == 0) {
        // The port's platform queries answer false, false, 0 and false: only the last flag is set.
        variant_a = variant_b = variant_c = variant_d = 0;
        variant_done = 1;
        if (mode >= 2 && mode <= 5) {
            spr_load_set(kCommonSprites);
            aet_load_set(kCommonLayout);
            // Mode 2 takes the one-player art and modes 3 to 5 the versus art, as the variant
            // flags are 0. A side without a row keeps a null pointer, which the later steps skip.
            for (int32_t side = 0; side < 2; ++side) {
                assets[side] = mode == 2 ? find_assets(kOnePlayerArt, chara[side])
                               : (variant_a ? mode >= 4 : (variant_b || variant_d))
                                   ? find_assets(kVersusVariantArt, chara[side])
                                   : find_assets(kVersusArt, chara[side]);
                if (!assets[side]) continue;
                spr_load_set(uint32_t(assets[side]->sprite_set));
                aet_load_set(uint32_t(assets[side]->layout_set));
            }
        }
        music = 0;
        state = 1;
    }
    if (state == 1) {
        bool loading = mode >= 2 && mode <= 5 && (spr_is_set_loading(kCommonSprites) || aet_is_set_loading(kCommonLayout));
        // Both sides' sets must be in as well before any layer is created from them.
        for (const Assets* a : assets)
            if (a && (spr_is_set_loading(uint32_t(a->sprite_set)) || aet_is_set_loading(uint32_t(a->layout_set))))
                loading = true;
        if (loading) return false;
        // Modes 3 and 5 load their art and reach state 2 without opening layers or loading music.
        if (mode == 2 || mode == 4) {
            if (mode == 2) one_player_layers();
            else versus_layers();
            play_sound_stream(0, kLoadingMusic, false);
            // Remembered for dest, which stops either the stream or the loading sound by it.
            music = 1;
        }
        state = 2;
    }
    if (state == 2 && mode >= 3 && mode <= 5) read_anchors();
    // The answer is false on each path, so the task does not end by itself; it goes on with
    // whatever mode is set.
    return false;
}

void TaskWaitScreen::disp()
{
    // The anchors are read in state 2 of modes 3 to 5, and disp keeps to the same condition.
    if (state != 2 || mode < 3 || mode > 5) return;
    GameSequence* game = get_game_sequence();
    if (!game) return;
    const VersusState* versus = game->get_versus_state();
    ItemMain* items = get_item_main();
    // Mode 4 takes the plate texts from the card records, except in start-up mode 3 or match kind
    // 2, where the versus records serve.
    const bool card_records = mode == 4 && sys_get_start_up_mode() != 3 && versus->get_match_kind() != 2;
    for (int32_t side = 0; side < 2; ++side) {
        const PlayerRecord* record =
            card_records ? (items ? items->get_player_record(side) : nullptr) : versus->get_player_record(side);
        print_set_font(56);
        print_set_priority(22);
        const bool card = versus->side_has_card(side);
        // info_anchor holds the two text positions at 0 and 1 and the two bar positions at 2 and
        // 3, hence 2 + side.
        if (const Anchor& a = info_anchor[2 + side]; a.found)
            icrw_info_draw_bar(side, a.x, a.y, 22, a.opacity, card);
        if (const Anchor& a = info_anchor[side]; a.found) icrw_info_draw_text(side, a.x, a.y, 22, a.opacity);
        // Without a record neither text line is printed, while the bar and card text above do not
        // depend on it.
        for (int32_t line = 0; line < 2 && record; ++line) {
            const Anchor& a = plate_anchor[side][line];
            if (!a.found) continue;
            print_locate(a.x, a.y, a.mode);
            print_set_color(0xFFFFFFFFu);
            print_set_alpha(a.opacity);
            print_printf("%s", line == 0 ? record->card_text_d : record->card_text_e);
        }
        print_set_color(0xFFFFFFFFu);
        // Modes 4 and 5 hand the side's plate text to the platform's plate printer, which this
        // platform does not have.
    }
}

// Leaving the matching screens takes the card information plates their name plates showed.
void TaskWaitScreen::leave_mode()
{
    // Tests the mode being left, so callers must run this before they change it.
    if (mode < 3 || mode > 5) return;
    icrw_info_free_icons(0);
    icrw_info_free_icons(1);
}

bool TaskWaitScreen::dest()
{
    leave_mode();
    // Layers go before the art they are drawn from, as in set_mode.
    free_slots(0, 18);
    release_assets();
    if (music) stop_sound_stream(0);
    else stop_sound("ji_load");
    music = 0;
    return true;
}

TaskWaitScreen* get_wait_screen() { return g_wait.built() ? g_wait.ptr() : nullptr; }

void static_objects_wait_screen() { g_wait.construct(); }

void start_wait_screen_task()
{
    if (TaskWaitScreen* w = get_wait_screen()) start_task(w, "WAIT_SCREEN");
}

void open_wait_screen()
{
    if (TaskWaitScreen* w = get_wait_screen()) w->set_mode(1);
}

void close_wait_screen()
{
    if (TaskWaitScreen* w = get_wait_screen()) w->set_mode(0);
}

void open_wait_screen_single(int32_t chara, int32_t stage_kind)
{
    TaskWaitScreen* w = get_wait_screen();
    if (!w) return;
    // set_mode comes first because it resets both characters to 21 when the mode changes. The
    // restart set at the end also covers the case where mode 2 was already open.
    w->set_mode(2);
    w->chara[0] = chara;
    w->chara[1] = 21;
    w->stage_kind = stage_kind;
    w->restart = 1;
}

void open_wait_screen_vs(int32_t chara0, int32_t chara1, int32_t front_side)
{
    TaskWaitScreen* w = get_wait_screen();
    if (!w) return;
    // The same order as in the one-player opener: mode first, then the characters, then the
    // restart.
    w->set_mode(4);
    w->chara[0] = chara0;
    w->chara[1] = chara1;
    w->front_side = front_side;
    w->restart = 1;
}

void open_wait_screen_vs2(int32_t chara0, int32_t chara1, int32_t, int32_t, int32_t front_side)
{
    open_wait_screen_vs(chara0, chara1, front_side);
}

bool wait_screen_busy()
{
    TaskWaitScreen* w = get_wait_screen();
    // A task that is not running counts as not busy, so a caller waiting on this is not held up by
    // it.
    if (!w || !is_task_alive(w)) return false;
    // restart is tested too, since until ctrl has run, state may still be 2 from the mode shown
    // before.
    if (w->restart || w->state != 2) return true;
    // Slots 5 and 10 hold the two sides' character layers, whose opening must be over before the
    // screen counts as ready.
    for (int32_t slot : {5, 10})
        if (!aet_object_wait_over(w->slots[slot])) return true;
    return false;
}

bool wait_screen_matching_value()
{
    TaskWaitScreen* w = get_wait_screen();
    // While a restart is pending the flag would belong to the earlier mode, so the answer is false
    // until ctrl has taken it up.
    return w && is_task_alive(w) && !w->restart && w->variant_a;
}
