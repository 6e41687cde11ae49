// Command training's dummy jobs and the notation as the command window prints it.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/training/trn_cmd_file.h"
#include "arcade/src/training/trn_cmd_mng.h"

namespace {

// Each row gives the action, request count and two flag bytes, then the mode, index and stance bit
// expected. The request count matters in the action 0 rows: 2 turns mode 1 into 15. Where flags2
// has 0x10, actions 5, 6 and 28 take the stance bit from bit 0 of flags, while action 29 still
// expects -1.
TEST(TrnCmdDummySetup, ModeIndexAndStanceBitByDummyAction)
{
    const struct {
        uint16_t action;
        int16_t req_count;
        uint8_t flags, flags2;
        TrnCmdDummySetup want;
    } cases[] = {
        {0, 0, 0, 0, {1, 0, -1}},       {0, 2, 0, 0, {15, 0, -1}},      {1, 0, 0, 0, {2, 0, -1}},
        {2, 0, 0, 0, {3, 0, -1}},       {3, 0, 0, 0, {7, 9, -1}},       {4, 0, 0, 0, {8, 0, -1}},
        {5, 0, 1, 0x10, {5, 76, 1}},    {6, 0, 0, 0x10, {5, 52, 0}},    {7, 0, 1, 0, {4, 23, -1}},
        {28, 0, 1, 0x10, {4, 71, 1}},   {29, 0, 1, 0x10, {6, 88, -1}},  {30, 0, 0, 0, {4, 27, -1}},
        {32, 0, 0, 0, {4, 90, -1}},     {33, 0, 0, 0, {1, 0, -1}},
    };
    for (const auto& c : cases) {
        TrnCmdRecord r{};
        // Set in every case, but only action 3 expects it back as the index, so a 9 in any other
        // row would mean the text index leaked through.
        r.text_index = 9;
        r.dummy_action = c.action;
        r.req_count = c.req_count;
        r.dummy_flags = c.flags;
        r.dummy_flags2 = c.flags2;
        const TrnCmdDummySetup got = trncmd_dummy_setup(&r);
        EXPECT_EQ(got.mode, c.want.mode) << c.action;
        EXPECT_EQ(got.index, c.want.index) << c.action;
        EXPECT_EQ(got.stance_bit, c.want.stance_bit) << c.action;
    }
    // A null record is accepted and gives the same mode and index as action 0 without requests.
    const TrnCmdDummySetup none = trncmd_dummy_setup(nullptr);
    EXPECT_EQ(none.mode, 1);
    EXPECT_EQ(none.index, 0);
}

TEST(TrnCmdNotation, MirrorsDirectionGlyphsOverTheConvertedCodes)
{
    // U+E01D (down-back) and U+E021 (forward) are three UTF-8 bytes each; the letters stay.
    const std::string plain = "\xEE\x80\x9D" "P+\xEE\x80\xA1" "K";
    std::string out;
    ASSERT_TRUE(trncmd_notation_text(plain.c_str(), true, &out));
    EXPECT_EQ(out, "\xEE\x80\x9F" "P+\xEE\x80\xA0" "K");
    // out still holds the mirrored text here, so equality also shows that the call replaces the
    // string rather than appending to it.
    ASSERT_TRUE(trncmd_notation_text(plain.c_str(), false, &out));
    EXPECT_EQ(out, plain);
    // Mirroring twice gives the text back.
    std::string twice;
    trncmd_notation_text(plain.c_str(), true, &out);
    // The source points into out's own buffer, so the result goes to a second string.
    trncmd_notation_text(out.c_str(), true, &twice);
    EXPECT_EQ(twice, plain);
}

TEST(TrnCmdNotation, ATextThatIsNotUtf8PrintsNothing)
{
    // Filled beforehand so that the empty check proves a failed conversion clears the output,
    // including the valid P before the bad bytes.
    std::string out = "left over";
    EXPECT_FALSE(trncmd_notation_text("P\xFF\xFE", true, &out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(trncmd_notation_text(nullptr, false, &out));
}

}  // namespace

namespace {

TEST(TrnCmdHitReport, KeepsTheReportsThatConcernThePractice)
{
    RobImpl player, partner;
    player.player_index = 0;
    partner.player_index = 1;
    const struct {
        int32_t kind;
        RobImpl* defender;
        uint8_t attacker_side;
        int32_t want;
    } cases[] = {
        {9, &partner, 0, 9},   {9, &player, 1, 0},     // the player's own attack
        {11, &player, 1, 11},  {11, &partner, 0, 0},   // the player is hit
        {18, &player, 1, 18},  {19, &partner, 0, 0},
        {1, &partner, 0, 1},   {1, &player, 1, 0},     // any other kind: the partner is hit
    };
    for (const auto& c : cases) {
        // A fresh manager for each case keeps an event stored by one row from passing as the
        // result of the next.
        auto* mng = new TrnCmdMng();
        mng->player_side = 0;
        HitEvent e;
        e.kind = c.kind;
        e.defender = c.defender;
        e.attacker = c.defender == &player ? &partner : &player;
        e.player = c.attacker_side;
        // The handler is static and receives its manager as the first argument; a report it drops
        // leaves last_event at 0.
        TrnCmdMng::on_hit_report(mng, &e);
        EXPECT_EQ(mng->last_event, c.want) << c.kind;
        delete mng;
    }
}

}  // namespace
