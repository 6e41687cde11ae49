#include "tests/support/in_process_module.h"

#include <gtest/gtest.h>

#include "port/module_entry.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_shared_state.h"

int32_t InProcessModule::start(const std::string& root, uint64_t options)
{
    stop();
    root_ = root;
    system_ = qel::sl::library_record_t{kSystemBlockSize, state_, nullptr};
    collision_[0] = kCollisionBlockSize;
    record = HostRecord{};
    record.system_block = &system_;
    record.collision_block = collision_;
    record.root_path = root_.c_str();
    record.callback_slot = &callback;
    record.options = options;
    callback = nullptr;
    ::testing::internal::CaptureStdout();
    const int32_t result = module_start(0, &record);
    ::testing::internal::GetCapturedStdout();
    started_ = true;
    return result;
}

void InProcessModule::stop()
{
    if (!started_) return;
    ::testing::internal::CaptureStdout();
    module_stop();
    ::testing::internal::GetCapturedStdout();
    started_ = false;
    callback = nullptr;
}

DefaultLibraryUp::DefaultLibraryUp()
{
    qel::sl::detach();
    saved_.save(qel::sl::default_state(), qel::sl::default_debug());
    qel::sl::init_param_t param;
    param.handle_capacity = 4096;
    param.file_handles = 8;
    param.pool_blocks = 0;
    ok = qel::sl::initialize(&param) == 0;
    qel::sl::current_debug()->break_callback = [] { return false; };
}

DefaultLibraryUp::~DefaultLibraryUp()
{
    if (ok) qel::sl::finalize();
    saved_.restore(qel::sl::default_state(), qel::sl::default_debug());
}
