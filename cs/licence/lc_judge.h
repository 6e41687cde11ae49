// The challenge judgement: the special judgement of the multi-fight kinds 8 and 20, and the
// versus analysis that copies both sides' play records every frame and judges the other kinds.
#pragma once

#include <cstdint>
#include <memory>

namespace lc::sp {

class CSpecialJudgement {
public:
    constexpr CSpecialJudgement() { reset(); }
    virtual ~CSpecialJudgement() = default;
    constexpr void reset()
    {
        kind = -1;
        limit = count = carried_life = 0;
    }

    int32_t kind = -1;
    int32_t limit = 0;
    int32_t count = 0;
    int32_t carried_life = 0;
};

CSpecialJudgement* get_judgement();

}  // namespace lc::sp

namespace lc::va {

constexpr int32_t kFirstCounter = 23;
constexpr int32_t kCounters = 78;  // counters 23 to 100

class CVersusAnalysisInfoIF {
public:
    virtual ~CVersusAnalysisInfoIF() = default;
    virtual bool reset() { return false; }
    virtual bool update() { return false; }
    virtual bool is_available() { return false; }
    virtual void disp() {}
    virtual bool judge(int32_t* count, int32_t* target)
    {
        if (count) *count = 0;
        if (target) *target = 0;
        return false;
    }
    virtual void on_round_end() {}
};

class CVersusAnalysisInfo : public CVersusAnalysisInfoIF {
public:
    bool reset() override;
    bool update() override;
    bool is_available() override { return true; }
    void disp() override {}
    bool judge(int32_t* count, int32_t* target) override;
    void on_round_end() override;

    // Counter n (23 to 100) of a side's current match copy; 0 outside.
    int32_t counter(int32_t side, int32_t n) const;

    uint16_t match_previous[2][kCounters] = {};
    uint16_t match_current[2][kCounters] = {};
    uint16_t round_previous[2][kCounters] = {};
    uint16_t round_current[2][kCounters] = {};
    int32_t damage_taken = 0;
};

// What the analysis reads of the match besides the play records: the player's side, the
// winner, lives, the opponent's character and drink points and the versus counters. The
// default reads the running game; tests install their own.
struct MatchFacts {
    int32_t player_side = 0;
    int32_t winner = 2;
    int32_t player_max_life = 0;
    int32_t player_life = 0;
    int32_t opponent_chara = 0;
    int32_t opponent_drink = 0;
    int32_t event_counter = 0;         // kind 6
    int32_t round_start_counter = 0;   // kind 22
    const uint16_t* match_counts[2] = {nullptr, nullptr};
    const uint16_t* round_counts[2] = {nullptr, nullptr};
};
using MatchFactsSource = void (*)(MatchFacts* facts);
void set_match_facts_source(MatchFactsSource source);
void read_match_facts(MatchFacts* facts);

// One row of the kind table (0 to 25) as its own checker: the counters of the analysis read for
// the player of the given side, the target given in *target (the win-flag kinds set it to 1),
// the count shown in *count; the row's verdict. Other kinds answer false.
bool lc_check_kind(int32_t kind, const CVersusAnalysisInfo& analysis, int32_t* count, int32_t* target, int32_t side);

// A new analysis after its reset; null when memory runs out.
std::unique_ptr<CVersusAnalysisInfoIF> lc_analysis_create();

}  // namespace lc::va
