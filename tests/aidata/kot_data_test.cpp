// The team-battle world: the parse of the enemy data into the store, the progress queries over
// defeated-enemy flag sets, the mode's tables and map state, and the load through the file layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "arcade/src/aidata/aidata_systems.h"
#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/aidata/kot_data.h"
#include "arcade/src/aidata/kot_tables.h"
#include "arcade/src/card/card_time.h"
#include "arcade/src/card/profile_record.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/team_emblem.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/select/play_mode.h"
#include "fw/prj/prj_string.h"
#include "tests/support/boot_root.h"
#include "tests/support/module_heap_hold.h"
#include "tools/datagen/kot_writers.h"

namespace {

using datagen::KotDataIn;

struct Flags {
    uint64_t w[3] = {};
    Flags(std::initializer_list<uint32_t> ids)
    {
        for (uint32_t id : ids) w[id / 64] |= uint64_t{1} << (id % 64);
    }
    operator const uint64_t*() const { return w; }
};

// The global store, made for the test when the start-up list has not made it.
class KotStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!get_gm_kot_dat()) {
            create_kot_data();
            made_ = true;
        }
    }
    void TearDown() override
    {
        if (made_) destroy_kot_data();
        else kot_data_reset();
    }
    GmKotDat& store() { return *get_gm_kot_dat(); }
    void parse(const KotDataIn& in)
    {
        const std::string text = datagen::kot_enemy_data_text(in);
        kot_data_parse_bytes(get_gm_kot_dat(), text.data(), text.size());
    }
    bool made_ = false;
};

// ---- The parse ----

using KotParse = KotStore;

TEST_F(KotParse, EnemiesAreFilledOnlyWithAllTheirKeys)
{
    KotDataIn in;
    in.enemies.resize(3);
    in.enemies[0].chara = get_chara_file_code(4);
    in.enemies[0].equip1 = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30";
    in.enemies[0].equip2 = "9,8,7,6,5";
    in.enemies[0].ai_attack_param = 40;
    in.enemies[1].with_title = false;
    in.enemies[1].ai_attack_param = 70;
    in.enemies[2].chara = prj::to_lower(get_chara_file_code(4));
    in.enemies[2].title = 3;
    parse(in);
    ASSERT_EQ(store().enemy_count(), 3u);
    const KotEnemy* e0 = store().enemy(0);
    EXPECT_STREQ(e0->name, "enemy");
    EXPECT_STREQ(e0->pr2, "enemy second line");
    EXPECT_STREQ(e0->master_name, "master");
    EXPECT_EQ(e0->chara, 4);  // the exact file code
    EXPECT_EQ(e0->equip1[0], 1);
    EXPECT_EQ(e0->equip1[23], 24);  // the first 24 of 30
    EXPECT_EQ(e0->equip2[4], 5);
    EXPECT_EQ(e0->equip2[5], 0);  // 5 values, 19 slots left 0
    EXPECT_EQ(e0->equip2[23], 0);
    EXPECT_EQ(e0->ai.attack, 40);
    EXPECT_EQ(e0->ai.all_present, 1);
    EXPECT_EQ(e0->fileid, -1);

    const KotEnemy* e1 = store().enemy(1);  // no ".title": cleared, AI keys not read
    EXPECT_EQ(e1->name, nullptr);
    EXPECT_EQ(e1->pr1, nullptr);
    EXPECT_EQ(e1->advice1, nullptr);
    EXPECT_EQ(e1->team, -1);
    EXPECT_EQ(e1->ai.attack, 0);
    EXPECT_EQ(e1->ai.all_present, 0);

    EXPECT_EQ(store().enemy(2)->chara, 21);  // the code in another case matches no row
    EXPECT_EQ(store().enemy(2)->title, 3);
    EXPECT_EQ(store().enemy(3), nullptr);
}

// A profile from a fixture enemy: kind 3, the enemy's name twice, its character, texts, costumes
// and sets, dated 2008-06-01 02:00:00; the pupil-type enemy shows its master, its pupil look and
// the intruder team's name.
// A text whose pairs the module heap cannot give leaves the store empty, as a missing one
// does, with one line naming it.
TEST_F(KotParse, ATextPastTheModuleHeapLeavesTheStoreEmpty)
{
    KotDataIn in;
    in.enemies.resize(1);
    parse(in);
    ASSERT_EQ(store().enemy_count(), 1u);
    std::string text = datagen::kot_enemy_data_text(in) + "\n";
    for (size_t i = 0; i < 40000; ++i) text += "k" + std::to_string(i) + "=\n";
    const test_support::ModuleHeapHold hold(1u << 20);
    ASSERT_TRUE(hold.held());
    ::testing::internal::CaptureStdout();
    kot_data_parse_bytes(get_gm_kot_dat(), text.data(), text.size());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("rom/rob_ai/kotrial_enemy_data.txt: too large for the module heap: ", 0), 0u) << out;
    EXPECT_EQ(store().enemy_count(), 0u);
}

// Lengths up to the text's pair count size lists of many times the text's bytes (an enemy
// record for each pair: 1,500,000 pairs would ask for about 1 GB). With the module heap held so
// that the lists need more than twice what it has left, the text is refused before they are
// asked for (in the module, the allocation operators would end the run on them): one line naming
// it and the bytes of every list the parse would read, the store left empty. Sections that are
// not read (the wanderers without a team name, the intruder without its length) count nothing.
TEST_F(KotParse, ListsPastTheModuleHeapAreRefusedBeforeTheyAreAsked)
{
    const uint64_t left = 16u << 20;
    const size_t pairs = std::max<size_t>(60000, size_t(2 * left / sizeof(KotEnemy)) + 1);
    const std::string length = std::to_string(pairs);
    const struct {
        const char* what;
        bool every_section_read;
        uint64_t needed;
    } cases[] = {
        {"every section", true,
         pairs * (sizeof(KotEnemy) + sizeof(KotSpTeamEntry) + sizeof(KotArea) + sizeof(KotZone) + sizeof(uint16_t) +
                  sizeof(KotWanderer))},
        {"no wanderers nor intruder read", false,
         pairs * (sizeof(KotEnemy) + sizeof(KotSpTeamEntry) + sizeof(KotArea) + sizeof(KotZone))},
    };
    for (const auto& c : cases) {
        KotDataIn in;
        in.enemy_length = in.team_length = in.area_length = in.zone_length = in.wanderer_length = length;
        in.intruder_member_length = length;
        if (c.every_section_read) in.intruder_length = 1;
        else in.wanderer_team_name.reset();
        std::string text = datagen::kot_enemy_data_text(in) + "\n";
        for (size_t i = 0; i < pairs; ++i) text += "k" + std::to_string(i) + "=\n";
        GmKotDat fresh;
        const test_support::ModuleHeapHold hold(left);
        ASSERT_TRUE(hold.held());
        ::testing::internal::CaptureStdout();
        kot_data_parse_bytes(&fresh, text.data(), text.size());
        const size_t lists = fresh.enemy_count() + fresh.team_count() + fresh.area_count() + fresh.zone_count() +
                             fresh.intruder_member_count() + fresh.wanderer_count();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "rom/rob_ai/kotrial_enemy_data.txt: too large for the module heap: " + std::to_string(c.needed) +
                           " bytes needed, not read\n")
            << c.what;
        EXPECT_EQ(lists, 0u) << c.what;
    }
}

TEST_F(KotParse, ProfilesFromEnemies)
{
    KotDataIn in;
    in.enemies.resize(2);
    in.enemies[0].chara = get_chara_file_code(4);
    in.enemies[0].costume1 = 2;
    in.enemies[0].costume2 = 6;
    in.enemies[0].equip1 = "11,12";
    in.enemies[0].equip2 = "21";
    in.enemies[1].pupil_2d_chara = 3;
    in.enemies[1].pupil_2d_color = 5;
    in.intruder_length = 1;
    in.intruder_team_name = "night crew";
    parse(in);
    int64_t date = 0;
    ASSERT_EQ(parse_time_text(&date, "2008-06-01 02:00:00"), 0);

    ProfileRecord p;
    p.exp = 7;
    kot_profile_from_enemy(&p, store().enemy(0));
    EXPECT_EQ(p.kind, 3);
    EXPECT_STREQ(p.display_name, "enemy");
    EXPECT_STREQ(p.name, "enemy");
    EXPECT_EQ(p.chara, 4);
    EXPECT_STREQ(p.pr1, store().enemy(0)->pr1);
    EXPECT_STREQ(p.pr2, "enemy second line");
    EXPECT_EQ(p.costume[0], 2);
    EXPECT_EQ(p.costume[1], 6);
    EXPECT_EQ(p.equip[0][1], 12);
    EXPECT_EQ(p.equip[1][0], 21);
    EXPECT_EQ(p.equip[1][1], 0);
    EXPECT_EQ(p.date, date);
    EXPECT_EQ(p.look_chara, 0);
    EXPECT_STREQ(p.long_name, "NO-NAME");
    EXPECT_EQ(p.level, 1);
    EXPECT_EQ(p.exp, 7);  // the reset leaves it
    EXPECT_EQ(p.date_ai, get_default_time());

    kot_profile_from_enemy(&p, store().enemy(1));
    EXPECT_STREQ(p.display_name, "master");
    EXPECT_STREQ(p.name, "enemy");
    EXPECT_EQ(p.look_chara, 3);
    EXPECT_EQ(p.look_color, 5);
    EXPECT_STREQ(p.long_name, "night crew");
    EXPECT_EQ(p.level, 1);

    ProfileRecord untouched;
    untouched.kind = 9;
    kot_profile_from_enemy(&untouched, nullptr);
    EXPECT_EQ(untouched.kind, 9);
}

TEST_F(KotParse, TeamsLinkTheirEnemiesAndTheLaterTeamWins)
{
    KotDataIn in;
    in.enemies.resize(151);
    in.teams.push_back({"first", 4, "3,200,5", 7, 2});
    in.teams.push_back({"second", 5, "5", 8, 1});
    parse(in);
    const KotSpTeamEntry* t0 = store().team(0);
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(t0->members, (std::vector<uint16_t>{3, 200, 5}));  // 200 is kept, links nothing
    EXPECT_STREQ(t0->name_view, "first");
    EXPECT_EQ(t0->boss_cond, 2);
    EXPECT_EQ(store().enemy(3)->team, 0);
    EXPECT_EQ(store().enemy(7)->team, 0);   // the boss
    EXPECT_EQ(store().enemy(5)->team, 1);   // named by both: the later
    EXPECT_EQ(store().enemy(150)->team, -1);
    EXPECT_EQ(store().team(2), nullptr);
}

TEST_F(KotParse, IntruderAndWandererSections)
{
    KotDataIn in;
    in.intruder_length = 1;
    in.intruder_emblem = 9;
    in.intruder_member_length = "4";
    in.intruder_members = "17,18";
    in.wanderer_emblem = 6;
    in.wanderers.push_back({15, 2, 1, 100, "2,3", "4", 1, 40});
    in.wanderers.push_back({14, 0, 0, 0, "1", "1,2,3", 0, 41});
    in.wanderers.push_back({0, 0, 0, 0, "", "5,6", 0, 42});
    parse(in);
    ASSERT_EQ(store().intruder_member_count(), 4u);
    EXPECT_EQ(store().intruder_member(0), 17);
    EXPECT_EQ(store().intruder_member(1), 18);
    EXPECT_EQ(store().intruder_member(3), 0);
    EXPECT_EQ(store().intruder_member(4), 0);  // out of range
    EXPECT_EQ(store().intruder_emblem(), 9);
    EXPECT_STREQ(store().intruder_team_name(), "intruders");
    ASSERT_EQ(store().wanderer_count(), 3u);
    const KotWanderer* w0 = store().wanderer(0);
    EXPECT_EQ(w0->areas, (std::vector<uint16_t>{2, 3}));
    EXPECT_TRUE(w0->defeated);
    EXPECT_EQ(w0->enemy, 40);
    for (uint16_t n : {0, 1}) {  // one value or three: both stay 0
        EXPECT_EQ(store().wanderer(n)->stage[0], 0);
        EXPECT_EQ(store().wanderer(n)->stage[1], 0);
    }
    EXPECT_EQ(store().wanderer(2)->stage[1], 6);

    in.intruder_length = 0;  // the other intruder keys are there, but not read
    in.wanderer_team_name.reset();  // no team name: the wanderer list stays empty
    parse(in);
    EXPECT_EQ(store().intruder_member_count(), 0u);
    EXPECT_EQ(store().intruder_emblem(), 0);
    EXPECT_EQ(store().wanderer_count(), 0u);
    EXPECT_EQ(store().wanderer_emblem(), 6);
}

TEST_F(KotParse, LengthsOutsideTheTextEmptyTheirSectionOnly)
{
    KotDataIn in;
    in.enemies.resize(2);
    in.teams.push_back({});
    in.areas.push_back({});
    in.zones.push_back({});
    in.intruder_length = 1;
    in.intruder_members = "1";
    const struct {
        const char* enemy;
        const char* team;
        const char* intruder;
    } cases[] = {{"-1", "2147483647", "-5"}, {"100000", "-2147483648", "999999"}};
    for (const auto& c : cases) {
        in.enemy_length = c.enemy;
        in.team_length = c.team;
        in.intruder_member_length = c.intruder;
        parse(in);
        EXPECT_EQ(store().enemy_count(), 0u) << c.enemy;
        EXPECT_EQ(store().team_count(), 0u) << c.team;
        EXPECT_EQ(store().intruder_member_count(), 0u) << c.intruder;
        EXPECT_EQ(store().area_count(), 1u);
        EXPECT_EQ(store().zone_count(), 1u);
    }
    EXPECT_EQ(store().area(-1), nullptr);
    EXPECT_EQ(store().zone(-1), nullptr);
}

TEST_F(KotParse, OnlyTheLoadedBytesAreRead)
{
    KotDataIn in;
    in.zones.push_back({"z", "0,1", 1});
    const std::string text = datagen::kot_enemy_data_text(in);
    const size_t cut = text.find("kot_zone.length");
    ASSERT_NE(cut, std::string::npos);
    kot_data_parse_bytes(&store(), text.data(), cut);  // the zones lie past the load
    EXPECT_EQ(store().zone_count(), 0u);
    kot_data_parse_bytes(&store(), text.data(), text.size());
    EXPECT_EQ(store().zone_count(), 1u);
}

// ---- Queries over flag sets ----

// Teams: 0 members 10, 11 boss 12; 1 no members, boss 13; 2 member 20 boss 21; 3 member 30
// boss 31. Areas 0 to 8 with bosses 50 to 58: area 0 teams 0 and 1, area 1 team 2, area 2
// team 3 and 99, area 6 lists team 0. Zones: 0 areas 0-3 boss area 3, 1 areas 4-5 boss area 5,
// 2 and 3 boss area 8. Wanderers: enemy 60 in area 2, enemy 61 in area 4.
KotDataIn query_world()
{
    KotDataIn in;
    in.enemies.resize(4);
    in.teams = {{"t0", 1, "10,11", 12, 1}, {"t1", 2, "", 13, 1}, {"t2", 3, "20", 21, 1}, {"t3", 4, "30", 31, 1}};
    const char* teams[9] = {"0,1", "2", "3,99", "", "", "", "0", "", ""};
    for (int a = 0; a < 9; ++a) in.areas.push_back({"a", teams[a], uint16_t(50 + a), uint8_t(10 + a), "b", 1, 0});
    in.zones = {{"z0", "0,1,2,3", 3}, {"z1", "4,5", 5}, {"z2", "", 8}, {"z3", "", 8}};
    in.wanderers = {{14, 0, 0, 0, "2", "0,0", 1, 60}, {15, 0, 0, 0, "4", "0,0", 0, 61}};
    return in;
}

const Flags kEverything{10, 11, 12, 13, 20, 21, 30, 31, 50, 51, 52, 53, 54, 55};

class KotQueries : public KotStore {
protected:
    void SetUp() override
    {
        KotStore::SetUp();
        parse(query_world());
    }
};

TEST_F(KotQueries, TeamsAreasAndZonesClear)
{
    const Flags boss13{13};
    EXPECT_TRUE(kot_team_cleared(boss13, 1, true));  // no members: the boss alone
    EXPECT_EQ(kot_team_progress(boss13, 1, true), 1);
    EXPECT_FALSE(kot_team_cleared(Flags{12, 10}, 0, true));
    EXPECT_TRUE(kot_team_cleared(Flags{12, 10}, 0, false));

    const Flags boss56{56};
    EXPECT_TRUE(kot_area_cleared(boss56, 6, true));  // its team list is never checked
    EXPECT_TRUE(kot_area_cleared(boss56, 6, false));
    EXPECT_EQ(kot_area_progress(boss56, 6), 1);

    const Flags boss58{58};
    EXPECT_TRUE(kot_area_cleared(boss58, 8, true));
    EXPECT_EQ(kot_count_cleared_areas(boss58, false), 0);
    EXPECT_TRUE(kot_zone_cleared(boss58, 2, true));  // by its boss area alone
    EXPECT_FALSE(kot_zone_cleared(boss58, 3, false));
    EXPECT_TRUE(kot_final_boss_defeated(boss58));

    EXPECT_FALSE(kot_area_cleared(Flags{50, 12, 13}, 2, true));
    EXPECT_FALSE(kot_area_cleared(Flags{52, 30, 31}, 2, true));  // team 99 is never cleared
    EXPECT_TRUE(kot_area_cleared(Flags{52, 30, 31}, 2, false));
    EXPECT_EQ(kot_area_progress(Flags{50, 10, 12, 13}, 0), 4);
    EXPECT_EQ(kot_zones_cleared(kEverything, true), 1);  // area 2's team 99 keeps zone 0 open
    EXPECT_TRUE(kot_zone_cleared(kEverything, 0, false));
    EXPECT_TRUE(kot_both_zones_cleared(kEverything, false));
    EXPECT_EQ(kot_area_enemy_total(0), 1 + 3 + 1);
    EXPECT_EQ(kot_area_of_enemy(2), -1);  // an enemy of no team and no area
    EXPECT_EQ(kot_count_bits24(kEverything), 14);
}

TEST_F(KotQueries, SpecialAreasAndTheFirstAreas)
{
    EXPECT_TRUE(kot_special_area_open(Flags{54, 55}, 7));
    EXPECT_FALSE(kot_special_area_open(Flags{54, 55, 57}, 7));
    EXPECT_FALSE(kot_special_area_open(Flags{54}, 7));
    EXPECT_TRUE(kot_special_area_open(Flags{50, 51, 52, 53}, 6));
    EXPECT_FALSE(kot_special_area_open(Flags{54, 55}, 5));

    EXPECT_TRUE(kot_three_areas_cleared(Flags{50, 52, 53}, 0));
    EXPECT_FALSE(kot_three_areas_cleared(Flags{50, 52}, 0));
    EXPECT_TRUE(kot_three_areas_cleared(Flags{50, 52}, 1));

    const struct {
        Flags f;
        int32_t state;
    } cases[] = {{{}, 0}, {{52, 53}, 0}, {{50}, 2}, {{50, 52}, 3}, {{50, 52, 53}, 5}};
    for (const auto& c : cases) EXPECT_EQ(kot_first_areas_state(c.f), c.state);
}

TEST_F(KotQueries, WanderersBlockTheirAreasUntilDefeated)
{
    EXPECT_FALSE(kot_area_free_of_wanderers(Flags{}, 2));
    EXPECT_TRUE(kot_area_free_of_wanderers(Flags{60}, 2));
    EXPECT_TRUE(kot_area_free_of_wanderers(Flags{}, 3));
    EXPECT_EQ(kot_wanderer_progress(Flags{60, 61}, 2), 1);
    EXPECT_EQ(kot_count_defeated_wanderers(Flags{60, 61}), 2);
    EXPECT_EQ(kot_find_wanderer_by_enemy(61), 1);
    EXPECT_EQ(kot_find_wanderer_by_enemy(5), 2);
    EXPECT_EQ(kot_find_wanderer_cond14(), 0);
    EXPECT_EQ(kot_find_wanderer_cond15(), 1);

    // With the zones cleared (all), every wanderer must also be defeated.
    KotDataIn in = query_world();
    in.areas[2].teams = "3";
    parse(in);
    EXPECT_TRUE(kot_all_clear(kEverything));
    EXPECT_FALSE(kot_all_clear_with_wanderers(kEverything));
    Flags with_wanderers = kEverything;
    with_wanderers.w[0] |= uint64_t{3} << 60;
    EXPECT_TRUE(kot_all_clear_with_wanderers(with_wanderers));
    in.wanderer_team_name.reset();  // no wanderers: both zones cleared is enough
    parse(in);
    EXPECT_TRUE(kot_all_clear_with_wanderers(kEverything));
    EXPECT_TRUE(kot_every_wanderer_defeated(Flags{}));
}

TEST_F(KotQueries, FlagIdsOutsideTheSetAreNeverDefeated)
{
    Flags all{};
    all.w[0] = all.w[1] = all.w[2] = ~uint64_t{0};
    EXPECT_TRUE(kot_flag_test(all, 150));
    EXPECT_FALSE(kot_flag_test(all, 151));
    EXPECT_FALSE(kot_flag_test(all, 65535));
    EXPECT_EQ(kot_flag_count(), 151);
}

TEST(KotNoStore, EveryQueryAnswersNeutral)
{
    if (get_gm_kot_dat()) GTEST_SKIP() << "the module's store is up";
    const Flags all{50, 52, 53, 58};
    EXPECT_FALSE(kot_zone_cleared(all, 2, false));
    EXPECT_FALSE(kot_special_area_open(all, 6));
    EXPECT_EQ(kot_first_areas_state(all), 0);
    EXPECT_FALSE(kot_all_clear_with_wanderers(all));
    EXPECT_EQ(kot_find_wanderer_cond15(), 0);
    EXPECT_EQ(kot_area_of_enemy(0), -1);
    EXPECT_EQ(kot_map_state(all, all, all, all), 0);
    EXPECT_STREQ(kot_map_info_id(3, 4, all), "info06");
    EXPECT_STREQ(kot_map_info_id(9, 0, all), "info18");
    kot_data_request();  // nothing to request on, nothing to parse
    EXPECT_FALSE(kot_data_loading());
    kot_data_parse();
    kot_data_reset();
}

// ---- Tables and the map state ----

TEST(KotTables, FixedTables)
{
    PlayModeRequest request;
    start_play_mode(5, request, 4, false);
    EXPECT_EQ(kot_level_for_option(), 29);
    start_play_mode(5, request, 7, false);
    EXPECT_EQ(kot_level_for_option(), 3);
    reset_play_mode();
    destroy_game_sequence();  // the game in progress that the starts made

    const struct {
        int32_t level;
        uint32_t step;
        int32_t mode;
        int32_t result;
    } adjust[] = {{0, 9, 1, 5}, {0, 0, 0, 0}, {18, 8, 2, 19}, {10, 3, 3, 15}, {10, 6, 7, 11}};
    for (const auto& c : adjust) EXPECT_EQ(kot_adjust_level(c.level, c.step, c.mode), c.result) << c.step;

    EXPECT_EQ(kot_rank_table(0, 9), 2);
    EXPECT_EQ(kot_rank_table(4, 9), 14);
    EXPECT_EQ(kot_rank_table(5, 0), -1);
    EXPECT_EQ(kot_rank_table(0, 10), -1);
    EXPECT_EQ(kot_rank_table(-1, 0), -1);
    EXPECT_EQ(kot_area_group(5), 1);
    EXPECT_EQ(kot_area_group(6), 0);
    EXPECT_EQ(kot_area_group(10), -1);
    EXPECT_EQ(kot_special_threshold(6, 10), 8);
    EXPECT_EQ(kot_special_threshold(9, 0), 9);
    EXPECT_TRUE(kot_type_in_6_11(11));
    EXPECT_FALSE(kot_type_in_6_9(10));
}

TEST_F(KotQueries, ThresholdsInformationAndMapState)
{
    EXPECT_TRUE(kot_special_threshold_met(Flags{}, 6, 10, 8));
    EXPECT_FALSE(kot_special_threshold_met(Flags{}, 6, 10, 7));
    EXPECT_FALSE(kot_special_threshold_met(Flags{56}, 6, 10, 9));  // its boss is defeated

    EXPECT_STREQ(kot_map_info_id(3, 4, Flags{53}), "info05");
    EXPECT_STREQ(kot_map_info_id(3, 4, Flags{}), "info06");
    EXPECT_EQ(kot_map_info_id(3, 14, Flags{53}), nullptr);
    EXPECT_STREQ(kot_map_info_id(8, 0, Flags{58}), "info21");
    EXPECT_STREQ(kot_map_info_id(6, 3, Flags{56}), "info19");
    Flags both = kEverything;
    both.w[0] |= uint64_t{1} << 56;
    EXPECT_STREQ(kot_map_info_id(6, 12, both), "info22");

    const Flags none{};
    EXPECT_EQ(kot_map_state(none, none, none, none), 0);
    EXPECT_EQ(kot_map_state(none, Flags{54, 55}, none, none), 10);
    EXPECT_EQ(kot_map_state(none, none, none, Flags{50}), 4);
    KotDataIn in = query_world();
    in.areas[0].boss_cond = 0;
    parse(in);
    EXPECT_EQ(kot_map_state(none, none, none, none), 3);
}

// ---- The load through the file layer ----

class KotLoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(module_.start(), 0); }
    BootModule module_{false};
};

std::vector<int32_t> g_emblems_looked_up;

bool every_emblem(int32_t index, int32_t* sprite, int32_t* set)
{
    g_emblems_looked_up.push_back(index + 1);
    *sprite = *set = -1;
    return false;
}

TEST_F(KotLoad, TheLoadedWorldFeedsTheTeamEmblemCache)
{
    ASSERT_NE(get_gm_kot_dat(), nullptr);  // made by the start-up list
    KotDataIn in = query_world();
    in.intruder_length = 1;
    in.intruder_emblem = 30;
    in.wanderer_emblem = 31;
    const std::string text = datagen::kot_enemy_data_text(in);
    module_.root().put("rom/rob_ai/kotrial_enemy_data.txt", std::vector<uint8_t>(text.begin(), text.end()));

    kot_data_request();
    // The boot's wait: one file-layer pass per frame while the request is busy.
    int32_t polls = 0;
    while (kot_data_loading() && polls < 100000) {
        BootModule::file_pass();
        ++polls;
    }
    EXPECT_GT(polls, 0);
    EXPECT_FALSE(kot_data_loading());
    kot_data_parse();
    const GmKotDat* data = get_gm_kot_dat();
    EXPECT_TRUE(data->parsed);
    EXPECT_EQ(data->load_count, 0);
    ASSERT_EQ(data->area_count(), 9u);
    EXPECT_EQ(data->wanderer_count(), 2u);

    g_emblems_looked_up.clear();
    team_emblem_cache_request_with(data, &every_emblem);
    const auto* entries = team_emblem_cache_entries();
    ASSERT_NE(entries, nullptr);
    // Area bosses 10 to 18, the teams 1 to 4 of the areas, the intruder and the wanderers.
    for (uint8_t emblem : {1, 2, 3, 4, 10, 14, 18, 30, 31}) EXPECT_EQ(entries->count(emblem), 1u) << int(emblem);
    EXPECT_EQ(entries->size(), 15u);
    team_emblem_cache_release();

    kot_data_request();  // a new load empties the store until its parse
    EXPECT_FALSE(get_gm_kot_dat()->parsed);
    EXPECT_EQ(get_gm_kot_dat()->area_count(), 0u);
    BootModule::settle_files();
    kot_data_parse();
    EXPECT_EQ(get_gm_kot_dat()->area_count(), 9u);
    kot_data_reset();
    EXPECT_EQ(get_gm_kot_dat()->area_count(), 0u);
    EXPECT_EQ(get_gm_kot_dat()->intruder_emblem(), 0);
}

TEST_F(KotLoad, AMissingFileLeavesTheStoreEmpty)
{
    kot_data_request();
    BootModule::settle_files();
    EXPECT_FALSE(kot_data_loading());
    kot_data_parse();
    EXPECT_FALSE(get_gm_kot_dat()->parsed);
    EXPECT_EQ(get_gm_kot_dat()->area_count(), 0u);
    kot_data_request();  // the unparsed load blocks requests until a reset
    EXPECT_EQ(get_gm_kot_dat()->load_count, 1);
    kot_data_reset();
    EXPECT_EQ(get_gm_kot_dat()->load_count, 0);
}

}  // namespace
