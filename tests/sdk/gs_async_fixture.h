// Test fixture of the asynchronous loads: the texture fixture with the SDK library up (handles,
// notifications, the file workers), a folder of files for the loads, notifications that count
// their calls, and a check that no load outlives its test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gs/qel_gs_loader.h"
#include "sl/qel_sl_notify.h"
#include "tests/sdk/gs_tex_fixture.h"
#include "tests/support/default_library.h"

namespace gs_test {

// A notification that records each call: (argument as a result, value).
class Heard {
public:
    Heard()
    {
        qel::sl::notify_create(&handle, on_call, reinterpret_cast<uint64_t>(this), nullptr);
    }
    ~Heard() { qel::sl::notify_close(handle); }
    Heard(const Heard&) = delete;
    Heard& operator=(const Heard&) = delete;

    // Waits (at most 10 s) for n calls; the calls heard.
    int wait(int n = 1)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_ >= n; });
        return calls_;
    }
    int calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    int32_t result()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return result_;
    }
    uint64_t value()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }

    qel::sl::handle_t handle = 0;

private:
    static void on_call(qel::sl::handle_t, uint32_t argument, uint64_t value, uint64_t user)
    {
        auto* self = reinterpret_cast<Heard*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        ++self->calls_;
        self->result_ = int32_t(argument);
        self->value_ = value;
        self->changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    int32_t result_ = 0;
    uint64_t value_ = 0;
};

class AsyncFixture : public TexFixture {
protected:
    // The file layer's records: the default holds every read that eight threads keep open.
    explicit AsyncFixture(uint32_t file_records = 64) : library_(file_records) {}
    void SetUp() override
    {
        ASSERT_TRUE(library_.ok);
        TexFixture::SetUp();
        char pattern[] = "/tmp/kovra_async_XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override
    {
        EXPECT_EQ(qel::cgs_async_resource::live_count(), 0u);
        TexFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const std::vector<uint8_t>& data) const
    {
        const std::string p = path(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f && !data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        if (f) std::fclose(f);
        return p;
    }

    // File records for the loads in flight: the eight-thread tests keep about 21 reads open at
    // once when the workers fall behind (a refused open fails its load with -1).
    DefaultLibraryUp library_;
    std::string dir_;
};

}  // namespace gs_test
