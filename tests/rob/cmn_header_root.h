// A root for the fighter tests whose common motion-header file (motions 0x10 and 0x11) holds the
// given headers, started with the common motion and header files loaded.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_hit.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/hook.h"
#include "tests/motion/motion_root.h"

inline MotionRoot* start_cmn_header_root(const std::map<uint32_t, datagen::MhdHeaderIn>& headers)
{
    constexpr int32_t kCmn = 24;
    auto* root = new MotionRoot;
    root->put_sample_files();
    root->put("rom/rob/mothead_cmn.bin", datagen::mhd_file_image(0x10, 0x11, headers));
    if (!root->start()) ADD_FAILURE() << "the module did not start";
    request_load_mot_file(kCmn);
    request_load_mhd_file(kCmn);
    MotionRoot::settle([] { return is_mhd_file_busy(kCmn) || is_mot_file_busy(kCmn); });
    return root;
}

// Two fighters of their own as players 0 and 1 (characters 0 and 1), each other's opponent.
inline void reset_rob_pair(RobImpl* robs)
{
    for (int32_t i = 0; i < 2; ++i) {
        robs[i].set_chara(i, 0);
        robs[i].set_player(i);
    }
    link_opponents(&robs[0], &robs[1]);
}

// Starts the header of a motion on a fighter as the motion setter does.
inline void start_header(RobImpl& rob, int32_t motion)
{
    rob.state.mot.motion_id = motion;
    rob.state.mhd.restart();
    rob.state.head = RobHeadWork{};
    rob.state.mhd.start(&rob, motion, 40.0f);
}

// The attack hits on two fighters of their own (vitality 200, playing motion `plain`), with every
// hit event of hook 21 kept. A suite starts its own header root.
class RobHitPairTest : public ::testing::Test {
protected:
    explicit RobHitPairTest(int32_t plain) : plain_(plain) {}
    void SetUp() override
    {
        reset_rob_pair(robs_);
        for (RobImpl& rob : robs_) {
            rob.vitality = 200;
            rob.state.mot.motion_id = plain_;
        }
        hook_remove(21, &RobHitPairTest::on_event, this);  // SetUp also starts each case of a table
        hook_add(21, &RobHitPairTest::on_event, this, 1);
    }
    void TearDown() override { hook_remove(21, &RobHitPairTest::on_event, this); }

    RobImpl& a() { return robs_[0]; }
    RobImpl& b() { return robs_[1]; }
    void frame() { rob_colli_attack_frame({&a(), &b()}); }

    RobImpl robs_[2];
    std::vector<HitEvent> events_;

private:
    static void on_event(void* object, void* argument)
    {
        static_cast<RobHitPairTest*>(object)->events_.push_back(*static_cast<HitEvent*>(argument));
    }
    int32_t plain_;
};
