#include "tests/support/in_process_module.h"

#include <gtest/gtest.h>

#include <memory>

#include "arcade/src/select/wait_screen.h"
#include "port/gl/ktgl.h"
#include "port/module_entry.h"
#include "port/mode.h"
#include "port/module_heap.h"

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
    record.media = media;
    record.callback_slot = &callback;
    record.options = options;
    callback = nullptr;
    // The shared library hands the GL layer the module heap's pair on its first allocation
    // through the global operators; the test binary keeps the C runtime's operators, so the
    // layer gets the pair here, before the start builds the GL context.
    ktgl_set_allocator(ktgl_heap_alloc, ktgl_heap_free);
    // A host loads the module afresh for each start, and the mode manager's record is zero at
    // load until the first frame's boot starts the manager. The module linked into the test
    // program keeps the last run's record over a restart (a run that ended in MENU would be
    // read as being in MENU before the new boot has run): it gets its load value back here.
    *get_mode_state() = ModeState{};
    // So with the waiting screen: a mode's end at the last stop reopens it after its task has
    // ended, which leaves a mode and a slot of the layout manager that the stop took down.
    if (TaskWaitScreen* wait = get_wait_screen()) {
        std::destroy_at(wait);
        std::construct_at(wait);
    }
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

