// Test helper: failed SDK checks continue (a host break callback that answers false) and the
// SDK log lines that reach the debugger output are collected.
#pragma once

#include <string>

#include "platform/kovra_platform.h"
#include "sl/qel_sl_shared_state.h"

namespace sdk_test {

class LogCapture {
public:
    LogCapture()
    {
        saved_ = qel::sl::current_debug()->break_callback;
        qel::sl::current_debug()->break_callback = [] { return false; };
        kp_debug_output_clear();
    }
    ~LogCapture() { qel::sl::current_debug()->break_callback = saved_; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const
    {
        std::string s(kp_debug_output_size(), '\0');
        s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
        return s;
    }
    void clear() { kp_debug_output_clear(); }

private:
    qel::sl::break_callback_t saved_;
};

}  // namespace sdk_test
