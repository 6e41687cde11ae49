// The waiting screen: the one-player loading layers with the stage caption and the character's
// loading art, the versus layers, and its busy answer after an opener.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/card/card_systems.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/sel_common.h"
#include "arcade/src/select/wait_screen.h"
#include "port/task.h"
#include "tests/aet/aet_root.h"

namespace {

using namespace aet_test;

// Versus art at a rate: 0 holds its first frame, a negative one plays away from its end.
datagen::AetSceneIn art_at(float fps, float frames = 60.0f)
{
    datagen::AetSceneIn s = scene_of({video_layer("1p", 0, 0.0f, frames), video_layer("2p", 0, 0.0f, frames)});
    s.fps = fps;
    s.end = frames;
    return s;
}

class WaitScreen : public ::testing::Test, protected AetRoot {
protected:
    void SetUp() override
    {
        auto marked = [](const std::string& name, std::initializer_list<const char*> markers) {
            datagen::AetLayerIn l = video_layer(name);
            float f = 0.0f;
            for (const char* m : markers) l.markers.push_back({f += 5.0f, m});
            return l;
        };
        put_set("aet_a.bin",
                {scene_of({video_layer("load02")}),
                 scene_of({video_layer("load"), marked("stage_name", {"next_stage", "final_stage", "bonus_stage"}),
                           video_layer("loop"), video_layer("match"), video_layer("p_cos_icon_1p_lt"),
                           video_layer("p_cos_icon_2p_lt")}),
                 scene_of({video_layer("gamload_lik"), video_layer("1p"), video_layer("2p")}),
                 scene_of({video_layer("matching_1p"), video_layer("matching_2p")}), art_at(0.0f),
                 art_at(60.0f, 900.0f), art_at(-60.0f)});
        // Scene 4 the plain picture; 8 and 9 the loading layers; character 5's one-player art and
        // character 0's versus art in the third scene; character 1's versus art, still, in the
        // fifth; character 2's, of 900 frames, in the sixth; character 3's, at a negative rate, in
        // the seventh.
        ASSERT_TRUE(start(datagen::aet_db_image({{kSetA, "AET_A", "aet_a.bin", 0, kSpriteSetA}},
                                                {{4, "wait", 0}, {8, "load_w", 1}, {9, "load", 1},
                                                 {610, "lik_w", 2}, {611, "lik", 2}, {485, "tor", 2}, {486, "tor_w", 2},
                                                 {5, "match_plate", 3}, {515, "nek", 4}, {516, "nek_w", 4},
                                                 {704, "hov", 5}, {705, "hov_w", 5}, {706, "ogu", 6},
                                                 {707, "ogu_w", 6}})));
        load(kSetA);
        wait = get_wait_screen();
        ASSERT_NE(wait, nullptr);
        if (!is_task_alive(wait)) start_task(wait, "WAIT_SCREEN");
        ctrl_task();
    }
    void TearDown() override { close_wait_screen(); }

    std::string layer_of(int32_t slot) const
    {
        AetObj* o = get_aet_mgr()->get_object(wait->slots[slot]);
        if (!o || !o->layer) return "";
        for (const char* name : {"load02", "load", "stage_name", "loop", "match", "gamload_lik", "1p", "2p",
                                 "p_cos_icon_1p_lt", "p_cos_icon_2p_lt", "matching_1p", "matching_2p"})
            if (aet_find_layer(o->scene, name) == o->layer) return name;
        return "?";
    }
    TaskWaitScreen* wait = nullptr;
};

TEST_F(WaitScreen, TheOnePlayerScreenShowsTheCaptionAndTheCharactersArt)
{
    open_wait_screen_single(5, 2);
    EXPECT_TRUE(wait_screen_busy());  // the restart is pending even though nothing loads
    EXPECT_EQ(layer_of(0), "load02");
    ctrl_task();
    ASSERT_EQ(wait->state, 2);
    EXPECT_EQ(layer_of(1), "load");
    EXPECT_EQ(layer_of(2), "stage_name");
    AetObj* caption = get_aet_mgr()->get_object(wait->slots[2]);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->start_frame, aet_get_marker_frame(9, "stage_name", "final_stage"));
    EXPECT_EQ(layer_of(5), "gamload_lik");
    EXPECT_EQ(wait->slots[10], 0u);  // side 1 has no character
    EXPECT_EQ(wait->music, 1);
}

TEST_F(WaitScreen, TheVersusScreenShowsBothSidesAndReopeningKeepsThePicture)
{
    open_wait_screen_vs(0, 7, 1);
    ctrl_task();
    EXPECT_EQ(layer_of(1), "loop");
    EXPECT_EQ(layer_of(2), "match");
    EXPECT_EQ(layer_of(5), "1p");
    EXPECT_EQ(wait->slots[10], 0u);  // character 7's art is not in this database
    const uint32_t shown = wait->slots[1];
    open_wait_screen_vs(0, 7, 1);  // the same mode: nothing is cleared
    EXPECT_EQ(wait->slots[1], shown);
    close_wait_screen();
    EXPECT_EQ(wait->slots[0], 0u);
    ctrl_task();
    EXPECT_FALSE(wait_screen_busy());
}

// The versus screen is busy until the characters' art has played to its end, however long
// (character 0's 60 frames, character 2's 900, at the scene's rate of 60); art whose end its
// rate never reaches (character 1's still art, character 3's at a negative rate) is not waited
// for, and its own end flag stays clear.
TEST_F(WaitScreen, TheWaitForTheArtEndsAtItsEndHoweverLongAndAtOnceForArtThatCannotEnd)
{
    auto frames_busy = [&] {
        ctrl_task();
        int frames = 0;
        for (; wait_screen_busy() && frames < 2000; ++frames) {
            step();
            ctrl_task();
        }
        return frames;
    };
    const struct {
        int32_t chara;
        int frames;
    } cases[] = {{21, 60}, {2, 900}, {1, 60}, {3, 60}};
    for (const auto& c : cases) {
        open_wait_screen_vs(0, c.chara, 0);
        EXPECT_EQ(frames_busy(), c.frames) << c.chara;
        if (c.chara != 21) {
            const AetObj* art = get_aet_mgr()->get_object(wait->slots[10]);
            ASSERT_NE(art, nullptr) << c.chara;
            EXPECT_EQ(art->is_end(), c.frames == 900) << c.chara;
        }
        close_wait_screen();
        ctrl_task();
    }
}

// With a game in progress each side's costume icon shows the label of its colour and costume
// (none is known, so its picture stays empty) and is played again when the costume changes.
TEST_F(WaitScreen, TheCostumeIconFollowsTheMatchCostume)
{
    ASSERT_TRUE(create_game_sequence(0));
    VersusState* versus = get_game_sequence()->get_versus_state();
    MatchSetup setup{};
    setup.chara[0] = 0;
    setup.chara[1] = 7;
    setup.costume[0] = 3;
    setup.costume[1] = 1;
    setup.color[1] = 1;
    versus->setup(setup);
    open_wait_screen_vs(0, 7, 1);
    ctrl_task();
    ASSERT_EQ(wait->state, 2);
    EXPECT_EQ(layer_of(8), "p_cos_icon_1p_lt");
    EXPECT_EQ(layer_of(13), "p_cos_icon_2p_lt");
    EXPECT_EQ(wait->shown_costume[0], 3);
    EXPECT_EQ(wait->shown_costume[1], 1);
    const AetObj* icon = get_aet_mgr()->get_object(wait->slots[8]);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->sprite_by_name.empty());
    const uint32_t first = wait->slots[8];
    const uint32_t other = wait->slots[13];
    ctrl_task();  // the same costume: the icon stays
    EXPECT_EQ(wait->slots[8], first);
    setup.costume[0] = 4;
    versus->setup(setup);
    ctrl_task();
    EXPECT_EQ(wait->shown_costume[0], 4);
    EXPECT_NE(wait->slots[8], first);
    EXPECT_EQ(wait->slots[13], other);
    close_wait_screen();
    destroy_game_sequence();
}

// In an online versus (play mode 5) a side's matching plate is shown when byte 1 of its card
// player record is set; a played-back match (kind 2) shows none.
TEST_F(WaitScreen, TheOnlineVersusPlateFollowsTheCardRecord)
{
    const bool made = !get_item_main();
    if (made) create_item_main();
    ItemMain* items = get_item_main();
    ASSERT_NE(items, nullptr);
    ASSERT_TRUE(create_game_sequence(0));
    VersusState* versus = get_game_sequence()->get_versus_state();
    reinterpret_cast<uint8_t*>(items->get_player_record(0))[1] = 1;
    reinterpret_cast<uint8_t*>(items->get_player_record(1))[1] = 0;
    set_play_mode(5);
    for (int32_t kind : {0, 2}) {
        MatchSetup setup{};
        setup.match_kind = kind;
        setup.chara[0] = 0;
        setup.chara[1] = 7;
        versus->setup(setup);
        open_wait_screen_vs(0, 7, 1);
        ctrl_task();
        ASSERT_EQ(wait->state, 2);
        EXPECT_EQ(layer_of(6), kind == 0 ? "matching_1p" : "") << kind;
        EXPECT_EQ(wait->slots[11], 0u) << kind;
        close_wait_screen();
        ctrl_task();
    }
    reset_play_mode();
    reinterpret_cast<uint8_t*>(items->get_player_record(0))[1] = 0;
    destroy_game_sequence();
    if (made) destroy_item_main();
}

// Leaving the versus screen (a matching mode) frees the rank icon and title plate its name
// plates showed; leaving the one-player screen leaves them to their owner.
TEST_F(WaitScreen, LeavingAMatchingModeFreesTheCardPlates)
{
    TaskIcrwInfo* info = get_icrw_info_task(0);
    ASSERT_NE(info, nullptr);
    const bool started = !is_task_alive(info);
    if (started) start_icrw_info_task(info, 0);
    ctrl_task();
    ASSERT_TRUE(is_task_alive(info));
    for (const bool versus : {true, false}) {
        if (versus) open_wait_screen_vs(0, 7, 1);
        else open_wait_screen_single(5, 1);
        ctrl_task();
        info->rank_icon = aet_create_object_simple(9, "load", 21, 0, nullptr, nullptr);
        info->title_plate = aet_create_object_simple(9, "loop", 21, 0, nullptr, nullptr);
        ASSERT_NE(info->rank_icon, 0u);
        ASSERT_NE(info->title_plate, 0u);
        close_wait_screen();
        EXPECT_EQ(info->rank_icon == 0, versus);
        EXPECT_EQ(info->title_plate == 0, versus);
        icrw_info_free_icons(0);
        ctrl_task();
    }
    if (started) kill_task(info);
    ctrl_task();
}

}  // namespace
