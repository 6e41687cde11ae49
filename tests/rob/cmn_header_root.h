// A root for the fighter tests whose common motion-header file (motions 0x10 and 0x11) holds the
// given headers, started with the common motion and header files loaded.
#pragma once

#include <map>

#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_impl.h"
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
