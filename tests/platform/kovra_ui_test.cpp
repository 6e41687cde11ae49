// The stand-in's process start, temporary folder and code-page conversion (the dialogs,
// folders, links and windows are tested through the developer tools that use them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/kovra_ui.h"

namespace {

DWORD run_to_end(const char* command)
{
    const char* arguments[2] = {"-c", command};
    HANDLE process = kp_create_process("/bin/sh", arguments, 2, nullptr);
    EXPECT_NE(process, nullptr) << command;
    if (!process) return 0xFFFFFFFFu;
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    CloseHandle(process);
    return code;
}

TEST(KovraProcess, ExitStatusAndStartFailures)
{
    EXPECT_EQ(run_to_end("exit 0"), 0u);
    EXPECT_EQ(run_to_end("exit 5"), 5u);
    EXPECT_EQ(run_to_end("kill -TERM $$"), 128u + 15);

    // Running: STILL_ACTIVE until it ends.
    const char* arguments[2] = {"-c", "sleep 0.3"};
    DWORD pid = 0;
    HANDLE process = kp_create_process("/bin/sh", arguments, 2, &pid);
    ASSERT_NE(process, nullptr);
    EXPECT_NE(pid, 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process, 10), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(process);

    // No search path, no shell: a relative name is refused, a missing program does not start.
    EXPECT_EQ(kp_create_process("sh", arguments, 2, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(kp_create_process("/no/such/program", arguments, 2, nullptr), nullptr);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

TEST(KovraShell, TempPathAndCodePage)
{
    std::optional<std::string> old;
    if (const char* value = std::getenv("TMPDIR")) old = std::string(value);
    char path[64];
    setenv("TMPDIR", "/x/y", 1);
    EXPECT_EQ(GetTempPathA(sizeof path, path), 5u);
    EXPECT_STREQ(path, "/x/y/");
    EXPECT_EQ(GetTempPathA(3, path), 6u);  // too small: the size needed, nothing written
    setenv("TMPDIR", "relative", 1);
    EXPECT_EQ(GetTempPathA(sizeof path, path), 5u);
    EXPECT_STREQ(path, "/tmp/");
    if (old) setenv("TMPDIR", old->c_str(), 1);
    else unsetenv("TMPDIR");

    char16_t wide[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\xC3\xA9", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\xC3\xA9", -1, wide, 4), 3);
    EXPECT_EQ(wide[1], u'\u00E9');
    EXPECT_EQ(wide[2], u'\0');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC3\xA9", -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    DWORD handle = 1;
    EXPECT_EQ(GetFileVersionInfoSizeA("/proc/self/exe", &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

}  // namespace
