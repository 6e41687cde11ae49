// The training HUD on the sample layout scenes: the layer player, the input history's ring, list
// and lever display, the life gauge with its trail and flash, the drink counter, the frame data
// panels with the advantage, the hit marks, and closing everything.
#include <gtest/gtest.h>

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/training/trn_aet.h"
#include "arcade/src/training/trn_cmn_2d.h"
#include "arcade/src/training/trn_frame_disp.h"
#include "arcade/src/training/trn_input_hist.h"
#include "port/hook.h"
#include "tests/support/rob_match_fixture.h"
#include "tools/datagen/aet_writers.h"

namespace {

class TrnHud : public RobMatchFixture {
protected:
    void put_files() override
    {
        root_.put("rom/2d/aet_db.bin", datagen::sample_aet_db());
        for (const datagen::SampleAetSetFile& f : datagen::sample_aet_set_files()) root_.put(f.path, f.write());
    }
    void SetUp() override
    {
        RobMatchFixture::SetUp();
        aet_open();
        // Set 1 is resident in a run (the data boot loads it): it holds the common scenes 672
        // and 678 that the training HUD shares with the console screens; sets 300 and 303 are
        // resident too and hold the match HUD's main scenes.
        for (const uint32_t set : {1u, 522u, 249u, 300u, 303u}) {
            aet_load_set(set);
            MotionRoot::settle([set] { return aet_is_set_loading(set); });
        }
    }
    static size_t objects() { return get_aet_mgr()->objects.size(); }
    static void aet_frame()
    {
        AetMgr* mgr = get_aet_mgr();
        mgr->ctrl();
        mgr->disp();
    }
};

TEST_F(TrnHud, TheLayerPlayerFilesObjectsByNameAndKey)
{
    TrnAet* aet = new TrnAet(672);
    const uint32_t first = aet->play("hit_high", 5, 0x20000, -1.0f, -1.0f);
    ASSERT_NE(first, 0u);
    const uint32_t second = aet->play("hit_high", 5, 0x20000, -1.0f, -1.0f);
    ASSERT_NE(second, 0u);
    aet_frame();
    EXPECT_EQ(aet->by_name.size(), 1u);
    EXPECT_EQ(objects(), 1u);  // the first was freed

    // A used key: the old object stops for a new one, and stays when the new one fails.
    const uint32_t keyed = aet->play_keyed(0, "hit_mid", 5, 0x20000, nullptr, nullptr);
    ASSERT_NE(keyed, 0u);
    EXPECT_EQ(aet->play_keyed(0, "no_such_layer", 5, 0x20000, nullptr, nullptr), 0u);
    EXPECT_EQ(aet->by_key[0].id, keyed);
    EXPECT_TRUE(aet->is_visible_key(0));
    const uint32_t replaced = aet->play_keyed(0, "hit_low", 5, 0x20000, nullptr, nullptr);
    EXPECT_NE(replaced, keyed);
    EXPECT_FALSE(aet_get_object_visible(keyed));
    // Unfiled keys: ended, not visible; a layer without object is at frame 0.
    EXPECT_TRUE(aet->is_end_key(7));
    EXPECT_FALSE(aet->is_visible_key(7));
    aet->set_visible_key(7, true);
    EXPECT_EQ(aet->get_frame("lever_1p"), 0.0f);
    // The lever at its marker "6": the layout evaluates at the object's frame.
    aet->play_markers("lever_1p", 5, 0x20000, "6", "6");
    for (int i = 0; i < 3; ++i) aet_frame();
    const float frame = aet->get_frame("lever_1p");
    EXPECT_EQ(frame, aet_get_marker_frame(672, "lever_1p", "6"));
    aet->eval_layout("bg_1p", -1.0f);
    EXPECT_NE(aet_layout_find(aet->layout, "p_attack_1p_rt"), nullptr);
    aet->keep_layout(3, "p_attack_1p_rt");
    aet->keep_layout(4, "missing");
    ASSERT_NE(aet->get_kept_layout(3), nullptr);
    EXPECT_EQ(aet->get_kept_layout(4), nullptr);
    delete aet;  // stops everything it made
    aet_frame();
    EXPECT_EQ(objects(), 0u);
}

// ---- the input history ----

std::vector<TrnPrintedText> lines_of(TaskInputHist& t)
{
    std::vector<TrnPrintedText> out;
    t.capture_text = &out;
    t.draw_list();
    t.capture_text = nullptr;
    return out;
}

TEST(TrnInputHistory, TheRingOfInputs)
{
    TaskInputHist t;
    for (int i = 0; i < 1200; ++i) t.record(0x20);
    EXPECT_EQ(t.entries[t.ring_index].frames, 999);
    // A press and its release: two entries.
    t.clear();
    t.record(0x02);
    t.record(0x02);
    t.record(0x00);
    EXPECT_EQ(t.ring_index, 2u);
    EXPECT_EQ(t.entries[1].frames, 2);
    EXPECT_EQ(t.entries[1].new_presses, 0x02);
    EXPECT_EQ(t.entries[2].input, 0);
    EXPECT_EQ(t.entries[2].prev_input, 0x02);
    // After 32 changes the oldest entry is overwritten.
    t.clear();
    for (int i = 1; i <= 33; ++i) t.record(i & 1 ? 0x10 : 0x20);
    EXPECT_EQ(t.ring_index, 33u % 32u);
    EXPECT_EQ(t.entries[1].input, 0x10);
    EXPECT_EQ(t.entries[1].frames, 1);
    int used = 0;
    for (const TrnInputHistEntry& e : t.entries) used += e.frames != -1;
    EXPECT_EQ(used, 32);
    // Lever combinations outside the table: pose "5", no glyph.
    EXPECT_STREQ(trn_lever_marker(0x30), "5");
    EXPECT_STREQ(trn_lever_glyph(0x30), "");
    EXPECT_STREQ(trn_lever_marker(0x60), "1");
    EXPECT_STREQ(trn_button_glyphs(0), "      ");
}

TEST(TrnInputHistory, HeldDownThenDownWithPunchTakesTwoLinesWithAMarker)
{
    TaskInputHist t;
    t.list = new TrnAet(672);
    LayerStatus anchor{};
    anchor.position[0] = 100.0f;
    anchor.position[1] = 200.0f;
    t.list->layout["p_input_lev_left_lt"] = anchor;
    for (int i = 0; i < 5; ++i) t.record(0x20);
    for (int i = 0; i < 3; ++i) t.record(0x22);
    const std::vector<TrnPrintedText> lines = lines_of(t);
    // Newest first: the marker line, the count, the text; then the older entry one line up.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, "       \xE2\x96\xA0      ");  // the held lever only; P is new
    EXPECT_EQ(lines[0].y, 200.0f + 8 * 24.0f - 12.0f);
    EXPECT_EQ(lines[1].text, "      3");
    EXPECT_EQ(lines[1].color, 0xFF00FFFFu);
    EXPECT_EQ(lines[2].text, "\xEE\x80\x9E\xEE\x80\x9A    ");
    EXPECT_EQ(lines[2].y, 200.0f + 8 * 24.0f);
    EXPECT_EQ(lines[3].text, "       " + std::string(8, ' '));  // nothing continues from before
    EXPECT_EQ(lines[4].text, "      5");
    EXPECT_EQ(lines[4].y, 200.0f + 7 * 24.0f);
    EXPECT_EQ(lines[5].text.substr(0, 3), "\xEE\x80\x9E");
    // A neutral stretch puts its count at the start of the line of the input that followed it.
    t.record(0);
    t.record(0);
    t.record(0x04);
    const std::vector<TrnPrintedText> more = lines_of(t);
    ASSERT_GE(more.size(), 4u);
    EXPECT_EQ(more[1].text, "      1");
    EXPECT_EQ(more[3].text, "  2");
    EXPECT_EQ(more[3].y, more[2].y);
    EXPECT_EQ(more[3].color, 0xFFD0C8C6u);
    // Side 1 is right-aligned.
    t.side = 1;
    t.list->layout["p_input_lev_right_rt"] = anchor;
    const std::vector<TrnPrintedText> right = lines_of(t);
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(right[0].flags, 2u);
    EXPECT_EQ(right[1].text, "  1    ");
    // Without the anchor nothing is printed.
    t.list->layout.clear();
    EXPECT_TRUE(lines_of(t).empty());
    delete t.list;
    t.list = nullptr;
}

TEST_F(TrnHud, TheGlyphListKeepsAtMost1024Quads)
{
    app::PrintGCFont font(0);
    font.setSize(24.0f);
    TrnCmdPrintGC gc;
    gc.font = &font;
    if (font.scale_x == 0.0f) GTEST_SKIP() << "no font here";
    const std::string text(400, 'A');
    for (int i = 0; i < 3; ++i) gc.printString(app::kPrintAdvance, text.c_str(), -1);
    EXPECT_EQ(gc.vertices.size(), 4u * TrnCmdPrintGC::kMaxQuads);
    EXPECT_EQ(gc.dropped, 176u);
    std::vector<SprArgs> put;
    gc.flush(&put);
    EXPECT_EQ(put.size(), 1u);
    EXPECT_TRUE(gc.vertices.empty());
}

TEST_F(TrnHud, AHiddenLeverDisplayFreesItsObjectsAndEffects)
{
    TaskInputHist t;
    ASSERT_TRUE(t.init());
    t.side = 1;
    t.show_lever = 1;
    t.record(0x82);
    t.update_lever_display(true);
    EXPECT_NE(t.lever->by_key.count(0), 0u);
    EXPECT_NE(t.lever->by_key.count(1), 0u);
    EXPECT_NE(t.lever->by_key.count(3), 0u);  // P lit
    EXPECT_NE(t.effects[0].id, 0u);
    EXPECT_EQ(t.effect_index, 1);
    t.record(0x30);  // up and down at once: the neutral pose
    t.update_lever_display(true);
    EXPECT_EQ(t.lever->by_key.count(3), 0u);
    EXPECT_EQ(aet_get_object_frame(t.lever->by_key[1].id), aet_get_marker_frame(672, "lever_2p", "5"));
    t.show_lever = 0;
    t.update_lever_display(true);
    EXPECT_TRUE(t.lever->by_key.empty());
    EXPECT_TRUE(t.lever->by_name.empty());
    EXPECT_EQ(t.effects[0].id, 0u);
    t.dest();
    aet_frame();
    EXPECT_EQ(objects(), 0u);
}

// ---- the life gauge and the counters ----

TEST_F(TrnHud, TheGaugeTrailsTheDamageAndFlashes)
{
    start_versus();
    RobImpl* rob = robs_->get_rob(0);
    TrnCmn2dEnergyUnit g;
    g.setup(0, false);
    g.visible = 1;
    g.length = 442.0f;  // two units a vitality point
    rob->state.action.combo_count = 1;
    rob->vitality = 191;
    g.update();
    EXPECT_EQ(g.value, 191.0f);
    EXPECT_EQ(g.trail, 221.0f);
    EXPECT_EQ(g.value_at_hit, 221.0f);
    std::vector<SprArgs> put;
    g.capture = &put;
    for (int step = 0; step < 20; ++step) {
        put.clear();
        g.draw();
        ASSERT_FALSE(put.empty());
        const SprArgs& flash = put.back();
        EXPECT_EQ(flash.kind, SPR_KIND_QUAD);
        EXPECT_EQ(flash.size[0], 60.0f);
        EXPECT_EQ(flash.color >> 24, uint32_t(float(19 - step) / 20.0f * 255.0f)) << step;  // 19 after the hit step
        g.update();
    }
    put.clear();
    g.draw();
    EXPECT_EQ(put.back().color >> 24, 0u);
    // A second hit of the same combo keeps the trail at the combo's start.
    rob->state.action.combo_count = 2;
    rob->vitality = 171;
    g.update();
    EXPECT_EQ(g.value, 171.0f);
    EXPECT_EQ(g.trail, 221.0f);
    // The combo ends: the trail shrinks by one a step; recovery rises by at most 3 a step.
    rob->state.action.combo_count = 0;
    g.update();
    EXPECT_EQ(g.trail, 220.0f);
    rob->vitality = 181;
    g.update();
    EXPECT_EQ(g.value, 174.0f);
    g.update();
    EXPECT_EQ(g.value, 177.0f);
    // Keep trail: it never shrinks.
    g.keep_trail = 1;
    const float trail = g.trail;
    for (int i = 0; i < 10; ++i) g.update();
    EXPECT_EQ(g.trail, trail);
    rob->vitality = 150;
    rob->state.action.combo_count = 1;
    g.update();
    EXPECT_EQ(g.trail, trail);
    g.release();
    // Players outside 0 and 1 are ignored.
    set_trn_gauge_keep_trail(-1, true);
    show_trn_drink_counter(-3, true);
    set_trn_hud_player(-1, true, true);
}

TEST_F(TrnHud, DrinkCounterDigitsAndTheNarrowScreenOffset)
{
    start_versus();
    RobImpl* rob = robs_->get_rob(0);
    rob->chara_id = 3;
    TrnCmn2dPlayer c;
    c.setup_counters();
    const bool wide = get_screen_mode()->wide != 0;
    EXPECT_EQ(c.offset[0], wide ? 0.0f : 128.0f);
    EXPECT_EQ(c.offset[1], wide ? 0.0f : -128.0f);
    EXPECT_NE(c.gourd[0], 0u);
    EXPECT_EQ(c.gourd[1], 0u);
    std::vector<SprArgs> put;
    c.capture = &put;
    struct Case {
        int32_t points;
        std::vector<int32_t> ids;
    } cases[] = {{10, {1323, 1322}}, {9, {1331}}, {123, {1324, 1325}}};
    for (const Case& k : cases) {
        put.clear();
        rob->state.action.drank_point = k.points;
        c.draw_counter(0);
        std::vector<int32_t> ids;
        for (const SprArgs& a : put) ids.push_back(a.id);
        EXPECT_EQ(ids, k.ids) << k.points;
        EXPECT_EQ(put[0].position[0], (k.points > 9 ? c.tens[0] : c.ones[0]).position[0] + c.offset[0]);
    }
    put.clear();
    c.draw_counter(1);  // not character 3
    EXPECT_TRUE(put.empty());
    // The mash icons follow the action flags.
    rob->state.mhd.head_flags[1] |= 0x40000;
    c.update_mash_icons(0);
    EXPECT_TRUE(aet_get_object_visible(c.green[0]));
    rob->state.mhd.head_flags[0] |= 0x40000;
    c.update_mash_icons(0);
    EXPECT_TRUE(aet_get_object_visible(c.red[0]));
    EXPECT_FALSE(aet_get_object_visible(c.green[0]));
    c.release();
    rob->chara_id = 1;
}

// ---- frame data and hit marks ----

class TrnFrameData : public TrnHud {
protected:
    void SetUp() override
    {
        TrnHud::SetUp();
        start_versus();
        a_ = robs_->get_rob(0);
        b_ = robs_->get_rob(1);
        // Stop the fighters' chain: the tests write the states the display reads.
        robs_->stop_tasks();
        t_ = cs_game_info::get_frame_disp_task();
        ASSERT_NE(t_, nullptr);
        set_hit_hist_enabled(true);
        open_frame_displays(1);
        run(1);
        t_->capture = &texts_;
        set_frame_disp_player(0, true);
        set_frame_disp_player(1, true);
        for (RobImpl* r : {a_, b_}) {
            r->state.mot.motion_state_bits &= uint8_t(~0x10);
            r->state.mot.motion_id = 999990 + r->player_index;  // no header, no frames
            r->state.action.slots[0].kind = 1;
            r->state.flags0 = 0;
            r->state.mhd.windows[0].value = 500.0f;
            r->state.mhd.recover_frame = 500.0f;
            r->state.mot.motion_frame = 0.0f;
        }
    }
    void TearDown() override
    {
        close_frame_displays();
        run(2);
        set_hit_hist_enabled(false);
        TrnHud::TearDown();
    }
    // Attacker a's recovery left; the defender's stun (state kind 3 with a motion of its own).
    void exchange(RobImpl* attacker, RobImpl* defender, float a, float b)
    {
        attacker->state.mhd.windows[0].value = a;
        defender->state.action.action_substate = 3;
        defender->state.action.slots[0].value = 999999;
        defender->state.action.stun_frames = b;
    }
    static HitEvent hit(RobImpl* attacker, RobImpl* defender, int32_t kind, int16_t hits = 1, int16_t total = 10)
    {
        HitEvent e;
        e.attacker = attacker;
        e.defender = defender;
        e.player = attacker->player_index;
        e.kind = kind;
        e.damage = 10;
        e.combo[0] = hits;
        e.combo[1] = total;
        return e;
    }
    std::string text_at(const std::string& layer)
    {
        texts_.clear();
        t_->disp();
        for (const cs_game_info::FrameDispText& t : texts_)
            if (t.layer == layer) {
                color_ = t.color;
                return t.text;
            }
        return "";
    }
    RobImpl* a_ = nullptr;
    RobImpl* b_ = nullptr;
    cs_game_info::TaskGameFrameDisp* t_ = nullptr;
    std::vector<cs_game_info::FrameDispText> texts_;
    uint32_t color_ = 0;
};

TEST_F(TrnFrameData, TheAttackFrameCountsFromTheMotionsFirstFrame)
{
    a_->state.mot.motion_state_bits |= 0x10;  // a motion starts
    t_->ctrl();
    a_->state.mot.motion_state_bits &= uint8_t(~0x10);
    for (int i = 0; i < 11; ++i) t_->ctrl();
    HitEvent e = hit(a_, b_, 1);
    hook_call(21, &e);
    t_->ctrl();
    EXPECT_EQ(t_->players[0].attack_shown, 13);  // the 13th sample of the motion
    EXPECT_EQ(text_at("p_attack_1p_rt"), "13");
    EXPECT_EQ(text_at("p_hit_1p_rt"), "1");
    EXPECT_EQ(text_at("p_damage_1p_rt"), "10");
}

TEST_F(TrnFrameData, TheAdvantageIsShownWithOppositeSigns)
{
    struct Case {
        float a, b;
        const char* p1;
        const char* p2;
        uint32_t color;
    } cases[] = {{12.0f, 32.0f, "+20", "-20", 0xff00b4ffu}, {25.5f, 20.0f, "-6", "+6", 0xffffffffu},
                 {20.0f, 20.0f, "0", "0", 0xffffffffu}, {10.0f, 160.0f, "+99", "-99", 0xff00b4ffu}};
    for (const Case& c : cases) {
        exchange(a_, b_, c.a, c.b);
        HitEvent e = hit(a_, b_, 1);
        hook_call(21, &e);
        t_->ctrl();
        EXPECT_EQ(text_at("p_hardened_1p_rt"), c.p1) << c.a;
        EXPECT_EQ(color_, c.color);
        EXPECT_EQ(text_at("p_hardened_2p_rt"), c.p2) << c.a;
        EXPECT_EQ(color_, c.color);
    }
    // Two measurements in one frame show nothing.
    exchange(a_, b_, 12.0f, 32.0f);
    exchange(b_, a_, 12.0f, 32.0f);
    HitEvent e1 = hit(a_, b_, 1), e2 = hit(b_, a_, 1);
    hook_call(21, &e1);
    hook_call(21, &e2);
    t_->ctrl();
    EXPECT_EQ(t_->hardened_visible, 0);
    EXPECT_EQ(text_at("p_hardened_1p_rt"), "");
    EXPECT_EQ(cs_game_info::frame_disp_clamp(150, 2), 99);
    EXPECT_EQ(cs_game_info::frame_disp_clamp(1200, 3), 999);
    EXPECT_EQ(cs_game_info::frame_disp_clamp(-150, 2), -99);
}

TEST_F(TrnFrameData, PanelsClearAfterTwoSecondsWithoutEvents)
{
    exchange(a_, b_, 12.0f, 32.0f);
    HitEvent e = hit(a_, b_, 1);
    hook_call(21, &e);
    hook_call(30, b_);  // the combo on player 2 ends
    t_->ctrl();
    ASSERT_EQ(t_->hardened_visible, 1);
    for (int i = 0; i < 119; ++i) t_->ctrl();
    EXPECT_EQ(t_->hardened_visible, 1);
    t_->ctrl();
    EXPECT_EQ(t_->hardened_visible, 0);
    EXPECT_EQ(t_->players[0].attack_shown, -1);
    EXPECT_EQ(t_->players[0].hit_count, 0);
}

TEST_F(TrnFrameData, WithModeZeroTheBackgroundsWaitForTheFightStart)
{
    close_frame_displays();
    run(2);
    open_frame_displays(0);
    run(1);
    EXPECT_EQ(t_->holders[0].id, 0u);
    hook_call(6, nullptr);
    EXPECT_NE(t_->holders[0].id, 0u);
    EXPECT_NE(aet_layout_find(t_->layout, "p_hardened_2p_rt"), nullptr);
}

TEST_F(TrnFrameData, HitMarksKeepTheSixNewest)
{
    cs_game_info::TaskHitHist* h = cs_game_info::get_hit_hist_task();
    ASSERT_NE(h, nullptr);
    a_->state.mhd.attack_kind = 1;
    for (int i = 0; i < 7; ++i) {
        HitEvent e = hit(a_, b_, 1);
        hook_call(21, &e);
    }
    ASSERT_EQ(h->list.size(), 6u);
    for (const cs_game_info::TrnHitHistBuf* b : h->list) EXPECT_EQ(b->kind, 0u);
    h->clear_list();
    struct Case {
        int32_t result;
        size_t marks;
        uint32_t counter;
    } cases[] = {{0, 0, 0}, {18, 0, 0}, {19, 0, 0}, {20, 0, 0}, {11, 1, 0}, {2, 1, 1}, {4, 1, 2}, {8, 1, 3}};
    for (const Case& c : cases) {
        h->clear_list();
        h->counters[0].kind = 0;
        HitEvent e = hit(a_, b_, c.result);
        hook_call(21, &e);
        EXPECT_EQ(h->list.size(), c.marks) << c.result;
        EXPECT_EQ(h->counters[0].kind, c.counter) << c.result;
    }
    // Recording off: no marks, the icons still come.
    set_hit_hist_enabled(false);
    HitEvent e = hit(a_, b_, 3);
    hook_call(21, &e);
    EXPECT_TRUE(h->list.empty());
    EXPECT_EQ(h->counters[0].kind, 1u);
    // A mark lives at most 71 steps; its layer's animation is longer.
    set_hit_hist_enabled(true);
    hook_call(21, &e);
    ASSERT_EQ(h->list.size(), 1u);
    for (int i = 0; i < 70; ++i) h->ctrl();
    EXPECT_EQ(h->list.size(), 1u);
    h->ctrl();
    EXPECT_TRUE(h->list.empty());
}

TEST_F(TrnFrameData, ClosingLeavesNoTaskObjectOrHook)
{
    open_input_history();
    open_trn_cmn_2d(true, true, 0, 2);
    set_trn_hud_player(0, true, true);
    run(3);
    close_trn_hud();
    close_trn_cmn_2d();
    close_frame_displays();
    run(3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(is_task_registered(get_input_hist_task(i)));
    EXPECT_FALSE(is_task_registered(get_trn_cmn_2d_task()));
    EXPECT_FALSE(is_task_registered(t_));
    EXPECT_FALSE(is_task_registered(cs_game_info::get_hit_hist_task()));
    HitEvent e = hit(a_, b_, 1);
    hook_call(21, &e);
    EXPECT_EQ(t_->attack_event, 0);
    EXPECT_TRUE(cs_game_info::get_hit_hist_task()->list.empty());
    aet_frame();
    EXPECT_EQ(objects(), 0u);
}

}  // namespace
