/*
 * Draws and times the card displays of each player side: the start plate, the rank gauge with its
 * messages, the card base with name and rank, and a shared base object. Other code requests a
 * display by setting a state number or message row in the side's task; disp() then creates the
 * layout objects, moves through the states and frees them, while ctrl() counts only the message
 * pages. Card data for the drawings comes through icrw_info_card_view(), which picks the card in
 * the device or a converted player record. Object ids are 0 when nothing is shown, and the states
 * rely on that.
 */
#include "arcade/src/card/icrw_info.h"

#include <cstring>
#include <string>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/card/card_convert.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/system_layer.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/sound/sound.h"
#include "cs/cs_state.h"
#include "cs/online/online.h"
#include "port/platform_system.h"
#include "port/static_objects.h"

// Columns are frames per page, repeat, priority and up to three pages; the first null page ends
// the message. Repeating rows stay until they are cleared or a row of higher priority takes over,
// as row 3 does when row 4 or 5 follows it.
const CardInfoMessage kCardInfoMessages[10] = {
    {180, false, 0, {"テストメッセージ１", nullptr, nullptr}},
    {180, false, 0, {"テストメッセージ２", "ブリンクテスト…", nullptr}},
    {180, true, 0, {"カードに書き込んでいます", "カードを抜かないで下さい", "失敗したらどうしましょ…"}},
    {60, true, 2, {"データを書き込んでいます…", "カードを抜かないで下さい！", nullptr}},
    {120, false, 3, {"正しくセーブされました", nullptr, nullptr}},
    {120, false, 3, {"書き込みに失敗しました", "データが破損した恐れがあります", "スタッフにお問合わせ下さい"}},
    {60, true, 1, {"本日はカード受け付けを終了しました", nullptr, nullptr}},
    {60, true, 1, {"間もなくカード受け付け終了の時間です", nullptr, nullptr}},
    {60, true, 1, {"カード受け付けを終了しました", nullptr, nullptr}},
    {60, true, 1, {"間もなくカード受け付けを終了します", nullptr, nullptr}},
};

namespace {

StaticObject<TaskIcrwInfo> g_info_tasks[2];

TaskIcrwInfo* info_task(int32_t side)
{
    if (side < 0 || side > 1 || !g_info_tasks[side].built()) return nullptr;
    return g_info_tasks[side].ptr();
}

TaskIcrwInfo* live_info(int32_t side)
{
    // Used where a stopped task must answer as absent; the setters go through info_task() and also
    // reach a built task that is not running.
    TaskIcrwInfo* task = info_task(side);
    return task && is_task_alive(task) ? task : nullptr;
}

const PlayerRecord* side_record(int32_t side)
{
    GameSequence* game = get_game_sequence();
    // Null without a running game sequence, so callers must test it.
    return game ? game->get_versus_state()->get_player_record(side) : nullptr;
}

bool match_kind_2()
{
    GameSequence* game = get_game_sequence();
    return game && game->get_versus_state()->get_match_kind() == 2;
}

// A side whose card is in use: a loaded card; in a match of kind 2, a record with its card flag
// and without its entered flag.
bool card_in_use(int32_t side)
{
    // Outside kind 2 the card task decides; inside it the player record does, since the displayed
    // player need not be the one with a card in this slot.
    if (!match_kind_2()) return !icrw_is_guest(side);
    const PlayerRecord* record = side_record(side);
    return record && record->has_card && !record->profile_opponent;
}

IcrwInfoRankedQuery g_ranked_query = nullptr;

bool ranked()
{
    // A query set from outside replaces the normal test completely.
    return g_ranked_query ? g_ranked_query() : is_ranked_online_match();
}

bool wide_screen()
{
    const ScreenMode* mode = get_screen_mode();
    return mode && mode->wide;
}

// Layout scenes of the card displays.
constexpr int32_t kIconScene = 3;
constexpr int32_t kPlateScene = 5;
constexpr int32_t kGaugeScene = 283;
// The wide and the narrow screen have separate scenes for the card base, so its anchors need no
// extra shift.
int32_t base_scene() { return wide_screen() ? 332 : 331; }

// A one-shot object that stays on its last frame, and a looping one.
constexpr uint32_t kHoldEnd = 0x20000;
constexpr uint32_t kLoop = 0x10000;

// The x shift of the positions on a screen that is not wide: +128 for side 0, -128 for side 1.
float narrow_shift(int32_t side) { return wide_screen() ? 0.0f : (side == 0 ? 128.0f : -128.0f); }

std::string side_layer(const char* stem, int32_t side, const char* tail = "")
{
    // Side 0 with stem "card_icon" and tail "_c" gives "card_icon1p_c".
    return std::string(stem) + (side == 0 ? "1p" : "2p") + tail;
}

uint32_t create(int32_t scene, const std::string& layer, int32_t priority, uint32_t flags, const char* start = nullptr,
                const char* end = nullptr)
{
    return aet_create_object_simple(scene, layer.c_str(), priority, flags, start, end);
}

void free_object(uint32_t& id)
{
    // The id is taken by reference and set to 0, so freeing twice does nothing and tests such as
    // !gauge_effect tell whether the object exists.
    if (id) aet_free_object(id);
    id = 0;
}

// The position of a scene's layer at a frame; false (and 0, 0, 0) when the scene lacks it.
bool layer_position(int32_t scene, const std::string& layer, float frame, float out[3])
{
    // Zeroed first so that a caller who ignores the answer gets the origin and not old values.
    out[0] = out[1] = out[2] = 0.0f;
    AetLayoutMap map;
    aet_get_layout(&map, scene, nullptr, 0, 9, nullptr, frame);
    const LayerStatus* status = aet_layout_find(map, layer.c_str());
    if (!status) return false;
    out[0] = status->position[0];
    out[1] = status->position[1];
    out[2] = status->position[2];
    return true;
}

// An alpha of 0 to 1 as a byte.
uint32_t alpha_byte(float alpha)
{
    // Written as a negated comparison so that a NaN also ends up as 0. An alpha of 0.5 gives 127.
    if (!(alpha > 0.0f)) return 0;
    return alpha >= 1.0f ? 255u : static_cast<uint32_t>(alpha * 255.0f);
}

// One sprite by database id, resolution mode 9.
void put_sprite(int32_t sprite, float x, float y, int32_t priority, float scale_x = 1.0f, uint32_t flags = 0,
                float alpha = 1.0f)
{
    SprArgs args;
    args.id = sprite;
    args.position[0] = x;
    args.position[1] = y;
    args.scale[0] = scale_x;
    args.priority = priority;
    args.flags = flags;
    args.resolution_mode = 9;
    // The alpha goes into the top byte over full white, so 0.5 gives 0x7FFFFFFF.
    args.color = (alpha_byte(alpha) << 24) | 0x00FFFFFFu;
    spr_put(args);
}

// Text in font 1, white with the alpha: fixed cells of 24, or, for the record's texts on the
// alternative option, proportional with 3 of extra spacing.
void print_text(const char* text, float x, float y, int32_t priority, float alpha, bool record_rule)
{
    if (!text) return;
    app::PrintGCFont font(1);
    font.setSpacingType(0);
    font.setSize(24.0f);
    // The alternative spacing needs both the caller's wish and the option; card names pass false
    // and keep the fixed cells.
    if (record_rule && get_option_byte6() != 0) {
        font.setSpacingType(2);
        font.character_spacing = 3.0f;
    }
    app::PrintGC gc;
    gc.font = &font;
    gc.priority = priority;
    gc.resolution_mode = 9;
    gc.color[3] = static_cast<uint8_t>(alpha_byte(alpha));
    gc.cursor_x = gc.line_x = x;
    gc.cursor_y = gc.line_y = y;
    gc.printString(0, text, -1);
}

void start_plate(TaskIcrwInfo* task, int32_t value, bool records)
{
    // Only state 1 is set here. The object itself is created by step_plate() at the next display.
    task->plate_state = 1;
    task->plate_counter = 0;
    task->plate_value = value;
    task->plate_records = records ? 1 : 0;
}

}  // namespace

void static_objects_card_info_tasks()
{
    g_info_tasks[0].construct();
    g_info_tasks[1].construct();
}

TaskIcrwInfo* get_icrw_info_task(int32_t side) { return info_task(side); }

void start_icrw_info_task(TaskIcrwInfo* task, int32_t side)
{
    if (!task) return;
    // Stored before the start because init() computes the anchors from the side.
    task->side = side;
    start_task(task, side == 0 ? "ICRW_INFO_1P" : "ICRW_INFO_2P");
}

bool TaskIcrwInfo::init()
{
    refresh_anchor();
    plate_state = 0;
    plate_hold_frames = 60;
    plate_counter = 0;
    // -1 means no message, since row 0 is a real one.
    message_pending = message_current = -1;
    message_frames = message_page = 0;
    gauge_state = gauge_phase = 0;
    gauge_counter = 0;
    gauge_bar_done = 0;
    changing = 0;
    dan_message_state = 0;
    dan_message_count = 0;
    dan_message_active = 0;
    gen_requested = 0;
    // State 0 turns into the idle state 1 at the first display. Until then icrw_info_base_open()
    // has no effect.
    base_state = 0;
    base_open_variant = 0;
    return true;
}

void TaskIcrwInfo::refresh_anchor()
{
    layer_position(kIconScene, side_layer("card_icon", side, "_c"), 0.0f, anchor);
    // The layout position is shifted first, so everything derived from it below already fits the
    // narrow screen.
    anchor[0] += narrow_shift(side);
    // The text lies 28 to the right of the icon for side 0 and 28 to the left for side 1. With an
    // anchor of (100, 50), side 0 gets text at (128, 38) and its second line at y 49.
    text_anchor[0] = anchor[0] + (side == 0 ? 28.0f : -28.0f);
    text_anchor[1] = anchor[1] - 12.0f;
    text_anchor[2] = anchor[2];
    text_anchor_y2 = anchor[1] - 1.0f;
}

void TaskIcrwInfo::take_message(int32_t row)
{
    if (row < 0 || row > 9) return;
    // Equal priority does not replace: row 5 cannot push out row 4 while it shows, but either one
    // replaces row 3. A row that loses is dropped, not queued.
    if (message_current < 0 || kCardInfoMessages[row].priority > kCardInfoMessages[message_current].priority) {
        message_current = row;
        message_frames = 0;
        message_page = 0;
    }
}

void TaskIcrwInfo::step_message()
{
    if (message_pending >= 0) take_message(message_pending);
    // The pending row is used up whether or not it was taken.
    message_pending = -1;
    if (message_current < 0) return;
    const CardInfoMessage& row = kCardInfoMessages[message_current];
    // Compares the count before this frame. With 60 frames, the counts 0 to 60 keep the first
    // page, which makes 61 frames.
    const int32_t before = message_frames++;
    if (before <= row.frames) return;
    // This frame is the next page's first: every page shows for frames + 1 frames.
    message_frames = 1;
    ++message_page;
    // Another page follows only if there is one; otherwise the row starts over at page 0 or ends.
    if (message_page < 3 && row.pages[message_page]) return;
    message_page = 0;
    if (!row.repeat) message_current = -1;
}

bool TaskIcrwInfo::ctrl()
{
    // Taken once per frame, because icrw_info_card_view() chooses its source by this flag.
    match_kind_flag = match_kind_2() ? 1 : 0;
    step_message();
    return false;
}

void TaskIcrwInfo::free_objects()
{
    for (uint32_t* id : {&plate_object, &star_object, &gauge_window, &gauge_effect, &gauge_frame_object, &gauge_flash,
                         &dan_message_window, &gen_object, &base_object, &base_effect, &rank_icon, &title_plate})
        free_object(*id);
}

bool TaskIcrwInfo::dest()
{
    free_objects();
    // The states go back to 0 together with the objects, so that a later start does not wait on
    // ids that no longer exist.
    plate_state = 0;
    gauge_state = 0;
    dan_message_state = 0;
    base_state = 0;
    return true;
}

void TaskIcrwInfo::disp()
{
    // The states advance here and not in ctrl(), so a display that is skipped also stands still:
    // the plate outside ranked matches, the gauge and its message in play mode 3.
    if (ranked() && sys_get_start_up_mode() != 2) step_plate();
    if (get_play_mode() != 3) {
        step_gauge();
        step_dan_message();
    }
    step_gen_base();
    step_card_base();
}

void TaskIcrwInfo::step_plate()
{
    const float shift = narrow_shift(side);
    switch (plate_state) {
    case 1: {
        const CardRecord* card = icrw_info_card_view(side);
        // Single flag bytes of the record are read by offset. Without a card both are 0, which
        // selects the plain layers.
        const uint8_t byte12 = card ? reinterpret_cast<const uint8_t*>(card)[12] : 0;
        const uint8_t byte13 = card ? reinterpret_cast<const uint8_t*>(card)[13] : 0;
        // Bit 0x20 of byte 12 selects the "main" plate, but never for a plate showing a player
        // record. Bit 1 of byte 13 adds the star variant, for example "game_start_main_1p_star".
        std::string layer = !plate_records && (byte12 & 0x20) ? side_layer("game_start_main_", side)
                                                               : side_layer("game_start_", side);
        if (byte13 & 1) layer += "_star";
        free_object(plate_object);
        plate_object = create(kPlateScene, layer, 3, kHoldEnd);
        aet_set_object_position(plate_object, shift, 0.0f, 0.0f);
        // Side 0 stops at the layer's own "out" marker, side 1 at frame 60.
        plate_stop_frame = side == 0 ? aet_get_marker_frame(kPlateScene, layer.c_str(), "out") : 60.0f;
        plate_state = 2;
        break;
    }
    case 2:
        // The plate is paused at the stop frame, held, and then played on to its end. The star
        // effect exists only during the hold.
        if (aet_get_object_frame(plate_object) >= plate_stop_frame) {
            aet_set_object_play(plate_object, false);
            plate_counter = 0;
            plate_state = 3;
            const CardRecord* card = icrw_info_card_view(side);
            if (card && (reinterpret_cast<const uint8_t*>(card)[13] & 1)) {
                star_object = create(kPlateScene, side_layer("star_eff_", side), 3, kHoldEnd);
                aet_set_object_position(star_object, shift, 0.0f, 0.0f);
            }
        }
        break;
    case 3:
        // The hold ends on the 61st frame after the pause.
        if (++plate_counter > 60) {
            aet_set_object_play(plate_object, true);
            free_object(star_object);
            plate_state = 4;
        }
        break;
    case 4:
        if (aet_object_wait_over(plate_object)) {
            free_object(plate_object);
            plate_state = 0;
        }
        break;
    default: break;
    }
    if (!plate_object) return;
    float at[3];
    // The anchor is looked up at the plate's current frame, so the text travels with the moving
    // plate.
    layer_position(kPlateScene, side_layer("card_txt_", side, "_lt"), aet_get_object_frame(plate_object), at);
    at[0] += shift;
    if (plate_records) icrw_info_print_texts(side, at[0], at[1], 26);
    else if (ranked()) icrw_info_rank_line(side, at[0], at[1], 26);
}

void TaskIcrwInfo::step_gauge()
{
    const std::string bar_layer = side_layer("dan_gauge_bar_", side, "_l");
    const char* suffix = get_option_byte6() != 0 ? "_e" : "";
    auto draw_bar = [&](float frame) {
        float at[3];
        layer_position(kGaugeScene, bar_layer, frame, at);
        // The bar is one sprite stretched in x: 25 percent draws it at a quarter of its width.
        put_sprite(shown_sprite, at[0], at[1], 19, shown_percent / 100.0f);
        return at[0];
    };
    switch (gauge_state) {
    // State 1 opens the window, 2 runs the phases, 3 and 4 close it, and 0 draws nothing.
    case 1:
        free_object(gauge_window);
        gauge_window = create(kGaugeScene, side_layer("dan_gauge_win", side, "_in") + suffix, 17, kHoldEnd, "in_start",
                              "in_end");
        gauge_phase = 1;
        gauge_bar_done = 0;
        gauge_state = 2;
        break;
    case 2: {
        // The bar's layer is read backwards while the window opens: window frame 0 takes layer
        // frame 10, and window frame 10 takes layer frame 0. The closing below reads the same
        // layer forwards.
        const float bar_x = draw_bar(10.0f - aet_get_object_frame(gauge_window));
        const std::string side_tail = side == 0 ? "1p" : "2p";
        switch (gauge_phase) {
        case 1:
            if (aet_object_wait_over(gauge_window)) {
                // After a match the shown values are already the new ones, so the moving phase is
                // skipped.
                gauge_phase = gauge_after_match ? 3 : 2;
                gauge_counter = 0;
            }
            break;
        case 2:
            if (changing) {
                if (!gauge_frame_object)
                    gauge_frame_object = create(kGaugeScene, "dan_waku_hendou_" + side_tail, 19, kLoop);
                if (!gauge_effect) {
                    const std::string effect = change_direction == 1 ? std::string("dan_eff_up_1p")
                                                                     : "dan_eff_down_" + side_tail;
                    gauge_effect = create(kGaugeScene, effect, 21, kLoop);
                }
                // The effect rides on the end of the bar, 2 units for each percent: at 50 percent
                // it stands 100 to the right of the bar's start.
                aet_set_object_position(gauge_effect, 2.0f * shown_percent + bar_x, 0.0f, 0.0f);
                shown_percent += change_step;
                const int32_t rising = change_direction == 1 ? 1439 : 1441;
                // The bar changes sprite every two frames between 13953 and the one for rising or
                // falling.
                shown_sprite = (gauge_counter / 2) % 2 == 0 ? 13953 : rising;
            }
            if (++gauge_counter >= 60) {
                // Sixty steps of 0.016 cover only 96 percent of the way, so the end is set exactly
                // here. From 40 to 90 the step is 0.8, which reaches 88 before this line makes it
                // 90.
                shown_percent = target_percent;
                shown_sprite = target_sprite;
                free_object(gauge_effect);
                gauge_phase = 3;
                gauge_counter = 0;
            }
            break;
        case 3:
            if (changing) {
                if (!gauge_frame_object)
                    gauge_frame_object = create(kGaugeScene, "dan_waku_hendou_" + side_tail, 19, kLoop);
                if (!gauge_flash && flash_kind != 0) {
                    const std::string flash = (flash_kind == 1 ? "dan_flash_white_" : "dan_flash_red_") + side_tail;
                    gauge_flash = create(kGaugeScene, flash, 19, kLoop);
                }
            }
            // Holds the result, with its frame and flash, for 91 frames.
            if (++gauge_counter >= 91) {
                aet_set_object_visible(gauge_frame_object, false);
                aet_set_object_visible(gauge_flash, false);
                gauge_phase = 4;
            }
            break;
        case 4:
            // A promotion or demotion moved the target to 100 or 0, and after a match it is only
            // here that the bar takes it.
            shown_percent = target_percent;
            shown_sprite = target_sprite;
            gauge_bar_done = 1;
            break;
        default: break;
        }
        if (gauge_bar_done) {
            // The opening window is freed before the closing one takes over the same id, otherwise
            // its object would be lost.
            free_object(gauge_window);
            free_object(gauge_frame_object);
            free_object(gauge_flash);
            gauge_window = create(kGaugeScene, side_layer("dan_gauge_win", side, "_out") + suffix, 17, kHoldEnd,
                                  "out_start", "out_end");
            gauge_state = 3;
        }
        break;
    }
    case 3:
    case 4:
        gauge_state = 4;
        draw_bar(aet_get_object_frame(gauge_window));
        // The closed gauge is freed at its own end: nothing waits for it.
        if (aet_get_object_end(gauge_window)) {
            free_object(gauge_window);
            gauge_state = 0;
            gauge_phase = 0;
        }
        break;
    default: break;
    }
}

void TaskIcrwInfo::step_dan_message()
{
    const std::string text_layer = side_layer("dan_mess_txt_", side, "_c");
    auto draw_message = [&] {
        float at[3];
        layer_position(kGaugeScene, text_layer, 10.0f - aet_get_object_frame(dan_message_window), at);
        // Two messages take turns of 60 frames each: frames 0 to 59 show the first, 60 to 119 the
        // second. A single message stays put.
        const int32_t which = dan_message_count > 1 ? (dan_message_frames / 60) % 2 : 0;
        put_sprite(dan_message_sprites[which], at[0], at[1], 25);
        ++dan_message_frames;
    };
    switch (dan_message_state) {
    case 1:
        free_object(dan_message_window);
        dan_message_window = create(kGaugeScene, side_layer("dan_mess_win", side, "_in"), 17, kHoldEnd, "in_start",
                                    "in_end");
        dan_message_frames = 0;
        dan_message_state = 2;
        break;
    case 2:
        // During a replay the window is only hidden. Nothing is drawn or counted, so the message
        // continues where it stopped.
        if (game_vs_in_replay_state()) {
            aet_set_object_visible(dan_message_window, false);
            break;
        }
        aet_set_object_visible(dan_message_window, true);
        draw_message();
        break;
    case 3:
        draw_message();
        // The hold is lowered before the test, so a hold of 0 closes the window on the first frame
        // of this state.
        if (--dan_message_hold <= 0) {
            free_object(dan_message_window);
            dan_message_window = create(kGaugeScene, side_layer("dan_mess_win", side, "_out"), 17, kHoldEnd,
                                        "out_start", "out_end");
            dan_message_state = 4;
        }
        break;
    case 4:
        draw_message();
        // The closed message is freed at its own end: nothing waits for it.
        if (aet_get_object_end(dan_message_window)) {
            free_object(dan_message_window);
            dan_message_state = 0;
            // Cleared only once the closing has played out; until then icrw_info_hide_unused()
            // still finds the message.
            dan_message_active = 0;
        }
        break;
    default: break;
    }
}

void TaskIcrwInfo::step_gen_base()
{
    // A request lasts for one display. Whoever wants the object kept must ask again every frame,
    // and the first display without a request frees it.
    if (!gen_requested) {
        free_object(gen_object);
        return;
    }
    gen_requested = 0;
    if (!gen_object) {
        // The remainder picks one of the markers "0" to "6", so 9 gives "2". The same marker is
        // start and end, which holds the object on that one picture.
        const std::string marker = std::to_string(gen_marker % 7);
        gen_object = create(kPlateScene, "gen_base", gen_priority, kHoldEnd, marker.c_str(), marker.c_str());
    }
    // Position, priority and alpha follow each request, while the marker counts only when the
    // object is created.
    aet_set_object_position(gen_object, gen_position[0], gen_position[1], gen_position[2]);
    aet_set_object_priority(gen_object, gen_priority);
    aet_set_object_alpha(gen_object, gen_alpha);
}

namespace {

// The card base's layers: by phase (0 in, 1 out, 2 stage) and variant.
std::string base_layer(int32_t phase, bool open, bool star, int32_t side)
{
    const std::string p = side == 0 ? "1p" : "2p";
    std::string name;
    // Side 0 opening with a star gives "card_base_1p_open_in_star". The open variant's closing
    // layer has no "open" in its name: "card_base_1p_out".
    if (phase == 0) name = "card_base_" + p + (open ? "_open_in" : "_close_in");
    else if (phase == 1) name = "card_base_" + p + (open ? "_out" : "_close_out");
    else name = "card_base_" + p + "_stg";
    return star ? name + "_star" : name;
}

// The five text anchor layers of a phase (missing ones empty).
void anchor_layers(int32_t phase, bool open, int32_t side, std::string out[5])
{
    const std::string p = side == 0 ? "1p" : "2p";
    // The stage phase has a single set of names, so the variant does not matter there. Side 0 gets
    // "card_name_pla_1p_opn_in_lt" when opening and "card_name_pla_1p_stg_lt" on the stage.
    if (phase == 2 || open) {
        const std::string t = phase == 0 ? "in" : phase == 1 ? "out" : "stg";
        const std::string o = phase == 2 ? "" : "opn_";
        out[0] = "card_txt_kachi" + p + "_" + t + "_l";
        out[1] = "card_name_pla_" + p + "_" + o + t + "_lt";
        out[2] = "card_cha_name_" + p + "_pst_" + t + "_c";
        out[3] = "card_prd_" + p + "_" + o + t + "_lt";
        out[4] = "card_prd_" + p + "_" + o + t + "_btm_lt";
        return;
    }
    const std::string t = phase == 0 ? "cls_in" : "cls_out";
    out[0] = "card_txt_kachi" + p + "_" + t + "_l";
    out[1] = "card_name_pla_" + p + "_" + t + "_lt";
    out[2] = "card_cha_name_" + p + "_pst_" + t + "_c";
    // The closed variant has no anchors for the last two texts. step_phase() skips the empty
    // names, and those anchors keep their last values.
    out[3].clear();
    out[4].clear();
}

}  // namespace

void TaskIcrwInfo::step_card_base()
{
    // The states run 1 idle, 2 and 3 open, 6 and 7 stage, 4 and 5 close, then back to 1. The even
    // ones create their objects and move on, so the texts first appear one display later.
    const CardRecord* card = icrw_info_card_view(side);
    const bool star = card && (reinterpret_cast<const uint8_t*>(card)[13] & 1);
    const std::string p = side == 0 ? "1p" : "2p";
    auto create_phase = [&](int32_t phase) {
        const bool open = base_open_variant != 0;
        free_object(base_object);
        free_object(base_effect);
        base_phase = phase;
        base_loop = 0;
        base_object = create(base_scene(), base_layer(phase, open, star, side), 11, kHoldEnd);
        // Only the opening has an entry effect; the looping one follows in step_phase() once the
        // base has ended.
        if (star && phase == 0)
            base_effect = create(base_scene(), "star_eff_card_entry_" + p + (open ? "_open" : "_close"), 11, kHoldEnd);
        if (star && phase == 0) play_sound("06title_ban");
        if (star && phase == 1) play_sound("nintei_01");
    };
    // One step of the phase; true once the base object has ended. The closing is waited for
    // (`waited`: art whose end never comes counts as ended at once); elsewhere the effect follows
    // the base object's own end.
    auto step_phase = [&](bool waited) {
        const bool ended = waited ? aet_object_wait_over(base_object) : aet_get_object_end(base_object);
        // base_loop makes the change happen once, although the ended object keeps answering true
        // on later frames.
        if (ended && !base_loop) {
            base_loop = 1;
            free_object(base_effect);
            if (star && base_phase != 1) {
                // Only an opening in the open variant takes the "_open" loop; the stage phase uses
                // the "_close" one.
                const bool open = base_phase == 0 && base_open_variant;
                base_effect = create(base_scene(), "star_eff_card_loop_" + p + (open ? "_open" : "_close"), 11, kLoop);
            }
        }
        std::string layers[5];
        anchor_layers(base_phase, base_open_variant != 0, side, layers);
        const float frame = aet_get_object_frame(base_object);
        for (int32_t k = 0; k < 5; ++k) {
            if (layers[k].empty()) continue;
            // The anchors are read at the base object's current frame, so rank line and name move
            // along with the animation.
            layer_position(base_scene(), layers[k], frame, base_anchors[k]);
        }
        if (ranked()) icrw_info_rank_line(side, base_anchors[0][0], base_anchors[0][1], 17);
        icrw_info_print_card_name(side, base_anchors[1][0], base_anchors[1][1], 11);
        return ended;
    };
    switch (base_state) {
    case 2: create_phase(0); base_state = 3; break;
    case 3: step_phase(false); break;
    case 4: create_phase(1); base_state = 5; break;
    case 5:
        if (step_phase(true)) base_state = 1;
        break;
    case 6: create_phase(2); base_state = 7; break;
    case 7:
        // Once the stage animation has ended the card counts as closed up, so a later closing uses
        // the "_close_out" layers.
        if (step_phase(false)) base_open_variant = 0;
        break;
    case 1:
        // Idle frees on every display, so setting state 1 is enough to remove the whole card base,
        // including the icons created while printing the name.
        for (uint32_t* id : {&base_object, &base_effect, &rank_icon, &title_plate}) free_object(*id);
        break;
    // Reached from state 0 after init() or dest().
    default: base_state = 1; break;
    }
}

float icrw_info_gauge_percent(int32_t rank, int32_t points)
{
    const int32_t lower = dan_floor_points(rank);
    const int32_t upper = dan_promotion_points(rank);
    // A rank without a span between its limits would divide by zero; it shows full or empty
    // instead.
    if (upper <= lower) return points >= upper ? 100.0f : 0.0f;
    // With a floor of 1000 and a promotion at 3000, 1500 points give 25 percent. Points outside
    // the span are clamped to 0 or 100.
    float ratio = static_cast<float>(points - lower) / static_cast<float>(upper - lower);
    if (ratio < 0.0f) ratio = 0.0f;
    if (ratio > 1.0f) ratio = 1.0f;
    return ratio * 100.0f;
}

void TaskIcrwInfo::icrw_info_set_dan(const PlayerRecord* record, bool after_match)
{
    if (!record) return;
    const int32_t rank = record->dan;
    const int32_t points = record->experience;
    int32_t sprite = 1440;
    // The promotion chance is tested first and wins over the demotion risk; 1440 is used when
    // neither applies.
    if (dan_promotion_chance(rank, record->win_chain)) sprite = 1439;
    else if (dan_demotion_risk(rank, record->loss_chain)) sprite = 1441;
    gauge_after_match = after_match ? 1 : 0;
    target_rank = rank;
    target_points = points;
    target_sprite = sprite;
    target_percent = icrw_info_gauge_percent(rank, points);
    const int32_t flags = dan_get_change_flags(side);
    if (after_match) {
        shown_rank = rank;
        shown_points = points;
        shown_sprite = sprite;
        // Taken before a promotion or demotion moves the target below, so the bar opens at the
        // real percentage.
        shown_percent = target_percent;
        changing = dan_has_change(side) || (flags & 0x3F) ? 1 : 0;
    } else if (rank == shown_rank && points == shown_points) {
        changing = 0;
    }
    flash_kind = 0;
    if (flags & kDanPromotionMask) {
        flash_kind = 1;
        // A change of rank is shown as a full or an empty bar, whatever the points within the new
        // rank are.
        target_percent = 100.0f;
    } else if (flags & (kDanDemoteByPoints | kDanDemoteByChain)) {
        flash_kind = 2;
        target_percent = 0.0f;
    }
    // Must come after the target has been overridden, otherwise direction and step would aim at
    // the old value.
    change_direction = target_percent > shown_percent ? 1 : target_percent < shown_percent ? 2 : 0;
    change_step = (target_percent - shown_percent) * 0.016f;
}

void icrw_info_request_message(int32_t side, int32_t row)
{
    // The message is taken at once, not at the next ctrl(), and may lose against the one showing.
    if (TaskIcrwInfo* task = info_task(side)) task->take_message(row);
}

int32_t icrw_info_get_message(int32_t side)
{
    const TaskIcrwInfo* task = live_info(side);
    // A task that is not alive reports no message, so icrw_info_message_idle() is then true.
    return task ? task->message_current : -1;
}

bool icrw_info_message_idle(int32_t side) { return icrw_info_get_message(side) < 0; }

void icrw_info_clear_message(int32_t side)
{
    if (TaskIcrwInfo* task = info_task(side)) {
        // Both the shown and the waiting row go, so nothing comes back on the next frame.
        task->message_current = task->message_pending = -1;
        task->message_frames = task->message_page = 0;
    }
}

void icrw_info_start_game_start(int32_t value)
{
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrwInfo* task = info_task(side);
        // A plate already running is left alone, so a repeated call cannot restart it.
        if (!task || task->plate_state != 0) continue;
        const PlayerRecord* record = side_record(side);
        // Unlike card_in_use(), this also accepts a record with its profile_opponent flag set.
        const bool carded = match_kind_2() ? record && record->has_card : !icrw_is_guest(side);
        if (carded) start_plate(task, value, false);
    }
}

void icrw_info_start_game_start_records(int32_t value)
{
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrwInfo* task = info_task(side);
        const PlayerRecord* record = side_record(side);
        if (!task || task->plate_state != 0 || !record) continue;
        // Opponent records get the plate with the record's own texts. Others need the card flag,
        // and a record with neither gets no plate.
        if (record->profile_opponent || record->team_opponent) start_plate(task, value, true);
        else if (record->has_card) start_plate(task, value, false);
    }
}

void icrw_info_stop_game_start()
{
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrwInfo* task = info_task(side);
        if (!task) continue;
        free_object(task->plate_object);
        free_object(task->star_object);
        // Stops without the closing part of the animation, and the side can start a new plate at
        // once.
        task->plate_state = 0;
    }
}

void icrw_info_hide_unused()
{
    if (!ranked()) return;
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrwInfo* task = info_task(side);
        // Despite the name, it closes the messages of the sides whose card is in use. Sides
        // without an active message are skipped, because state 3 expects an open window.
        if (!task || !card_in_use(side) || !task->dan_message_active) continue;
        task->dan_message_state = 3;
        task->dan_message_hold = 0;
    }
}

void icrw_info_show_dan()
{
    if (!ranked()) return;
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrwInfo* task = info_task(side);
        if (!task || !card_in_use(side)) continue;
        task->icrw_info_set_dan(side_record(side), true);
        // The gauge opens even if no message follows.
        task->gauge_state = 1;
        const int32_t flags = dan_get_change_flags(side);
        const bool alternative = get_option_byte6() != 0;
        task->dan_message_count = 0;
        // This flag on its own has a message of its own. Otherwise the masks 0x15 and 0x2A each
        // add at most one, so the list never holds more than two sprites.
        if (flags == kDanPromoteOnLoss) {
            task->dan_message_sprites[task->dan_message_count++] = alternative ? 55110 : 1447;
        } else {
            if (flags & 0x15) task->dan_message_sprites[task->dan_message_count++] = alternative ? 55108 : 1445;
            if (flags & 0x2A) task->dan_message_sprites[task->dan_message_count++] = alternative ? 55109 : 1446;
        }
        // Without a sprite the message stays closed, since step_dan_message() draws entry 0
        // without looking at the count.
        if (task->dan_message_count > 0) {
            task->dan_message_state = 1;
            task->dan_message_hold = 120;
            task->dan_message_active = 1;
        }
    }
}

void icrw_info_reset_dan(int32_t side)
{
    if (TaskIcrwInfo* task = info_task(side)) {
        // Removes gauge and message at once, without their closing animations.
        for (uint32_t* id : {&task->gauge_window, &task->gauge_frame_object, &task->gauge_effect, &task->gauge_flash,
                             &task->dan_message_window})
            free_object(*id);
        task->gauge_state = task->gauge_phase = 0;
        task->dan_message_state = 0;
        task->dan_message_active = 0;
    }
}

void icrw_info_base_open(int32_t side, bool open)
{
    TaskIcrwInfo* task = info_task(side);
    // Accepted only when idle, so an open or closing base must first return to state 1.
    if (!task || task->base_state != 1) return;
    task->base_state = 2;
    task->base_open_variant = open ? 1 : 0;
}

int32_t icrw_info_base_close(int32_t side)
{
    TaskIcrwInfo* task = info_task(side);
    if (!task || (task->base_state != 3 && task->base_state != 7)) return -1;
    const int32_t old = task->base_state;
    task->base_state = 4;
    // Answers 0 when the opened card was closed and 4 when it was on the stage; -1 means that
    // nothing was closed.
    return old - 3;
}

void icrw_info_base_stage(int32_t side)
{
    TaskIcrwInfo* task = info_task(side);
    // Only a card shown in the open variant can go to the stage.
    if (task && task->base_state == 3 && task->base_open_variant) task->base_state = 6;
}

void icrw_info_base_reset(int32_t side)
{
    if (TaskIcrwInfo* task = info_task(side)) {
        // The objects themselves are freed by the idle state at the next display.
        task->base_state = 1;
        task->base_open_variant = 0;
    }
}

bool icrw_info_base_shown(int32_t side)
{
    const TaskIcrwInfo* task = info_task(side);
    // State 3 covers the opening animation as well as the finished one.
    return task && (task->base_state == 3 || task->base_state == 7);
}

bool icrw_info_base_not_closing(int32_t side)
{
    const TaskIcrwInfo* task = info_task(side);
    // A missing task answers false here, the same as a closing one.
    return task && task->base_state != 4 && task->base_state != 5;
}

bool icrw_info_base_not_staging(int32_t side)
{
    const TaskIcrwInfo* task = info_task(side);
    return task && task->base_state != 6 && task->base_state != 7;
}

bool icrw_info_alive(int32_t side) { return live_info(side) != nullptr; }
// Without a side, only side 1 is asked.
bool icrw_info_alive() { return icrw_info_alive(1); }

const CardRecord* icrw_info_card_view(int32_t side)
{
    TaskIcrwInfo* task = info_task(side);
    if (!task) return nullptr;
    // The card in the device is used directly unless the match is of kind 2 or the plate shows a
    // player record.
    if (!task->match_kind_flag && !task->plate_records) {
        const CardPayload* payload = card_get_payload(side, kCardBlockWork, 0);
        return payload ? &payload->record : nullptr;
    }
    // The converted card lives in the task and is rebuilt by each call, so the pointer must not be
    // kept beyond the next one for the same side. Clearing it first keeps values of an earlier
    // player out.
    std::memset(&task->card_view, 0, sizeof(task->card_view));
    player_record_to_card_record(&task->card_view, side_record(side));
    return &task->card_view;
}

void icrw_info_refresh_anchor(int32_t side)
{
    if (TaskIcrwInfo* task = info_task(side)) task->refresh_anchor();
}

void icrw_info_rank_line(int32_t side, float x, float y, int32_t priority, float alpha)
{
    if (live_info(side) && ranked()) disp_online_rank_info(side, x, y, priority, alpha);
}

void icrw_info_print_texts(int32_t side, float x, float y, int32_t priority, float alpha)
{
    if (!live_info(side)) return;
    const PlayerRecord* record = side_record(side);
    if (!record) return;
    print_text(record->card_text_d, x, y, priority, alpha, true);
    // The second text sits 26 below the first.
    print_text(record->card_text_e, x, y + 26.0f, priority, alpha, true);
}

namespace {

// The plate sprite twice (the second mirrored), the name, and in ranked online matches the rank
// icon; the title plate of a nonzero title value.
void print_name_plate(TaskIcrwInfo* task, const char* name, int32_t rank, int32_t title, float x, float y,
                      int32_t priority, float alpha, bool record_rule)
{
    const int32_t side = task->side;
    const int32_t sprite = side == 0 ? 29 : 31;
    int32_t rect[4];
    spr_get_sprite_rect(sprite, rect);
    put_sprite(sprite, x, y, priority, 1.0f, 0, alpha);
    // The mirrored half starts at twice rect[2] less 2, so a rect[2] of 100 puts it 198 to the
    // right.
    put_sprite(sprite, x + 2.0f * float(rect[2]) - 2.0f, y, priority, 1.0f, SPR_FLIP_X, alpha);
    print_text(name, x + 7.0f, y + 6.0f, priority, alpha, record_rule);
    if (ranked()) {
        // Created once and then only moved. A new rank shows up after the icon has been freed, by
        // icrw_info_free_icons() or by the idle card base.
        if (!task->rank_icon) {
            const char* marker = dan_get_name_text(rank);
            task->rank_icon = create(kPlateScene, dan_icon_layer_name(side), priority, kHoldEnd, marker, marker);
        }
        aet_set_object_position(task->rank_icon, x + 300.0f, y + 19.0f, 0.0f);
    }
    if (title == 0) {
        free_object(task->title_plate);
        return;
    }
    // The title plate comes from a module whose lookups give no layer: none is shown.
    const char* layer = removed_module_zero_a(side, title);
    const char* marker = removed_module_zero_b(side, title);
    if (!task->title_plate && layer && marker)
        task->title_plate = create(removed_module_value5(), layer, priority, kHoldEnd, marker, marker);
    if (task->title_plate) aet_set_object_position(task->title_plate, x + 398.0f, y + 18.0f, 0.0f);
}

}  // namespace

void icrw_info_print_card_name(int32_t side, float x, float y, int32_t priority, float alpha)
{
    TaskIcrwInfo* task = live_info(side);
    const CardRecord* card = task ? icrw_info_card_view(side) : nullptr;
    if (!card) return;
    // Only a live task may print: the plate keeps its objects in the task, and dest() is what
    // frees them.
    print_name_plate(task, card->name, card->rank, card->value_336, x, y, priority, alpha, false);
}

void icrw_info_print_record_name(int32_t side, float x, float y, int32_t priority, float alpha)
{
    TaskIcrwInfo* task = live_info(side);
    const PlayerRecord* record = task ? side_record(side) : nullptr;
    if (!record) return;
    print_name_plate(task, record->name, record->dan, record->card_value_e, x, y, priority, alpha, true);
}

void icrw_info_free_icons(int32_t side)
{
    if (TaskIcrwInfo* task = live_info(side)) {
        free_object(task->rank_icon);
        free_object(task->title_plate);
    }
}

void icrw_info_request_gen_base(const float position[3], int32_t priority, int32_t marker, float alpha)
{
    // There is one such object for both sides, and it belongs to the task of side 0.
    TaskIcrwInfo* task = info_task(0);
    if (!task || !position) return;
    task->gen_requested = 1;
    task->gen_position[0] = position[0];
    task->gen_position[1] = position[1];
    task->gen_position[2] = position[2];
    task->gen_priority = priority;
    // Negative markers become 0, because the remainder taken in step_gen_base() would stay
    // negative and name no digit from 0 to 6.
    task->gen_marker = marker < 0 ? 0 : marker;
    task->gen_alpha = alpha;
}

// Passing null brings the normal ranked test back.
void icrw_info_set_ranked_query(IcrwInfoRankedQuery query) { g_ranked_query = query; }
