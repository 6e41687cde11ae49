// What the licence challenge tests share: match facts of the test's own making for the analysis,
// and stage 0's challenge (id 28) with one step of a condition kind and target.
#pragma once

#include <cstdint>

#include "cs/licence/lc_data.h"
#include "cs/licence/lc_judge.h"
#include "tools/datagen/cs_writers.h"

namespace licence_test {

// The facts the analysis reads while `use_facts` is on; the match play records of both sides.
inline lc::va::MatchFacts facts;
inline uint16_t counts[2][107];

inline void fake_facts(lc::va::MatchFacts* f)
{
    *f = facts;
    f->match_counts[0] = counts[0];
    f->match_counts[1] = counts[1];
}

// Fresh facts and zero counters, read by the analysis from now on.
inline void use_facts()
{
    facts = lc::va::MatchFacts{};
    for (auto& side : counts)
        for (uint16_t& v : side) v = 0;
    lc::va::set_match_facts_source(fake_facts);
}

// Stage 0's first step gets the kind and the target, parsed as the load would leave it.
inline void one_step(int32_t kind, int32_t target)
{
    datagen::LcChallengeIn c;
    c.id = 28;
    c.words[0] = {0};
    c.words[4] = {kind};
    c.words[5] = {target};
    const datagen::Bytes bytes = datagen::licence_challenge_file({c});
    lc::DB::get_data()->release();
    lc::DB::get_data()->parse_bytes(bytes.data(), bytes.size());
    lc::DB::get_data()->parsed = 1;
}

}  // namespace licence_test
