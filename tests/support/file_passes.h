// Waiting for the file threads from a test: control passes of the file layer until a request is
// done, bounded by time rather than by a count of passes, which a busy machine outlasts (the
// file threads may not run at all for many passes).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Runs `pass` while `busy` answers true (asked before each pass): the first `back_to_back` passes
// one after another, then yielding to the file threads, for at most 30 seconds.
inline void run_passes_while(const std::function<bool()>& busy, const std::function<void()>& pass,
                             int back_to_back = 100000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; busy() && (i < back_to_back || std::chrono::steady_clock::now() < until); ++i) {
        pass();
        if (i >= back_to_back) std::this_thread::yield();
    }
}
