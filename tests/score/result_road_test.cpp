// The score-attack result screen in-process on the sample root, from the console main menu on
// option word 0 with the user store installed: arcade, score attack, route B taken with the
// one-life button held (the opponent on one life point, one round), the character select; the run
// is placed at its last stage before its match is set up, so that winning that match clears the
// route and the ending opens "GAME_RESULT"; the end menu's row then decides what the GAME mode
// does next.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/score/game_score_setting.h"
#include "arcade/src/score/result_screen.h"
#include "arcade/src/select/menu_tree.h"
#include "arcade/src/select/wait_screen.h"
#include "cs/menu/cs_menu.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "host/host_media.h"
#include "port/host_record.h"
#include "port/mode.h"
#include "port/platform_system.h"
#include "port/task.h"
#include "tests/support/boot_root.h"
#include "tests/support/sample_root_copy.h"
#include "tools/datagen/sample_root.h"

namespace {

constexpr uint32_t kStart = 0x100, kDecide = 0x1, kDown = 0x2000;
constexpr uint32_t kPunch = 0x8;
constexpr uint32_t kOneLife = 0x800;  // host bit 11: pad bit 0x400
constexpr int32_t kRouteB = 1;

std::vector<std::string> g_prints;
void keep_print(const CsPrintRecord& record) { g_prints.push_back(record.text); }

class ResultRoad : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(copy_sample_root(module.root().path(), &error)) << error;
        module.set_media(&media);
        // The host's button assignment: the first preset's codes.
        const uint8_t codes[8] = {2, 3, 4, 2, 5, 6, 7, 8};
        for (auto& pad : frame.button_assign) std::copy(codes, codes + 8, pad);
        platform_user_store_install(true);
        ASSERT_EQ(module.start(0), 0);
    }
    void TearDown() override
    {
        cs_set_print_hook(nullptr);
        module.stop();
        platform_user_store_install(false);
    }
    void step(uint32_t pad0 = 0)
    {
        frame.flags = FRAME_FLAG_START_ALLOWED;
        frame.pad[0].buttons = pad0;
        frame.pad[1].buttons = 0;
        module.frame(&frame);
        for (const std::string& call : media.calls()) calls.push_back(call);
        media.clear_calls();
    }
    void press(uint32_t pad0)
    {
        step(pad0);
        step();
    }
    void wait(int frames)
    {
        for (int i = 0; i < frames; ++i) step();
    }
    // Frames until the condition holds, pressing `buttons` every `period` frames; whether it did.
    template <typename Done>
    bool until(const Done& done, int limit, uint32_t buttons = 0, int period = 20)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            step(buttons && i % period == period - 1 ? buttons : 0);
        }
        return done();
    }
    bool started(const std::string& what, size_t from = 0) const
    {
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].rfind("sound_player_start ", 0) == 0 && calls[i].find(what) != std::string::npos) return true;
        return false;
    }
    static GameState* state()
    {
        GameSequence* game = get_game_sequence();
        return game ? game->get_game_state() : nullptr;
    }
    static const CsUserData& user() { return get_system_data()->users[0]; }
    static bool in(int32_t mode, int32_t sub_mode)
    {
        return get_mode_state()->mode == mode && get_mode_state()->sub_mode == sub_mode;
    }
    // From the title to score attack on route B and the character select: the run is put at its
    // last stage before the match is set up.
    void to_last_stage()
    {
        // Start on the title, decide on the start-up notice.
        ASSERT_TRUE(until([] { return in(MODE_MENU, SUB_MENU_MAIN); }, 3000, kStart | kDecide));
        ASSERT_TRUE(until([] { return get_main_menu() && get_main_menu()->list_window.is_open(); }, 600, kDecide, 60));
        wait(40);
        press(kDecide);  // arcade
        wait(40);
        press(kDown);
        press(kDecide);  // score attack
        wait(40);
        press(kDown);
        // Route B, with the one-life button held until the menu has closed: the opponent starts
        // on one life point and one round wins.
        step(kDecide | kOneLife);
        for (int i = 0; i < 600 && !(in(MODE_GAME, SUB_SELECTOR) && state()); ++i) step(kOneLife);
        ASSERT_TRUE(in(MODE_GAME, SUB_SELECTOR) && state());
        wait(120);
        for (int i = 0; i < 6; ++i) state()->advance_stage();
        press(kDecide);  // the character where the cursor stands
        ASSERT_TRUE(until([] { return in(MODE_GAME, SUB_VS); }, 2000));
        ASSERT_EQ(state()->get_stage_index(), 6);
        ASSERT_EQ(state()->get_route(), kRouteB);
    }

    BootModule module{false};
    HostMedia media;
    FrameRecord frame{};
    std::vector<std::string> calls;
};

// The last stage won: the result screen plays its music, a new best opens "UPDATE_SCORE" with its
// sound and goes into the user block, the upload fails with "UPLOAD NG" and "END_MENU" offers its
// rows. Row 0 plays route B again from its first stage; row 1 opens the wait screen and the
// character select; row 2 ends the game, and the MENU mode reopens the score-attack menu, whose
// panel shows the stored best; the user block is saved once, when the main menu opens.
TEST_P(ResultRoad, TheClearedRouteEndsOnTheResultScreenAndItsEndMenuRow)
{
    const int32_t row = GetParam();
    to_last_stage();
    const size_t before = calls.size();
    // The fight: punch twice every ten frames; outside it start skips the captions.
    for (int i = 0; i < 12000 && !is_result_screen_alive(); ++i)
        step(game_vs_in_fight() ? (i % 10 < 2 ? kPunch : 0) : (i % 60 == 59 ? kStart : 0));
    ASSERT_TRUE(is_result_screen_alive());
    TaskEdgResult& r = *get_result_screen();
    const int32_t total = state()->get_total_score();
    const int32_t chara = r.game->get_versus_state()->get_chara(r.side);
    EXPECT_GT(total, 0);
    EXPECT_EQ(user().best_score, -1);
    bool updated = false, failed_upload = false;
    ASSERT_TRUE(until(
        [&] {
            updated = updated || is_task_alive(&r.update);
            failed_upload = failed_upload || (is_task_registered(&r.upload.information) &&
                                              r.upload.information.text == string_array_get(1090));
            return is_task_alive(&r.end_menu) && r.end_menu.window.is_open();
        },
        3000, kDecide, 60));
    EXPECT_TRUE(started("kovra_lp_nam.adx", before));
    EXPECT_TRUE(updated);
    EXPECT_TRUE(started("kovra_dani_moji01", before));
    EXPECT_TRUE(failed_upload);
    EXPECT_EQ(user().best_score, total);
    EXPECT_EQ(user().best_score_chara, chara);
    EXPECT_EQ(user().best_score_route, kRouteB);
    EXPECT_EQ(platform_user_store_saves(), 0u);  // requested, not yet saved

    step();
    ASSERT_NE(get_wait_screen(), nullptr);
    const int32_t wait_mode = get_wait_screen()->mode;
    for (int i = 0; i < row; ++i) press(kDown);
    EXPECT_EQ(r.end_menu.row, row);
    press(kDecide);
    switch (row) {
    case 0:
        ASSERT_TRUE(until([] { return in(MODE_GAME, SUB_VS); }, 600));
        EXPECT_EQ(state()->get_route(), kRouteB);
        EXPECT_EQ(state()->get_stage_index(), 0);
        {
            const int32_t enemy = get_route_enemy_chara(kRouteB, 0);  // 21 stands for character 9
            EXPECT_EQ(get_game_sequence()->get_versus_state()->get_chara(1 - r.side), enemy == 21 ? 9 : enemy);
        }
        break;
    case 1: {
        bool waiting = false;
        ASSERT_TRUE(until(
            [&] {
                waiting = waiting || (get_wait_screen() && get_wait_screen()->mode == 1);
                return in(MODE_GAME, SUB_SELECTOR);
            },
            600));
        EXPECT_NE(wait_mode, 1);
        EXPECT_TRUE(waiting);
        break;
    }
    default: {
        g_prints.clear();
        cs_set_print_hook(keep_print);
        TaskMenuScoreAttack& menu = get_main_menu()->arcade_menu.score_attack_menu;
        ASSERT_TRUE(until([&] { return is_task_alive(&menu) && menu.head_window.is_open(); }, 1200));
        wait(2);
        EXPECT_EQ(platform_user_store_saves(), 1u);
        size_t size = 0;
        const uint8_t* block = platform_user_store_block(0, &size);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(size, sizeof(CsUserData));
        EXPECT_EQ(reinterpret_cast<const CsUserData*>(block)->best_score, total);
        const auto printed = [](const std::string& text) {
            return std::find(g_prints.begin(), g_prints.end(), text) != g_prints.end();
        };
        EXPECT_TRUE(printed(std::to_string(total)));
        EXPECT_TRUE(printed(get_chara_local_name(chara)));
        wait(60);
        EXPECT_EQ(platform_user_store_saves(), 1u);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(EndMenuRows, ResultRoad, ::testing::Values(0, 1, 2));

}  // namespace
