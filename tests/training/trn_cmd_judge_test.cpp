// The motion history of command training (ring, walk, forget, recording of reports and hits)
// and the command judgement (sequences, controller-word order, exclusions, conditions, the
// counted judgement) with the stall watch.
#include <gtest/gtest.h>

#include <vector>

#include "arcade/src/training/trn_cmd_file.h"
#include "arcade/src/training/trn_cmd_judge.h"
#include "arcade/src/training/trn_mot_hist.h"

namespace {

TrnHistBuf motion_rec(int32_t motion, int32_t vm_word = 0)
{
    TrnHistBuf r;
    r.motion = motion;
    r.vm_word = vm_word;
    return r;
}

std::vector<int32_t> walk(TrnMotHist& h)
{
    std::vector<int32_t> out;
    for (const TrnHistBuf* r = h.newest(); r; r = h.older()) out.push_back(r->motion);
    return out;
}

TEST(TrnMotHistRing, WalkForgetAndKeep)
{
    TrnMotHist h;
    EXPECT_TRUE(walk(h).empty());
    for (int32_t i = 1; i <= 32; ++i) h.push(motion_rec(i));
    const std::vector<int32_t> all = walk(h);
    ASSERT_EQ(all.size(), 31u);
    EXPECT_EQ(all.front(), 32);
    EXPECT_EQ(all.back(), 2);
    h.forget();
    EXPECT_TRUE(walk(h).empty());
    h.push(motion_rec(40));
    EXPECT_EQ(walk(h), std::vector<int32_t>{40});
    // keep_read keeps what the walk returned since newest().
    h.push(motion_rec(41));
    h.push(motion_rec(42));
    ASSERT_NE(h.newest(), nullptr);
    ASSERT_NE(h.older(), nullptr);  // 41
    h.keep_read();
    EXPECT_EQ(walk(h), (std::vector<int32_t>{42, 41}));
}

TEST(TrnMotHistRing, ReportsAndHitsMarkTheNewestRecord)
{
    TrnMotHist h;
    int32_t origin = -1, last_hits = 0;
    TrnHistFrame f;
    // A report of kind 18 with nothing visible marks nothing.
    trn_mot_hist_record(&h, f, 18, &origin, &last_hits);
    EXPECT_EQ(h.records[0].event_flag, 0);
    f.motion_started = true;
    f.record = motion_rec(7);
    f.ctrl_training = true;
    f.motion_id = 7;
    trn_mot_hist_record(&h, f, 19, &origin, &last_hits);
    ASSERT_NE(h.newest(), nullptr);
    EXPECT_EQ(h.newest()->event_flag, 1);
    EXPECT_EQ(h.newest()->origin_motion, -1);  // the previous frame's origin
    EXPECT_EQ(origin, 7);
    // The partner's counter: 1, 1, 0, 1 counts two changes.
    f.motion_started = false;
    for (int32_t v : {1, 1, 0, 1}) {
        f.partner_hits = v;
        trn_mot_hist_record(&h, f, 0, &origin, &last_hits);
    }
    EXPECT_EQ(h.newest()->hits, 2);
    EXPECT_EQ(h.newest()->hit_count, 1);
}

using JudgeSeqs = std::vector<std::vector<int32_t>>;

// A command in relocated form: lists of sequence addresses ended by 0.
struct JudgeCommand {
    JudgeCommand(const JudgeCommand&) = delete;
    explicit JudgeCommand(std::vector<std::vector<int32_t>> seqs, std::vector<std::vector<int32_t>> excluded = {})
        : seqs_(std::move(seqs)), excluded_(std::move(excluded))
    {
        for (auto& s : seqs_) s.push_back(-1);
        for (auto& s : excluded_) s.push_back(-1);
        for (auto& s : seqs_) list_.push_back(uint64_t(uintptr_t(s.data())));
        list_.push_back(0);
        for (auto& s : excluded_) excluded_list_.push_back(uint64_t(uintptr_t(s.data())));
        excluded_list_.push_back(0);
        c = TrnCmdRecord{};
        c.motion_seqs = uint64_t(uintptr_t(list_.data()));
        c.excluded_motion_seqs = excluded_.empty() ? 0 : uint64_t(uintptr_t(excluded_list_.data()));
        c.kamae = c.req_prev_kamae = c.req_kamae = c.req_vm_word = c.req_state_value = -1;
        c.req_count = 0;
        c.req_origin_motion = -1;
    }
    TrnCmdRecord c;

private:
    std::vector<std::vector<int32_t>> seqs_, excluded_;
    std::vector<uint64_t> list_, excluded_list_;
};

bool judge(const JudgeCommand& cmd, TrnMotHist& h, int32_t last_event = 0, TrnJudgeFacts facts = {})
{
    return trncmd_judge(cmd.c, &h, last_event, facts);
}

TEST(TrnCmdJudgement, SequencesOrderAndExclusions)
{
    constexpr int32_t A = 100, B = 200, C = 300;
    JudgeCommand ba(JudgeSeqs{{B, A}});
    TrnMotHist h;
    h.push(motion_rec(A));
    h.push(motion_rec(B));
    EXPECT_TRUE(judge(ba, h));
    TrnJudgeFacts starting;
    starting.player_motion_starting = true;  // B starts in this frame: not yet
    EXPECT_FALSE(judge(ba, h, 0, starting));
    h.clear();
    h.push(motion_rec(A));
    h.push(motion_rec(C));
    h.push(motion_rec(B));
    EXPECT_FALSE(judge(ba, h));

    // Controller words newest to oldest: 3, 2, 1 pass; 3, 3 fail; 0, 5 pass.
    const struct {
        std::vector<int32_t> words;  // newest first
        bool ok;
    } cases[] = {{{3, 2, 1}, true}, {{3, 3, 1}, false}, {{0, 5, 1}, true}};
    JudgeCommand three(JudgeSeqs{{C, B, A}});
    for (const auto& k : cases) {
        h.clear();
        h.push(motion_rec(A, k.words[2]));
        h.push(motion_rec(B, k.words[1]));
        h.push(motion_rec(C, k.words[0]));
        EXPECT_EQ(judge(three, h), k.ok) << k.words[0] << k.words[1];
    }

    // An excluded match blocks, unless bit 0 of seq_flags lets it pass.
    JudgeCommand excluded(JudgeSeqs{{B, A}}, JudgeSeqs{{B}});
    h.clear();
    h.push(motion_rec(A));
    h.push(motion_rec(B));
    EXPECT_FALSE(judge(excluded, h));
    excluded.c.seq_flags = 0x01;
    EXPECT_TRUE(judge(excluded, h));
}

TEST(TrnCmdJudgement, TheFirstMatchingSequenceDecidesAndEventsAccumulate)
{
    constexpr int32_t A = 100, B = 200, C = 300;
    TrnMotHist h;
    TrnHistBuf a = motion_rec(A);
    a.start_stance = 2;
    h.push(a);
    TrnHistBuf b = motion_rec(B);
    b.event_flag = 1;
    h.push(b);
    // The first sequence matches, its condition fails: the second is not tried.
    JudgeCommand two(JudgeSeqs{{B, A}, {B}});
    two.c.req_prev_kamae = 5;
    EXPECT_FALSE(judge(two, h));
    two.c.req_prev_kamae = 2;
    EXPECT_TRUE(judge(two, h));
    // The event bit from B of a sequence that fails further back.
    JudgeCommand events(JudgeSeqs{{B, C}, {B}});
    events.c.judge_flags = 0x08;
    EXPECT_TRUE(judge(events, h));
    h.newest()->event_flag = 0;
    EXPECT_FALSE(judge(events, h));
    // Final rules by report kind.
    JudgeCommand reported(JudgeSeqs{{B}});
    reported.c.judge_flags = 0x10;
    EXPECT_TRUE(judge(reported, h, 17));
    EXPECT_FALSE(judge(reported, h, 11));
    reported.c.judge_flags = 0x20;
    EXPECT_TRUE(judge(reported, h, 11));
}

TEST(TrnCmdJudgement, CountedCombo)
{
    constexpr int32_t A = 100, B = 200, C = 300;
    TrnMotHist h;
    TrnHistBuf first = motion_rec(A);
    first.hit_count = 2;
    first.hits = 2;
    h.push(first);
    h.push(motion_rec(C));  // no hits: skipped
    TrnHistBuf last = motion_rec(B);
    last.hit_count = 3;
    last.hits = 1;
    h.push(last);
    JudgeCommand combo(JudgeSeqs{{B, A}});
    combo.c.req_count = 3;
    EXPECT_TRUE(judge(combo, h));
    combo.c.req_count = 4;
    EXPECT_FALSE(judge(combo, h));
}

TEST(TrnCmdJudgement, StallWatch)
{
    JudgeCommand cmd(JudgeSeqs{{100}});
    cmd.c.situation = 4;  // lost while bit 7 of the hit information is clear
    TrnStallFacts lost;
    TrnStallFacts held;
    held.player_hit_info[0] = 0x80;
    int32_t count = 0;
    for (int i = 0; i < 120; ++i) EXPECT_FALSE(trncmd_stall_step(&cmd.c, lost, 0, &count));
    TrnStallFacts paused = lost;
    paused.player_motion_flag0 = true;  // neither counts nor resets
    EXPECT_FALSE(trncmd_stall_step(&cmd.c, paused, 0, &count));
    EXPECT_EQ(count, 120);
    EXPECT_TRUE(trncmd_stall_step(&cmd.c, lost, 0, &count));
    EXPECT_EQ(count, 0);
    for (int i = 0; i < 100; ++i) trncmd_stall_step(&cmd.c, lost, 0, &count);
    EXPECT_FALSE(trncmd_stall_step(&cmd.c, held, 0, &count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(trncmd_stall_step(nullptr, lost, 0, &count));
}

}  // namespace
