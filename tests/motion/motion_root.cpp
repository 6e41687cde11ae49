// A root for the motion system's tests.
#include "tests/motion/motion_root.h"

#include "platform/kovra_platform.h"
#include "port/file.h"
#include "tests/support/thread_notices.h"

bool MotionRoot::start(uint64_t options)
{
    const bool started = BootModule::start(options) == 0 && file_layer() != nullptr;
    output();
    return started;
}

std::string MotionRoot::output()
{
    std::string s(kp_debug_output_size(), '\0');
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    kp_debug_output_clear();
    // The SDK's file threads announce their start whenever the scheduler runs them: not the
    // module's output.
    return without_thread_notices(s);
}
