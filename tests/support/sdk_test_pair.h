// A fresh SDK system pair for a test: made, bound for the test's lifetime, and let go.
// Its console output is a pipe the test reads; the debugger output is the stand-in's buffer.
#pragma once

#include <string>

#include "sl/qel_sl_shared_state.h"

class SdkTestPair {
public:
    // `initialised`: the calling thread is registered and the clock started, as the library's
    // initialisation would leave the pair.
    explicit SdkTestPair(bool initialised = true);
    ~SdkTestPair();
    SdkTestPair(const SdkTestPair&) = delete;
    SdkTestPair& operator=(const SdkTestPair&) = delete;

    // Everything written to the console since the last call.
    std::string console();
    // Everything written to the debugger output since the pair was made (or the last call).
    std::string debugger();
    // A file box over a new pipe, and what was written to it since the last call.
    void* open_log_pipe();
    std::string log_pipe();

    // The break callback answers `answer_` and counts its calls.
    static bool answer;
    static int calls;

    qel::sl::shared_state* state;
    qel::sl::debug_table* debug;

private:
    static std::string drain(HANDLE read_end, HANDLE write_end, std::string& ahead);
    HANDLE console_read_ = nullptr;
    HANDLE console_write_ = nullptr;
    HANDLE log_read_ = nullptr;
    HANDLE log_write_ = nullptr;
    // What a drain read past its marker: written after it, so the next drain's.
    std::string console_ahead_;
    std::string log_ahead_;
};
