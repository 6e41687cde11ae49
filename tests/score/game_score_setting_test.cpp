// The score settings: the reader of "rom/game_score.txt" over texts made by the settings writer,
// the load through the file layer, and the queries on what was read.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "arcade/src/score/game_score_setting.h"
#include "platform/kovra_platform.h"
#include "tests/support/boot_root.h"
#include "tests/support/module_heap_hold.h"
#include "tools/datagen/score_writers.h"

namespace {

using datagen::ScorePairs;
using datagen::score_drop;
using datagen::score_set;

// Reads the pairs as the data boot reads the file; what the reader printed.
std::string parse(GameScoreSetting* s, const ScorePairs& pairs)
{
    // The text is held in a local because parse_text takes only a pointer and a size.
    const std::string text = datagen::game_score_text(pairs);
    ::testing::internal::CaptureStdout();
    // The result of parse_text is dropped here; tests that care look at is_loaded() or at the
    // lists.
    s->parse_text(text.data(), text.size());
    return ::testing::internal::GetCapturedStdout();
}

// The rule printed above and below the version message, line end included.
const std::string kHashes = "#############################################\n";

TEST(GameScoreSettingRead, AnotherVersionIsReportedInThreeLinesAndReadAll)
{
    GameScoreSetting same;
    // The sample's default version is the expected one, so a normal read must print nothing at
    // all.
    EXPECT_EQ(parse(&same, datagen::sample_game_score_pairs()), "");
    EXPECT_TRUE(same.is_loaded());
    GameScoreSetting older;
    EXPECT_EQ(parse(&older, datagen::sample_game_score_pairs("5.999")),
              kHashes + "./rom/game_score.txt version error !! (db_link:file)=(6.000, 5.999)\n" + kHashes);
    // A version that differs is only reported. Were it refused, the checks below would index empty
    // lists, which is why this one ends the test on failure.
    ASSERT_TRUE(older.is_loaded());
    EXPECT_EQ(older.chara_list.size(), 21u);
    EXPECT_EQ(older.chara_list[18].chara, 18);
    EXPECT_EQ(older.chara_list[18].stage, 0);
    EXPECT_EQ(older.route_list.size(), 3u);
    EXPECT_EQ(older.difficulty_list.size(), 5u);
    // The sample numbers its parameters by level * 8 + stage, so level 4, stage 7 holds 4 * 8 + 7
    // = 39. A swapped index would show as another value.
    EXPECT_EQ(older.difficulty_list[4].param[7], 39);
    EXPECT_EQ(older.formula.round_color.size(), 1u);
    EXPECT_EQ(older.stage_medal[7], 8);
    EXPECT_EQ(older.score_rewards.size(), 2u);
}

TEST(GameScoreSettingRead, WithoutAVersionNothingIsReadOrPrinted)
{
    ScorePairs pairs = datagen::sample_game_score_pairs();
    // A missing version differs from a wrong one: the read ends before the first list, so the
    // vectors stay empty and the fixed medal array keeps its zeros.
    score_drop(&pairs, "version");
    GameScoreSetting s;
    EXPECT_EQ(parse(&s, pairs), "");
    EXPECT_FALSE(s.is_loaded());
    EXPECT_TRUE(s.chara_list.empty());
    EXPECT_TRUE(s.formula.damage.empty());
    EXPECT_EQ(s.stage_medal[0], 0);
}

// Pairs the module heap cannot give: the text is not taken, in one line, and every query answers
// its fallback; the lines of one key, however many, are one pair and read.
TEST(GameScoreSettingRead, ATextPastTheModuleHeapIsNotTakenAndOneKeysLinesAreOnePair)
{
    const std::string sample = datagen::game_score_text(datagen::sample_game_score_pairs());
    std::string distinct = sample, repeated = sample;
    // Each of these 40000 lines has a key of its own and so needs its own pair. Together they add
    // about 309,000 bytes, far less than the repeated text of at least 1,048,576 bytes, so it is
    // the number of pairs and not the length of the text that gets one refused and the other read.
    for (size_t i = 0; i < 40000; ++i) distinct += "k" + std::to_string(i) + "=\n";
    while (repeated.size() < (1u << 20)) repeated += "a=\n";
    const test_support::ModuleHeapHold hold(1u << 20);
    // Without the hold the parser would have the whole heap and the refusal below would prove
    // nothing, so the test ends here if it was not taken.
    ASSERT_TRUE(hold.held());
    GameScoreSetting refused, read;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(refused.parse_text(distinct.data(), distinct.size()));
    const std::string log = ::testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start of the log, which makes it a prefix test.
    EXPECT_EQ(log.rfind("rom/game_score.txt: too large for the module heap: ", 0), 0u) << log;
    // The ending is 23 characters long, line end included. find gives the first match, so equality
    // also shows that the message was printed once; the byte count between the two parts is left
    // open.
    EXPECT_EQ(log.find("bytes needed, not read\n"), log.size() - 23) << log;
    EXPECT_FALSE(refused.is_loaded());
    EXPECT_TRUE(refused.chara_list.empty());
    EXPECT_TRUE(read.parse_text(repeated.data(), repeated.size()));
    EXPECT_EQ(read.chara_list.size(), 21u);
}

TEST(GameScoreSettingRead, AFixedListOfTheWrongLengthStaysEmptyAndTheRestIsRead)
{
    // One below and one above the required 21: the length has to match exactly, and a longer list
    // is not cut down to fit.
    for (const char* length : {"20", "22"}) {
        ScorePairs pairs = datagen::sample_game_score_pairs();
        score_set(&pairs, "score.chara.length", length);
        GameScoreSetting s;
        parse(&s, pairs);
        EXPECT_TRUE(s.chara_list.empty()) << length;
        EXPECT_EQ(s.route_list.size(), 3u);
        EXPECT_EQ(s.difficulty_list.size(), 5u);
        EXPECT_EQ(s.formula.round_limit, 1200);
        EXPECT_EQ(s.score_rewards.size(), 2u);
        // The settings count as read, yet with the list empty even character 0 gets the answer for
        // no stage.
        EXPECT_EQ(s.get_chara_stage(0), -1);
    }
}

TEST(GameScoreSettingRead, AMissingRouteNameStopsTheRoutesWithCharacterZero)
{
    ScorePairs pairs = datagen::sample_game_score_pairs();
    // Routes and enemies count from 0 and are read in order. Route 0 is complete, route 1 keeps
    // enemies 0 to 2, and route 2 is never reached. The list already has its three rows by then,
    // so the places left over hold 0 and not the 21 of an unknown name.
    score_drop(&pairs, "score.route.1.enemy3.name");
    GameScoreSetting s;
    parse(&s, pairs);
    ASSERT_EQ(s.route_list.size(), 3u);
    EXPECT_EQ(s.route_list[0].enemy[7], 20);
    EXPECT_EQ(s.route_list[1].enemy[2], 10);
    for (int m = 3; m < 8; ++m) EXPECT_EQ(s.route_list[1].enemy[m], 0) << m;
    EXPECT_EQ(s.route_list[2].enemy[0], 0);
    // Names of no roster code are 21, stage codes of no stage -1.
    score_set(&pairs, "score.chara.3.name", "tor");
    score_set(&pairs, "score.chara.3.stage", "STGNONE");
    GameScoreSetting t;
    // The pairs still lack the route name from above, which does not disturb the character list. A
    // fresh object keeps the first read's values out of the result.
    parse(&t, pairs);
    EXPECT_EQ(t.chara_list[3].chara, 21);
    EXPECT_EQ(t.chara_list[3].stage, -1);
}

TEST(GameScoreSettingRead, AColourOutsideTheNamesStopsTheFormulaThere)
{
    ScorePairs pairs = datagen::sample_game_score_pairs();
    // Rows 0 and 1 are stored before the bad name is met. Row 2 keeps neither its threshold nor
    // its colour, as the checks for 0 and white show.
    score_set(&pairs, "score.formula.combo.color.2.color", "pink");
    GameScoreSetting s;
    parse(&s, pairs);
    const GameScoreSetting::Formula& f = s.formula;
    ASSERT_EQ(f.combo_color.size(), 3u);
    EXPECT_EQ(f.combo_color[1].color, SCORE_COLOR_ORANGE);
    EXPECT_EQ(f.combo_color[1].thre, 1000);
    EXPECT_EQ(f.combo_color[2].thre, 0);
    EXPECT_EQ(f.combo_color[2].color, SCORE_COLOR_WHITE);
    // This value survives because it is read before the colour rows; the fields checked below come
    // after them and stay at zero.
    EXPECT_EQ(f.combo_normal_score, 100);
    EXPECT_EQ(f.first_score, 0);
    EXPECT_EQ(f.special_base, 0);
    EXPECT_EQ(f.ringout_score2, 0);
    EXPECT_EQ(f.time_rate, 0);
    EXPECT_EQ(f.energy_excellent, 0);
    EXPECT_EQ(f.round_limit, 0);
    EXPECT_TRUE(f.round_color.empty());
    EXPECT_EQ(s.stage_medal[3], 4);  // the rewards are read on their own
}

TEST(GameScoreSettingRead, TimeRateIsReadInSecondsAndKeptInFrames)
{
    const struct {
        const char* seconds;
        int32_t frames;
    } cases[] = {{"3", 180}, {"0", 0}, {"-2", -120}, {"2147483647", int32_t(uint32_t(2147483647ll * 60))}};
    // At 60 frames a second 3 becomes 180. The largest input gives 2147483647 * 60 = 30 * 2^32 -
    // 60, whose low 32 bits are -60, so the product has to be formed without signed 32-bit
    // overflow.
    for (const auto& c : cases) {
        ScorePairs pairs = datagen::sample_game_score_pairs();
        score_set(&pairs, "score.formula.time.rate", c.seconds);
        GameScoreSetting s;
        parse(&s, pairs);
        EXPECT_EQ(s.formula.time_rate, c.frames) << c.seconds;
    }
}

// A number past the 32-bit range reads as the nearest end of the range, never wrapped: 2^32 + 21
// is no character-list length of 21.
TEST(GameScoreSettingRead, NumbersPastThe32BitRangeReadAsItsNearestEnd)
{
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"4294967295", INT_MAX}, {"4294967317", INT_MAX}, {"-4294967296", INT_MIN},
                 {"99999999999999999999", INT_MAX}};
    // Wrapping would turn these texts into -1, 21 and 0, each a believable number. The last one
    // does not fit 64 bits either, so the clamp cannot rest on a plain 64-bit parse.
    for (const auto& c : cases) {
        ScorePairs pairs = datagen::sample_game_score_pairs();
        score_set(&pairs, "score.difficulty.0.stage0.param", c.text);
        score_set(&pairs, "score.reward.stage0.medal", c.text);
        score_set(&pairs, "score.chara.length", c.text);
        GameScoreSetting s;
        EXPECT_EQ(parse(&s, pairs), "") << c.text;
        ASSERT_EQ(s.difficulty_list.size(), 5u) << c.text;
        EXPECT_EQ(s.difficulty_list[0].param[0], c.value) << c.text;
        EXPECT_EQ(s.stage_medal[0], c.value) << c.text;
        EXPECT_TRUE(s.chara_list.empty()) << c.text;
    }
}

TEST(GameScoreSettingRead, AMissingStageMedalStopsTheRewards)
{
    ScorePairs pairs = datagen::sample_game_score_pairs();
    // Medals are read in stage order, and the sample gives stage n the value n + 1. Stages 0 to 4
    // are kept, and the score rewards, which come after the medals, are not read.
    score_drop(&pairs, "score.reward.stage5.medal");
    GameScoreSetting s;
    parse(&s, pairs);
    EXPECT_EQ(s.stage_medal[4], 5);
    for (int n = 5; n < 8; ++n) EXPECT_EQ(s.stage_medal[n], 0) << n;
    EXPECT_TRUE(s.score_rewards.empty());
}

TEST(GameScoreSettingRead, ListLengthsTheKeysCannotFillAreRefusedLikeAbsentOnes)
{
    // The two large lengths must not lead to a huge allocation or a partly filled list. Refusing a
    // colour list does not stop the formula: round_limit is still read.
    for (const char* length : {"-1", "0", "2147483647", "100000"}) {
        ScorePairs pairs = datagen::sample_game_score_pairs();
        score_set(&pairs, "score.reward.score.length", length);
        score_set(&pairs, "score.formula.round.color.length", length);
        GameScoreSetting s;
        parse(&s, pairs);
        EXPECT_TRUE(s.score_rewards.empty()) << length;
        EXPECT_TRUE(s.formula.round_color.empty()) << length;
        EXPECT_EQ(s.formula.round_limit, 1200);
    }
}

// ---- The load ----

class GameScoreSettingLoad : public ::testing::Test {
protected:
    // This runs before the fixture's members are destroyed, so the settings and their file go
    // while module_ still stands.
    void TearDown() override { destroy_game_score_setting(); }
    // Requests, lets the file layer finish and reads; what was printed.
    std::string boot()
    {
        EXPECT_EQ(module_.start(), 0);
        // Cleared after the module start, so the log returned below holds only what the load
        // printed.
        kp_debug_output_clear();
        destroy_game_score_setting();
        create_game_score_setting();
        create_game_score_setting();
        // Taken before the requests, so a test can tell whether the requests or the read replaced
        // the instance.
        first_ = get_game_score_setting();
        request_game_score_setting();
        request_game_score_setting();
        // The read must wait for the file layer: parsing straight after the request could find the
        // file still loading.
        BootModule::settle_files();
        parse_game_score_setting();
        std::string log(kp_debug_output_size(), '\0');
        // The size passed has one more byte for the terminating null, which lands on the string's
        // own terminator; the returned count then trims the log.
        log.resize(kp_debug_output_copy(log.data(), log.size() + 1));
        return log;
    }

    BootModule module_{false};
    GameScoreSetting* first_ = nullptr;
};

TEST_F(GameScoreSettingLoad, TwoRequestsLoadOnceAndTheFileIsClosedAfterTheRead)
{
    const std::string text = datagen::game_score_text(datagen::sample_game_score_pairs());
    // The file has to be in place before boot() requests it.
    module_.root().put("rom/game_score.txt", std::vector<uint8_t>(text.begin(), text.end()));
    const std::string log = boot();
    GameScoreSetting* s = get_game_score_setting();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(log, "");
    EXPECT_EQ(s, first_);
    EXPECT_TRUE(s->is_loaded());
    // Both requests are settled by the single read, and the idle file shows that nothing is left
    // open.
    EXPECT_EQ(s->requested, 0u);
    EXPECT_TRUE(s->file.is_idle());
    EXPECT_EQ(get_route_enemy_chara(0, 0), 1);
    EXPECT_EQ(get_chara_stage(18), 0);
}

TEST_F(GameScoreSettingLoad, AMissingFileIsNamedAndLeavesTheSettingsUnloaded)
{
    const std::string log = boot();
    EXPECT_NE(log.find("File::load(): not found(rom/game_score.txt).\n"), std::string::npos) << log;
    ASSERT_NE(get_game_score_setting(), nullptr);
    EXPECT_FALSE(get_game_score_setting()->is_loaded());
    // A failed load must end the loading state too, or a caller waiting on it would never go on.
    EXPECT_FALSE(is_game_score_setting_loading());
    EXPECT_EQ(get_route_enemy_chara(0, 0), 21);
}

// ---- Queries ----

class GameScoreQueries : public ::testing::Test {
protected:
    // Each test gets freshly read settings, so it may overwrite rows and rates without disturbing
    // the next.
    void SetUp() override { parse(&s, datagen::sample_game_score_pairs()); }
    GameScoreSetting s;
};

TEST_F(GameScoreQueries, ThresholdWalksTakeTheLastRowPassed)
{
    // Damage rows {0,10}, {20,30}, {50,60}.
    for (auto [damage, score] : {std::pair{19, 10}, {20, 30}, {100, 60}, {-1, 0}}) EXPECT_EQ(s.get_damage_score(damage), score);
    // With the first threshold raised to 5, a damage of 4 passes no row and scores 0.
    s.formula.damage[0] = {5, 10};
    EXPECT_EQ(s.get_damage_score(4), 0);
    // Unsorted colour rows: the walk stops at the first threshold above the value.
    s.formula.time_color = {{0, SCORE_COLOR_GREEN}, {100, SCORE_COLOR_ORANGE}, {50, SCORE_COLOR_WHITE}};
    // 70 passes 0 and stops at 100, so the later 50 is never looked at. 150 passes all three, and
    // the last row passed wins, although its threshold is not the highest.
    EXPECT_EQ(s.get_time_color(70), SCORE_COLOR_GREEN);
    EXPECT_EQ(s.get_time_color(150), SCORE_COLOR_WHITE);
    EXPECT_EQ(s.get_time_color(-5), SCORE_COLOR_WHITE);
    // Score rewards compare against the column of the rounds to win.
    EXPECT_EQ(s.get_score_medal(30000, 3), 10);
    EXPECT_EQ(s.get_score_medal(40000, 3), 20);
    // These round counts have no column. INT_MIN would overflow if an offset were subtracted
    // before the range check.
    for (int rounds : {1, 6, INT_MIN}) EXPECT_EQ(s.get_score_medal(99999999, rounds), 0);
    EXPECT_EQ(s.get_score_medal(-1, 2), 0);
}

TEST_F(GameScoreQueries, ScoresFollowTheFormula)
{
    // A single hit is no combo, whatever its damage.
    EXPECT_EQ(s.get_combo_score(1, 1000, false), 0);
    EXPECT_EQ(s.get_combo_score(3, 10, false), 50 + 3 * 100);
    EXPECT_EQ(s.get_combo_score(3, 40, true), 200 + 3 * 150);
    EXPECT_EQ(s.get_special_score(2), 1000 + 2 * 200);
    EXPECT_EQ(s.get_special_score(-1), 0);
    EXPECT_EQ(s.get_ringout_score(49), 800);
    EXPECT_EQ(s.get_ringout_score(50), 1500);
    s.formula.time_rate = 300;
    // 599 frames hold one full step of 300, and the remainder pays nothing. A rate of 0, tried
    // next, must be caught before the division.
    EXPECT_EQ(s.get_time_score(599), 100);
    EXPECT_EQ(s.get_time_score(-1), 0);
    s.formula.time_rate = 0;
    EXPECT_EQ(s.get_time_score(599), 0);
    // With the flag set an energy of 0 still pays, but a negative energy or a rate of 0 pays
    // nothing even then.
    EXPECT_EQ(s.get_energy_score(0, true), 3000);
    EXPECT_EQ(s.get_energy_score(-1, true), 0);
    EXPECT_EQ(s.get_energy_score(25, false), 100);
    s.formula.energy_rate = 0;
    EXPECT_EQ(s.get_energy_score(25, true), 0);
    // Round add 500, limit 1200.
    EXPECT_EQ(s.get_round_score(1), 0);
    // 2 * 500 = 1000 is under the limit; 3 * 500 = 1500 is cut to 1200.
    EXPECT_EQ(s.get_round_score(2), 1000);
    EXPECT_EQ(s.get_round_score(3), 1200);
    // Products beyond 32 bits wrap as the 32-bit arithmetic gives them, without overflowing.
    s.formula.round_limit = INT_MAX;
    // INT_MAX * 500 is 250 * 2^32 - 500, so the result is -500. The wrap comes before the limit; a
    // limit applied to the full product would give INT_MAX.
    EXPECT_EQ(s.get_round_score(INT_MAX), int32_t(uint32_t(int64_t(INT_MAX) * 500)));
}

TEST_F(GameScoreQueries, RouteStageAndLevelQueriesCheckTheirRanges)
{
    EXPECT_EQ(s.get_route_enemy_chara(1, 2), 10);
    // Each pair breaks one bound: routes run from 0 to 2 and stages from 0 to 7. The answer 21 is
    // one past the last character.
    for (auto [route, stage] : {std::pair{3, 0}, {-1, 0}, {0, 8}, {0, -1}}) EXPECT_EQ(s.get_route_enemy_chara(route, stage), 21);
    EXPECT_EQ(s.get_difficulty_param(2, 3), 19);
    EXPECT_EQ(s.get_difficulty_param(5, 0), 0);
    EXPECT_EQ(s.get_chara_stage(20), 0);
    EXPECT_EQ(s.get_chara_stage(21), -1);
    EXPECT_EQ(s.get_stage_medal(7), 8);
    EXPECT_EQ(s.get_stage_medal(8), 0);
    // The route bound must follow the list's real size, so route 0 is refused once the list is
    // empty.
    s.route_list.clear();
    EXPECT_EQ(s.get_route_enemy_chara(0, 0), 21);
}

TEST(GameScoreQueriesUnloaded, EveryQueryAnswersItsFallback)
{
    // First no instance exists, so the free functions must cope with that; then an object that
    // never read a text answers the same way.
    destroy_game_score_setting();
    EXPECT_EQ(get_route_enemy_chara(0, 0), 21);
    EXPECT_EQ(get_chara_stage(0), -1);
    EXPECT_EQ(get_difficulty_param(0, 0), 0);
    EXPECT_EQ(get_first_score(), 0);
    GameScoreSetting s;
    EXPECT_EQ(s.get_route_enemy_chara(0, 0), 21);
    EXPECT_EQ(s.get_chara_stage(0), -1);
    EXPECT_EQ(s.get_damage_score(100), 0);
    EXPECT_EQ(s.get_energy_score(0, true), 0);
    EXPECT_EQ(s.get_combo_color(5000), SCORE_COLOR_WHITE);
    EXPECT_EQ(s.get_score_medal(100000, 2), 0);
}

}  // namespace
