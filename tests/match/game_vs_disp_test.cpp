// The phase displays of a match, the continue countdown and the choice of authored scenes.
#include <algorithm>
#include <set>

#include "arcade/src/aet/print.h"
#include "tests/match/game_vs_support.h"

namespace {

using GameVsDisp = GameVsFixture;

// The table runs one past the known result kinds at both ends: -1 and 7 fall back to the knockout
// layer and cue that kind 0 gets, while 4, 5 and 6 share the draw call.
TEST(GameVsJudgeCall, LayerAndCallByResultKind)
{
    struct Case {
        int32_t kind;
        const char* layer;
        const char* cue;
    };
    const Case cases[] = {
        {-1, "ko", "sy_kovra_knockout"},    {0, "ko", "sy_kovra_knockout"},     {1, "excellent", "sy_kovra_excellent"},
        {2, "timeup", "sy_kovra_times_up"}, {3, "ringout", "sy_kovra_ringout"}, {4, "draw", "sy_kovra_draw"},
        {5, "draw", "sy_kovra_draw"},       {6, "draw", "sy_kovra_draw"},       {7, "ko", "sy_kovra_knockout"},
    };
    for (const Case& c : cases) {
        // Both pointers start null, so a kind for which the function wrote nothing fails the
        // string comparison instead of passing on the previous case's result.
        const char* layer = nullptr;
        const char* cue = nullptr;
        judge_call_for_result(c.kind, &layer, &cue);
        EXPECT_STREQ(layer, c.layer) << c.kind;
        EXPECT_STREQ(cue, c.cue) << c.kind;
    }
}

TEST_F(GameVsDisp, TheJudgeCallRuns181StepsAndFiresHook25OnceAt120)
{
    setup_match(1);
    vs()->versus = versus();
    TaskGameVsJudge& judge = vs()->judge_task;
    ASSERT_TRUE(start_task(&judge, "DISP_JUDGE"));
    frame();  // init and the first control step
    // Starts at 1 because the frame above already ran the first control step; the limit of 400
    // ends the loop if the task never finishes.
    int steps = 1;
    while (is_task_running(&judge) && steps < 400) {
        frame();
        ++steps;
    }
    EXPECT_EQ(steps, 181);
    EXPECT_STREQ(judge.cue, "sy_kovra_knockout");  // no result yet (-1)
    // The fixture's list of hook events is counted over the whole run, so a second firing of hook
    // 25 on any later step would fail here.
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), 25), 1);
}

// A scene task that plays until the test ends it.
struct PlayingScene : TaskGameVsAuth3D {
    bool init() override
    {
        // Set in init rather than once at construction, so starting the same object again brings
        // it back to 3, the playing phase, after the winner test has left it at 4, the ended one.
        phase = 3;
        return true;
    }
    bool ctrl() override { return false; }
};

// The winner caption: the CPU's win waits 300 display frames; the player's waits for a press or
// the end of the winner scene.
TEST_F(GameVsDisp, TheWinnerCaptionWaitsByWhoWon)
{
    setup_match(0);
    vs()->versus = versus();
    TaskGameVsWinner& winner = vs()->winner;
    // Side 1 is the CPU here, so this first part takes the short wait, with no scene to follow.
    winner.winner = 1;
    winner.shown = 0;
    winner.scene = nullptr;
    ASSERT_TRUE(start_task(&winner, "DISP_WINNER"));
    int frames = 0;
    while (winner.phase != 5 && frames < 1000) {
        frame();
        ++frames;
    }
    EXPECT_EQ(winner.long_wait, 0);
    // The 300 frames of waiting plus one more frame before phase 5 is seen.
    EXPECT_EQ(frames, 301);
    kill_task(&winner);
    // A frame has to run after the kill before the same winner object is started again below.
    frame();

    PlayingScene scene;
    ASSERT_TRUE(start_task(&scene, "GAME_VS_AUTH3D"));
    winner.winner = 0;
    winner.scene = &scene;
    ASSERT_TRUE(start_task(&winner, "DISP_WINNER"));
    // 600 frames is twice the CPU's wait, so a caption still in phase 1 afterwards is not running
    // on that timer.
    for (int i = 0; i < 600; ++i) frame();
    EXPECT_EQ(winner.long_wait, 1);
    EXPECT_EQ(winner.phase, 1);  // the long wait does not run down
    scene.phase = 4;             // the scene has ended
    frame();
    EXPECT_EQ(winner.phase, 5);
    kill_task(&winner);
    kill_task(&scene);
    for (int i = 0; i < 3; ++i) frame();

    // A press of the skip action ends the long wait too.
    ASSERT_TRUE(start_task(&scene, "GAME_VS_AUTH3D"));
    ASSERT_TRUE(start_task(&winner, "DISP_WINNER"));
    frame();
    frame();
    // Checks that the caption is still waiting just before the press, so the move to phase 5 below
    // can only come from the press and not from a scene phase left over from the part above.
    EXPECT_EQ(winner.phase, 1);
    get_input(0)->pressed.set(ACTION_SKIP);
    frame();
    EXPECT_EQ(winner.phase, 5);
    kill_task(&winner);
    kill_task(&scene);
    for (int i = 0; i < 3; ++i) frame();
    // The scene is a local object, so the task manager must have let go of it before the test
    // returns; that is why frames are run after the kills.
    EXPECT_FALSE(is_task_registered(&scene));
}

TEST_F(GameVsDisp, GameOverVariantOnePlaysTheJingleOnly)
{
    for (int32_t variant : {0, 1}) {
        // The recorded sounds outlive one pass of the loop; without clearing them, the second
        // variant would also count the first one's stream and cue.
        world.cues.clear();
        world.streams.clear();
        TaskGameOver& over = vs()->game_over;
        ASSERT_TRUE(start_task(&over, "DISP_GAME_OVER"));
        // Set between the start and the first frame, since that frame is the one that plays the
        // sounds. Variant 0 adds one cue to the jingle, variant 1 none.
        over.variant = variant;
        frame();
        EXPECT_EQ(world.streams, std::vector<std::string>{"0:rom/sound/bgm/kovra_jng_ovr.adx"});
        EXPECT_EQ(world.cues.size(), variant == 1 ? 0u : 1u) << variant;
        kill_task(&over);
        frame();
        // Killing the task puts the variant back to -1, so a later start does not inherit the last
        // one.
        EXPECT_EQ(over.variant, -1);
    }
}

// ---- continue --------------------------------------------------------------------------------

TEST_F(GameVsDisp, TheCountdownShowsNineToZeroWithTenCues)
{
    ContinueHandle* handle = get_continue();
    ASSERT_NE(handle, nullptr);
    // After the handle come side, character, costume, colour, option and kind, in the order the
    // getters read them back in AnAcceptedContinueKeepsItsSelection. Kind 1 is the versus
    // continue.
    continue_setup(handle, 0, 5, 1, 0, 0, 0);
    continue_open(handle);
    TaskGameContinue* disp = vs()->continue_disp;
    ASSERT_TRUE(start_task(disp, "DISP_CONTINUE"));
    std::vector<int32_t> shown;
    int frames = 0;
    while (is_task_alive(get_continue_task()) && frames < 1000) {
        frame();
        ++frames;
        const int32_t s = continue_get_seconds(handle);
        // Stores a number only when it changes, which reduces about 600 frames to ten entries, and
        // only while counting, so values from before the opening or after the expiry stay out.
        if (continue_is_counting(handle) && (shown.empty() || shown.back() != s)) shown.push_back(s);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(std::count(world.cues.begin(), world.cues.end(), "sy_xqxse_continue_count"), 10);
    // Ten numbers of 60 frames each; the tolerance of 2 leaves room for the frames that open and
    // end the task.
    EXPECT_NEAR(frames, 600, 2);
    // Expired: the defaults are back.
    EXPECT_EQ(continue_get_side(handle), 2);
    EXPECT_EQ(continue_get_chara(handle), 21);
    // Nothing kills the display here: it ends by itself once the countdown is over.
    EXPECT_FALSE(is_task_alive(disp));
}

TEST_F(GameVsDisp, PressesShortenTheCountdownOnlyAfter180FramesAndFiveFramesApart)
{
    ContinueHandle* handle = get_continue();
    continue_setup(handle, 0, 5, 1, 0, 0, 0);
    continue_open(handle);
    TaskContinue* t = get_continue_task();
    frame();
    // The loops below have no frame limit and would hang if the countdown were not running, so the
    // test stops here in that case.
    ASSERT_EQ(t->state, 2);
    auto press = [&] {
        get_input(0)->pressed.set(ACTION_BUTTON_3);
        frame();
    };
    while (t->countdown > 430) frame();
    // The countdown runs from about 600, so 430 is some 170 frames in, just short of the 180. At
    // 60 frames a number, 430 still shows 7.
    press();  // within the first 180 frames: nothing
    EXPECT_EQ(t->seconds, 7);
    while (t->countdown > 400) frame();
    const int32_t before = t->seconds;
    press();
    // At 400 the number is 6, and one ordinary frame later it would still be 6 (399 / 60), so the
    // drop comes from the press.
    EXPECT_EQ(t->seconds, before - 1);
    frame();
    press();  // 2 frames later: too soon
    // An ignored press does not restart the gap: the last press below comes only four frames after
    // this one and still counts.
    EXPECT_EQ(t->seconds, before - 1);
    frame();
    frame();
    frame();
    press();  // 5 frames after the first
    EXPECT_EQ(t->seconds, before - 2);
}

TEST_F(GameVsDisp, AnAcceptedContinueKeepsItsSelection)
{
    ContinueHandle* handle = get_continue();
    continue_setup(handle, 1, 7, 2, 1, 3, 0);
    EXPECT_TRUE(continue_is_offered(handle));
    continue_open(handle);
    frame();
    frame();
    EXPECT_TRUE(continue_is_counting(handle));
    EXPECT_TRUE(continue_waiting());
    EXPECT_TRUE(continue_accept(handle));
    frame();
    frame();
    EXPECT_FALSE(is_task_alive(get_continue_task()));
    // The task has ended just as it does after an expiry, but the selection survives: side 1 and
    // character 7 instead of the defaults 2 and 21.
    EXPECT_TRUE(continue_is_accepted_single(handle));
    EXPECT_EQ(continue_get_side(handle), 1);
    EXPECT_EQ(continue_get_chara(handle), 7);
    EXPECT_EQ(continue_get_costume(handle), 2);
    EXPECT_EQ(continue_get_color(handle), 1);
    EXPECT_EQ(continue_get_option(handle), 3);
    EXPECT_EQ(continue_get_kind(handle), 0);
}

TEST_F(GameVsDisp, AVersusContinueCountsAtOnceAndIgnoresTheButtons)
{
    ContinueHandle* handle = get_continue();
    continue_setup(handle, 1, 7, 2, 1, 3, 1);
    TaskContinue* t = get_continue_task();
    frame();
    // Kind 1 needs no continue_open: setup and a single frame are enough to start the count.
    EXPECT_TRUE(continue_is_counting_versus(handle));
    while (t->countdown > 330) frame();
    const int32_t before = t->seconds;
    // The press comes from the continuing side and about 270 frames in, well past the 180 that
    // block a single-player press, so only the versus kind explains why it does nothing. An
    // ordinary frame keeps the number too, as 330 and 329 both show 5.
    get_input(1)->pressed.set(ACTION_BUTTON_3);
    frame();
    EXPECT_EQ(t->seconds, before);
    continue_close(handle);
    frame();
    EXPECT_FALSE(continue_is_counting(handle));
    EXPECT_EQ(continue_get_side(handle), 2);
}

// The versus countdown prints in print font 3 of the global printer (the font map knows only
// fonts 0 to 2) and leaves the printer's colour white.
TEST_F(GameVsDisp, TheVersusCountdownPrintsInPrintFontThree)
{
    print_init();
    ContinueHandle* handle = get_continue();
    continue_setup(handle, 1, 7, 2, 1, 3, 1);
    TaskContinue* t = get_continue_task();
    frame();
    ASSERT_TRUE(continue_is_counting_versus(handle));
    ::testing::internal::CaptureStdout();
    // Called directly instead of through a frame, so the captured output holds this display step
    // alone.
    t->disp();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("font_id invalid"), std::string::npos) << log;
    EXPECT_EQ(print_get_state()->font_id, 3);
    EXPECT_EQ(print_get_state()->color, 0xFFFFFFFFu);
    EXPECT_EQ(print_get_state()->priority, 25.0f);
    continue_close(handle);
}

// ---- authored scenes -----------------------------------------------------------------------

class AuthScenes : public GameVsFixture {
protected:
    // Returns the uid of the chosen scene, or -1 if there is none, and leaves the variant settled
    // on in chosen_variant; the item result is dropped.
    int32_t choose(int32_t side, int32_t kind, int32_t variant, bool by_buttons, int32_t stage = 3)
    {
        int32_t item = 0;
        return auth_choose_chara_scene(side, kind, variant, by_buttons, stage, &chosen_variant, &item);
    }
    int32_t chosen_variant = 0;
};

TEST_F(AuthScenes, HeldButtonsAndItemSlotsChooseTheScene)
{
    setup_match(0);
    vs()->versus = versus();
    world.charas[0] = 0;
    // Action 6 held alone: variant 1, the second uid of the winner list.
    get_input(0)->held.set(ACTION_RIGHT);
    vs()->winner_scene.kind = 0;
    // 255 gives no fixed variant, which leaves the choice to the held buttons; the result is
    // remembered by kind and side for auth_selection_variant.
    ASSERT_TRUE(auth_scene_start(&vs()->winner_scene, 0, AUTH_WINNER, 3, 255));
    EXPECT_EQ(vs()->winner_scene.uid, 52);
    EXPECT_EQ(auth_selection_variant(AUTH_WINNER, 0), 1);
    clear_input();

    // Actions 5 and 7: variant 2 and item slot index 6 (slot 10) when that item is owned and worn.
    get_input(0)->held.set(ACTION_LEFT);
    get_input(0)->held.set(ACTION_BUTTON_1);
    EXPECT_EQ(choose(0, AUTH_WINNER, 2, true), 53);  // no such item: base slot 2
    world.items.push_back(Auth3dItem{300, "ITEM_SCENE", 6, 0});
    world.worn_item = 300;
    EXPECT_EQ(choose(0, AUTH_WINNER, 2, true), 53);  // worn but not owned
    // Ownership is one bit per item in 64-bit words: item 300 is bit 44 of word 4 (4 * 64 + 44).
    // The one must be 64 bits wide, because a shift by 44 would overflow an int.
    versus()->get_player_record(0)->owned_items[300 / 64] |= uint64_t{1} << (300 % 64);
    EXPECT_EQ(choose(0, AUTH_WINNER, 2, true), 5000);
    // Item slots follow the four base slots, so slot index 6 is reported as variant 10.
    EXPECT_EQ(chosen_variant, 10);
    EXPECT_EQ(choose(0, AUTH_ENTRY, 2, true), 13);  // a winner-scene item does not serve an entry
    clear_input();
    EXPECT_EQ(choose(0, AUTH_WINNER, 10, false), 5000);  // a given variant takes its filled slot
    EXPECT_EQ(choose(0, AUTH_WINNER, 11, false) == 5000 || chosen_variant <= 10, true);
}

TEST_F(AuthScenes, FixedChoicesAndRandomDraws)
{
    world.charas[0] = 20;
    EXPECT_EQ(choose(0, AUTH_WINNER, 3, false), 3418);
    EXPECT_EQ(choose(0, AUTH_LOSER, 255, false), -1);  // chara 20 has no loser scene
    EXPECT_EQ(choose(0, AUTH_ENTRY, 2, false, 22), 145);  // stages 21 to 25 have three entries
    EXPECT_EQ(choose(0, AUTH_ENTRY, 0, false, 15), 143);  // stage 15 has one
    world.charas[0] = 19;
    EXPECT_EQ(choose(0, AUTH_WINNER, 0, false), -1);  // the test row has no scenes

    int32_t variant = 0;
    EXPECT_EQ(auth_choose_stage_scene(2, 255, &variant), -1);
    // The variant asked for is written back even when the stage has no scene, replacing the 0 set
    // above.
    EXPECT_EQ(variant, 255);
    std::set<int32_t> drawn;
    // Collects the distinct uids of 40 draws; with an even draw between two scenes, it is very
    // unlikely that one of them never turns up.
    for (int i = 0; i < 40; ++i) drawn.insert(auth_choose_stage_scene(22, 255, &variant));
    EXPECT_EQ(drawn, (std::set<int32_t>{706, 707}));
    // A variant inside the list is an index from 0, so 1 takes the second of stage 40's two
    // scenes.
    EXPECT_EQ(auth_choose_stage_scene(40, 1, &variant), 2127);
    const int32_t uid = auth_choose_stage_scene(40, 5, &variant);  // past the list: drawn
    EXPECT_TRUE(uid == 2086 || uid == 2127);
}

TEST_F(AuthScenes, AStageWithoutIntroductionStartsNothing)
{
    EXPECT_FALSE(auth_stage_scene_start(&vs()->stage_scene, 2, 255));
    EXPECT_FALSE(is_task_registered(&vs()->stage_scene));
    EXPECT_TRUE(auth_stage_scene_start(&vs()->stage_scene, 22, 0));
    EXPECT_EQ(vs()->stage_scene.uid, 706);
    // A stage scene belongs to neither player, so its side is -1, and its remembered variant is
    // looked up under that same -1.
    EXPECT_EQ(vs()->stage_scene.side, -1);
    EXPECT_EQ(vs()->stage_scene.kind, AUTH_STAGE);
    EXPECT_EQ(auth_selection_variant(AUTH_STAGE, -1), 0);
}

}  // namespace
