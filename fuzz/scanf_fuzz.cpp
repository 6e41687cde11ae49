// The scanf engine over a format and an input that the fuzzer chooses, in bytes and in
// 16-bit text. Every conversion gets a buffer larger than the whole input, and a format is
// cut before its eleventh "%", so that no conversion can want more arguments than given.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "fw/prj/prj_scanf.h"

namespace {

constexpr size_t kSlot = 8192;
constexpr int kSlots = 10;

template <class Char>
void run(const std::basic_string<Char>& format, const std::basic_string<Char>& input)
{
    alignas(16) static unsigned char slots[kSlots][kSlot];
    std::memset(slots, 0, sizeof slots);
    size_t size = input.size();
    prj::SNSCANF(input.c_str(), &size, format.c_str(), slots[0], slots[1], slots[2], slots[3], slots[4], slots[5],
                 slots[6], slots[7], slots[8], slots[9]);
    prj::sscanf(input.c_str(), format.c_str(), slots[0], slots[1], slots[2], slots[3], slots[4], slots[5],
                slots[6], slots[7], slots[8], slots[9]);
}

template <class Char>
std::basic_string<Char> cut_format(std::basic_string<Char> format)
{
    int percents = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == Char('%') && ++percents > kSlots) {
            format.resize(i);
            break;
        }
    }
    return format;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kSlot / 4) return 0;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (!split) return 0;
    const std::string format(reinterpret_cast<const char*>(data), size_t(split - data));
    const std::string input(reinterpret_cast<const char*>(split + 1), size_t(data + size - split - 1));
    run(cut_format(format), std::string(input.c_str()));

    std::u16string wide_format, wide_input;
    for (char c : format) wide_format.push_back(char16_t(uint8_t(c)));
    for (char c : input) {
        if (!c) break;
        wide_input.push_back(char16_t(uint8_t(c)));
    }
    run(cut_format(wide_format), wide_input);
    return 0;
}
