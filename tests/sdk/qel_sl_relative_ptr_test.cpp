// SDK relative pointers: the in-place fix-up of file offsets and its two checks.
#include "sl/qel_sl_relative_ptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sdk/sdk_log_capture.h"

namespace {

constexpr const char* kAssert38 =
    "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_relative_ptr(38): (NRETAIL_ASSERT)\n";

TEST(QelRelativePtr, FixupTurnsOffsetsFromTheBaseIntoSelfRelativeOnes)
{
    sdk_test::LogCapture log;
    // Fields of a loaded block: an offset to word 6, none, and an offset to the block's end.
    std::vector<int32_t> block = {24, 0, 0, 32, 0, 0, 77, 0};
    uint8_t* base = reinterpret_cast<uint8_t*>(block.data());
    const struct {
        int32_t index;
        int32_t offset;
        const void* target;
    } cases[] = {{0, 24, &block[6]}, {1, 0, nullptr}, {3, 32, base + 32}};
    for (const auto& c : cases) {
        block[size_t(c.index)] = c.offset;
        EXPECT_TRUE(qel::sl::qel_relative_ptr_fixup_inst(&block[size_t(c.index)], base)) << c.index;
        EXPECT_EQ(qel::sl::relative_ptr_get(&block[size_t(c.index)]), c.target) << c.index;
    }
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[3], 32 - 12);
    EXPECT_EQ(log.text(), "");

    // A field on the stack with a target off it is reported.
    int32_t on_stack = 8;
    qel::sl::qel_relative_ptr_fixup_inst(&on_stack, base);
    EXPECT_NE(log.text().find(kAssert38), std::string::npos);
}

}  // namespace
