// The pupil: the profile copies with the place check and the progress dates, the progress rules
// and the portrait tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_systems.h"
#include "arcade/src/card/card_time.h"
#include "arcade/src/card/profile_record.h"
#include "arcade/src/card/pupil_record.h"
#include "arcade/src/match/player_record.h"

namespace {

// Runs profile data into a pupil record and back, then checks the progress arithmetic, the
// portrait ids and the user card conversion by fixed numbers. The fixture fills a pupil with known
// progress, and its tests change a field or two before apply() plants a marker in AI brain 0, runs
// the copy and returns what it printed. ai_was_reset() reads that marker afterwards, so it must
// follow apply(). The plain tests further down share none of this state.
class PupilProfile : public ::testing::Test {
protected:
    // LaterProfileDates calls this again halfway to restore the fields assigned here. The pupil's
    // own dates are not among them, so a date copied by an earlier apply() stays.
    void SetUp() override
    {
        create_ai_brains();
        reset_profile_record(&profile);
        profile.kind = 0;
        pupil.from_card = 1;
        pupil.keep_identity = 1;
        pupil.state = 0;
        // The mismatch message below shows the reset profile's place as FFFF, so the lower case
        // here makes the base case depend on a comparison that ignores case.
        copy_record_text(pupil.place, "ffff", sizeof(pupil.place));
        player.player_id_b = 4321;  // the card state value the AI keeps after a reset
        // Each value differs from what a wipe leaves (0, or 1 for the level), so a wipe cannot go
        // unnoticed.
        pupil.count_a = 4;
        pupil.count_b = 5;
        pupil.points = 60;
        pupil.level = 9;
        pupil.exp = 30;
    }
    void TearDown() override { destroy_ai_brains(); }

    std::string apply()
    {
        // Planted again on every call, so a reset from an earlier apply() cannot pass for one from
        // this call.
        ai_brain(0)->owner_value = -7;
        ::testing::internal::CaptureStdout();
        pupil_from_profile(0, &profile, &pupil, &player);
        return ::testing::internal::GetCapturedStdout();
    }
    bool ai_was_reset() const { return ai_brain(0)->owner_value == 4321; }

    ProfileRecord profile;
    PupilRecord pupil;
    PlayerRecord player;
};

TEST_F(PupilProfile, SamePlaceInAnyCaseKeepsTheProgress)
{
    EXPECT_EQ(apply(), "");
    EXPECT_EQ(pupil.state, 0);
    EXPECT_EQ(pupil.points, 60);
    EXPECT_EQ(pupil.level, 9);
    EXPECT_FALSE(ai_was_reset());
    EXPECT_EQ(pupil.profile_applied, 1);
    EXPECT_STREQ(pupil.master_name, "ＮＯ-ＣＡＲＤ");
}

TEST_F(PupilProfile, AnotherPlaceDropsTheProgressSync)
{
    copy_record_text(pupil.place, "12AB", sizeof(pupil.place));
    // The pupil's place is printed first, the profile's second.
    EXPECT_EQ(apply(), " PUPIL_PLACE ERROR 12AB != FFFF\n\n");
    EXPECT_EQ(pupil.state, -1);
    EXPECT_TRUE(ai_was_reset());
    // A mismatch sets the state to -1 and resets the AI, yet leaves the points alone.
    EXPECT_EQ(pupil.points, 60);
}

TEST_F(PupilProfile, LaterProfileDates)
{
    // A later points date clears the points and is copied over; the counts, the level and the AI
    // stay.
    profile.date_points = get_default_time() + 60;
    apply();
    EXPECT_EQ(pupil.points, 0);
    EXPECT_EQ(pupil.date_points, profile.date_points);
    EXPECT_EQ(pupil.count_a, 4);
    EXPECT_EQ(pupil.level, 9);
    EXPECT_FALSE(ai_was_reset());

    SetUp();
    // A later progress date wipes much more: counts, points and experience go to 0, the level to
    // 1, and the AI is reset.
    profile.date_progress = get_default_time() + 3600;
    apply();
    EXPECT_EQ(pupil.date_progress, profile.date_progress);
    EXPECT_EQ(pupil.count_a, 0);
    EXPECT_EQ(pupil.count_b, 0);
    EXPECT_EQ(pupil.points, 0);
    EXPECT_EQ(pupil.level, 1);
    EXPECT_EQ(pupil.exp, 0);
    EXPECT_TRUE(ai_was_reset());
    EXPECT_EQ(pupil.changed, 0);
}

TEST_F(PupilProfile, IdentityComesFromTheProfileUnlessKept)
{
    copy_record_text(profile.name, "PUPIL", sizeof(profile.name));
    profile.chara = 7;
    apply();
    // With keep_identity set, the profile's "PUPIL" is not taken over.
    EXPECT_STREQ(pupil.name, "ＮＯ-ＮＡＭＥ");
    pupil.keep_identity = 0;
    apply();
    EXPECT_STREQ(pupil.name, "PUPIL");
    EXPECT_EQ(pupil.chara, 7);

    // keep_identity is still 0 here, so from_card alone stops the profile's 7 from replacing the
    // 1.
    pupil.from_card = 0;
    pupil.chara = 1;
    apply();
    EXPECT_EQ(pupil.chara, 1);

    ProfileRecord out;
    reset_profile_record(&out);
    // apply() set this flag; with it cleared, the copy back leaves the reset profile's chara at 0.
    pupil.profile_applied = 0;
    pupil_to_profile(0, &pupil, &player, &out);
    EXPECT_EQ(out.chara, 0);
    pupil.profile_applied = 1;
    pupil_to_profile(0, &pupil, &player, &out);
    EXPECT_EQ(out.chara, 1);
    // This is the player_id_b value from SetUp.
    EXPECT_EQ(out.card_state, 4321);
}

TEST(PupilProgress, Rules)
{
    EXPECT_EQ(pupil_exp_to_next(49), 490);
    // Level 49 fits ten per level (490), but 50 jumps to 900; level 99 needs nothing more.
    EXPECT_EQ(pupil_exp_to_next(50), 900);
    EXPECT_EQ(pupil_exp_to_next(99), 0);
    // A lead of 200 for the second value gives 20, a lead of 1900 gives 30, and 200 the other way
    // gives 10.
    EXPECT_EQ(pupil_points_gain(100, 300, false, 0, true, false), 20);
    EXPECT_EQ(pupil_points_gain(100, 2000, false, 0, true, false), 30);
    EXPECT_EQ(pupil_points_gain(300, 100, false, 0, true, false), 10);
    // From here each row varies the first call's arguments: swapping the last two flags cuts 20 to
    // 2, and setting the third argument cuts it to 3.
    EXPECT_EQ(pupil_points_gain(100, 300, false, 0, false, true), 2);
    EXPECT_EQ(pupil_points_gain(100, 300, true, 0, true, false), 3);
    EXPECT_EQ(pupil_points_gain(100, 300, false, -1, true, false), 10);
    EXPECT_EQ(pupil_points_gain(100, 300, false, 4, true, false), 0);
    EXPECT_EQ(pupil_exp_gain(10, false, true, 0, true), 60);
    EXPECT_EQ(pupil_exp_gain(10, true, false, 6, false), 3);
    EXPECT_EQ(pupil_exp_gain(10, false, true, 0, false), 30);
    // The arguments that earn 60 at level 10 earn nothing at 70, the first level the cap check
    // below reports.
    EXPECT_EQ(pupil_exp_gain(70, false, true, 0, true), 0);
    EXPECT_TRUE(pupil_level_capped(70));
    EXPECT_FALSE(pupil_level_capped(69));
    // Equal values are enough for the full 50; one below gives 0.
    EXPECT_EQ(pupil_opponent_points(50, 10, 10), 50);
    EXPECT_EQ(pupil_opponent_points(50, 9, 10), 0);
}

TEST(PupilPortraits, Ids)
{
    EXPECT_EQ(pupil_sprite_id(9, 1, 2), 34468);
    EXPECT_EQ(pupil_sprite_id(1, 0, 0), 25672);
    EXPECT_EQ(pupil_sprite_id(0, 0, 0), -1);
    EXPECT_EQ(pupil_sprite_id(3, 0, 4), -1);
    EXPECT_EQ(pupil_sprite_set(8, 9), 445);
    EXPECT_EQ(pupil_sprite_set(14, 0), 498);
    ::testing::internal::CaptureStdout();
    // 14 was accepted above and 15 is refused. The earlier -1 cases ran before the capture, so the
    // text holds just these two messages, in call order.
    EXPECT_EQ(pupil_sprite_set(15, 0), -1);
    EXPECT_EQ(pupil_sprite_id(1, 10, 0), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unknown pupil chara id !\nUnknown pupil color id !\n");
}

// A stored user card record into a profile and the profile's summary back: the version, the kind
// from the source byte, the strength as thousandths, the 19 flags, the dates broken down.
TEST(UserCardProfile, FromTheRecordAndBackToItsSummary)
{
    UserCardRecord r{};
    r.source = 2;
    r.card_value_32 = 32;
    r.card_state = -4;
    r.card_value_200 = 200;
    copy_record_text(r.display_name, "PLAYER", sizeof r.display_name);
    copy_record_text(r.name, "PUPIL", sizeof r.name);
    copy_record_text(r.pr1, "first", sizeof r.pr1);
    copy_record_text(r.affiliation, "CLUB", sizeof r.affiliation);
    copy_record_text(r.long_name, "LONG", sizeof r.long_name);
    r.chara = 5;
    r.costume[0] = 3;
    r.costume[1] = 4;
    r.equip[1][23] = 777;
    r.strength = 1250;
    r.flag_word = (1u << 0) | (1u << 18) | (1u << 19);  // bit 19 lies outside the 19 flags
    ASSERT_EQ(parse_time_text(&r.date_progress, "2009-02-03 04:05:06"), 0);
    ASSERT_EQ(parse_time_text(&r.date_reset, "2010-12-31 23:59:00"), 0);
    r.date_ai = get_default_time();
    r.date_points = r.date_reset;
    r.level = 33;
    r.points = 4567;
    r.slots[2] = PupilSlot{1, r.date_reset};
    r.pairs[1] = 0x0102;
    r.tail[6] = 9;

    ProfileRecord p;
    profile_from_user_record(&p, &r);
    EXPECT_EQ(p.version, 0x10051416u);
    EXPECT_EQ(p.kind, 2);
    EXPECT_EQ(p.date, get_default_time());  // no network time here
    EXPECT_EQ(p.card_value_32, 32);
    EXPECT_EQ(p.card_state, -4);
    EXPECT_EQ(p.card_value_200, 200);
    EXPECT_STREQ(p.display_name, "PLAYER");
    EXPECT_STREQ(p.name, "PUPIL");
    EXPECT_STREQ(p.pr1, "first");
    EXPECT_STREQ(p.affiliation, "CLUB");
    EXPECT_STREQ(p.long_name, "LONG");
    EXPECT_EQ(p.chara, 5);
    EXPECT_EQ(p.costume[1], 4);
    EXPECT_EQ(p.equip[1][23], 777);
    EXPECT_FLOAT_EQ(p.strength, 1.25f);
    EXPECT_EQ(p.flag_bits[0], 1);
    EXPECT_EQ(p.flag_bits[1], 0);
    EXPECT_EQ(p.flag_bits[18], 1);
    EXPECT_EQ(p.date_progress, r.date_progress);
    EXPECT_EQ(p.level, 33);
    EXPECT_EQ(p.points, 4567);
    EXPECT_EQ(p.slots[2].time, r.date_reset);
    EXPECT_EQ(p.pairs[1], 0x0102);
    EXPECT_EQ(p.tail[6], 9);
    // 2 is left out because it maps to itself, as checked above, while the formula below would
    // expect -1 for it.
    for (uint8_t source : {0, 1, 3, 255}) {
        r.source = source;
        profile_from_user_record(&p, &r);
        EXPECT_EQ(p.kind, source <= 1 ? int32_t(source) : -1) << int(source);
    }

    ProfileSummary s{};
    // The loop ended on source 255 with kind -1, so the profile is converted again before it is
    // summarised.
    r.source = 2;
    profile_from_user_record(&p, &r);
    profile_summary(&p, &s);
    EXPECT_EQ(s.version, 0x10050700u);
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.card_value_32, 32);
    EXPECT_EQ(s.card_state, -4);
    // The word is rebuilt from the profile's separate flags, so bit 19 of the record does not
    // return.
    EXPECT_EQ(s.flags, (1u << 0) | (1u << 18));
    EXPECT_EQ(s.strength, 1250);
    // Broken-down years count from 1900 and months from 0, so February 2009 reads 109 and 1.
    EXPECT_EQ(s.date_progress.tm_year, 109);
    EXPECT_EQ(s.date_progress.tm_mon, 1);
    EXPECT_EQ(s.date_progress.tm_mday, 3);
    EXPECT_EQ(s.date_progress.tm_sec, 6);
    EXPECT_EQ(s.date_reset.tm_hour, 23);
    // The default time falls on 1 January 2005: year 105, day 0 of the year.
    EXPECT_EQ(s.date_ai.tm_year, 105);
    EXPECT_EQ(s.date_ai.tm_yday, 0);
}

}  // namespace
