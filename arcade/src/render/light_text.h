// The line reader of the lighting texts: a line ends at a line feed, a zero byte or the end of the
// data; at most 254 characters of a line are kept, the next one is dropped and reading resumes
// behind it.
#pragma once

#include <cstdint>
#include <string>

constexpr size_t kLightLineKeep = 254;

class LightTextReader {
public:
    // data may be null (no lines).
    LightTextReader(const void* data, uint64_t size);
    // The next line without its line feed; false at the end of the text.
    bool next(std::string* line);
    // Where reading stands and how many bytes follow.
    const char* position() const { return p_; }
    uint64_t remaining() const { return p_ ? uint64_t(end_ - p_) : 0; }

private:
    const char* p_;
    const char* end_;
};
