// Item ownership and the match reward over a player record: costume completeness, the rank-up
// steps, the capsule candidates and draws, the counters, and the reward drawn at the set-up of
// a match and granted at its end. The network time is unavailable in this system, so no item
// is ever granted: a drawn item reward turns into counter points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/src/item/item_rewards.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/match/player_record.h"
#include "tests/support/chritm_tables.h"
#include "tools/datagen/item_writers.h"

namespace {

using datagen::GmItmEntryIn;

GmItmEntryIn entry(const std::string& id, const std::string& rarity, const std::string& flag = "0")
{
    return datagen::gm_itm_entry(id, rarity, flag);
}

void list(int32_t slot, std::vector<GmItmEntryIn> entries)
{
    const std::string text = datagen::gm_itm_list_text({{"TOR", std::move(entries)}});
    datagen::Bytes bytes(text.begin(), text.end());
    item_table_parse_member(slot, bytes.data(), bytes.size());
}

// Character 0's item table: costume c (0 to 9) wears items 100 + c (slot 1) and 120 + c
// (slot 19); costume 3 also wears item 205. Items 201 and 203 may not be worn with costumes 0
// and 1, items 205 and 206 with none.
datagen::Bytes chara_table()
{
    datagen::ChritmTableIn t;
    t.entries.resize(211);
    for (int32_t item : {201, 203}) t.entries[size_t(item)].costume_mask = 3;
    for (int32_t item : {205, 206}) t.entries[size_t(item)].costume_mask = 0x3FF;
    for (int32_t c = 0; c <= 10; ++c) {
        std::array<int32_t, 24> row = {};
        row[1] = 100 + c % 10;
        row[19] = 120 + c % 10;
        if (c == 3) row[9] = 205;
        t.costume_rows.push_back(row);
    }
    return datagen::chritm_archive_image({{datagen::chritm_member_name(0), datagen::chritm_table_image(t)}});
}

class ItemRewards : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(module_.start(), 0);
        load_chritm_tables(module_.root(), chara_table(), {0});
        list(kGmItmCapsule, {entry("201", "COMMON"), entry("202", "RARE"), entry("203", "MOTION"),
                             entry("204", "VERY_RARE")});
        list(kGmItmPremiumCapsule, {entry("205", "RARE"), entry("206", "RARE")});
        reset_item_owner_state();
        for (PlayerRecord* r : {&record, &other}) {
            r->has_card = 1;
            r->character = 0;
        }
    }
    void TearDown() override { reset_item_owner_state(); }

    static void own(PlayerRecord& r, std::initializer_list<int32_t> items)
    {
        for (int32_t item : items) r.owned_items[item / 64] |= uint64_t{1} << (item % 64);
    }
    static void own_costume(PlayerRecord& r, int32_t costume) { own(r, {100 + costume, 120 + costume}); }
    static uint16_t pending(const PlayerRecord& r, int32_t counter)
    {
        return r.item_counters.entries[counter].pending();
    }

    BootModule module_{false};
    PlayerRecord record;
    PlayerRecord other;
};

TEST_F(ItemRewards, ACostumeIsCompleteWhenEveryItemOfItsRowIsOwned)
{
    own(record, {100, 120, 102});
    EXPECT_TRUE(item_costume_complete(&record, 0, 0));
    EXPECT_FALSE(item_costume_complete(&record, 0, 2));  // 122 missing
    own(record, {122});
    EXPECT_TRUE(item_costume_complete(&record, 0, 2));
    EXPECT_FALSE(item_costume_complete(&record, 0, 10));
    EXPECT_FALSE(item_costume_complete(&record, 0, -1));
    EXPECT_FALSE(item_costume_complete(&record, 1, 0));  // no table
}

TEST_F(ItemRewards, WithoutNetworkTimeNothingIsGrantedOrUnlocked)
{
    list(kGmItmRankup, {entry("130", "COMMON"), entry("ROB_COSTUME_C", "RARE", "1")});
    EXPECT_EQ(item_grant(&record, 150, kItemCauseMatchReward), 0);
    EXPECT_EQ(item_unlock_costume(&record, 2, kItemCauseRankup), 0);
    EXPECT_EQ(item_unlock_by_count(&record, 14), -1);
    EXPECT_FALSE(item_owned(&record, 150));
    EXPECT_FALSE(item_owned(&record, 130));
    EXPECT_EQ(record.dated_slots[0].item, 0);
}

TEST_F(ItemRewards, TheHistoryKeepsTheTenNewestEntriesNewestFirst)
{
    for (int32_t n = 1; n <= 11; ++n) item_history_push(&record, n, 1000 + n, n % 3);
    EXPECT_EQ(record.dated_slots[0].item, 11);
    EXPECT_EQ(record.dated_slots[0].time, 1011);
    EXPECT_EQ(record.dated_slots[0].flag, 2);
    EXPECT_EQ(record.dated_slots[9].item, 2);
}

TEST_F(ItemRewards, RankupStepsLookAtMoreEntriesAsTheCountRises)
{
    // Entry 0 an item, entry 1 a costume (complete when its row is owned), entry 2 an item.
    list(kGmItmRankup, {entry("130", "COMMON"), entry("ROB_COSTUME_C", "RARE", "1"), entry("131", "VERY_RARE")});
    const struct {
        int32_t count;
        std::vector<int32_t> owned;
        bool costume_c;
        int32_t value;
    } cases[] = {
        {9, {}, false, -1},            // below the first threshold
        {11, {}, false, 2},            // step 0: entry 0
        {11, {130}, false, -1},        // step 0 only checks entry 0
        {12, {130}, false, 3},         // step 1: entry 1, the costume
        {13, {130}, true, -1},
        {14, {130}, true, 4},          // step 2: entry 2
        {14, {130, 131}, true, -1},
        {14, {131}, true, 2},          // entry 0 comes first in every step
    };
    for (const auto& c : cases) {
        PlayerRecord r;
        r.character = 0;
        for (int32_t item : c.owned) own(r, {item});
        if (c.costume_c) own_costume(r, 2);
        EXPECT_EQ(rankup_next_value(&r, c.count), c.value) << c.count;
    }
    PlayerRecord nobody;
    nobody.character = 5;  // no rank-up list
    EXPECT_EQ(rankup_next_value(&nobody, 14), -1);
}

TEST_F(ItemRewards, CapsuleCandidatesFollowRarityOwnershipAndCostumes)
{
    // Costumes 0 and 1 only: 201 (mask 0, 1) is out, 203 is a motion and always in.
    const struct {
        int32_t cap;
        int32_t wanted;
        std::vector<int32_t> expected;
    } cases[] = {{4, -1, {202, 203, 204}}, {2, -1, {203}}, {4, 4, {204}}, {3, 2, {}}, {1, 1, {203}}};
    for (const auto& c : cases) {
        std::vector<int32_t> found;
        for (int i = 0; i < 200; ++i) {
            const int32_t item = capsule_draw(&record, 0, c.cap, c.wanted);
            if (std::find(found.begin(), found.end(), item) == found.end()) found.push_back(item);
        }
        std::sort(found.begin(), found.end());
        if (c.expected.empty()) EXPECT_EQ(found, std::vector<int32_t>{0}) << c.cap << " " << c.wanted;
        else EXPECT_EQ(found, c.expected) << c.cap << " " << c.wanted;
    }
    // A complete costume 2 admits 201; so does owning every extra costume (no restriction).
    own_costume(record, 2);
    int32_t costumes[10];
    EXPECT_EQ(capsule_costume_list(&record, 0, costumes), 3);
    EXPECT_EQ(costumes[2], 2);
    const CapsuleItem common{201, 2, 0};
    EXPECT_TRUE(capsule_candidate(&record, 0, common, 4, -1, costumes, 3));
    EXPECT_FALSE(capsule_candidate(&record, 0, common, 4, -1, costumes, 2));
    for (int32_t c = 2; c < 10; ++c) own_costume(other, c);
    own(other, {205});
    EXPECT_EQ(capsule_costume_list(&other, 0, costumes), 0);
    EXPECT_TRUE(capsule_candidate(&other, 0, common, 4, -1, costumes, 0));
    // Owned items are never drawn; with everything owned the list is exhausted.
    EXPECT_EQ(capsule_owned_count(&record), 0);
    own(record, {201, 202, 203});
    EXPECT_EQ(capsule_owned_count(&record), 3);
    EXPECT_EQ(capsule_draw(&record, 0, 4, -1), 204);
    // The reward draw stores the item and its rarity for the side; with nothing left it stores nothing.
    ItemOwnerState state;
    state.reset();
    EXPECT_TRUE(state.item_reward_draw_item(1, &record, 4, -1));
    EXPECT_EQ(state.value[1], 204);
    EXPECT_EQ(state.kind[1], 4);
    EXPECT_FALSE(state.item_reward_draw_item(0, &record, 3, -1));
    EXPECT_EQ(state.value[0], 0);
    EXPECT_FALSE(item_capsule_exhausted(&record, 4, -1));
    own(record, {204});
    EXPECT_TRUE(item_capsule_exhausted(&record, 4, -1));
    EXPECT_EQ(capsule_rarity_of(0, 204), 4);
    EXPECT_EQ(capsule_rarity_of(0, 205), -1);
    EXPECT_EQ(capsule_rarity_of(21, 204), -1);
}

TEST_F(ItemRewards, ThePremiumListAlsoAdmitsCostumeItemsOnceCostumeFiveIsComplete)
{
    // 205 may not be worn with any costume but is an item of costume 3's row; 206 is in no row.
    EXPECT_EQ(premium_capsule_draw(&record, 0, 4, -1), 0);
    own_costume(record, 5);
    EXPECT_EQ(premium_capsule_draw(&record, 0, 4, -1), 205);
    EXPECT_EQ(premium_capsule_rarity_of(0, 205), 3);
    EXPECT_EQ(premium_capsule_draw(&record, 0, 2, -1), 0);
    // The rule needs a costume restriction: without one (count 0) it admits nothing.
    const CapsuleItem row_item{100, 3, 0};
    EXPECT_TRUE(premium_costume_candidate(&record, 0, row_item, 4, -1, 3));
    EXPECT_FALSE(premium_costume_candidate(&record, 0, row_item, 4, -1, 0));
}

TEST_F(ItemRewards, CountersAddUpToTheirLimitByIndexOrKind)
{
    record.item_counters.entries[1].set_pending(65530);
    EXPECT_EQ(item_counter_add(&record, 1, 25), 5);
    EXPECT_EQ(pending(record, 1), 65535);
    EXPECT_EQ(item_counter_add(&record, 4, 25), 0);
    EXPECT_EQ(item_counter_add_by_kind(&record, 9, 7), 7);
    EXPECT_EQ(pending(record, 3), 7);
    EXPECT_EQ(item_counter_add_by_kind(&record, 5, 7), 0);
    EXPECT_EQ(item_counter_add_by_type(&record, 5, 2), 2);  // type 5: counter 3
    EXPECT_EQ(pending(record, 3), 9);
    const int32_t kinds[] = {6, 7, 8, 9};
    for (int32_t counter = 0; counter < 4; ++counter) {
        EXPECT_EQ(item_counter_kind(counter), kinds[counter]);
        EXPECT_EQ(item_kind_counter(kinds[counter]), counter);
    }
    EXPECT_EQ(item_counter_kind(4), 10);
    EXPECT_EQ(item_kind_counter(10), 4);
}

TEST_F(ItemRewards, TheResetStateAndItsReaders)
{
    EXPECT_FALSE(item_owner_enabled());
    EXPECT_EQ(item_reward_chance(), 10);
    EXPECT_EQ(item_reward_kind(0), -1);
    EXPECT_FALSE(item_reward_pending());
    EXPECT_EQ(item_reward_row_count(), 5);
    int32_t total4 = 0;
    for (int32_t row = 0; row < 3; ++row) total4 += item_reward_weight(4, row);
    EXPECT_EQ(total4, 848);
    EXPECT_EQ(item_reward_weight(0, 4), 2);
    EXPECT_EQ(item_reward_weight(1, 3), 25);
    item_owner_set_row(0, 9, 1);
    EXPECT_EQ(item_reward_mode(), 1);
    EXPECT_EQ(item_reward_preset_row(1), 9);
    EXPECT_EQ(item_reward_row_count(), 4);
}

TEST_F(ItemRewards, TheDrawNeedsArcadePlayAndACard)
{
    record.has_card = other.has_card = 0;
    EXPECT_FALSE(item_reward_draw(&record, &other, false, false));
    EXPECT_FALSE(item_owner_enabled());
}

TEST_F(ItemRewards, ModeOnePresetRowsGiveTheirRewards)
{
    const struct {
        int32_t preset;
        int32_t kind;
        int32_t value;
    } cases[] = {{7, 7, 25}, {6, 6, 25}, {2, 2, 201}, {4, 2, 201}};
    own_costume(record, 2);  // 201 may be drawn
    own(record, {203});
    for (const auto& c : cases) {
        reset_item_owner_state();
        item_owner_set_row(0, c.preset, 0);
        EXPECT_TRUE(item_reward_draw(&record, &other, false, false)) << c.preset;
        EXPECT_TRUE(item_owner_enabled());
        EXPECT_EQ(item_reward_consolation(), 0);
        EXPECT_EQ(item_reward_kind(0), c.kind) << c.preset;
        EXPECT_EQ(item_reward_value(0), c.value) << c.preset;
        EXPECT_EQ(item_reward_level(), 0);
    }
}

TEST_F(ItemRewards, ModeFiveGivesItsRowToBothSides)
{
    item_owner_set_mode(5, 3, 40);
    EXPECT_TRUE(item_reward_draw(&record, &other, false, false));
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_TRUE(item_reward_won(side));
        EXPECT_EQ(item_reward_row(side), 3);
        EXPECT_EQ(item_reward_kind(side), 9);
        EXPECT_EQ(item_reward_value(side), 40);
    }
    EXPECT_EQ(item_reward_level(), 7);
    EXPECT_EQ(item_reward_row_count(), 4);
    EXPECT_TRUE(item_reward_grant(&record, 0));
    EXPECT_EQ(pending(record, 3), 40);
    EXPECT_TRUE(item_reward_grant_share(&other, 1));  // mode 5: nothing shared
    EXPECT_EQ(pending(other, 3), 0);
}

TEST_F(ItemRewards, ModeFourWinsForBothAndDrawsOverThreeRows)
{
    item_owner_set_mode(4, -1, 0);
    EXPECT_TRUE(item_reward_draw(&record, &other, false, false));
    const int32_t row = item_reward_row(0);
    EXPECT_GE(row, 0);
    EXPECT_LE(row, 2);
    EXPECT_EQ(item_reward_row(1), row);
    EXPECT_EQ(item_reward_kind(0), 6 + row);
    EXPECT_EQ(item_reward_value(0), 25);
}

TEST_F(ItemRewards, AnItemRewardThatCannotBeGrantedTurnsIntoPoints)
{
    // Mode 5 on row 4 draws an item: only 204 (very rare) is left.
    own(record, {201, 202, 203});
    item_owner_set_mode(5, 4, 0);
    EXPECT_TRUE(item_reward_draw(&record, &other, false, false));
    EXPECT_EQ(item_reward_kind(0), 4);
    EXPECT_EQ(item_reward_value(0), 204);
    EXPECT_TRUE(item_reward_grant(&record, 0));
    EXPECT_EQ(item_reward_granted_kind(0), 9);
    EXPECT_EQ(item_reward_granted_value(0), 25);
    EXPECT_EQ(pending(record, 3), 25);
    EXPECT_FALSE(item_owned(&record, 204));
    // Nothing left to draw: kind 9 with the points of row 3.
    own(other, {201, 202, 203, 204});
    reset_item_owner_state();
    item_owner_set_mode(5, 4, 0);
    EXPECT_TRUE(item_reward_draw(&record, &other, false, false));
    EXPECT_EQ(item_reward_kind(1), 9);
    EXPECT_EQ(item_reward_value(1), 25);
}

TEST_F(ItemRewards, GrantsOfAPresetResult)
{
    item_owner_start(7, 2, 25, 201, 0, 3);
    EXPECT_TRUE(item_owner_enabled());
    EXPECT_EQ(item_reward_level(), 3);
    // A preset item reward that cannot be given stays as it is.
    EXPECT_TRUE(item_reward_grant(&other, 1));
    EXPECT_EQ(item_reward_granted_kind(1), 2);
    EXPECT_EQ(pending(other, 1), 0);
    // The shared grant of row 0 reads side 1, of row 1 side 0: 25 / 5 = 5 on counter 1.
    EXPECT_TRUE(item_reward_grant_share(&record, 1));
    EXPECT_EQ(pending(record, 1), 5);
    EXPECT_EQ(item_reward_granted_value(1), 5);
    EXPECT_TRUE(item_reward_grant_share(&record, 0));  // side 1's kind 2: nothing shared
    EXPECT_EQ(pending(record, 1), 5);
    record.profile_opponent = 1;  // a side that has not joined
    EXPECT_FALSE(item_reward_grant_share(&record, 1));
    EXPECT_FALSE(item_reward_grant(nullptr, 0));
    item_owner_start(-1, -1, 0, 0, 0, 0);
    EXPECT_FALSE(item_reward_grant(&other, 0));
    reset_item_owner_state();
    EXPECT_FALSE(item_reward_grant(&other, 0));
}

}  // namespace
