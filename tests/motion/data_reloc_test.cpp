// The relocation walker's own lists against the module heap: a walk whose fields, kept spans,
// text ends or writes the heap cannot hold is refused with the bytes it needed, changing
// nothing, and the same walk with the heap free converts the file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "arcade/src/motion/data_reloc.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_hold.h"

namespace {

// 65,536 words, each an offset field (base 0) to the word after the last, which every field
// reaches; behind that, texts of one letter each.
constexpr uint32_t kFields = 65536;

std::vector<uint32_t> fixture()
{
    std::vector<uint32_t> words(2 * kFields + 1, 0);
    for (uint32_t i = 0; i < kFields; ++i) words[i] = 4 * kFields;
    for (uint32_t i = 0; i < kFields; ++i) words[kFields + 1 + i] = 'a';
    return words;
}

using Walk = std::function<void(DataReloc&)>;

const struct {
    const char* name;
    Walk walk;
} kWalks[] = {
    {"offset fields", [](DataReloc& r) { for (uint64_t i = 0; i < kFields; ++i) r.note(4 * i, 0, 4, 4, "field"); }},
    {"kept spans", [](DataReloc& r) { for (uint64_t i = 0; i < kFields; ++i) r.keep(int64_t(4 * (kFields + 1 + i)), 4, 4, "span"); }},
    {"distinct texts", [](DataReloc& r) { for (uint64_t i = 0; i < kFields; ++i) r.holds_text(int64_t(4 * (kFields + 1 + i)), "text"); }},
    {"writes", [](DataReloc& r) { for (uint64_t i = 0; i < kFields; ++i) r.note_write(4 * (kFields + 1 + i), 0, 1); }},
};

TEST(DataRelocHeap, AWalkTheHeapCannotHoldIsRefusedWithTheBytesItNeeded)
{
    for (const auto& w : kWalks) {
        std::vector<uint32_t> words = fixture();
        const std::vector<uint32_t> before = words;
        {
            test_support::ModuleHeapHold room(64 * 1024);
            DataReloc r(words.data(), 4 * words.size());
            w.walk(r);
            EXPECT_FALSE(r.apply()) << w.name;
            ASSERT_NE(r.error(), nullptr) << w.name;
            EXPECT_STREQ(r.error(), "too large for the module heap") << w.name;
            MotionRoot::output();
            r.report("test.bin");
            const std::string line = MotionRoot::output();
            EXPECT_EQ(line.rfind("test.bin: broken data, too large for the module heap: ", 0), 0u) << w.name << line;
            EXPECT_NE(line.find(" bytes needed\n"), std::string::npos) << w.name << line;
        }
        EXPECT_EQ(words, before) << w.name;
        DataReloc r(words.data(), 4 * words.size());
        w.walk(r);
        EXPECT_TRUE(r.apply()) << w.name << (r.error() ? r.error() : "");
    }
}

}  // namespace
