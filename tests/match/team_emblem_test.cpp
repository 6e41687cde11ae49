// The team emblem texture cache: which emblems it keeps and when it loads and releases them.
#include <gtest/gtest.h>

#include <vector>

#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/match/team_emblem.h"

namespace {

std::vector<int32_t> g_looked_up;

// The index is the emblem id less one: emblem 3 arrives as 2 and gives sprite 1002 and set 52.
bool known_emblems(int32_t index, int32_t* sprite, int32_t* set)
{
    g_looked_up.push_back(index);
    if (index == 6) {  // emblem 7 is unknown to the platform
        *sprite = *set = -1;
        return false;
    }
    *sprite = 1000 + index;
    *set = 50 + index;
    return true;
}

class TeamEmblemCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_looked_up.clear();
        team_emblem_cache_create();
        data.areas.resize(2);
        // Seven references, counting team 1 twice, come down to four ids: 3, 5, 7, 5, 7, 3 and 0
        // leave 0, 3, 5 and 7.
        data.areas[0].boss_emblem = 3;
        data.areas[0].teams = {0, 1, 99};  // 99 names no team
        data.areas[1].boss_emblem = 5;
        data.areas[1].teams = {1};
        data.teams.resize(2);
        data.teams[0].emblem = 5;
        data.teams[1].emblem = 7;
        data.intruder_emblem_ = 3;
        data.wanderer_emblem_ = 0;
    }
    void TearDown() override { team_emblem_cache_destroy(); }
    GmKotDat data;
};

TEST_F(TeamEmblemCache, ASharedEmblemIsKeptAndLookedUpOnce)
{
    team_emblem_cache_request_with(&data, &known_emblems);
    const auto* entries = team_emblem_cache_entries();
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->size(), 4u);  // 0, 3, 5, 7
    EXPECT_EQ(g_looked_up, (std::vector<int32_t>{2, 4, 6}));
    EXPECT_EQ(entries->at(3).sprite_set_id, 52);
    EXPECT_EQ(entries->at(5).sprite_id, 1004);
    EXPECT_EQ(entries->at(7).emblem_id, 0);  // unknown: kept, but not loaded
    // Emblem 0 has an entry but is never looked up, as index -1 is missing from the log.
    EXPECT_EQ(entries->at(0).sprite_id, -1);
    EXPECT_FALSE(team_emblem_cache_loading());
}

TEST_F(TeamEmblemCache, TwoRequestsAndOneReleaseKeepTheSets)
{
    team_emblem_cache_request_with(&data, &known_emblems);
    team_emblem_cache_request_with(&data, &known_emblems);
    EXPECT_EQ(g_looked_up.size(), 3u);  // the second request only counts
    EXPECT_EQ(team_emblem_cache_requests(), 2);
    team_emblem_cache_release();
    EXPECT_EQ(team_emblem_cache_requests(), 1);
    EXPECT_EQ(team_emblem_cache_entries()->size(), 4u);
    team_emblem_cache_release();
    EXPECT_EQ(team_emblem_cache_requests(), 0);
    EXPECT_TRUE(team_emblem_cache_entries()->empty());
    // The count stays at 0 and does not go to -1.
    team_emblem_cache_release();  // without a request
    EXPECT_EQ(team_emblem_cache_requests(), 0);
}

TEST_F(TeamEmblemCache, ThePlatformLookupOfThisSystemLoadsNothing)
{
    team_emblem_cache_request();  // no data loaded
    EXPECT_TRUE(team_emblem_cache_entries()->empty());
    team_emblem_cache_release();
    // TearDown destroys once more, so destroying an absent cache must do no harm. An emptied cache
    // still returns a list; a destroyed one returns null.
    team_emblem_cache_destroy();
    team_emblem_cache_request();  // no cache: nothing
    EXPECT_EQ(team_emblem_cache_entries(), nullptr);
    EXPECT_EQ(team_emblem_cache_requests(), 0);
}

}  // namespace
