// The build's programs run as processes where what they are given falls short: kovra-mkroot
// writes a root whole or not at all (a reader of the root never meets a file half written, a
// write that fails leaves no cut file) and refuses a command line it cannot serve in one line;
// kovra-host takes a module file by its path as every other path and says what is wrong with
// one that is no module; a run short of memory ends with one line saying how much was asked for.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/host/menu_session.h"
#include "tests/support/build_paths.h"
#include "tests/support/shell_command.h"

// Named, since the test sources are compiled in batches of one translation unit.
namespace host_process {

namespace fs = std::filesystem;
using TempRoot = menu_session::TempRoot;

// Every file under a directory, by its path there, with its inode.
std::map<std::string, ino_t> files_under(const std::string& dir)
{
    std::map<std::string, ino_t> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir, ec)) {
        struct stat st {};
        if (e.is_regular_file() && stat(e.path().c_str(), &st) == 0)
            files[fs::relative(e.path(), dir).string()] = st.st_ino;
    }
    return files;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ShellRun mkroot(const std::string& arguments, const std::string& before = "")
{
    return run_command(before + std::string(test_mkroot_path()) + " " + arguments + " 2>&1");
}

// A root written again: each file is a new one renamed into place (another inode, the same
// bytes), nothing is left beside it, and a reader that had the old archive open reads it whole.
TEST(MkrootProcess, ARootWrittenAgainGetsEachFileWholeUnderItsName)
{
    TempRoot scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string root = scratch.dir + "/root";
    const ShellRun first = mkroot("'" + root + "'");
    ASSERT_EQ(first.status, 0) << first.out;
    const std::map<std::string, ino_t> before = files_under(root);
    ASSERT_EQ(before.count("kovra_data.par"), 1u);
    ASSERT_GT(before.size(), 1u);  // the media files too
    const std::string archive = read_file(root + "/kovra_data.par");
    const int reader = open((root + "/kovra_data.par").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    const ShellRun again = mkroot("'" + root + "'");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out, "");
    const std::map<std::string, ino_t> after = files_under(root);
    ASSERT_EQ(after.size(), before.size());  // no file written beside its name is left
    for (const auto& [path, inode] : before) {
        SCOPED_TRACE(path);
        ASSERT_EQ(after.count(path), 1u);
        EXPECT_NE(after.at(path), inode);
    }
    EXPECT_EQ(read_file(root + "/kovra_data.par"), archive);
    std::string old(archive.size() + 1, '\0');
    EXPECT_EQ(pread(reader, old.data(), old.size(), 0), ssize_t(archive.size()));
    old.resize(archive.size());
    EXPECT_EQ(old, archive);
    close(reader);
}

// A write that fails (here a file size limit far below the archive's size, as a full disk
// would) is the one line naming the file and the system's reason, status 1; it leaves no
// archive in a new root (which is then no game root), and the whole one of a root written
// before; the small media files are written whole either way.
TEST(MkrootProcess, AWriteThatFailsLeavesNoCutFile)
{
    for (const bool written_before : {false, true}) {
        SCOPED_TRACE(written_before ? "a root written before" : "a new root");
        TempRoot scratch;
        ASSERT_FALSE(scratch.dir.empty());
        const std::string root = scratch.dir + "/root";
        std::map<std::string, ino_t> before;
        std::string archive;
        if (written_before) {
            ASSERT_EQ(mkroot("'" + root + "'").status, 0);
            before = files_under(root);
            archive = read_file(root + "/kovra_data.par");
        }
        const ShellRun run = mkroot("'" + root + "'", "ulimit -f 1024; ");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.out;
        EXPECT_EQ(run.out, "kovra-mkroot: cannot write '" + root + "/kovra_data.par': File too large\n");
        const std::map<std::string, ino_t> after = files_under(root);
        EXPECT_EQ(after.count("kovra_data.par"), written_before ? 1u : 0u);
        if (written_before) {
            EXPECT_EQ(after.at("kovra_data.par"), before.at("kovra_data.par"));
        }
        EXPECT_EQ(read_file(root + "/kovra_data.par"), archive);
        // Nothing but the root's own files: what the failed write wrote is gone.
        for (const auto& [path, inode] : after) {
            EXPECT_TRUE(path == "kovra_data.par" || path.rfind("kovra_media/", 0) == 0) << path;
            EXPECT_EQ(path.find(".part"), std::string::npos) << path;
        }
    }
}

// A command line kovra-mkroot cannot serve: one line naming what is wrong and pointing to
// --help, status 2, and nothing written.
TEST(MkrootProcess, ACommandLineItCannotServeIsOneLineNamingIt)
{
    TempRoot scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string a = scratch.dir + "/a", b = scratch.dir + "/b";
    const struct {
        std::string arguments;
        std::string line;  // after "kovra-mkroot: ", before " (kovra-mkroot --help explains its use)"
    } cases[] = {
        {"--root '" + a + "'", "unknown option --root"},
        {"-x", "unknown option -x"},
        {"'" + a + "' '" + b + "'", "one directory at a time: '" + b + "' is a second argument"},
        {"--list '" + a + "'", "one directory at a time: '" + a + "' is a second argument"},
        {"''", "the directory '' is an empty name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ShellRun run = mkroot(c.arguments);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.out;
        EXPECT_EQ(run.out, "kovra-mkroot: " + c.line + " (kovra-mkroot --help explains its use)\n");
    }
    EXPECT_TRUE(files_under(scratch.dir).empty());
}

// --module names a file as every other path does: a bare name is the file in the working
// directory. A file that is not there, is empty, is no shared library or lacks the entry points
// is refused in one line naming it and saying which.
TEST(ModulePathHost, AModuleIsTheFileItsPathNamesAndEachRefusalSaysWhy)
{
    TempRoot scratch;
    ASSERT_FALSE(scratch.dir.empty());
    fs::create_symlink(test_run_module_path(), scratch.dir + "/mod.so");
    std::ofstream(scratch.dir + "/empty.so").flush();
    std::ofstream(scratch.dir + "/text.so") << "not a library\n";
    fs::create_directory(scratch.dir + "/dir.so");
    // A shared library, but not a module.
    const std::string platform = (fs::path(test_run_host_path()).parent_path() / "libkovra-platform.so").string();
    const struct {
        std::string module;
        int status;
        std::string out;  // the whole output, or for a run a line it holds
    } cases[] = {
        {"mod.so", 0, "kovra-host: ok: 5 frames run;"},
        {"./mod.so", 0, "kovra-host: ok: 5 frames run;"},
        {"none.so", 2, "kovra-host: no module at 'none.so'\n"},
        {"dir.so", 2, "kovra-host: no module at 'dir.so'\n"},
        {"empty.so", 1, "kovra-host: cannot load the module 'empty.so': it is empty, not a shared library\n"},
        {"text.so", 1, "kovra-host: cannot load the module 'text.so': it is not a shared library\n"},
        {platform, 1, "kovra-host: cannot load the module '" + platform + "': it does not export module_start and module_stop\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        const ShellRun run = run_command("cd '" + scratch.dir + "' && " + test_run_host_path() + " --module '" +
                                         c.module + "' --frames 5 2>&1 >/dev/null");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.out;
        if (c.status == 0) {
            EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out, c.out);
        }
    }
}

// A run under a memory limit that cannot get what it needs: the first place that fails says so
// in one line with how much it asked for, and the run ends with status 1, never a crash. A run
// takes about 430 MB of address space, 160 MiB of it the module's heap: under 300 MB the heap
// cannot be made (its line is in the log, the summary follows); under 16 MB the host's own
// set-up fails first.
TEST(LowMemoryHost, ARunShortOfMemorySaysHowMuchItAskedFor)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves more address space than any such limit leaves.
    if (std::string(test_run_host_path()) == test_host_path()) GTEST_SKIP() << "the host runs sanitized";
#endif
    const struct {
        const char* name;
        int kilobytes;
        std::string line;  // a line of the output, from its start
        const char* last;  // the start of its last line
    } cases[] = {
        {"the module heap", 300000,
         "module_start(): out of memory: 167772160 bytes were asked for the module heap and not given.\n",
         "kovra-host: FAILED: 0 frames run; module_start returned -1, module_stop returned 0;"},
        {"the host's set-up", 16000, "kovra-host: out of memory: ", "kovra-host: out of memory: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShellRun run = run_command("ulimit -v " + std::to_string(c.kilobytes) + "; " + test_run_host_path() +
                                         " --frames 30 2>&1");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.out;
        const size_t at = run.out.find(c.line);
        ASSERT_NE(at, std::string::npos) << run.out;
        EXPECT_TRUE(at == 0 || run.out[at - 1] == '\n') << run.out;
        const size_t last = run.out.rfind('\n', run.out.size() - 2);
        const std::string last_line = run.out.substr(last == std::string::npos ? 0 : last + 1);
        EXPECT_EQ(last_line.rfind(c.last, 0), 0u) << run.out;
        EXPECT_NE(run.out.find(" bytes were asked for", at), std::string::npos) << run.out;
    }
}

}  // namespace host_process
