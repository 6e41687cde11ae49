// Two training dummies over two standalone fighters whose states the tests write: each fighter
// has a controller in control mode 4 with its own input ring, so the fighter input builder can
// be run for it; the AI brains exist, random stream 0 is seeded, and the dummies are bound as
// the fighter chain binds them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_chip_table.h"
#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/ai/ai_systems.h"
#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/ctrl/ctrl_systems.h"
#include "arcade/src/ctrl/rob_controller.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/ctrl/rob_input.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/training/training_systems.h"
#include "arcade/src/training/trn_ai.h"
#include "port/random_stream.h"

class TrnAIPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        create_combo_store();
        create_ai_brains();
        create_ai_chip_table();
        random_streams_create();
        create_trn_ai_map();
        RobImpl* robs[2] = {&a_, &b_};
        for (int p = 0; p < 2; ++p) {
            RobImpl& r = *robs[p];
            r.player_index = uint8_t(p);
            r.opponent = robs[1 - p];
            r.chara_id = p;
            std::memset(ring_[p], 0, sizeof(ring_[p]));
            map_[p].init(ring_[p]);
            map_[p].set_side_masks(false, false, false);
            ctrl_[p].control_mode = 4;
            ctrl_[p].input_map = &map_[p];
            ctrl_[p].player = uint8_t(p);
            ctrl_[p].rob = &r;
            handle_[p].controller = &ctrl_[p];
            r.ctrl_handle = &handle_[p];
        }
        random_seed(20261218, 0);
        ai_init_players(a_.detail, b_.detail);
        trn_ai_init();
        trn_ai_bind(0, &a_);
        trn_ai_bind(1, &b_);
    }
    void TearDown() override
    {
        trn_ai_dest();
        a_.ctrl_handle = b_.ctrl_handle = nullptr;
        destroy_trn_ai_map();
        random_streams_destroy();
        destroy_ai_chip_table();
        destroy_ai_brains();
        destroy_combo_store();
    }

    static TrnAIMain& ai(int32_t player) { return *trn_ai_find(player); }
    RobImpl& rob(int32_t player) { return player ? b_ : a_; }
    static void set_mflag(RobImpl& r, int32_t n, bool on)
    {
        uint32_t& w = r.state.mhd.flags[n / 32];
        w = on ? w | (1u << (n % 32)) : w & ~(1u << (n % 32));
    }
    // One dummy update, then the input builder of the player: the word the fighter gets.
    int32_t frame(int32_t player)
    {
        trn_ai_update();
        ctrl_[player].build_input();
        return int32_t(handle_[player].get_input());
    }
    // The dummy's output words of n updates.
    std::vector<int32_t> outputs(int32_t player, int n)
    {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i) {
            trn_ai_update();
            out.push_back(int32_t(trn_ai_get_input_bits(player)));
        }
        return out;
    }

    RobImpl a_;
    RobImpl b_;
    RobInputRecord ring_[2][kInputRingSize];
    RobInputMap map_[2];
    RobController ctrl_[2];
    RobCtrlHandle handle_[2];
};
