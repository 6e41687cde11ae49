// The training HUD's life gauge, drink counter and lever-mash icons.
#include "arcade/src/training/trn_cmn_2d.h"

#include <algorithm>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "port/static_objects.h"

namespace {

// Draws the training life gauges, drink counters and lever-mash icons from one static task.
// open_trn_cmn_2d stores which parts are wanted and starts the task; init then reads those flags
// and creates the layer objects, ctrl follows the fighters' vitality frame by frame, disp emits
// the sprites, and dest frees the objects and clears the flags. The show, set and reset functions
// write straight into the same task, so their effect is seen at the next update or draw.
StaticObject<TaskTrnCmn2d> g_task;

// The stand-by entry for a layer the layout lacks: identity matrix, white and fully opaque.
// Callers can read a position and screen mode from it without testing for null.
LayerStatus cleared_entry()
{
    LayerStatus s{};
    s.matrix = prj::vecmath::Matrix4f{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    s.red = s.green = s.blue = 255;
    s.opacity = 1.0f;
    s.screen_mode = 9;
    return s;
}

// Returns a copy, because the layout maps searched here are locals of the setup methods and are
// gone when those return.
LayerStatus find_or_cleared(const AetLayoutMap& layout, const char* name)
{
    const LayerStatus* s = aet_layout_find(layout, name);
    return s ? *s : cleared_entry();
}

void put(std::vector<SprArgs>* capture, SprArgs& a)
{
    if (capture)
        capture->push_back(a);
    else
        spr_put(a);
}

SprArgs sprite_at(int32_t id, float x, float y, float w, float h, int32_t mode, bool flip)
{
    SprArgs a;
    a.id = id;
    a.position[0] = x;
    a.position[1] = y;
    a.set_size(w, h);
    a.priority = 3;
    a.resolution_mode = a.size_resolution_mode = mode;
    if (flip) a.flags |= SPR_FLIP_X;
    return a;
}

// Zero means that no object is held. Resetting the id makes a second release do nothing and keeps
// a freed id from being used again.
void free_object(uint32_t& id)
{
    if (id) aet_free_object(id);
    id = 0;
}

}  // namespace

// ---- the gauge ----

TrnCmn2dEnergyUnit::TrnCmn2dEnergyUnit()
    : end_1p_r(cleared_entry()), end_2p_l(cleared_entry()), start_2p_r(cleared_entry())
{
}

void TrnCmn2dEnergyUnit::release() { free_object(base); }

void TrnCmn2dEnergyUnit::setup(uint32_t who, bool mirror)
{
    // An index of 2 or more takes the unit out of use: player becomes 2, and update and draw
    // return at once on that value.
    if (who >= 2) {
        player = 2;
        return;
    }
    mirrored = mirror ? 1 : 0;
    AetLayoutMap layout;
    aet_get_layout(&layout, 271, nullptr, 0, 9, nullptr, 0.0f);
    end_1p_r = find_or_cleared(layout, "lifegauge1p_end_r");
    end_2p_l = find_or_cleared(layout, "lifegauge2p_end_l");
    start_2p_r = find_or_cleared(layout, "lifegauge2p_start_r");
    // The object of an earlier setup is freed before its id is overwritten, otherwise nothing
    // would be left to free it by.
    release();
    AetObjParam param;
    param.scene_id = 678;
    param.layer_name = "lifegauge_base";
    param.priority = 1;
    param.flags = 0x20000;
    base = aet_create_object(param);
    if (base && mirrored) {
        // The mirrored gauge uses the same layer with x scaled by -1, which puts it left of the
        // origin. Moving it by the screen width W brings it back, so a point at x lands at W - x.
        ScreenMode screen{};
        screen_mode_init(&screen, 15);
        aet_set_object_scale(base, -1.0f, 1.0f, 1.0f);
        aet_set_object_position(base, float(screen.width), 0.0f, 0.0f);
    }
    if (base) aet_set_object_visible(base, visible != 0);
    spr_get_size(1296, &cap_width, &cap_height);
    bar_height = cap_height;
    // Both ends come from the player 2 layers, also for a mirrored gauge, so the two bars have the
    // same length.
    length = start_2p_r.position[0] - end_2p_l.position[0];
    maximum = 221.0f;
    player = who;
    RobManagement* robs = get_rob_management();
    const float v = robs ? float(robs->get_vitality(int32_t(who))) : 221.0f;
    // All four values start equal, so neither a trail nor a flash shows until vitality drops.
    value_at_hit = value = trail = previous = v;
    hold = 0;
}

// Runs once per frame on four values: value is the bar itself, trail the slower bar behind it,
// value_at_hit the far end of the flash, and previous the vitality seen one frame earlier.
void TrnCmn2dEnergyUnit::update()
{
    RobManagement* robs = get_rob_management();
    if (player >= 2 || !robs) return;
    const float v = float(robs->get_vitality(int32_t(player)));
    const int32_t combo = robs->get_combo_count(int32_t(player));
    if (v < value) {
        value_at_hit = previous;
        value = v;
        // The trail restarts at the first hit of a combo only. From 221, a first hit of 20 gives
        // value 201 and trail 221; a second of 15 soon after gives value 186 with the trail still
        // at 221, so it spans the whole combo.
        if (combo <= 1 && !keep_trail) trail = previous;
        hold = 20;
    }
    // Refilling and the shrinking trail wait until no combo is counted, or until the 20-frame hold
    // is over and the fighter is not reported free.
    if (combo == 0 || (hold == 0 && !robs->is_rob_free(int32_t(player)))) {
        value_at_hit = previous;
        if (v > value) {
            // Refills by at most 3 a frame without passing the real vitality: from 100 towards 110
            // it shows 103, 106, 109, 110. The trail is lifted along so that it does not end up
            // shorter than the bar.
            value = std::min(value + 3.0f, v);
            if (trail < value) trail = value;
        }
        // Steps of 1 let a trail of whole numbers land exactly on value; draw tests the two for
        // equality to choose the end caps.
        if (trail > value && !keep_trail) trail -= 1.0f;
    }
    // Stored last, since the steps above need the vitality of the frame before as the start of
    // trail and flash.
    previous = v;
    if (hold != 0) --hold;
}

void TrnCmn2dEnergyUnit::draw()
{
    if (player >= 2 || !visible) return;
    const LayerStatus& anchor = mirrored ? end_1p_r : end_2p_l;
    const int32_t mode = anchor.screen_mode;
    // Length per point of vitality; a maximum of zero gives 0 instead of a division by zero.
    const float k = maximum > 0.0f ? length / maximum : 0.0f;
    const float x = anchor.position[0], y = anchor.position[1];
    const bool flip = mirrored != 0;
    // A piece of width w starting at the anchor, growing in the gauge's direction.
    auto piece = [&](int32_t id, float from, float w, float h, bool flipped) {
        // Sprites are placed by their left edge, so the mirrored gauge subtracts the width as
        // well. With the anchor at 600, from 100 and w 50, the piece starts at 700, or at 450 when
        // mirrored.
        SprArgs a = sprite_at(id, mirrored ? x - from - w : x + from, y, w, h, mode, flipped);
        put(capture, a);
    };
    const float trail_w = trail * k, value_w = value * k;
    // Each cap takes at most half of its bar, so the two ends of a short bar do not overlap: a bar
    // of 10 with caps of 8 gets two caps of 5.
    const float trail_cap = std::min(cap_width, trail_w / 2.0f);
    const float value_cap = std::min(cap_width, value_w / 2.0f);
    piece(1299, 0.0f, trail_w, bar_height, flip);
    piece(1297, 0.0f, trail_cap, bar_height, flip);
    // The outer cap goes to the trail while it differs from the value, and to the value bar once
    // they are equal. The value pieces follow the trail pieces so that they lie over them.
    if (trail != value) piece(1297, trail_w - trail_cap, trail_cap, bar_height, !flip);
    piece(1298, 0.0f, value_w, cap_height, flip);
    piece(1296, 0.0f, value_cap, cap_height, flip);
    if (trail == value) piece(1296, value_w - value_cap, value_cap, cap_height, !flip);
    SprArgs flash;
    flash.kind = SPR_KIND_QUAD;
    // The flash covers the stretch between value and value_at_hit. Its opacity follows hold:
    // update has already counted 20 down to 19 when a hit is first drawn, giving 242, and a hold
    // of 10 gives 127.
    const float flash_w = (value_at_hit - value) * k;
    flash.position[0] = mirrored ? x - value_w - flash_w : x + value_w;
    flash.position[1] = y;
    flash.set_size(flash_w, cap_height);
    flash.priority = 3;
    flash.resolution_mode = flash.size_resolution_mode = mode;
    flash.color = (uint32_t(float(hold) / 20.0f * 255.0f) << 24) | 0xFFFFFFu;
    put(capture, flash);
}

// ---- counters and icons ----

void TrnCmn2dPlayer::release()
{
    for (int i = 0; i < 2; ++i) {
        free_object(gourd[i]);
        free_object(red[i]);
        free_object(green[i]);
    }
}

void TrnCmn2dPlayer::setup_counters()
{
    const ScreenMode* screen = get_screen_mode();
    const bool wide = screen && screen->wide;
    const int32_t scene = wide ? 271 : 270;
    AetLayoutMap layout;
    aet_get_layout(&layout, scene, nullptr, 0, 9, nullptr, 0.0f);
    static const char* const kTens[2] = {"sake_count10_1p_c", "sake_count10_2p_c"};
    static const char* const kOnes[2] = {"sake_count01_1p_c", "sake_count01_2p_c"};
    static const char* const kGourd[2] = {"main_base_hyoutan_1p", "main_base_hyoutan_2p"};
    static const char* const kRed[2] = {"lever_gacha1p_red", "lever_gacha2p_red"};
    static const char* const kGreen[2] = {"lever_gacha1p_grn", "lever_gacha2p_grn"};
    RobManagement* robs = get_rob_management();
    // Frees what an earlier setup created before the ids are replaced below.
    release();
    for (int i = 0; i < 2; ++i) {
        tens[i] = find_or_cleared(layout, kTens[i]);
        ones[i] = find_or_cleared(layout, kOnes[i]);
        // On a 4:3 screen the counters and icons move toward the centre.
        offset[i] = wide ? 0.0f : (i == 0 ? 128.0f : -128.0f);
        RobImpl* rob = robs ? robs->get_rob(i) : nullptr;
        // The gourd belongs to character 3; for another character, or a missing fighter, the id
        // stays 0 and later calls skip it.
        if (rob && rob->chara_id == 3) {
            gourd[i] = aet_create_object_simple(scene, kGourd[i], 3, 0x20000, nullptr, nullptr);
            if (gourd[i]) aet_set_object_position(gourd[i], offset[i], 0.0f, 0.0f);
        }
        counter[i] = 1;
        if (gourd[i]) aet_set_object_visible(gourd[i], true);
        // Both icons are created hidden and then switched by update_mash_icons, so no object is
        // created during play.
        for (uint32_t* icon : {&red[i], &green[i]}) {
            *icon = aet_create_object_simple(scene, icon == &red[i] ? kRed[i] : kGreen[i], 3, 0x10000, nullptr,
                                             nullptr);
            if (*icon) {
                aet_set_object_position(*icon, offset[i], 0.0f, 0.0f);
                aet_set_object_visible(*icon, false);
            }
        }
    }
}

void TrnCmn2dPlayer::update_mash_icons(int32_t i)
{
    RobManagement* robs = get_rob_management();
    RobImpl* rob = robs ? robs->get_rob(i) : nullptr;
    if (!rob) return;
    // This bit hides both icons. Otherwise red wins over green: with both head flags set, only the
    // red one shows.
    const bool hidden = (rob->state.results.state_bits & 0x4) != 0;
    const bool show_red = (rob->state.mhd.head_flags[0] & 0x40000) && !hidden;
    const bool show_green = !show_red && (rob->state.mhd.head_flags[1] & 0x40000) && !hidden;
    aet_set_object_visible(red[i], show_red);
    aet_set_object_visible(green[i], show_green);
}

void TrnCmn2dPlayer::draw_counter(int32_t i)
{
    RobManagement* robs = get_rob_management();
    // The character is tested here as well because setup_counters sets the counter flag for both
    // players, whoever they play.
    if (!robs || robs->get_chara_id(i) != 3) return;
    const int32_t points = robs->get_drank_point(i);
    auto digit = [&](const LayerStatus& at, int32_t d) {
        SprArgs a;
        // The digit sprites follow each other from 1322, so a 7 is sprite 1329.
        a.id = 1322 + d;
        a.priority = 3;
        a.flags = 0x400000;
        a.position[0] = at.position[0] + offset[i];
        a.position[1] = at.position[1];
        a.position[2] = at.position[2];
        a.resolution_mode = a.size_resolution_mode = at.screen_mode;
        put(capture, a);
    };
    // No tens digit below 10: 5 prints one digit and 27 prints 2 and 7. From 100 on only the last
    // two digits show, so 105 prints 0 and 5.
    if (points > 9) digit(tens[i], (points % 100) / 10);
    // Adding 10 before the second remainder keeps a negative count within 0 to 9; -3 gives 7,
    // still a digit sprite.
    digit(ones[i], ((points % 10) + 10) % 10);
}

// ---- the task ----

bool TaskTrnCmn2d::init()
{
    // A hidden player is passed as 2, which puts its gauge out of use.
    for (uint32_t i = 0; i < 2; ++i) gauges[i].setup(shown[i] ? i : 2, shown[i] && i == mirrored_player);
    counters.setup_counters();
    set_task_multi_step(this, 1);
    return true;
}

bool TaskTrnCmn2d::ctrl()
{
    for (int i = 0; i < 2; ++i)
        if (shown[i]) gauges[i].update();
    for (int i = 0; i < 2; ++i)
        if (counters.mash[i]) counters.update_mash_icons(i);
    return false;
}

bool TaskTrnCmn2d::dest()
{
    set_task_multi_step(this, 0);
    for (TrnCmn2dEnergyUnit& g : gauges) g.release();
    counters.release();
    for (int i = 0; i < 2; ++i) counters.mash[i] = counters.counter[i] = shown[i] = 0;
    mirrored_player = 2;
    return true;
}

void TaskTrnCmn2d::disp()
{
    for (int i = 0; i < 2; ++i)
        if (shown[i]) gauges[i].draw();
    for (int i = 0; i < 2; ++i)
        if (counters.counter[i]) counters.draw_counter(i);
}

void static_objects_trn_cmn_2d() { g_task.construct(); }

TaskTrnCmn2d* get_trn_cmn_2d_task() { return g_task.built() ? g_task.ptr() : nullptr; }

// An index of 2 or more means no such player. Arguments 0 and 1 show both gauges with player 1's
// mirrored. The flags are set before start_task because init reads them.
void open_trn_cmn_2d(bool mash0, bool mash1, uint32_t shown_player, uint32_t mirrored_player)
{
    TaskTrnCmn2d& t = g_task.get();
    t.shown[0] = t.shown[1] = 0;
    t.mirrored_player = 2;
    t.counters.mash[0] = mash0 ? 1 : 0;
    t.counters.mash[1] = mash1 ? 1 : 0;
    if (shown_player < 2) t.shown[shown_player] = 1;
    if (mirrored_player < 2) {
        t.shown[mirrored_player] = 1;
        t.mirrored_player = mirrored_player;
    }
    start_task(&t, "TRN_CMN_2D");
}

void close_trn_cmn_2d() { kill_task(g_task.ptr()); }

// Snaps the shown gauges to the current vitality and drops trail and flash, so a vitality set from
// outside does not look like a hit or a refill.
void reset_trn_gauges()
{
    TaskTrnCmn2d& t = g_task.get();
    RobManagement* robs = get_rob_management();
    for (int i = 0; i < 2; ++i) {
        TrnCmn2dEnergyUnit& g = t.gauges[i];
        if (!t.shown[i] || g.player >= 2 || !robs) continue;
        const float v = float(robs->get_vitality(int32_t(g.player)));
        g.value_at_hit = g.value = g.trail = g.previous = v;
        g.hold = 0;
    }
}

void show_trn_gauges(bool on)
{
    for (TrnCmn2dEnergyUnit& g : g_task.get().gauges) {
        if (g.base) aet_set_object_visible(g.base, on);
        // Kept even without a base object: draw tests this flag, and a later setup applies it to
        // the object it creates.
        g.visible = on ? 1 : 0;
    }
}

void set_trn_gauge_keep_trail(int32_t player, bool on)
{
    // Only players 0 and 1 have a gauge; a negative player must not index the array.
    if (player < 0 || player > 1) return;
    g_task.get().gauges[player].keep_trail = on ? 1 : 0;
}

void show_trn_drink_counter(int32_t player, bool on)
{
    if (player < 0 || player > 1) return;
    TrnCmn2dPlayer& c = g_task.get().counters;
    // Holds until the task is next initialised, when setup_counters switches both counters on
    // again.
    c.counter[player] = on ? 1 : 0;
    if (c.gourd[player]) aet_set_object_visible(c.gourd[player], on);
}
