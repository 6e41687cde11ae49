// kovra-host runs from a current directory where something other than a file stands at the names
// the module reads and writes there ("shader_used.txt", the four "ram/BackupRam" blocks), or
// where the shader list cannot be written: each run plays on to its last frame within seconds,
// and each name gets one line with the file and the cause, once a run (under --quiet too, the
// cause on its own line kept with its line). The null device at the shader list's name takes
// the list with no line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "tests/host/menu_session.h"
#include "tests/support/build_paths.h"
#include "tests/support/shell_command.h"

namespace working_dir_files {

namespace fs = std::filesystem;

constexpr const char* kBlocks[] = {"PrimaryData", "CloseData", "CalibData", "MiscData"};

enum class Put { kFifo, kDirectory, kDevice };

void put(Put what, const fs::path& at)
{
    switch (what) {
    case Put::kFifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at; break;
    case Put::kDirectory: fs::create_directory(at); break;
    case Put::kDevice: fs::create_symlink("/dev/full", at); break;
    }
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// 40 frames of kovra-host on the sample root from dir, `before` run by the shell first, the
// host given `options` too; a stalled run is ended after a minute (status 124).
ShellRun run_in(const std::string& dir, const std::string& before = "", const std::string& options = "")
{
    return run_command("cd '" + dir + "' && " + before + "timeout 60 '" + test_run_host_path() + "' --root '" +
                       test_sample_root_path() + "' --frames 40 " + options + " 2>&1");
}

void expect_played(const ShellRun& run)
{
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status << "\n" << run.out;
    EXPECT_NE(run.out.find("kovra-host: ok: 40 frames run;"), std::string::npos) << run.out;
}

// A FIFO, a directory or a device at every name: no wait, the run plays on, the shader list's
// line of the system followed by its cause (a device opens, and /dev/full fails the write), and
// each block read as a fresh one with its cause. Under --quiet, the same lines as the host's.
TEST(WorkingDirFilesHost, WhatIsNoFileAtEachNameIsNamedOnceAndTheRunPlaysOn)
{
    const struct {
        Put what;
        const char* cause;
        std::string shader_lines;
        const char* options;
    } cases[] = {
        {Put::kFifo, "it is a FIFO, not a file",
         "ERROR : can not open shader_used.txt\nshader_used.txt: it is a FIFO, not a file\n", ""},
        {Put::kDirectory, "it is a directory", "ERROR : can not open shader_used.txt\nshader_used.txt: it is a directory\n",
         ""},
        {Put::kDevice, "it is a device, not a file", "ERROR : can not write shader_used.txt: no space left on device\n",
         ""},
        {Put::kFifo, "it is a FIFO, not a file",
         "kovra-host: ERROR : can not open shader_used.txt\nkovra-host: shader_used.txt: it is a FIFO, not a file\n",
         "--quiet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cause) + " " + c.options);
        menu_session::TempRoot dir;
        ASSERT_FALSE(dir.dir.empty());
        put(c.what, fs::path(dir.dir) / "shader_used.txt");
        fs::create_directory(fs::path(dir.dir) / "ram");
        for (const char* block : kBlocks) put(c.what, fs::path(dir.dir) / "ram" / (std::string("BackupRam") + block));

        const ShellRun run = run_in(dir.dir, "", c.options);
        expect_played(run);
        EXPECT_EQ(count(run.out, c.shader_lines), 1u) << run.out;
        // Once a run, not once a shader.
        EXPECT_EQ(count(run.out, "shader_used.txt"), count(c.shader_lines, "shader_used.txt")) << run.out;
        if (*c.options) {
            // Under --quiet the blocks' lines that say what stands there are kept; the read's
            // "success" is no error.
            for (const char* block : kBlocks)
                EXPECT_EQ(count(run.out, std::string("kovra-host: ram/BackupRam") + block + ": it cannot be opened: " +
                                             c.cause + "\n"),
                          1u)
                    << block << "\n" << run.out;
            continue;
        }
        for (const char* block : kBlocks) {
            const std::string lines = std::string("sys_kt backup [") + block + "] read... success.\nram/BackupRam" +
                                      block + ": it cannot be opened: " + c.cause + "\n";
            EXPECT_EQ(count(run.out, lines), 1u) << block << "\n" << run.out;
        }
        EXPECT_EQ(run.out.find("failed.("), std::string::npos) << run.out;
    }
}

// The null device at the shader list's name (a user who wants no list): it opens without a
// wait and takes every name, and the run says nothing of it.
TEST(WorkingDirFilesHost, TheNullDeviceTakesTheShaderListWithNoLine)
{
    menu_session::TempRoot dir;
    ASSERT_FALSE(dir.dir.empty());
    fs::create_symlink("/dev/null", fs::path(dir.dir) / "shader_used.txt");
    const ShellRun run = run_in(dir.dir);
    expect_played(run);
    EXPECT_EQ(count(run.out, "shader_used.txt"), 0u) << run.out;
    // Names were loaded (and printed) for the list that took them.
    EXPECT_NE(run.out.find(".fp\n"), std::string::npos) << run.out;
}

// A shader list whose writes fail (here a file that may not grow, as on a full disk): one line
// with the cause, once a run, and the run plays on; the file stays empty.
TEST(WorkingDirFilesHost, AShaderListWriteThatFailsIsToldOnce)
{
    menu_session::TempRoot dir;
    ASSERT_FALSE(dir.dir.empty());
    const ShellRun run = run_in(dir.dir, "trap '' XFSZ && ulimit -f 0 && ");
    expect_played(run);
    EXPECT_EQ(count(run.out, "ERROR : can not write shader_used.txt: file too large\n"), 1u) << run.out;
    EXPECT_EQ(count(run.out, "shader_used.txt"), 1u) << run.out;
    EXPECT_EQ(fs::file_size(fs::path(dir.dir) / "shader_used.txt"), 0u);
}

}  // namespace working_dir_files
