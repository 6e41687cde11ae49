// The in-match HUD "GAME_VS_2D". It follows the match only through the sequencer's hook events
// and reads what it shows every frame from the game in progress and the fighter manager.
#include "arcade/src/match/game_vs_2d.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/select/play_mode.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/static_objects.h"

namespace {

constexpr uint32_t kHoldAtEnd = 0x20000;
constexpr uint32_t kLoop = 0;
constexpr int32_t kFlashFrames = 20;
// The timer has two digits for whole seconds. At 60 frames a second, 6000 frames is 100 seconds,
// the first value that no longer fits, so draw_timer shows 99 and 99 from here up.
constexpr int32_t kTimerFull = 6000;

constexpr int32_t kSprLifeCap = 1296;
constexpr int32_t kSprTrailCap = 1297;
constexpr int32_t kSprLifeBody = 1298;
constexpr int32_t kSprTrailBody = 1299;
constexpr int32_t kSprPlateBody = 1320;
constexpr int32_t kSprPlateEnd = 1321;
// This and the three digit constants below each hold the sprite of the digit 0. The digit to draw
// is added to it, so ten consecutive ids must be the digits in order: the large timer uses 1332 to
// 1341 and the small one starts right after at 1342.
constexpr int32_t kDigitsLargeTimer = 1332;
constexpr int32_t kDigitsSmallTimer = 1342;
constexpr int32_t kDigitsDrink = 1322;
constexpr int32_t kDigitsScore = 1427;
constexpr int32_t kScorePanelScene = 281;

// A name's place in this list is the index of its record in the energy unit's layers, so the order
// must agree with the kLayer constants that the draw methods index with.
constexpr const char* kEnergyLayerNames[kEnergyLayerCount] = {
    "lifegauge1p_end_r",        "lifegauge1p_start_l",      "lifegauge2p_end_l",
    "lifegauge2p_start_r",      "time_count_lerge_left_c",  "time_count_lerge_right_c",
    "time_count_small_left_c",  "time_count_small_right_c", "ringname1p_l",
    "ringname2p_r",             "name_base1p_l",            "name_base2p_r",
};
constexpr const char* kWinMarkers[5] = {"win_2", "win_3", "win_4", "win_5", "win_1"};
// Indexed by character number. The text doubles as the marker name in the plate layers, and what
// follows the two leading digits is the marker in the name layers, so a new entry must keep the
// two-digit prefix. Entry 19 has no prefix and is handled apart in game_vs_2d_name_key.
constexpr const char* kPlateKeys[21] = {"01tor", "07nek", "03hov", "09ogu", "05qil", "02lik", "08pem",
                                        "06ris", "10cim", "04bre", "11ynn", "12wek", "13ilr", "15fnc",
                                        "14zed", "17suv", "16rok", "19bnr", "20gul", "NULL",  "18vxl"};
constexpr const char* kStageMarkers[8] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "final", "bonus"};

// Player unit object slots: per side eight, then the five score-panel objects.
enum : int32_t {
    // A side's object is found at side * kObjPerSide + slot. With eight slots a side, side 1
    // starts at 8 and the panel objects take 16 to 20.
    kObjPlate = 0,
    kObjName,
    kObjGourd,
    kObjDan,
    kObjPromptRed,
    kObjPromptGreen,
    kObjItem,
    kObjTeam,
    kObjPerSide,
    kObjPanel = 2 * kObjPerSide,
};

StaticObject<TaskGameVs2d> g_vs2d;

bool wide_screen()
{
    // Without a screen mode the layout falls back to the narrow scenes.
    const ScreenMode* mode = get_screen_mode();
    return mode && mode->wide;
}
int32_t main_scene() { return wide_screen() ? 271 : 270; }
int32_t plate_scene() { return wide_screen() ? 364 : 361; }

// Copies the named layers of a scene's layout into the records; a missing layer reads zeroed.
void copy_layers(int32_t scene, const char* const* names, int32_t count, LayerStatus* out)
{
    // The layout is fetched once and all the names are looked up in it. A name the scene lacks
    // gives a zeroed record, so a sprite placed with it lands at the origin instead of using
    // leftover data.
    AetLayoutMap map;
    aet_get_layout(&map, scene, nullptr, 0, 9, nullptr, 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        const LayerStatus* found = aet_layout_find(map, names[i]);
        if (found) out[i] = *found;
        else std::memset(static_cast<void*>(&out[i]), 0, sizeof(LayerStatus));
    }
}

// Note that flags come before priority here but after it in the call below. Callers that want a
// still picture pass the same marker as start and end; without markers the layer plays over its
// own range.
uint32_t create(int32_t scene, const char* layer, uint32_t flags, int32_t priority, const char* start = nullptr,
                const char* end = nullptr)
{
    return aet_create_object_simple(scene, layer, priority, flags, start, end);
}

// An id of 0 stands for an empty slot. Clearing the caller's variable through the reference lets
// the dest methods run repeatedly over the same slots without freeing an object twice.
void free_object(uint32_t& id)
{
    if (id) aet_free_object(id);
    id = 0;
}

// Takes only the position and screen mode from the layer; size, flags, scale and colour keep their
// SprArgs defaults until the caller changes them. The hit flash passes -1 because it draws a plain
// rectangle.
SprArgs sprite_at(int32_t id, const LayerStatus& layer, int32_t priority)
{
    SprArgs a;
    a.id = id;
    a.position[0] = layer.position[0];
    a.position[1] = layer.position[1];
    a.position[2] = layer.position[2];
    a.resolution_mode = layer.screen_mode;
    a.priority = priority;
    return a;
}

void set_size(SprArgs& a, float width, float height)
{
    a.size[0] = width;
    a.size[1] = height;
    a.state |= 1;
}

// k counts from 0 and must stay below 5; mark_rounds, which bounds it in both callers, never
// returns more than 5.
const char* win_mark_layer(int32_t side, int32_t k)
{
    static const char* const kNames[2][5] = {
        {"win_ball_1p_01", "win_ball_1p_02", "win_ball_1p_03", "win_ball_1p_04", "win_ball_1p_05"},
        {"win_ball_2p_01", "win_ball_2p_02", "win_ball_2p_03", "win_ball_2p_04", "win_ball_2p_05"}};
    return kNames[side][k];
}

int32_t clamp_wins(int32_t wins) { return wins < 0 ? 0 : wins > 5 ? 5 : wins; }

// The hooks are registered with a null data pointer, so the ones that act fetch the task
// themselves and do nothing while it is not constructed.
void on_show(void*, void*)
{
    if (TaskGameVs2d* t = get_game_vs_2d()) t->show();
}
void on_fight(void*, void*) {}
void on_time_warning(void*, void*)
{
    if (TaskGameVs2d* t = get_game_vs_2d()) t->start_time_warning();
}
void on_fight_over(void*, void*)
{
    if (TaskGameVs2d* t = get_game_vs_2d()) t->stop_time_warning();
}
void on_judged(void*, void*)
{
    if (TaskGameVs2d* t = get_game_vs_2d()) t->update_win_marks();
}
void on_hide(void*, void*)
{
    if (TaskGameVs2d* t = get_game_vs_2d()) t->hide();
}
void on_pause(void*, void*)
{
    if (TaskGameVs2d* t = get_game_vs_2d()) t->pause();
}
void on_resume(void*, void*)
{
    if (TaskGameVs2d* t = get_game_vs_2d()) t->resume();
}

struct Vs2dHook {
    int32_t event;
    HookFunc func;
};
// The task's init and dest both walk this table, which keeps every registration paired with its
// removal. Three different events lead to on_hide, so hide can run when the units are already
// down.
constexpr Vs2dHook kVs2dHooks[10] = {{5, &on_show},         {6, &on_fight},  {7, &on_time_warning},
                                     {8, &on_fight_over},   {9, &on_judged}, {10, &on_hide},
                                     {13, &on_hide},        {18, &on_hide},  {44, &on_pause},
                                     {45, &on_resume}};

}  // namespace

void GameVs2dDrawSink::put(SprArgs& args)
{
    // The copy is taken before the sprite is handed on, so a capture holds the arguments just as
    // the caller built them. Capturing does not replace drawing.
    if (capture) capture->push_back(args);
    spr_put(args);
}

// Numbers outside 0 to 20 give null. The player unit relies on this when there is no versus state:
// it then uses 21, one past the last entry.
const char* game_vs_2d_plate_key(int32_t chara) { return chara >= 0 && chara <= 20 ? kPlateKeys[chara] : nullptr; }

const char* game_vs_2d_name_key(int32_t chara)
{
    const char* key = game_vs_2d_plate_key(chara);
    if (!key) return nullptr;
    // Skips the two digits: "09ogu" gives "ogu". The entry "NULL" is passed through whole, since
    // cutting it would leave "LL".
    return std::strcmp(key, "NULL") == 0 ? key : key + 2;
}

// ---- energy unit ----

int32_t GameVs2dEnergyUnit::mark_rounds() const
{
    // Keeps the number of marks between 1 and 5, the range that both the marker table and the five
    // mark slots per side can hold.
    return rounds_to_win < 1 ? 1 : rounds_to_win > 5 ? 5 : rounds_to_win;
}

const char* GameVs2dEnergyUnit::win_marker() const { return kWinMarkers[mark_rounds() - 1]; }

void GameVs2dEnergyUnit::init()
{
    // The pointers are fetched again on each show and kept until the next one. Every use of versus
    // here has a fallback, so without it the unit still builds, with one win mark a side and empty
    // gauges.
    GameSequence* seq = get_game_sequence();
    game = seq ? seq->get_game_state() : nullptr;
    versus = seq ? seq->get_versus_state() : nullptr;
    round = versus ? versus->get_round_state() : nullptr;
    copy_layers(main_scene(), kEnergyLayerNames, kEnergyLayerCount, layers);

    rounds_to_win = versus ? versus->get_rounds_to_win() : 1;
    const int32_t r = mark_rounds();
    const char* marker = win_marker();
    const int32_t scene = main_scene();
    objects[kObjWinBase1p] = create(scene, "win_ball_base_1p", kHoldAtEnd, 5, marker, marker);
    objects[kObjWinBase2p] = create(scene, "win_ball_base_2p", kHoldAtEnd, 5, marker, marker);
    objects[kObjMainBase02] = create(scene, "main_base_02", kHoldAtEnd, 5);
    objects[kObjMainBase01] = create(scene, "main_base_01", kHoldAtEnd, 5);

    spr_get_size(kSprLifeCap, &cap_width, &cap_height);
    cap_height_b = cap_height;
    // The length is measured on the second player's gauge only and used for both sides, so the two
    // gauges must be equally long in the layout.
    gauge_width = layers[kLayerGauge2pStart].position[0] - layers[kLayerGauge2pEnd].position[0];
    const RobManagement* rob = get_rob_management();
    for (int32_t side = 0; side < 2; ++side) {
        // The full length of the gauge stands for the life at round start, while the values shown
        // start from the fighter's present vitality. A HUD opened in mid-round thus starts with a
        // partly empty gauge.
        maximum[side] = versus ? float(versus->get_start_life(side)) : 0.0f;
        const float v = rob ? float(rob->get_vitality(side)) : 0.0f;
        // With all three values equal there is neither a trail nor a flash on the first frame,
        // even if values from an earlier show were left behind.
        shown[side] = trail[side] = flash_origin[side] = v;
        flash[side] = 0;
    }
    // A show always starts unpaused, whatever state the last one ended in.
    paused = 0;
    objects[kObjTimeBaseRed] = 0;
    for (int32_t side = 0; side < 2; ++side) {
        wins_shown[side] = versus ? versus->get_round_wins(side) : 0;
        for (int32_t k = 0; k < r; ++k) {
            // Wins already held when the HUD appears are put straight at their end marker. Only a
            // win gained while it is up plays its animation, in update_win_marks.
            const char* m = k < wins_shown[side] ? "end" : "off";
            objects[kObjWinMarks + side * 5 + k] = create(scene, win_mark_layer(side, k), kHoldAtEnd, 5, m, m);
        }
    }
}

// Keeps three values per side: shown is the present life, trail the life before the current combo,
// and flash_origin the life before the last hit. From 200, a first hit to 180 leaves trail and
// flash_origin at 200; a second combo hit to 160 moves flash_origin to 180 but keeps trail at 200.
// Once the combo count is 0 the trail needs 40 frames to sink to 160.
void GameVs2dEnergyUnit::update_gauge(int32_t side, float vitality, int16_t combo, bool in_play)
{
    if (vitality != shown[side]) {
        flash_origin[side] = shown[side];
        // From the second hit of a combo on, the trail is left alone so that it spans the damage
        // of the whole combo.
        if (combo <= 1) trail[side] = shown[side];
        shown[side] = vitality;
        flash[side] = kFlashFrames;
    }
    // Besides letting the trail sink, this closes the flash by giving its rectangle no width. A
    // change that arrives with a combo count of 0 therefore shows no flash at all.
    if (combo == 0 || (flash[side] == 0 && !in_play)) {
        flash_origin[side] = shown[side];
        // The trail sinks by whole points. With whole-number vitalities it lands exactly on shown,
        // which the equality tests in draw_gauges need.
        if (trail[side] > shown[side]) trail[side] -= 1.0f;
    }
    // Counted down in the same call that sets it, so a new flash is first drawn with 19 of its 20
    // frames left.
    if (flash[side] > 0) --flash[side];
}

void GameVs2dEnergyUnit::ctrl()
{
    // Only the trail and flash stop here; disp still runs, so the gauges stay on screen with
    // frozen values.
    if (paused) return;
    const RobManagement* rob = get_rob_management();
    if (!rob) return;
    for (int32_t side = 0; side < 2; ++side)
        update_gauge(side, float(rob->get_vitality(side)), rob->get_combo_count(side), rob->is_rob_free(side) != 0);
}

void GameVs2dEnergyUnit::dest()
{
    for (uint32_t& id : objects) free_object(id);
}

void GameVs2dEnergyUnit::disp()
{
    draw_gauges();
    draw_timer();
    draw_names();
}

void GameVs2dEnergyUnit::start_time_warning()
{
    // Frees a warning that is still up, so that a repeated event does not lose the old object's
    // id.
    free_object(objects[kObjTimeBaseRed]);
    objects[kObjTimeBaseRed] = create(main_scene(), "time_base_red", 0, 5);
    aet_set_object_speed(objects[kObjTimeBaseRed], get_game_speed());
}

void GameVs2dEnergyUnit::stop_time_warning() { free_object(objects[kObjTimeBaseRed]); }

void GameVs2dEnergyUnit::set_pause(bool paused_, float speed)
{
    paused = paused_ ? 1 : 0;
    // The warning exists only late in a round, so its slot is often empty here; one that has
    // stopped playing is left as it is.
    if (objects[kObjTimeBaseRed] && aet_get_object_playing(objects[kObjTimeBaseRed]))
        aet_set_object_speed(objects[kObjTimeBaseRed], speed);
}

// Replaces a single mark, the one for the newest win, so it counts on being called after every
// round. With 3 rounds to win, side 1 going from one win to two replaces slot kObjWinMarks + 5 +
// 1.
void GameVs2dEnergyUnit::update_win_marks()
{
    if (!versus) return;
    const int32_t r = mark_rounds();
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t n = clamp_wins(versus->get_round_wins(side));
        // An unchanged count, as for the side that did not win the round, must not restart the
        // mark's animation.
        if (n == wins_shown[side]) continue;
        wins_shown[side] = n;
        if (n < 1 || n > r) continue;
        uint32_t& id = objects[kObjWinMarks + side * 5 + n - 1];
        free_object(id);
        // Created without markers, unlike the marks in init, so this one plays through and then
        // holds its end.
        id = create(main_scene(), win_mark_layer(side, n - 1), kHoldAtEnd, 7);
    }
}

// Each gauge is anchored at its end layer and grows away from it: to the left for side 0, which is
// why its sprites are flipped and d is -1, and to the right for side 1. The trail is put before
// the life so that only its surplus shows beyond the life.
void GameVs2dEnergyUnit::draw_gauges()
{
    for (int32_t side = 0; side < 2; ++side) {
        const LayerStatus& anchor = layers[side == 0 ? kLayerGauge1pEnd : kLayerGauge2pEnd];
        const float d = side == 0 ? -1.0f : 1.0f;
        const float m = maximum[side];
        // A side without life at round start draws an empty gauge.
        const float lv = m > 0.0f ? shown[side] * gauge_width / m : 0.0f;
        const float lt = m > 0.0f ? trail[side] * gauge_width / m : 0.0f;
        // The bar has a cap at each end. When it is shorter than two caps, each shrinks to half
        // its length: with caps of 16, a bar of 20 gets two of 10 that just meet.
        const float cv = 2.0f * cap_width > lv ? lv / 2.0f : cap_width;
        const float ct = 2.0f * cap_width > lt ? lt / 2.0f : cap_width;
        auto part = [&](int32_t id, float width, float x_shift, bool far) {
            SprArgs a = sprite_at(id, anchor, 7);
            if (side == 0) a.flags |= SPR_FLIP_X;
            set_size(a, width, cap_height);
            a.position[0] += x_shift;
            // The far cap is moved to the tip of the bar and mirrored, so it reaches back over the
            // bar instead of beyond it.
            if (far) a.scale[0] = -1.0f;
            put(a);
        };
        part(kSprTrailBody, lt, 0.0f, false);
        part(kSprTrailCap, ct, 0.0f, false);
        // Only the longer bar gets a far cap. While a trail is visible it carries the cap and the
        // life ends in a straight edge against it; when both are equal, the life bar takes the
        // cap.
        if (trail[side] != shown[side]) part(kSprTrailCap, ct, d * lt, true);
        part(kSprLifeBody, lv, 0.0f, false);
        part(kSprLifeCap, cv, 0.0f, false);
        if (trail[side] == shown[side]) part(kSprLifeCap, cv, d * lv, true);
        // The hit flash over the life just lost: a filled rectangle, no sprite.
        SprArgs flash_rect = sprite_at(-1, anchor, 7);
        flash_rect.kind = SPR_KIND_QUAD;
        if (side == 0) flash_rect.flags |= SPR_FLIP_X;
        // Opacity fades with the frames left: 10 of 20 gives 127.5, cut to 127, over a white
        // colour.
        const uint32_t alpha = static_cast<uint32_t>(std::floor(float(flash[side]) / kFlashFrames * 255.0f));
        flash_rect.color = (alpha << 24) | 0xFFFFFFu;
        // Covers the stretch from the present life to the life before the last hit. With a gauge
        // 400 wide and a maximum of 200, a drop from 180 to 160 gives a rectangle 40 wide that
        // starts 320 from the anchor.
        set_size(flash_rect, m > 0.0f ? (flash_origin[side] - shown[side]) * gauge_width / m : 0.0f, cap_height);
        flash_rect.position[0] += d * lv;
        put(flash_rect);
    }
}

// Splits the frames left into seconds and hundredths. 1234 frames give 20 seconds and 34 frames,
// and 34 * 100 / 60 is 56, so the digits are 2, 0, 5 and 6. Without a round state, or at zero or
// below, all four are 0.
void GameVs2dEnergyUnit::draw_timer()
{
    int32_t t = round ? round->get_time_left() : 0;
    int32_t s = 0, h = 0;
    if (t >= kTimerFull) {
        s = 99;
        h = 99;
    } else if (t > 0) {
        s = t / 60;
        h = (t % 60) * 100 / 60;
    }
    const struct {
        int32_t layer;
        int32_t row;
        int32_t digit;
    } digits[4] = {{kLayerTimeLargeLeft, kDigitsLargeTimer, s / 10},
                   {kLayerTimeLargeRight, kDigitsLargeTimer, s % 10},
                   {kLayerTimeSmallLeft, kDigitsSmallTimer, h / 10},
                   {kLayerTimeSmallRight, kDigitsSmallTimer, h % 10}};
    for (const auto& d : digits) {
        SprArgs a = sprite_at(d.row + d.digit, layers[d.layer], 7);
        a.flags |= SPR_ANCHOR_C;
        put(a);
    }
}

void GameVs2dEnergyUnit::draw_names()
{
    if (!versus) return;
    for (int32_t side = 0; side < 2; ++side) {
        // A carded, profile-built or team-opponent record shows its plate while the side's
        // name display is on.
        const bool named = versus->side_has_card(side) || versus->side_is_profile_opponent(side) ||
                           versus->side_record_flag(side);
        if (!named || !versus->name_display(side)) continue;
        const PlayerRecord* record = versus->get_player_record(side);
        if (!record) continue;
        const LayerStatus& ring = layers[side == 0 ? kLayerRingName1p : kLayerRingName2p];
        const LayerStatus& base = layers[side == 0 ? kLayerNameBase1p : kLayerNameBase2p];
        // The buffer is one byte longer than the record's field and starts zeroed, so the name is
        // terminated even when it fills the field completely.
        char name[sizeof record->name + 1] = {};
        std::memcpy(name, record->name, sizeof record->name);
        app::PrintGCFont font;
        font.setFont(1);
        font.setSpacingType(0);
        font.setSize(24.0f);
        app::PrintGC gc;
        gc.font = &font;
        gc.priority = 5;
        gc.setPrintArea(ring.position[0], ring.position[1], 0.0f, 0.0f, 9);
        gc.printf_flags(side == 0 ? 1 : 2, "%s", name);
        float tw = 0.0f, th = 0.0f;
        // The plate is sized after the text because its width depends on the measured name.
        gc.measureString(name, -1, 0.0f, &tw, &th);
        // Distance between the plate's and the name's anchors plus the text width, less 10:
        // anchors 20 apart and a text of 80 give a body of 90.
        const float w = std::fabs(ring.position[0] - base.position[0]) + tw - 10.0f;
        float body_w = 0.0f, body_h = 0.0f, end_w = 0.0f, end_h = 0.0f;
        spr_get_size(kSprPlateBody, &body_w, &body_h);
        spr_get_size(kSprPlateEnd, &end_w, &end_h);
        SprArgs body = sprite_at(kSprPlateBody, base, 3);
        set_size(body, w, body_h);
        if (side == 1) body.flags |= SPR_ANCHOR_TL;
        put(body);
        SprArgs end = sprite_at(kSprPlateEnd, base, 3);
        // The end piece sits beyond the body, to the right for side 0 and to the left for side 1,
        // offset by its own width as well.
        end.position[0] = side == 0 ? base.position[0] + (w + end_w) : base.position[0] - (w + end_w);
        if (side == 0) end.flags |= SPR_FLIP_X;
        put(end);
    }
}

// ---- player unit ----

bool GameVs2dPlayer::shows_run_panel() const
{
    // Must stay at least as strict as the panel test in init, because the score and time digits
    // use layer records that are loaded only there.
    return versus && versus->get_match_kind() == 0 && versus->get_run_kind() == 0 && get_play_mode() != 2;
}

void GameVs2dPlayer::init()
{
    GameSequence* seq = get_game_sequence();
    game = seq ? seq->get_game_state() : nullptr;
    versus = seq ? seq->get_versus_state() : nullptr;
    // Without a versus state the side is 2, neither player; the panel and offset code below treats
    // any value but 1 as the first player.
    player_side = versus ? versus->get_player_side() : 2;
    stage_index = game ? static_cast<uint8_t>(game->get_stage_index()) : 0;
    static const char* const kMainLayers[10] = {"sake_count10_1p_c", "sake_count10_2p_c", "sake_count01_1p_c",
                                                "sake_count01_2p_c", "dan_icon_1p_c",     "dan_icon_2p_c",
                                                "team_icon_1p_c",    "team_icon_2p_c",    "tok_icon_1p_c",
                                                "tok_icon_2p_c"};
    LayerStatus main_layers[10];
    copy_layers(main_scene(), kMainLayers, 10, main_layers);
    // The records are laid out by use: 0 to 3 drink digits (tens of both sides, then units), 4 to
    // 11 score digits, 12 to 17 time digits, 18 to 23 icons. The draw methods index by these fixed
    // positions.
    for (int32_t i = 0; i < 4; ++i) layers[i] = main_layers[i];
    for (int32_t i = 0; i < 6; ++i) layers[18 + i] = main_layers[4 + i];

    const bool wide = wide_screen();
    const int32_t ps = player_side == 1 ? 1 : 0;
    const bool panel = versus && versus->get_match_kind() == 0 && versus->get_run_kind() == 0;
    if (panel) {
        char names[14][40];
        const char* ptrs[14];
        // Layer 1 is the lowest digit, so the records are stored from the units upwards, the order
        // in which draw_score and draw_time fill their digit arrays.
        for (int32_t i = 0; i < 8; ++i) std::snprintf(names[i], sizeof names[i], "score_count_%dp_%d_lt", ps + 1, i + 1);
        for (int32_t i = 0; i < 6; ++i)
            std::snprintf(names[8 + i], sizeof names[8 + i], "stage_time_%dp_%d_lt", ps + 1, i + 1);
        for (int32_t i = 0; i < 14; ++i) ptrs[i] = names[i];
        copy_layers(kScorePanelScene, ptrs, 14, layers + 4);
    }
    // Has to come before the objects are created below, which are positioned with these offsets.
    place_offsets(wide);
    if (panel && get_play_mode() != 2) {
        const bool p1 = ps == 0;
        // An index of 8 or more shows the last marker, "bonus".
        const char* stage = kStageMarkers[stage_index < 8 ? stage_index : 7];
        objects[kObjPanel + 0] = create(kScorePanelScene, p1 ? "score_info_win" : "score_info_win_2p", kHoldAtEnd, 3);
        objects[kObjPanel + 1] = create(kScorePanelScene, p1 ? "stage_info_win" : "stage_info_win_2p", kHoldAtEnd, 3);
        objects[kObjPanel + 2] = create(kScorePanelScene, p1 ? "score_num_quo_1p" : "score_num_quo_2p", kHoldAtEnd, 3);
        objects[kObjPanel + 3] =
            create(kScorePanelScene, p1 ? "score_num_w_quo_1p" : "score_num_w_quo_2p", kHoldAtEnd, 3);
        objects[kObjPanel + 4] =
            create(kScorePanelScene, p1 ? "stage_count_txt_1p" : "stage_count_txt_2p", kHoldAtEnd, 5, stage, stage);
        aet_set_object_position(objects[kObjPanel], score_offset[0], score_offset[1], score_offset[2]);
        for (int32_t i = 1; i < 5; ++i)
            aet_set_object_position(objects[kObjPanel + i], detail_offset[0], detail_offset[1], detail_offset[2]);
        // In play mode 0 disp leaves out the score digits too, so the panel behind them is hidden,
        // while the run time is still drawn.
        if (get_play_mode() == 0) aet_set_object_visible(objects[kObjPanel], false);
    }

    for (int32_t side = 0; side < 2; ++side) {
        const float x = side_offset[side];
        uint32_t* o = objects + side * kObjPerSide;
        const int32_t chara = versus ? versus->get_chara(side) : 21;
        // A character without a plate key gets neither plate nor name.
        if (const char* key = game_vs_2d_plate_key(chara)) {
            const char* name = game_vs_2d_name_key(chara);
            o[kObjPlate] = create(plate_scene(), side == 0 ? "chara_plate_1p" : "chara_plate_2p", kHoldAtEnd, 3, key, key);
            o[kObjName] = create(plate_scene(), side == 0 ? "chara_name_1p" : "chara_name_2p", kHoldAtEnd, 3, name, name);
        }
        // Only character 3 has the gourd; disp tests for the same number when it draws the drink
        // points, so the two must change together.
        if (chara == 3) {
            o[kObjGourd] = create(main_scene(), side == 0 ? "main_base_hyoutan_1p" : "main_base_hyoutan_2p",
                                  kHoldAtEnd, 7);
            aet_set_object_position(o[kObjGourd], x, 0.0f, 0.0f);
        }
        o[kObjPromptRed] = create(main_scene(), side == 0 ? "lever_gacha1p_red" : "lever_gacha2p_red", kLoop, 9);
        o[kObjPromptGreen] = create(main_scene(), side == 0 ? "lever_gacha1p_grn" : "lever_gacha2p_grn", kLoop, 9);
        // Both prompts are created for both sides on each show but stay hidden; pause and resume
        // reach them through their slots.
        for (int32_t p : {kObjPromptRed, kObjPromptGreen}) {
            aet_set_object_visible(o[p], false);
            aet_set_object_position(o[p], x, 0.0f, 0.0f);
        }
    }
}

// The narrow layout moves things sideways by 128, the wide one not at all. The score moves right
// and the details left, or the reverse when the player is on side 1, and each side's own elements
// shift towards the middle.
void GameVs2dPlayer::place_offsets(bool wide)
{
    std::memset(score_offset, 0, sizeof score_offset);
    std::memset(detail_offset, 0, sizeof detail_offset);
    if (!wide) {
        score_offset[0] = player_side == 1 ? -128.0f : 128.0f;
        detail_offset[0] = -score_offset[0];
    }
    for (int32_t side = 0; side < 2; ++side) side_offset[side] = wide ? 0.0f : (side == 0 ? 128.0f : -128.0f);
}

void GameVs2dPlayer::ctrl() {}

void GameVs2dPlayer::dest()
{
    for (uint32_t& id : objects) free_object(id);
    close_game_yoke_disp();
}

void GameVs2dPlayer::draw_score(int32_t score)
{
    if (score < 0) score = 0;
    // The cap leaves the eighth digit at 0, so it is always skipped as a leading zero.
    if (score > 9999999) score = 9999999;
    int32_t digits[8];
    int32_t v = score;
    for (int32_t i = 0; i < 8; ++i) {
        digits[i] = v % 10;
        v /= 10;
    }
    bool leading = true;
    for (int32_t i = 7; i >= 0; --i) {
        // Leading zeros are skipped, but the units digit never is, so a score of 0 still shows one
        // 0. 40250 draws five digits, in records 8 down to 4.
        if (leading && digits[i] == 0 && i > 0) continue;
        leading = false;
        SprArgs a = sprite_at(kDigitsScore + digits[i], layers[4 + i], 7);
        for (int32_t k = 0; k < 3; ++k) a.position[k] += score_offset[k];
        put(a);
    }
}

void GameVs2dPlayer::draw_time(int32_t frames)
{
    int32_t minutes = 99, seconds = 59, hundredths = 99;
    if (frames < 0) frames = 0;
    // 359999 frames, or 99:59 and 98 hundredths, is the longest time that fits; anything above
    // keeps the preset 99:59 and 99. 7530 frames become 2 minutes, 5 seconds and 50 hundredths,
    // and unlike the score the time keeps its leading zeros.
    if (frames <= 359999) {
        minutes = frames / 3600;
        seconds = frames / 60 % 60;
        hundredths = frames % 60 * 100 / 60;
    }
    const int32_t digits[6] = {hundredths % 10, hundredths / 10, seconds % 10, seconds / 10, minutes % 10, minutes / 10};
    for (int32_t i = 0; i < 6; ++i) {
        SprArgs a = sprite_at(kDigitsScore + digits[i], layers[12 + i], 7);
        for (int32_t k = 0; k < 3; ++k) a.position[k] += detail_offset[k];
        put(a);
    }
}

void GameVs2dPlayer::draw_drink_points(int32_t side, int32_t points)
{
    if (points < 0) points = 0;
    auto digit = [&](int32_t layer, int32_t d) {
        SprArgs a = sprite_at(kDigitsDrink + d, layers[layer], 7);
        a.flags |= SPR_ANCHOR_C;
        a.position[0] += side_offset[side];
        put(a);
    };
    // Below ten only the units digit is drawn. Higher values show their last two digits: 12 gives
    // 1 and 2, and 123 gives 2 and 3.
    if (points > 9) digit(side, points % 100 / 10);
    digit(2 + side, points % 10);
}

void GameVs2dPlayer::disp()
{
    if (!versus) return;
    if (shows_run_panel() && game) {
        if (get_play_mode() != 0) draw_score(game->total_score_with(versus));
        draw_time(game->total_time_with(versus));
    }
    const RobManagement* rob = get_rob_management();
    for (int32_t side = 0; side < 2; ++side)
        if (rob && versus->get_chara(side) == 3) draw_drink_points(side, rob->get_drank_point(side));
}

// ---- task ----

void static_objects_game_vs2d() { g_vs2d.construct(); }

// Null until static_objects_game_vs2d has run; opening, closing and the hook functions then do
// nothing.
TaskGameVs2d* get_game_vs_2d() { return g_vs2d.built() ? g_vs2d.ptr() : nullptr; }
Task* get_game_vs2d_task() { return get_game_vs_2d(); }

// Starting the task only registers its hooks. The units appear when event 5 reaches on_show.
void open_game_vs_2d()
{
    if (TaskGameVs2d* t = get_game_vs_2d()) start_task(t, "GAME_VS_2D");
}

void close_game_vs_2d()
{
    if (TaskGameVs2d* t = get_game_vs_2d()) kill_task(t);
}

bool TaskGameVs2d::init()
{
    energy_shown = owner_shown = player_shown = 0;
    for (const Vs2dHook& h : kVs2dHooks) hook_add(h.event, h.func, nullptr, 0);
    // The speed is taken once, when the task starts, and resume gives it back to the animations
    // that pause stopped.
    saved_speed = get_game_speed();
    return true;
}

bool TaskGameVs2d::ctrl()
{
    if (energy_shown) energy.ctrl();
    if (player_shown) player.ctrl();
    if (owner_shown) owner.ctrl();
    return false;
}

void TaskGameVs2d::disp()
{
    if (energy_shown) energy.disp();
    if (player_shown) player.disp();
    if (owner_shown) owner.disp();
}

bool TaskGameVs2d::dest()
{
    hide();
    // Function and data must be the same as in the hook_add calls for the entry to match.
    for (const Vs2dHook& h : kVs2dHooks) hook_remove(h.event, h.func, nullptr);
    return true;
}

void TaskGameVs2d::show()
{
    // Each show rebuilds the units from the current state. Only units already shown are taken
    // down first: the player unit's dest also closes the yoke display, which a playback opens
    // just before the round start shows the units.
    if (energy_shown || player_shown || owner_shown) hide();
    energy.init();
    // Each flag is raised only after its unit's init, so ctrl and disp never touch a unit that has
    // not been set up.
    energy_shown = 1;
    player.init();
    player_shown = 1;
    owner.init();
    owner_shown = 1;
}

// Takes all three units down without looking at the flags, since it is also reached from several
// events and from dest.
void TaskGameVs2d::hide()
{
    energy.dest();
    energy_shown = 0;
    player.dest();
    player_shown = 0;
    owner.dest();
    owner_shown = 0;
}

// Sets the speed to 0 instead of freeing the objects, so the warning and the prompts stay on the
// frame they had reached.
void TaskGameVs2d::pause()
{
    energy.set_pause(true, 0.0f);
    for (int32_t side = 0; side < 2; ++side) {
        aet_set_object_speed(player.objects[side * kObjPerSide + kObjPromptRed], 0.0f);
        aet_set_object_speed(player.objects[side * kObjPerSide + kObjPromptGreen], 0.0f);
    }
}

void TaskGameVs2d::resume()
{
    energy.set_pause(false, saved_speed);
    for (int32_t side = 0; side < 2; ++side) {
        aet_set_object_speed(player.objects[side * kObjPerSide + kObjPromptRed], saved_speed);
        aet_set_object_speed(player.objects[side * kObjPerSide + kObjPromptGreen], saved_speed);
    }
}
