// Test helper: a file access object of the OS files that holds every device read while its
// gate is shut, so that asynchronous loads stay under way until a test lets them go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "sl/qel_sl_file.h"

// Holds every device read while shut; with a hold limit, a read goes on once that time has
// passed, so that code that waits for a held read where it should not ends its test instead of
// hanging it.
class GatedAccess : public qel::csl_file_access {
public:
    explicit GatedAccess(std::chrono::milliseconds hold_limit = std::chrono::milliseconds::zero())
        : hold_limit_(hold_limit)
    {
    }
    int64_t read_at(qel::sl::handle_t handle, void* buffer, uint32_t count, uint64_t position) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++reads_;
            changed_.notify_all();
            const auto open = [this] { return !shut_; };
            if (hold_limit_ > std::chrono::milliseconds::zero()) {
                changed_.wait_for(lock, hold_limit_, open);
            } else {
                changed_.wait(lock, open);
            }
        }
        return csl_file_access::read_at(handle, buffer, count, position);
    }
    void wait_read()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return reads_ > 0; });
    }
    void open_gate()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shut_ = false;
        changed_.notify_all();
    }

private:
    const std::chrono::milliseconds hold_limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool shut_ = true;
    int reads_ = 0;
};

