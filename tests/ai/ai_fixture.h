// Two brains over two scripted fighters: the fighters are standalone fighter objects whose
// states the tests write, the brains bound to them as the fighter chain binds them, random
// stream 0 seeded.
#pragma once

#include <gtest/gtest.h>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_chip_table.h"
#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/ai/ai_systems.h"
#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/ctrl/ctrl_systems.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/random_stream.h"

class AiPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        create_combo_store();
        create_ai_brains();
        create_ai_chip_table();
        random_streams_create();
        a_.player_index = 0;
        b_.player_index = 1;
        a_.opponent = &b_;
        b_.opponent = &a_;
        a_.chara_id = 0;
        b_.chara_id = 1;
        a_.control_kind = 1;  // the computer plays side 0
        b_.control_kind = 0;
        random_seed(20261217, 0);
        ai_init_players(a_.detail, b_.detail);
    }
    void TearDown() override
    {
        random_streams_destroy();
        destroy_ai_chip_table();
        destroy_ai_brains();
        destroy_combo_store();
    }

    static AiBrain& brain(int32_t player) { return *ai_brain(player); }
    static void round_start() { ai_on_round_start(nullptr, nullptr); }
    static void fight_start() { ai_on_fight_start(nullptr, nullptr); }
    // Round start, fight start and one frame: brain 0 is in "ACT SELECT" from then on.
    void into_fight()
    {
        round_start();
        fight_start();
        ai_update();
    }
    // The words of n frames of side 0.
    std::vector<uint32_t> words(int n)
    {
        std::vector<uint32_t> out;
        for (int i = 0; i < n; ++i) {
            ai_update();
            out.push_back(ai_get_input_bits(0));
        }
        return out;
    }

    RobImpl a_;
    RobImpl b_;
};
