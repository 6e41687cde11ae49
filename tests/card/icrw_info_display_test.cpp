// The card information display on the sample layouts and sprites: the name plate, the card base's
// phases, the game-start plate, the rank gauge and rank messages of a ranked online match, and the
// generic base plate, each as layout objects, sprites and text of the frames that show them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_data.h"
#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/aet/sprite_db.h"
#include "arcade/src/card/card_device.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/player_record.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"
#include "tests/support/console_screen.h"
#include "tools/datagen/card_writers.h"
#include "tools/datagen/sprite_writers.h"

namespace {

constexpr uint32_t kCardSprites = 621;  // the sample set of the display's sprites

bool g_ranked = false;
bool ranked_answer() { return g_ranked; }

// The layer an object plays; empty for none.
std::string layer_of(uint32_t id)
{
    AetObj* object = id ? get_aet_mgr()->get_object(id) : nullptr;
    return object && object->layer ? aet_name(object->layer->name) : "";
}

int32_t key_of(int32_t sprite) { return get_spr_db()->get_sprite(sprite).key; }

// The sprite records of one priority put since the last clear, on every draw layer.
std::vector<SprArgs> sprites_at(int32_t priority)
{
    std::vector<SprArgs> out;
    for (int32_t layer = 0; layer < 5; ++layer)
        for (const SprArgs* r : get_spr_mgr()->list(layer, priority)) out.push_back(*r);
    return out;
}

std::vector<SprArgs> sprites_of(int32_t priority, int32_t sprite)
{
    std::vector<SprArgs> out;
    for (const SprArgs& r : sprites_at(priority))
        if (r.kind == SPR_KIND_SPRITE && r.id == key_of(sprite)) out.push_back(r);
    return out;
}

class IcrwInfoDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.extra_files.push_back({"rom/2d/spr_db.bin", datagen::sample_spr_db()});
        screen.extra_files.push_back({"rom/2d/spr_621.farc", datagen::sample_spr_set_farc_of(kCardSprites)});
        ASSERT_TRUE(screen.start());
        spr_db_load();
        spr_init_sets();
        spr_load_set(kCardSprites);
        MotionRoot::settle([] { return spr_is_set_loading(kCardSprites); });
        aet_load_set(275);  // the select screens' common set: the card base scenes 331 and 332
        MotionRoot::settle([] { return aet_is_set_loading(275); });
        ASSERT_TRUE(card_device_open(0));
        datagen::CardImageDesc desc;
        const datagen::Bytes image = datagen::card_image(desc);
        std::memcpy(card_get_image(0, kCardBlockWork, 0), image.data(), image.size());
        icrw_set_card_loaded(0, 1);
        info = get_icrw_info_task(0);
        ASSERT_NE(info, nullptr);
        // The side's card task starts it in a run; here it starts alone.
        if (!is_task_alive(info)) start_icrw_info_task(info, 0);
        frame();
        ASSERT_TRUE(is_task_alive(info));
        icrw_info_set_ranked_query(ranked_answer);
        g_ranked = false;
    }
    void TearDown() override
    {
        spr_release_all_sets();
        icrw_info_set_ranked_query(nullptr);
        icrw_set_card_loaded(0, 0);
        destroy_game_sequence();
    }
    // One frame, its sprite lists emptied first.
    void frame()
    {
        spr_clear_all();
        screen.frame();
    }
    static CardRecord& card() { return card_get_payload(0, kCardBlockWork, 0)->record; }
    static void set_star(bool on)
    {
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&card());
        bytes[13] = static_cast<uint8_t>(on ? bytes[13] | 1 : bytes[13] & ~1);
    }

    ConsoleScreen screen;
    TaskIcrwInfo* info = nullptr;
};

// The name plate: sprite 29 and its mirror 2 x width - 2 further;
// the rank icon of the card's rank only in ranked online matches; no title plate (its module
// gives no layer).
TEST_F(IcrwInfoDisplay, TheNamePlateOfTheCard)
{
    card().value_336 = 5;
    card().rank = 12;
    spr_clear_all();
    icrw_info_print_card_name(0, 100.0f, 200.0f, 14, 1.0f);
    const std::vector<SprArgs> plates = sprites_of(14, 29);
    ASSERT_EQ(plates.size(), 2u);
    int32_t rect[4];
    spr_get_sprite_rect(29, rect);
    EXPECT_EQ(plates[0].position[0], 100.0f);
    EXPECT_EQ(plates[0].flags & SPR_FLIP_X, 0u);
    EXPECT_EQ(plates[1].position[0], 100.0f + 2.0f * float(rect[2]) - 2.0f);
    EXPECT_EQ(plates[1].flags & SPR_FLIP_X, SPR_FLIP_X);
    EXPECT_EQ(info->rank_icon, 0u);
    EXPECT_EQ(info->title_plate, 0u);

    g_ranked = true;
    icrw_info_print_card_name(0, 100.0f, 200.0f, 14, 1.0f);
    ASSERT_NE(info->rank_icon, 0u);
    EXPECT_EQ(layer_of(info->rank_icon), "dan_icon1p");
    EXPECT_EQ(aet_get_object_frame(info->rank_icon), aet_get_marker_frame(5, "dan_icon1p", "12"));
    icrw_info_free_icons(0);
    EXPECT_EQ(info->rank_icon, 0u);
    // Another side's task that is not alive prints nothing.
    spr_clear_all();
    icrw_info_print_card_name(5, 0.0f, 0.0f, 14, 1.0f);
    EXPECT_TRUE(sprites_at(14).empty());
}

// The card base with a starred card: the open entry with its entry effect and cue, the loop
// effect once the entry has played out, the name plate at the entry's anchor; closing plays the
// out phase with its cue and returns to 1, where every object is freed.
TEST_F(IcrwInfoDisplay, TheCardBasePhases)
{
    set_star(true);
    icrw_info_base_reset(0);
    icrw_info_base_open(0, true);
    frame();
    EXPECT_EQ(info->base_state, 3);
    EXPECT_EQ(layer_of(info->base_object), "card_base_1p_open_in_star");
    EXPECT_EQ(layer_of(info->base_effect), "star_eff_card_entry_1p_open");
    EXPECT_EQ(screen.sounded("06title_ban"), 1);
    for (int i = 0; i < 90 && !aet_get_object_end(info->base_object); ++i) frame();
    frame();
    EXPECT_EQ(layer_of(info->base_effect), "star_eff_card_loop_1p_open");
    EXPECT_EQ(sprites_of(11, 29).size(), 2u);  // the name plate at the second anchor
    EXPECT_TRUE(icrw_info_base_shown(0));

    EXPECT_EQ(icrw_info_base_close(0), 0);
    frame();
    EXPECT_EQ(layer_of(info->base_object), "card_base_1p_out_star");
    EXPECT_EQ(screen.sounded("nintei_01"), 1);
    EXPECT_FALSE(icrw_info_base_not_closing(0));
    for (int i = 0; i < 90 && info->base_state != 1; ++i) frame();
    EXPECT_EQ(info->base_state, 1);
    frame();
    EXPECT_EQ(info->base_object, 0u);
    EXPECT_EQ(info->base_effect, 0u);

    // Without the star: the close variant, no effect, no cue.
    set_star(false);
    icrw_info_base_open(0, false);
    frame();
    EXPECT_EQ(layer_of(info->base_object), "card_base_1p_close_in");
    EXPECT_EQ(info->base_effect, 0u);
    EXPECT_EQ(screen.sounded("06title_ban"), 0);
}

// The game-start plate of a ranked online match: it plays to its "out" marker, holds there for
// 60 frames, plays out and is freed; outside ranked online matches it never starts.
TEST_F(IcrwInfoDisplay, TheGameStartPlate)
{
    icrw_info_start_game_start(1);
    frame();
    EXPECT_EQ(info->plate_object, 0u);
    icrw_info_stop_game_start();

    g_ranked = true;
    icrw_info_start_game_start(1);
    frame();
    ASSERT_NE(info->plate_object, 0u);
    EXPECT_EQ(layer_of(info->plate_object), "game_start_1p");
    const float stop = aet_get_marker_frame(5, "game_start_1p", "out");
    int held = 0;
    int frames = 0;
    for (; frames < 400 && info->plate_state != 0; ++frames) {
        frame();
        if (info->plate_state == 3) {
            ++held;
            EXPECT_GE(aet_get_object_frame(info->plate_object), stop);
            EXPECT_FALSE(aet_get_object_playing(info->plate_object));
        }
    }
    EXPECT_EQ(info->plate_state, 0);
    EXPECT_EQ(held, 61);
    EXPECT_EQ(info->plate_object, 0u);

    // Stopping a plate that is still playing frees it at once.
    icrw_info_start_game_start(2);
    frame();
    ASSERT_NE(info->plate_object, 0u);
    icrw_info_stop_game_start();
    EXPECT_EQ(info->plate_object, 0u);
    EXPECT_EQ(info->plate_state, 0);
}

// The gauge loaded before the match takes only its targets; after the match the shown values too.
TEST_F(IcrwInfoDisplay, TheGaugeBeforeTheMatchLoadsOnlyItsTargets)
{
    auto* dan = const_cast<DanMatchState*>(dan_get_state());
    dan->side[0].change_flags = 0;
    PlayerRecord record;
    record.dan = 3;
    record.experience = 40;
    info->icrw_info_set_dan(&record, true);
    EXPECT_EQ(info->shown_rank, 3);
    EXPECT_EQ(info->shown_points, 40);
    EXPECT_EQ(info->target_points, 40);
    record.experience = 55;
    info->changing = 1;
    info->icrw_info_set_dan(&record, false);
    EXPECT_EQ(info->shown_points, 40);
    EXPECT_EQ(info->target_points, 55);
    EXPECT_EQ(info->changing, 1);  // the values differ: the change stays pending
    record.experience = 40;
    info->icrw_info_set_dan(&record, false);
    EXPECT_EQ(info->changing, 0);
    EXPECT_EQ(info->gauge_after_match, 0);
}

// After a ranked match that promoted the player: the gauge window comes in, the bar (sprite of the
// loaded kind, priority 19, scaled by its percentage) flashes white for 91 frames, the window goes
// out and the gauge ends; the promotion message shows at priority 25 until the unused displays
// are hidden, then leaves.
TEST_F(IcrwInfoDisplay, TheRankGaugeAndMessageAfterAMatch)
{
    ASSERT_TRUE(create_game_sequence(0));
    g_ranked = true;
    auto* dan = const_cast<DanMatchState*>(dan_get_state());
    dan->side[0].change_flags = kDanPromoteByPoints | kDanDemoteByChain;
    dan->side[1].change_flags = 0;
    icrw_info_show_dan();
    EXPECT_EQ(info->dan_message_count, 2);
    frame();
    EXPECT_EQ(layer_of(info->gauge_window), "dan_gauge_win1p_in");
    EXPECT_EQ(layer_of(info->dan_message_window), "dan_mess_win1p_in");
    bool flashed = false, bar = false;
    std::vector<int32_t> messages;
    for (int i = 0; i < 400 && info->gauge_state != 0; ++i) {
        frame();
        flashed |= layer_of(info->gauge_flash) == "dan_flash_white_1p";
        bar |= !sprites_at(19).empty();
        for (const SprArgs& r : sprites_at(25)) {
            const int32_t id = r.id == key_of(1445) ? 1445 : r.id == key_of(1446) ? 1446 : -1;
            if (messages.empty() || messages.back() != id) messages.push_back(id);
        }
    }
    EXPECT_EQ(info->gauge_state, 0);
    EXPECT_TRUE(flashed);
    EXPECT_TRUE(bar);
    EXPECT_EQ(info->gauge_window, 0u);
    // The two messages alternate every 60 frames.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[0], 1445);
    EXPECT_EQ(messages[1], 1446);
    EXPECT_EQ(messages[2], 1445);

    icrw_info_hide_unused();
    frame();
    EXPECT_EQ(layer_of(info->dan_message_window), "dan_mess_win1p_out");
    for (int i = 0; i < 100 && info->dan_message_state != 0; ++i) frame();
    EXPECT_EQ(info->dan_message_state, 0);
    EXPECT_EQ(info->dan_message_window, 0u);

    // Resetting the side's rank displays while they show frees their windows at once.
    icrw_info_show_dan();
    frame();
    ASSERT_NE(info->gauge_window, 0u);
    ASSERT_NE(info->dan_message_window, 0u);
    icrw_info_reset_dan(0);
    EXPECT_EQ(info->gauge_window, 0u);
    EXPECT_EQ(info->dan_message_window, 0u);
    frame();
    EXPECT_EQ(info->gauge_state, 0);
}

// The generic base plate lives while it is asked for each frame, at the asked marker modulo 7.
TEST_F(IcrwInfoDisplay, TheGenericBasePlateLivesWhileAskedFor)
{
    const float at[3] = {40.0f, 50.0f, 0.0f};
    icrw_info_request_gen_base(at, 9, 10, 0.5f);
    frame();
    ASSERT_NE(info->gen_object, 0u);
    EXPECT_EQ(layer_of(info->gen_object), "gen_base");
    EXPECT_EQ(aet_get_object_frame(info->gen_object), aet_get_marker_frame(5, "gen_base", "3"));
    icrw_info_request_gen_base(at, 9, 10, 0.5f);
    const uint32_t object = info->gen_object;
    frame();
    EXPECT_EQ(info->gen_object, object);
    frame();
    EXPECT_EQ(info->gen_object, 0u);
}

}  // namespace
