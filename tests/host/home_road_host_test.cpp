// The home console through the stand-in host: a session on option word 0x0100010100C7 (the home
// console, one-second rounds), the host letting the game start, that waits for each mark of the
// run before it presses on.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/host/menu_session.h"
#include "tests/support/sample_root_copy.h"
#include "tools/datagen/sample_root.h"

namespace home_road_host {

using menu_session::kDecide;
using menu_session::kRight;
using menu_session::kStart;
using menu_session::MenuSession;
using menu_session::TempRoot;

constexpr uint32_t kPunch = 0x8;

// The title takes start and its end starts play mode 0 by itself; the character select decides
// where the cursor stands; in each fight the player walks in punching (a lost fight is continued
// by the start presses between fights), and the frame record reports the result of each won
// match, stage by stage; after the eighth, the road's last stage, the cleared run ends on the
// result screen, and the game over leads back to the home title.
TEST(HomeRoadHost, TheTitleStartsPlayModeZeroWhoseClearedRunEndsOnTheResultScreen)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;
    MenuSession s(root.dir);
    ASSERT_TRUE(s.start(&error, 0x0100010100C7ull)) << error;
    auto mode = s.symbol<const char*()>("_Z17get_cur_mode_namev");
    auto sub_mode = s.symbol<const char*()>("_Z21get_cur_sub_mode_namev");
    auto play_mode = s.symbol<int32_t()>("_Z13get_play_modev");
    auto in_fight = s.symbol<bool()>("_Z16game_vs_in_fightv");
    auto result_alive = s.symbol<bool()>("_Z22is_result_screen_alivev");
    ASSERT_TRUE(mode && sub_mode && play_mode && in_fight && result_alive);
    auto at = [&](const char* m, const char* sub) { return std::string(mode()) == m && std::string(sub_mode()) == sub; };

    ASSERT_TRUE(s.until([&] { return s.title_accepted(); }, 3000, kStart)) << s.finish();
    ASSERT_TRUE(s.until([&] { return at("GAME", "SELECTOR"); }, 60)) << s.finish();
    EXPECT_EQ(play_mode(), 0);

    // Outside the fights decide and start (the select screen, the captions); in them, forward
    // with a punch twice every ten frames.
    size_t results_at_screen = 0;
    for (int i = 0; i < 16000 && !result_alive(); ++i)
        s.step(in_fight() ? kRight | (i % 10 < 2 ? kPunch : 0) : i % 60 == 29 ? kDecide : i % 60 == 59 ? kStart : 0);
    ASSERT_TRUE(result_alive()) << s.finish();
    results_at_screen = s.results().size();
    ASSERT_TRUE(s.until([&] { return !result_alive(); }, 3000)) << s.finish();
    ASSERT_TRUE(s.until([&] { return at("STARTUP", "CS_TITLE"); }, 3000)) << s.finish();
    const std::string log = s.finish();

    // One report per stage, in order, all of the chosen character, the last before the screen.
    const std::vector<std::pair<int, int>>& results = s.results();
    ASSERT_EQ(results.size(), 8u) << log;
    EXPECT_EQ(results_at_screen, 8u);
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(results[stage].first, results[0].first);
        EXPECT_EQ(results[stage].second, stage);
    }
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("can not find"), std::string::npos) << log;
    EXPECT_EQ(log.find("font_id invalid"), std::string::npos) << log;
    EXPECT_EQ(s.leaks(), 0u);
}

}  // namespace home_road_host
