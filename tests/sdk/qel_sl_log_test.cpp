// The SDK log: switch, outputs and masks, lengths, dumps, files and failed checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_log.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using namespace qel::sl;

// The pair's readers hand back only what arrived since their previous call. That is why a test can
// compare each output exactly after each print, and why unread text must be drained before a later
// comparison.
class QelSlLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log file is a pipe whose far end the test reads, so all three outputs (debugger, log
        // file, console) can be checked. The keep flag stops a failed check from closing the pipe
        // partway through a test.
        pair_.debug->log_file = pair_.open_log_pipe();
        pair_.debug->keep_log_file = 1;
    }
    // A test that stops early could leave outputs suppressed on this thread, and the next test
    // would then see silence.
    void TearDown() override { set_thread_output_mask(0); }
    SdkTestPair pair_;
};

TEST_F(QelSlLog, SwitchOffTouchesNoOutput)
{
    set_log_switch(0);
    EXPECT_EQ(print("hidden %d\n", 1), 0u);
    EXPECT_EQ(print_direct("hidden\n"), 0u);
    EXPECT_EQ(print_wide(u"hidden\n"), 0u);
    set_log_switch(1);
    // A return of 0 alone would not prove that nothing was written, so each output is read as
    // well.
    EXPECT_EQ(pair_.console(), "");
    EXPECT_EQ(pair_.debugger(), "");
    EXPECT_EQ(pair_.log_pipe(), "");
}

TEST_F(QelSlLog, ThreadMaskSuppressesOutputs)
{
    struct Case {
        uint32_t mask;
        bool debugger, log_file, console;
    };
    // Bit 1 mutes the debugger, 2 the log file and 8 the console; 15 mutes all three.
    const Case cases[] = {{0, true, true, true},   {15, false, false, false}, {2, true, false, true},
                          {1, false, true, true},  {8, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        set_thread_output_mask(c.mask);
        // The result is the length of the text, not of what was delivered: "line=7\n" gives 7 even
        // under mask 15, where no output receives it.
        EXPECT_EQ(print("%s=%d\n", "line", 7), 7u);
        EXPECT_EQ(pair_.debugger(), c.debugger ? "line=7\n" : "");
        EXPECT_EQ(pair_.log_pipe(), c.log_file ? "line=7\n" : "");
        EXPECT_EQ(pair_.console(), c.console ? "line=7\n" : "");
    }
    // Setting a mask returns the one it replaces, here 8 from the last case.
    EXPECT_EQ(set_thread_output_mask(0), 8u);
}

TEST_F(QelSlLog, TextIsConvertedToShiftJisAndCut)
{
    // "ログ" in UTF-8 comes out as its four Shift-JIS bytes.
    EXPECT_EQ(print("%s\n", "\xE3\x83\xAD\xE3\x82\xB0"), 5u);
    EXPECT_EQ(pair_.console(), "\x83\x8D\x83\x4F\n");
    // 5000 bytes: formatted into 3072, converted into at most 1023 bytes.
    EXPECT_EQ(print("%s", std::string(5000, 'x').c_str()), 1023u);
    EXPECT_EQ(pair_.console(), std::string(1023, 'x'));
    // A two-byte character that would not fit whole is dropped.
    EXPECT_EQ(print("%s\xE3\x83\xAD", std::string(1022, 'y').c_str()), 1022u);
    // The two Shift-JIS bytes would make 1024, one more than the limit of 1023, so the whole
    // character goes and no lone lead byte is left.
    EXPECT_EQ(pair_.console(), std::string(1022, 'y'));
    EXPECT_EQ(print_wide(u"%s=%d", u"\u30ED", 3), 3u);  // formatted length in units
    // Four bytes arrive although the call returned 3, because the katakana is one UTF-16 unit but
    // two Shift-JIS bytes.
    EXPECT_EQ(pair_.console(), "\x83\x8D=3");
    EXPECT_EQ(print_direct("%s", "\xE3\x83\xAD"), 3u);  // bytes sent as they are
    EXPECT_EQ(pair_.console(), "\xE3\x83\xAD");
    pair_.debugger();
}

TEST_F(QelSlLog, HexDumpRows)
{
    alignas(16) uint8_t bytes[32];
    for (int i = 0; i < 32; ++i) bytes[i] = uint8_t(i);
    // Row labels show only the low 32 bits of the address.
    const unsigned row = unsigned(reinterpret_cast<uintptr_t>(bytes) & 0xFFFFFFFFu);
    char expected[512];
    dump_hex(bytes, 20, 4);
    std::snprintf(expected, sizeof expected,
                  "/* %08x : */ 0x03020100, 0x07060504, 0x0b0a0908, 0x0f0e0d0c,\r\n/* %08x : */ 0x13121110\r\n", row,
                  row + 16);
    EXPECT_EQ(pair_.console(), expected);
    dump_hex(bytes, 28, 4);
    EXPECT_NE(pair_.console().find(": */ 0x13121110, 0x17161514, 0x1b1a1918\r\n"), std::string::npos);
    dump_hex(bytes + 16, 3, 1);
    std::snprintf(expected, sizeof expected, "/* %08x : */ 0x10, 0x11, 0x12\r\n", row + 16);
    EXPECT_EQ(pair_.console(), expected);
    dump_hex(bytes, 16, 1);
    // A full row keeps its trailing comma even when it is the last one; the partial rows above end
    // without it.
    EXPECT_NE(pair_.console().find("0x0e, 0x0f,\r\n"), std::string::npos);
    dump_hex(bytes, 16, 2);
    // An element size of 2 prints nothing at all, not even a row label.
    EXPECT_EQ(pair_.console(), "");
}

TEST_F(QelSlLog, CArrayAndFilePrintsGoToTheFile)
{
    void* file = pair_.open_log_pipe();
    const uint8_t bytes[18] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xAB, 0xCD};
    EXPECT_TRUE(dump_c_array(file, bytes, sizeof bytes, "blob"));
    EXPECT_EQ(pair_.log_pipe(),
              "u8 blob[]={ // size = 18 \r\n"
              "\t0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,\r\n"
              "\t0xab, 0xcd\r\n"
              "\t};\t// end of 'blob'\r\n");
    EXPECT_EQ(file_printf(file, "%d-%s", 12, "ab"), 5);
    EXPECT_EQ(file_printf_wide(file, u"%d", 34), 2);
    // The wide print writes raw UTF-16, so "34" takes four bytes after the five of "12-ab". The
    // explicit length 9 keeps the embedded zeros, and the split literal stops "\0" and "4" from
    // being read as one octal escape.
    EXPECT_EQ(pair_.log_pipe(), std::string("12-ab3\0" "4\0", 9));
    EXPECT_EQ(file_handle_close(file), S_OK);
    EXPECT_EQ(file_handle_close(nullptr), E_FAIL);
}

TEST_F(QelSlLog, FailedChecksPrintTheirKindAndAskTheHost)
{
    struct Case {
        check_kind kind;
        const char* lines;
    };
    const Case cases[] = {
        {check_kind::ASSERT, "sdk/x(1): (ASSERT)\n"},
        {check_kind::NRETAIL_ASSERT, "sdk/x(1): (NRETAIL_ASSERT)\n"},
        {check_kind::NRETAIL_BREAK, "sdk/x(1): (NRETAIL_BREAK)\n"},
        {check_kind::DEBUG_BREAK, "sdk/x(1): (DEBUG_BREAK)\n"},
        {check_kind::RESOURCE_VALIDATE, "sdk/x(1): (RESOURCE_VALIDATE)\nsdk/x(1): (NRETAIL_BREAK)\n"},
    };
    for (const Case& c : cases) {
        // The counter is static and so outlives a round; without the reset the second case would
        // read 2.
        SdkTestPair::calls = 0;
        check_failed(c.kind, "sdk/x", 1);
        EXPECT_EQ(pair_.console(), c.lines);
        // RESOURCE_VALIDATE prints two lines but still asks the host once.
        EXPECT_EQ(SdkTestPair::calls, 1);  // answered false: execution went on
    }
    // Five failed checks leave this at 1, so it does not count them.
    EXPECT_EQ(break_happened(), 1u);
    EXPECT_NE(pair_.debug->log_file, nullptr);  // kept: the keep flag is set

    // With the keep flag 0 a break closes the log file; later lines no longer reach it.
    pair_.log_pipe();
    pair_.debug->keep_log_file = 0;
    print("before\n");
    check_failed(check_kind::NRETAIL_BREAK, "sdk/y", 2);
    print("after\n");
    EXPECT_EQ(pair_.debug->log_file, nullptr);
    // The break's own line is still in the file, so the close comes after the line is printed.
    EXPECT_EQ(pair_.log_pipe(), "before\nsdk/y(2): (NRETAIL_BREAK)\n");
}

TEST_F(QelSlLog, HostCallbackDecidesWhetherToStop)
{
    SdkTestPair::answer = true;
    EXPECT_TRUE(call_host_break_callback());
    SdkTestPair::answer = false;
    EXPECT_FALSE(call_host_break_callback());
    pair_.debug->break_callback = nullptr;
    EXPECT_TRUE(call_host_break_callback());  // no callback: stop
    // Without a debugger the stand-in's break returns, so the trap is survivable here.
    check_failed(check_kind::NRETAIL_ASSERT, "sdk/z", 3);
    EXPECT_EQ(pair_.console(), "sdk/z(3): (NRETAIL_ASSERT)\n");
}

TEST_F(QelSlLog, LogFileOpenAndWindowWrappers)
{
    const std::string path = ::testing::TempDir() + "qel_sl_log_test.log";
    // The file name is the same on every run, and text left by an earlier one could satisfy the
    // search below.
    std::remove(path.c_str());
    log_file_open(path.c_str(), true);
    ASSERT_NE(pair_.debug->log_file, nullptr);
    EXPECT_EQ(pair_.debug->keep_log_file, 1u);
    print("into the file\n");
    log_file_close();
    EXPECT_EQ(pair_.debug->log_file, nullptr);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("into the file\n"), std::string::npos) << text;
    std::remove(path.c_str());

    // No window was opened in this test, so flush and close have nothing to act on and must leave
    // printing as it was.
    EXPECT_FALSE(log_window_is_open());
    log_window_flush();
    log_window_close();
    print("still fine\n");
    EXPECT_NE(pair_.console().find("still fine\n"), std::string::npos);
}

}  // namespace
