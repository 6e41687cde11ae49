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

class PupilProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        create_ai_brains();
        reset_profile_record(&profile);
        profile.kind = 0;
        pupil.from_card = 1;
        pupil.keep_identity = 1;
        pupil.state = 0;
        copy_record_text(pupil.place, "ffff", sizeof(pupil.place));
        player.player_id_b = 4321;  // the card state value the AI keeps after a reset
        pupil.count_a = 4;
        pupil.count_b = 5;
        pupil.points = 60;
        pupil.level = 9;
        pupil.exp = 30;
    }
    void TearDown() override { destroy_ai_brains(); }

    std::string apply()
    {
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
    EXPECT_EQ(apply(), " PUPIL_PLACE ERROR 12AB != FFFF\n\n");
    EXPECT_EQ(pupil.state, -1);
    EXPECT_TRUE(ai_was_reset());
    EXPECT_EQ(pupil.points, 60);
}

TEST_F(PupilProfile, LaterProfileDates)
{
    profile.date_points = get_default_time() + 60;
    apply();
    EXPECT_EQ(pupil.points, 0);
    EXPECT_EQ(pupil.date_points, profile.date_points);
    EXPECT_EQ(pupil.count_a, 4);
    EXPECT_EQ(pupil.level, 9);
    EXPECT_FALSE(ai_was_reset());

    SetUp();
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
    EXPECT_STREQ(pupil.name, "ＮＯ-ＮＡＭＥ");
    pupil.keep_identity = 0;
    apply();
    EXPECT_STREQ(pupil.name, "PUPIL");
    EXPECT_EQ(pupil.chara, 7);

    pupil.from_card = 0;
    pupil.chara = 1;
    apply();
    EXPECT_EQ(pupil.chara, 1);

    ProfileRecord out;
    reset_profile_record(&out);
    pupil.profile_applied = 0;
    pupil_to_profile(0, &pupil, &player, &out);
    EXPECT_EQ(out.chara, 0);
    pupil.profile_applied = 1;
    pupil_to_profile(0, &pupil, &player, &out);
    EXPECT_EQ(out.chara, 1);
    EXPECT_EQ(out.card_state, 4321);
}

TEST(PupilProgress, Rules)
{
    EXPECT_EQ(pupil_exp_to_next(49), 490);
    EXPECT_EQ(pupil_exp_to_next(50), 900);
    EXPECT_EQ(pupil_exp_to_next(99), 0);
    EXPECT_EQ(pupil_points_gain(100, 300, false, 0, true, false), 20);
    EXPECT_EQ(pupil_points_gain(100, 2000, false, 0, true, false), 30);
    EXPECT_EQ(pupil_points_gain(300, 100, false, 0, true, false), 10);
    EXPECT_EQ(pupil_points_gain(100, 300, false, 0, false, true), 2);
    EXPECT_EQ(pupil_points_gain(100, 300, true, 0, true, false), 3);
    EXPECT_EQ(pupil_points_gain(100, 300, false, -1, true, false), 10);
    EXPECT_EQ(pupil_points_gain(100, 300, false, 4, true, false), 0);
    EXPECT_EQ(pupil_exp_gain(10, false, true, 0, true), 60);
    EXPECT_EQ(pupil_exp_gain(10, true, false, 6, false), 3);
    EXPECT_EQ(pupil_exp_gain(10, false, true, 0, false), 30);
    EXPECT_EQ(pupil_exp_gain(70, false, true, 0, true), 0);
    EXPECT_TRUE(pupil_level_capped(70));
    EXPECT_FALSE(pupil_level_capped(69));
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
    EXPECT_EQ(pupil_sprite_set(15, 0), -1);
    EXPECT_EQ(pupil_sprite_id(1, 10, 0), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unknown pupil chara id !\nUnknown pupil color id !\n");
}

}  // namespace
