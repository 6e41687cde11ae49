// A root for the motion system's tests.
#include "tests/motion/motion_root.h"

#include "platform/kovra_platform.h"
#include "port/file.h"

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
    // The SDK's file threads announce their start from the thread itself, whenever the
    // scheduler runs it: not the module's output.
    std::string out;
    for (size_t at = 0; at < s.size();) {
        size_t end = s.find('\n', at);
        end = end == std::string::npos ? s.size() : end + 1;
        if (s.compare(at, 32, "[!qel_lib         !]sl::thread '") != 0) out.append(s, at, end - at);
        at = end;
    }
    return out;
}
