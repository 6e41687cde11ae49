// Both sides' card tasks running with a read request pending, for the steps that must drop the
// requests. The card task steps a request only while the card is usable or being checked, so a
// reader in error (state 2) keeps the parked request over frames; state 1 is the waiting reader
// that the card clean-ups look for.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "arcade/src/card/icrw.h"
#include "port/task.h"

inline void park_card_requests(int32_t reader_state, bool card_present = false)
{
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrw* task = get_icrw_task(side);
        if (!is_task_registered(task)) start_icrw_task(task, side);
        task->reader_state = reader_state;
        task->present = card_present ? 1 : 0;
        task->lamp = 1;
        task->card_loaded = 1;
        task->request = kIcrwRead;
        task->step = 1;
    }
}

inline bool card_request_pending(int32_t side) { return get_icrw_task(side)->request != kIcrwNone; }

// After a card clean-up over parked requests: a side whose card is inserted keeps its request,
// lamp and loaded card, the others lose all three. The requests are dropped for the next case.
inline void expect_card_clean_up(bool card_present)
{
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrw* task = get_icrw_task(side);
        EXPECT_EQ(card_request_pending(side), card_present) << side;
        EXPECT_EQ(task->lamp, card_present ? 1 : 0) << side;
        EXPECT_EQ(task->card_loaded, card_present ? 1 : 0) << side;
        task->request = kIcrwNone;
    }
}
