// Test helper: a file access object of the OS files that holds every device read while its
// gate is shut, so that asynchronous loads stay under way until a test lets them go.
#pragma once

#include <condition_variable>
#include <mutex>

#include "sl/qel_sl_file.h"

// Holds every device read while shut.
class GatedAccess : public qel::csl_file_access {
public:
    int64_t read_at(qel::sl::handle_t handle, void* buffer, uint32_t count, uint64_t position) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++reads_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !shut_; });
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
    std::mutex mutex_;
    std::condition_variable changed_;
    bool shut_ = true;
    int reads_ = 0;
};

