// The file cache tests' fixture: the SDK library started as a host starts it, with a file
// cache of the test's size, on a temporary directory; and a file access object that records
// device reads and can hold, fail or shorten them, hold existence checks and report a size.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/kovra_platform.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_filecache.h"
#include "sl/qel_sl_filecache_hooks.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_shared_state.h"
#include "sdk/qel_lib4/source/sl/qel_sl_file_internal.h"
#include "sdk/qel_lib4/source/sl/qel_sl_filecache_internal.h"
#include "tests/support/default_library.h"
#include "tests/support/thread_notices.h"

namespace filecache_test {

inline std::vector<uint8_t> bytes_of(size_t size, uint32_t seed)
{
    std::vector<uint8_t> b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// The debug output so far, without the notices of threads starting or ending, which land
// between the lines a test reads whenever the scheduler runs those threads.
inline std::string log_text()
{
    std::string s(kp_debug_output_size(), '\0');
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    return without_thread_notices(s);
}

inline size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The lines of a log that the file cache wrote (other SDK lines, such as thread starts,
// come at their own time).
inline std::string cache_lines(const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (line.find("filecache ") != std::string::npos || line.find("file_cache ") != std::string::npos) out += line;
        at = end;
    }
    return out;
}

// The free file records, counted under the lock of their queue (the workers give records
// back while a test looks).
inline uint32_t free_records()
{
    const qel::sl::file_system_view fs = qel::sl::file_system();
    fs.free_lock().lock();
    const uint32_t count = fs.free_count();
    fs.free_lock().unlock();
    return count;
}

// Waits until the condition holds; false after ten seconds (a test failure, not a timing).
inline bool wait_until(const std::function<bool()>& condition)
{
    for (int i = 0; i < 10000; ++i) {
        if (condition()) return true;
        Sleep(1);
    }
    return condition();
}

inline bool wait_for_log(const std::string& part)
{
    return wait_until([&] { return log_text().find(part) != std::string::npos; });
}

struct DeviceRead {
    qel::sl::handle_t handle;
    uint64_t position;
    uint32_t count;
    bool operator==(const DeviceRead&) const = default;
};

class TestAccess : public qel::csl_file_access {
public:
    int64_t read_at(qel::sl::handle_t handle, void* buffer, uint32_t count, uint64_t position) override
    {
        int64_t failure = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            reads_.push_back({handle, position, count});
            if (!hold_path_.empty() && path_of(handle) == hold_path_) {
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return !shut_; });
            }
            if (handle == failing_) failure = failure_;
        }
        if (failure == -1) return -1;
        // A short read: one byte less than asked.
        if (failure == 1) return csl_file_access::read_at(handle, buffer, count ? count - 1 : 0, position);
        return csl_file_access::read_at(handle, buffer, count, position);
    }
    bool exists(const char* path) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!hold_exists_.empty() && hold_exists_ == path) {
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return !shut_; });
            }
        }
        return csl_file_access::exists(path);
    }
    int64_t size(qel::sl::handle_t handle) override
    {
        const int64_t real = csl_file_access::size(handle);
        std::lock_guard<std::mutex> lock(mutex_);
        return !large_path_.empty() && path_of(handle) == large_path_ ? int64_t{5} << 30 : real;
    }

    // Device reads of the file at `path` (or existence checks of it) wait until open().
    void hold_reads_of(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_path_ = path;
        shut_ = true;
        held_ = false;
    }
    void hold_exists_of(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_exists_ = path;
        shut_ = true;
        held_ = false;
    }
    // Waits until a held operation has begun.
    void wait_held()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shut_ = false;
        hold_path_.clear();
        hold_exists_.clear();
        changed_.notify_all();
    }
    // Reads of the handle fail (-1) or come back one byte short (1); 0 ends it.
    void fail_reads(qel::sl::handle_t handle, int64_t mode)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failing_ = handle;
        failure_ = mode;
    }
    void report_large(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        large_path_ = path;
    }
    std::vector<DeviceRead> reads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return reads_;
    }
    void clear_reads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reads_.clear();
    }

private:
    static std::string path_of(qel::sl::handle_t handle)
    {
        const char* p = qel::sl::file_get_path(handle);
        return p ? p : "";
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DeviceRead> reads_;
    std::string hold_path_, hold_exists_, large_path_;
    bool shut_ = false;
    bool held_ = false;
    qel::sl::handle_t failing_ = 0;
    int64_t failure_ = 0;
};

// The library started with a file cache of the test's size, with the test access object
// as the device; ended with it.
class CacheFixture : public ::testing::Test {
protected:
    void start(uint64_t cache_size, uint32_t file_handles = 16)
    {
        library_ = std::make_unique<DefaultLibraryUp>(file_handles, cache_size);
        ASSERT_TRUE(library_->ok);
        access_ = new TestAccess;
        previous_ = qel::sl::file_access_set(access_);
        char pattern[] = "/tmp/kovra_cache_XXXXXX";
        const char* made = mkdtemp(pattern);
        dir_ = made ? made : "/tmp";
        kp_debug_output_clear();
    }
    void TearDown() override
    {
        if (!library_) return;
        access_->open();
        qel::sl::file_cache_log_enable(false);
        qel::sl::filecache_preload_finalize();
        qel::sl::file_access_set(previous_);
        delete access_;
        library_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    qel::sl::filecache_view cache() const { return qel::sl::filecache(); }
    uint32_t available() const { return static_cast<uint32_t>(cache().available()); }
    // Free slots of a pool, counted by taking them all and giving them back.
    static uint32_t free_slots(qel::csl_lockfree_pool_heap* pool)
    {
        std::vector<void*> taken;
        while (void* slot = pool->alloc(pool->block_size())) taken.push_back(slot);
        for (void* slot : taken) pool->free(slot);
        return static_cast<uint32_t>(taken.size());
    }

    TestAccess* access_ = nullptr;
    std::string dir_;

private:
    qel::isl_file_access* previous_ = nullptr;
    std::unique_ptr<DefaultLibraryUp> library_;
};

}  // namespace filecache_test
