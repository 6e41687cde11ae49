// The SDK's threads announce their start and end from the thread itself, whenever the scheduler
// runs it, into whatever output a test is reading at the time.
#pragma once

#include <string>

// The text without those notices. A notice is a line of its own, but it may come right after a
// message that ends without a line break.
inline std::string without_thread_notices(const std::string& text)
{
    static const std::string kNotice = "[!qel_lib         !]sl::thread '";
    std::string kept;
    size_t at = 0;
    while (at < text.size()) {
        const size_t notice = text.find(kNotice, at);
        kept.append(text, at, notice == std::string::npos ? std::string::npos : notice - at);
        if (notice == std::string::npos) break;
        const size_t end = text.find('\n', notice);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return kept;
}
