// The AI parameter keys of an enemy entry, the override of play modes 2 and 3 and its
// application to the learned memory (presets, attack weights of strikes and throws, pairs).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_learn.h"
#include "arcade/src/ai/ai_param.h"
#include "arcade/src/select/play_mode.h"
#include "fw/prj/prj_properties.h"
#include "tests/rob/cmn_header_root.h"

namespace {

// These tests follow the AI parameter keys from property text to changed attack weights and
// counters. The fixture's tests read the keys into the brain's profile, set a play mode, let
// ai_apply_mode_params build the override and then let finish_load bring it to the learned memory.
// That order matters, because the override must be active before finish_load runs. The last test
// needs no brain: it calls the override's arithmetic directly on a local memory. The fixture's
// tests share brain 0, the play mode and one motion root, so the set-up clears the learned data
// and the tear-down resets the mode.
constexpr int32_t kThrow = 0x10;
constexpr int32_t kStrike = 0x11;

class AiParamKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        datagen::MhdHeaderIn h;
        h.flags[0] = 0x80000;  // a throw
        root_ = start_cmn_header_root({{kThrow, h}});
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override
    {
        // The brain is borrowed from the module and is the same object in both tests, so what one
        // test learned must be cleared before the next.
        b_ = ai_brain(0);
        ASSERT_NE(b_, nullptr);
        b_->reset_learned();
        // The steps and the table are static because the brain keeps a pointer to the table after
        // SetUp returns.
        static constexpr AiInputStep kSteps[] = {{0x2, 1}, {0, -1}};
        static constexpr AiMotionEntry kTable[] = {{0x33, 0, 0, kStrike, -1, kStrike, kSteps},
                                                   {0x33, 0, 0, kThrow, -1, kThrow, kSteps},
                                                   {0x33, 0, 0, -1, -1, 255, kSteps},
                                                   {0x40000000u, 0, 0, -1, -1, -1, nullptr}};
        // The first number of a learned list entry is an index into this table: 0 is the strike, 1
        // the throw, 2 the motion 255. The count of 3 leaves out the closing entry.
        b_->type.motions = kTable;
        b_->type.count = 3;
    }
    // The play mode is global, so a test that ends in mode 3 would otherwise hand it to whatever
    // runs next.
    void TearDown() override { set_play_mode(0); }

    // One root serves the whole suite through this owning pointer, which TearDownTestSuite
    // deletes.
    static MotionRoot* root_;
    AiBrain* b_ = nullptr;
};

MotionRoot* AiParamKeys::root_ = nullptr;

TEST_F(AiParamKeys, NoKeysInTheTeamCourse)
{
    Properties p;
    p.set_property("kot_enemy.4.ai_guard_ta", "");  // an empty value counts as missing
    AiProfileParams& r = b_->profile;
    // The read succeeds even with no usable key; the lack shows in all_present, and the values
    // stay 0.
    ASSERT_TRUE(ai_param_read(&r, &p, "kot_enemy.4"));
    EXPECT_EQ(r.all_present, 0);
    EXPECT_EQ(r.guard_stand, 0);

    b_->learn.lists.near[0][3] = {{0, 40}, {1, 300}, {2, 9}};
    b_->learn.lists.far[6] = {{1, 100}};
    // Start values that differ from the expected 0 and 100 show that the override replaces the
    // pair and does not scale it.
    b_->learn.guards.stand = {7, 7};
    set_play_mode(3);
    ai_apply_mode_params(b_);
    EXPECT_EQ(b_->mode_override.active, 1);
    b_->finish_load();
    const AiAttackList& near = b_->learn.lists.near[0][3];
    EXPECT_EQ(near[0].weight, 0);    // strikes 0
    // 300 doubled is 600, which the cap cuts to 500; the 100 in the far list becomes 200 and stays
    // below it.
    EXPECT_EQ(near[1].weight, 500);  // throws doubled, at most 500
    EXPECT_EQ(near[2].weight, 0);
    EXPECT_EQ(b_->learn.lists.far[6][0].weight, 200);
    EXPECT_EQ(b_->learn.guards.stand.yes, 0);
    EXPECT_EQ(b_->learn.guards.stand.no, 100);
    EXPECT_EQ(b_->learn.escapes.no[5], 100);
    EXPECT_EQ(b_->learn.start_stance[1], 100);
    // Preset 0 for every stance: its fourth group is (40, 20, 40, 0, 0, 20, 160).
    EXPECT_EQ(b_->learn.defence.entries[6][0][3].counts[0], 40);
    EXPECT_EQ(b_->learn.defence.entries[6][0][3].counts[6], 160);
}

TEST_F(AiParamKeys, MotionParametersPresetsAndOtherModes)
{
    Properties p;
    // The values cover the edges too: 120 is past a percentage, type 9 is no preset, and type -1
    // asks for none. A motion parameter packs the id in the upper 16 bits and the percentage in
    // the lower, so -65536 is id -1 with 0.
    const char* keys[][2] = {{".ai_attack_param", "50"}, {".ai_guard_ta", "70"}, {".ai_guard_sy", "30"}, {".ai_retcntr", "120"},
                             {".ai_ukemi", "10"}, {".ai_start_kamae", "60"}, {".ai_type0", "2"}, {".ai_type1", "1"},
                             {".ai_type2", "1"}, {".ai_type3", "9"}, {".ai_type4", "-1"}, {".ai_type5", "1"},
                             {".ai_type6", "1"}, {".ai_nagenuke1", "1"}, {".ai_nagenuke2", "2"}, {".ai_nagenuke3", "3"},
                             {".ai_nagenuke4", "4"}, {".ai_nagenuke5", "5"}, {".ai_nagenuke6", "6"},
                             {".ai_motion_num2", "KICK"}, {".ai_motion_param2", "16711730"},  // 255 << 16 | 50
                             {".ai_motion_param3", "16711730"},  // no name: ignored
                             {".ai_motion_num1", "X"}, {".ai_motion_param1", "-65536"}};  // negative id
    for (const auto& k : keys) p.set_property(std::string("e") + k[0], k[1]);
    AiProfileParams& r = b_->profile;
    ai_param_read(&r, &p, "e");
    // Motion name 3 is absent and the record still counts as complete, so the motion keys are not
    // required for it.
    EXPECT_EQ(r.all_present, 1);
    EXPECT_EQ(r.motion_names[2], "KICK");
    EXPECT_EQ(r.motion_params[3], 0);
    // The keys count from 1 and the array from 0: ai_nagenuke6 lands in slot 5.
    EXPECT_EQ(r.escapes[5], 6);

    // Outside modes 2 and 3 nothing changes.
    b_->learn.lists.near[1][0] = {{2, 80}, {0, 80}};
    // A marker that no preset load may overwrite, since ai_type4 is -1.
    b_->learn.defence.entries[4][0][0].counts[0] = 9;
    set_play_mode(10);
    ai_apply_mode_params(b_);
    b_->finish_load();
    EXPECT_EQ(b_->learn.lists.near[1][0][0].weight, 80);
    EXPECT_EQ(b_->learn.guards.stand.yes, 0);

    // The mode 10 pass left the weights at 80, so the same brain can go through mode 3 without a
    // new set-up.
    set_play_mode(3);
    ai_apply_mode_params(b_);
    EXPECT_EQ(b_->mode_override.motions[2], 255);
    EXPECT_EQ(b_->mode_override.motions[1], -1);
    b_->finish_load();
    EXPECT_EQ(b_->learn.lists.near[1][0][0].weight, 40);  // motion 255 halved
    // An attack parameter of 50 leaves a strike's weight as it is, while the missing one in the
    // test above brought it to 0. The halving of entry 2 therefore comes from its own motion
    // parameter.
    EXPECT_EQ(b_->learn.lists.near[1][0][1].weight, 80);
    EXPECT_EQ(b_->learn.defence.entries[4][0][0].counts[0], 9);  // stance 4 untouched
    // Type 9 falls back to preset 0, unlike -1, which skips the stance.
    EXPECT_EQ(b_->learn.defence.entries[3][0][3].counts[6], 160);  // preset 0 for stance 3
    EXPECT_EQ(b_->learn.attack.returns.yes, 100);  // 120 clamped
    EXPECT_EQ(b_->learn.guards.stand.yes, 70);
    EXPECT_EQ(b_->learn.escapes.yes[2], 3);
    EXPECT_EQ(b_->learn.start_stance[0], 60);
}

// The override's forms that nothing fills, on preset 0's first groups (0, 0, 0, 0, 0, 0, 100) and
// (0, 0, 20, 20, 0, 0, 500): deltas keep a 0 counter at 0 unless positive and keep the rest within
// 1..500; the three-way split and the single-value pairs clamp as the parameter record says.
TEST(AiParamForms, DeltasThreeWayAndSingleValues)
{
    AiLearnedMemory m;
    ai_learned_clear(&m);
    // A preset is a flat array of groups of seven counters, so the second group starts at offset
    // 7.
    const uint16_t* preset = ai_defence_preset(0);
    for (int32_t k = 0; k < 7; ++k) {
        m.defence.entries[0][0][0].counts[k] = preset[k];
        m.defence.entries[0][0][1].counts[k] = preset[7 + k];
    }
    EXPECT_EQ(m.defence.entries[0][0][0].counts[6], 100);
    EXPECT_EQ(m.defence.entries[0][0][1].counts[6], 500);
    AiParamOverride o;
    ai_param_override_clear(&o);
    // On group 1 the third counter goes 20 - 30 = -10 and is raised to 1, while the second, 0 - 3,
    // stays 0. The last, 100 + 450 in group 0, is cut to 500.
    const int16_t deltas[7] = {5, -3, -30, 0, 0, 0, 450};
    std::copy(std::begin(deltas), std::end(deltas), o.deltas);
    ai_override_add_deltas(&m, o);
    const uint16_t group0[7] = {5, 0, 0, 0, 0, 0, 500};
    const uint16_t group1[7] = {5, 0, 1, 20, 0, 0, 500};
    for (int32_t k = 0; k < 7; ++k) {
        EXPECT_EQ(m.defence.entries[0][0][0].counts[k], group0[k]) << k;
        EXPECT_EQ(m.defence.entries[0][0][1].counts[k], group1[k]) << k;
    }
    EXPECT_EQ(m.rows[1][6].counts[0], 5);  // the extra rows too
    EXPECT_EQ(m.rows[1][6].counts[1], 0);

    const struct {
        int16_t a, b;
        // The third counter is what the first two leave of 100: 30 and 50 give 20. With 0 and 100
        // nothing is left, and both zeros are raised to 1. The last case shows the bounds 500 and
        // 1.
        uint16_t counts[3];
    } splits[] = {{30, 50, {30, 50, 20}}, {0, 100, {1, 100, 1}}, {600, -5, {500, 1, 1}}};
    for (const auto& c : splits) {
        o.three_way[0] = c.a;
        o.three_way[1] = c.b;
        ai_override_split_three_way(&m, o);
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(m.three_way.counts[k], c.counts[k]) << c.a << " " << c.b << " " << k;
    }

    const struct {
        int32_t percent;
        uint16_t yes, no;
    } pairs[] = {{40, 40, 60}, {-10, 0, 100}, {130, 100, 0}};
    for (const auto& c : pairs) {
        ai_param_set_return_counter(&m, c.percent);
        ai_param_set_stand_guard(&m, c.percent);
        ai_param_set_crouch_guard(&m, c.percent);
        ai_param_set_escape(&m, 5, c.percent);
        ai_param_set_rising(&m, c.percent);
        ai_param_set_start_stance(&m, c.percent);
        // Escapes and the start stance keep their two halves in arrays, so they are wrapped as
        // pairs to share the checks.
        for (const AiYesNo& pair : {m.attack.returns, m.guards.stand, m.guards.crouch, m.rising_pair.pair,
                                    AiYesNo{m.escapes.yes[5], m.escapes.no[5]}, AiYesNo{m.start_stance[0], m.start_stance[1]}}) {
            EXPECT_EQ(pair.yes, c.yes) << c.percent;
            EXPECT_EQ(pair.no, c.no) << c.percent;
        }
    }
    ai_param_set_escape(&m, 6, 70);  // slot 6 has no override value
    EXPECT_EQ(m.escapes.yes[6], 0);
    uint16_t counter = 490;
    ai_param_add_counter(&counter, 30);
    EXPECT_EQ(counter, 500);
    // This helper goes down to 0, where the group deltas stop a counter that was not 0 at 1.
    ai_param_add_counter(&counter, -9000);
    EXPECT_EQ(counter, 0);
}

}  // namespace
