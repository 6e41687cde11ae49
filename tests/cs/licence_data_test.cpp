// The licence challenge data: records parsed into steps with their defaults, the stage tables
// and the current stage, the load through the file layer, and damaged files refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cs/licence/lc_data.h"
#include "cs/licence_challenge.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_hold.h"
#include "tools/datagen/cs_writers.h"
#include "tools/datagen/parc_writer.h"

namespace {

using datagen::LcChallengeIn;
using parc_fixture::get32;
using parc_fixture::put32;

std::vector<int32_t> words(const lc::DB::SParameter& p)
{
    const int32_t* w = reinterpret_cast<const int32_t*>(&p);
    return std::vector<int32_t>(w, w + 11);
}

const std::vector<int32_t> kDefaults = {0, 220, 45, 2, -1, -1, 2, 2, 0, 0, 0};

class LicenceData : public ::testing::Test {
protected:
    // The challenge of index 0 is the current one, whatever an earlier test left.
    void SetUp() override { lc_set_current_index(0); }
    void TearDown() override
    {
        lc_data_destroy();
        lc_set_current_index(0);
    }
    // The single instance parsed from the bytes, as the load would leave it; why they are
    // refused ("" when they are read).
    static std::string adopt(const datagen::Bytes& bytes)
    {
        lc::DB::CLicenceChallengeData* d = lc::DB::get_data();
        d->release();
        const std::string why = d->parse_bytes(bytes.data(), bytes.size());
        d->parsed = 1;
        return why;
    }
    // Challenge 28 is stage 0's.
    static LcChallengeIn three_steps(uint32_t id = 28)
    {
        LcChallengeIn c;
        c.id = id;
        c.words[0] = {4, 5, 6};
        c.words[4] = {10};
        c.words[5] = {3, 1, 2, 9};  // longer than the steps: only three are stored
        c.codes = {"STGBAN", "NOPE"};
        return c;
    }
};

TEST_F(LicenceData, StepsTakeTheFileValuesOverTheDefaults)
{
    adopt(datagen::licence_challenge_file({three_steps()}));
    EXPECT_EQ(lc::DB::get_data()->size(), 1u);
    ASSERT_EQ(lc_step_count(), 3);
    EXPECT_EQ(words(lc_step_param(0)), (std::vector<int32_t>{4, 220, 45, 2, 10, 3, 2, 2, 4, 0, 0}));
    // Steps past an array keep the word's default; an unknown stage code stores -1.
    EXPECT_EQ(words(lc_step_param(1)), (std::vector<int32_t>{5, 220, 45, 2, -1, 1, 2, 2, -1, 0, 0}));
    EXPECT_EQ(words(lc_step_param(2)), (std::vector<int32_t>{6, 220, 45, 2, -1, 2, 2, 2, 0, 0, 0}));
    EXPECT_TRUE(lc_step_has_condition(0));
    EXPECT_FALSE(lc_step_has_condition(1));
    EXPECT_TRUE(lc_step_has_target(2));
    for (int32_t i : {-1, 3, 100}) EXPECT_EQ(words(lc_step_param(i)), kDefaults) << i;

    // Another stage's challenge is not in the file: no steps, the default step.
    lc_set_current_index(1);
    EXPECT_EQ(lc_step_count(), 0);
    EXPECT_EQ(words(lc_step_param(0)), kDefaults);

    lc_data_destroy();
    lc_set_current_index(0);
    EXPECT_EQ(lc_step_count(), 0);
    EXPECT_EQ(lc::DB::get_data()->size(), 0u);
}

TEST_F(LicenceData, TheFirstRecordOfAnIdWinsAndStageFiftyReadsChallengeZero)
{
    LcChallengeIn second = three_steps();
    second.words[0] = {7};
    LcChallengeIn zero = three_steps(0);
    zero.words[0] = {9, 9};
    adopt(datagen::licence_challenge_file({three_steps(), second, zero}));
    EXPECT_EQ(lc::DB::get_data()->size(), 2u);
    EXPECT_EQ(lc::DB::get_data()->find(28)->index, 0);
    EXPECT_EQ(lc_step_count(), 3);
    lc_set_current_index(50);
    EXPECT_EQ(lc_challenge_id(50), 0);
    EXPECT_EQ(lc_step_count(), 2);
    EXPECT_EQ(lc_step_opponent(1), 9);
    // The built-in tables.
    EXPECT_EQ(lc_challenge_id(49), 18);
    EXPECT_EQ(lc_stage_step_count(49), 10);
    EXPECT_EQ(lc_stage_step_count(50), 0);
    EXPECT_EQ(lc_stage_name_id(3), 22957);
    EXPECT_EQ(lc_stage_name_id(50), 0);
    EXPECT_EQ(lc_stage_name_id(-1), 0);
}

// A damaged header or table refuses the whole file: no challenge has steps. A damaged record
// is skipped, named with the first of them, and the good record beside it is read.
TEST_F(LicenceData, DamagedHeadersRefuseTheFileAndDamagedRecordsAreSkipped)
{
    LcChallengeIn good = three_steps(7);
    const datagen::Bytes base = datagen::licence_challenge_file({good, three_steps()});
    const size_t record0 = 8 + 48;  // challenge 28, the one damaged
    const uint32_t word0 = get32(base, record0 + 4);
    const uint32_t word5 = get32(base, record0 + 4 + 20);
    const uint32_t word8 = get32(base, record0 + 4 + 32);
    struct Case {
        const char* what;
        std::function<void(datagen::Bytes&)> damage;
        const char* why;
        size_t challenges;  // 1: challenge 7 is read
    } cases[] = {
        {"empty", [](datagen::Bytes& b) { b.clear(); }, "shorter than its header; the challenges have no steps", 0},
        {"header only", [](datagen::Bytes& b) { b.resize(8); },
         "the challenge table lies outside the file; the challenges have no steps", 0},
        {"table past the end", [&](datagen::Bytes& b) { put32(b, 4, 0xFFFFFFF0u); },
         "the challenge table lies outside the file; the challenges have no steps", 0},
        {"count past the end", [&](datagen::Bytes& b) { put32(b, 0, 0x10000000u); },
         "the challenge table lies outside the file; the challenges have no steps", 0},
        {"descriptor past the end", [&](datagen::Bytes& b) { put32(b, record0 + 8, uint32_t(b.size()) - 4); },
         "record 1: the values of step word 1 lie outside the file; the record is skipped", 1},
        {"values past the end", [&](datagen::Bytes& b) { put32(b, word0 + 4, 0xFFFFFFFCu); },
         "record 1: the values of step word 0 lie outside the file; the record is skipped", 1},
        // Two of the three values the steps read lie inside the file.
        {"a later word's values that the steps read past the end",
         [&](datagen::Bytes& b) { put32(b, word5 + 4, uint32_t(b.size()) - 8); },
         "record 1: the values of step word 5 lie outside the file; the record is skipped", 1},
        {"eleven steps", [&](datagen::Bytes& b) { put32(b, word0, 11); },
         "record 1: 11 steps, more than 10; the record is skipped", 1},
        {"stage code past the end", [&](datagen::Bytes& b) { put32(b, get32(b, word8 + 4), uint32_t(b.size())); },
         "record 1: the stage code of step 0 lies outside the file; the record is skipped", 1},
        {"stage code without its zero", [&](datagen::Bytes& b) { b.pop_back(); },
         "record 1: the stage code of step 1 lies outside the file; the record is skipped", 1},
        // The table is whole, the steps of both records are cut: no record can be read.
        {"cut in half", [](datagen::Bytes& b) { b.resize(b.size() / 2); },
         "record 0: the values of step word 7 lie outside the file; the record is skipped, and 1 more record that "
         "cannot be read",
         0},
    };
    EXPECT_EQ(adopt(base), "");
    EXPECT_EQ(lc::DB::get_data()->size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        datagen::Bytes bytes = base;
        c.damage(bytes);
        EXPECT_EQ(adopt(bytes), c.why);
        EXPECT_EQ(lc::DB::get_data()->size(), c.challenges);
        lc_set_current_index(0);
        EXPECT_EQ(lc_step_count(), 0);
        EXPECT_EQ(words(lc_step_param(0)), kDefaults);
        // Stage 1 plays challenge 7, which the skip of record 1 leaves as it was.
        lc_set_current_index(1);
        EXPECT_EQ(lc_step_count(), c.challenges ? 3 : 0);
        if (c.challenges) {
            EXPECT_EQ(words(lc_step_param(0)), (std::vector<int32_t>{4, 220, 45, 2, 10, 3, 2, 2, 4, 0, 0}));
        }
    }
}

// A later word's count past the steps and past the file: only as many values as there are steps
// are read, and the record loads.
TEST_F(LicenceData, ALaterWordsCountPastTheStepsReadsOnlyTheSteps)
{
    datagen::Bytes bytes = datagen::licence_challenge_file({three_steps()});
    put32(bytes, get32(bytes, 8 + 4 + 20), 0x10000000u);
    EXPECT_EQ(adopt(bytes), "");
    ASSERT_EQ(lc_step_count(), 3);
    EXPECT_EQ(words(lc_step_param(2)), (std::vector<int32_t>{6, 220, 45, 2, -1, 2, 2, 2, 0, 0, 0}));
}

// Every step of 2000 challenges naming one stage code of 4 MiB: the codes' ends are known from
// the file's last zero, not searched for once a step, and the steps read the code as no stage.
TEST_F(LicenceData, StepsSharingOneLongStageCodeReadAtOnce)
{
    std::vector<LcChallengeIn> challenges(2000);
    for (uint32_t i = 0; i < challenges.size(); ++i) {
        challenges[i].id = i < 50 ? 28 + i : 1000 + i;
        challenges[i].words[0].assign(10, 1);
        challenges[i].codes.assign(10, "STGBAN");
    }
    datagen::Bytes bytes = datagen::licence_challenge_file(challenges);
    const uint32_t code = uint32_t(bytes.size());
    bytes.insert(bytes.end(), 4u << 20, 'N');
    bytes.push_back(0);
    const uint32_t table = get32(bytes, 4);
    for (uint32_t r = 0; r < challenges.size(); ++r) {
        const uint32_t values = get32(bytes, get32(bytes, table + 48 * r + 4 + 4 * 8) + 4);
        for (uint32_t k = 0; k < 10; ++k) put32(bytes, values + 4 * k, code);
    }
    EXPECT_EQ(adopt(bytes), "");
    ASSERT_EQ(lc_step_count(), 10);
    EXPECT_EQ(lc_step_param(9).stage, -1);
}

// Records that share one table of ten steps take some twelve times their bytes in challenges: a
// file whose challenges the module heap cannot hold is refused before the parse asks for them,
// with the bytes it needs; a file whose challenges it can hold is read.
TEST_F(LicenceData, ChallengesTheHeapCannotHoldRefuseTheFile)
{
    const datagen::Bytes large = datagen::licence_challenges_of_one_table(4000);
    std::string why;
    {
        const test_support::ModuleHeapHold hold(1u << 20);
        ASSERT_TRUE(hold.held());
        EXPECT_EQ(adopt(datagen::licence_challenges_of_one_table(1000)), "");
        EXPECT_EQ(lc::DB::get_data()->size(), 1000u);
        why = adopt(large);
        EXPECT_EQ(lc::DB::get_data()->size(), 0u);
        EXPECT_EQ(lc_step_count(), 0);
    }
    const std::string head = "too large for the module heap: ", tail = " bytes needed; the challenges have no steps";
    ASSERT_EQ(why.rfind(head, 0), 0u) << why;
    ASSERT_GT(why.size(), head.size() + tail.size()) << why;
    EXPECT_EQ(why.substr(why.size() - tail.size()), tail) << why;
    // No fewer than the steps alone.
    EXPECT_GE(std::stoull(why.substr(head.size())), 4000u * 10 * sizeof(lc::DB::SParameter)) << why;
}

// Through the file layer: one request however often it is asked, parsed once loaded; a missing
// file, or one refused (an empty one too), is named in one line and leaves a run without steps,
// however often the parse is asked again; a record skipped is named in one line and the others
// are played; stage codes the stage table lacks are named once.
TEST_F(LicenceData, TheFileLoadsOnceAndAMissingOrRefusedFileGivesNoSteps)
{
    const datagen::Bytes whole = datagen::licence_challenge_file({three_steps()});
    LcChallengeIn eleven = three_steps(7);
    eleven.words[0].assign(11, 1);
    const datagen::Bytes one_bad = datagen::licence_challenge_file({three_steps(), eleven});
    const struct {
        const char* what;
        bool present;
        datagen::Bytes bytes;
        int32_t steps;
        const char* line;
    } cases[] = {
        // Its second step's stage code is not in the stage table.
        {"whole", true, whole, 3,
         "rom/licence_challenge.bin: stage codes not in the stage table: 1 (the first: record 0, step 1); those "
         "steps fight on the fallback stage\n"},
        {"missing", false, {}, 0, "File::load(): not found(rom/licence_challenge.bin).\n"},
        // One record of eleven steps beside a good one: skipped, the good one is played.
        {"a record skipped", true, one_bad, 3,
         "rom/licence_challenge.bin: broken data, record 1: 11 steps, more than 10; the record is skipped\n"
         "rom/licence_challenge.bin: stage codes not in the stage table: 1 (the first: record 0, step 1); those "
         "steps fight on the fallback stage\n"},
        {"cut short", true, datagen::Bytes(whole.begin(), whole.begin() + 40), 0,
         "rom/licence_challenge.bin: broken data, the challenge table lies outside the file; the challenges have no "
         "steps\n"},
        {"empty", true, {}, 0,
         "rom/licence_challenge.bin: broken data, shorter than its header; the challenges have no steps\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MotionRoot root;
        if (c.present) root.put("rom/licence_challenge.bin", c.bytes);
        ASSERT_TRUE(root.start());
        MotionRoot::output();
        lc_data_destroy();
        lc_data_reload();
        const uint32_t requests = lc::DB::get_data()->request_count;
        lc_data_reload();
        EXPECT_EQ(lc::DB::get_data()->request_count, requests);
        MotionRoot::settle([] { return lc_data_is_loading(); });
        for (int frame = 0; frame < 3; ++frame) lc_data_parse();
        EXPECT_EQ(lc::DB::get_data()->parsed, c.present ? 1 : 0);
        EXPECT_EQ(lc_step_count(), c.steps);
        EXPECT_EQ(MotionRoot::output(), c.line);
        lc_data_destroy();
    }
}

TEST_F(LicenceData, TheSampleFileHoldsEveryStage)
{
    adopt(datagen::sample_licence_challenge_file());
    EXPECT_EQ(lc::DB::get_data()->size(), 50u);
    for (int32_t n = 0; n < 50; ++n) {
        lc_set_current_index(n);
        EXPECT_EQ(lc_step_count(), lc_stage_step_count(n)) << n;
        EXPECT_GE(lc_step_value8(0), 0) << n;
    }
    lc_set_current_index(0);
    EXPECT_EQ(lc_step_type(4), 21);
    EXPECT_EQ(lc_step_target(4), 0);
}

}  // namespace
