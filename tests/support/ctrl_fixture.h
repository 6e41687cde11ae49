// A controller on its own for the control tests: an input ring with its map, a group with one
// program-less machine made the running one, and the request pointing back at the controller.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/ctrl/ctrl_command.h"
#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/ctrl/rob_controller.h"
#include "arcade/src/ctrl/rob_input.h"

class CtrlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(ring_, 0, sizeof(ring_));
        map_.init(ring_);
        map_.set_side_masks(false, false, false);
        stm_.add_machine(-1, nullptr, 0);
        stm_.current = &stm_.machines[0];
        c_.input_map = &map_;
        c_.stm = &stm_;
        c_.player = 0;
        c_.request.set_owner(&c_);
        begin_run();
    }
    // Appends a record of `word` (lever and buttons) for side 0.
    void push(int32_t word) { map_.push(word, false, false); }
    // What a script run starts with: the key scan at the map's cursor and the call state cleared.
    void begin_run()
    {
        init_key_scan(&c_);
        bind_ctrl_commands(&c_);
        stm_.current = &stm_.machines[0];
    }
    int32_t call(int32_t index, const std::vector<int32_t>& args = {})
    {
        return dispatch_ctrl_command(index, int32_t(args.size()), args.data());
    }
    // The value the last command pushed.
    int32_t pushed() const { return stm_.machines[0].core.cmd_result; }
    static int32_t fbits(float f)
    {
        int32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
    template <class Body>
    static std::string stdout_of(Body body)
    {
        ::testing::internal::CaptureStdout();
        body();
        return ::testing::internal::GetCapturedStdout();
    }
    // The request as seven words.
    std::vector<int32_t> request() const
    {
        std::vector<int32_t> out(7);
        c_.request.read(out.data());
        return out;
    }

    RobInputRecord ring_[kInputRingSize];
    RobInputMap map_;
    MonoStmGroup stm_;
    RobController c_;
};
